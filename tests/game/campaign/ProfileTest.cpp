// Player profiles over a catalogue in a data folder of the test's own, with the game's game
// state held by the main group and the files in a save folder of the test's own: the records
// and their progress rules, the files and their faults, the keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "GameTypesOnce.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PDataPaths.h"
#include "core/PProfileCipher.h"
#include "core/PSafeFile.h"
#include "core/PackTestFiles.h"
#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "render/stream/PStream.h"
#include "game/campaign/PSocialHelper.h"
#include "game/frontend/PMainMenus.h"
#include "gamemodule/PMenuCharacter.h"
#include "game/frontend/PMenuLeaderboards.h"
#include "gfx/PRessourceMaster.h"
#include "scene/level/PMainGroup.h"
#include "services/steam/CSteamLeaderboards.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/SteamLayerFixture.h"
#include "engine/game/PAchievement.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace profiletest {

namespace fs = std::filesystem;

// The one campaign is called alpha and its cities stand in the list missions_alpha. The
// leaderboard tests expect the same word as a prefix, as in alpha_n1, so renaming it here changes
// those names too.
const char* kCampaigns = R"(<campaigns>
  <node name="alpha" type="OstrelCampaign"/>
</campaigns>)";

// north unlocks south by 2 stars; south unlocks east when every mission has a score; east is
// the last city.
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity">
    <Unlocked>1</Unlocked>
    <MissionsToUnlockNext>2</MissionsToUnlockNext>
    <Missions>
      <node name="n1" type="OstrelMission"><RankScores>300, 200</RankScores></node>
      <node name="n2" type="OstrelMission"><NumStarsToUnlock>1</NumStarsToUnlock></node>
    </Missions>
  </node>
  <node name="south" type="OstrelCity">
    <MissionsToUnlockNext>-1</MissionsToUnlockNext>
    <UnlockSpacebuckReward>500</UnlockSpacebuckReward>
    <Missions>
      <node name="s1" type="OstrelMission"/><node name="s2" type="OstrelMission"/>
    </Missions>
  </node>
  <node name="east" type="OstrelCity">
    <UnlockSpacebuckReward>700</UnlockSpacebuckReward>
    <Missions><node name="e1" type="OstrelMission"/></Missions>
  </node>
</missions_alpha>)";

// One record for each mission name of the catalogue, n1 to e1, and one named main. A mission added
// to the list above needs its record here as well.
const char* kLevelInfos = R"(<levelinfos>
  <node name="n1" type="LevelInfo"/><node name="n2" type="LevelInfo"/>
  <node name="s1" type="LevelInfo"/><node name="s2" type="LevelInfo"/>
  <node name="e1" type="LevelInfo"/><node name="main" type="LevelInfo"/>
</levelinfos>)";

// Counts the unlock events a profile throws.
class UnlockListener : public PDNode {
 public:
  // Adds one to the counter whose event id matches and returns 0. Group, sender and parameter are
  // ignored, so what is counted depends on which profile and ids the test registers it for.
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter*) override {
    cities += eventId == eOstrelMissionEvent::eCityUnlocked ? 1 : 0;
    missions += eventId == eOstrelMissionEvent::eMissionUnlocked ? 1 : 0;
    return 0;
  }
  int cities = 0;
  int missions = 0;
};

// The catalogue's lists in a data folder, the game's game state held by the main group and a
// save folder, for one test.
class CatalogueScope {
 public:
  // By the time this body runs the members below have already made the game folder and opened the
  // pack. The rest follows an order: types are registered before CreateNamed is called, the lists
  // are on disk before the state loads them, and the catalogue is initialised before the profile
  // manager, because a profile's city records are made from the catalogue.
  CatalogueScope() {
    RegisterGameTypesOnce();
    SetDataRootPath((m_game + "/Data/").c_str());
    fs::create_directories(m_game + "/Data/resources");
    fs::create_directories(m_saves);
    // The save folder is also a global character array. The size given to snprintf cuts a path
    // that is too long instead of running past the end.
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saves.c_str());
    WriteList("campaigns", kCampaigns);
    WriteList("missions_alpha", kMissionsAlpha);
    WriteList("levelinfos", kLevelInfos);
    // An empty root: the list can be opened but holds no entry. The test of old scores adds its
    // old city by hand instead.
    WriteList("missions_old", "<missions_old/>");
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->LoadLevelInfos();
    m_state->GetMissionManager().InitOnce(nullptr);
    // The folder is given before InitOnce, so whatever the manager reads or writes while it
    // initialises is in the test's own folder.
    m_state->GetProfileManager().SetSaveFolder(m_saves.c_str());
    m_state->GetProfileManager().InitOnce(nullptr);
  }
  // Undoes the process-wide changes made by the constructor or by a test body, so that the next
  // test starts from the same state even when this one stopped at a failed assertion.
  ~CatalogueScope() {
    // Minus one and null switch the write faults off, for the case that a test ended while one was
    // still set.
    SetSafeFileFaults(-1, nullptr);
    g_SaveFolderPath[0] = '\0';
    // The main group lets go of the state before it is deleted. In the other order the group would
    // for a moment hold a pointer to freed memory.
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    // Some tests set the platform target to 4. Left standing, that would make later profile
    // managers write enciphered files.
    GetSettings()->ResetToDefaults();
    SetDataRootPath(nullptr);
    ResetGlobalEventListeners();
  }
  // The destructor deletes m_state and resets globals, so a copy would delete the same state a
  // second time.
  CatalogueScope(const CatalogueScope&) = delete;
  CatalogueScope& operator=(const CatalogueScope&) = delete;

  // The name goes in without its extension. The lists land in media/config directly under m_dir,
  // beside the game folder and not inside it; the key test relies on that path when it looks for
  // stray files.
  void WriteList(const char* name, const char* text) {
    packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
  }
  // Makes the folder and hands its path back, so that a member initialiser can do both at once. It
  // is static and touches no member, as it runs while the object is still being built.
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }

  // Members are initialised in the order they are declared, and each one here builds on those
  // above: the game and save paths on the fresh folder, the pack on the game folder. Reordering
  // them would read strings not yet constructed. The save path ends in a slash because the tests
  // append file names to it directly.
  std::string m_dir = testenv::FreshDir();
  std::string m_game = Made(m_dir + "/game");
  std::string m_saves = m_dir + "/saves/";
  testenv::ScopedPack m_pack{m_game};
  // Owned by this scope: created in the constructor's body and deleted in the destructor, after
  // the main group has been detached.
  POstrelGameState* m_state = nullptr;
};

// The scope is a plain member, so a fresh catalogue, game state and save folder exist before each
// test body and go away after it. The accessors go through the scope's state, the same one the
// main group holds.
class ProfileTest : public ::testing::Test {
 protected:
  POstrelMissionManager& Catalogue() { return m_scope.m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_scope.m_state->GetProfileManager(); }
  POstrelMission* Mission(const char* name) { return Catalogue().FindMissionByName(name); }
  // The bytes of a file in the save folder, by name with extension. Going to the disk lets a test
  // check what was written and not what the manager has in memory.
  std::string Saved(const std::string& name) const { return packtest::ReadText(m_saves + name); }

  CatalogueScope m_scope;
  const std::string& m_dir = m_scope.m_dir;
  const std::string& m_saves = m_scope.m_saves;
};

