// The engine run for real without a screen: a GL context over SDL's offscreen driver (Mesa
// llvmpipe), the render device, the interpreter with start-up scripts, the Steam layer on the
// local service in a home folder of the test's own, and an empty module moved and rendered
// for 100 frames on a clock that only the test moves. Runs last in its executable: the
// interpreter starts once per process. The window is the render tests' (RenderTestFixture).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MasterTestSupport.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/CSteamManager.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/IScriptHost.h"
#include "engine/PModule.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/TorvaMaster.h"
#include "engine/game/PGameStateBase.h"
#include "registry/RegisterTypes.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"
#include "scene/level/PMainGroup.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace {

using mastertest::Calls;
using mastertest::Clock;

constexpr int kFrames = 100;
constexpr double kFrameWork = 0.02;  // what each frame's work takes on the test's clock

// The calls of one frame of an unfrozen engine with an empty module and no level.
std::vector<std::string> FrameCalls(float step) {
  char value[32];
  std::snprintf(value, sizeof value, "%.6f", double(step));
  return {"audio.setFrozen 0.000000",
          "profile.frameStart",
          std::string("debug.setTimeStep ") + value,
          "audio.requestVoiceUpdate",
          std::string("audio.frameMove ") + value,
          "camera.makeDefaultCameraCurrent",
          "camera.lookAtTarget",
          "camera.orthoNormalizeFrames",
          "camera.clear",
          "debug.resetFrameCounters",
          "audio.update"};
}

