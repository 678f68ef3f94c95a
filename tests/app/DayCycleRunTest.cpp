// The day and the credits in the running game: the game's application object run in this
// process, headless, on a fixed step. In the mission m1 the sun turns with the day, a rain of
// the day's schedule plays when its time comes, and the key 2 shows the action camera's view
// (key 1 the gameplay camera's again) while its screen shows its picture, and a lightning's
// flashes light the city where they strike. The credits, the game's start level, show a page
// with the debris floating; a skip returns to "main".
// One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "game/campaign/PCredits.h"
#include "game/campaign/POstrelGameState.h"
#include "game/world/PDayCycle.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCameras.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/targets/PRenderTarget.h"
#include "physics/level/PDebrisSwitch.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 2400;

struct SRun : gamerun::SSteps {
  // m1
  float dayStart = -1.0f;
  PVec3 sunAtStart{};
  PVec3 sunLater{};
  float dayLater = -1.0f;
  bool rainPlayed = false;
  std::string viewAfterKey2;
  std::string viewAfterKey1;
  int canvasMaterials = 0;
  bool sunListed = false;
  bool defaultLights = true;
  // the lightning started by hand: its flashes, and the light they carry
  int flashes = 0;
  float brightestFlash = 0.0f;
  bool flashLightListed = false;
  bool flashDarkAgain = false;
  PVec3 flashLightAt{};
  PVec3 lastFlashAt{};
  // credits
  int pages = 0;
  bool floated = false;
  bool backInMain = false;
};
SRun g_run;
using gamerun::Key;
using gamerun::Level;
using gamerun::Running;

// The direction the sun light shines along (its at row).
PVec3 SunDirection() {
  PLevel* level = Level();
  PGroup* common = level != nullptr ? level->GetLayerByName(PDayCycleManager::kLayerName) : nullptr;
  auto* sun =
      common != nullptr ? dynamic_cast<PObject*>(common->GetObjectByName("sunLight")) : nullptr;
  if (sun == nullptr) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  const PMatrix& m = sun->GetWorldMatrix();
  return PVec3{m.m[8], m.m[9], m.m[10]};
}

// Whether the day's sun light is in the level's light list (it lights the city) and whether the
// level's stand-in lights were made.
void CheckDayLights() {
  PLevel* level = Level();
  PGroup* common = level != nullptr ? level->GetLayerByName(PDayCycleManager::kLayerName) : nullptr;
  auto* sun =
      common != nullptr ? dynamic_cast<PObject*>(common->GetObjectByName("sunLight")) : nullptr;
  auto* light = sun != nullptr ? dynamic_cast<PLight*>(sun->GetShape()) : nullptr;
  PLevelLight* lights = FindLevelLight(level);
  g_run.sunListed = light != nullptr && lights != nullptr && lights->HasLight(light);
  g_run.defaultLights = lights == nullptr || lights->GetDefaultsCreated() != 0;
}

std::string CurrentView() {
  PCamera* camera = GetCameraMaster() != nullptr ? GetCameraMaster()->GetCurrentCamera() : nullptr;
  return camera != nullptr ? camera->GetName() : "";
}

// The day's lightning effect and the light its flashes carry ("commonFXLayer").
PDayCycleLightning* Lightning(PDayCycleManager* day) {
  for (int i = 0; day != nullptr && i < day->GetEffects().GetCount(); ++i) {
    if (auto* lightning = dynamic_cast<PDayCycleLightning*>(day->GetEffects().GetAt(i))) {
      return lightning;
    }
  }
  return nullptr;
}
PPointLight* FlashLight(PObject*& object) {
  PLevel* level = Level();
  PGroup* effects = level != nullptr ? level->GetLayerByName("commonFXLayer") : nullptr;
  object = effects != nullptr ? dynamic_cast<PObject*>(effects->GetObjectByName("lightningLight-1"))
                              : nullptr;
  return object != nullptr ? dynamic_cast<PPointLight*>(object->GetShape()) : nullptr;
}

