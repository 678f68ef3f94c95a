// The controllable car on m1 in the running game: the game's application object run in this
// process, headless, started in the mission on a fixed step. The briefing signed, the car item
// is used with a click (77); the car controller takes the car nearest the cursor and waits; a
// click (80) starts it, the car drives itself at full throttle, and a right click (81, the
// leave option) hands the view back to the gameplay camera. Then the swarm drives every car,
// the car magnet lifts the level's cars until it is left, the UFO's magnet and debris eater
// hang under the UFO, each left in turn. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/world/PActionItem.h"
#include "game/world/PHazards.h"
#include "game/world/PInventoryItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PPositionedCharacter.h"
#include "game/world/POstrelInventory.h"
#include "game/world/POstrelCamera.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxTouchMagnet.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/entities/PEntity.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 4000;
constexpr const char* kMission = "m1car";

struct SRun : gamerun::SSteps {
  std::string waitState;          // the controller's state after the use
  int groupWhileControlled = -1;  // the car body's collision group then
  bool ufoServes = false;         // the UFO holds the controller
  PVec3 start{0.0f, 0.0f, 0.0f};
  float distance = 0.0f;  // driven between the start and the leave
  std::string stateAfterLeave;
  std::string cameraAfter;
  int groupAfter = -1;
  int groupBefore = -1;
  bool ufoReleased = false;
  bool carDrivesOn = false;
  // The car magnet: its cars, the highest body's rise while it runs, the cars without gravity
  // then and with gravity after the leave.
  int magnetCars = 0;
  float highestBefore = -1e9f;
  float highest = -1e9f;
  int weightless = 0;
  int heavyAfter = 0;
  std::string stateAfterMagnet;
  // The swarm: its cars, how many of them drove off, the location after the leave.
  int swarmCars = 0;
  std::string swarmState;
  int swarmDriven = 0;
  std::string stateAfterSwarm;
  // The UFO's magnet: controlling, its groups apart while used, switched on by the click, the
  // ball never above the UFO, the groups together and the magnet off after the leave.
  bool ufoMagnetControls = false;
  bool heldGroupsApart = false;
  bool magnetSwitchedOn = false;
  float ballAboveUFO = -1e9f;  // the ball's highest height over the UFO's
  float ballBelowUFO = 0.0f;   // how far below the UFO it hung at the end
  bool heldGroupsBack = false;
  bool magnetOffAfter = false;
  std::string stateAfterUFOMagnet;
  // The UFO's debris eater: controlling, its option switching eating, the UFO released after.
  bool eaterControls = false;
  bool eatingSwitched = false;
  bool eaterReleased = false;
};
SRun g_run;
PNodeHandle<PCarController> g_controller;
PNodeHandle<PCarMagnet> g_magnet;
PNodeHandle<PCarSwarm> g_swarm;
std::vector<PVec3> g_swarmStart;
PNodeHandle<PUFOMagnetController> g_ufoMagnet;
PNodeHandle<PUFODebrisBallController> g_eater;

// A follow object of the gameplay camera at a point, or on a body while it has one, so that
// the cursor in the window's middle comes to it.
struct SSpot : PPositionedCharacter {
  bool GetPosition(PVec3& out) override {
    out = body.Get() != nullptr ? body.Get()->GetWorldPositionValue() : at;
    return true;
  }
  PVec3 at{0.0f, 0.0f, 0.0f};
  PNodeHandle<PPxActor> body;
};
SSpot g_spot;

// The NORMAL controllable car inside the walkable rectangle nearest the point: where the swarm
// may start from (the first car may have crashed since).
PPxActor* NormalCarNear(const PVec3& from) {
  PPxActor* best = nullptr;
  float bestDistance = 1e18f;
  PLevel* level = gamerun::Level();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
  for (int i = 0;
       characters != nullptr && action != nullptr && i < characters->GetCharRefs().GetCount();
       ++i) {
    POCharRef* charRef = characters->GetCharRefs().Get(i);
    PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
    auto* car =
        character != nullptr
            ? dynamic_cast<PPxVehicle*>(character->GetDependencyNodeByType(PPxVehicle::s_typeId))
            : nullptr;
    if (car == nullptr || car->GetBody() == nullptr || car->m_canBeControlled == 0 ||
        car->GetStateIndex() != PPxVehicle::kNormal) {
      continue;
    }
    const PVec3 at = car->GetBody()->GetWorldPositionValue();
    const PBoundingBox& walkable = action->GetWalkableRectangle();
    if (at.x < walkable.GetMin().x + 3.0f || at.x > walkable.GetMax().x - 3.0f ||
        at.z < walkable.GetMin().z + 3.0f || at.z > walkable.GetMax().z - 3.0f) {
      continue;
    }
    const float d = (at.x - from.x) * (at.x - from.x) + (at.z - from.z) * (at.z - from.z);
    if (d < bestDistance) {
      bestDistance = d;
      best = car->GetBody();
    }
  }
  return best;
}

