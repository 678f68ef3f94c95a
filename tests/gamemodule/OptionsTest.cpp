// The options master: definitions from the data folder, the player's options file (first run,
// stored values, bad files) and the options applied as they are set.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/PDataPaths.h"
#include "engine/LogCapture.h"
#include "engine/PSettings.h"
#include "EventCounter.h"
#include "gamemodule/IOptionsShell.h"
#include "gamemodule/POptions.h"
#include "render/device/DeviceState.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "services/input/CDI.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"

namespace {

// Definitions written into each test's data folder. Monitor and Resolution list no options,
// because the shell supplies them; Controls, AspectRatio and LastProfile have no default, so the
// tests also cover options that start without one.
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8" ?>
<OptionDefs>
  <node name="AudioVideo" type="OptionCategory">
    <OptionDefs>
      <node name="ModelQuality" type="OptionDef"><Options>low, med, high</Options><Default>high</Default></node>
      <node name="MusicVol" type="OptionDef"><Options>off, vol5</Options><Default>vol5</Default></node>
      <node name="Monitor" type="OptionDef"/>
      <node name="Resolution" type="OptionDef"/>
      <node name="Fullscreen" type="OptionDef"><Options>on, off</Options><Default>off</Default></node>
      <node name="WaitVSync" type="OptionDef"><Options>on, off</Options><Default>on</Default></node>
      <node name="AntiAliasing" type="OptionDef"><Options>off, x2, x4</Options><Default>off</Default></node>
      <node name="Shadows" type="OptionDef"><Options>off, low, med, high</Options><Default>med</Default></node>
      <node name="TextureQuality" type="OptionDef"><Options>low, high</Options><Default>high</Default></node>
      <node name="AspectRatio" type="OptionDef"><Options>auto, _4_3, _16_9</Options></node>
    </OptionDefs>
  </node>
  <node name="Controls" type="OptionCategory">
    <OptionDefs>
      <node name="Controls" type="OptionDef"><Options>mouse, gamepad</Options></node>
      <node name="LastProfile" type="OptionDef"><InMenu>0</InMenu></node>
      <node name="FacebookIntegration" type="OptionDef"><Default>off</Default></node>
    </OptionDefs>
  </node>
</OptionDefs>
)";

// The application's side as a test sees it: two monitors with their modes, what was set.
class FakeOptionsShell : public PNullOptionsShell {
 public:
  // The return value is the index of the monitor to start with: 0 makes "1" the Monitor option's
  // first value.
  int ListMonitors(PStringArray& names) override {
    names.Add("1");
    names.Add("2");
    return 0;
  }
  // Returns the index of the default mode. For the first monitor that is 1, so "1024x768 32-bit 60
  // Hz" becomes the default and not the first entry.
  int ListModes(int monitor, PStringArray& names) override {
    if (monitor == 0) {
      names.Add("800x600 32-bit 60 Hz");
      names.Add("1024x768 32-bit 60 Hz");
      return 1;
    }
    names.Add("1920x1080 32-bit 75 Hz");
    return 0;
  }
  // Takes an index from 0, while the option's text counts from 1: choosing "2" arrives here as 1.
  void SetMonitor(int monitor) override { this->monitor = monitor; }
  void SelectMonitorMode(int, const SOptionsDisplayMode& mode) override { selected = mode; }
  void SetViewMode(const SOptionsDisplayMode& mode) override { view = mode; }
  void SetFullScreen(bool on) override { fullScreen = on; }
  bool IsFullScreenActive() override { return fullScreenActive; }
  float MonitorAspectRatio() override { return 1.5f; }
  void SetVerticalSync(bool on) override { vsync = on; }
  void SetAntiAliasingSamples(int samples) override { this->samples = samples; }
  bool SocialFeatures() override { return social; }
  bool IsLowMemoryDevice() override { return lowMemory; }
  bool IsLowEndGraphics() override { return lowEndGraphics; }
  void ReloadShadowShaders() override { ++shaderReloads; }

  // -1 means that no call has come in. A test sets it back before an attempt and reads -1 again if
  // the value was turned down.
  int monitor = -1;
  SOptionsDisplayMode selected;
  SOptionsDisplayMode view;
  bool fullScreen = false;
  bool fullScreenActive = false;
  // An int where the setter takes a bool, so that "never set" can be told from off.
  int vsync = -1;
  int samples = -1;
  bool social = false;
  bool lowMemory = false;
  bool lowEndGraphics = false;
  int shaderReloads = 0;
};

