// The street life of the mission m1 in the running game: the game's application object run in
// this process, headless, started in the mission on a fixed step. The junction's lights stop the
// eastbound car at red and let it go at green, the garage counts the cars driven through it,
// the parking lot's notifier sees its street empty and the park's walker gets to its curve's
// end. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/QuitFlag.h"
#include "game/world/PStreetWatchers.h"
#include "game/world/PTrafficLights.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "tools/levelgen/StreetLifeWriter.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 1500;
constexpr const char* kMission = "m1";

// Hears the mover's arrival, wherever it is thrown.
class Arrivals : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId == eOstrelMissionEvent::eCharRefMoveFinished) {
      ++count;
    }
    return 0;
  }
  int count = 0;
};

struct SRun : gamerun::SSteps {
  int lights = 0;
  int lightsGreen = 0;
  // Turns a car stood held at a red light, and whether a held one was let go at green.
  int heldTurns = 0;
  float heldSpeed = 0.0f;
  bool released = false;
  int garageTotal = 0;
  bool streetEmpty = false;
  int arrivals = 0;
  float moverDistance = -1.0f;
};
SRun g_run;
Arrivals g_arrivals;
bool g_listening = false;
using gamerun::Level;

// The street life layer's node of that name, as the class, or null.
template <class T>
T* Named(const std::string& name) {
  PGroup* layer = Level() != nullptr ? Level()->GetLayerByName(citygen::kStreetLifeLayer) : nullptr;
  PNode* node = layer != nullptr ? layer->GetNodeByName(name.c_str()) : nullptr;
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

// The behaviour of the class among the dependency nodes of the char ref's character, or null.
template <class T>
T* Behaviour(const char* charRef) {
  auto* characters = dynamic_cast<PLevelCharacters*>(Level()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    if (character != nullptr && character->GetCharRef() != nullptr &&
        std::string(character->GetCharRef()->GetName()) == charRef) {
      return static_cast<T*>(character->GetDependencyNodeByType(T::s_typeId));
    }
  }
  return nullptr;
}

// Held cars and their release, each turn: a car standing at a red light, then that light
// green with its trigger empty.
int g_holder = -1;
void WatchLights() {
  for (int i = 0; i < citygen::kTrafficLights; ++i) {
    auto* light = Named<PTrafficLight>(citygen::GetTrafficLightName(i));
    PDriverTrigger* trigger = light != nullptr ? light->GetDriverTrigger() : nullptr;
    if (trigger == nullptr) {
      continue;
    }
    if (light->GetStateIndex() == PTrafficLight::GREEN) {
      ++g_run.lightsGreen;
      if (i == g_holder && g_run.heldTurns > 60 && trigger->GetRecordCount() == 0) {
        g_run.released = true;
      }
    }
    if (light->GetStateIndex() == PTrafficLight::RED && trigger->GetRecordCount() > 0) {
      PPxVehicle* car = trigger->GetLastEnteredVehicle();
      if (car != nullptr && car->GetSpeed() < 0.5f) {
        ++g_run.heldTurns;
        g_run.heldSpeed = car->GetSpeed();
        g_holder = i;
      }
    }
  }
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  const bool running = gamerun::Running(kMission);
  if (running && !g_listening) {
    RegisterGlobalEventListener(eOstrelMissionEvent::eCharRefMoveFinished, &g_arrivals);
    g_listening = true;
  }
  if (running && g_run.step >= 1) {
    WatchLights();
    if (auto* notifier = Behaviour<PEmptyStreetNotifier>(citygen::kParkingLotRef);
        notifier != nullptr && notifier->GetStateIndex() == PEmptyStreetNotifier::STREET_EMPTY) {
      g_run.streetEmpty = true;
    }
  }
  PLevelPhysics* physics = running ? GetLevelPhysicsOf(Level()) : nullptr;
  switch (g_run.step) {
    case 0:  // the mission's level runs and its physics has settled
      if (physics != nullptr && !physics->IsRelaxing() && waited >= 2) {
        for (int i = 0; i < citygen::kTrafficLights; ++i) {
          auto* light = Named<PTrafficLight>(citygen::GetTrafficLightName(i));
          g_run.lights += light != nullptr && light->IsWorking() ? 1 : 0;
        }
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the mission's level never settled");
      }
      break;
    case 1: {  // the lights' cycle, the cars driving through
      const auto* garage = Behaviour<PParkingGarage>(citygen::kGarageRef);
      if ((g_run.released && g_arrivals.count > 0 && g_run.streetEmpty && garage != nullptr &&
           garage->GetTotal() > 0) ||
          waited >= 1200) {
        if (auto* garage = Behaviour<PParkingGarage>(citygen::kGarageRef)) {
          g_run.garageTotal = garage->GetTotal();
        }
        if (auto* mover = Named<PCharRefMover>(citygen::kMover)) {
          const PVec3 end = citygen::GetMoverDestination();
          PPxModelController* controller = mover->GetController();
          if (controller != nullptr) {
            const PVec3 at = controller->GetObjectPosition();
            g_run.moverDistance = std::hypot(at.x - end.x, at.z - end.z);
          }
        }
        g_run.arrivals = g_arrivals.count;
        RequestQuit();
        g_run.Next();
      }
      break;
    }
    default:
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(StreetRun, TheLightsStopCarsAtRedAndTheStreetsWatchersSeeThem) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();
  DeregisterGlobalEventListener(eOstrelMissionEvent::eCharRefMoveFinished, &g_arrivals);

  ASSERT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.lights, citygen::kTrafficLights) << "each with its trigger and player";
  EXPECT_GT(g_run.lightsGreen, 0);
  EXPECT_GT(g_run.heldTurns, 60) << "a car stood at a red light";
  EXPECT_LT(g_run.heldSpeed, 0.5f);
  EXPECT_TRUE(g_run.released) << "and drove on at green";
  EXPECT_GT(g_run.garageTotal, 0) << "cars driven through the garage";
  EXPECT_TRUE(g_run.streetEmpty) << "the parking lot's street seen empty";
  EXPECT_EQ(g_run.arrivals, 1) << "the walker got to the curve's end";
  EXPECT_LT(g_run.moverDistance, 1.0f);
  std::printf("PLAYTHROUGH m1 lights held=%d released=%d garage=%d empty=%d mover=%d\n",
              g_run.heldTurns, int(g_run.released), g_run.garageTotal, int(g_run.streetEmpty),
              g_run.arrivals);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