// The camera on the body from the first turn; true from the 60th, when the cursor is on it.
bool CameraOn(PPxActor* body, int waited) {
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  if (gameplay == nullptr || gameplay->GetCamera() == nullptr) {
    return true;
  }
  if (waited == 1) {
    g_spot.body = body;
    g_spot.at = body != nullptr ? body->GetWorldPositionValue() : g_run.start;
    gameplay->GetCamera()->SetFollowObject(&g_spot);
  }
  return waited >= 60;
}

// The bodies of the magnet's cars: the count with gravity on, and the highest of them.
int HeavyCars(float* highest) {
  int heavy = 0;
  PCarMagnet* magnet = g_magnet.Get();
  for (int i = 0; magnet != nullptr && i < magnet->GetCarCount(); ++i) {
    PPxActor* body = magnet->GetCar(i) != nullptr ? magnet->GetCar(i)->GetBody() : nullptr;
    if (body != nullptr) {
      heavy += body->m_gravityEnabled != 0 ? 1 : 0;
      if (highest != nullptr) {
        *highest = std::max(*highest, body->GetWorldPositionValue().y);
      }
    }
  }
  return heavy;
}

void Click(int button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = Uint8(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = gamerun::kWidth / 2;
  event.button.y = gamerun::kHeight / 2;
  SDL_PushEvent(&event);
}

std::string LocationState() {
  auto* action = PActionLevelLocation::GetGlobal();
  return action != nullptr ? action->GetStateName() : "";
}

// The item of the type chosen (5 turns in) and used with a click (15); its controller after
// 25 turns, once it controls (null before, and a failure when it does not).
template <class Controller>
Controller* UseItem(int type, int waited) {
  if (waited == 5) {
    POstrelInventory* inventory = POstrelInventory::GetGlobal();
    inventory->SetSelectedOption(inventory->GetSlot(type));
  } else if (waited == 15) {
    Click(SDL_BUTTON_LEFT, true);
  } else if (waited == 17) {
    Click(SDL_BUTTON_LEFT, false);
  } else if (waited > 25) {
    auto* action = PActionLevelLocation::GetGlobal();
    auto* controller =
        action != nullptr ? dynamic_cast<Controller*>(action->GetControlledController()) : nullptr;
    if (controller == nullptr || !controller->IsControlling()) {
      PItemController* current = action != nullptr ? action->GetControlledController() : nullptr;
      POstrelInventory* inventory = POstrelInventory::GetGlobal();
      g_run.Fail(std::string("the item of type ") + std::to_string(type) +
                 " did not start its controller (location " + LocationState() + ", controller " +
                 (current != nullptr ? current->GetName() : "none") + ", slot " +
                 (inventory->GetSlot(type) != nullptr ? "yes" : "no") + ")");
    }
    return controller;
  }
  return nullptr;
}

// The right click of the leave option at the turn; true once the location is back in the
// placement 8 turns later.
bool LeaveAt(int waited, int at) {
  if (waited == at) {
    Click(SDL_BUTTON_RIGHT, true);
  } else if (waited == at + 2) {
    Click(SDL_BUTTON_RIGHT, false);
  }
  return waited > at + 8;
}

// The UFO's height, or -1e9 without it.
float UFOHeight() {
  PUFOCharacter* ufo = GetUFOCharacter();
  POCharRef* charRef = ufo != nullptr ? ufo->GetCharRef() : nullptr;
  return charRef != nullptr ? charRef->GetWorldPositionValue().y : -1e9f;
}

void TapReturn(int waited) {
  if (waited % 20 == 10 || waited % 20 == 12) {
    SDL_Event event{};
    event.type = waited % 20 == 10 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = waited % 20 == 10 ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&event);
  }
}

