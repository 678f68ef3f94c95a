// The game master over the real engine master, headless: a GL context over SDL's offscreen
// driver, the interpreter with the game's start-up scripts, the Steam layer on the local
// service in a home folder of the test's own, and the application's side recorded through the
// shell table. The interpreter starts once per process: one test.
#include "game/master/OstrelMaster.h"
#include "gamemodule/PGameState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "MasterTestSupport.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/CSteamManager.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PDNode.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/IShell.h"
#include "engine/PNodeFactory.h"
#include "engine/game/PGameStateBase.h"
#include "registry/RegisterTypes.h"
#include "render/device/QuadBuffers.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"
#include "scene/level/PMainGroup.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

std::vector<std::string> g_shell;
int g_state = 0;

// The application's window focus, state and splash screens, recorded.
class RecordingShell : public PNullShell {
 public:
  void FocusWindow() override { g_shell.push_back("focus"); }
  void SetAppState(int state) override {
    g_state = state;
    g_shell.push_back("state " + std::to_string(state));
  }
  void ShowSplashScreens() override {
    // The loading screen has built its scene before the splash plays on it.
    g_shell.push_back(GetLoadingScreen()->HasCamera() ? "splash on the loading screen" : "splash");
  }
};
RecordingShell g_recordingShell;

void InstallRecordingShell() { InstallShell(&g_recordingShell); }

TEST(OstrelMaster, StartsTheGameOnTheEngineAndShutsItDown) {
  const std::string base = testenv::FreshDir();
  const std::string exeFolder = base + "/bin/";
  const std::string dataRoot = base + "/Data/";
  const std::string orderFile = base + "/order.txt";
  packtest::WriteText(exeFolder + "init.py", "order = ['init']\n");
  packtest::WriteText(dataRoot + "initgame.py", "order.append('initgame')\n");
  packtest::WriteText(dataRoot + "baseClasses.py", "order.append('base')\n");
  // The game's classes reach the script module with their Get and Set methods.
  packtest::WriteText(dataRoot + "gameClasses.py",
                      "import torva\n"
                      "m = torva.CreatePOstrelMission('m')\n"
                      "m.SetLevelName('lvl')\n"
                      "m.SetContractReward(7)\n"
                      "i = torva.CreatePMissionItem('i')\n"
                      "i.SetRampageQuantity(4)\n"
                      "p = torva.CreatePScoreParam('p')\n"
                      "p.SetMultiplier(1.5)\n"
                      "order.append('game %s %d %d %d' % (m.GetLevelName(), m.GetContractReward(),"
                      " i.GetRampageQuantity(), p.Apply(3)))\n"
                      // The game's type getters span its 142 classes.
                      "order.append('%d' % (torva.GetPKWMenuMissionSelectEarthType() -"
                      " torva.GetPMissionItemType()))\n"
                      "del m, i, p\n"
                      "with open(r'" +
                          orderFile + "', 'w') as f:\n  f.write(' '.join(order))\n");
  // The rest of the start-up content the game master checks for; never read here.
  for (const char* name : {"images/textures/logoTesmarolo.png", "images/textures/loadinghi.png",
                           "Shaders/Basic.cg", "Shaders/BasicVS.cg", "Shaders/BasicPS.cg"}) {
    packtest::WriteText(dataRoot + name, "");
  }
  const std::string home = testenv::FreshDir("home");
  testenv::ScopedEnv homeEnv("HOME", home.c_str());
  testenv::ScopedEnv configEnv("XDG_CONFIG_HOME", (home + "/.config").c_str());
  testenv::ScopedEnv pathEnv("PATH", testenv::FreshDir("bin").c_str());
  auto pack = std::make_unique<CResourcePack>(packtest::BuildPack(base, {}).c_str());

  RegisterGameTypesOnce();
  std::string error;
  ASSERT_TRUE(mastertest::StartHeadlessDevice("game_tests", &error)) << error;
  mastertest::InstallClock();
  mastertest::InstallRecordingHooks();
  InstallRecordingShell();

  OstrelMaster master;
  master.SetCommandLine(("\"" + exeFolder + "korvanta\" \"" + dataRoot + "\"").c_str());
  ASSERT_EQ(master.GetStartModuleName(), "game");
  EXPECT_EQ(master.Init(), 1);
  // Object kind 8 of the model files is the physics actor.
  ASSERT_EQ(GetObjectKindTypes().GetCount(), 9);
  EXPECT_EQ(GetObjectKindType(OstrelMaster::kPhysicsActorKind), FindTypeId("PPxActor"));
  EXPECT_GT(FindTypeId("PPxActor"), 0);
  master.SetupDefaults(0);
  master.StartAudioStreams();

  EXPECT_EQ(master.Start(), 1);
  EXPECT_EQ(packtest::ReadText(orderFile), "init initgame base game lvl 7 4 5 141");
  EXPECT_EQ(g_shell,
            (std::vector<std::string>{"focus", "state 2", "splash on the loading screen"}));
  EXPECT_EQ(g_state, 2);
  EXPECT_EQ(GetLoadingScreen()->GetState(), ILoadingScreen::LOAD_FULL);
  // The editor mapping, then the play mapping, follow the engine's menu mapping on the first
  // controller.
  PController* controller = GetControllerMaster()->GetController(0);
  ASSERT_EQ(controller->GetMappingCount(), 3);
  EXPECT_EQ(controller->GetMapping(0), &master.GetMenuControllerMapping());
  EXPECT_EQ(controller->GetMapping(1), &master.GetEditorMapping());
  EXPECT_EQ(controller->GetMapping(2), &master.GetPlayMapping());
  // The renderer's shared quad buffers, made once.
  EXPECT_EQ(GetQuadBufferUsers(), 1);
  EXPECT_NE(GetQuadIndexBuffer(), 0u);
  EXPECT_NE(GetQuadVertexBuffer(1), 0u);
  std::uint16_t indices[6];
  QuadIndices(2, indices);
  EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6),
            (std::vector<std::uint16_t>{8, 9, 10, 10, 9, 11}));

  master.SetGameState();
  PGameStateBase* state = GetGlobalMainGroup()->GetGameState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state, master.GetOwnedGameState());

  // Frames: no level switch is ever due without the game module. The game's music player
  // moves with them: suspended, its music fades out.
  PMusicPlayer& music = static_cast<PGameState*>(state)->GetMusicPlayer();
  music.SetSuspended(1);
  const float before = music.GetFade().GetValue();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(master.IsLevelSwitchDue());
    EXPECT_EQ(master.FrameBegin(), 1);
    master.Update();
    mastertest::Clock().now += 0.02;
  }
  EXPECT_LT(music.GetFade().GetValue(), before);

  EXPECT_EQ(master.Shutdown(), 1);
  EXPECT_EQ(GetQuadBufferUsers(), 0);
  EXPECT_EQ(GetQuadIndexBuffer(), 0u);
  EXPECT_EQ(controller->GetMappingCount(), 0);
  EXPECT_EQ(GetGlobalMainGroup()->GetGameState(), nullptr);
  EXPECT_FALSE(GetLoadingScreen()->HasCamera());
  EXPECT_EQ(GetLoadingScreen()->GetCachedPictureCount(), 0);

  g_SteamManager.Shutdown();
  ShutdownRenderDevice();
  ResetGlobalEventListeners();
  mastertest::ClearHooks();
  mastertest::UninstallClock();
  g_RenderApp = RenderAppSettings{};
}

}  // namespace
