/*
 * Exercises the per-frame half of the render device: clearing and presenting, 2D quads, frame
 * timing, overlays, screen messages, fades and screenshots. Each test drives the public frame
 * functions and then checks up to three things: pixels read back from the window, the cached state
 * in g_DeviceState, and the GL calls that glrec recorded. Time comes from a counter the tests
 * advance by hand, so rates and fades have exact expected values. Text output goes to fakes that
 * keep what they were given. The fixture puts its clock and counter in place after the device has
 * been set up.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/IRenderShell.h"
#include "render/device/VertexBuffer.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/TextureList.h"
#include "support/TestEnv.h"

namespace {

// A hand-driven counter in microseconds. It stays put until a test adds to it, so adding kMicros
// means that one second has passed.
int64_t g_now = 0;
int64_t Now() { return g_now; }
constexpr int64_t kMicros = 1000000;

// Clear colour of the device at start: the fog colour.
const std::array<int, 4> kFogColour = {191, 216, 255, 255};

bool FrameGLEnabled(GLenum cap) { return g_GL.glIsEnabled(cap) == GL_TRUE; }

class RenderFrameTest : public RenderDeviceTest {
 protected:
  // The base SetUp has to run first: it replaces g_RenderApp as a whole and sets the counter
  // source back to null, which would wipe out the clock pointer and the source installed here.
  void SetUp() override {
    RenderDeviceTest::SetUp();
    g_now = 0;
    SetFrameCounterSource(&Now, kMicros);
    ResetFrameStatistics();
    g_RenderApp.clock = &clock_;
  }
  // g_RenderApp.clock points at this member. The base TearDown resets g_RenderApp while the
  // fixture object still exists, so the pointer does not outlive the clock.
  ApplicationClock clock_;
};

}  // namespace

TEST_F(RenderFrameTest, ClearAndQuadPixels) {
  BeginFrame(0);
  ExpectPixelNear(5, 5, kFogColour);
  EXPECT_EQ(g_ScreenFrame.right, static_cast<float>(kWidth));
  EXPECT_EQ(g_ScreenFrame.bottom, static_cast<float>(kHeight));

  // A red quad 20 x 30 at (10, 10) from the top-left corner.
  Begin2DDrawing();
  // Packed colours hold red in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque
  // red.
  DrawTexturedQuad2D(10, 10, 0.1f, 20, 30, 0, 0, 1, 1, 0xFF0000FFu, 0);
  // Half-transparent black over the clear colour.
  DrawTexturedQuad2D(60, 10, 0.1f, 20, 20, 0, 0, 1, 1, 0x80000000u, 0);
  End2DDrawing();
  EXPECT_EQ(g_DeviceState.batches, 2);
  EXPECT_EQ(g_DeviceState.triangles, 4);
  // 2D positions count down from the top edge, while glReadPixels counts rows up from the bottom,
  // hence top - y. The red quad covers x 10 to 29 and y 10 to 39, so the samples at 11, 28 and 38
  // lie just inside it and those at 8, 32 and 42 just outside.
  const int top = kHeight - 1;
  ExpectPixelNear(11, top - 11, {255, 0, 0, 255});
  ExpectPixelNear(28, top - 38, {255, 0, 0, 255});
  ExpectPixelNear(8, top - 11, kFogColour);
  ExpectPixelNear(11, top - 42, kFogColour);
  ExpectPixelNear(32, top - 11, kFogColour);
  // Alpha 0x80 is 128/255, about 0.502, so black leaves 0.498 of the clear colour: 191 becomes 95,
  // 216 becomes 108 and 255 becomes 127. The wider tolerance allows for rounding in the blend.
  ExpectPixelNear(70, top - 15, {95, 108, 127, 255}, 4);

  // Flag bit 0 leaves the buffers as they are.
  BeginFrame(1);
  // The old picture is still there, yet the batch counter starts again from 0: the flag affects
  // the buffers, not the statistics.
  ExpectPixelNear(11, top - 11, {255, 0, 0, 255});
  EXPECT_EQ(g_DeviceState.batches, 0);
}

TEST_F(RenderFrameTest, TwoDDrawingRestoresTheCachedStates) {
  tagDEVICESTATE state;
  GetDeviceState(&state);
  // The device starts with the depth test on. Switching it off here lets the checks after
  // End2DDrawing tell a return to the caller's states from a return to the defaults.
  state.depthTest = 0;
  SetOpaqueRenderState(&state);
  ASSERT_FALSE(FrameGLEnabled(GL_BLEND));
  Begin2DDrawing();
  EXPECT_TRUE(FrameGLEnabled(GL_BLEND));
  EXPECT_FALSE(FrameGLEnabled(GL_LIGHTING));
  DrawTexturedQuad2D(0, 0, 0.1f, 4, 4, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
  End2DDrawing();
  EXPECT_FALSE(FrameGLEnabled(GL_BLEND));
  EXPECT_FALSE(FrameGLEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(FrameGLEnabled(GL_CULL_FACE));
  EXPECT_TRUE(FrameGLEnabled(GL_LIGHTING));
  // The client arrays the 2D mode switched off are known to the cache.
  EXPECT_EQ(g_DeviceState.clientMask, CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0);
  // Asking for the mask the cache already holds must cost no GL call. If the cache were out of
  // step with the device, this request would either reach GL or be skipped wrongly.
  glrec::Clear();
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
  EXPECT_TRUE(glrec::Calls().empty());
}

TEST_F(RenderFrameTest, FrameFactorMeanOverFifteenFrames) {
  // The first update has no earlier frame to measure against and yields the nominal values: 30
  // frames per second and a factor of 1.
  UpdateFrameTiming();
  EXPECT_FLOAT_EQ(g_FrameTiming.frameRate, 30.0f);
  EXPECT_FLOAT_EQ(g_FrameTiming.fFI, 1.0f);
  for (int i = 0; i < 14; ++i) {
    // A frame of 1/60 s has the factor 30/60 = 0.5. After 14 of them the first 1.0 is still in the
    // mean: (1 + 7) / 15 = 0.533.
    g_now += kMicros / 60;
    UpdateFrameTiming();
  }
  EXPECT_NEAR(g_FrameTiming.fFI, (1.0f + 14 * 0.5f) / 15, 1e-3);
  // The fifteenth short frame pushes the initial 1.0 out of the window, so the mean drops to 0.5
  // and the rate reads 60.
  g_now += kMicros / 60;
  UpdateFrameTiming();
  EXPECT_NEAR(g_FrameTiming.fFI, 0.5f, 1e-3);
  EXPECT_NEAR(g_FrameTiming.frameRate, 60.0f, 0.1f);

  // The application clock advances by the elapsed counter, not while paused.
  clock_ = ApplicationClock{};
  // One second of counter time is worth 120 clock ticks, which FrameClockMilliseconds turns back
  // into 1000.
  g_now += kMicros;
  UpdateFrameTiming();
  EXPECT_EQ(clock_.ticks, 120);
  EXPECT_EQ(FrameClockMilliseconds(), 1000);
  clock_.paused = 1;
  g_now += kMicros;
  UpdateFrameTiming();
  EXPECT_EQ(clock_.ticks, 120);

  ResetFrameStatistics();
  EXPECT_EQ(g_FrameTiming.frameCount, 0);
  EXPECT_FLOAT_EQ(g_FrameTiming.fFI, 1.0f);
}

TEST_F(RenderFrameTest, PresentCountsAndScrolls) {
  // Chosen so that one step crosses 1: 0.999 + 1/240 = 1.00317, which wraps to 0.00317. The second
  // value moves by 0.0025 in the same present and stays below 1.
  g_ShadingParams.ctrlData[0] = 0.999f;
  const int frames = g_RenderApp.frameCounter;
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(g_RenderApp.frameCounter, frames + 1);
  EXPECT_NEAR(g_ShadingParams.ctrlData[0], 0.999f + 1.0f / 240 - 1.0f, 1e-5);
  EXPECT_NEAR(g_ShadingParams.ctrlData[1], 0.03125f + 0.0025f, 1e-6);
}

TEST_F(RenderFrameTest, EachPresentWaitsUntilTheFrameBeforeIsDrawn) {
  ASSERT_TRUE(g_DeviceDetection.frameFences);  // GL 4.5 on llvmpipe
  // Drops a fence that may be left from before, so that the first present in the loop has nothing
  // to wait for and the counts below are exact.
  ReleaseFrameFence();
  glrec::Clear();
  for (int i = 0; i < 3; ++i) {
    PresentFrame();
  }
  // Three fences; the second and third presents wait on the one before and drop it.
  EXPECT_EQ(glrec::Count("glFenceSync"), 3);
  EXPECT_EQ(glrec::Count("glClientWaitSync"), 2);
  EXPECT_EQ(glrec::Count("glDeleteSync"), 2);
  // The fence of the third present is still held at this point; releasing it makes the third
  // delete.
  ReleaseFrameFence();
  EXPECT_EQ(glrec::Count("glDeleteSync"), 3);
}

TEST_F(RenderFrameTest, StatisticsText) {
  char text[2048];
  g_DeviceState.triangles = 10;
  // Zero batches are printed as 1, so the triangles per batch come out as 10 / 1 = 10. The
  // triangles per second are 10 at 30 frames per second, 300.
  g_DeviceState.batches = 0;
  fakes::Neighbours().inputKeyWord = 0xABu;
  FormatStatisticsText(1, text, sizeof(text));
  const std::string one = text;
  // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
  // "starts with" test.
  EXPECT_EQ(one.rfind("fps: 30.00, fFI: 1.0000\nallocs: ", 0), 0u) << one;
  EXPECT_NE(one.find("\ntris: 10 (300 tps)\nbatches: 1 (10 tpb)\nreusedBatches: 0 \n"),
            std::string::npos)
      << one;
  EXPECT_NE(one.find("keys: 0x000000ab\n"), std::string::npos) << one;

  FormatStatisticsText(2, text, sizeof(text));
  const std::string two = text;
  // The exact memory figures depend on the run, so they are parsed instead of compared. Starting
  // from -1 keeps a failed parse from looking like a valid size.
  double generic = -1, generic2 = -1;
  ASSERT_NE(two.find("\ngen: "), std::string::npos) << two;
  EXPECT_EQ(std::sscanf(two.c_str() + two.find("\ngen: "), "\ngen: %lf/%lf", &generic, &generic2),
            2)
      << two;
  EXPECT_GT(generic, 0.0) << "heap 0 is in use";
  EXPECT_NE(two.find("\n rw: "), std::string::npos) << two;
  EXPECT_NE(two.find("\ntotal/peak: "), std::string::npos) << two;

  FormatStatisticsText(3, text, sizeof(text));
  EXPECT_NE(std::string(text).find("touch: 0 0.00 0.00 0.00 0.00"), std::string::npos) << text;

  // The overlay hands the text to the debug text output.
  g_RenderApp.showInfo = 1;
  DrawScreenOverlays();
  const std::string& shown = fakes::Neighbours().debugText;
  EXPECT_EQ(shown.rfind("fps: 30.00", 0), 0u);
  EXPECT_NE(shown.find("main: 0 (0.0%)\napprun: 0 (0.0%)\n"), std::string::npos) << shown;
}

TEST_F(RenderFrameTest, TextureViewerBindsTheListedTexture) {
  // The recorder writes GL enums as decimal numbers; 3553 is GL_TEXTURE_2D.
  const std::string dummy =
      "glBindTexture(3553, " + std::to_string(g_DefaultTextures.dummy->glName) + ")";
  // The viewer counts listed textures from 1.
  int position = 1;
  // Searches the list for the dummy texture, as its place depends on what was loaded before. The
  // null check ends the loop with a failure if the texture is not listed.
  while (GetTextureByIndex(position - 1) != g_DefaultTextures.dummy) {
    ASSERT_NE(GetTextureByIndex(position - 1), nullptr);
    ++position;
  }
  g_RenderApp.textureViewer = position;
  DrawDebugInfo();
  EXPECT_GE(glrec::CountText(dummy), 1) << glrec::Dump();
  // Shown clamped, then the saved wraps come back to the device and the shown texture.
  EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 10242, 33071)"), 1) << glrec::Dump();
  EXPECT_EQ(g_DeviceState.wrapS, GL_REPEAT);
  EXPECT_EQ(g_DefaultTextures.dummy->wrapS, GL_REPEAT);
  // Beyond the list: the white texture is shown.
  glrec::Clear();
  g_RenderApp.textureViewer = 99;
  DrawDebugInfo();
  EXPECT_EQ(glrec::CountText(dummy), 0);
  EXPECT_EQ(g_DeviceState.wrapT, GL_REPEAT);
  EXPECT_TRUE(g_GL.glIsEnabled(GL_LIGHTING));
}

TEST_F(RenderFrameTest, ScreenMessageBlinksAndFades) {
  auto& texts = fakes::Neighbours().texts;
  clock_.accumulated = 1000;  // milliseconds at this counter frequency
  ShowScreenMessage("hello %d", 5);
  ASSERT_EQ(g_ScreenMessageHook, &ShowScreenMessage);

  // Times are absolute and the message starts at 1000. After 100 ms alpha is 100, then it holds at
  // the cap of 255. At 900 ms it is still 255, at 1000 ms it has lost 100, and by 1200 ms nothing
  // is drawn.
  struct Step {
    uint32_t ms;
    int alpha;  // -1: nothing drawn
  } steps[] = {{1100, 100}, {1300, 255}, {1600, 255}, {1900, 255}, {2000, 155}, {2200, -1}};
  for (const Step& step : steps) {
    texts.clear();
    clock_.accumulated = step.ms;
    DrawScreenOverlays();
    if (step.alpha < 0) {
      EXPECT_TRUE(texts.empty()) << step.ms;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << step.ms;
    EXPECT_EQ(texts[0].text, "hello 5");
    EXPECT_EQ(texts[0].colour, 0x00FFFFFFu | static_cast<uint32_t>(step.alpha) << 24) << step.ms;
    EXPECT_FLOAT_EQ(texts[0].x, (kWidth - 40.0f) / 2);
    EXPECT_FLOAT_EQ(texts[0].y, 10.0f);  // bottom edge minus the text height, flipped
  }
  // Running past the end clears the visible flag, and the blend mode and depth writes are back at
  // 1 for whatever is drawn next.
  EXPECT_EQ(g_ScreenMessage.visible, 0);
  EXPECT_EQ(g_DeviceState.blendMode, 1);
  EXPECT_EQ(g_DeviceState.depthWrite, 1);

  // A new message restarts at period 0.
  clock_.accumulated = 5000;
  ShowScreenMessage("again");
  texts.clear();
  // Ten milliseconds into the new message alpha is 10, which shows that the start time was taken
  // anew and not carried over from the first message.
  clock_.accumulated = 5010;
  DrawScreenOverlays();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].colour >> 24, 10u);
}

TEST_F(RenderFrameTest, ScreenshotReadsTheWindow) {
  BeginFrame(0);
  const std::string dir = testenv::FreshDir();
  // The test does not create the "shots" folder itself; the save has to succeed without that.
  const std::string path = dir + "/shots/level.png";
  EXPECT_EQ(SaveScreenshot(path.c_str(), 64, 48), 1);
  EXPECT_EQ(g_FrameTiming.frameCount, 0);
  // The window's fog-coloured clear, resized and opaque.
  png_image image{};
  // libpng's simplified reader wants a zeroed structure with the version filled in. The format is
  // set after the header is read and before PNG_IMAGE_SIZE, because the buffer size depends on it.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 48u);
  EXPECT_NEAR(pixels[0], kFogColour[0], 3);
  EXPECT_NEAR(pixels[2], kFogColour[2], 3);
  EXPECT_EQ(pixels[3], 255);

  // A folder that is a file: the writer fails.
  const std::string blocked = dir + "/blocked";
  // A plain file now occupies the name that the screenshot path needs as a folder, so the save
  // must report 0.
  std::FILE* f = std::fopen(blocked.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(SaveScreenshot((blocked + "/shot.png").c_str(), 64, 48), 0);
}

TEST_F(RenderFrameTest, BeginFrameResetsUnitsAndCounters) {
  // Leaves traces of an earlier frame: a non-zero counter, an open shadow pass and an extra
  // texture unit. BeginFrame must clear all three.
  g_DeviceState.textureChanges = 5;
  g_DeviceState.shadowPass = 1;
  SetTextureEnabled(3, 1);
  BeginFrame(1);
  EXPECT_EQ(g_DeviceState.shadowPass, 0);
  EXPECT_EQ(g_DeviceState.unitEnabled[3], 0);
  EXPECT_EQ(g_DeviceState.unitEnabled[0], 1);
  EXPECT_EQ(g_DeviceState.activeUnit, 0);
  // The value is 1 and not 6 or 0: the counter is reset first, and the bind that the unit reset
  // causes on unit 3 is counted afterwards.
  EXPECT_EQ(g_DeviceState.textureChanges, 1) << "only the white texture on unit 3";
  EXPECT_EQ(g_DeviceState.boundTexture[3], g_DefaultTextures.white);
  GLint active = 0;
  // Asks GL itself, since the cached activeUnit could agree with the expectation while the real
  // unit differs.
  g_GL.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(RenderFrameTest, ScreenFadeTypes) {
  BeginFrame(0);
  Begin2DDrawing();
  EXPECT_EQ(DrawScreenFade(1, 0xFF000000u), 0);
  EXPECT_EQ(DrawScreenFade(7, 0xFF000000u), 5);
  End2DDrawing();
  // Opaque black shows where the fades drew: the rows near the top and bottom edges are covered,
  // while the centre keeps the clear colour.
  ExpectPixelNear(kWidth / 2, kHeight - 2, {0, 0, 0, 255});
  ExpectPixelNear(kWidth / 2, 1, {0, 0, 0, 255});
  ExpectPixelNear(kWidth / 2, kHeight / 2, kFogColour);
}

TEST_F(RenderFrameTest, ConsecutiveQuadsCostOneDrawEachAndTheRunEndsBeforeAnythingElse) {
  // Both states must be on beforehand, otherwise the checks that a finished run switches them on
  // again would prove nothing.
  ASSERT_TRUE(FrameGLEnabled(GL_DEPTH_TEST));
  ASSERT_TRUE(FrameGLEnabled(GL_CULL_FACE));
  BeginFrame(0);
  Begin2DDrawing();
  glrec::Clear();
  // Overlapping quads: each later one covers the one before.
  const uint32_t colours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  for (int i = 0; i < 3; ++i) {
    DrawTexturedQuad2D(10.0f + 10.0f * i, 10, 0.1f, 20, 20, 0, 0, 1, 1, colours[i], 0);
  }
  const std::vector<std::string>& calls = glrec::Calls();
  // Setup calls may come before the first draw. From there on the record must hold exactly three
  // entries, so a state change between the quads would fail the count.
  size_t first = 0;
  while (first < calls.size() && calls[first].rfind("glDrawArrays(", 0) != 0) {
    ++first;
  }
  ASSERT_EQ(calls.size() - first, 3u) << glrec::Dump();  // nothing but the draws after the first
  EXPECT_EQ(glrec::Count("glDrawArrays"), 3);
  EXPECT_EQ(glrec::Count("glDisable"), 1) << glrec::Dump();  // depth test; the bracket did the rest
  EXPECT_EQ(g_DeviceState.batches, 3);
  EXPECT_FALSE(FrameGLEnabled(GL_DEPTH_TEST));
  const int top = kHeight - 1;
  // The quads span x 10 to 30, 20 to 40 and 30 to 50. x = 25 lies in the first two and must show
  // the later one, green, which proves that drawing order is kept.
  ExpectPixelNear(15, top - 15, {255, 0, 0, 255});
  ExpectPixelNear(25, top - 15, {0, 255, 0, 255});
  ExpectPixelNear(45, top - 15, {0, 0, 255, 255});
  End2DDrawing();
  EXPECT_TRUE(FrameGLEnabled(GL_DEPTH_TEST));

  // Whatever else reaches the device first gets the states a single quad leaves behind.
  const struct {
    const char* name;
    void (*operation)();
  } enders[] = {
      {"SetClientArrays", [] { SetClientArrays(CLIENT_POSITION, 0); }},
      {"text", [] { DrawText2D(0, 0, 0.1f, 0xFFFFFFFFu, "x"); }},
      {"SetFaceCulling", [] { SetFaceCulling(2); }},
      {"DrawQuad2D", [] { DrawQuad2D(0, 0, 0.1f, 1, 1, 0, 0, 1, 1, 0); }},
  };
  for (const auto& e : enders) {
    // Each round opens a new bracket and run. The assertion confirms that the run is holding
    // culling off, then one foreign operation must bring back both states before End2DDrawing gets
    // a chance to.
    Begin2DDrawing();
    DrawTexturedQuad2D(0, 0, 0.1f, 4, 4, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
    ASSERT_FALSE(FrameGLEnabled(GL_CULL_FACE)) << e.name;
    e.operation();
    EXPECT_TRUE(FrameGLEnabled(GL_DEPTH_TEST)) << e.name;
    EXPECT_TRUE(FrameGLEnabled(GL_CULL_FACE)) << e.name;
    End2DDrawing();
  }

  // Depth mode 1 holds depth writes off until the run ends; mode 0 then starts its own run.
  Begin2DDrawing();
  DrawTexturedQuad2D(0, 0, 0.1f, 4, 4, 0, 0, 1, 1, 0xFFFFFFFFu, 1);
  // Starts with the opposite of the expected value, so a query that wrote nothing would fail the
  // check.
  GLint writes = GL_TRUE;
  g_GL.glGetIntegerv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_FALSE);
  DrawTexturedQuad2D(0, 0, 0.1f, 4, 4, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
  g_GL.glGetIntegerv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_TRUE);
  EXPECT_FALSE(FrameGLEnabled(GL_DEPTH_TEST));
  End2DDrawing();
  EXPECT_TRUE(FrameGLEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(FrameGLEnabled(GL_LIGHTING));
}
