/*
 * Checks where the display settings come from and which source wins. Loading starts from defaults,
 * takes the stored "AppCfg" values over them and then the options file that the stored path names,
 * and brings monitor and mode into the range of what exists. Saving writes the settings per user,
 * so that a later load finds the path and reads its file again. The tests share one global
 * settings object, so those that need a known start reset it first. The log level is read from the
 * same store, but through CGameApp and an environment variable.
 */
#include "app/DisplaySettings.h"

#include "AppTestFixture.h"
#include "app/CGameApp.h"
#include "engine/LogCapture.h"

#include <cstring>
#include <optional>

namespace {

class DisplaySettingsTest : public AppTest {
 protected:
  // A reference to the one global object, so LoadDisplaySettings changes what the tests see here.
  DisplaySettings& s = GetDisplaySettings();

  // Wraps the elements in a complete document and returns its path; a second call in the same test
  // reuses the file name.
  std::string Options(const std::string& body) {
    return WriteFile("options.xml", "<?xml version=\"1.0\"?>\n<Options>" + body + "</Options>\n");
  }
};

TEST_F(DisplaySettingsTest, WithNothingStoredTheDefaultsStand) {
  LoadDisplaySettings();
  EXPECT_EQ(s.configure, 0);
  EXPECT_EQ(s.fullScreen, 1);
  EXPECT_EQ(s.device, 0);
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_EQ(s.bitsPerPixel, 32);
  EXPECT_EQ(s.refreshRate, 60);
  EXPECT_EQ(s.aaSamples, 2);
  EXPECT_EQ(s.verticalSync, 0);
  EXPECT_EQ(s.friendsLeaderboard, 0);
  EXPECT_STREQ(s.optionsPath, "");
}

// The log's level: 2, or the stored value (0 to 99), raised by KORVANTA_LOG_LEVEL; a variable
// that is no level from 0 to 99 is named on standard error and changes nothing.
TEST_F(DisplaySettingsTest, TheLogLevelIsStoredAndRaisedByTheVariable) {
  struct Case {
    std::optional<int> stored;  // nothing stored yet when empty
    const char* variable;
    int level;
    bool refused;
  };
  // The variable can raise the level but not lower it: 4 with "3" stays 4, while 1 with "5" gives
  // 5. An empty variable counts as none and is not reported. A stored 500 is out of range and
  // gives the default 2, also without a report.
  const Case cases[] = {
      {{}, nullptr, 2, false}, {{}, "", 2, false},     {{}, "3", 3, false},
      {{}, "1", 2, false},     {{}, "99", 99, false},  {{}, "100", 2, true},
      {{}, "-1", 2, true},     {{}, "abc", 2, true},   {{}, "3 ", 2, true},
      {4, nullptr, 4, false},  {4, "3", 4, false},     {1, nullptr, 1, false},
      {1, "5", 5, false},      {0, nullptr, 0, false}, {500, nullptr, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored.value_or(-1)) + " " +
                 (c.variable != nullptr ? c.variable : "(unset)"));
    // Nothing in the loop takes a stored number away again, so the cases without one have to come
    // first in the table.
    if (c.stored) {
      StoreNumber(CGameApp::kLogLevelSetting, *c.stored);
    }
    testenv::ScopedEnv variable(CGameApp::kLogLevelVariable, c.variable);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CGameApp::ReadLogLevel(), c.level);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("KORVANTA_LOG_LEVEL=") != std::string::npos, c.refused) << err;
  }
}

TEST_F(DisplaySettingsTest, StoredValuesThenTheOptionsFileDecide) {
  // The file's resolution overrides this 800, while samples and vertical sync stand because the
  // file has no element for them.
  StoreNumber("AppCfg.dwViewXSize", 800);
  StoreNumber("AppCfg.dwAASamples", 4);
  StoreNumber("AppCfg.bWaitVSync", 1);
  StoreText("AppCfg.szOptionsPath",
            Options("<Monitor>2</Monitor><Sound>7</Sound><Fullscreen>yes</Fullscreen>"
                    "<Resolution>1024x768 32-bit 75 Hz</Resolution>"));
  LoadDisplaySettings();
  // "Monitor" counts from 1 and the device from 0, so 2 becomes 1.
  EXPECT_EQ(s.device, 1);
  // "yes" is not taken as on: it turns the default of 1 into 0.
  EXPECT_EQ(s.fullScreen, 0);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 768);
  EXPECT_EQ(s.bitsPerPixel, 32);
  EXPECT_EQ(s.refreshRate, 75);
  EXPECT_EQ(s.aaSamples, 4);
  EXPECT_EQ(s.verticalSync, 1);
}

