/*
 * Checks the loading screen's fades, picture choice, caching and drawing in two groups of tests.
 * The LoadingScreenLogic tests feed Update with time steps and read alpha, state and time back, or
 * call static helpers. The LoadingScreenTest tests draw solid-coloured pictures on the render
 * device and look at pixels, recorded GL calls, the frame counter and, with a fake world in place,
 * the ordered list of scene calls. The data root, the shell, the layout flag and the clock value
 * outlive a single test, so the fixture's SetUp gives them known values.
 */
#include "engine/PModuleLoadingScreen.h"

#include <gtest/gtest.h>
#include <png.h>

#include <limits>
#include <string>
#include <utility>

#include "core/PDataPaths.h"
#include "engine/LogCapture.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/PSettings.h"
#include "fakes/LoadingScreenHooksFake.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/TextureTestFixture.h"

namespace {

using State = ILoadingScreen::State;

// A loading screen that draws nothing: no camera set up and no frames of its own.
struct QuietScreen : PModuleLoadingScreen {
  QuietScreen() { SetPresents(0); }
};

TEST(LoadingScreenLogic, StartsEmptyWithItsNamedStates) {
  PModuleLoadingScreen screen;
  EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_NONE);
  EXPECT_EQ(screen.GetAlpha(), 255.0f);
  EXPECT_EQ(screen.GetPresents(), 1);
  EXPECT_EQ(screen.GetTextsVisible(), 1);
  EXPECT_EQ(screen.GetSpinnerFrame(), 0);
  EXPECT_EQ(screen.GetTimeInState(), 0.0f);
  EXPECT_FALSE(screen.HasCamera());
  EXPECT_EQ(screen.GetCurrentPicture(), nullptr);

  const struct {
    int state;
    const char* name;
  } names[] = {{0, "LOAD_FADE_IN"}, {1, "LOAD_FADE_OUT"}, {2, "LOAD_NONE"},
               {3, "LOAD_FULL"},    {4, "UNKNOWN"},       {-1, "UNKNOWN"}};
  for (const auto& n : names) {
    EXPECT_STREQ(PModuleLoadingScreen::GetStateName(n.state), n.name) << n.state;
  }

  // The process-wide one is what the state machines see.
  EXPECT_EQ(&EngineLoadingScreen(), GetLoadingScreen());
}

TEST(LoadingScreenLogic, AFrameOfOneSecondAdvancesAFadeBy50Milliseconds) {
  QuietScreen screen;
  screen.FadeIn(nullptr, nullptr);
  EXPECT_EQ(screen.GetAlpha(), 0.0f);
  // A step is cut to 0.05 s and a fade over the full range takes 0.2 s, so each call adds 0.05 /
  // 0.2 x 255 = 63.75.
  const float in[] = {63.75f, 127.5f, 191.25f};
  for (float alpha : in) {
    screen.Update(1.0f);
    EXPECT_FLOAT_EQ(screen.GetAlpha(), alpha);
    EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_FADE_IN);
  }
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.15f);
  // The fourth step reaches 255 and changes the state in the same call. The time restarts with
  // that step, so it reads 0.05 and not 0.
  screen.Update(1.0f);
  EXPECT_EQ(screen.GetAlpha(), 255.0f);
  EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_FULL);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.05f);  // the step that completed the fade
  screen.Update(0.01f);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.06f);

  // Out: 255 down to exactly 0 still fades; only below 0 it ends.
  screen.FadeOut(nullptr);
  EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_FADE_OUT);
  EXPECT_EQ(screen.GetTimeInState(), 0.0f);
  // 255 less four steps of 63.75 is exactly 0, which still counts as fading, so a full fade-out
  // takes five long steps where a fade-in takes four.
  const float out[] = {191.25f, 127.5f, 63.75f, 0.0f};
  for (float alpha : out) {
    screen.Update(1.0f);
    EXPECT_FLOAT_EQ(screen.GetAlpha(), alpha);
    EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_FADE_OUT);
  }
  screen.Update(1.0f);
  EXPECT_EQ(screen.GetAlpha(), 0.0f);
  EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_NONE);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.05f);
  screen.Update(0.5f);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.1f);
}

