// The controllable car on m1 in the running game: the game's application object run in this
// process, headless, started in the mission on a fixed step. The briefing signed, the car item
// is used with a click (77); the car controller takes the car nearest the cursor and waits; a
// click (80) starts it, the car drives itself at full throttle, and a right click (81, the
// leave option) hands the view back to the gameplay camera. Then the car magnet lifts the
// level's cars until it is left. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/QuitFlag.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/world/PActionItem.h"
#include "game/world/PInventoryItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelInventory.h"
#include "game/world/POstrelCamera.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PPxActor.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 2000;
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
};
SRun g_run;
PNodeHandle<PCarController> g_controller;
PNodeHandle<PCarMagnet> g_magnet;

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
    case 4:  // the car magnet chosen and used (77)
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
    case 5:  // the cars rise toward the target height; the leave (81)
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
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
