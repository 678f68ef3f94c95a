// Loading and unloading the generated city with its buildings repeated K times (the argument):
// the level's layers, its scene file (a char ref per building and copy, each copy one city
// size further along a row of copies) and the initialisation passes, as the game loads a
// mission. The load and the unload are timed apart; the growth from the small city to the
// large one shows whether both stay linear in the char refs.
#include <benchmark/benchmark.h>

#include <string>

#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "support/CityCopies.h"
#include "support/Ratio.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityPlan.h"

namespace {

using Cities = benchsupport::CityCopies;

Cities& TheCities() {
  static Cities* cities = new Cities();
  return *cities;
}

bool Loaded(PLevel* level, int copies) {
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  return characters != nullptr &&
         characters->GetCharRefs().GetCount() >= copies * int(citygen::GetBuildings().size());
}

void BM_CityLoad(benchmark::State& state) {
  const int copies = int(state.range(0));
  const std::string& root = TheCities().Root(copies);
  for (auto _ : state) {
    CityLoader loader;
    if (!Loaded(loader.Load(root, 1), copies)) {
      state.SkipWithError("city not loaded");
    }
    state.PauseTiming();  // unloading is timed on its own
    loader.Unload();
    state.ResumeTiming();
  }
  state.counters["charRefs"] = double(copies) * double(citygen::GetBuildings().size());
}
BENCHMARK(BM_CityLoad)->Arg(4)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_CityUnload(benchmark::State& state) {
  const int copies = int(state.range(0));
  const std::string& root = TheCities().Root(copies);
  for (auto _ : state) {
    state.PauseTiming();
    CityLoader loader;
    if (!Loaded(loader.Load(root, 1), copies)) {
      state.SkipWithError("city not loaded");
    }
    state.ResumeTiming();
    loader.Unload();
  }
}
BENCHMARK(BM_CityUnload)->Arg(4)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

KORVANTA_GROWTH("level_load", "BM_CityLoad/4", "BM_CityLoad/64", 16);
KORVANTA_GROWTH("level_load", "BM_CityLoad/64", "BM_CityLoad/1024", 16);
KORVANTA_RATIO("level_load_large_vs_small", "BM_CityLoad/64", "BM_CityLoad/4");
KORVANTA_RATIO("level_unload_vs_load", "BM_CityUnload/1024", "BM_CityLoad/1024");