TEST(LoadingScreenLogic, AFadeInDuringAFadeOutKeepsItsAlpha) {
  QuietScreen screen;
  screen.FadeOut(nullptr);
  // The limit of 254 works on the result of a step: 255 - 0 is lowered to 254, whereas the first
  // 63.75 step in the test above ends at 191.25, not 190.25.
  screen.Update(0.0f);
  EXPECT_EQ(screen.GetAlpha(), 254.0f);  // a fade-out never starts above 254
  screen.Update(0.02f);
  EXPECT_FLOAT_EQ(screen.GetAlpha(), 228.5f);
  // Turning round in the middle of a fade must not jump: alpha goes on from 228.5, and 0.02 s adds
  // 25.5 to reach 254.
  screen.FadeIn(nullptr, nullptr);
  EXPECT_FLOAT_EQ(screen.GetAlpha(), 228.5f);
  EXPECT_EQ(screen.GetState(), ILoadingScreen::LOAD_FADE_IN);
  EXPECT_EQ(screen.GetTimeInState(), 0.0f);
  screen.Update(0.02f);
  EXPECT_FLOAT_EQ(screen.GetAlpha(), 254.0f);

  // A second fade-in keeps alpha reset but not the time in state; a second fade-out keeps
  // its time and starts again from 255.
  screen.FadeIn(nullptr, nullptr);
  EXPECT_EQ(screen.GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.02f);
  screen.FadeOut(nullptr);
  screen.Update(0.01f);
  screen.FadeOut(nullptr);
  EXPECT_EQ(screen.GetAlpha(), 255.0f);
  EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.01f);
}

TEST(LoadingScreenLogic, BadStepsLeaveTheFadeWhereItIs) {
  QuietScreen screen;
  screen.FadeIn(nullptr, nullptr);
  screen.Update(0.02f);
  // A negative step would run the fade backwards. NaN makes ordered comparisons false, so a plain
  // upper limit may let it through, and once added it would stay in alpha and in the time.
  for (float dt : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    screen.Update(dt);
    EXPECT_FLOAT_EQ(screen.GetAlpha(), 25.5f);
    EXPECT_FLOAT_EQ(screen.GetTimeInState(), 0.02f);
  }
}

