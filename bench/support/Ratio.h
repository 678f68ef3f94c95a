#pragma once
// Benchmarks compare ours against a baseline measured in the same run.
// KORVANTA_RATIO(name, ours, baseline) prints "RATIO <name> <ours/baseline>"
// after all benchmarks ran, from the two benchmarks' CPU time per iteration (the median over
// their repetitions when they are repeated).
// KORVANTA_GROWTH(name, small, large, factor) prints "GROWTH <name> x<factor> <large/small>":
// how the time grew from a run at the small size to one at factor times that size.
// The _OF forms compare a user counter of the two runs (state.counters[counter]) in place
// of their CPU times.
namespace benchratio {
int Register(const char* name, const char* ours, const char* baseline,
             const char* counter = nullptr);
int RegisterGrowth(const char* name, const char* small, const char* large, int factor,
                   const char* counter = nullptr);
}  // namespace benchratio
#define KORVANTA_RATIO_CAT2(a, b) a##b
#define KORVANTA_RATIO_CAT(a, b) KORVANTA_RATIO_CAT2(a, b)
#define KORVANTA_RATIO(name, ours, baseline)                 \
  static int KORVANTA_RATIO_CAT(korvanta_ratio_, __LINE__) = \
      ::benchratio::Register(name, ours, baseline)
#define KORVANTA_GROWTH(name, small, large, factor)           \
  static int KORVANTA_RATIO_CAT(korvanta_growth_, __LINE__) = \
      ::benchratio::RegisterGrowth(name, small, large, factor)
#define KORVANTA_RATIO_OF(name, counter, ours, baseline)     \
  static int KORVANTA_RATIO_CAT(korvanta_ratio_, __LINE__) = \
      ::benchratio::Register(name, ours, baseline, counter)
#define KORVANTA_GROWTH_OF(name, counter, small, large, factor) \
  static int KORVANTA_RATIO_CAT(korvanta_growth_, __LINE__) =   \
      ::benchratio::RegisterGrowth(name, small, large, factor, counter)
