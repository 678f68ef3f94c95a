// The mission m1's radio pair and green island in the running game: the game's application
// object run in this process, headless, started in the mission on a fixed step. Once the level
// has settled the sender is broken: the receiver on its frequency goes dead and the barrel beside
// it explodes, while the island stands set up in the city with its shed and its green things.
// One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "game/world/PGreenIsland.h"
#include "game/world/PRadio.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxForceField.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 500;
constexpr const char* kMission = "m1";

struct SRun : gamerun::SSteps {
  int receivers = 0;
  int enabledBefore = 0;
  int triggered = 0;
  bool barrelExploded = false;
  int islandState = -1;
  int islandBuildings = -1;
  int islandGreen = -1;
  int islandTrees = 0;
};
SRun g_run;
using gamerun::Level;

// The level's character of that char-ref name, or null.
PCharacter* Character(const char* charRef) {
  auto* characters = dynamic_cast<PLevelCharacters*>(Level()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    if (character != nullptr && character->GetCharRef() != nullptr &&
        std::string(character->GetCharRef()->GetName()) == charRef) {
      return character;
    }
  }
  return nullptr;
}

template <class T>
T* Behaviour(const char* charRef) {
  PCharacter* character = Character(charRef);
  return character != nullptr ? static_cast<T*>(character->GetDependencyNodeByType(T::s_typeId))
                              : nullptr;
}

std::vector<PRadioReceiver*> Receivers() {
  std::vector<PRadioReceiver*> found;
  auto* characters = dynamic_cast<PLevelCharacters*>(Level()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    PBehaviour* node = character != nullptr
                           ? character->GetDependencyNodeByType(PRadioReceiver::s_typeId)
                           : nullptr;
    if (node != nullptr) {
      found.push_back(static_cast<PRadioReceiver*>(node));
    }
  }
  return found;
}

void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  PLevelPhysics* physics = gamerun::Running(kMission) ? GetLevelPhysicsOf(Level()) : nullptr;
  if (g_run.step >= 2) {
    if (auto* blast = Behaviour<PPxExplosion>("radioBarrelRef");
        blast != nullptr &&
        (blast->m_trigger != 0 || blast->GetStateIndex() == PPxForceField::kActive)) {
      g_run.barrelExploded = true;
    }
  }
  switch (g_run.step) {
    case 0:  // the mission's level runs and its physics has settled
      if (physics != nullptr && !physics->IsRelaxing() && waited >= 2) {
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the mission's level never settled");
      }
      break;
    case 1: {  // the island as set up; the sender breaks
      if (waited < 30) {
        break;
      }
      if (auto* island = Behaviour<PGreenIsland>("greenIslandRef")) {
        g_run.islandState = island->GetStateIndex();
        g_run.islandBuildings = island->GetBuildingCount();
        g_run.islandGreen = island->GetGreenCharRefs().GetCount();
        for (int i = 0; i < island->GetGreenCharRefs().GetCount(); ++i) {
          POCharRef* green = island->GetGreenCharRefs().Get(i);
          if (green != nullptr &&
              green->GetCharRefUserDataByType(PGreenTree::s_typeId) != nullptr) {
            ++g_run.islandTrees;
          }
        }
      }
      const std::vector<PRadioReceiver*> receivers = Receivers();
      g_run.receivers = int(receivers.size());
      for (PRadioReceiver* receiver : receivers) {
        g_run.enabledBefore += receiver->GetStateIndex() == PRadioReceiver::ENABLED ? 1 : 0;
      }
      PCharacter* sender = Character("radioSenderRef");
      auto* debris = sender != nullptr
                         ? dynamic_cast<PDebrisSwitch*>(sender->GetObjectByName("radioSwitch"))
                         : nullptr;
      if (debris == nullptr) {
        g_run.Fail("no radio sender with its switch in the level");
        break;
      }
      debris->SwitchToDebris();
      g_run.Next();
      break;
    }
    case 2:  // what the broadcast set off
      if (waited >= 90) {
        for (PRadioReceiver* receiver : Receivers()) {
          g_run.triggered += receiver->GetStateIndex() == PRadioReceiver::DISABLED ? 1 : 0;
        }
        RequestQuit();
        g_run.Next();
      }
      break;
    default:
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(RadioRun, BreakingTheSenderInTheMissionSetsOffTheBarrelByItsReceiver) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.receivers, 1);
  EXPECT_EQ(g_run.enabledBefore, 1) << "tuned in before the broadcast";
  EXPECT_EQ(g_run.triggered, 1) << "dead after it";
  EXPECT_TRUE(g_run.barrelExploded) << "the barrel beside the receiver went off";
  EXPECT_EQ(g_run.islandState, PGreenIsland::CITY);
  EXPECT_EQ(g_run.islandBuildings, 1) << "the island's shed";
  EXPECT_EQ(g_run.islandGreen, 4) << "the lawn and three trees";
  EXPECT_EQ(g_run.islandTrees, 3);
  std::printf("PLAYTHROUGH m1 radio triggered=%d barrel=%d\n", g_run.triggered,
              int(g_run.barrelExploded));
  std::printf("PLAYTHROUGH m1 island state=%d buildings=%d green=%d trees=%d\n", g_run.islandState,
              g_run.islandBuildings, g_run.islandGreen, g_run.islandTrees);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
