#include "app/CGameApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <algorithm>
#include <vector>

#include "app/AppDebugMenu.h"
#include "services/debug/CDebugMenu.h"
#include "app/QuitFlag.h"
#include "app/AppTestFixture.h"
#include "app/SAppRecord.h"
#include "services/input/CDI.h"
#include "services/steam/CSteamManager.h"
#include "core/CLogFile.h"
#include "core/CResourcePack.h"
#include "core/PLogOutput.h"
#include "core/PackTestFiles.h"
#include "engine/IShell.h"
#include "engine/TorvaMaster.h"
#include "engine/debug/PDebugGraph.h"
#include "engine/debug/PProfile.h"
#include "platform/glyphs/GlyphSystem.h"
#include "platform/os/OsGLWindow.h"
#include "platform/steam/SteamTestSupport.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwTexDictionary.h"
#include "render/text/FontManager.h"
#include "scene/render/PLevelRenderer.h"
#include "tools/fontgen/ContentFonts.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace {

// A master that records what the application asks of it and runs none of the engine: its
// Start sets the application state 2, as the game master's does.
class RecordingMaster : public TorvaMaster {
 public:
  std::vector<std::string> calls;
  int frameBegins = 0, updates = 0, frameEnds = 0;
  std::vector<int> statesAtFrameEnd;

  void SetupDefaults(int argument) override {
    calls.push_back("SetupDefaults " + std::to_string(argument));
  }
  int Init() override {
    calls.push_back("Init");
    return 1;
  }
  int Start() override {
    calls.push_back("Start");
    Shell().SetAppState(static_cast<int>(kAppStateStart));
    return 1;
  }
  void SetGameState() override { calls.push_back("SetGameState"); }
  int FrameBegin() override {
    ++frameBegins;
    return 1;
  }
  void Update() override { ++updates; }
  int FrameEnd() override {
    ++frameEnds;
    statesAtFrameEnd.push_back(g_AppRecord.state);
    return 1;
  }
  int Shutdown() override {
    calls.push_back("Shutdown");
    return 1;
  }
};

constexpr int kWidth = 128;
constexpr int kHeight = 96;

class GameAppTest : public ::testing::Test {
 protected:
  GameAppTest(int width = kWidth, int height = kHeight) : width_(width), height_(height) {}
  void SetUp() override {
    ASSERT_TRUE(OpenHiddenGLWindow("pc_tests", width_, height_)) << OsGLLastError();
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    g_RenderApp = RenderAppSettings{};
    g_DisplaySettings = DisplaySettings{};
  }
  void TearDown() override {
    g_SteamManager.Shutdown();
    SteamService_SetSettings(nullptr);
    SteamService_SetTimeSource(nullptr);
    ResetQuitRequest();
    OsDestroyGLWindow();  // the window layer's tests make their own
    EXPECT_EQ(chdir(cwd_), 0);
  }

  std::string dir_ = testenv::FreshDir();
  testenv::ScopedEnv home_{"HOME", (dir_ + "/home").c_str()};
  testenv::ScopedEnv tmp_{"TMPDIR", dir_.c_str()};
  testenv::ScopedEnv path_{"PATH", testenv::FreshDir("bin").c_str()};  // no xdg-user-dir
  testenv::ScopedEnv turns_{CGameApp::kTurnsVariable, nullptr};
  char cwd_[4096] = {};
  int width_, height_;
};