TEST(LoadingScreenLogic, PictureRectangleKeepsTheLayoutPictureCentred) {
  // The layout picture takes 960 x 540 texels of a 1024 x 1024 texture: 960 / 1024 = 0.9375 and
  // 540 / 1024 = 0.52734375. Its centre (0.46875, 0.263671875) stays put while the rectangle grows
  // to the screen's aspect. At 4:3 the height is 0.9375 x 3 / 4 = 0.703125, so v0 is -0.087890625:
  // coordinates outside 0 to 1 are expected. Without the layout the whole texture is used at
  // either aspect.
  const struct {
    bool layout;
    float aspect;
    float u0, v0, u1, v1;
  } cases[] = {
      {false, 16.0f / 9.0f, 0.0f, 0.0f, 1.0f, 1.0f},
      {false, 4.0f / 3.0f, 0.0f, 0.0f, 1.0f, 1.0f},
      // 16:9 shows exactly the 960 x 540 texels.
      {true, 16.0f / 9.0f, 0.0f, 0.0f, 0.9375f, 0.52734375f},
      // 4:3: the same width, more height (h = 0.703125).
      {true, 4.0f / 3.0f, 0.0f, 0.263671875f - 0.3515625f, 0.9375f, 0.263671875f + 0.3515625f},
      // Wider than 16:9: more width (w = 0.9375 x 1.3125), the same height.
      {true, 16.0f / 9.0f * 1.3125f, 0.46875f - 0.615234375f, 0.0f, 0.46875f + 0.615234375f,
       0.52734375f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " aspect " << c.aspect);
    const PModuleLoadingScreen::PictureRect r =
        PModuleLoadingScreen::GetPictureRect(c.layout, c.aspect);
    EXPECT_NEAR(r.u0, c.u0, 1e-6f);
    EXPECT_NEAR(r.v0, c.v0, 1e-6f);
    EXPECT_NEAR(r.u1, c.u1, 1e-6f);
    EXPECT_NEAR(r.v1, c.v1, 1e-6f);
  }
  const PModuleLoadingScreen::PictureRect narrow =
      PModuleLoadingScreen::GetPictureRect(true, 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(narrow.v1 - narrow.v0, 0.703125f);
}

TEST(LoadingScreenLogic, ResolutionVariantsAndSpinnerSize) {
  const struct {
    const char* name;
    bool withVariant;
    bool takes;
  } names[] = {
      {"loading", true, true},         {"logoTesmaro", true, true},
      {"blank", true, false},          {"white", true, false},
      {"ufoAnimation07", true, false}, {"level3", true, false},
      {"loading", false, false},       {"", true, false},
      {"blanket", true, true},
  };
  // Whole names are compared: blank and white take no suffix but blanket does. A trailing digit or
  // an empty name also rules it out, and withVariant false turns it off whatever the name.
  for (const auto& n : names) {
    EXPECT_EQ(PModuleLoadingScreen::TakesVariant(n.name, n.withVariant), n.takes) << n.name;
  }
  EXPECT_STREQ(PModuleLoadingScreen::GetResolutionSuffix(false), "hi");
  EXPECT_STREQ(PModuleLoadingScreen::GetResolutionSuffix(true), "lo");

  EXPECT_EQ(PModuleLoadingScreen::GetSpinnerSize(720, 16.0f / 9.0f), 128.0f);
  EXPECT_EQ(PModuleLoadingScreen::GetSpinnerSize(576, 1.3333334f), 128.0f);
  EXPECT_FLOAT_EQ(PModuleLoadingScreen::GetSpinnerSize(576, 16.0f / 9.0f), 128.0f * 4.0f / 3.0f);
}

// ---------------------------------------------------------------------------------------------
// On the render device, with pictures in the pack below "Data/images/textures/".

imagetest::Bytes SolidPNG(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  // Four bytes a pixel, opaque. One flat colour looks the same however the picture is scaled or
  // filtered, so a single pixel read back tells which picture was drawn.
  imagetest::Bytes rows(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < rows.size(); i += 4) {
    rows[i] = r;
    rows[i + 1] = g;
    rows[i + 2] = b;
    rows[i + 3] = 255;
  }
  return imagetest::MakePNG(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
}

std::string PicturePath(const char* name) { return std::string("Data/images/textures/") + name; }

class LoadingScreenTest : public DeviceTextureListTest {
 protected:
  Files ExtraFiles() override {
    // loading differs in colour by variant, red for hi and green for lo. level3 and logoTesmaro
    // exist with the hi suffix only, while blank, white and the spinner pictures exist only
    // without one.
    Files files = {
        {PicturePath("loadinghi.png"), SolidPNG(4, 4, 255, 0, 0)},
        {PicturePath("loadinglo.png"), SolidPNG(2, 2, 0, 255, 0)},
        {PicturePath("blank.png"), SolidPNG(2, 2, 0, 0, 0)},
        {PicturePath("white.png"), SolidPNG(2, 2, 255, 255, 255)},
        {PicturePath("level3hi.png"), SolidPNG(2, 2, 0, 0, 255)},
        {PicturePath("logoTesmarohi.png"), SolidPNG(2, 2, 255, 255, 0)},
    };
    char name[32];
    for (int i = 1; i <= PModuleLoadingScreen::kSpinnerPictures; ++i) {
      std::snprintf(name, sizeof name, "ufoAnimation%02d.png", i);
      files.emplace_back(PicturePath(name), SolidPNG(2, 2, 0, 255, 255));
    }
    return files;
  }

  void SetUp() override {
    DeviceTextureListTest::SetUp();
    // A fatal failure in the base class returns from its SetUp only, so this one has to stop by
    // itself.
    if (HasFatalFailure()) {
      return;
    }
    root_ = GetDataRootPath();
    SetDataRootPath("Data/");
    shell_ = TestShell{};
    InstallShell(&shell_);
    // A new fixture object comes with each test, but the static counters and the layout flag keep
    // the last test's values.
    s_pumps = 0;
    s_now = 0.0;
    SetLoadingPictureLayout(false);
  }
  void TearDown() override {
    // The screen lets go of its textures while the base fixture has not yet been torn down; the
    // shell is uninstalled because shell_ is destroyed with this object.
    screen_.Release();
    InstallShell(nullptr);
    InstallResourceMaster(nullptr);
    SetDataRootPath(root_.c_str());
    DeviceTextureListTest::TearDown();
  }

  static std::string PictureName(const tagITEXINFO* t) {
    return t != nullptr ? std::string(t->name) : "none";
  }
  static void ClearBlack() {
    g_GL.glClearColor(0, 0, 0, 1);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
  }
  static double Now() { return s_now; }

  // The application's message pump counts.
  struct TestShell : PNullShell {
    void PumpMessages() override { ++s_pumps; }
  };
  TestShell shell_;
  static inline int s_pumps = 0;
  static inline double s_now = 0.0;
  std::string root_;
  PModuleLoadingScreen screen_;
};

TEST_F(LoadingScreenTest, InitLoadsTheLoadingPictureAndTheSpinnerAndDrawsWithoutACameraSubsystem) {
  screen_.SetPresents(0);
  screen_.Init();
  // HasCamera tells that the set-up has run, even when it got no camera.
  EXPECT_TRUE(screen_.HasCamera());
  EXPECT_EQ(screen_.GetCamera(), nullptr);  // no camera subsystem yet
  EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath("loadinghi"));
  EXPECT_TRUE(GetLoadingPictureLayout());
  for (int i = 0; i < PModuleLoadingScreen::kSpinnerPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ufoAnimation%02d", i + 1);
    EXPECT_EQ(PictureName(screen_.GetSpinnerPicture(i)),
              PicturePath(name));  // the seventh without suffix too
  }
  // The 19 spinner pictures and the loading picture.
  EXPECT_EQ(screen_.GetCachedPictureCount(), 20);

  glrec::Clear();
  ClearBlack();
  screen_.Draw();
  EXPECT_EQ(glrec::Count("glDrawArrays"), 1) << glrec::Dump();
  ExpectPixelNear(kWidth / 2, kHeight / 2, {255, 0, 0, 255});
  EXPECT_EQ(g_DeviceState.faceCulling, 2);
}

TEST_F(LoadingScreenTest, BeforeInitDrawingOnlyPresentsTheFrame) {
  const int frames = g_RenderApp.frameCounter;
  glrec::Clear();
  // Without the set-up there is no quad, but presents is 1 by default, so Draw still begins and
  // ends a frame.
  screen_.Draw();
  EXPECT_EQ(glrec::Count("glDrawArrays"), 0);
  EXPECT_EQ(g_RenderApp.frameCounter, frames + 1);
  EXPECT_EQ(glrec::Count("glClear"), 0);  // the frame begins without clearing
}

TEST_F(LoadingScreenTest, PicturesTakeTheirResolutionVariant) {
  // Bit 0x40000000 alone picks lo: 0xBFFFFFFF sets all the others and still gives hi.
  const struct {
    const char* name;
    uint32_t switches;
    const char* file;
  } cases[] = {
      {"loading", 0, "loadinghi"},
      {"loading", 0x40000000u, "loadinglo"},
      {"loading", 0xBFFFFFFFu, "loadinghi"},
      {"blank", 0x40000000u, "blank"},
      {"white", 0, "white"},
      {"ufoAnimation07", 0, "ufoAnimation07"},
      {"level3", 0, "level3hi"},  // ends in a number: tried plain first, then with the suffix
      {"logoTesmaro", 0, "logoTesmarohi"},
  };
  // Memory debugging is off for the load only.
  PSettings* settings = GetSettings();
  const int memoryDebug = settings->GetMemoryDebug();
  // The load has to put back what it found; 3 is set here to be recognised after each case.
  settings->SetMemoryDebug(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_DisplaySettings.switches = c.switches;
    screen_.LoadImage(c.name, 1);
    EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath(c.file));
    EXPECT_EQ(settings->GetMemoryDebug(), 3);
  }
  settings->SetMemoryDebug(memoryDebug);
  g_DisplaySettings.switches = 0;
}

