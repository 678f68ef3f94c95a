/*
 * Runs the display device list, the choice of modes and the display dialog against an invented
 * system. SetUp installs a source whose callbacks read g_system and log mode changes in g_changes,
 * and TearDown removes it. The device list is built on first use and then kept, so a test fills
 * g_system before its first query and calls ResetDisplayDevices after changing it. The platform
 * test at the end uses no fixture and asks the real system.
 */
#include "render/device/DisplayDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/OsMessageBox.h"
#include "render/device/CDisplayDialog.h"
#include "render/device/RenderShell.h"

namespace {
// A system of display devices as the platform would report them.
struct FakeDevice {
  OsDisplayDevice device;
  // Reported when kOsCurrentMode is asked for, and overwritten by a mode change.
  OsDisplayMode current;
  std::vector<OsDisplayMode> modes;
};
// The callbacks index this by the system's device number, which counts unattached devices too and
// so can differ from the position in the built list.
std::vector<FakeDevice> g_system;
// System device number and mode of each change, in the order of the calls.
std::vector<std::pair<int, OsDisplayMode>> g_changes;

OsDisplayMode Mode(int w, int h, int bits = 32, int hz = 60) {
  OsDisplayMode m;
  m.width = w;
  m.height = h;
  m.bitsPerPixel = bits;
  m.refreshRate = hz;
  return m;
}

FakeDevice Device(const char* name, bool primary, std::vector<OsDisplayMode> modes,
                  bool attached = true) {
  FakeDevice d{};
  std::snprintf(d.device.string, sizeof d.device.string, "%s", name);
  d.device.primary = primary;
  d.device.attachedToDesktop = attached;
  // The last mode given becomes the current one, so the order of the list also sets the device's
  // size and aspect: {1280x1024, 1920x1080} starts at 1920x1080. It has to be read before the list
  // is moved away below.
  d.current = modes.empty() ? Mode(640, 480) : modes.back();
  d.current.x = 100;
  d.modes = std::move(modes);
  return d;
}

class DisplayDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_system.clear();
    g_changes.clear();
    SDisplaySource source;
    source.enumDevice = [](int n, OsDisplayDevice* out) {
      // Numbers run from 0 without gaps, so the first false marks the end of the devices.
      if (n < 0 || n >= int(g_system.size())) {
        return false;
      }
      *out = g_system[size_t(n)].device;
      return true;
    };
    // The device number is not checked here; it must be one that enumDevice accepted.
    source.enumSettings = [](int n, int m, OsDisplayMode* out) {
      const FakeDevice& d = g_system[size_t(n)];
      // Tested before the range check because it is a request for the current mode, not a position
      // in the list.
      if (m == kOsCurrentMode) {
        *out = d.current;
        return true;
      }
      if (m < 0 || m >= int(d.modes.size())) {
        return false;
      }
      *out = d.modes[size_t(m)];
      return true;
    };
    source.changeSettings = [](int n, const OsDisplayMode& mode) {
      g_changes.emplace_back(n, mode);
      // The change also takes hold in the fake, so a later query for the current mode gives the
      // new one.
      g_system[size_t(n)].current = mode;
      return true;
    };
    SetDisplaySource(&source);
    g_RenderApp = RenderAppSettings{};
    g_DisplaySettings = DisplaySettings{};
  }
  void TearDown() override {
    SetDisplaySource(nullptr);
    // Presenters are installed by single tests and would otherwise answer the dialogs of later
    // ones.
    SetDisplayDialogPresenter(nullptr);
    g_RenderApp = RenderAppSettings{};
  }
  // Keeps the list's own order, so a comparison checks the order of the modes as well as their
  // text.
  static std::vector<std::string> Labels(const tagDD* d) {
    std::vector<std::string> out;
    for (const tagDM* m = d->modes.GetHead(); m != nullptr; m = m->next) {
      out.push_back(m->label);
    }
    return out;
  }
};