// One run of the application object from start-up to shutdown: the start order, the
// warm-up turns that update without drawing, the overlay pause, the turn bound and the
// services released.
TEST_F(GameAppTest, StartsWarmsUpPausesForTheOverlayAndShutsDown) {
  packtest::BuildPack(dir_, {});
  CGameApp app;
  RecordingMaster master;
  app.SetMaster(&master);
  app.GetDisplayMode() = FWDisplayMode{kWidth, kHeight, 0, 0};
  std::string local = "-LOCAL";
  char* argv[] = {local.data()};
  ASSERT_TRUE(app.OnInit(1, argv));

  EXPECT_EQ(master.calls,
            (std::vector<std::string>{"Init", "SetupDefaults 0", "Start", "SetGameState"}));
  EXPECT_EQ(g_AppRecord.state, kAppStateStart);
  EXPECT_EQ(std::string(g_AppRecord.dataRoot), dir_ + "/");
  EXPECT_NE(CResourcePack::GetGlobal(), nullptr);
  EXPECT_NE(GetInputHub(), nullptr);
  EXPECT_EQ(g_pLogFile, g_AppRecord.log);
  EXPECT_FLOAT_EQ(g_RenderApp.aspect, float(kWidth) / float(kHeight));
  // The Rw object layer: immediate-mode blocks, blend tables, an empty current dictionary.
  EXPECT_NE(RwIm::GetIndexBlock(), nullptr);
  EXPECT_EQ(g_RwDstBlendTable[0], GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_NE(RwTexDictionary::GetCurrent(), nullptr);
  EXPECT_EQ(RwTexDictionary::GetCount(), 1);
  // The level render's post passes and sprite pipeline are the start-up shaders.
  EXPECT_NE(g_AppRecord.shaders[3], nullptr);
  EXPECT_EQ(GetLevelRenderer().GetBloomShader(), g_AppRecord.shaders[3]);
  EXPECT_EQ(GetLevelRenderer().GetBlurShader(), g_AppRecord.shaders[5]);
  EXPECT_EQ(GetLevelRenderer().GetSpriteShader(), g_AppRecord.shaders[6]);

  // Four warm-up turns update without drawing; presents start with the running state.
  std::vector<int> states, presents;
  const int presented = g_RenderApp.frameCounter;
  for (int turn = 0; turn < 7; ++turn) {
    app.OnFrame();
    states.push_back(g_AppRecord.state);
    presents.push_back(g_RenderApp.frameCounter - presented);
  }
  EXPECT_EQ(states, (std::vector<int>{6, 13, 15, 14, 16, 16, 16}));
  EXPECT_EQ(master.frameBegins, 7);
  EXPECT_EQ(master.updates, 7);
  EXPECT_EQ(master.statesAtFrameEnd, (std::vector<int>{16, 16, 16}));
  EXPECT_EQ(presents, (std::vector<int>{0, 0, 0, 0, 1, 2, 3}));

  // The overlay stops the updates but not the drawing, and gives the state back.
  SteamServiceSettings steam = steamtest::Settings("");
  SteamService_SetSettings(&steam);
  SteamService_SetTimeSource(steamtest::FixedTime);
  ASSERT_EQ(g_SteamManager.Init(steamtest::kAppId, 10000), 1);
  g_SteamManager.SetOverlayActive(1);
  app.OnFrame();
  app.OnFrame();
  EXPECT_EQ(g_AppRecord.state, kAppStateOverlay);
  EXPECT_EQ(master.updates, 7);
  EXPECT_EQ(master.frameEnds, 5);
  EXPECT_EQ(g_RenderApp.frameCounter - presented, 5);
  g_SteamManager.SetOverlayActive(0);
  app.OnFrame();
  EXPECT_EQ(g_AppRecord.state, kAppStateRunning);
  EXPECT_EQ(master.updates, 8);

  // An automated run's bound sets the quit flag after its last turn.
  app.SetTurnLimit(app.GetTurnCount() + 2);
  app.OnFrame();
  EXPECT_FALSE(IsQuitRequested());
  app.OnFrame();
  EXPECT_TRUE(IsQuitRequested());

  const std::string log = g_AppRecord.logPath;
  app.OnShutdown();
  EXPECT_EQ(master.calls.back(), "Shutdown");
  EXPECT_FALSE(g_SteamManager.IsInitialised());
  EXPECT_EQ(CResourcePack::GetGlobal(), nullptr);
  EXPECT_EQ(GetInputHub(), nullptr);
  EXPECT_EQ(g_pLogFile, nullptr);
  EXPECT_EQ(g_RenderApp.clock, nullptr);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), nullptr);
  EXPECT_EQ(RwTexDictionary::GetCount(), 0);
  EXPECT_EQ(RwIm::GetIndexBlock(), nullptr);
  const std::string text = packtest::ReadText(log);
  EXPECT_EQ(text.rfind("Log started on ", 0), 0u) << text;
  EXPECT_NE(text.find("Log stopped on "), std::string::npos) << text;
}