// A second manager reading the same save folder (the first one stays the global).
struct Reader {
  // Sets the folder and nothing more. The manager starts without profiles, so a test has to call
  // ReadProfile or LoadAll, and what it then finds can only have come from the files.
  explicit Reader(const std::string& folder) { manager.SetSaveFolder(folder.c_str()); }
  PKWProfileManager manager;
};

// The profile as the text a save would write in this code page. Comparing two such texts compares
// all the written fields at once. A failed conversion is recorded, but the test goes on with
// whatever text there is.
std::string XmlOf(PKWProfile& profile) {
  std::string text;
  EXPECT_TRUE(PKWProfileManager::ProfileToXml(profile, "windows-1252", text));
  return text;
}

// Builds placements that differ in item type, 7 and 8, and in z, 0 and -3.25, so a mix-up of their
// order shows. The rotation has length one (0.36 + 0.64), and the position values are exact in
// binary. The caller takes the level and puts it in a profile's list.
PCustomItemLevel* LevelOfTwoPlacements() {
  auto* level = static_cast<PCustomItemLevel*>(PCustomItemLevel::CreateNamed("Level 2"));
  for (int i = 0; i < 2; ++i) {
    auto* placement =
        static_cast<PActionItemPlacementInfo*>(PActionItemPlacementInfo::CreateNamed(""));
    placement->SetItemType(7 + i);
    placement->SetPosition({1.5f, 2.0f, -3.25f * float(i)});
    placement->SetRotation({0.0f, 0.6f, 0.0f, 0.8f});
    level->GetPlacementInfo().Add(placement);
  }
  return level;
}

// The typed name lives on in two forms: the key, without the blank, names the file, the root
// element and the record, while the profile name keeps the text as typed. One level is empty and
// one is filled, to cover both ways a nested list is written.
TEST_F(ProfileTest, BigBobIsWrittenUnderItsKeyAndReadsBackEqual) {
  PKWProfile* bob = Profiles().CreateProfile("Big Bob", "Big Bob");
  EXPECT_STREQ(bob->GetName(), "BigBob");
  EXPECT_STREQ(bob->GetProfileName(), "Big Bob");
  bob->GetCustomItemLevels().Add(
      static_cast<PCustomItemLevel*>(PCustomItemLevel::CreateNamed("Level 1")));
  bob->GetCustomItemLevels().Add(LevelOfTwoPlacements());
  bob->AddSpacebucks(1234);
  // SaveProfile gives 1 when the file was written and 0 when it was not, as the test of cut-off
  // writes shows.
  ASSERT_EQ(Profiles().SaveProfile(bob), 1);

  TiXmlDocument file;
  ASSERT_TRUE(file.LoadFile((m_saves + "BigBob.xml").c_str()));
  TiXmlElement* root = file.RootElement();
  EXPECT_STREQ(root->Value(), "BigBob");
  TiXmlElement* node = root->FirstChildElement();
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->Value(), "node");
  EXPECT_STREQ(node->Attribute("type"), "KWProfile");
  EXPECT_STREQ(node->Attribute("name"), "BigBob");
  const std::string text = Saved("BigBob.xml");
  EXPECT_NE(text.find("encoding=\"windows-1252\""), std::string::npos) << text;
  // The tags are searched without their closing bracket, so that both an opening tag and a
  // self-closed one would be found.
  for (const char* absent : {"<Stats", "<Items", "<UnlockedUnlockables", "<MissionScores"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " is empty and left out";
  }
  EXPECT_NE(Saved("profiles.xml").find("<Profiles>BigBob</Profiles>"), std::string::npos);

  // A second manager has to take the profile from the file. Asking the first one would return the
  // object it still holds, and nothing would be learned about reading.
  Reader reader(m_saves);
  ASSERT_TRUE(reader.manager.ReadProfile("BigBob"));
  PKWProfile* again = reader.manager.FindProfile("BigBob");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(XmlOf(*again), XmlOf(*bob));
  ASSERT_EQ(again->GetCustomItemLevels().GetCount(), 2);
  EXPECT_EQ(again->GetCustomItemLevels()[0]->GetPlacementInfo().GetCount(), 0);
  EXPECT_EQ(text.find("<PlacementInfo />"), std::string::npos) << "an empty level has none";
  PCustomItemLevel* level = again->GetCustomItemLevels()[1];
  ASSERT_EQ(level->GetPlacementInfo().GetCount(), 2);
  PStream stream;
  for (PActionItemPlacementInfo* placement : level->GetPlacementInfo()) {
    EXPECT_EQ(placement->GetAttributesSize(&stream), 32);
  }
  EXPECT_EQ(level->GetPlacementInfo()[1]->GetItemType(), 8);
  EXPECT_FLOAT_EQ(level->GetPlacementInfo()[1]->GetPosition().z, -3.25f);
  EXPECT_FLOAT_EQ(level->GetPlacementInfo()[0]->GetRotation().w, 0.8f);
  EXPECT_EQ(again->GetSpacebucks(), 1234);
}

// The root is called Anything, yet the record is read, so a root that differs from the key is
// accepted. Saving then writes the key as root, which the script's first line shows as Hand.
TEST_F(ProfileTest, AHandWrittenFileLoadsAndOursParsesToThePartsTree) {
  // Written by hand from the file format's text: no version, lists with ", ".
  packtest::WriteText(m_saves + "Hand.xml",
                      R"(<?xml version="1.0" encoding="windows-1252" standalone="yes" ?>
<Anything>
  <node name="Hand" type="KWProfile">
    <ProfileName>Zo&#235; &amp; &#322;ukasz</ProfileName>
    <TimeStamp>-5</TimeStamp>
    <Spacebucks>42</Spacebucks>
    <UnlockedExtras>GiveDiscount, IncreaseCollectSpeed</UnlockedExtras>
    <CityData>
      <node name="north" type="KWProfileCityData">
        <Unlocked>1</Unlocked>
        <MissionData>
          <node name="n1" type="KWProfileMissionData"><MissionScore>250</MissionScore></node>
        </MissionData>
      </node>
    </CityData>
    <Preferences>
      <node name="" type="KWProfilePreferences">
        <TutorialMessagesDisplayed>1, 0, 1</TutorialMessagesDisplayed>
        <LastCampaign>alpha</LastCampaign>
      </node>
    </Preferences>
    <Stats><node name="DriveTime" type="KWProfileStat"><Value>2.500000</Value></node></Stats>
  </node>
</Anything>)");
  Reader reader(m_saves);
  ASSERT_TRUE(reader.manager.ReadProfile("Hand"));
  PKWProfile* hand = reader.manager.FindProfile("Hand");
  // The character references come out as UTF-8: 235 becomes the bytes C3 AB and 322 becomes C5 82.
  // In memory a name is UTF-8 whatever code page the file has.
  EXPECT_STREQ(hand->GetProfileName(), "Zo\xC3\xAB & \xC5\x82ukasz");
  EXPECT_EQ(hand->GetSpacebucks(), 42);
  EXPECT_EQ(hand->GetUnlockedExtras().GetCount(), 3) << "two extras and the credit marker";
  EXPECT_EQ(hand->GetTimeStamp(), -5);
  ASSERT_NE(hand->FindCityData("north"), nullptr);
  EXPECT_EQ(hand->FindCityData("north")->FindMissionData("n1")->GetMissionScore(), 250);
  EXPECT_EQ(hand->GetPreferences().GetTutorialMessagesDisplayed().GetCount(), 3);
  EXPECT_FLOAT_EQ(hand->GetStat("DriveTime"), 2.5f);
  ASSERT_EQ(reader.manager.SaveProfile(hand), 1);

  // Python's XML reader gives the element tree: root, node, attributes in order, the name in
  // the code page with 'ł' as a character reference.
  const std::string script = m_dir + "/tree.py";
  packtest::WriteText(script, R"(import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
n = r[0]
print(r.tag, n.tag, n.get('type'), n.get('name'))
print(' '.join(c.tag for c in n))
print(n.find('ProfileName').text)
print(n.find('CityData')[0].get('type'), n.find('CityData')[0].find('MissionData')[0].find('MissionScore').text)
print(n.find('Preferences')[0].get('type'), n.find('Preferences')[0].find('TutorialMessagesDisplayed').text)
)");
  std::string out;
  // popen passes the line to a shell, which splits it at blanks, so the test folder's path must
  // have none. The interpreter has to be at this fixed path.
  const std::string command = "/usr/bin/python3 " + script + " " + m_saves + "Hand.xml";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  // Each call takes at most 511 characters, and a longer line simply arrives in pieces that are
  // joined again here.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  // The script's exit status. An exception in Python, such as a missing element, ends it with a
  // status other than 0, so a parse failure shows here as well as in the text below.
  EXPECT_EQ(pclose(pipe), 0);
  // The second line names the children in the order they are saved, with the empty lists missing.
  // The name is compared after the XML reader has decoded it, so this shows that the declared
  // encoding and the bytes agree.
  EXPECT_EQ(out,
            "Hand node KWProfile Hand\n"
            "ProfileName TimeStamp Spacebucks UnlockedExtras CityData Preferences Stats\n"
            "Zo\xC3\xAB & \xC5\x82ukasz\n"
            "KWProfileCityData 250\n"
            "KWProfilePreferences 1, 0, 1\n");
  // The raw bytes behind that name: ë exists in windows-1252 and is the single byte EB, while ł
  // has no place there and stays the reference 322.
  const std::string text = Saved("Hand.xml");
  EXPECT_NE(text.find("Zo\xEB &amp; &#322;ukasz"), std::string::npos) << text;
}

