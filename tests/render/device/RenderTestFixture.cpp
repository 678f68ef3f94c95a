/*
 * Gives the render tests one hidden GL window for the whole process and a freshly initialised
 * device for each test. SetUp resets the global records, installs the fakes and the recording GL
 * loader, starts the device and fills in default textures that did not load. TearDown checks for
 * GL errors and undoes this in turn. Pixel and ExpectPixelNear read the window back for
 * comparisons.
 */
#include "render/device/RenderTestFixture.h"

#include <string>

#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "support/PlatformLeakSuppressions.h"

// Mesa and LLVM keep allocations of their own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

class GLWindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OsGLWindowDesc desc;
    desc.title = "render_tests";
    desc.width = kTestWindowWidth;
    desc.height = kTestWindowHeight;
    desc.hidden = true;
    // The result is not checked here; a failure shows up in RenderDeviceTest::SetUp, which reports
    // the window error for each test.
    OsCreateGLWindow(desc);
  }
  // The window stays until the process ends: closing it unloads the GL driver, whose own
  // allocations then show as leaks without a module to suppress them by.
  void TearDown() override {}
};

// The initialiser registers the environment before main runs, and googletest takes ownership of
// the object. The variable exists just to trigger that call.
[[maybe_unused]] ::testing::Environment* const g_renderEnvironment =
    ::testing::AddGlobalTestEnvironment(new GLWindowEnvironment);

}  // namespace

// Must run before InitRenderDevice: the device starts from these records, and the loader has to be
// in place for its GL calls to be recorded.
void RenderDeviceTest::PrepareDevice() {
  fakes::Install();
  g_DeviceState = tagDEVICESTATE{};
  g_DisplaySettings = DisplaySettings{};
  g_RenderApp = RenderAppSettings{};
  g_RenderApp.windowWidth = kWidth;
  g_RenderApp.windowHeight = kHeight;
  g_RenderApp.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
  g_ScreenMessage = ScreenMessage{};
  g_FrameTiming = FrameTiming{};
  SetFrameCounterSource(nullptr, 0);
  SetGLProcLoader(&glrec::Loader);
  glrec::SetRecording(true);
}

void RenderDeviceTest::MakeMissingDefaultTextures() {
  DefaultTextures& d = g_DefaultTextures;
  const struct {
    tagITEXINFO** texture;
    const char* file;
  } rows[] = {
      {&d.dummy, "Dummy"}, {&d.white, "White"}, {&d.red, "Red"},     {&d.env, "Env"},
      {&d.bump, "Bump"},   {&d.noise, "Noise"}, {&d.water, "Water"},
  };
  for (const auto& row : rows) {
    if (*row.texture != nullptr) {
      continue;
    }
    const std::string name = std::string("Data/Res/Tex/") + row.file + ".dds";
    tagITEXINFO* t = CreateTexture(GL_RGBA, 1, 1, 0, name.c_str());
    const bool red = row.texture == &d.red;
    const uint8_t texel[4] = {255, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255), 255};
    UploadTexture(t, texel, 0, GL_RGBA, 1, 1);
    // Nearest filters: a 1 x 1 texture without mip levels is complete at once.
    BindTextureForUpload(GL_TEXTURE_2D, t->glName);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    *row.texture = t;
  }
  if (d.env2 == nullptr) {
    // Both slots share one texture, so the count goes up by one and each slot has a reference of
    // its own to release.
    d.env2 = d.env;
    ++d.env->refCount;
  }
  BindTexture(2, d.env);
}

void RenderDeviceTest::SetUp() {
  ASSERT_TRUE(OsHasGLWindow()) << "no GL context for the render tests: " << OsGLLastError()
                               << " (they need SDL's offscreen video driver with Mesa llvmpipe)";
  PrepareDevice();
  ASSERT_EQ(InitRenderDevice(), 1);
  MakeMissingDefaultTextures();
  // Drops the calls made during start-up, so that tests count from an empty record.
  glrec::Clear();
}

void RenderDeviceTest::TearDown() {
  // googletest runs TearDown even after a fatal failure in SetUp, so the window, and below it the
  // GL function table, may be absent.
  if (!OsHasGLWindow()) {
    return;
  }
  if (g_GL.glGetError != nullptr) {
    // The error must be read before the shutdown, while the device is still up; the dump shows the
    // calls that led to it.
    EXPECT_EQ(g_GL.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << glrec::Dump();
  }
  ShutdownRenderDevice();
  fakes::Uninstall();
  SetGLProcLoader(nullptr);
  SetFrameCounterSource(nullptr, 0);
  g_RenderApp = RenderAppSettings{};
}

std::array<int, 4> RenderDeviceTest::Pixel(int x, int y) {
  uint8_t rgba[4] = {0, 0, 0, 0};
  // Rows are packed without padding. y counts from the bottom edge, as GL does.
  g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g_GL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void RenderDeviceTest::ExpectPixelNear(int x, int y, std::array<int, 4> expected, int tolerance) {
  const std::array<int, 4> got = Pixel(x, y);
  // Compares red, green and blue; the alpha in an expected colour is not checked.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(got[static_cast<size_t>(c)], expected[static_cast<size_t>(c)], tolerance)
        << "channel " << c << " at (" << x << ", " << y << ")";
  }
}