TEST_F(LoadingScreenTest, PicturesStayCachedUntilRemoved) {
  screen_.LoadImage("loading", 1);
  tagITEXINFO* loading = screen_.GetCurrentPicture();
  ASSERT_NE(loading, nullptr);
  const int textures = GetTextureCount();
  screen_.LoadImage("blank", 1);
  screen_.LoadImage("loading", 1);
  EXPECT_EQ(screen_.GetCurrentPicture(), loading);
  EXPECT_EQ(loading->refCount, 1);
  EXPECT_EQ(GetTextureCount(), textures + 1);  // "blank" once, "loading" not again
  EXPECT_EQ(screen_.GetCachedPictureCount(), 2);

  // Dropped, it stays cached; removed, it goes and is released.
  screen_.ReleaseImage(0);
  EXPECT_EQ(screen_.GetCurrentPicture(), nullptr);
  EXPECT_EQ(screen_.GetCachedPictureCount(), 2);
  screen_.LoadImage("loading", 1);
  EXPECT_EQ(screen_.GetCurrentPicture(), loading);
  // The argument 1 also drops the cache entry and frees the texture, so blank alone is left and
  // the texture count is back at its base.
  screen_.ReleaseImage(1);
  EXPECT_EQ(screen_.GetCachedPictureCount(), 1);
  EXPECT_EQ(GetTextureCount(), textures);

  // A fade-out that ends drops its picture but keeps it cached.
  screen_.SetPresents(0);
  screen_.FadeOut("blank");
  EXPECT_NE(screen_.GetCurrentPicture(), nullptr);
  // Five steps of 0.05 s end the fade, 255 to 0 in four and one more below 0; the sixth runs with
  // the fade already over.
  for (int i = 0; i < 6; ++i) {
    screen_.Update(0.05f);
  }
  EXPECT_EQ(screen_.GetState(), ILoadingScreen::LOAD_NONE);
  EXPECT_EQ(screen_.GetCurrentPicture(), nullptr);
  EXPECT_EQ(screen_.GetCachedPictureCount(), 1);
}