// Target 4 turns on enciphering and the .pre extension. The cipher works on blocks of 16 bytes, so
// the text is filled up with zero bytes: 100 bytes of XML would give a file of 112 with 12 zeros,
// while 96 bytes would stay 96.
TEST_F(ProfileTest, OnATouchTargetThePreFileIsTheEncipheredXmlPaddedToSixteen) {
  GetSettings()->SetPlatformTarget(4);
  PKWProfileManager touch;
  touch.SetSaveFolder(m_saves.c_str());
  ASSERT_TRUE(touch.IsEncrypted());
  PKWProfile* profile = touch.CreateProfile("dummy", "dummy");
  ASSERT_EQ(touch.SaveProfile(profile), 1);
  const std::string cipher = Saved("dummy.pre");
  ASSERT_FALSE(cipher.empty());
  EXPECT_EQ(cipher.size() % 16, 0u);
  int length = int(cipher.size());
  // The buffer belongs to the caller and is released with std::free. It is copied into a string
  // first, and the check for null comes before that copy, which would read through the pointer.
  unsigned char* plain = DecryptProfileBuffer(cipher.data(), length);
  ASSERT_NE(plain, nullptr);
  const std::string xml = XmlOf(*profile);
  const std::string deciphered(reinterpret_cast<char*>(plain), std::size_t(length));
  std::free(plain);
  // The text and its padding are compared apart, so a failure tells whether the deciphered content
  // or only the filling is wrong.
  EXPECT_EQ(deciphered.substr(0, xml.size()), xml);
  EXPECT_EQ(deciphered.substr(xml.size()), std::string(cipher.size() - xml.size(), '\0'));
  EXPECT_LT(cipher.size() - xml.size(), 16u);
  EXPECT_FALSE(fs::exists(m_saves + "dummy.xml")) << "no plain copy";
  EXPECT_EQ(Saved("profiles.xml").find("dummy"), std::string::npos) << "the list is the PC's";

  // The list file does not name dummy, so on this target LoadAll has to find the profile by its
  // file in the folder.
  PKWProfileManager again;
  again.SetSaveFolder(m_saves.c_str());
  again.LoadAll();
  ASSERT_NE(again.FindProfile("dummy"), nullptr);
}

TEST_F(ProfileTest, PerksReadFromTheExtrasAndAreAbsentOnACustomLevel) {
  struct Case {
    std::vector<const char*> extras;
    float discount;
    int combo;
    float speed;
    float radius;
  };
  // The first row holds the values without any extra. The two discounts do not multiply: with
  // both, the factor is 0.7 and not 0.8 times 0.7, which would be 0.56.
  const Case cases[] = {
      {{}, 1.0f, 3, 75.0f, 17.0f},
      {{"GiveDiscount"}, 0.8f, 3, 75.0f, 17.0f},
      {{"GiveDiscount", "GiveBigDiscount"}, 0.7f, 3, 75.0f, 17.0f},
      {{"IncreaseComboMultiplier", "IncreaseCollectSpeed", "IncreaseCollectRadius"},
       1.0f,
       4,
       100.0f,
       25.0f},
  };
  for (const Case& c : cases) {
    // Built without the manager, so the extras hold just what is added here and their count can be
    // compared with the case's.
    PKWProfile profile;
    for (const char* extra : c.extras) {
      profile.AddUnlockedExtra(extra);
      profile.AddUnlockedExtra(extra);
    }
    EXPECT_EQ(profile.GetUnlockedExtras().GetCount(), int(c.extras.size())) << "no repeats";
    EXPECT_FLOAT_EQ(profile.GetDiscountFactor(), c.discount);
    EXPECT_EQ(profile.GetMaxComboMultiplier(), c.combo);
    EXPECT_FLOAT_EQ(profile.GetCollectSpeed(), c.speed);
    EXPECT_FLOAT_EQ(profile.GetCollectRadius(), c.radius);
  }
  // On a custom level every perk is absent.
  PDNode record;
  POstrelMission* mission = Mission("n1");
  // A mission that carries a level record counts as a custom level once it is the current one. The
  // getters look at the current mission, so the profile itself needs no change.
  mission->SetLevelRecord(&record);
  Catalogue().SetCurrMission(mission);
  PKWProfile profile;
  for (const char* extra : cases[3].extras) {
    profile.AddUnlockedExtra(extra);
  }
  // Together with the three extras of the last case, each of the four getters now has something to
  // hold back; without this one the discount would be 1.0 anyway.
  profile.AddUnlockedExtra("GiveBigDiscount");
  EXPECT_FLOAT_EQ(profile.GetDiscountFactor(), 1.0f);
  EXPECT_EQ(profile.GetMaxComboMultiplier(), 3);
  EXPECT_FLOAT_EQ(profile.GetCollectSpeed(), 75.0f);
  EXPECT_FLOAT_EQ(profile.GetCollectRadius(), 17.0f);
  Catalogue().SetCurrMission(nullptr);
  // The record is a local of this test while the mission lives on until the scope is torn down, so
  // the pointer has to be taken out before the record goes.
  mission->SetLevelRecord(nullptr);
}