// Gives each test its own data and save folders and a fake shell. The tests make the master
// themselves, so they can first write an options file or set the shell's flags that loading reads.
class OptionsTest : public testenv::PackFolderTest {
 protected:
  static void SetUpTestSuite() { RegisterAllTypes(); }
  void SetUp() override {
    const std::string data = m_dir + "/data/";
    std::filesystem::create_directories(data + "resources/options");
    std::ofstream(data + "resources/options/optiondefs.xml") << kDefinitions;
    ASSERT_TRUE(SetDataRootPath(data.c_str()));
    const std::string save = m_dir + "/save/";
    std::filesystem::create_directories(save);
    // Copies into a fixed-size global; snprintf cuts a longer path and still ends it with a null.
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", save.c_str());
    m_file = save + "options.xml";
    // Starts without a pad, so the expected controls do not depend on the machine running the
    // test.
    g_PadPresent = 0;
    InstallOptionsShell(&m_shell);
  }
  // The shell is a member and must be uninstalled before it is destroyed. The save folder, data
  // root and settings are global as well, and applied options write into the settings, so they are
  // put back for the next test.
  void TearDown() override {
    InstallOptionsShell(nullptr);
    g_SaveFolderPath[0] = '\0';
    SetDataRootPath("");
    GetSettings()->ResetToDefaults();
  }
  // A missing file reads as an empty string, so a search in it fails as an ordinary expectation.
  std::string ReadFile() const {
    std::ifstream in(m_file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // "(none)" keeps an option that does not exist apart from one whose value is empty, as
  // LastProfile's can be.
  static std::string Value(POptionsMaster& master, const char* name) {
    POptionDef* def = master.FindOptionDef(name);
    return def != nullptr ? def->GetValue() : "(none)";
  }

  std::string m_file;
  FakeOptionsShell m_shell;
};

// There is no options file yet, so loading applies the defaults and writes the file in the same
// call.
TEST_F(OptionsTest, AFirstRunAppliesTheDefaultsAndWritesEveryOption) {
  POptionsMaster master;
  master.LoadOptionDefs();
  ASSERT_EQ(master.GetCategories().GetCount(), 2);
  EXPECT_EQ(GetOptionsMaster(), &master);
  EXPECT_EQ(Value(master, "ModelQuality"), "high");
  // The default "vol5" becomes a gain of 0.5.
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.5f);
  // No pad: the controls follow the settings' mouse controls.
  EXPECT_EQ(Value(master, "Controls"), "mouse");
  EXPECT_EQ(ReadFile().find("<ModelQuality>high</ModelQuality>") != std::string::npos, true);
  // An option with an empty value is still written, as an empty element.
  EXPECT_NE(ReadFile().find("<LastProfile />"), std::string::npos) << ReadFile();
  EXPECT_TRUE(master.IsInitialized());
  master.LoadOptionDefs();  // once per master
  EXPECT_EQ(master.GetCategories().GetCount(), 2);
}

TEST_F(OptionsTest, StoredOptionsAreAppliedAndUnknownOrOverlongOnesIgnored) {
  // The 500 characters are too long for a value, so LastProfile stays empty. MusicVol stands after
  // it to show that reading goes on past a refused entry.
  std::ofstream(m_file) << "<?xml version=\"1.0\" ?><Options><ModelQuality>low</ModelQuality>"
                           "<Nonsense>1</Nonsense><LastProfile>"
                        << std::string(500, 'a') << "</LastProfile><MusicVol>off</MusicVol>"
                        << "</Options>";
  POptionsMaster master;
  master.LoadOptionDefs();
  EXPECT_EQ(Value(master, "ModelQuality"), "low");
  EXPECT_EQ(Value(master, "MusicVol"), "off");
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.0f);
  EXPECT_EQ(Value(master, "LastProfile"), "");
  // Just ModelQuality and MusicVol: the unknown and the overlong entry are not stored either.
  ASSERT_EQ(master.GetStoredOptions().size(), 2u);
}