TEST_F(LoadingScreenTest, RemovingASpinnerPictureLeavesNoDanglingSpinner) {
  screen_.Init();
  tagITEXINFO* third = screen_.GetSpinnerPicture(2);
  ASSERT_NE(third, nullptr);
  // Loading by name finds the cached texture that spinner slot 2 points to. Removing it has to
  // clear the slot too, or the slot would go on pointing to a released texture.
  screen_.LoadImage("ufoAnimation03", 0);
  EXPECT_EQ(screen_.GetCurrentPicture(), third);
  screen_.ReleaseImage(1);
  EXPECT_EQ(screen_.GetSpinnerPicture(2), nullptr);
  EXPECT_EQ(screen_.GetCachedPictureCount(), 19);
}

TEST_F(LoadingScreenTest, AMissingPictureDrawsAnUntexturedQuad) {
  LogCapture log;
  screen_.SetPresents(0);
  screen_.SetupCamera();
  screen_.LoadImage("nowhere", 1);
  EXPECT_EQ(screen_.GetCurrentPicture(), nullptr);
  EXPECT_TRUE(log.Contains("no picture 'nowherehi'")) << log.Text();
  ClearBlack();
  glrec::Clear();
  screen_.Draw();
  EXPECT_EQ(glrec::Count("glDrawArrays"), 1);
  ExpectPixelNear(kWidth / 2, kHeight / 2, {255, 255, 255, 255});

  // Half opacity over black.
  screen_.LoadImage("loading", 1);
  // 127.5 / 255 is one half, so red 255 over black gives about 128; the tolerance of 4 takes up
  // rounding.
  screen_.SetAlpha(127.5f);
  ClearBlack();
  screen_.Draw();
  ExpectPixelNear(kWidth / 2, kHeight / 2, {128, 0, 0, 255}, 4);
}

