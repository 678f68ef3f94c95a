// The application's side of the player's options over the fake monitors: the lists the
// options show, and the display record and switches that the options change.
#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include "AppTestFixture.h"
#include "core/PStringArray.h"
#include "engine/PSettings.h"
#include "gamemodule/IOptionsShell.h"
#include "render/device/DeviceState.h"
#include "render/device/DisplayDevices.h"
#include "render/device/RenderShell.h"

namespace {

class AppOptionsTest : public AppTest {
 protected:
  // The options write vertical sync into the shared settings object too, which AppTest::TearDown
  // does not reset, so it goes back to its defaults here before the next test.
  void TearDown() override {
    GetSettings()->ResetToDefaults();
    AppTest::TearDown();
  }
  IOptionsShell& shell = GetAppOptionsShell();
};

TEST_F(AppOptionsTest, MonitorsAndTheirModesWithTheCurrentOnes) {
  PStringArray monitors;
  g_DisplaySettings.device = 1;
  // The result is the index of the current monitor, not the count: device 1 gives 1 while the list
  // holds two names, numbered from 1.
  EXPECT_EQ(shell.ListMonitors(monitors), 1);
  ASSERT_EQ(monitors.GetCount(), 2);
  EXPECT_EQ(monitors[0], "1");
  EXPECT_EQ(monitors[1], "2");

  // The mode nearest to the application's view size is current, on either monitor.
  g_DisplaySettings.width = 1270;
  g_DisplaySettings.height = 730;
  PStringArray modes;
  EXPECT_EQ(shell.ListModes(0, modes), 3);
  ASSERT_EQ(modes.GetCount(), kPrimaryModes);
  EXPECT_EQ(modes[3], "1280x720 32-bit 60 Hz");
  PStringArray second;
  // For 1270x730 the first mode is off by 246 and 38, the second by 10 and 294.
  EXPECT_EQ(shell.ListModes(1, second), 0);  // 1024x768 is nearer than 1280x1024
  ASSERT_EQ(second.GetCount(), 2);
  EXPECT_EQ(second[0], "1024x768 32-bit 75 Hz");
  EXPECT_EQ(g_DisplaySettings.device, 1) << "listing changes no setting";
  EXPECT_EQ(g_DisplaySettings.width, 1270);
}

TEST_F(AppOptionsTest, DisplayOptionsChangeTheDisplayRecordAndSwitches) {
  shell.SetMonitor(1);
  shell.SetFullScreen(true);
  // The fields are width, height, bits and refresh rate. No fake monitor offers 16 bits, so this
  // also shows that the mode is stored without a check against the list.
  shell.SetViewMode({1024, 768, 16, 75});
  shell.SetAntiAliasingSamples(4);
  shell.SetVerticalSync(true);
  EXPECT_EQ(g_DisplaySettings.device, 1);
  EXPECT_EQ(g_DisplaySettings.fullScreen, 1);
  EXPECT_EQ(g_DisplaySettings.width, 1024);
  EXPECT_EQ(g_DisplaySettings.height, 768);
  EXPECT_EQ(g_DisplaySettings.bitsPerPixel, 16);
  EXPECT_EQ(g_DisplaySettings.refreshRate, 75);
  EXPECT_EQ(g_DisplaySettings.aaSamples, 4);
  EXPECT_EQ(g_DisplaySettings.verticalSync, 1);
  EXPECT_EQ(GetSettings()->GetVSync(), 1);
  shell.SetVerticalSync(false);
  EXPECT_EQ(g_DisplaySettings.verticalSync, 0);

  // Only the display record was changed above; the answer follows g_RenderApp, which
  // AppTest::TearDown resets.
  EXPECT_FALSE(shell.IsFullScreenActive()) << "the window is made at the next start";
  g_RenderApp.fullScreen = 1;
  EXPECT_TRUE(shell.IsFullScreenActive());

  // Neither TearDown restores the device state, so the test puts the old value back itself. The
  // checks between are EXPECT, which do not return early and skip that.
  const int usage = g_DeviceState.shaderUsage;
  shell.SetShaders(false);
  EXPECT_EQ(g_DeviceState.shaderUsage, 0);
  shell.SetShaders(true);
  EXPECT_EQ(g_DeviceState.shaderUsage, 3);
  g_DeviceState.shaderUsage = usage;

  // Both values are set in turn, so at least one call has to change the switch whatever it held
  // before.
  shell.SetTextureQuality(false);
  EXPECT_FALSE(shell.GetHighResolutionTextures());
  shell.SetTextureQuality(true);
  EXPECT_TRUE(shell.GetHighResolutionTextures());
}

}  // namespace
