#pragma once
// Benchmarks compare ours against a baseline measured in the same run.
// KORVANTA_RATIO(name, ours, baseline) prints "RATIO <name> <ours/baseline>"
// after all benchmarks ran, from the two benchmarks' CPU time per iteration.
namespace benchratio {
int Register(const char* name, const char* ours, const char* baseline);
}
#define KORVANTA_RATIO_CAT2(a, b) a##b
#define KORVANTA_RATIO_CAT(a, b) KORVANTA_RATIO_CAT2(a, b)
#define KORVANTA_RATIO(name, ours, baseline)                 \
  static int KORVANTA_RATIO_CAT(korvanta_ratio_, __LINE__) = \
      ::benchratio::Register(name, ours, baseline)