// The mission: the day's sun over 30 s of the day, a rain started by the schedule, the action
// camera's view and screen.
void AfterMissionTurn() {
  const int waited = g_run.turn - g_run.stepTurn;
  PDayCycleManager* day = GetDayCycleManager();
  switch (g_run.step) {
    case 0:
      if (Running("m1") && day != nullptr && waited > 30) {
        g_run.dayStart = day->GetDayTime();
        g_run.sunAtStart = SunDirection();
        CheckDayLights();
        g_run.Next();
      } else if (g_run.turn > 900) {
        g_run.Fail("the mission did not start its day");
      }
      break;
    case 1:  // the day goes on by itself, then on to 30 s after the start
      if (day != nullptr && day->GetDayTime() >= g_run.dayStart + 2.0f) {
        day->SetDayTime(g_run.dayStart + 30.0f);
        g_run.Next();
      } else if (waited > 1200) {
        g_run.Fail("the day did not go on");
      }
      break;
    case 2:  // the sun follows the day in its next frames
      if (day != nullptr && waited >= 3) {
        g_run.dayLater = day->GetDayTime();
        g_run.sunLater = SunDirection();
        // The day on to just before the schedule's first rain.
        for (const SDayCycleSchedule& record : day->GetSchedule()) {
          if (record.effect->IsRainType() && record.start > day->GetDayTime() + 1.0f) {
            day->SetDayTime(record.start - 0.3f);
            break;
          }
        }
        g_run.Next();
      } else if (waited > 1200) {
        g_run.Fail("the day did not go on");
      }
      break;
    case 3:  // the rain starts
      if (day != nullptr) {
        for (PDayCycleEffect* effect : day->GetEffects()) {
          if (effect->IsRainType() && effect->GetStateIndex() == PDayCycleEffect::PLAYING) {
            g_run.rainPlayed = true;
          }
        }
      }
      if (g_run.rainPlayed || waited > 120) {
        Key(SDLK_2, true);
        g_run.Next();
      }
      break;
    case 4:
      if (waited >= 10) {
        Key(SDLK_2, false);
        g_run.Next();
      }
      break;
    case 5:
      if (waited >= 10) {
        g_run.viewAfterKey2 = CurrentView();
        PRenderTarget* screen = PActionCamera::FindRenderTargetByName("actionCamera1");
        g_run.canvasMaterials = screen != nullptr ? screen->GetMaterials().GetCount() : -1;
        Key(SDLK_1, true);
        g_run.Next();
      }
      break;
    case 6:
      if (waited >= 10) {
        Key(SDLK_1, false);
        g_run.Next();
      }
      break;
    case 7:
      if (waited >= 10) {
        g_run.viewAfterKey1 = CurrentView();
        PDayCycleLightning* lightning = Lightning(day);
        g_run.flashes = lightning != nullptr ? lightning->GetFlashCount() : 0;
        if (lightning == nullptr) {
          g_run.Fail("the day has no lightning");
        } else if (lightning->GetStateIndex() != PDayCycleEffect::PLAYING) {
          lightning->Start(false);
        }
        g_run.Next();
      }
      break;
    case 8: {  // its flashes light the city where they strike
      PDayCycleLightning* lightning = Lightning(day);
      PObject* object = nullptr;
      PPointLight* light = FlashLight(object);
      if (light != nullptr && light->GetIntensity() > g_run.brightestFlash) {
        g_run.brightestFlash = light->GetIntensity();
        g_run.flashLightAt = object->GetWorldPositionValue();
        g_run.lastFlashAt = lightning != nullptr ? lightning->GetLastFlashPosition() : PVec3{};
        PLevelLight* lights = FindLevelLight(Level());
        g_run.flashLightListed = lights != nullptr && lights->HasLight(light);
      }
      g_run.flashDarkAgain =
          g_run.flashDarkAgain ||
          (light != nullptr && g_run.brightestFlash > 0.0f && light->GetIntensity() == 0.0f);
      if (waited >= 300) {
        g_run.flashes = lightning != nullptr ? lightning->GetFlashCount() - g_run.flashes : 0;
        RequestQuit();
        g_run.Next();
      }
      break;
    }
    default:
      break;
  }
}

