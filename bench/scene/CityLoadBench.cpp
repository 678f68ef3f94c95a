// Loading and unloading the generated city with its buildings repeated K times (the argument):
// the level's layers, its scene file (a char ref per building and copy, each copy one city
// size further along a row of copies) and the initialisation passes, as the game loads a
// mission. The load and the unload are timed apart; the growth from the small city to the
// large one shows whether both stay linear in the char refs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/import/PTokenWriter.h"
#include "scene/world/PLevelContents.h"
#include "support/LevelInstalls.h"
#include "support/Ratio.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"

namespace {

namespace fs = std::filesystem;

// The city's files once, and a data root per repeat count with the longer scene file.
class Cities {
 public:
  Cities() {
    RegisterAllTypes();
    char dir[] = "/tmp/korvanta-bench-city-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      std::abort();
    }
    m_dir = dir;
    // An empty pack, so that the file functions reach the loose files.
    const std::string packPath = m_dir + "/Torva.rsc";
    CResourcePackWriter writer;
    std::string error;
    if (!writer.Write(packPath, &error)) {
      std::abort();
    }
    m_pack = new CResourcePack(packPath.c_str());
    if (!citygen::WriteTestCity(m_dir + "/base/")) {
      std::abort();
    }
    InstallLevelContentsProvider(true);
    InstallCharactersProvider(true);
    benchsupport::InstallLevelServices();
  }

  // The data root of the city with its buildings repeated copies times.
  const std::string& Root(int copies) {
    auto found = m_roots.find(copies);
    if (found != m_roots.end()) {
      return found->second;
    }
    const std::string root = m_dir + "/x" + std::to_string(copies) + "/";
    fs::copy(m_dir + "/base", root, fs::copy_options::recursive);
    const std::string scene =
        root + citygen::GetLevelFolder() + citygen::kSceneName + std::string(".pra");
    std::string bytes;
    {
      std::ifstream in(scene, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    PTokenWriter w;
    for (int copy = 1; copy < copies; ++copy) {
      const float shift = citygen::GetCitySize() * float(copy);
      for (const citygen::SBuilding& b : citygen::GetBuildings()) {
        w.Begin("CharacterRef",
                (citygen::GetCharRefName(b.name) + "_" + std::to_string(copy)).c_str());
        w.Field("translation").Vec3(b.position.x + shift, b.position.y, b.position.z);
        w.Field("characterFileName").String(b.name.c_str());
        w.End();
      }
    }
    bytes += w.GetBytes();
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << bytes;
    // Once untimed, so that the timed loads find the heap grown and the files cached, as
    // every load after the game's first does.
    CityLoader warm;
    warm.Load(root, 1);
    warm.Unload();
    return m_roots[copies] = root;
  }

 private:
  std::string m_dir;
  CResourcePack* m_pack = nullptr;
  std::map<int, std::string> m_roots;
};

Cities& TheCities() {
  static Cities* cities = new Cities;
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