// Records the texts drawn through the font manager.
class RecordingFonts : public PNullFontManager {
 public:
  void DrawText(float, float, float, uint32_t, const char* text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// With the debug menu's switch bit, a running frame draws the statistics text of "Show Info"
// and, once the chord opened it, the menu over the frame while the game stands still.
TEST_F(GameAppTest, WithTheDebugSwitchAFrameShowsTheStatisticsAndTheMenu) {
  packtest::BuildPack(dir_, {});
  CGameApp app;
  RecordingMaster master;
  app.SetMaster(&master);
  app.GetDisplayMode() = FWDisplayMode{kWidth, kHeight, 0, 0};
  // "-dipsw80000000", as the window layer reads it.
  g_DisplaySettings.switches = 0x80000000u;
  std::string local = "-LOCAL";
  char* argv[] = {local.data()};
  ASSERT_TRUE(app.OnInit(1, argv));
  RecordingFonts fonts;
  InstallFontManager(&fonts);
  for (int turn = 0; turn < 5; ++turn) {
    app.OnFrame();
  }
  ASSERT_EQ(g_AppRecord.state, kAppStateRunning);
  g_RenderApp.showInfo = 1;
  app.OnFrame();
  bool statistics = false;
  for (const std::string& text : fonts.texts) {
    statistics = statistics || text.rfind("fps: ", 0) == 0;
  }
  EXPECT_TRUE(statistics);
  std::vector<uint8_t> before(size_t(kWidth) * kHeight * 4);
  g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, before.data());

  // The chord (F6) as the hub merges it.
  GetInputHub()->GetMergedPadForUpdate().buttons =
      SPadState::kStart | SPadState::kLeftShoulder | SPadState::kRightShoulder;
  GetAppDebugMenu().HandleDebugMenu();
  ASSERT_TRUE(GetAppDebugMenu().IsOpen());
  fonts.texts.clear();
  const int updates = master.updates;
  app.OnFrame();
  EXPECT_EQ(g_AppRecord.state, kAppStateDebugMenu);
  EXPECT_EQ(master.updates, updates) << "no update while the menu is open";
  // The 96-pixel view holds the lines around the highlighted entry, marked with '>'.
  bool menuText = false;
  for (const std::string& text : fonts.texts) {
    menuText = menuText || text.rfind(">", 0) == 0 || text.find("\n>") != std::string::npos;
  }
  EXPECT_TRUE(menuText);
  // The menu's panel, in its margin left of the highlighted line (the lines around it are the
  // ones drawn), darkens what the frame had there: the view is too small for the list beside
  // or below the statistics, so it lies over them.
  CDebugMenu* menu = GetAppDebugMenu().GetMenu();
  const int* line = menu->GetItem(menu->GetHighlighted())->rect;
  ASSERT_GT(line[3], line[1]) << "the highlighted line is drawn";
  const int x = line[0] - 4;
  const int y = (line[1] + line[3]) / 2;
  ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
  uint8_t after[4] = {};
  g_GL.glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, after);
  const uint8_t* was = &before[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(after[c], (0x20 * 192 + was[c] * 63) / 255, 4) << c;
  }
  GetAppDebugMenu().Close();
  InstallFontManager(nullptr);
  app.OnShutdown();
}

// The statistics show the input hub's state through the shell: the merged pad record's
// buttons word and its motion channels.
TEST_F(GameAppTest, TheStatisticsShowTheInputHubsKeyWordAndMotion) {
  packtest::BuildPack(dir_, {});
  CGameApp app;
  RecordingMaster master;
  app.SetMaster(&master);
  app.GetDisplayMode() = FWDisplayMode{kWidth, kHeight, 0, 0};
  std::string local = "-LOCAL";
  char* argv[] = {local.data()};
  ASSERT_TRUE(app.OnInit(1, argv));
  SPadState& pad = GetInputHub()->GetMergedPadForUpdate();
  pad.buttons = SPadState::kA | SPadState::kStart | SPadState::kRightThumb;
  const float motion[4] = {0.25f, -0.5f, 1.0f, 0.125f};
  std::copy(motion, motion + 4, pad.motion);
  char text[2048];
  FormatStatisticsText(1, text, sizeof text);
  EXPECT_NE(std::string(text).find("\nkeys: 0x00008201\n"), std::string::npos) << text;
  FormatStatisticsText(3, text, sizeof text);
  EXPECT_NE(std::string(text).find(" sixaxis acc: 0.2500 -0.5000 1.0000\nsixaxis gyro: 0.1250\n"
                                   "touch: 0 0.00 0.00 0.00 0.00"),
            std::string::npos)
      << text;
  pad = SPadState{};
  app.OnShutdown();
}