// The credits as the game's start level: a first page, then the player skips (Escape, the credits' skip button) and "main" follows.
void AfterCreditsTurn() {
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0: {  // a page on the screen, debris floating
      auto* credits = dynamic_cast<PCredits*>(GetLevelLocation());
      if (credits != nullptr && Running("credits")) {
        g_run.pages = std::max(g_run.pages, credits->GetPagesShown());
        g_run.floated = g_run.floated || !PDebrisSwitch::GetDebrisGravity();
      }
      if (g_run.pages > 0 && g_run.floated) {
        Key(SDLK_ESCAPE, true);
        g_run.Next();
      } else if (g_run.turn > 900) {
        g_run.Fail("the credits showed no page");
      }
      break;
    }
    case 1:  // skipped: back in the main menu, debris falling again
      if (waited == 2) {
        Key(SDLK_ESCAPE, false);
      }
      if (GetLevelLocation() != nullptr && Running("main")) {
        g_run.backInMain = PDebrisSwitch::GetDebrisGravity();
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the credits did not return to main");
      }
      break;
    case 2:
      if (waited >= 5) {
        RequestQuit();
        g_run.Next();
      }
      break;
    default:
      break;
  }
}

bool g_credits = false;
void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    return;
  }
  if (g_credits) {
    AfterCreditsTurn();
  } else {
    AfterMissionTurn();
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

void RunGame(const char* mission, const char* level = nullptr) {
  EXPECT_EQ(gamerun::RunGame({.mission = mission, .level = level}, kTurnLimit, &TurnClock, &g_run),
            0)
      << SDL_GetError();
}

TEST(DayCycleRun, TheSunTurnsARainPlaysAndTheKeysSwitchToTheActionCamera) {
  RunGame("m1");
  ASSERT_EQ(g_run.failure, "");
  const PVec3 a = g_run.sunAtStart;
  const PVec3 b = g_run.sunLater;
  const float turned =
      std::acos(std::max(-1.0f, std::min(1.0f, a.x * b.x + a.y * b.y + a.z * b.z)));
  std::printf("DAYCYCLE m1 day %.1f-%.1f s sun turned %.3f rad rain=%d view2=%s view1=%s\n",
              g_run.dayStart, g_run.dayLater, turned, int(g_run.rainPlayed),
              g_run.viewAfterKey2.c_str(), g_run.viewAfterKey1.c_str());
  EXPECT_GT(turned, 0.3f) << "30 s of the 300 s day turn the sun about 0.63 rad";
  EXPECT_TRUE(g_run.rainPlayed);
  EXPECT_EQ(g_run.viewAfterKey2, "actionCamera1");
  EXPECT_NE(g_run.viewAfterKey1, "actionCamera1");
  EXPECT_GE(g_run.canvasMaterials, 1) << "the screen shows the camera's picture";
  EXPECT_TRUE(g_run.sunListed) << "the day's sun lights the city";
  EXPECT_FALSE(g_run.defaultLights) << "the level's own lights stand, not the stand-ins";
  std::printf("DAYCYCLE m1 lightning flashes=%d brightest=%.0f at (%.1f %.1f %.1f)\n",
              g_run.flashes, g_run.brightestFlash, g_run.flashLightAt.x, g_run.flashLightAt.y,
              g_run.flashLightAt.z);
  EXPECT_GE(g_run.flashes, 1) << "the lightning flashed";
  EXPECT_GT(g_run.brightestFlash, 100.0f) << "a flash drives the layer's point light";
  EXPECT_TRUE(g_run.flashLightListed) << "the flash lights the city";
  EXPECT_TRUE(g_run.flashDarkAgain) << "and goes dark after it";
  EXPECT_NEAR(g_run.flashLightAt.x, g_run.lastFlashAt.x, 0.1f) << "the light is where it struck";
  EXPECT_NEAR(g_run.flashLightAt.y, g_run.lastFlashAt.y, 0.1f);
  EXPECT_NEAR(g_run.flashLightAt.z, g_run.lastFlashAt.z, 0.1f);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

TEST(CreditsRun, TheCreditsShowAPageAndASkipReturnsToMain) {
  g_credits = true;
  RunGame(nullptr, "credits");
  ASSERT_EQ(g_run.failure, "");
  std::printf("PLAYTHROUGH credits pages=%d\n", g_run.pages);
  EXPECT_GE(g_run.pages, 1);
  EXPECT_TRUE(g_run.floated) << "debris floats in the credits";
  EXPECT_TRUE(g_run.backInMain) << "and falls again in main";
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
