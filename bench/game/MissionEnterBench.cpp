// Entering the bundled mission m1 against entering its level without a mission, in the same
// run and through the game's own game module and game state. Both read the city's layers and
// scene and run the level's initialisation passes; the mission adds its layers, screens and
// item templates, its action level location with the place-items gameplay, the inventory and
// the HUDs, and their initialisation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/frontend/GameFrontEndEntry.h"
#include "game/master/GameMasterEntry.h"
#include "game/master/OstrelGameModule.h"
#include "gamemodule/GameModuleEntry.h"
#include "gamemodule/PLevelLocation.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RwCore.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/import/SceneImportEntry.h"
#include "scene/level/PMainGroup.h"
#include "scene/world/SceneWorldEntry.h"
#include "support/LevelInstalls.h"
#include "support/MissionFolder.h"
#include "support/Ratio.h"

namespace {

struct Game {
  POstrelGameState* state = nullptr;
  OstrelGameModule module;
};

Game& TheGame() {
  static Game* game = [] {
    RegisterAllTypes();
    GameMasterEntry().registerClasses();
    benchsupport::InstallLevelServices();
    RwTexDictionaryStart();
    const std::string root = benchsupport::WriteMissionFolder(
        "mission", {"campaigns", "missions_northshore", "missions_old", "levelinfos", "scoreParams",
                    "unlockables", "achievements", "spacebuckStore"});
    if (root.empty()) {
      std::abort();
    }
    SetDataRootPath(root.c_str());
    for (const SEntry* entry : {&SceneWorldEntry(), &SceneCharsEntry(), &SceneImportEntry(),
                                &GameModuleEntry(), &GameFrontEndEntry(), &GameMasterEntry()}) {
      StartEntry(*entry);
    }
    auto* made = new Game;
    made->state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(made->state);
    made->state->Init();
    PSettings* settings = GetSettings();
    settings->SetLoadCharBinaries(0);
    settings->SetLoadCharDictionary(0);
    settings->SetLoadTextureDictionary(1);
    PKWProfileManager& profiles = made->state->GetProfileManager();
    profiles.SetCurrentProfile(profiles.CreateProfile("bench", "bench"));
    made->module.Init();
    return made;
  }();
  return *game;
}

// The module enters the level m1, with or without the mission current; one load before any
// is measured, so that file caches and first-use set-up count for neither.
void Enter(benchmark::State& state, bool mission) {
  Game& game = TheGame();
  POstrelMissionManager& missions = game.state->GetMissionManager();
  auto enter = [&] {
    missions.SetCurrMission(mission ? missions.FindMissionByName("m1") : nullptr);
    game.state->SetCurrentLevelByName("m1");
    game.module.Enter();
  };
  enter();
  game.module.Leave();
  for (auto _ : state) {
    enter();
    // The level alone has no location: its mission brings one.
    const bool isMission = PActionLevelLocation::GetGlobal() != nullptr;
    if (GetGlobalMainGroup()->GetLevel() == nullptr || isMission != mission) {
      state.SkipWithError("m1 not entered as asked");
      break;
    }
    state.PauseTiming();  // leaving is not part of entering
    game.module.Leave();
    state.ResumeTiming();
  }
}

void BM_EnterMissionM1(benchmark::State& state) { Enter(state, true); }
BENCHMARK(BM_EnterMissionM1)->Unit(benchmark::kMillisecond);

void BM_EnterLevelM1(benchmark::State& state) { Enter(state, false); }
BENCHMARK(BM_EnterLevelM1)->Unit(benchmark::kMillisecond);

KORVANTA_RATIO("mission_enter_vs_level_enter", "BM_EnterMissionM1", "BM_EnterLevelM1");

}  // namespace
