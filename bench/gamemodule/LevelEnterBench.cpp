// Entering the generated city through the game module against loading the same level through
// the level alone, in the same run. Both read the city's three layers (ground, buildings, flow)
// and its scene with the settings the game uses, then run the level's initialisation passes.
// The game module adds the game state's layer choice (the common layers the game asks every
// level for), the level paths, the level location and its activation.
#include <benchmark/benchmark.h>

#include <string>

#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "gamemodule/PGameModule.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelGameHooks.h"
#include "gamemodule/PLevelLocation.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RwCore.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/PMainGroup.h"
#include "scene/world/PLevelContents.h"
#include "support/LevelInstalls.h"
#include "support/PackFolder.h"
#include "support/Ratio.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "gamemodule/GameModuleEntry.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/import/SceneImportEntry.h"
#include "scene/world/SceneWorldEntry.h"

namespace {

// The game module as the game runs it: its InitRun reads the level's scene.
class CityModule : public PGameModule {
 public:
  void InitRun() override {
    if (PLevel* level = GetGlobalMainGroup()->GetLevel()) {
      level->LoadScene(citygen::kSceneName);
    }
  }
};

PLevelInfo* CityInfo() {
  auto* info = new PLevelInfo;
  info->SetName(citygen::kLevelName);
  for (const char* layer : {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer}) {
    info->GetLayers().Add(layer);
  }
  return info;
}

// The written city, its pack and the services the game installs for a level.
struct City {
  PGameState* gameState = nullptr;
  PGameStateBase* plainState = nullptr;
};

City& TheCity() {
  static City* city = [] {
    RegisterAllTypes();
    benchsupport::InstallLevelServices();
    auto* made = new City;
    // The pack is open before the city is written, so written files go to disk under their
    // full paths; the textures are kept as the game keeps them.
    const std::string root = benchsupport::MakePackFolder("city") + "/data/";
    RwTexDictionaryStart();
    if (!citygen::WriteTestCity(root)) {
      std::abort();
    }
    SetDataRootPath(root.c_str());
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    StartEntry(SceneImportEntry());
    // The settings the game master leaves for the bundled content.
    PSettings* settings = GetSettings();
    settings->SetLoadBinaries(1);
    settings->SetLoadLayerDictionary(1);
    settings->SetLoadCharBinaries(0);
    settings->SetLoadCharDictionary(0);
    settings->SetLoadTextureDictionary(1);
    made->gameState = PGameState::CreateNamed("GameState");
    made->gameState->AddLevelInfo(CityInfo());
    made->gameState->SetCurrentLevelByName(citygen::kLevelName);
    made->plainState = PGameStateBase::CreateNamed("gameState");
    PLevelInfo* info = CityInfo();
    made->plainState->AddLevelInfo(info);
    made->plainState->SetCurrentLevel(info);
    // One load before any is measured: file caches and first-use set-up count for neither.
    GetGlobalMainGroup()->SetGameState(made->plainState);
    GetGlobalMainGroup()->LoadLevel("levels\\testCity\\world");
    GetGlobalMainGroup()->UnloadLevel();
    GetGlobalMainGroup()->SetGameState(nullptr);
    return made;
  }();
  return *city;
}

void BM_EnterCityThroughGameModule(benchmark::State& state) {
  City& city = TheCity();
  GetGlobalMainGroup()->SetGameState(city.gameState);
  StartEntry(GameModuleEntry());
  CityModule module;
  module.Init();
  for (auto _ : state) {
    module.Enter();
    if (GetGlobalMainGroup()->GetLevel() == nullptr || GetLevelLocation() == nullptr) {
      state.SkipWithError("city not entered");
    }
    state.PauseTiming();  // leaving is not part of entering
    module.Leave();
    state.ResumeTiming();
  }
  InstallLevelGameHooks(nullptr);
  GetGlobalMainGroup()->SetGameState(nullptr);
}
BENCHMARK(BM_EnterCityThroughGameModule)->Unit(benchmark::kMillisecond);

void BM_LoadCityThroughLevel(benchmark::State& state) {
  City& city = TheCity();
  GetGlobalMainGroup()->SetGameState(city.plainState);
  PMainGroup* group = GetGlobalMainGroup();
  for (auto _ : state) {
    group->LoadLevel("levels\\testCity\\world");
    PLevel* level = group->GetLevel();
    if (level == nullptr) {
      state.SkipWithError("city not loaded");
      break;
    }
    level->LoadScene(citygen::kSceneName);
    level->InitAfterLoad();
    state.PauseTiming();
    group->UnloadLevel();
    state.ResumeTiming();
  }
  GetGlobalMainGroup()->SetGameState(nullptr);
}
BENCHMARK(BM_LoadCityThroughLevel)->Unit(benchmark::kMillisecond);

KORVANTA_RATIO("level_enter_vs_load", "BM_EnterCityThroughGameModule", "BM_LoadCityThroughLevel");

}  // namespace