TEST(EngineHeadless, RunsOneHundredFramesOfAnEmptyModuleAndShutsDown) {
  // Folders: the executable's (with a blank), the data root, a home of the test's own.
  const std::string base = testenv::FreshDir();
  const std::string exeFolder = base + "/My Games/bin/";
  const std::string dataRoot = base + "/Data/";
  const std::string orderFile = base + "/order.txt";
  packtest::WriteText(exeFolder + "init.py", "order = ['init']\nAddStartupScript('extra.py')\n");
  packtest::WriteText(dataRoot + "initgame.py", "order.append('initgame')\n");
  packtest::WriteText(dataRoot + "baseClasses.py", "order.append('base')\n");
  packtest::WriteText(dataRoot + "extra.py", "order.append('extra')\nwith open(r'" + orderFile +
                                                 "', 'w') as f:\n  f.write(' '.join(order))\n");
  const std::string home = testenv::FreshDir("home");
  const std::string bin = testenv::FreshDir("bin");
  testenv::ScopedEnv homeEnv("HOME", home.c_str());
  testenv::ScopedEnv configEnv("XDG_CONFIG_HOME", (home + "/.config").c_str());
  testenv::ScopedEnv pathEnv("PATH", bin.c_str());
  auto pack = std::make_unique<CResourcePack>(packtest::BuildPack(base, {}).c_str());

  // What the application does before the engine starts: the classes, the window and the device.
  RegisterAllTypes();
  std::string error;
  ASSERT_TRUE(mastertest::StartHeadlessDevice("engine_master_tests", &error)) << error;
  mastertest::InstallClock();
  mastertest::InstallRecordingHooks();
  ResetFrameStatistics();
  GetSettings()->SetStaticFramesPerSecond(0.0f);

  TorvaMaster master;
  master.SetCommandLine(("\"" + exeFolder + "korvanta\" \"" + dataRoot + "\"").c_str());
  EXPECT_EQ(GetExecutablePath(), exeFolder);
  EXPECT_EQ(GetDataRootPath(), dataRoot);
  EXPECT_EQ(master.Init(), 1);
  master.SetupDefaults(0);
  master.StartAudioStreams();
  EXPECT_EQ(master.Start(), 1);
  master.SetGameState();

  EXPECT_EQ(packtest::ReadText(orderFile), "init initgame base extra");
  // The interpreter answers as the script host while the master runs, and not after.
  PScriptObject* code = ScriptHost().CompileCommand("x = 1", "headless");
  EXPECT_NE(code, nullptr);
  ScriptHost().ReleaseScriptObject(code);
  EXPECT_TRUE(g_SteamManager.IsInitialised());
  EXPECT_EQ(g_SteamManager.GetAppId(), GetSteamAppId());
  EXPECT_EQ(GetSettings()->GetNodeState(), PNode::kInitialized);
  const std::vector<int> objectKinds = {-1,
                                        FindTypeId("PObject"),
                                        FindTypeId("PJoint"),
                                        FindTypeId("PObjLOD"),
                                        FindTypeId("PProxymitySensor"),
                                        FindTypeId("PObjSwitch"),
                                        FindTypeId("PBillBoard"),
                                        -1};
  ASSERT_EQ(GetObjectKindTypes().GetCount(), 8);
  for (int kind = 0; kind < 8; ++kind) {
    EXPECT_EQ(GetObjectKindType(kind), objectKinds[size_t(kind)]) << kind;
  }
  ASSERT_EQ(GetShapeKindTypes().GetCount(), 11);
  EXPECT_EQ(GetShapeKindType(1), FindTypeId("PMesh"));
  EXPECT_EQ(GetShapeKindType(10), FindTypeId("PShapePlane"));
  EXPECT_EQ(GetShapeKindType(7), -1);
  EXPECT_EQ(GetShapeKindType(11), -1);
  PController* controller = GetControllerMaster()->GetController(0);
  EXPECT_EQ(controller->GetMappingCount(), 1);
  EXPECT_EQ(controller->GetMapping(0), &master.GetMenuControllerMapping());
  PGameStateBase* gameState = GetGlobalMainGroup()->GetGameState();
  ASSERT_NE(gameState, nullptr);
  EXPECT_STREQ(gameState->GetName(), "gameStateBase");

  PModule module;
  master.SetCurrentModule(&module);
  EXPECT_EQ(module.IsActive(), 1);

  // The frames: begin, update, the device's frame around the engine's render, present.
  std::vector<float> steps;
  for (int frame = 0; frame < kFrames; ++frame) {
    Calls().clear();
    master.FrameBegin();
    steps.push_back(g_fTimeStep);
    master.Update();
    BeginFrame(0);
    master.FrameEnd();
    DrawScreenOverlays();
    Clock().now += kFrameWork;
    PresentFrame();
    EXPECT_EQ(Calls(), FrameCalls(g_fTimeStep)) << "frame " << frame;
  }
  // After the statistics' reset the nominal 30 Hz, then the smoothed measured rate (50 Hz
  // once the last 15 frames all took 20 ms).
  EXPECT_FLOAT_EQ(steps.front(), 1.0f / 30.0f);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_LE(steps[i], steps[i - 1] + 1e-6f) << i;
  }
  for (size_t i = 17; i < steps.size(); ++i) {
    EXPECT_NEAR(steps[i], 0.02f, 1e-5f) << i;
  }

  // A static rate: every step exactly 1/60 and each frame held until it has passed.
  GetSettings()->SetStaticFramesPerSecond(60.0f);
  for (int frame = 0; frame < 5; ++frame) {
    master.FrameBegin();
    const double start = Clock().now;
    EXPECT_EQ(g_fTimeStep, 1.0f / 60.0f);
    master.Update();
    BeginFrame(0);
    Clock().now += 0.005;
    master.FrameEnd();
    EXPECT_GE(Clock().now - start, double(1.0f / 60.0f));
    PresentFrame();
  }
  GetSettings()->SetStaticFramesPerSecond(0.0f);

  master.SetCurrentModule(nullptr);
  EXPECT_EQ(module.IsActive(), 0);
  Calls().clear();
  EXPECT_EQ(master.Shutdown(), 1);
  EXPECT_EQ(ScriptHost().CompileCommand("x = 1", "headless"), nullptr);
  EXPECT_EQ(GetGlobalMainGroup()->GetGameState(), nullptr);
  EXPECT_EQ(master.GetOwnedGameState(), nullptr);
  EXPECT_EQ(controller->GetMappingCount(), 0);
  EXPECT_EQ(controller->IsConnected(), 0);
  EXPECT_EQ(Calls().back(), "texture.deleteGlobals");

  // What the application does after the engine: the Steam layer and the device.
  g_SteamManager.Shutdown();
  ShutdownRenderDevice();
  mastertest::ClearHooks();
  mastertest::UninstallClock();
  g_RenderApp = RenderAppSettings{};
}

}  // namespace