TEST_F(OptionsTest, AMalformedFileGivesTheDefaultsAndIsRewritten) {
  // Far deeper than the document's bound: TinyXML would recurse once per element.
  std::string deep = "<Options><ModelQuality>low</ModelQuality>";
  // None of these elements is closed, yet the message expected below is the one about nesting, so
  // the depth stops the reading before the missing ends matter.
  for (int i = 0; i < 200000; ++i) {
    deep += "<a>";
  }
  const struct {
    const char* what;
    std::string text;
    const char* logged;
  } cases[] = {
      {"cut off", "<Options><ModelQuality>low</Model", "is malformed"},
      {"nested too deep", deep, "nest more than"},
      {"empty", "", "no text"},
  };
  // Each case needs a new master, because one master loads its definitions once. In the first two,
  // "low" is readable before the damage, but "high" is expected: nothing of a bad file is kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(m_file, std::ios::trunc) << c.text;
    LogCapture log;
    POptionsMaster master;
    master.LoadOptionDefs();
    EXPECT_EQ(Value(master, "ModelQuality"), "high");
    EXPECT_NE(ReadFile().find("<ModelQuality>high</ModelQuality>"), std::string::npos);
    EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    // The message must also name the file, so that a user can find it.
    EXPECT_TRUE(log.Contains(m_file.c_str())) << log.Text();
  }
}

TEST_F(OptionsTest, SettingAnOptionAppliesItOnlyWhenItChangesOrIsForced) {
  POptionsMaster master;
  master.LoadOptionDefs();
  // Counts just the static LOD event, which stands for "the option was applied" in the three calls
  // below.
  EventCounter log(POptionsMaster::kOptionsEventGroup, POptionsMaster::kEventStaticLODChanged);
  master.RegisterEventGroupListener(POptionsMaster::kOptionsEventGroup, &log);

  EXPECT_EQ(master.SetOptionValue("ModelQuality", "med", 0), master.FindOptionDef("ModelQuality"));
  EXPECT_EQ(log.count, 1);
  // Applying "med" also sets the global character LOD distance, here to 150.
  EXPECT_FLOAT_EQ(PCharacter::GetCharacterLODDistance(), 150.0f);
  master.SetOptionValue("ModelQuality", "med", 0);  // unchanged: nothing at all
  EXPECT_EQ(log.count, 1);
  master.SetOptionValue("ModelQuality", "med", 1);  // forced: applied again
  EXPECT_EQ(log.count, 2);

  // "gamepad" without a pad becomes "mouse"; with one it is taken.
  master.SetOptionValue("Controls", "gamepad", 0);
  EXPECT_EQ(Value(master, "Controls"), "mouse");
  // The settings hold 1 for mouse controls and 0 for the gamepad.
  EXPECT_EQ(GetSettings()->GetInputControls(), 1);
  master.SetGamepadPresent(1);
  master.SetOptionValue("Controls", "gamepad", 0);
  EXPECT_EQ(Value(master, "Controls"), "gamepad");
  EXPECT_EQ(GetSettings()->GetInputControls(), 0);

  // An unknown name gives null even when forced, and adds no option.
  EXPECT_EQ(master.SetOptionValue("NoSuchOption", "x", 1), nullptr);

  // Revert to a snapshot.
  master.StoreInitialValues();
  // The snapshot was taken at "med", so applying all options brings that back over this later
  // "low".
  master.SetOptionValue("ModelQuality", "low", 0);
  master.ApplyAllOptions();
  EXPECT_EQ(Value(master, "ModelQuality"), "med");
  // The counter was declared after the master and is destroyed first, so it must be deregistered
  // while both exist.
  master.DeregisterEventGroupListener(POptionsMaster::kOptionsEventGroup, &log);
}