TEST_F(DisplayDevicesTest, ModesKeepOneEntryPerResolution) {
  // Slower than the plain 1280x720 mode at 60 Hz, so its rate cannot be what makes it win.
  OsDisplayMode stretched = Mode(1280, 720, 32, 50);
  stretched.hasFixedOutput = true;
  stretched.fixedOutput = 1;
  // The 24-bit 1280x720 mode has the highest rate of all at 90 Hz and still must not show.
  g_system = {Device("Panel", true,
                     {Mode(1920, 1080, 32, 60), Mode(1280, 720, 32, 60), Mode(1920, 1080, 32, 75),
                      Mode(1920, 1080, 32, 70), Mode(800, 600, 16, 60), Mode(1280, 720, 24, 90),
                      stretched, Mode(1024, 768, 32, 60)})};
  ASSERT_EQ(CountDisplayDevices(), 1);
  const tagDD* d = GetDisplayDevice(0);
  // 75 Hz wins over 60 and 70; a 16-bit mode never shows; a stretched mode replaces one of its
  // depth even at a lower rate; the order is that in which each resolution first appeared.
  EXPECT_EQ(Labels(d), (std::vector<std::string>{"1920x1080 32-bit 75 Hz", "1280x720 32-bit 50 Hz",
                                                 "1024x768 32-bit 60 Hz"}));
  EXPECT_STREQ(d->label, "Panel");  // a single device carries no number
  // The aspect belongs to the current mode, here the last one given: 1024x768.
  EXPECT_FLOAT_EQ(d->aspect, 4.0f / 3.0f);
  EXPECT_EQ(d->x, 100);
}

TEST_F(DisplayDevicesTest, DevicesArePrimaryFirstAndNumberedWhenThereAreSeveral) {
  // The unattached device is dropped, the primary one moves to the front and the others keep their
  // order. Numbers are given after that, so they run from 1 to 3 without a gap.
  g_system = {Device("Left", false, {Mode(1280, 1024)}),
              Device("Unplugged", false, {Mode(640, 480)}, false),
              Device("Main", true, {Mode(1920, 1080)}), Device("Right", false, {Mode(1600, 900)})};
  ASSERT_EQ(CountDisplayDevices(), 3);
  EXPECT_STREQ(GetDisplayDevice(0)->label, "Main (#1)");
  EXPECT_STREQ(GetDisplayDevice(1)->label, "Left (#2)");
  EXPECT_STREQ(GetDisplayDevice(2)->label, "Right (#3)");
  EXPECT_EQ(GetDisplayDevice(3), nullptr);
  // Built once: a later change of the system is not seen until the list is reset.
  g_system.pop_back();
  EXPECT_EQ(CountDisplayDevices(), 3);
  ResetDisplayDevices();
  // Right is gone and Unplugged still does not count, which leaves Main and Left.
  EXPECT_EQ(CountDisplayDevices(), 2);

  DisplaySettings s{};
  s.device = 1;
  std::vector<std::pair<std::string, int>> listed;
  ListDisplayDevices(
      &s,
      [](const char* text, int selected, void* c) {
        static_cast<std::vector<std::pair<std::string, int>>*>(c)->emplace_back(text, selected);
      },
      &listed);
  // The listed texts count from 1 while the settings count from 0, so device 1 is the entry marked
  // "2".
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"1", 0}, {"2", 1}}));
  int x = 0, y = 0, w = 0, h = 0;
  GetDisplayRect(7, &x, &y, &w, &h);  // clamped to the last device
  // The list is now Main, Left: 7 lands on Left, 1280 wide, and -1 on Main, 1920 wide.
  EXPECT_EQ(w, 1280);
  GetDisplayRect(-1, &x, &y, &w, &h);
  EXPECT_EQ(w, 1920);
}

TEST_F(DisplayDevicesTest, TheNearestModeWins) {
  g_system = {Device(
      "Main", true, {Mode(1280, 720), Mode(1360, 768, 32, 59), Mode(1920, 1080), Mode(1366, 700)})};
  // The distance is the difference in width plus that in height. For 1366x768 it is 6 + 0 to
  // 1360x768, 0 + 68 to 1366x700 and 86 + 48 to 1280x720. A size of 0x0 ends at 1280x720, whose
  // sides have the smallest sum.
  struct Case {
    int device, width, height;
    int mode, expectWidth, expectHeight;
  } cases[] = {
      {0, 1366, 768, 1, 1360, 768},    // distance 6 against 68 and 134
      {-1, 1280, 720, 0, 1280, 720},   // exact; -1 is the first device
      {5, 4000, 3000, 2, 1920, 1080},  // a device beyond the last is the last
      {0, 1323, 710, 0, 1280, 720},    // 53 to both 1280x720 and 1366x700: the first wins
      {0, 0, 0, 0, 1280, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    DisplaySettings s{};
    s.device = c.device;
    s.width = c.width;
    s.height = c.height;
    SelectDisplayMode(&s);
    // There is one device, so -1 and 5 are both written back as 0.
    EXPECT_EQ(s.device, 0);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.width, c.expectWidth);
    EXPECT_EQ(s.height, c.expectHeight);
    EXPECT_EQ(s.bitsPerPixel, 32);
    EXPECT_FLOAT_EQ(s.aspect, 1366.0f / 700.0f);  // the device's current aspect
  }
}