TEST_F(LoadingScreenTest, PictureNamesThatAreNotPlainFileNamesAreRefused) {
  LogCapture log;
  const int textures = GetTextureCount();
  // The name becomes part of a path, and a separator or two dots could lead out of the pictures
  // folder. A refused name leaves the current picture null and creates no texture.
  for (const char* name : {"../loading", "sub/loading", "..", "a\\b"}) {
    screen_.LoadImage(name, 1);
    EXPECT_EQ(screen_.GetCurrentPicture(), nullptr) << name;
  }
  EXPECT_EQ(GetTextureCount(), textures);
  EXPECT_TRUE(log.Contains("is not a plain file name")) << log.Text();
}

TEST_F(LoadingScreenTest, ShowFullPresentsOneFrameAndHandsTheFrameOver) {
  screen_.SetupCamera();
  const int frames = g_RenderApp.frameCounter;
  screen_.SetAlpha(0.0f);
  // ShowFull presents this frame itself and then sets presents to 0; from there on the
  // application's frame has to carry the drawing.
  screen_.ShowFull("loading", nullptr);
  EXPECT_EQ(g_RenderApp.frameCounter, frames + 1);
  EXPECT_EQ(screen_.GetPresents(), 0);
  EXPECT_EQ(screen_.GetAlpha(), 255.0f);
  EXPECT_EQ(screen_.GetState(), ILoadingScreen::LOAD_FULL);
  EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath("loadinghi"));

  // Drawing is now part of the application's frame.
  screen_.Update(0.1f);
  EXPECT_EQ(g_RenderApp.frameCounter, frames + 1);

  // Already full with an extra picture: nothing happens.
  screen_.ShowFull("blank", "extra");
  EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath("loadinghi"));
  EXPECT_FLOAT_EQ(screen_.GetTimeInState(), 0.05f);
  // Without an extra picture it loads, presents another frame though presents is 0, and restarts
  // the time.
  screen_.ShowFull("blank", nullptr);
  EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath("blank"));
  EXPECT_EQ(g_RenderApp.frameCounter, frames + 2);
  EXPECT_EQ(screen_.GetTimeInState(), 0.0f);
}

TEST_F(LoadingScreenTest, UpdateLoadingScreenRedrawsAtMostEveryFifthOfASecond) {
  screen_.Init();
  screen_.SetClock(&Now);
  const int frames = g_RenderApp.frameCounter;
  screen_.UpdateLoadingScreen();  // not full: nothing, not even the first time noted
  screen_.ShowFull(nullptr, nullptr);
  const int full = g_RenderApp.frameCounter;
  ASSERT_EQ(full, frames + 1);

  // The first call on a full screen just notes the time. 10.2 is still not more than 0.2 s later;
  // 10.25 is, and the wait then starts anew from 10.25, so 10.3 is too early and 10.46 is due. The
  // long gap to 20.0 brings one redraw, not one for each missed interval.
  const struct {
    double now;
    bool redraws;
  } calls[] = {{10.0, false}, {10.1, false}, {10.2, false}, {10.25, true},
               {10.3, false}, {10.46, true}, {20.0, true}};
  int redraws = 0;
  for (const auto& c : calls) {
    SCOPED_TRACE(c.now);
    s_now = c.now;
    glrec::Clear();
    screen_.UpdateLoadingScreen();
    if (c.redraws) {
      ++redraws;
    }
    EXPECT_EQ(g_RenderApp.frameCounter, full + redraws);
    EXPECT_EQ(screen_.GetSpinnerFrame(), redraws);
    EXPECT_EQ(s_pumps, redraws);
    EXPECT_EQ(screen_.GetPresents(), 0);
    // The picture and the spinner, without clearing.
    EXPECT_EQ(glrec::Count("glDrawArrays"), c.redraws ? 2 : 0);
    EXPECT_EQ(glrec::Count("glClear"), 0);
  }
  for (int i = 0; i < 16; ++i) {
    // 0.25 s is over the limit, so each pass redraws: 3 + 16 = 19, the number of spinner pictures.
    s_now += 0.25;
    screen_.UpdateLoadingScreen();
  }
  EXPECT_EQ(screen_.GetSpinnerFrame(), 0);  // 19 redraws: round once
}