TEST_F(OptionsTest, MonitorsAndModesFillTheirOptionsAndAMonitorBringsItsModes) {
  POptionsMaster master;
  master.LoadOptionDefs();
  POptionDef* monitor = master.FindOptionDef("Monitor");
  POptionDef* resolution = master.FindOptionDef("Resolution");
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(monitor->GetOptions().GetCount(), 2);
  EXPECT_EQ(Value(master, "Monitor"), "1");
  EXPECT_EQ(resolution->GetOptions().GetCount(), 2);
  EXPECT_STREQ(resolution->GetDefault(), "1024x768 32-bit 60 Hz");
  EXPECT_EQ(Value(master, "Resolution"), "1024x768 32-bit 60 Hz");
  // The first run writes the display options the shell reads at the next start.
  EXPECT_NE(ReadFile().find("<Resolution>1024x768 32-bit 60 Hz</Resolution>"), std::string::npos);

  // Returns the Resolution option and not Monitor, since changing the monitor replaces its list of
  // modes.
  EXPECT_EQ(master.SetOptionValue("Monitor", "2", 0), resolution);
  EXPECT_EQ(m_shell.monitor, 1);
  ASSERT_EQ(resolution->GetOptions().GetCount(), 1);
  // The old mode is not in the second monitor's list, so the value moves to that monitor's default
  // at index 0, and the shell receives it too.
  EXPECT_EQ(Value(master, "Resolution"), "1920x1080 32-bit 75 Hz");
  EXPECT_EQ(m_shell.selected.refreshRate, 75);

  // Numbers of no monitor change nothing.
  for (const char* bad : {"0", "3", "x", "", "2x", "-1", "99999999999999999999"}) {
    // Valid numbers here are 1 and 2. The list tries both sides of that range, text, trailing
    // characters and a number too large for an integer; forcing rules out that a value is skipped
    // as unchanged.
    m_shell.monitor = -1;
    master.SetOptionValue("Monitor", bad, 1);
    EXPECT_EQ(m_shell.monitor, -1) << bad;
    // Still index 1, from choosing "2" above.
    EXPECT_EQ(master.GetCurrentMonitor(), 1) << bad;
  }
}

TEST_F(OptionsTest, DisplayOptionsReachTheApplicationOnlyWithValidValues) {
  POptionsMaster master;
  master.LoadOptionDefs();
  // Both values come from the defaults, "on" and "off", which loading passes to the shell without
  // a further call.
  EXPECT_EQ(m_shell.vsync, 1);
  EXPECT_EQ(m_shell.samples, 0);

  master.SetOptionValue("Fullscreen", "on", 0);
  EXPECT_TRUE(m_shell.fullScreen);
  master.SetOptionValue("WaitVSync", "off", 0);
  EXPECT_EQ(m_shell.vsync, 0);

  struct Case {
    const char* value;
    int samples;  // -1: not passed on
  };
  // The text must be "off" or an x with a supported count and nothing after it. x16 passes
  // although the definition lists only off, x2 and x4, so the list does not limit forced values;
  // x3 and x64 have the right form but are refused.
  for (const Case& c : {Case{"x4", 4}, Case{"off", 0}, Case{"x16", 16}, Case{"x3", -1},
                        Case{"x", -1}, Case{"x4 ", -1}, Case{"4", -1}, Case{"x64", -1}}) {
    m_shell.samples = -1;
    master.SetOptionValue("AntiAliasing", c.value, 1);
    EXPECT_EQ(m_shell.samples, c.samples) << c.value;
  }

  // Forced: the application's view mode; from the menu: the monitor's selected mode.
  master.SetOptionValue("Resolution", "640x480 16-bit 50 Hz", 1);
  EXPECT_EQ(m_shell.view.width, 640);
  EXPECT_EQ(m_shell.view.bitsPerPixel, 16);
  master.SetOptionValue("Resolution", "800x600 32-bit 60 Hz", 0);
  // The view mode keeps the forced 640, which shows that the unforced call went to the selected
  // mode alone.
  EXPECT_EQ(m_shell.view.width, 640);
  EXPECT_EQ(m_shell.selected.width, 800);
  for (const char* bad :
       {"0x480 32-bit 60 Hz", "640x480", "99999x480 32-bit 60 Hz", "640x480 32-bit 60 Hz!",
        "640x480 32-bit 60", "640x480 32-bit 60 H", "99999999999x480 32-bit 60 Hz", "garbage"}) {
    // Forced, so an accepted text would go to the view mode: "99999x480 32-bit 60 Hz" would show
    // as a width of 99999.
    master.SetOptionValue("Resolution", bad, 1);
    EXPECT_EQ(m_shell.view.width, 640) << bad;
  }

  // The aspect ratio only while the application runs full screen.
  const float before = GetSettings()->GetScreenAspectRatio();
  master.SetOptionValue("AspectRatio", "_16_9", 0);
  EXPECT_FLOAT_EQ(GetSettings()->GetScreenAspectRatio(), before);
  m_shell.fullScreenActive = true;
  // The option already holds "_16_9" from the attempt outside full screen, so it must be forced to
  // be applied again.
  master.SetOptionValue("AspectRatio", "_16_9", 1);
  EXPECT_FLOAT_EQ(GetSettings()->GetScreenAspectRatio(), 16.0f / 9.0f);
  // "auto" takes the ratio the shell reports for the monitor, 1.5 in the fake.
  master.SetOptionValue("AspectRatio", "auto", 1);
  EXPECT_FLOAT_EQ(GetSettings()->GetScreenAspectRatio(), 1.5f);
}