// Feeds scores in one after another and checks the stored score, both cities, the events and the
// money after each. The listener is registered after the profile has become current, so unlocks
// made by that step are not counted.
TEST_F(ProfileTest, ScoresUnlockCitiesByTheirRulesAndAnnounceEachUnlockOnce) {
  PKWProfile* profile = Profiles().CreateProfile("p", "p");
  Profiles().SetCurrentProfile(profile);
  UnlockListener listener;
  profile->RegisterEventIdListener(eOstrelMissionEvent::eCityUnlocked, &listener);
  profile->RegisterEventIdListener(eOstrelMissionEvent::eMissionUnlocked, &listener);
  PKWProfileCityData* south = profile->FindCityData("south");
  PKWProfileCityData* east = profile->FindCityData("east");
  ASSERT_NE(south, nullptr);
  ASSERT_FALSE(south->GetUnlocked());
  // Rewards are measured against this amount, so the test does not depend on what a new profile
  // starts with.
  const int bucks = profile->GetSpacebucks();

  // n1 at 250: rank 1, two stars, which north needs: south unlocks once with its reward.
  struct Step {
    const char* mission;
    int score;
    int stored;
    bool southUnlocked;
    bool eastUnlocked;
    int cityEvents;
    int reward;
  };
  // The rows build on each other and cannot be reordered. With rank scores 300 and 200, n1 earns
  // one star at 150, two at 250 and three at 400. The last column is the sum so far: 500 for
  // south, then 500 + 700 = 1200 once east has opened.
  const Step steps[] = {
      {"n1", 150, 150, false, false, 0, 0},   // rank 2: one star
      {"n1", 150, 150, false, false, 0, 0},   // equal: nothing stored
      {"n1", 250, 250, true, false, 1, 500},  // two stars
      {"n1", 400, 400, true, false, 1, 500},  // better again: south stays, no second reward
      {"s1", 10, 10, true, false, 1, 500},    // -1: s2 has no score yet
      {"s2", 10, 10, true, true, 2, 1200},    // every mission scored: east
      {"e1", 99, 99, true, true, 2, 1200},    // the last city unlocks nothing
      {"e1", 1, 99, true, true, 2, 1200},     // lower: nothing
  };
  for (const Step& step : steps) {
    profile->SetMissionScore(Mission(step.mission), step.score);
    SCOPED_TRACE(std::string(step.mission) + " " + std::to_string(step.score));
    EXPECT_EQ(profile->GetMissionScore(Mission(step.mission)), step.stored);
    EXPECT_EQ(south->GetUnlocked() != 0, step.southUnlocked);
    EXPECT_EQ(east->GetUnlocked() != 0, step.eastUnlocked);
    EXPECT_EQ(listener.cities, step.cityEvents);
    EXPECT_EQ(profile->GetSpacebucks() - bucks, step.reward);
  }
  // East has been unlocked by now too, yet south is returned: the search gives one city at a time,
  // the earlier in the list first.
  EXPECT_EQ(profile->FindNewlyUnlockedCity(), south) << "its unlocking was not shown yet";
  // Each mission of an unlocked city is announced once: n2, s1, s2, e1 (n1 was unlocked when
  // the profile became current).
  EXPECT_EQ(listener.missions, 4);
  EXPECT_TRUE(Mission("n2")->GetUnlocked()) << "north's stars reach its one star";
  EXPECT_TRUE(Mission("e1")->IsUnlocked());
  EXPECT_FALSE(Mission("e1")->HasNoScore());
  // All three stars come from n1 at 400; n2 has no score and adds none.
  EXPECT_EQ(profile->GetCityStars("north"), 3);
  EXPECT_TRUE(profile->AreAllMissionsCompleted() == false) << "n2 has no score";
  // The listener is a local and the profile outlives it, so the profile must not keep a pointer to
  // it when the test returns.
  profile->DeregisterEventGroupListenerFromAll(&listener);
  profile->DeregisterEventIdListener(eOstrelMissionEvent::eCityUnlocked, &listener);
  profile->DeregisterEventIdListener(eOstrelMissionEvent::eMissionUnlocked, &listener);
}

// Old scores are matched by position with the old city's missions, and those by name with today's.
// Position 1 is n2 with 70, which goes to n2 in north. Position 0 is x with 5, which no city has
// any more, so that score goes nowhere.
TEST_F(ProfileTest, SynchronisingSeedsOldScoresKeepsTheOrderAndCreditsScoresOnce) {
  // An older city definition held n2 second; the profile still has that city's score list.
  auto* old = static_cast<POstrelCity*>(POstrelCity::CreateNamed("oldnorth"));
  old->GetMissions().Add(static_cast<POstrelMission*>(POstrelMission::CreateNamed("x")));
  old->GetMissions().Add(static_cast<POstrelMission*>(POstrelMission::CreateNamed("n2")));
  Profiles().GetOldCities().Add(old);
  // Created directly and not through the manager, so that its only city record is the old one when
  // InitProfile runs.
  auto* profile = static_cast<PKWProfile*>(PKWProfile::CreateNamed("p"));
  auto* oldRecord = static_cast<PKWProfileCityData*>(PKWProfileCityData::CreateNamed("oldnorth"));
  oldRecord->GetMissionScores().Add(5);
  oldRecord->GetMissionScores().Add(70);
  profile->GetCityData().Add(oldRecord);
  Profiles().InitProfile(*profile);

  // Three cities of the catalogue and the old one. The old record was added first but ends last:
  // the catalogue's cities come first, in its order, and records it does not know follow.
  ASSERT_EQ(profile->GetCityData().GetCount(), 4);
  const char* order[] = {"north", "south", "east", "oldnorth"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(profile->GetCityData()[i]->GetName(), order[i]);
    EXPECT_EQ(profile->GetCityData()[i]->GetMissionScores().GetCount(), 0) << "emptied";
  }
  PKWProfileCityData* north = profile->GetCityData()[0];
  ASSERT_EQ(north->GetMissionData().GetCount(), 2);
  EXPECT_STREQ(north->GetMissionData()[1]->GetName(), "n2");
  EXPECT_EQ(north->GetMissionData()[1]->GetMissionScore(), 70);
  EXPECT_STREQ(profile->GetCityData()[1]->GetMissionData()[1]->GetName(), "s2");
  EXPECT_EQ(profile->GetSpacebucks(), 70) << "the scores, credited";

  ASSERT_TRUE(profile->SpendSpacebucks(70));
  EXPECT_FALSE(profile->SpendSpacebucks(1));
  // The 70 still stands in the mission data, so a credit worked out afresh at each run would pay
  // again. The balance staying at 0 shows that the credit is remembered and not inferred from an
  // empty purse.
  Profiles().InitProfile(*profile);
  EXPECT_EQ(profile->GetSpacebucks(), 0) << "spending everything does not bring them back";
  // This profile was never handed to the manager, so the test deletes it.
  delete profile;
}

// Writes whose bytes stop at n, or that stop before the rename (as a crash would), leave the
// old file loadable.
bool StopBeforeRename(const char*) { return false; }

