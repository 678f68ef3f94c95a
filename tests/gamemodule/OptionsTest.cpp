// The options master: definitions from the data folder, the player's options file (first run,
// stored values, bad files) and the options applied as they are set.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "gamemodule/POptions.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "services/input/CDI.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"

namespace {

constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8" ?>
<OptionDefs>
  <node name="AudioVideo" type="OptionCategory">
    <OptionDefs>
      <node name="ModelQuality" type="OptionDef"><Options>low, med, high</Options><Default>high</Default></node>
      <node name="MusicVol" type="OptionDef"><Options>off, vol5</Options><Default>vol5</Default></node>
    </OptionDefs>
  </node>
  <node name="Controls" type="OptionCategory">
    <OptionDefs>
      <node name="Controls" type="OptionDef"><Options>mouse, gamepad</Options></node>
      <node name="LastProfile" type="OptionDef"><InMenu>0</InMenu></node>
    </OptionDefs>
  </node>
</OptionDefs>
)";

// Counts the options events it hears.
class OptionsEventLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter*) override {
    lodChanged += groupId == POptionsMaster::kOptionsEventGroup &&
                  eventId == POptionsMaster::kEventStaticLODChanged;
    return 0;
  }
  int lodChanged = 0;
};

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
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", save.c_str());
    m_file = save + "options.xml";
    g_PadPresent = 0;
  }
  void TearDown() override {
    g_SaveFolderPath[0] = '\0';
    SetDataRootPath("");
    GetSettings()->ResetToDefaults();
  }
  std::string ReadFile() const {
    std::ifstream in(m_file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string Value(POptionsMaster& master, const char* name) {
    POptionDef* def = master.FindOptionDef(name);
    return def != nullptr ? def->GetValue() : "(none)";
  }

  std::string m_file;
};

TEST_F(OptionsTest, AFirstRunAppliesTheDefaultsAndWritesEveryOption) {
  POptionsMaster master;
  master.LoadOptionDefs();
  ASSERT_EQ(master.GetCategories().GetCount(), 2);
  EXPECT_EQ(GetOptionsMaster(), &master);
  EXPECT_EQ(Value(master, "ModelQuality"), "high");
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.5f);
  // No pad: the controls follow the settings' mouse controls.
  EXPECT_EQ(Value(master, "Controls"), "mouse");
  EXPECT_EQ(ReadFile().find("<ModelQuality>high</ModelQuality>") != std::string::npos, true);
  EXPECT_NE(ReadFile().find("<LastProfile />"), std::string::npos) << ReadFile();
  EXPECT_TRUE(master.IsInitialized());
  master.LoadOptionDefs();  // once per master
  EXPECT_EQ(master.GetCategories().GetCount(), 2);
}

TEST_F(OptionsTest, StoredOptionsAreAppliedAndUnknownOrOverlongOnesIgnored) {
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
  ASSERT_EQ(master.GetStoredOptions().size(), 2u);
}

TEST_F(OptionsTest, AMalformedFileGivesTheDefaultsAndIsRewritten) {
  std::ofstream(m_file) << "<Options><ModelQuality>low</Model";
  POptionsMaster master;
  master.LoadOptionDefs();
  EXPECT_EQ(Value(master, "ModelQuality"), "high");
  EXPECT_NE(ReadFile().find("<ModelQuality>high</ModelQuality>"), std::string::npos);
}

TEST_F(OptionsTest, SettingAnOptionAppliesItOnlyWhenItChangesOrIsForced) {
  POptionsMaster master;
  master.LoadOptionDefs();
  OptionsEventLog log;
  master.RegisterEventGroupListener(POptionsMaster::kOptionsEventGroup, &log);

  EXPECT_EQ(master.SetOptionValue("ModelQuality", "med", 0), master.FindOptionDef("ModelQuality"));
  EXPECT_EQ(log.lodChanged, 1);
  EXPECT_FLOAT_EQ(PCharacter::GetCharacterLODDistance(), 150.0f);
  master.SetOptionValue("ModelQuality", "med", 0);  // unchanged: nothing at all
  EXPECT_EQ(log.lodChanged, 1);
  master.SetOptionValue("ModelQuality", "med", 1);  // forced: applied again
  EXPECT_EQ(log.lodChanged, 2);

  // "gamepad" without a pad becomes "mouse"; with one it is taken.
  master.SetOptionValue("Controls", "gamepad", 0);
  EXPECT_EQ(Value(master, "Controls"), "mouse");
  EXPECT_EQ(GetSettings()->GetInputControls(), 1);
  master.SetGamepadPresent(1);
  master.SetOptionValue("Controls", "gamepad", 0);
  EXPECT_EQ(Value(master, "Controls"), "gamepad");
  EXPECT_EQ(GetSettings()->GetInputControls(), 0);

  EXPECT_EQ(master.SetOptionValue("NoSuchOption", "x", 1), nullptr);

  // Revert to a snapshot.
  master.StoreInitialValues();
  master.SetOptionValue("ModelQuality", "low", 0);
  master.ApplyAllOptions();
  EXPECT_EQ(Value(master, "ModelQuality"), "med");
  master.DeregisterEventGroupListener(POptionsMaster::kOptionsEventGroup, &log);
}

}  // namespace