TEST_F(OptionsTest, ShadowsReloadTheShadersOnlyWhenForcedAndChanged) {
  POptionsMaster master;
  master.LoadOptionDefs();
  // The quality is the position in the option's list: off 0, low 1, med 2, high 3. The default is
  // "med".
  EXPECT_EQ(g_DeviceState.shadows, 2);
  // A baseline, since loading the definitions may already have reloaded the shaders.
  const int reloads = m_shell.shaderReloads;
  master.SetOptionValue("Shadows", "high", 0);  // from the menu: the bits, no reload
  EXPECT_EQ(g_DeviceState.shadows, 3);
  EXPECT_EQ(m_shell.shaderReloads, reloads);
  master.SetOptionValue("Shadows", "off", 1);
  EXPECT_EQ(g_DeviceState.shadows, 0);
  EXPECT_EQ(m_shell.shaderReloads, reloads + 1);
  master.SetOptionValue("Shadows", "off", 1);    // unchanged quality: no reload
  master.SetOptionValue("Shadows", "ultra", 1);  // unknown: the quality stays
  EXPECT_EQ(g_DeviceState.shadows, 0);
  EXPECT_EQ(m_shell.shaderReloads, reloads + 1);
  // On low-end graphics even a forced "high" leaves the shadows off.
  m_shell.lowEndGraphics = true;
  master.SetOptionValue("Shadows", "high", 1);
  EXPECT_EQ(g_DeviceState.shadows, 0);
}

TEST_F(OptionsTest, TheDeviceClassShapesTheStoredAndDefaultOptions) {
  std::ofstream(m_file) << "<Options><TextureQuality>high</TextureQuality>"
                           "<FacebookIntegration>on</FacebookIntegration></Options>";
  // Set before loading, because the stored "high" is replaced by "low" while the options are being
  // applied.
  m_shell.lowMemory = true;
  POptionsMaster master;
  master.LoadOptionDefs();
  EXPECT_EQ(Value(master, "TextureQuality"), "low");
  EXPECT_FALSE(m_shell.GetHighResolutionTextures());
  // Without the social features their options are gone.
  EXPECT_EQ(master.FindOptionDef("FacebookIntegration"), nullptr);
  EXPECT_EQ(master.FindOptionDef("LastProfile") != nullptr, true);

  m_shell.social = true;
  // A second master is needed for the new flag to take effect, as the first does not load its
  // definitions again.
  POptionsMaster second;
  second.LoadOptionDefs();
  EXPECT_NE(second.FindOptionDef("FacebookIntegration"), nullptr);
}

TEST_F(OptionsTest, SavedValuesLoadBackUnchanged) {
  // Outer and double spaces, characters that XML must escape and a two-byte UTF-8 character: text
  // that a parser could trim, fold or misread.
  const char* kProfile = "  Ann &  <Bob> \xc3\xbc ";
  {
    // This master is gone before the next one loads, so the values checked below can come only
    // from the saved file.
    POptionsMaster master;
    master.LoadOptionDefs();
    master.SetOptionValue("LastProfile", kProfile, 0);
    master.SetOptionValue("ModelQuality", "low", 0);
    ASSERT_TRUE(master.SaveOptionsFile());
  }
  POptionsMaster master;
  master.LoadOptionDefs();
  EXPECT_EQ(Value(master, "LastProfile"), kProfile);
  EXPECT_EQ(Value(master, "ModelQuality"), "low");
}

}  // namespace