// Checks two ways for a save to stop: bytes that run out at some point in the write, and a write
// that is complete but not yet renamed over the old file. In both the old file has to stay as it
// was, byte for byte.
TEST_F(ProfileTest, AWriteThatFailsOrIsCutOffLeavesTheOldFileLoadable) {
  PKWProfile* profile = Profiles().CreateProfile("p", "p");
  profile->SetSpacebucks(111);
  ASSERT_EQ(Profiles().SaveProfile(profile), 1);
  const std::string before = Saved("p.xml");
  profile->SetSpacebucks(222);
  // From nothing written at all to all but the last byte. The amounts 111 and 222 have the same
  // number of digits, so the old size serves as a measure for the new text.
  for (long n : {0L, 1L, 100L, long(before.size()) - 1}) {
    // The first argument is the number of bytes after which writing fails, the second a function
    // asked before the rename. It is switched off again before the file is compared and the next
    // length is tried.
    SetSafeFileFaults(n, nullptr);
    EXPECT_EQ(Profiles().SaveProfile(profile), 0) << n;
    SetSafeFileFaults(-1, nullptr);
    EXPECT_EQ(Saved("p.xml"), before) << n;
  }
  SetSafeFileFaults(-1, &StopBeforeRename);
  Profiles().SaveAll();
  SetSafeFileFaults(-1, nullptr);
  Reader reader(m_saves);
  reader.manager.LoadAll();
  ASSERT_NE(reader.manager.FindProfile("p"), nullptr);
  // 111 is the amount of the last save that went through; 222 existed only in memory.
  EXPECT_EQ(reader.manager.FindProfile("p")->GetSpacebucks(), 111);
}

TEST_F(ProfileTest, KeysFromAnyTextStayInTheSaveFolder) {
  struct Case {
    const char* typed;
    const char* key;
  };
  // The order matters, as each profile stays and takes its key. Slashes, dots, commas and blanks
  // are dropped; a comma would split the entry in the list file. A key already taken gets a number
  // from 2 on. The key is also the XML root, and an element name cannot begin with a digit or a
  // hyphen, hence the underscore.
  const Case cases[] = {{"../x", "x"},          {"a,b", "ab"},   {"a/b", "ab2"},
                        {"1337", "_1337"},      {"", "Profile"}, {"Big Bob", "BigBob"},
                        {"Big Bob", "BigBob2"}, {"-x", "_-x"}};
  for (const Case& c : cases) {
    PKWProfile* profile = Profiles().CreateProfile(c.typed, c.typed);
    EXPECT_STREQ(profile->GetName(), c.key) << c.typed;
    // Creating a profile already writes its file; no save is called here.
    EXPECT_TRUE(fs::exists(m_saves + c.key + ".xml")) << c.key;
  }
  // A key that is too long is treated in two ways: the check refuses it, while making a key from
  // such a text cuts it to the limit.
  EXPECT_FALSE(PKWProfileManager::IsValidKey(std::string(65, 'k').c_str()));
  PString longKey;
  ASSERT_TRUE(PKWProfileManager::MakeKey(std::string(100, 'k').c_str(), longKey));
  EXPECT_EQ(longKey.GetLength(), PKWProfileManager::kMaxKeyBytes);
  std::vector<std::string> files;
  // Walks the whole test folder, since a key that kept its ../ would put a file one level above
  // the saves. parent_path has no slash at its end, so one is added to compare it with the save
  // path.
  for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
    if (entry.path().extension() == ".xml" &&
        entry.path().parent_path().string() + "/" != m_saves) {
      files.push_back(entry.path().string());
    }
  }
  for (const std::string& file : files) {
    EXPECT_NE(file.find("/media/config/"), std::string::npos) << file << " is outside";
  }
  TiXmlDocument list;
  ASSERT_TRUE(list.LoadFile((m_saves + "profiles.xml").c_str()));
  EXPECT_STREQ(list.RootElement()->GetText(), "x,ab,ab2,_1337,Profile,BigBob,BigBob2,_-x")
      << "a,b and a/b give ab; the second is numbered";

  // Deleting removes the file and the profile stops being current.
  PKWProfile* bob = Profiles().FindProfile("BigBob");
  // Made current first, so that the check after deleting shows the manager letting go of a pointer
  // to a deleted profile.
  Profiles().SetCurrentProfile(bob);
  // A file in the other format under the same key. Deleting has to remove both, or the profile
  // could come back from the one left behind.
  packtest::WriteText(m_saves + "BigBob.pre", "old");
  EXPECT_EQ(Profiles().DeleteProfile(bob), 1);
  EXPECT_FALSE(fs::exists(m_saves + "BigBob.xml"));
  EXPECT_FALSE(fs::exists(m_saves + "BigBob.pre"));
  EXPECT_EQ(Profiles().GetCurrentProfile(), nullptr);
  EXPECT_EQ(Profiles().FindProfile("BigBob"), nullptr);

  // A list naming keys that break the rule reads only the valid ones.
  packtest::WriteText(m_saves + "profiles.xml", "<Profiles>../x, x,a/b</Profiles>");
  Reader reader(m_saves);
  reader.manager.LoadAll();
  // Of the three entries, ../x and a/b are not valid keys. The blank before x is skipped, and
  // x.xml is still there from above.
  EXPECT_EQ(reader.manager.GetProfiles().GetCount(), 1);
}

TEST_F(ProfileTest, ProfileFilesHoldOnlyProfileRecordsWithinBounds) {
  // In order: a record of another type, a stat record in the city list, a record nested inside a
  // plain value, a root that is never closed, and no text at all. Each has to give null and not a
  // half-filled profile.
  const char* refused[] = {
      R"(<r><node name="p" type="LevelInfo"/></r>)",
      R"(<r><node name="p" type="KWProfile"><CityData><node type="KWProfileStat"/></CityData></node></r>)",
      R"(<r><node name="p" type="KWProfile"><Stats><node type="KWProfileStat"><Value><node type="KWProfileStat"/></Value></node></Stats></node></r>)",
      "<r>",
      "",
  };
  for (const char* text : refused) {
    PKWProfile* profile = PKWProfileManager::ProfileFromXml(text, std::strlen(text), "test");
    EXPECT_EQ(profile, nullptr) << text;
    // Does nothing in the expected case, where the pointer is null, and frees the profile if one
    // was made after all.
    delete profile;
  }
  // Twenty elements inside each other, each closed again. The XML is well formed, so this one is
  // turned away by the reader's own bounds and not by a syntax error.
  std::string deep = R"(<r><node name="p" type="KWProfile">)";
  for (int i = 0; i < 20; ++i) {
    deep += "<a>";
  }
  for (int i = 0; i < 20; ++i) {
    deep += "</a>";
  }
  deep += "</node></r>";
  EXPECT_EQ(PKWProfileManager::ProfileFromXml(deep.data(), deep.size(), "deep"), nullptr);
}

