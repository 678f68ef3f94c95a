/*
 * Checks the aspect ratio derived from the view height, and that InitAspectRatio fills the render
 * settings from a real hidden window yet leaves an aspect that is already set.
 */
#include "app/ViewRatio.h"

#include "AppTestFixture.h"

#include "platform/os/OsGLWindow.h"
#include "render/device/RenderShell.h"

namespace {

using ViewRatioTest = AppTest;

TEST_F(ViewRatioTest, ByTheViewHeightWhenNoMonitorAspectIsKnown) {
  EXPECT_FLOAT_EQ(DefaultAspectRatio(1080), 16.0f / 9.0f);
  // 577 and 576 sit on either side of the switch, so an off-by-one in the comparison fails here.
  EXPECT_FLOAT_EQ(DefaultAspectRatio(577), 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(DefaultAspectRatio(576), 4.0f / 3.0f);

  struct Case {
    int width, height;
    float aspect;
  } cases[] = {{1920, 1080, 1.7777778f}, {720, 576, 1.3333334f}};
  for (const Case& c : cases) {
    OsGLWindowDesc desc;
    desc.width = c.width;
    desc.height = c.height;
    desc.hidden = true;
    ASSERT_TRUE(OsCreateGLWindow(desc)) << OsGLLastError();
    // Aspect 0 counts as unknown; the depth 16 and sync 1 are there to be overwritten.
    g_RenderApp.aspect = 0.0f;
    g_RenderApp.colourDepth = 16;
    g_DisplaySettings.verticalSync = 1;
    EXPECT_EQ(InitAspectRatio(), 1);
    EXPECT_EQ(g_RenderApp.windowWidth, c.width);
    EXPECT_EQ(g_RenderApp.windowHeight, c.height);
    EXPECT_EQ(g_RenderApp.colourDepth, 32);
    EXPECT_EQ(g_DisplaySettings.verticalSync, 0);
    EXPECT_FLOAT_EQ(g_RenderApp.aspect, c.aspect);
    // A known aspect stays.
    g_RenderApp.aspect = 1.25f;
    InitAspectRatio();
    EXPECT_FLOAT_EQ(g_RenderApp.aspect, 1.25f);
    OsDestroyGLWindow();
  }
}

}  // namespace