TEST_F(DisplaySettingsTest, OptionElementsMatchInAnyCaseAndBadEntriesAreSkipped) {
  s = DisplaySettings{};
  s.width = 640;
  s.height = 480;
  s.refreshRate = 50;
  EXPECT_TRUE(ReadDisplayOptionsFile(s, Options("<fullscreen>ON</fullscreen><MONITOR><!-- none "
                                                "--></MONITOR><resolution>800x</resolution>")
                                            .c_str()));
  EXPECT_EQ(s.fullScreen, 1);
  EXPECT_EQ(s.device, 0);   // an element without a text value is skipped
  EXPECT_EQ(s.width, 800);  // a malformed resolution sets what could be read
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.refreshRate, 50);

  // Sizes outside 1 .. 16384 are refused.
  EXPECT_TRUE(
      ReadDisplayOptionsFile(s, Options("<Resolution>-5x99999 32-bit 60 Hz</Resolution>").c_str()));
  // Each number is judged by itself: -5 and 99999 both fail, so the size from the read before
  // stays.
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 480);

  // A file that cannot be read or parsed must leave the settings untouched; the memcmp at the end
  // covers all fields at once.
  const DisplaySettings before = s;
  {
    LogCapture log;
    const std::string bad = WriteFile("bad.xml", "Monitor = 2");
    EXPECT_FALSE(ReadDisplayOptionsFile(s, bad.c_str()));
    EXPECT_TRUE(log.Contains(("XML document '" + bad + "'").c_str())) << log.Text();
  }
  EXPECT_FALSE(ReadDisplayOptionsFile(s, (dir_ + "/missing.xml").c_str()));
  EXPECT_FALSE(ReadDisplayOptionsFile(s, dir_.c_str()));
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

TEST_F(DisplaySettingsTest, MonitorAndModeIndexesAreBroughtIntoRange) {
  // "Monitor" 0 would be index -1; a stored mode past the monitor's last one.
  StoreNumber("AppCfg.dwMode", 99);
  StoreText("AppCfg.szOptionsPath", Options("<Monitor>0</Monitor>"));
  LoadDisplaySettings();
  EXPECT_EQ(s.device, 0);
  EXPECT_EQ(s.mode, kPrimaryModes - 1);

  StoreNumber("AppCfg.dwMode", -4);
  StoreText("AppCfg.szOptionsPath", Options("<Monitor>9</Monitor>"));
  LoadDisplaySettings();
  // Monitor 9 would be index 8, so the last of the two monitors is taken; a negative mode becomes
  // 0.
  EXPECT_EQ(s.device, 1);
  EXPECT_EQ(s.mode, 0);

  StoreNumber("AppCfg.dwMode", 5);
  // The options path is still stored, so the second monitor is chosen again and mode 5 is cut to
  // its last index, 1.
  LoadDisplaySettings();
  EXPECT_EQ(s.mode, 1);  // the second monitor has two modes
}

TEST_F(DisplaySettingsTest, SavedPerUserAndReadBackWithTheOptionsPath) {
  LoadDisplaySettings();
  const std::string options =
      Options("<Resolution>1920x1080 32-bit 60 Hz</Resolution><Fullscreen>off</Fullscreen>");
  std::snprintf(s.optionsPath, sizeof s.optionsPath, "%s", options.c_str());
  s.verticalSync = 0;
  s.friendsLeaderboard = 1;
  SaveDisplaySettings();

  const std::string file = ReadText(RegistryFile());
  EXPECT_NE(file.find("[HKEY_CURRENT_USER]"), std::string::npos) << file;
  EXPECT_EQ(file.find("HKEY_LOCAL_MACHINE"), std::string::npos) << file;

  // Cleared so that what is checked next can only come from the store and the options file.
  s = DisplaySettings{};
  LoadDisplaySettings();
  EXPECT_EQ(std::string(s.optionsPath), options);
  EXPECT_EQ(s.friendsLeaderboard, 1);
  // The defaults were 1280 and full screen when saved; these values show that the load read the
  // options file again.
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.fullScreen, 0);

  // A longer path later is written whole.
  const std::string longer = WriteFile("a-much-longer-options-file-name.xml", "<Options/>");
  std::snprintf(s.optionsPath, sizeof s.optionsPath, "%s", longer.c_str());
  SaveDisplaySettings();
  s = DisplaySettings{};
  LoadDisplaySettings();
  EXPECT_EQ(std::string(s.optionsPath), longer);
}

}  // namespace