TEST_F(ProfileTest, AProfileWithoutAKeyIsReadUnderItsFileAndWritesBackReadable) {
  // No name attribute, a byte that is no UTF-8 and a control character in a list: read,
  // saved, read again.
  packtest::WriteText(m_saves + "Nameless.xml",
                      "<Nameless><node type=\"KWProfile\"><ProfileName>N\xFF</ProfileName>"
                      "<UnlockedExtras>e1, e\x14, e3</UnlockedExtras></node></Nameless>");
  const std::string bytes = Saved("Nameless.xml");
  std::string text;
  // Read from bytes alone there is no file name to take a key from, so the profile stays unnamed.
  // Writing it is refused, because the key is the name of the root element.
  PKWProfile* unnamed = PKWProfileManager::ProfileFromXml(bytes.data(), bytes.size(), "nameless");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_FALSE(PKWProfileManager::ProfileToXml(*unnamed, "windows-1252", text))
      << "a root named after no key would not read";
  delete unnamed;

  // The same bytes read through the manager get their key from the file's name, and from then on
  // the profile can be saved.
  Reader reader(m_saves);
  ASSERT_TRUE(reader.manager.ReadProfile("Nameless"));
  PKWProfile* profile = reader.manager.FindProfile("Nameless");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(reader.manager.SaveProfile(profile), 1);
  Reader again(m_saves);
  ASSERT_TRUE(again.manager.ReadProfile("Nameless"));
  PKWProfile* back = again.manager.FindProfile("Nameless");
  ASSERT_NE(back, nullptr);
  // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, which is EF BF BD. The second
  // read gives the same name, so the replacement survives the trip through the file.
  EXPECT_STREQ(profile->GetProfileName(), "N\xEF\xBF\xBD");
  EXPECT_STREQ(back->GetProfileName(), profile->GetProfileName());
  // The two counts are compared with each other and not with a number: the test asks that the list
  // stays the same through a save, not what becomes of the entry with the control character.
  EXPECT_EQ(back->GetUnlockedExtras().GetCount(), profile->GetUnlockedExtras().GetCount());
}

// The gateway and the cloud copies over the Steam layer started on the local service.
class GatewayTest : public SteamLayerTest {
 protected:
  // The Steam layer has to run before the catalogue is set up, because the profile manager reads
  // and writes cloud copies through it. The gateway's state is static and is cleared, so no
  // sign-in is left over from another test.
  void SetUp() override {
    SteamLayerTest::SetUp();
    Start();
    Frame();
    PSocialHelper::ResetState();
    m_scope = std::make_unique<CatalogueScope>();
  }
  // The reverse of SetUp: the game state goes while the Steam layer is still running, and the base
  // class shuts that down last.
  void TearDown() override {
    m_scope.reset();
    PSocialHelper::ResetState();
    SteamLayerTest::TearDown();
  }
  POstrelMissionManager& Catalogue() { return m_scope->m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_scope->m_state->GetProfileManager(); }
  // A pointer and not a plain member as in ProfileTest, so that the scope can be built after Steam
  // has started and destroyed before it ends.
  std::unique_ptr<CatalogueScope> m_scope;
};

TEST_F(GatewayTest, ReportsCountOnlyWhenSignedInDuringAMissionOfTheGame) {
  // The second argument is force. Signing in takes effect only once social is available, and a
  // state already set is changed again only with force. That is why the forced call further down
  // can sign out where the one here cannot.
  PSocialHelper::SetSignedIn(true, false);
  EXPECT_FALSE(PSocialHelper::IsSignedIn()) << "social is not available yet";
  PSocialHelper::SetSocialAvailable(true);
  PSocialHelper::SetSignedIn(true, false);
  PSocialHelper::SetSignedIn(false, false);
  EXPECT_TRUE(PSocialHelper::IsSignedIn()) << "a second set without force changes nothing";
  PSocialHelper::IncrementStat("GrilledCows", 1);
  EXPECT_EQ(Stored("GrilledCows"), 0) << "no current mission";

  // Starting a mission by name also makes a profile current. The reports below need the mission,
  // as the increment before it had no effect.
  Catalogue().SetCurrMissionByName("n1");
  ASSERT_NE(Profiles().GetCurrentProfile(), nullptr) << "the mission start selects one";
  PSocialHelper::IncrementStat("GrilledCows", 2);
  EXPECT_EQ(Stored("GrilledCows"), 2);
  PSocialHelper::SetStatFloat("DriveTime", 5.0f);
  PSocialHelper::SetStatFloat("DriveTime", 2.0f);
  EXPECT_FLOAT_EQ(StoredFloat("DriveTime"), 5.0f) << "a float statistic keeps its maximum";
  PSocialHelper::UnlockAchievement(22, false);
  PSocialHelper::UnlockAchievement(PSocialHelper::GetAchievementId("AirIII"), true);
  EXPECT_FALSE(Achieved("ACH_CARJUMP"));
  EXPECT_FALSE(Achieved("ACH_CARJUMP3"));
  // Names are matched with their case: Barbeque has an id, while barbeque gives the value for
  // none.
  PSocialHelper::UnlockAchievement(PSocialHelper::GetAchievementId("Barbeque"), false);
  EXPECT_TRUE(Achieved("ACH_BARBEQUE"));
  EXPECT_EQ(PSocialHelper::GetAchievementId("barbeque"), PSocialHelper::kNoAchievement);

  // Force really signs out. After that, the ordinary unlock of 4 is dropped, while the one of 36,
  // which passes true, still arrives.
  PSocialHelper::SetSignedIn(false, true);
  PSocialHelper::UnlockAchievement(4, false);
  PSocialHelper::UnlockAchievement(36, true);
  EXPECT_FALSE(Achieved("ACH_CHEF"));
  EXPECT_TRUE(Achieved("ACH_PLAY_PUBLISHED_LEVEL")) << "forced while signed out";
}

TEST_F(GatewayTest, OffThePcStatisticsStayInTheProfileAndUnlockByThreshold) {
  GetSettings()->SetPlatformTarget(4);
  // The record ties the achievement to a statistic and a threshold: two cows leave it locked, and
  // one more makes 3, which is enough, so reaching the number counts and it need not be passed.
  auto* record = static_cast<PAchievement*>(PAchievement::CreateNamed("Chef"));
  record->SetStatsName("GrilledCows");
  record->SetUnlockCounter(3.0f);
  m_scope->m_state->GetAchievements().Add(record);
  PSocialHelper::SetSocialAvailable(true);
  PSocialHelper::SetSignedIn(true, false);
  Catalogue().SetCurrMissionByName("n1");
  PKWProfile* profile = Profiles().GetCurrentProfile();
  ASSERT_NE(profile, nullptr);
  PSocialHelper::IncrementStat("GrilledCows", 2);
  EXPECT_FALSE(Achieved("ACH_CHEF")) << "below the threshold";
  PSocialHelper::IncrementStat("GrilledCows", 1);
  EXPECT_TRUE(Achieved("ACH_CHEF"));
  // The count lives in the profile on this target. The achievement still goes to the service, but
  // the statistic does not.
  EXPECT_FLOAT_EQ(profile->GetStat("GrilledCows"), 3.0f);
  EXPECT_EQ(Stored("GrilledCows"), 0) << "nothing went to the Steam statistics";
}

TEST_F(GatewayTest, SixteenLeaderboardsAtMostAndOnlyTheLocalNameIsStyled) {
  std::vector<ILeaderboardAPI*> boards;
  for (int i = 0; i < PSocialHelper::kMaxLeaderboards; ++i) {
    boards.push_back(PSocialHelper::CreateLeaderboard());
    ASSERT_NE(boards.back(), nullptr) << i;
  }
  EXPECT_EQ(PSocialHelper::CreateLeaderboard(), nullptr) << "the seventeenth";
  EXPECT_TRUE(boards[0]->IsServiceAvailable());
  // Frees one slot and takes it again into the same element, so the loop below deletes each board
  // once.
  PSocialHelper::DeleteLeaderboard(boards[0]);
  boards[0] = PSocialHelper::CreateLeaderboard();
  EXPECT_NE(boards[0], nullptr) << "a deleted board gives its slot back";
  for (ILeaderboardAPI* board : boards) {
    PSocialHelper::DeleteLeaderboard(board);
  }

  // Zeroed at first, so the rows not filled in have an empty name and are not marked as the
  // player's own.
  CSteamLeaderboardRequest request{};
  std::snprintf(request.rows[0].name, sizeof request.rows[0].name, "|3Evil|2Name|");
  std::snprintf(request.rows[1].name, sizeof request.rows[1].name, "Me|4");
  request.rows[1].isSelf = 1;
  PSteamLeaderboard board(&request);
  // A bar followed by a digit is a style mark and is taken out, as is a bar alone: |3Evil|2Name|
  // becomes EvilName. The own row is cleaned the same way, Me|4 to Me, and only then gets the mark
  // |2 in front, so a player cannot choose a style through the name.
  EXPECT_STREQ(board.GetEntryName(0), "EvilName");
  EXPECT_STREQ(board.GetEntryName(1), "|2Me");
  EXPECT_STREQ(board.GetEntryName(5), "");
}

