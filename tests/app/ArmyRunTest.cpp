// The short army mission on m1 in the running game: the game's application object run in this
// process, headless, started in the mission on a fixed step. The briefing signed, coins queued
// on the street are picked up and fly to the UFO, and their points start the countdown; the
// army arrives, the mission layer's missiles fly at the UFO one after the other, and below
// -10 s the mission fails. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/world/PDrops.h"
#include "game/world/PHazards.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PUFOCharacter.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 3000;
constexpr const char* kMission = "m1army";
constexpr int kCoins = 3;

struct SRun : gamerun::SSteps {
  int coinsSpawned = 0;
  int coinsCollected = 0;  // the spawned coins back to INACTIVE
  bool countdownStarted = false;
  int missiles = 0;           // of the mission layer
  int released = 0;           // launched at the UFO
  float firstRelease = 1e9f;  // the remaining time when the first flew
  std::vector<float> releases;
  bool missileFlewAtUFO = false;
  float failedAt = 1.0f;  // the remaining time when the mission failed
  bool failed = false;
  // The army's truck: its launcher active while the truck is NORMAL, its locators, the
  // missiles it fired and whether one of them flew at the UFO.
  bool launcherActive = false;
  int launchLocators = 0;
  int launched = 0;
  float reload = 0.0f;
  bool launchedAtUFO = false;
};
SRun g_run;
std::vector<PNodeHandle<PDrop>> g_coins;

PNodeHandle<PMissileLauncher> g_launcher;

PMissileLauncher* FindLauncher() {
  auto* characters = dynamic_cast<PLevelCharacters*>(GetCurrentLevel()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    PBehaviour* node = character != nullptr
                           ? character->GetDependencyNodeByType(PMissileLauncher::s_typeId)
                           : nullptr;
    if (node != nullptr) {
      return static_cast<PMissileLauncher*>(node);
    }
  }
  return nullptr;
}

// The missiles of the launcher's server flying at the UFO.
bool ServerMissileAtUFO() {
  auto* characters = dynamic_cast<PLevelCharacters*>(GetCurrentLevel()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    auto* missile =
        character != nullptr
            ? dynamic_cast<PMissile*>(character->GetDependencyNodeByType(PMissile::s_typeId))
            : nullptr;
    // The mission layer's own missiles are named after it.
    const bool missionMissile =
        missile != nullptr && std::string(missile->GetName()).rfind("armyMissile", 0) == 0;
    if (missile != nullptr && !missionMissile && missile->GetStateIndex() == PMissile::FLYING &&
        missile->GetTarget() == GetUFOCharacter()->GetCharRef()) {
      return true;
    }
  }
  return false;
}

