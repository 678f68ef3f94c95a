// The game run in this process on the bundled city (started in it directly), headless, its
// frames read back between turns: the sun's shadow of the buildings lies on the ground (a frame
// with shadows against the same view without), and the frame keeps its light when every shape
// is drawn through the shaders ("Shader Usage" 7).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "engine/PSettings.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "support/GameRun.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "tools/levelgen/CityPlan.h"

extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

using gamerun::kHeight;
using gamerun::kWidth;

constexpr int kTurnLimit = 600;   // the automated run's bound
constexpr int kSettleTurns = 60;  // after the city's characters came: the view still
constexpr int kFrameGap = 3;      // turns between a switch and the frame that shows it

using SFrame = std::vector<uint8_t>;  // RGBA rows, bottom first

SFrame ReadFrame() {
  SFrame frame(size_t(kWidth) * kHeight * 4);
  g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  return frame;
}

int Luminance(const SFrame& f, size_t pixel) {
  const uint8_t* p = &f[pixel * 4];
  return (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100;
}

// The frames the run kept: the city with its shadows, without them, and with every shape
// through the shaders.
struct SRun {
  int turn = 0;
  int cityTurn = -1;  // the turn the level's characters were first there
  SFrame shadowed, unshadowed, allShaders;
  int savedShadows = 0;
  int savedShaderUsage = 0;
};
SRun g_run;

// The city's camera moved along its line of sight to half its distance from what it looks at,
// so that the buildings in front of the park and the ground around them lie within the first
// 100 m of the view, which the sun's shadow map covers.
void BringTheCameraNear() {
  PLevel* level = GetCurrentLevel();
  auto* camera = level != nullptr
                     ? dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"))
                     : nullptr;
  ASSERT_NE(camera, nullptr);
  const PVec3 eye = citygen::GetCameraEye();
  const PVec3 target = citygen::GetCameraTarget();
  camera->SetPosition(
      PVec3{(eye.x + target.x) * 0.5f, (eye.y + target.y) * 0.5f, (eye.z + target.z) * 0.5f});
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  if (g_run.cityTurn < 0) {
    if (GetCurrentLevelCharacters() != nullptr) {
      g_run.cityTurn = g_run.turn;
    } else if (g_run.turn >= kTurnLimit - 1) {
      RequestQuit();
    }
    return;
  }
  const int t = g_run.turn - g_run.cityTurn - kSettleTurns;
  if (t == -kFrameGap) {
    BringTheCameraNear();
  } else if (t == 0) {
    g_run.shadowed = ReadFrame();
    g_run.savedShadows = g_DeviceState.shadows;
    GetSettings()->SetEnableShadows(0);
  } else if (t == kFrameGap) {
    g_run.unshadowed = ReadFrame();
    GetSettings()->SetEnableShadows(g_run.savedShadows);
    g_run.savedShaderUsage = g_DeviceState.shaderUsage;
    g_DeviceState.shaderUsage = 7;
  } else if (t == 2 * kFrameGap) {
    g_run.allShaders = ReadFrame();
    g_DeviceState.shaderUsage = g_run.savedShaderUsage;
    RequestQuit();
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000 / 30;
}

// Runs the game on the city until the run's frames are kept.
void RunCity() {
  EXPECT_EQ(gamerun::RunGame({.logLevel = nullptr}, kTurnLimit, &TurnClock, nullptr, &g_run.turn),
            0)
      << SDL_GetError();
  ASSERT_GT(g_run.cityTurn, 0) << "the city came within " << kTurnLimit << " turns";
  ASSERT_FALSE(g_run.allShaders.empty()) << "the run ended before its frames";
}

// With every shape through the shaders ("Shader Usage" 7) the frame keeps its light: the
// bright sky and facades stay and no dark area comes.
TEST(CityFramesRunTest, EveryShapeThroughTheShadersKeepsTheFramesLight) {
  RunCity();
  if (HasFatalFailure()) {
    return;
  }
  const size_t all = size_t(kWidth) * kHeight;
  int dark3 = 0, dark7 = 0, white3 = 0, white7 = 0;
  for (size_t i = 0; i < all; ++i) {
    const int before = Luminance(g_run.shadowed, i);
    const int after = Luminance(g_run.allShaders, i);
    dark3 += before < 24 ? 1 : 0;
    dark7 += after < 24 ? 1 : 0;
    white3 += before > 200 ? 1 : 0;
    white7 += after > 200 ? 1 : 0;
  }
  EXPECT_LT(dark7, dark3 + int(all / 50)) << "dark pixels with every shape through the shaders";
  EXPECT_GT(white7 * 2, white3) << "bright pixels: " << white3 << " before, " << white7;
}

// The sun's shadow of the buildings in front of the park darkens the ground: the map covers
// the view's first 100 m, so the run has moved the camera within that distance, and the
// ground's materials are drawn through the shaders, which sample the map on unit 3. A run of
// its own: the game's process-wide objects start once.
TEST(CityFramesRunTest, TheSunsShadowDarkensTheGround) {
  RunCity();
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_NE(g_run.savedShadows, 0) << "the city's options cast shadows";
  // The shadow halves the sunlit ground where it falls: pixels a good deal darker with it than
  // without, many more of them than the few that the moving cars and the turning sign change
  // either way.
  const size_t all = size_t(kWidth) * kHeight;
  int darker = 0, brighter = 0;
  for (size_t i = 0; i < all; ++i) {
    const int on = Luminance(g_run.shadowed, i);
    const int off = Luminance(g_run.unshadowed, i);
    darker += on * 4 < off * 3 ? 1 : 0;
    brighter += off * 4 < on * 3 ? 1 : 0;
  }
  EXPECT_GT(darker, int(all / 200)) << "shadowed pixels (of " << all << ")";
  EXPECT_GT(darker, 3 * brighter) << darker << " darker, " << brighter << " brighter";
}

}  // namespace