TEST_F(DisplayDevicesTest, FullScreenSettingsChangeTheModeAndTheAspect) {
  g_system = {Device("Main", true, {Mode(1280, 1024), Mode(1920, 1080)})};
  DisplaySettings s{};
  s.width = 1200;
  s.height = 1000;
  EXPECT_EQ(ApplyDisplaySettings(&s), 1);
  EXPECT_TRUE(g_changes.empty());  // windowed: no mode change
  // A window keeps its own size, within the screen (1920 x 1080 now).
  EXPECT_EQ(g_DisplaySettings.width, 1200);
  EXPECT_EQ(g_DisplaySettings.height, 1000);
  s.width = 2500;
  EXPECT_EQ(ApplyDisplaySettings(&s), 1);
  // The limit is written back to the caller's settings: 2500 is cut to 1920, while 1000 fits
  // within 1080 and stays.
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.height, 1000);
  s.width = 1200;
  s.fullScreen = 1;
  EXPECT_EQ(ApplyDisplaySettings(&s), 1);
  ASSERT_EQ(g_changes.size(), 1u);
  // Full screen needs a real mode: 1200x1000 is 80 + 24 away from 1280x1024 and 720 + 80 from
  // 1920x1080, so the first is set and the aspect becomes 1280 / 1024.
  EXPECT_EQ(g_changes[0].second.width, 1280);
  EXPECT_FLOAT_EQ(s.aspect, 1.25f);
  EXPECT_FLOAT_EQ(g_RenderApp.aspect, 1.25f);
  DisplaySettings copy{};
  GetDisplaySettings(&copy);
  EXPECT_EQ(copy.mode, 0);
  EXPECT_EQ(copy.fullScreen, 1);
}

TEST_F(DisplayDevicesTest, TheDialogFillsItsControlsFromTheSettings) {
  g_system = {Device("Main", true, {Mode(1920, 1080), Mode(1280, 720)}),
              Device("Side", false, {Mode(1024, 768)})};
  std::snprintf(g_RenderApp.appTitle, sizeof g_RenderApp.appTitle, "Korvanta");
  DisplaySettings s{};
  // Beyond the two devices, so OnInit must fall back to the last one, Side.
  s.device = 9;
  s.width = 1280;
  s.height = 720;
  s.aaSamples = 4;
  CDisplayDialog dialog(&s);
  dialog.OnInit();
  EXPECT_STREQ(dialog.GetCaption(), "Korvanta - Display Configuration");
  EXPECT_EQ(dialog.GetDeviceBox().count, 2);
  EXPECT_STREQ(dialog.GetDeviceBox().items[0], "Main (#1)");
  EXPECT_EQ(dialog.GetDeviceBox().selection, 1);
  EXPECT_EQ(s.device, 1);  // stored back
  EXPECT_TRUE(dialog.GetDeviceBox().enabled);
  EXPECT_EQ(dialog.GetModeBox().count, 1);
  EXPECT_EQ(dialog.GetModeBox().selection, 0);  // no 1280x720 there: the first mode
  // Button 2 goes with 4 samples; button 3, checked further down, gives 8.
  EXPECT_TRUE(dialog.IsRadioChecked(2));
  EXPECT_FALSE(CDisplayDialog::IsControlEnabled(CDisplayDialog::IDC_VSYNC));
  EXPECT_TRUE(CDisplayDialog::IsControlEnabled(CDisplayDialog::IDC_FULLSCREEN));

  dialog.OnDeviceSelected(0);
  EXPECT_EQ(s.device, 0);
  EXPECT_EQ(dialog.GetModeBox().count, 2);
  // The size asked for survives the stay on Side, which has no such mode, so it is found again
  // here.
  EXPECT_EQ(dialog.GetModeBox().selection, 1);  // 1280x720 is the second
  dialog.OnFullScreenClicked(true);
  dialog.SelectMode(0);
  dialog.CheckRadio(3);
  EXPECT_EQ(dialog.OnOK(), 1);
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.aaSamples, 8);
  // A single change shows that ticking full screen and picking a mode left the screen alone until
  // OnOK.
  ASSERT_EQ(g_changes.size(), 1u);  // full screen: applied at once
  EXPECT_EQ(g_changes[0].second.width, 1920);

  // One device: the box is disabled.
  g_system.pop_back();
  ResetDisplayDevices();
  CDisplayDialog single(&s);
  single.OnInit();
  EXPECT_FALSE(single.GetDeviceBox().enabled);
  // With one device left, the label loses its number as well.
  EXPECT_STREQ(single.GetDeviceBox().items[0], "Main");
}