PMissionLevelLocation* Location() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr && location->GetActive() ? location->GetMissionLevelLocation()
                                                      : nullptr;
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  PMissionLevelLocation* location = Location();
  if (PMissileLauncher* launcher = g_launcher.Get(); launcher != nullptr && location != nullptr) {
    g_run.reload = launcher->GetReloadTimer();
    if (launcher->GetFiredCount() > g_run.launched) {
      g_run.launched = launcher->GetFiredCount();
    }
    g_run.launchedAtUFO = g_run.launchedAtUFO || (g_run.launched > 0 && ServerMissileAtUFO());
  }
  if (g_run.step >= 2) {
    int collected = 0;
    for (auto& coin : g_coins) {
      collected += coin.Get() != nullptr && coin.Get()->GetStateIndex() == PDrop::INACTIVE;
    }
    g_run.coinsCollected = std::max(g_run.coinsCollected, collected);
  }
  switch (g_run.step) {
    case 0: {  // the briefing signed: the placement
      auto* action = PActionLevelLocation::GetGlobal();
      if (action != nullptr && action->GetStateIndex() == PActionLevelLocation::ACTION_PLACEMENT) {
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the briefing never led to the placement");
      } else {
        gamerun::TapReturnEvery20(waited);
      }
      break;
    }
    case 1: {  // coins on the street below the UFO; picked up, they fly to it
      POstrelInventory* inventory = POstrelInventory::GetGlobal();
      PUFOCharacter* ufo = GetUFOCharacter();
      if (inventory == nullptr || ufo == nullptr || location == nullptr) {
        g_run.Fail("no inventory, UFO or mission location");
        break;
      }
      g_run.missiles = location->GetMissileCount();
      if (PMissileLauncher* launcher = FindLauncher()) {
        g_launcher = launcher;
        g_run.launcherActive = launcher->GetActive();
        g_run.launchLocators = launcher->GetLocatorCount();
        // The truck stands in the city's far corner: its range reaches the UFO over the city.
        launcher->SetMaxRange(1000.0f);
      }
      const PVec3 at = ufo->GetPosition();
      for (int i = 0; i < kCoins; ++i) {
        PDrop* coin = inventory->SpawnDrop(inventory->GetCoinServer(), PVec3{at.x, 1.0f, at.z},
                                           PQuat{0.0f, 0.0f, 0.0f, 1.0f});
        if (coin != nullptr) {
          g_coins.emplace_back(coin);
        }
      }
      g_run.coinsSpawned = int(g_coins.size());
      g_run.Next();
      break;
    }
    case 2:
      if (waited == 30) {
        for (auto& coin : g_coins) {
          if (coin.Get() != nullptr && coin.Get()->GetStateIndex() == PDrop::DROPPED) {
            coin.Get()->SetStateIndex(PDrop::PICKEDUP);
          }
        }
      }
      if (waited > 30) {
        if (location != nullptr && location->IsCountdownStarted()) {
          g_run.countdownStarted = true;
          g_run.Next();
        } else if (waited > 400) {
          g_run.Fail("the coins' points did not start the countdown");
        }
      }
      break;
    case 3:  // the army arrives; the missiles fly; the mission fails
      if (location == nullptr) {
        break;
      }
      if (location->GetMissileCount() - location->GetUnreleasedMissiles() > g_run.released) {
        g_run.released = location->GetMissileCount() - location->GetUnreleasedMissiles();
        g_run.releases.push_back(location->GetRemainingSeconds());
        if (g_run.releases.size() == 1) {
          g_run.firstRelease = location->GetRemainingSeconds();
        }
        for (int i = 0; i < location->GetMissileCount(); ++i) {
          auto* missile = dynamic_cast<PMissile*>(location->GetMissile(i));
          if (missile != nullptr && missile->GetActive() &&
              missile->GetTarget() == GetUFOCharacter()->GetCharRef()) {
            g_run.missileFlewAtUFO = true;
          }
        }
      }
      if (location->GetStateIndex() == PMissionLevelLocation::MISSION_FAILED) {
        g_run.failed = true;
        g_run.failedAt = location->GetRemainingSeconds();
        g_run.Next();
      } else if (waited > 2400) {
        g_run.Fail("the mission never failed");
      }
      break;
    default:
      if (waited >= 3) {
        RequestQuit();
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(ArmyRun, TheArmyArrivesItsMissilesFlyAtTheUFOAndTheMissionFails) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.coinsSpawned, kCoins) << "coinFX|specialFXCharServer";
  EXPECT_EQ(g_run.coinsCollected, kCoins) << "each flew to the UFO";
  EXPECT_TRUE(g_run.countdownStarted) << "their points started the army's countdown";
  EXPECT_GT(g_run.missiles, 0) << "the missiles of commonMissionLayer";
  EXPECT_GE(g_run.released, 1);
  EXPECT_LE(g_run.firstRelease, 0.0f) << "none before the army";
  EXPECT_GT(g_run.firstRelease, -1.0f) << "the first within 0.5-0.8 s";
  for (std::size_t i = 1; i < g_run.releases.size(); ++i) {
    const float gap = g_run.releases[i - 1] - g_run.releases[i];
    EXPECT_GT(gap, 0.45f) << i;
    EXPECT_LT(gap, 0.85f) << i;
  }
  EXPECT_TRUE(g_run.missileFlewAtUFO);
  EXPECT_TRUE(g_run.failed);
  EXPECT_LT(g_run.failedAt, PMissionLevelLocation::kFailureAfterArmy);
  EXPECT_GT(g_run.failedAt, PMissionLevelLocation::kFailureAfterArmy - 0.1f);
  EXPECT_TRUE(g_run.launcherActive) << "the truck is NORMAL";
  EXPECT_EQ(g_run.launchLocators, 2) << "LaunchLocators";
  EXPECT_GE(g_run.launched, 1) << "missileFX|specialFXCharServer; reload " << g_run.reload;
  EXPECT_TRUE(g_run.launchedAtUFO);
  std::printf("PLAYTHROUGH %s failed missiles=%d launched=%d\n", kMission, g_run.released,
              g_run.launched);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