// Under the profiling switch the profiles' pass follows the turn's drawing: what FrameEnd
// counts is plotted in the same turn.
TEST_F(GameAppTest, TheProfilesArePlottedAfterEachTurnsFrame) {
  packtest::BuildPack(dir_, {});
  struct CountingMaster : RecordingMaster {
    PProfileCounter* frameTime = nullptr;
    int FrameEnd() override {
      frameTime->Increment();
      return RecordingMaster::FrameEnd();
    }
  } master;
  CGameApp app;
  app.SetMaster(&master);
  app.GetDisplayMode() = FWDisplayMode{kWidth, kHeight, 0, 0};
  g_DisplaySettings.switches = 1;  // "-dipsw1", as the window layer reads it
  std::string local = "-LOCAL";
  char* argv[] = {local.data()};
  ASSERT_TRUE(app.OnInit(1, argv));
  PWiiMoteGraph graph;
  master.frameTime = new PProfileCounter;
  master.frameTime->SetName("frameTime");
  GetProfileMaster()->AddProfile(master.frameTime);
  const PDebugGraph& red = graph.GetGraph(6);
  std::vector<float> plotted;
  for (int turn = 0; turn < 7; ++turn) {
    app.OnFrame();
    plotted.push_back(red.GetSample(red.GetSampleCount() - 1));
  }
  // Four warm-up turns draw nothing; then each turn's count shows at once.
  EXPECT_EQ(plotted, (std::vector<float>{0, 0, 0, 0, -0.125f, -0.25f, -0.375f}));
  EXPECT_EQ(graph.GetVisible(), 1);
  GetProfileMaster()->RemoveProfile(master.frameTime);
  master.frameTime->FinalCleanup();
  delete master.frameTime;
  app.OnShutdown();
}

// The same frames on a screen large enough for the menu, drawn for real: the device's default
// font (a bitmap font rendered from DejaVu, as the bundled one is) through the font manager.
class GameAppScreenTest : public GameAppTest {
 protected:
  static constexpr int kScreenWidth = 640, kScreenHeight = 480;
  GameAppScreenTest() : GameAppTest(kScreenWidth, kScreenHeight) {}

  // The device's default font "Data/Res/Fnt/Arial" as loose files (the "-LOCAL" run reads the
  // data folder) beside an empty pack.
  void WriteDefaultFont() {
    packtest::BuildPack(dir_, {});
    const std::string folder = dir_ + "/Data/Res/Fnt";
    std::filesystem::create_directories(folder);
    SBitmapFontSpec spec;
    spec.ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    spec.name = "Arial";
    spec.size = 20;
    std::string error;
    InstallGlyphSystem(nullptr);  // the tool reads the disk file
    ASSERT_TRUE(WriteBitmapFont(spec, folder, &error)) << error;
  }
  // Text pixels (near white) in the rectangle [x0, x1) x [y0, y1), counted from the top left.
  int WhitePixels(int x0, int y0, int x1, int y1) const {
    std::vector<uint8_t> rgba(size_t(x1 - x0) * size_t(y1 - y0) * 4);
    g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.glReadPixels(x0, height_ - y1, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      count += rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200 ? 1 : 0;
    }
    return count;
  }
};