// A profile file of the key with the TimeStamp and Spacebucks given.
std::string ProfileText(const char* key, const char* stamp, int bucks) {
  // The stamp is passed as text so that a case can give a negative one. The key serves as both the
  // root element and the record's name, as in a saved file.
  return std::string("<?xml version=\"1.0\" ?><") + key + "><node name=\"" + key +
         "\" type=\"KWProfile\"><TimeStamp>" + stamp + "</TimeStamp><Spacebucks>" +
         std::to_string(bucks) + "</Spacebucks></node></" + key + ">";
}

TEST_F(GatewayTest, ACloudCopyReplacesTheLocalFileOnlyWhenNewer) {
  const std::string& saves = m_scope->m_saves;
  struct Case {
    const char* local;
    const char* cloud;
    int bucks;
    bool backup;
  };
  // The local file holds 1 spacebuck and the cloud copy 2, so the amount tells which one was read.
  // In the third row -2147483000, taken as unsigned, is 2147484296, which is 1296 later than the
  // local stamp; compared as signed numbers it would lose.
  const Case cases[] = {
      {"1000", "2000", 2, true},               // newer: taken, the local one kept
      {"2000", "1000", 1, false},              // older: the local one stays
      {"2147483000", "-2147483000", 2, true},  // past 2038 the stamp is newer, unsigned
      {nullptr, "5", 2, false},                // no local file: the cloud copy
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new key for each case, p0 to p3, so that no file or backup of an earlier case is in the
    // way.
    const std::string key = "p" + std::to_string(n++);
    if (c.local != nullptr) {
      packtest::WriteText(saves + key + ".xml", ProfileText(key.c_str(), c.local, 1));
    }
    const std::string cloud = ProfileText(key.c_str(), c.cloud, 2);
    ASSERT_TRUE(
        g_SteamManager.WriteCloudFile((key + ".xml").c_str(), cloud.data(), int(cloud.size())));
    PKWProfileManager reader;
    reader.SetSaveFolder(saves.c_str());
    ASSERT_TRUE(reader.ReadProfile(key.c_str())) << key;
    EXPECT_EQ(reader.FindProfile(key.c_str())->GetSpacebucks(), c.bucks) << key;
    EXPECT_EQ(fs::exists(saves + key + ".xml.bak"), c.backup) << key;
  }
  // A saved profile goes to the cloud; deleting it removes the cloud copy.
  PKWProfile* bob = Profiles().CreateProfile("Bob", "Bob");
  // Creating the profile was enough to upload it. The buffer belongs to the caller and goes back
  // to the heap manager, not to delete or free.
  void* copy = g_SteamManager.ReadCloudFile("Bob.xml");
  EXPECT_NE(copy, nullptr);
  PHeapManager::Free(copy);
  Profiles().DeleteProfile(bob);
  EXPECT_EQ(g_SteamManager.ReadCloudFile("Bob.xml"), nullptr);
}

// --- The leaderboards menu over the local service's boards ---

class LeaderboardsTest : public GatewayTest {
 protected:
  // The menus hold boards of the social layer, so they are deleted before the base class resets it
  // and stops Steam. The friends switch is static and would carry over into the next test.
  void TearDown() override {
    for (PMenuLeaderboards* menu : m_menus) {
      delete menu;
    }
    PSocialHelper::SetLeaderboardShowFriends(0);
    GatewayTest::TearDown();
  }
  // The fixture keeps the menu and deletes it in TearDown, so a test can ask for several and must
  // not delete them itself.
  PMenuLeaderboards* Menu() {
    m_menus.push_back(static_cast<PMenuLeaderboards*>(PMenuLeaderboards::CreateNamed("boards")));
    m_menus.back()->InitOnce(nullptr);
    return m_menus.back();
  }
  // Indices in the order of the catalogue: city 0 is north, and its mission 0 is n1.
  POstrelMission* Mission(int city, int index) {
    return Catalogue().GetCities()[city]->GetMissions()[index];
  }
  // Frames of the service and the boards until every list has finished.
  void Pump(PMenuLeaderboards* menu) {
    // Bounded, so that a request that never finishes ends in a failure and not in a hang. Answers
    // arrive with the service's frames, hence Frame before the boards are updated.
    for (int i = 0; i < 50; ++i) {
      Frame();
      bool done = true;
      for (PLeaderboard* board : menu->GetBoards()) {
        board->Update(0.0f);
        // A board may lack one of its lists; a missing one counts as finished.
        for (ILeaderboardAPI* list : {board->GetGlobalList(), board->GetFriendsList()}) {
          done = done && (list == nullptr || list->IsRequestDone());
        }
      }
      if (done) {
        return;
      }
    }
    ADD_FAILURE() << "the lists did not finish";
  }
  std::vector<PMenuLeaderboards*> m_menus;
};

TEST_F(LeaderboardsTest, BoardNamesFollowThePlayModeAndSurvivalHasNoTimeBoard) {
  POstrelMission* n1 = Mission(0, 0);
  struct Case {
    int mode;
    const char* score;
    const char* time;
  };
  for (const Case& c :
       {Case{POstrelMissionManager::kPlayCampaign, "alpha_n1", "alpha_n1Time"},
        Case{POstrelMissionManager::kPlayRampage, "alpha_n1Rampage", "alpha_n1TimeRampage"},
        Case{POstrelMissionManager::kPlaySurvival, "alpha_northSurvival", ""}}) {
    // The mode decides the names: rampage adds its word after the mission's board name, while
    // survival uses the city, north, in place of the mission n1.
    Catalogue().SetPlayMode(c.mode);
    PMenuLeaderboards* menu = Menu();
    EXPECT_STREQ(menu->ScoreBoardName(n1).c_str(), c.score) << c.mode;
    menu->ShowMission(n1, nullptr);
    ASSERT_NE(menu->GetBoard("score"), nullptr);
    EXPECT_STREQ(menu->GetBoard("score")->GetBoardName(), c.score);
    if (c.time[0] == '\0') {
      EXPECT_EQ(menu->GetBoard("time"), nullptr) << "survival has no time board";
    } else {
      ASSERT_NE(menu->GetBoard("time"), nullptr);
      EXPECT_STREQ(menu->GetBoard("time")->GetBoardName(), c.time);
    }
    // Lets this menu's requests finish before the mode changes and the next menu asks.
    Pump(menu);
  }
}

