/*
 * Times the engine's array, integer dictionary and string dictionary against std::vector and
 * std::map doing the same work. Both sides of a pair use the same keys and the same access order,
 * so the ratio compares the containers alone. The array pair builds and destroys a container in
 * every iteration, while the dictionary pairs are filled first and time only lookups. The ratios
 * refer to runs by name, including the warm-up suffix, so kWarmUp and WARMED_RUN have to change
 * together.
 */
#include "core/PDictionary.h"
#include "core/PStdArray.h"
#include "core/PStringDictionary.h"
#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each benchmark runs untimed for this long before it is measured, so both sides of a pair
// meet a heap already warmed by the same work and the first one measured pays no first
// touches of fresh heap memory.
constexpr double kWarmUp = 0.05;
// What the runs of those benchmarks are named.
#define WARMED_RUN "/min_warmup_time:0.050"

constexpr int kAppends = 4096;

void BM_StdArrayAdd(benchmark::State& state) {
  for (auto _ : state) {
    PStdArray<int> a;
    for (int i = 0; i < kAppends; ++i) {
      a.Add(i);
    }
    benchmark::DoNotOptimize(a.GetData());
  }
}
BENCHMARK(BM_StdArrayAdd)->MinWarmUpTime(kWarmUp);

void BM_VectorPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    for (int i = 0; i < kAppends; ++i) {
      v.push_back(i);
    }
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_VectorPushBack)->MinWarmUpTime(kWarmUp);
KORVANTA_RATIO("std_array_add", "BM_StdArrayAdd" WARMED_RUN, "BM_VectorPushBack" WARMED_RUN);

constexpr int kKeys = 512;

void BM_DictionaryGet(benchmark::State& state) {
  PDictionary<int, int> d;
  static int value;
  for (int i = 0; i < kKeys; ++i) {
    d.Set(i * 7, &value);
  }
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Get(k));
    // Steps 13 keys at a time, so lookups do not follow key order: 0, 91, ... 3549, then 56. As 13
    // and 512 share no factor, all 512 keys are visited before any repeats, and every lookup is a
    // hit.
    k = (k + 7 * 13) % (kKeys * 7);
  }
}
BENCHMARK(BM_DictionaryGet)->MinWarmUpTime(kWarmUp);

void BM_MapFind(benchmark::State& state) {
  std::map<int, int*> m;
  static int value;
  for (int i = 0; i < kKeys; ++i) {
    m[i * 7] = &value;
  }
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(k));
    k = (k + 7 * 13) % (kKeys * 7);
  }
}
BENCHMARK(BM_MapFind)->MinWarmUpTime(kWarmUp);
KORVANTA_RATIO("dictionary_get", "BM_DictionaryGet" WARMED_RUN, "BM_MapFind" WARMED_RUN);

std::vector<std::string> Names() {
  std::vector<std::string> names;
  char text[32];
  for (int i = 0; i < kKeys; ++i) {
    // 7919 shares no factor with 100,000, so the 512 names are distinct and out of order; i = 13
    // gives 102,947 and thus "PNodeClass02947".
    std::snprintf(text, sizeof text, "PNodeClass%05d", i * 7919 % 100000);
    names.push_back(text);
  }
  return names;
}

void BM_StringDictionaryGet(benchmark::State& state) {
  static const std::vector<std::string> names = Names();
  PStringDictionary<int> d;
  static int value;
  for (const std::string& n : names) {
    d.Set(n.c_str(), &value);
  }
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Get(names[k].c_str()));
    k = (k + 13) % names.size();
  }
}
BENCHMARK(BM_StringDictionaryGet)->MinWarmUpTime(kWarmUp);

void BM_StringMapFind(benchmark::State& state) {
  static const std::vector<std::string> names = Names();
  std::map<std::string, int*> m;
  static int value;
  for (const std::string& n : names) {
    m[n] = &value;
  }
  size_t k = 0;
  for (auto _ : state) {
    // The key is already a std::string, so no temporary string is built inside the timing.
    benchmark::DoNotOptimize(m.find(names[k]));
    k = (k + 13) % names.size();
  }
}
BENCHMARK(BM_StringMapFind)->MinWarmUpTime(kWarmUp);
KORVANTA_RATIO("string_dictionary_get", "BM_StringDictionaryGet" WARMED_RUN,
               "BM_StringMapFind" WARMED_RUN);

}  // namespace