TEST_F(GameAppScreenTest, WithTheDebugSwitchTheStatisticsAndTheMenuAreOnScreen) {
  WriteDefaultFont();
  CGameApp app;
  RecordingMaster master;
  app.SetMaster(&master);
  app.GetDisplayMode() = FWDisplayMode{kScreenWidth, kScreenHeight, 0, 0};
  g_DisplaySettings.switches = 0x80000000u;  // "-dipsw80000000", as the window layer reads it
  std::string local = "-LOCAL";
  char* argv[] = {local.data()};
  ASSERT_TRUE(app.OnInit(1, argv));
  ASSERT_NE(GetCurrentFont(), nullptr) << "the default font is loaded";
  for (int turn = 0; turn < 5; ++turn) {
    app.OnFrame();
  }
  ASSERT_EQ(g_AppRecord.state, kAppStateRunning);
  // Regions: the statistics text's first line (from (40, 40)); the strip left of it, where only
  // the menu's lines start (x 32); below both panels.
  const int statsLine = WhitePixels(40, 40, 300, 60);
  const int menuStrip = WhitePixels(32, 40, 40, 440);
  EXPECT_EQ(statsLine, 0) << "no statistics without Show Info";
  EXPECT_EQ(menuStrip, 0);

  g_RenderApp.showInfo = 1;
  app.OnFrame();
  EXPECT_GT(WhitePixels(40, 40, 300, 60), 40) << "the statistics text";
  // Where the menu's lines start is known once it is drawn: this frame is kept to compare.
  std::vector<uint8_t> frame(size_t(kScreenWidth) * kScreenHeight * 4);
  g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g_GL.glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());

  GetInputHub()->GetMergedPadForUpdate().buttons =
      SPadState::kStart | SPadState::kLeftShoulder | SPadState::kRightShoulder;
  GetAppDebugMenu().HandleDebugMenu();
  ASSERT_TRUE(GetAppDebugMenu().IsOpen());
  app.OnFrame();
  EXPECT_EQ(g_AppRecord.state, kAppStateDebugMenu);
  // The strip where the drawn lines start, from the first to the last line shown (an entry
  // out of the shown window has an empty rectangle).
  CDebugMenu* menu = GetAppDebugMenu().GetMenu();
  int left = -1, top = kScreenHeight, bottom = 0;
  for (int i = 0; i < menu->GetItemCount(); ++i) {
    const int* rect = menu->GetItem(i)->rect;
    if (rect[3] > rect[1]) {
      left = rect[0];
      top = std::min(top, rect[1]);
      bottom = std::max(bottom, rect[3]);
    }
  }
  ASSERT_GT(bottom, top) << "lines are shown";
  ASSERT_TRUE(left >= 0 && left + 8 <= kScreenWidth && bottom <= kScreenHeight)
      << left << ", " << top << " - " << bottom;
  EXPECT_GT(WhitePixels(left, top, left + 8, bottom), 40) << "the menu's lines";
  EXPECT_GT(WhitePixels(40, 40, 300, 60), 40);
  // Clear of the statistics text: where the menu's lines are, the frame before had none.
  int whiteBefore = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < left + 8; ++x) {
      const uint8_t* p = &frame[(size_t(kScreenHeight - 1 - y) * kScreenWidth + size_t(x)) * 4];
      whiteBefore += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
    }
  }
  EXPECT_EQ(whiteBefore, 0) << "no menu yet, and no statistics where its lines go";
  GetAppDebugMenu().Close();
  app.OnShutdown();
}

// A working folder or a temporary folder deeper than the record's path fields: start-up stops
// with the path named, instead of opening a cut path, and leaves nothing created.
TEST_F(GameAppTest, APathLongerThanItsFieldStopsStartUp) {
  packtest::BuildPack(dir_, {});
  std::string deep = dir_;
  while (deep.size() < size_t(kAppPathChars)) {
    deep += "/" + std::string(60, 'd');
  }
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  struct Case {
    bool deepWorkingFolder;
    const char* logged;
  } cases[] = {
      {true, "Cannot start: the data root (the working folder) is too long"},
      {false, "Cannot start: the log path is too long"},
  };
  for (const Case& c : cases) {
    ClearAppRecord();
    ASSERT_EQ(chdir(c.deepWorkingFolder ? deep.c_str() : dir_.c_str()), 0);
    testenv::ScopedEnv tmp{"TMPDIR", c.deepWorkingFolder ? dir_.c_str() : deep.c_str()};
    CGameApp app;
    RecordingMaster master;
    app.SetMaster(&master);
    app.GetDisplayMode() = FWDisplayMode{kWidth, kHeight, 0, 0};
    std::string local = "-local";
    char* argv[] = {local.data()};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.OnInit(1, argv));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.logged), std::string::npos) << err;
    EXPECT_NE(err.find(deep), std::string::npos) << err;
    EXPECT_TRUE(master.calls.empty());
    EXPECT_EQ(CResourcePack::GetGlobal(), nullptr);
    EXPECT_EQ(g_AppRecord.log, nullptr);
    EXPECT_STREQ(g_AppRecord.logPath, "");
  }
}

}  // namespace