TEST_F(LoadingScreenTest, TheSpinnerSitsInTheBottomLeftCorner) {
  screen_.Init();
  screen_.SetClock(&Now);
  screen_.SetTextsVisible(0);
  screen_.ShowFull("blank", nullptr);  // black over the frame
  // At time 0 this first call merely notes the time; the one at 1.0 draws the spinner.
  screen_.UpdateLoadingScreen();
  s_now = 1.0;
  screen_.UpdateLoadingScreen();
  // Spinner pictures are cyan: 128 x 128 centred 80 px from the left and 36 px above the
  // bottom covers x 16 to 144 of the 128 x 96 window, its whole height.
  ExpectPixelNear(8, kHeight / 2, {0, 0, 0, 255});
  // Half of 128 is 64: x runs from 80 - 64 = 16 to 144, y from 36 - 64 = -28 to 100, beyond the 96
  // lines. So x 8 stays black while 24 and 126 are cyan.
  ExpectPixelNear(24, 2, {0, 255, 255, 255});
  ExpectPixelNear(kWidth - 2, kHeight - 2, {0, 255, 255, 255});
}

TEST_F(LoadingScreenTest, DrawsThroughItsOwnCameraWorldAndTexts) {
  fakes::LoadingScreenWorld world;
  PCamera* level = reinterpret_cast<PCamera*>(&world);  // the level's camera, current before
  world.current = level;
  screen_.SetPresents(0);
  screen_.Init();
  EXPECT_NE(screen_.GetCamera(), nullptr);
  const std::vector<std::string> setup(world.calls.begin(), world.calls.begin() + 11);
  EXPECT_EQ(
      setup,
      (std::vector<std::string>{
          "createObject loadingCameraTrans",
          "createCamera loadingCamera",
          "attachCamera loadingCameraTrans loadingCamera",
          "setCameraPosition loadingCamera 0 0 2",
          "setCameraTarget loadingCamera 0 0 -10",
          "createText titleText titleTextShape pos 0.65 -0.8 0 scale 0.4 0.48 2 font popstar text "
          "' ' "
          "align 2 colour ffffffff flow 0 0 0 height 0",
          "createText hintText hintTextShape pos 0 0.7 0 scale 0.4 0.48 2 font popstar text ' ' "
          "align 1 colour ffffffff flow 1 1 0.2 height 20",
          "createWorld",
          "createAmbientLight ambientLoadingScreenLight 1",
          "addLight world ambientLoadingScreenLight",
          "addCamera world loadingCamera",
      }));

  // Opaque: the camera's target is cleared first; the texts draw white with the alpha.
  world.calls.clear();
  // The last call puts back the level's camera; otherwise the loading camera would stay current
  // after the draw.
  screen_.Draw();
  EXPECT_EQ(world.calls, (std::vector<std::string>{
                             "setCurrentCamera loadingCamera",
                             "lookAtTarget loadingCamera",
                             "orthoNormalizeFrames loadingCamera",
                             "clear loadingCamera",
                             "setViewWindow loadingCamera 0.5 0.5",
                             "beginRender loadingCamera",
                             "drawText titleTextShape loadingCamera ffffffff",
                             "drawText hintTextShape loadingCamera ffffffff",
                             "endRender loadingCamera",
                             "setCurrentCamera ?",
                         }));
  EXPECT_EQ(world.current, level);

  // Clearing depends on alpha alone: 254.5 rounds to 255 and counts as opaque, 254.4 does not, and
  // then what lies behind has to show through. The texts need all three of visible, layout and
  // ready.
  const struct {
    float alpha;
    bool visible, layout, ready, clears, texts;
  } cases[] = {
      {254.5f, true, true, true, true, true},   {254.4f, true, true, true, false, true},
      {255.0f, false, true, true, true, false}, {255.0f, true, false, true, true, false},
      {255.0f, true, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alpha << " " << c.visible << c.layout << c.ready);
    screen_.SetAlpha(c.alpha);
    screen_.SetTextsVisible(c.visible ? 1 : 0);
    SetLoadingPictureLayout(c.layout);
    world.textMasterReady = c.ready;
    world.calls.clear();
    screen_.Draw();
    EXPECT_EQ(world.Called("clear loadingCamera"), c.clears);
    EXPECT_EQ(world.CallsStartingWith("drawText").size(), c.texts ? 2u : 0u);
  }
  screen_.SetAlpha(127.5f);
  screen_.SetTextsVisible(1);
  SetLoadingPictureLayout(true);
  world.textMasterReady = true;
  world.calls.clear();
  screen_.Draw();
  // 127.5 rounds to 128, which is 80 in hex, in the alpha byte; the colour stays white.
  EXPECT_TRUE(world.Called("drawText titleTextShape loadingCamera 80ffffff"));

  world.calls.clear();
  // Light and camera leave the world before anything is deleted, so the world does not hold a
  // deleted object. This runs here and not just in TearDown because the fake world is a local.
  screen_.Release();
  EXPECT_EQ(world.calls, (std::vector<std::string>{
                             "removeLight world ambientLoadingScreenLight",
                             "removeCamera world loadingCamera",
                             "deleteObject loadingCameraTrans",
                             "releaseLight ambientLoadingScreenLight",
                             "releaseWorld world",
                             "deleteText titleText titleTextShape",
                             "deleteText hintText hintTextShape",
                         }));
  EXPECT_EQ(world.live, 0);  // the camera went with its object
  EXPECT_EQ(screen_.GetCachedPictureCount(), 0);
  EXPECT_FALSE(screen_.HasCamera());
}