TEST_F(LeaderboardsTest, ANewResultIsUploadedAndTheSameMissionAgainReusesItsLists) {
  PMenuLeaderboards* menu = Menu();
  POstrelMission* n1 = Mission(0, 0);
  const SLeaderboardSubmission result{4321, 1234, 0};
  menu->ShowMission(n1, &result);
  // Nothing pending means that each request found a slot and was sent, not that the answers are
  // here; Pump waits for those.
  EXPECT_EQ(menu->GetPendingRequests(), 0);
  Pump(menu);
  PLeaderboard* score = menu->GetBoard("score");
  PLeaderboard* time = menu->GetBoard("time");
  ASSERT_NE(score->GetGlobalList(), nullptr);
  EXPECT_EQ(score->GetGlobalList()->GetEntryScore(0), 4321) << "uploaded to the world board";
  EXPECT_EQ(score->GetGlobalList()->GetEntryRank(0), 1);
  EXPECT_STREQ(score->GetGlobalList()->GetEntryName(0), "|2Tester") << "the own entry";
  EXPECT_EQ(time->GetGlobalList()->GetEntryScore(0), 1234);

  // Without a submission the same board keeps its lists; a submission replaces them.
  ILeaderboardAPI* lists[] = {score->GetGlobalList(), score->GetFriendsList()};
  menu->ShowMission(n1, nullptr);
  EXPECT_EQ(score->GetGlobalList(), lists[0]);
  EXPECT_EQ(score->GetFriendsList(), lists[1]);
  EXPECT_TRUE(score->GetGlobalList()->IsRequestDone()) << "nothing asked again";
  menu->ShowMission(n1, &result);
  EXPECT_FALSE(score->GetGlobalList()->IsRequestDone()) << "a submission asks anew";
  // The new requests are run to their end, so none is still open when the menu is deleted.
  Pump(menu);
}

TEST_F(LeaderboardsTest, AToggleWhileRequestsArePendingIsIgnored) {
  PMenuLeaderboards* menu = Menu();
  POstrelMission* n1 = Mission(0, 0);
  // Every slot of the service taken: the boards cannot ask, so the requests stay pending.
  std::vector<ILeaderboardAPI*> taken;
  // Takes slots until the service returns null, whatever the number is.
  while (ILeaderboardAPI* slot = PSocialHelper::CreateLeaderboard()) {
    taken.push_back(slot);
  }
  menu->ShowMission(n1, nullptr);
  EXPECT_EQ(menu->GetBoard("score")->GetGlobalList(), nullptr);
  menu->ToggleFriends();
  EXPECT_EQ(PSocialHelper::GetLeaderboardShowFriends(), 1);
  // The first toggle went through and left two requests that found no slot. While they wait, the
  // second toggle is dropped, so the switch stays at 1.
  EXPECT_EQ(menu->GetPendingRequests(), 2);
  menu->ToggleFriends();
  EXPECT_EQ(PSocialHelper::GetLeaderboardShowFriends(), 1) << "ignored while pending";
  for (ILeaderboardAPI* slot : taken) {
    PSocialHelper::DeleteLeaderboard(slot);
  }
  menu->ShowMission(n1, nullptr);  // as the menu's frame retries
  EXPECT_EQ(menu->GetPendingRequests(), 0);
  Pump(menu);
  // With nothing pending the same call works again and turns the switch back.
  menu->ToggleFriends();
  EXPECT_EQ(PSocialHelper::GetLeaderboardShowFriends(), 0);
  Pump(menu);
}

TEST(LeaderboardRows, TimesShowHundredthsOfASecondAndScoresDollarsWithGroupedDigits) {
  struct Case {
    const char* kind;
    int value;
    const char* text;
  };
  // Without texts the digits are not grouped (no separator), never left out.
  for (const Case& c :
       {Case{"time", 1234, "12.34s"}, Case{"time", 5, "0.05s"}, Case{"time", 0, "0.00s"},
        Case{"score", 1234567, "$1234567"}, Case{"score", 0, "$0"}}) {
    // Times are whole hundredths: 1234 is 12 seconds and 34 hundredths, and 5 is filled up to two
    // digits as 0.05.
    EXPECT_STREQ(PLeaderboard::FormatScore(c.kind, c.value).c_str(), c.text) << c.value;
  }
}

TEST_F(LeaderboardsTest, ScoresGroupTheirDigitsWithTheTextsSeparator) {
  packtest::WriteText(m_scope->m_game + "/data/texts_en.xml",
                      "<texts><global><glossary><thousandSeperator>,</thousandSeperator>"
                      "</glossary></global></texts>");
  // The key is spelled thousandSeperator in the texts and must be written that way. Digits are
  // grouped in threes from the right, so 999 gets no separator and 1234567 gets two.
  ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
  EXPECT_STREQ(PLeaderboard::FormatScore("score", 1234567).c_str(), "$1,234,567");
  EXPECT_STREQ(PLeaderboard::FormatScore("score", 999).c_str(), "$999");
  EXPECT_STREQ(PLeaderboard::FormatScore("time", 1234).c_str(), "12.34s");
  // The texts are held outside the fixture. Left loaded, they would give separators to the test
  // above, which expects none.
  GetRessourceMaster()->Reset();
}

// The name entry on the pad starts with the first free default name; with the keyboard it starts
// empty, and an empty name makes no profile, by "next" or by Enter, and the entry stays.
TEST_F(ProfileTest, TheNameEntryOffersTheFirstFreeNameOnThePadAndAnEmptyNameMakesNothing) {
  // Leaves a gap at 2, so the entry has to look for the first free number; counting the profiles
  // or adding to the highest number would give 3 or 4.
  for (const char* name : {"Korvanta1", "Korvanta3"}) {
    Profiles().CreateProfile(name, name);
  }
  PKWMenuNewProfile menu;
  menu.PreInitOnce(nullptr);
  menu.InitOnce(nullptr);
  menu.PostInitOnce(nullptr);
  menu.SetActive(true);  // as the level location does: DISABLED
  PControllerMaster* master = GetControllerMaster();
  // The kind of input is set before Enable, as that is when the entry decides whether to offer a
  // name.
  master->SetInputControls(PControllerMaster::kPad);
  menu.Enable();
  EXPECT_STREQ(menu.GetTypedName().c_str(), "Korvanta2");
  menu.Disable();
  // Puts the menu back to the state it had before the first Enable, so that the second one starts
  // in the same way.
  menu.SetStateIndex(PMenuCharacter::DISABLED);

  master->SetInputControls(PControllerMaster::kKeyboardMouse);
  menu.Enable();
  EXPECT_STREQ(menu.GetTypedName().c_str(), "");
  PStringEventParameter next("next");
  EXPECT_EQ(menu.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &next), 1);
  // The key is only set in the controller master; the menu notices it in its next FrameMove. The
  // reset after that releases the key and clears the chosen input for later tests.
  master->SetKey(PKWMenuNewProfile::kKeyEnter, 1);
  menu.FrameMove(0.01f);
  master->Reset();
  // Still the two made at the start: neither the button nor the key added one, and none became
  // current.
  EXPECT_EQ(Profiles().GetProfiles().GetCount(), 2);
  EXPECT_EQ(Profiles().GetCurrentProfile(), nullptr);
  EXPECT_EQ(menu.IsEnabled(), 1) << "the entry stays";
  EXPECT_NE(Saved("profiles.xml").find("<Profiles>Korvanta1,Korvanta3</Profiles>"),
            std::string::npos);
  menu.FinalCleanup();
}

}  // namespace profiletest