PPxActor* Body() {
  PCarController* controller = g_controller.Get();
  PPxVehicle* leader = controller != nullptr ? controller->GetLeader() : nullptr;
  return leader != nullptr ? leader->GetBody() : nullptr;
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  auto* action = PActionLevelLocation::GetGlobal();
  switch (g_run.step) {
    case 0:  // the briefing signed: the placement
      if (action != nullptr && action->GetStateIndex() == PActionLevelLocation::ACTION_PLACEMENT) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = gamerun::kWidth / 2;
        event.motion.y = gamerun::kHeight / 2;
        SDL_PushEvent(&event);
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the briefing never led to the placement");
      } else {
        TapReturn(waited);
      }
      break;
    case 1:  // the car item used (77)
      if (waited == 20) {
        Click(SDL_BUTTON_LEFT, true);
      } else if (waited == 22) {
        Click(SDL_BUTTON_LEFT, false);
      } else if (waited > 30) {
        g_controller = action != nullptr
                           ? dynamic_cast<PCarController*>(action->GetControlledController())
                           : nullptr;
        if (g_controller.Get() == nullptr || Body() == nullptr) {
          g_run.Fail("the car item did not start a car controller with a car");
          break;
        }
        g_run.waitState = g_controller.Get()->GetStateName();
        g_run.groupWhileControlled = Body()->GetGroup();
        g_run.groupBefore = g_controller.Get()->GetSavedGroup();
        g_run.ufoServes = GetUFOCharacter() != nullptr &&
                          GetUFOCharacter()->GetController() == g_controller.Get();
        g_run.start = Body()->GetWorldPositionValue();
        g_run.Next();
      }
      break;
    case 2:  // the go (80)
      if (waited == 10) {
        Click(SDL_BUTTON_LEFT, true);
      } else if (waited == 12) {
        Click(SDL_BUTTON_LEFT, false);
      } else if (waited > 12 && g_controller.Get() != nullptr &&
                 g_controller.Get()->GetStateIndex() == PCarController::DRIVING) {
        g_run.Next();
      } else if (waited > 60) {
        g_run.Fail("the click did not start the car");
      }
      break;
    case 3:  // the car drives itself; the leave (81)
      if (waited == 120) {
        const PVec3 at = Body() != nullptr ? Body()->GetWorldPositionValue() : g_run.start;
        g_run.distance = std::hypot(at.x - g_run.start.x, at.z - g_run.start.z);
        Click(SDL_BUTTON_RIGHT, true);
      } else if (waited == 122) {
        Click(SDL_BUTTON_RIGHT, false);
      } else if (waited > 130) {
        PCarController* controller = g_controller.Get();
        if (controller == nullptr || action == nullptr) {
          g_run.Fail("the controller or the location went");
          break;
        }
        g_run.stateAfterLeave = action->GetStateName();
        PCamera* current = GetCameraMaster()->GetCurrentCamera();
        g_run.cameraAfter = current != nullptr ? current->GetName() : "";
        PPxVehicle* leader = controller->GetLeader();
        g_run.groupAfter =
            leader != nullptr && leader->GetBody() != nullptr ? leader->GetBody()->GetGroup() : -1;
        g_run.carDrivesOn =
            leader != nullptr && leader->GetDriver() == nullptr && leader->m_acceleration == 1.0f;
        g_run.ufoReleased =
            GetUFOCharacter() != nullptr && GetUFOCharacter()->GetController() == nullptr;
        g_run.Next();
      }
      break;
    case 4:  // over a car still NORMAL, the swarm chosen and used; the go (80)
      if (!CameraOn(waited == 1 ? NormalCarNear(g_run.start) : g_spot.body.Get(), waited)) {
        break;
      }
      if (PCarSwarm* swarm = UseItem<PCarSwarm>(PActionItem::kCarSwarm, waited - 60)) {
        if (PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
            gameplay != nullptr && gameplay->GetCamera()->GetFollowObject() == &g_spot) {
          gameplay->GetCamera()->SetFollowObject(nullptr);
        }
        g_swarm = swarm;
        g_run.swarmCars = swarm->GetControlledCarCount();
        g_run.swarmState = swarm->GetStateName();
        g_swarmStart.clear();
        for (int i = 0; i < swarm->GetControlledCarCount(); ++i) {
          PPxVehicle* car = swarm->GetControlledCar(i);
          g_swarmStart.push_back(car != nullptr && car->GetBody() != nullptr
                                     ? car->GetBody()->GetWorldPositionValue()
                                     : PVec3{});
        }
        Click(SDL_BUTTON_LEFT, true);
        g_run.Next();
      }
      break;
    case 5:  // every car drives itself; the leave
      if (waited == 2) {
        Click(SDL_BUTTON_LEFT, false);
      } else if (waited == 100 && g_swarm.Get() != nullptr) {
        PCarSwarm* swarm = g_swarm.Get();
        for (int i = 0; i < swarm->GetControlledCarCount() && i < int(g_swarmStart.size()); ++i) {
          PPxVehicle* car = swarm->GetControlledCar(i);
          if (car != nullptr && car->GetBody() != nullptr) {
            const PVec3 at = car->GetBody()->GetWorldPositionValue();
            const PVec3& from = g_swarmStart[std::size_t(i)];
            g_run.swarmDriven += std::hypot(at.x - from.x, at.z - from.z) > 3.0f ? 1 : 0;
          }
        }
      }
      if (LeaveAt(waited, 100)) {
        g_run.stateAfterSwarm = LocationState();
        g_run.Next();
      }
      break;
    case 6:  // the car magnet chosen and used (77)
      if (waited == 5) {
        POstrelInventory* inventory = POstrelInventory::GetGlobal();
        inventory->SetSelectedOption(inventory->GetSlot(PActionItem::kCarMagnet));
      } else if (waited == 15) {
        Click(SDL_BUTTON_LEFT, true);
      } else if (waited == 17) {
        Click(SDL_BUTTON_LEFT, false);
      } else if (waited > 25) {
        g_magnet = action != nullptr ? dynamic_cast<PCarMagnet*>(action->GetControlledController())
                                     : nullptr;
        if (g_magnet.Get() == nullptr) {
          g_run.Fail("the magnet item did not start the car magnet");
          break;
        }
        g_run.magnetCars = g_magnet.Get()->GetCarCount();
        HeavyCars(&g_run.highestBefore);
        g_run.Next();
      }
      break;
    case 7:  // the cars rise toward the target height; the leave (81)
      if (waited == 150) {
        g_run.weightless = g_run.magnetCars - HeavyCars(&g_run.highest);
        Click(SDL_BUTTON_RIGHT, true);
      } else if (waited == 152) {
        Click(SDL_BUTTON_RIGHT, false);
      } else if (waited > 160) {
        g_run.heavyAfter = HeavyCars(nullptr);
        g_run.stateAfterMagnet = action != nullptr ? action->GetStateName() : "";
        g_run.Next();
      }
      break;
    case 8:  // the UFO's magnet used; the click (80) switches it on
      if (PUFOMagnetController* magnet =
              UseItem<PUFOMagnetController>(PActionItem::kUFOMagnet, waited)) {
        g_ufoMagnet = magnet;
        g_run.ufoMagnetControls = true;
        PLevelPhysics* physics = GetLevelPhysicsOf(gamerun::Level());
        g_run.heldGroupsApart = physics != nullptr && physics->GroupsCollide(14, 7) == 0;
        Click(SDL_BUTTON_LEFT, true);
        g_run.Next();
      }
      break;
    case 9:  // it hangs under the UFO a while; the leave
      if (waited == 2) {
        Click(SDL_BUTTON_LEFT, false);
      }
      if (PUFOMagnetController* magnet = g_ufoMagnet.Get(); magnet != nullptr && waited < 90) {
        PPxActor* ball = magnet->GetBallActor();
        if (ball != nullptr && ball->GetDynamicActor() != nullptr) {
          const float y = ball->GetDynamicActor()->getGlobalPose().p.y;
          g_run.ballAboveUFO = std::max(g_run.ballAboveUFO, y - UFOHeight());
          g_run.ballBelowUFO = UFOHeight() - y;
        }
        if (waited == 10) {
          g_run.magnetSwitchedOn =
              magnet->GetMagnet() != nullptr && magnet->GetMagnet()->m_magnetOn != 0;
        }
      }
      if (LeaveAt(waited, 90)) {
        PLevelPhysics* physics = GetLevelPhysicsOf(gamerun::Level());
        g_run.heldGroupsBack = physics != nullptr && physics->GroupsCollide(14, 7) != 0;
        PUFOMagnetController* magnet = g_ufoMagnet.Get();
        g_run.magnetOffAfter = magnet != nullptr && magnet->GetMagnet() != nullptr &&
                               magnet->GetMagnet()->m_magnetOn == 0;
        g_run.stateAfterUFOMagnet = LocationState();
        g_run.Next();
      }
      break;
    case 10:  // the debris eater used; its option switches eating
      if (PUFODebrisBallController* eater =
              UseItem<PUFODebrisBallController>(PActionItem::kUFODebrisEater, waited)) {
        g_eater = eater;
        g_run.eaterControls = true;
        PDebrisBall* debris = eater->GetDebrisBall();
        const bool before = debris != nullptr && debris->GetActive();
        eater->ActivateContext(PUFODebrisBallController::kEatButton);
        g_run.eatingSwitched = debris != nullptr && debris->GetActive() != before;
        g_run.Next();
      }
      break;
    case 11:
      if (LeaveAt(waited, 30)) {
        g_run.eaterReleased =
            GetUFOCharacter() != nullptr && GetUFOCharacter()->GetController() == nullptr;
        g_run.Next();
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

TEST(CarRun, TheCarIsTakenDrivenAndLeft) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.waitState, "PCarController::WAIT_FOR_START");
  EXPECT_EQ(g_run.groupWhileControlled, PItemController::kControlGroup);
  EXPECT_TRUE(g_run.ufoServes);
  EXPECT_GE(g_run.distance, 5.0f);
  EXPECT_EQ(g_run.stateAfterLeave, "PActionLevelLocation::ACTION_PLACEMENT");
  EXPECT_EQ(g_run.cameraAfter, "playerCamera");
  EXPECT_EQ(g_run.groupAfter, g_run.groupBefore) << "the body's group back";
  EXPECT_TRUE(g_run.carDrivesOn) << "left while accelerating, it drives on by itself";
  EXPECT_TRUE(g_run.ufoReleased);
  std::printf("PLAYTHROUGH m1 car distance=%.1f\n", g_run.distance);
  EXPECT_GT(g_run.magnetCars, 0) << "the level's cars";
  EXPECT_EQ(g_run.weightless, g_run.magnetCars) << "none with gravity while lifted";
  EXPECT_GT(g_run.highest, g_run.highestBefore + 2.0f) << "the highest car rose";
  EXPECT_EQ(g_run.heavyAfter, g_run.magnetCars) << "every car falls again after the stop";
  EXPECT_EQ(g_run.stateAfterMagnet, "PActionLevelLocation::ACTION_PLACEMENT");
  std::printf("PLAYTHROUGH m1 magnet cars=%d highest=%.1f\n", g_run.magnetCars, g_run.highest);
  EXPECT_GE(g_run.swarmCars, PCarSwarm::kSquadSize) << "the swarm takes every car";
  EXPECT_EQ(g_run.swarmState, "PCarController::WAIT_FOR_START");
  EXPECT_GE(g_run.swarmDriven, PCarSwarm::kSquadSize) << "the cars drove off together";
  EXPECT_EQ(g_run.stateAfterSwarm, "PActionLevelLocation::ACTION_PLACEMENT");
  EXPECT_TRUE(g_run.ufoMagnetControls);
  EXPECT_TRUE(g_run.heldGroupsApart) << "groups 14 and 7 apart while the magnet is used";
  EXPECT_TRUE(g_run.magnetSwitchedOn) << "the click (80) switches the magnet";
  EXPECT_LE(g_run.ballAboveUFO, 0.0f) << "the ball never above the UFO";
  EXPECT_GT(g_run.ballBelowUFO, 1.0f) << "it hangs under the UFO";
  EXPECT_TRUE(g_run.heldGroupsBack);
  EXPECT_TRUE(g_run.magnetOffAfter);
  EXPECT_EQ(g_run.stateAfterUFOMagnet, "PActionLevelLocation::ACTION_PLACEMENT");
  EXPECT_TRUE(g_run.eaterControls);
  EXPECT_TRUE(g_run.eatingSwitched);
  EXPECT_TRUE(g_run.eaterReleased);
  std::printf("PLAYTHROUGH m1 swarm cars=%d driven=%d ufoBall below=%.1f\n", g_run.swarmCars,
              g_run.swarmDriven, g_run.ballBelowUFO);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