TEST_F(LoadingScreenTest, TitleShowsATextKeyOrItselfAndIsPlacedInTheCorner) {
  fakes::LoadingScreenWorld world;
  // The position divides by the view window and drops the depth: 0.3 / 0.5 = 0.6, -0.2 / 0.25 =
  // -0.8, and 7 becomes 0.
  world.world[0] = 0.3f;
  world.world[1] = -0.2f;
  world.world[2] = 7.0f;
  world.viewWindow[0] = 0.5f;
  world.viewWindow[1] = 0.25f;
  struct Texts : PNullResourceMaster {
    bool IsTextKeyExisting(const char* key) override {
      return std::string(key) == "/global/loading";
    }
    const char* GetText(const char*, int) override { return "Loading..."; }
  } texts;
  InstallResourceMaster(&texts);
  screen_.SetPresents(0);
  screen_.Init();

  world.calls.clear();
  // A known key is passed on with its text; any other string is shown as it is, with an empty key.
  screen_.SetTitleText("/global/loading");
  screen_.SetTitleText("Berlin");
  EXPECT_EQ(world.calls, (std::vector<std::string>{
                             "setText titleTextShape /global/loading|Loading...",
                             "screenToWorld loadingCamera 48 60 1",  // 128 x 96 window
                             "setObjectPosition titleText 0.6 -0.8 0",
                             "setText titleTextShape |Berlin",
                             "screenToWorld loadingCamera 48 60 1",
                             "setObjectPosition titleText 0.6 -0.8 0",
                         }));

  // A title whose letters reach no lower than the corner's height keeps the corner point; one
  // that reaches lower is raised by that much, so that its descenders stay on the screen.
  for (const auto& [drop, y] : {std::pair{36.0f, "60"}, std::pair{45.0f, "51"}}) {
    // The corner point is at y 60 of 96, 36 above the bottom. A drop of 45 reaches 9 further, so
    // the point moves up to 60 - 9 = 51.
    world.drop = drop;
    world.calls.clear();
    screen_.SetTitleText("Berlin");
    EXPECT_TRUE(world.Called(std::string("screenToWorld loadingCamera 48 ") + y + " 1"))
        << drop << ": " << world.calls.at(1);
  }
  world.drop = 0.0f;

  // "blank" clears the title.
  world.calls.clear();
  screen_.FadeIn("blank", nullptr);
  EXPECT_TRUE(world.Called("setText titleTextShape |")) << world.calls.size();
  EXPECT_EQ(PictureName(screen_.GetCurrentPicture()), PicturePath("blank"));
  // texts and world are locals that end before TearDown runs, so both have to be let go here.
  InstallResourceMaster(nullptr);
  screen_.Release();
}

}  // namespace