TEST_F(DisplayDevicesTest, CancelLeavesTheCallersSettingsUntouched) {
  g_system = {Device("Main", true, {Mode(1920, 1080), Mode(1280, 720)}),
              Device("Side", false, {Mode(1024, 768)})};
  DisplaySettings s{};
  s.width = 1280;
  s.height = 720;
  // The presenter plays the user: it works the dialog's controls and returns the result that
  // RunDisplayDialog passes on.
  SetDisplayDialogPresenter([](CDisplayDialog& d) {
    d.OnDeviceSelected(1);
    d.OnFullScreenClicked(true);
    return d.OnCancel();
  });
  const DisplaySettings before = s;
  EXPECT_EQ(RunDisplayDialog(&s, 0x40000000u), 0);
  EXPECT_EQ(s.device, 0);
  EXPECT_EQ(s.mode, 1);  // SelectDisplayMode ran first
  EXPECT_EQ(s.fullScreen, before.fullScreen);
  // The switches handed to RunDisplayDialog reach the settings only after an OK, as the second run
  // shows.
  EXPECT_EQ(s.switches, 0u);

  SetDisplayDialogPresenter([](CDisplayDialog& d) {
    d.OnDeviceSelected(1);
    return d.OnOK();
  });
  EXPECT_EQ(RunDisplayDialog(&s, 0x40000000u), 1);
  EXPECT_EQ(s.device, 1);
  // Side has a single mode, so its size replaces the 1280x720 asked for.
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.switches, 0x40000000u);
  EXPECT_TRUE(g_changes.empty());  // windowed

  // Without a presenter the choice box asks; with no display to show it on, the start goes on
  // with the settings as they are (a cancel would end every start that asks).
  SetDisplayDialogPresenter(nullptr);
  // With a display the box would wait for someone to answer it, so this part runs only where there
  // is none.
  if (!OsHasDisplay()) {
    EXPECT_EQ(RunDisplayDialog(&s, 0), 1);
    EXPECT_EQ(s.device, 1);
    EXPECT_EQ(s.width, 1024);
  }
}

TEST_F(DisplayDevicesTest, NoDeviceLeavesTheSettingsAlone) {
  DisplaySettings s{};
  s.width = 800;
  s.device = 3;
  SelectDisplayMode(&s);
  EXPECT_EQ(s.width, 800);
  // The count is 1 even without a device, so a caller must test the pointer from GetDisplayDevice
  // and not trust the count.
  EXPECT_EQ(CountDisplayDevices(), 1);
  EXPECT_EQ(GetDisplayDevice(0), nullptr);
  int x = 1, y = 1, w = 1, h = 1;
  GetDisplayRect(0, &x, &y, &w, &h);
  // The rectangle is cleared, not left at the values passed in.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(ApplyDisplaySettings(&s), 1);
}

// A plain TEST, so the fixture's SetUp does not put the fake source in place.
TEST(DisplayDevicesPlatform, TheSystemReportsAtLeastOneDevice) {
  SetDisplaySource(nullptr);
  ASSERT_GE(CountDisplayDevices(), 1);
  const tagDD* d = GetDisplayDevice(0);
  ASSERT_NE(d, nullptr);
  EXPECT_GT(d->width, 0);
  for (const tagDM* m = d->modes.GetHead(); m != nullptr; m = m->next) {
    EXPECT_GE(m->mode.bitsPerPixel, 32);
  }
  // Drops the list built from the real system, so that later queries build their own.
  ResetDisplayDevices();
}
}  // namespace
