// The mission catalogue over its configuration lists in a data folder of the test's own, with
// the game's game state held by the main group: the records, the campaign switch, mission
// start and stop, the game state's start choice, the road surfaces and the cheat list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "GameTypesOnce.h"
#include "core/PArray.h"
#include "core/PDataPaths.h"
#include "engine/PConfigList.h"
#include "engine/PDNode.h"
#include "engine/PNodeFactory.h"
#include "render/stream/PStream.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PLevelInfo.h"
#include "game/master/OstrelMaster.h"
#include "game/campaign/PCheatHelper.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "engine/IShell.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gamemodule/PGameModule.h"
#include "gamemodule/PMusicPlayer.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "render/rw/RwTexture.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PMainGroup.h"
#include "support/ScopedPack.h"
#include "editor/PCementLevel.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/PMissionLevelLocation.h"

namespace {

namespace fs = std::filesystem;

// Three campaigns of which two survive loading: "SurvivalTest" stands in the middle, so "beta"
// ends up at index 1 only if the dropped one leaves no gap. The achievement on "alpha" is there to
// be read back from the packed file.
const char* kCampaigns = R"(<campaigns>
  <node name="alpha" type="OstrelCampaign"><OneCityAchievement>A1</OneCityAchievement></node>
  <node name="SurvivalTest" type="OstrelCampaign"/>
  <node name="beta" type="OstrelCampaign"/>
</campaigns>)";

// Gives the mission order the tests index by: m1 is 0, m2 is 1 and m3, from the second city, is 2.
// m2 plays on the level of m1 through its LevelName and needs high memory, while m1 and m3 name no
// level and play the one called like themselves.
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity">
    <Unlocked>1</Unlocked>
    <MissionsToUnlockNext>2</MissionsToUnlockNext>
    <Missions>
      <node name="m1" type="OstrelMission">
        <ContractReward>1000</ContractReward>
        <StartItems>
          <node name="PlaceableExplosiveBarrel" type="MissionItem"><Quantity>3</Quantity></node>
        </StartItems>
      </node>
      <node name="m2" type="OstrelMission">
        <LevelName>m1</LevelName>
        <RankScores>300, 200</RankScores>
        <HighMemoryNeeded>1</HighMemoryNeeded>
      </node>
    </Missions>
  </node>
  <node name="south" type="OstrelCity">
    <Missions><node name="m3" type="OstrelMission"/></Missions>
  </node>
</missions_alpha>)";

// Repeats the name "m1" on purpose: after a switch to beta the current mission has to be found
// again by name among new records. "b2" exists in this campaign alone.
const char* kMissionsBeta = R"(<missions_beta>
  <node name="east" type="OstrelCity">
    <Missions><node name="m1" type="OstrelMission"/><node name="b2" type="OstrelMission"/></Missions>
  </node>
</missions_beta>)";

// No "m2" here, as that mission plays on level "m1". "b2" can be started as a level even while
// alpha's missions are loaded, and "main" is where leaving the editor leads.
const char* kLevelInfos = R"(<levelinfos>
  <node name="m1" type="LevelInfo"/><node name="m3" type="LevelInfo"/>
  <node name="b2" type="LevelInfo"/><node name="main" type="LevelInfo"/>
</levelinfos>)";

const char* kScoreParams = R"(<scoreParams>
  <node name="TimeLeft" type="ScoreParam"><Multiplier>1.5</Multiplier></node>
</scoreParams>)";

class MissionCatalogueTest : public ::testing::Test {
 protected:
  // The data root and the lists must be in place before LoadLevelInfos() reads "levelinfos". The
  // mission manager is not initialised here: a test does that itself, through Manager().InitOnce()
  // or m_state->Init(), after it has set what the loading depends on, such as low memory or a
  // further list.
  void SetUp() override {
    RegisterGameTypesOnce();
    SetDataRootPath((m_game + "/Data/").c_str());
    fs::create_directories(m_game + "/Data/resources");
    WriteList("campaigns", kCampaigns);
    WriteList("missions_alpha", kMissionsAlpha);
    WriteList("missions_beta", kMissionsBeta);
    WriteList("scoreParams", kScoreParams);
    WriteList("levelinfos", kLevelInfos);
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->LoadLevelInfos();
  }
  // The global main group lets go of the game state before it is deleted, or it would keep a
  // dangling pointer into the next test. The settings and the data root are global as well, so
  // they go back to their defaults.
  void TearDown() override {
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    GetSettings()->ResetToDefaults();
    SetDataRootPath(nullptr);
    ResetGlobalEventListeners();
  }
  // The XML source of a list, where the loader looks for it beside the data folder.
  void WriteList(const char* name, const char* text) {
    packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
  }
  std::string Packed(const char* name) const { return m_game + "/Data/resources/" + name + ".prb"; }
  POstrelMissionManager& Manager() { return m_state->GetMissionManager(); }
  // Names in the manager's flat order, which runs through the cities one after the other, so a
  // comparison checks order and content at once.
  std::vector<std::string> MissionNames() {
    std::vector<std::string> names;
    for (POstrelMission* mission : Manager().GetMissions()) {
      names.push_back(mission->GetName());
    }
    return names;
  }

  // Creates the folder during member initialisation, because m_pack is built on it before SetUp()
  // runs.
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }

  // The order of these members matters: m_game is built from m_dir and m_pack from m_game. A fresh
  // folder means that no packed list is left from another test, so the first load has to read the
  // XML sources.
  std::string m_dir = testenv::FreshDir();
  std::string m_game = Made(m_dir + "/game");
  testenv::ScopedPack m_pack{m_game};
  POstrelGameState* m_state = nullptr;
};

// Loads the catalogue twice: the first time from XML, which leaves packed files behind, and the
// second time with the media folder removed, so that only those packed files can supply the
// records.
TEST_F(MissionCatalogueTest, TheFirstLoadPacksTheListsAndThePackedListsAloneGiveTheSameCatalogue) {
  Manager().InitOnce(nullptr);
  ASSERT_EQ(Manager().GetCampaigns().GetCount(), 2) << "SurvivalTest is dropped";
  EXPECT_STREQ(Manager().GetCampaigns()[1]->GetName(), "beta");
  EXPECT_STREQ(Manager().GetCurrentCampaign()->GetName(), "alpha");
  EXPECT_EQ(MissionNames(), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_NE(Manager().GetScoreParamByName("TimeLeft"), nullptr);
  for (const char* list : {"campaigns", "missions_alpha", "scoreParams"}) {
    EXPECT_TRUE(fs::exists(Packed(list))) << list;
  }
  EXPECT_FALSE(fs::exists(Packed("missions_beta"))) << "only the current campaign's missions";

  // Without the sources: the packed files give the same records.
  fs::remove_all(m_dir + "/media");
  POstrelMissionManager packed;
  // A second manager starts without records, so what it holds afterwards came from the packed
  // lists and not from the first load.
  packed.InitOnce(nullptr);
  ASSERT_EQ(packed.GetCampaigns().GetCount(), 2);
  EXPECT_STREQ(packed.GetCampaigns()[0]->GetOneCityAchievement(), "A1");
  ASSERT_EQ(packed.GetMissionCount(), 3);
  POstrelMission* m1 = packed.GetMissions()[0];
  EXPECT_EQ(m1->GetContractReward(), 1000);
  ASSERT_EQ(m1->GetStartItems().GetCount(), 1);
  // The quantity sits three levels down (city, mission, start item), so it shows that nested nodes
  // are packed along with their parents.
  EXPECT_EQ(m1->GetStartItems()[0]->GetQuantity(), 3);
  EXPECT_EQ(packed.GetCities()[0]->GetMissionsToUnlockNext(), 2);
  EXPECT_FLOAT_EQ(packed.GetScoreParamByName("TimeLeft")->GetMultiplier(), 1.5f);
}

// The node's attributes as the XML node writer gives them.
std::string XmlOf(PNode* node) {
  // The element belongs to the caller and is deleted once it is printed. The text is copied into
  // the returned string before the printer, which owns it, goes out of scope.
  TiXmlElement* element = NodeToXmlElement(node);
  TiXmlPrinter printer;
  element->Accept(&printer);
  delete element;
  return printer.CStr();
}

// Builds one list with the record classes, sends it through the packed form and through XML, and
// compares each record read with its original as printed text. A value lost or changed on either
// way shows up as a difference between the two texts.
TEST_F(MissionCatalogueTest, EveryRecordClassRoundTripsPackedAndXml) {
  PArray<PNode> records;
  auto* campaign = POstrelCampaign::CreateNamed("c");
  records.Add(campaign);
  auto* city = POstrelCity::CreateNamed("city");
  city->SetMissionsToUnlockNext(5);
  auto* mission = POstrelMission::CreateNamed("m");
  mission->SetLevelName("lvl");
  mission->SetLayerName("extra");
  mission->SetMissionType(0);
  mission->GetRankScores().Add(9);
  mission->GetUnlockedExtras().Add("x");
  auto* item = PMissionItem::CreateNamed("EarthquakeBombItem");
  item->SetQuantity(2);
  item->SetCost(70);
  mission->GetStartItems().Add(item);
  // The city now holds the mission, which holds its item, so a single entry of the list covers
  // three classes.
  city->GetMissions().Add(mission);
  records.Add(city);
  auto* offer = POstrelStoreItem::CreateNamed("offer");
  offer->GetCreditedItems().Add(PMissionItem::CreateNamed("CarMagnet"));
  records.Add(offer);
  auto* param = PScoreParam::CreateNamed("TimeLeft");
  param->SetMultiplier(0.25f);
  records.Add(param);
  records.Add(PLockedFreeplayItem::CreateNamed("CarSwarm"));

  const std::string binary = m_game + "/Data/resources/records.prb";
  ASSERT_TRUE(WriteConfigListBinary(binary.c_str(), records));
  PArray<PNode> fromBinary;
  ASSERT_EQ(ReadConfigListBinary(binary.c_str(), fromBinary), 1);
  const std::string xml = m_dir + "/records.xml";
  ASSERT_TRUE(SaveXmlNodeList(xml.c_str(), "records", records));
  PArray<PNode> fromXml;
  ASSERT_TRUE(LoadXmlNodeList(xml.c_str(), "records", fromXml, true));
  // Both counts are asserted first because the loop below uses the index of records for the two
  // lists that were read.
  ASSERT_EQ(fromBinary.GetCount(), records.GetCount());
  ASSERT_EQ(fromXml.GetCount(), records.GetCount());
  for (int i = 0; i < records.GetCount(); ++i) {
    EXPECT_EQ(XmlOf(fromBinary[i]), XmlOf(records[i])) << records[i]->GetTypeName();
    EXPECT_EQ(XmlOf(fromXml[i]), XmlOf(records[i])) << records[i]->GetTypeName();
  }
  // Index 1 is the city, the second record added. Its nested values are checked through their
  // getters too, since the text comparison would also pass if the XML writer left the same value
  // out on both sides.
  auto* read = static_cast<POstrelCity*>(fromBinary[1])->GetMissions()[0];
  EXPECT_STREQ(read->GetLayerName(), "extra");
  EXPECT_EQ(read->GetStartItems()[0]->GetCost(), 70);
  // The three lists hold separate nodes, so each is deleted on its own. Missions and items go with
  // the record that holds them.
  records.DeleteAll();
  fromBinary.DeleteAll();
  fromXml.DeleteAll();
}

// Ranks count down from the best: with scores 300 and 200 the result is the index of the first one
// reached, and reaching it exactly is enough, so 300 gives 0 and 200 gives 1. A score of 100
// reaches neither and gives 2, the number of rank scores, while a score of 0 gives -1.
TEST(MissionRecords, RankIndexCompletionApplyAndRampageValues) {
  RegisterGameTypesOnce();
  POstrelMission mission;
  mission.GetRankScores().Add(300);
  mission.GetRankScores().Add(200);
  const struct {
    int score, rank;
  } ranks[] = {{350, 0}, {300, 0}, {250, 1}, {200, 1}, {100, 2}, {0, -1}};
  for (const auto& c : ranks) {
    EXPECT_EQ(mission.GetRankIndex(c.score), c.rank) << c.score;
  }

  POstrelMission empty;
  empty.SetContractReward(1000);
  // A mission without rank scores gets two from its contract reward when it is initialised, the
  // reward and twice the reward. The reward therefore has to be set before this call: 1000 gives
  // 1000 and 2000.
  empty.InitOnce(nullptr);
  ASSERT_EQ(empty.GetRankScores().GetCount(), 2);
  EXPECT_EQ(empty.GetRankScores()[0], 1000);
  EXPECT_EQ(empty.GetRankScores()[1], 2000);

  PScoreParam param;
  param.SetMultiplier(1.5f);
  // The result is rounded to the nearest whole number with halves going up: 3 * 1.5 = 4.5 gives 5,
  // and below 3 * 0.5 = 1.5 gives 2. Cutting off would give 4 and 1.
  EXPECT_EQ(param.Apply(3), 5);
  param.SetMultiplier(0.5f);
  EXPECT_EQ(param.Apply(3), 2);

  // A rampage value answers outside campaign play only when it is set.
  POstrelMissionManager manager;
  PMissionItem item;
  item.SetQuantity(4);
  item.SetRampageCost(9);
  item.SetCost(20);
  // The item is not handed the manager, yet its cost follows the play mode set there. Mode 1 is
  // campaign play and answers the plain cost 20, the others answer the rampage cost 9. No rampage
  // quantity is set, so the quantity stays 4 throughout.
  for (int mode : {1, 2, 3, 4}) {
    manager.SetPlayMode(mode);
    EXPECT_EQ(item.GetQuantity(), 4) << mode;
    EXPECT_EQ(item.GetCost(), mode == 1 ? 20 : 9) << mode;
  }
}

TEST(MissionRecords, ALevelEditorMissionAndTheStartItemOfAnItemType) {
  RegisterGameTypesOnce();
  // The mission keeps a pointer to this record, not a copy, so the record must outlive it. The
  // mission is deleted at the end of the test, before this local goes.
  PNode record;
  record.SetName("myLevel");
  POstrelMission* mission = POstrelMission::CreateForCementLevel(&record);
  EXPECT_STREQ(mission->GetName(), "myLevel");
  EXPECT_STREQ(mission->GetLevelName(), "myLevel");
  EXPECT_EQ(mission->GetLevelRecord(), &record);
  EXPECT_FLOAT_EQ(mission->GetMissionFailedTimeoutSecs(), 300.0f);
  EXPECT_EQ(mission->GetUnlocked(), 1);
  EXPECT_EQ(mission->GetMissionType(), 1);
  EXPECT_EQ(mission->GetContractReward(), 1000000);
  // The rank scores are twice and one and a half times the reward of 1000000, best first.
  ASSERT_EQ(mission->GetRankScores().GetCount(), 2);
  EXPECT_EQ(mission->GetRankScores()[0], 2000000);
  EXPECT_EQ(mission->GetRankScores()[1], 1500000);
  std::vector<std::string> items;
  for (PMissionItem* item : mission->GetStartItems()) {
    items.push_back(item->GetName());
    // The items are listed with nothing in stock: the editor's mission offers the kinds and leaves
    // the amounts at 0.
    EXPECT_EQ(item->GetQuantity(), 0) << item->GetName();
  }
  EXPECT_EQ(items, (std::vector<std::string>{
                       "EarthquakeBombItem", "PlaceableNailsDetour", "PlaceableOilSplash",
                       "ControllableCar", "PlaceableExplosiveBarrel", "ControllableRollingBall",
                       "PlaceableJumpPad", "AsteroidHail", "CarMagnet", "CarSwarm"}));

  // Spawned items are looked at by their first entry's "ItemType": a node without one and a
  // second entry of the type asked for do not count.
  PActionItemPlacementInfo barrel, car, other;
  barrel.SetItemType(4);
  car.SetItemType(9);
  other.SetItemType(9);
  PNode plain;
  PBaseArray<PMissionItem>& start = mission->GetStartItems();
  start[0]->GetSpawnedItems().Add(&plain);
  start[1]->GetSpawnedItems().Add(&barrel);
  start[1]->GetSpawnedItems().Add(&other);
  start[2]->GetSpawnedItems().Add(&car);
  // For type 4 the first entry of start[1] matches. For type 9 the search passes start[1], where
  // the 9 stands second, and stops at start[2]. Type 0 finds nothing, so the plain node in
  // start[0] is not mistaken for an item of type 0.
  EXPECT_EQ(mission->GetStartItemOfType(4), start[1]);
  EXPECT_EQ(mission->GetStartItemOfType(9), start[2]);
  EXPECT_EQ(mission->GetStartItemOfType(0), nullptr);
  // The spawned entries are locals of this test, so they have to be out of the mission's lists
  // before it is cleaned up and deleted.
  mission->Stop();
  EXPECT_EQ(mission->GetStartItemOfType(9), nullptr) << "stopping forgets the spawned items";
  mission->FinalCleanup();
  delete mission;
}

// Removing a mission takes 3 off the stars needed and stops at 0: 7 becomes 4, and 2 becomes 0
// instead of -1. A value that is negative from the start is left as it is, neither lowered nor
// raised to 0.
TEST(MissionRecords, RemovingAMissionLowersTheStarsToUnlockButKeepsANegativeValue) {
  RegisterGameTypesOnce();
  const struct {
    int before, after;
  } cases[] = {{2, 0}, {7, 4}, {-1, -1}};
  for (const auto& c : cases) {
    POstrelCity city;
    city.GetMissions().Add(POstrelMission::CreateNamed("a"));
    city.SetMissionsToUnlockNext(c.before);
    city.RemoveMission(0);
    EXPECT_EQ(city.GetMissions().GetCount(), 0);
    EXPECT_EQ(city.GetMissionsToUnlockNext(), c.after) << c.before;
  }
}

TEST_F(MissionCatalogueTest, MissionsStartStopAndAreNotRestartedByName) {
  Manager().InitOnce(nullptr);
  EXPECT_EQ(OstrelMaster::LoadingTitle(), PString("/global/loading")) << "no current mission";
  POstrelMission* m1 = Manager().GetMissions()[0];
  Manager().SetCurrMissionByName("m1");
  // No texts loaded: the key, a blank and the mission's name.
  EXPECT_EQ(OstrelMaster::LoadingTitle(), PString("/global/loading m1"));
  EXPECT_EQ(Manager().GetCurrentMission(), m1);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "m1");
  EXPECT_EQ(Manager().GetCurrMission(), 0);
  // The mode name joins the mission's name and the play mode, so one mission has a different name
  // in each mode.
  EXPECT_EQ(Manager().GetMissionModeName(), PString("m1_campaign"));

  // The current mission's name again: no restart, so no reload is forced.
  m_state->SetForceNextLevel(0);
  Manager().SetCurrMissionByName("m1");
  EXPECT_EQ(m_state->GetForceNextLevel(), 0);
  EXPECT_EQ(Manager().GetPreviousMission(), nullptr);

  // m2 plays the level that runs: it is loaded again.
  Manager().SetCurrMissionByIndex(1);
  EXPECT_EQ(Manager().GetPreviousMission(), m1);
  EXPECT_EQ(m_state->GetForceNextLevel(), 1);

  // Tests both ends just outside the list, -1 and 3. Each pass first makes m2 current again, so
  // there is a mission to leave: it must become the previous one, while the current mission and
  // its index are cleared.
  for (int outside : {-1, Manager().GetMissionCount()}) {
    Manager().SetCurrMissionByIndex(1);
    Manager().SetCurrMissionByIndex(outside);
    EXPECT_EQ(Manager().GetCurrentMission(), nullptr) << outside;
    EXPECT_EQ(Manager().GetCurrMission(), -1);
    EXPECT_STREQ(Manager().GetPreviousMission()->GetName(), "m2");
  }
  Manager().SetPlayMode(POstrelMissionManager::kPlaySurvival);
  // With no current mission the mode name falls back to "_unknown", whatever play mode is set.
  EXPECT_EQ(Manager().GetMissionModeName(), PString("_unknown"));
}

TEST_F(MissionCatalogueTest, ACampaignSwitchLoadsOnceAndFindsTheCurrentMissionAgainByName) {
  Manager().InitOnce(nullptr);
  // Two starts in a row make m3 the previous and m1 the current mission, so the switch has one
  // name that beta knows and one that it does not.
  Manager().SetCurrMissionByName("m3");
  Manager().SetCurrMissionByName("m1");
  POstrelCampaign* beta = Manager().GetCampaigns()[1];
  Manager().SetCurrentCampaign(beta);
  EXPECT_EQ(MissionNames(), (std::vector<std::string>{"m1", "b2"}));
  // The old cities are gone: the current mission is beta's "m1", the previous one ("m3") is
  // in no city of beta and is cleared.
  ASSERT_NE(Manager().GetCurrentMission(), nullptr);
  // Compared as pointers: alpha has an "m1" too, so the name alone would not show that the manager
  // has moved on to the new record.
  EXPECT_EQ(Manager().GetCurrentMission(), Manager().GetMissions()[0]);
  EXPECT_EQ(Manager().GetPreviousMission(), nullptr);

  // The same campaign again changes nothing, not even the records.
  POstrelMission* first = Manager().GetMissions()[0];
  // An unchanged pointer shows that the missions were not loaded anew, and the single city that
  // nothing was added a second time.
  Manager().SetCurrentCampaign(beta);
  EXPECT_EQ(Manager().GetMissions()[0], first);
  EXPECT_EQ(Manager().GetCities().GetCount(), 1);
}

TEST_F(MissionCatalogueTest, LowMemoryDropsTheMissionsThatNeedMore) {
  // Set before InitOnce(), because the missions are sorted out while they load.
  GetSettings()->SetLowMem(1);
  Manager().InitOnce(nullptr);
  EXPECT_EQ(MissionNames(), (std::vector<std::string>{"m1", "m3"}));
  // Dropping m2 also lowers what its city asks for: 2 less 3 would be negative, so it stops at 0.
  // Otherwise the city could ask for stars that its remaining missions cannot give.
  EXPECT_EQ(Manager().GetCities()[0]->GetMissionsToUnlockNext(), 0);
}

TEST_F(MissionCatalogueTest, TheStartMissionIsStartedAndAnUnknownOneFallsBackToTheStartLevel) {
  // Init() loads the mission manager too, so this test needs no InitOnce() on it.
  m_state->Init();
  m_state->SetStartCampaign("nowhere");  // names no campaign: ignored
  m_state->SetStartMission("m3");
  m_state->ChooseStartLevel();
  EXPECT_STREQ(Manager().GetCurrentMission()->GetName(), "m3");
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "m3");
  EXPECT_EQ(m_state->GetEnableBlackCowMarket(), 1);
  // Both m1 and m2 play on level "m1": the first in mission order is the answer.
  EXPECT_EQ(m_state->FindMissionByLevelName("m1"), Manager().GetMissions()[0]);

  m_state->SetStartMission("missing");
  m_state->SetStartLevel("b2");
  // m3 is still running from the first part. It is cleared so that the null below shows that the
  // fallback starts a level without a mission.
  Manager().SetCurrMission(nullptr);
  m_state->ChooseStartLevel();
  EXPECT_EQ(Manager().GetCurrentMission(), nullptr);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "b2");

  // "b2" is a mission of beta alone, so this works only if the campaign is switched before the
  // mission is looked up.
  m_state->SetStartMission("b2");
  m_state->SetStartCampaign("beta");
  m_state->ChooseStartLevel();
  EXPECT_STREQ(Manager().GetCurrentCampaign()->GetName(), "beta");
  EXPECT_STREQ(Manager().GetCurrentMission()->GetName(), "b2");

  // On the PC without the create-binaries flag no achievements load.
  EXPECT_EQ(m_state->GetAchievements().GetCount(), 0);
}

// The application as started with "-distro".
class DistroShell : public PNullShell {
 public:
  bool DistributionMode() override { return true; }
};

TEST_F(MissionCatalogueTest, ADistroStartLoadsTheDistributionDataFirst) {
  m_state->Init();
  m_state->SetStartLevel("m1");
  PSettings* settings = GetSettings();
  // The run without distribution mode comes first and shows that ChooseStartLevel() leaves these
  // flags alone by itself. The settings are written anew in each pass, so nothing carries over
  // from one to the other.
  for (bool distro : {false, true}) {
    settings->SetLoadBinaries(0);
    settings->SetLoadCharDictionary(0);
    settings->SetLoadTextureDictionary(1);
    settings->SetLowMem(1);
    settings->SetDestroyTexturesOnRemoveLevel(0);
    DistroShell shell;
    // The shell lives for one pass of the loop, so it is taken out again right after the call,
    // before it is destroyed.
    InstallShell(distro ? &shell : nullptr);
    m_state->ChooseStartLevel();
    InstallShell(nullptr);
    EXPECT_EQ(settings->GetLoadLayerBinaries(), distro ? 1 : 0) << distro;
    EXPECT_EQ(settings->GetLoadTextureDictionary(), distro ? 0 : 1) << distro;
    EXPECT_EQ(settings->GetDestroyTexturesOnRemoveLevel(), distro ? 1 : 0) << distro;
  }
}

TEST_F(MissionCatalogueTest, WhileBinariesLoadTheDictionariesFollowTheMissionAndTheLevelFolder) {
  Manager().InitOnce(nullptr);
  PSettings* settings = GetSettings();
  settings->SetLoadBinaries(0);
  settings->SetLoadCharDictionary(0);
  settings->SetLoadLayerDictionary(0);
  m_state->SetCurrentLevelByName("m1");
  EXPECT_EQ(settings->GetLoadLayerDictionary(), 0) << "nothing packed: the flags stay";

  // Layers packed: the layer dictionary is read, the character dictionary only where the
  // level's folder holds one.
  packtest::WriteText(m_game + "/Data/levels/m3/charDictionary.dic", "");
  settings->SetLoadLayerBinaries(1);
  const struct {
    const char* level;
    int characters;
  } levels[] = {{"m1", 0}, {"m3", 1}, {"m1", 0}};
  // The order m1, m3, m1 matters: the last step shows that the character flag is worked out for
  // each level and drops back to 0 instead of staying on after m3.
  for (const auto& c : levels) {
    m_state->SetCurrentLevelByName(c.level);
    EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), c.level);
    EXPECT_EQ(settings->GetLoadLayerDictionary(), 1) << c.level;
    EXPECT_EQ(settings->GetLoadCharDictionary(), c.characters) << c.level;
  }

  // A mission on a level-editor record reads neither.
  PNode record;
  record.SetName("m3");
  POstrelMission* m3 = Manager().GetMissions()[2];
  m3->SetLevelRecord(&record);
  // Starting the mission selects its level and sets the flags again. Layer binaries are still on
  // and m3 still has its character dictionary, so the two zeros below come from the level record
  // alone.
  Manager().SetCurrMission(m3);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "m3");
  EXPECT_EQ(settings->GetLoadLayerDictionary(), 0);
  EXPECT_EQ(settings->GetLoadCharDictionary(), 0);
  // The record is a local of this test while m3 lives on in the manager until TearDown(), so the
  // pointer is taken back.
  m3->SetLevelRecord(nullptr);
}

// A mission on a level of the level editor plays outside content: the game module loads it
// untrusted. The game's own missions and levels load trusted, also after such a mission ended.
TEST_F(MissionCatalogueTest, AMissionOnALevelEditorRecordPlaysOutsideContent) {
  Manager().InitOnce(nullptr);
  PNode record;
  record.SetName("m3");
  POstrelMission* m3 = Manager().GetMissions()[2];
  // The outside mission stands between trusted cases, so a state left over from it would be seen
  // in the next one. The last case plays m3 again without its record: what counts is the record,
  // not the mission.
  const struct {
    POstrelMission* mission;
    PNode* record;
    bool outside;
  } cases[] = {
      {Manager().GetMissions()[0], nullptr, false},
      {m3, &record, true},
      {nullptr, nullptr, false},
      {m3, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mission != nullptr ? c.mission->GetName() : "no mission");
    // Set before the mission starts, as starting it picks the level and with it whether the
    // content counts as outside.
    m3->SetLevelRecord(c.record);
    Manager().SetCurrMission(c.mission);
    if (c.mission == nullptr) {
      // Clearing the mission starts no level of its own, so one is chosen here, or the case would
      // go on with the level of the editor mission before it.
      m_state->SetCurrentLevelByName("m1");
    }
    ASSERT_NE(m_state->GetCurrentLevel(), nullptr);
    EXPECT_EQ(m_state->PlaysOutsideContent(), c.outside);
    // The game module loads the level so, to its first frame.
    PGameModule module;
    module.Enter();
    PLevel* level = GetGlobalMainGroup()->GetLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->IsTrusted(), !c.outside);
    EXPECT_EQ(level->InOutsideLoad(), c.outside);
    // Leaves before the next case, whose own module has to load its level from the beginning.
    module.Leave();
  }
  // A level info marked as outside content stays outside for any mission.
  m_state->GetCurrentLevel()->SetOutsideContent(true);
  EXPECT_TRUE(m_state->PlaysOutsideContent());
  m_state->GetCurrentLevel()->SetOutsideContent(false);
  m3->SetLevelRecord(nullptr);
}

// An object of the layer holding shape, initialised as a loaded level's objects are.
PObject* AddInitialisedObject(PLayer* layer, const char* name, PShape* shape) {
  auto* object = new PObject;
  object->SetName(name);
  object->SetShape(shape);
  // Name, shape and parent are set first, so InitOnce() finds the object as complete as one that
  // was loaded.
  layer->AddChild(object);
  object->InitOnce(layer);
  return object;
}

// The start camera takes over only when the layer is called "test" and the shape of its start
// object is a camera. The other two cases each break one of these conditions and must leave the
// old view current.
TEST_F(MissionCatalogueTest, TheTestLevelLooksThroughItsStartCameraWhenItsLayerHasOne) {
  const struct {
    const char* layer;
    bool camera;  // startCam's shape is a camera, else a plain shape
    bool startView;
  } cases[] = {
      {"test", true, true},
      {"other", true, false},  // no layer "test"
      {"test", false, false},  // startCam without a camera
  };
  for (const auto& c : cases) {
    PLevel level;
    PLayer* layer = PLayer::Create(c.layer);
    level.AddLayerRef(c.layer)->SetLayer(layer);
    // The view the level has when the test location sets up.
    PCamera* view = CreatePCamera("view");
    AddInitialisedObject(layer, "view", view);
    view->SetIsCurrent(1);
    // Makes sure that the old view is current beforehand, so that losing it later can only be the
    // work of the location.
    ASSERT_EQ(view->GetIsCurrent(), 1);
    PCamera* start = c.camera ? CreatePCamera("start") : nullptr;
    AddInitialisedObject(layer, PTest::kStartCamera,
                         c.camera ? static_cast<PShape*>(start) : new PShape);

    PTest* location = PTest::CreateNamed("test");
    level.GetMainGroup()->AddChild(location);
    // The location looks for the start camera in this step, so the layer and its objects have to
    // be in the level by now.
    location->PostInitOnce(level.GetMainGroup());
    EXPECT_EQ(view->GetIsCurrent(), c.startView ? 0 : 1) << c.layer << " " << c.camera;
    if (start != nullptr) {
      EXPECT_EQ(start->GetIsCurrent(), c.startView ? 1 : 0) << c.layer;
    }
  }
}

TEST_F(MissionCatalogueTest, AGameLevelLocationMovesTheGameStatesMusic) {
  PLevel level;
  POstrelLevelLocation* location = POstrelLevelLocation::CreateNamed("m1");
  level.GetMainGroup()->AddChild(location);
  PMusicPlayer& music = m_state->GetMusicPlayer();
  // Suspended, the music fades out as the location moves it.
  music.SetSuspended(1);
  // Read after suspending and before the first frame, so the drop measured below comes from the
  // three FrameMove() calls on the location, 0.3 s in total.
  const float before = music.GetFade().GetValue();
  for (int frame = 0; frame < 3; ++frame) {
    location->FrameMove(0.1f);
  }
  EXPECT_LT(music.GetFade().GetValue(), before);
}

// A shipped record file of the level editor: the record alone under the root.
void WriteShippedRecord(const std::string& game, const char* name, const char* longName) {
  // The root element has the level's own name: "town" gives <town> with one CementLevel node
  // "town" inside, in the file Data/levels/town/cementLevel.xml.
  packtest::WriteText(game + "/Data/levels/" + name + "/cementLevel.xml",
                      std::string("<") + name + "><node name=\"" + name +
                          "\" type=\"CementLevel\"><LongName>" + longName + "</LongName></node></" +
                          name + ">");
}

TEST_F(MissionCatalogueTest, TheEditorStartsTheNamedShippedRecordElseANewLevel) {
  WriteShippedRecord(m_game, "town", "Old Town");
  // The level to edit is taken from the settings, so it has to be named before StartCementLevel()
  // runs.
  GetSettings()->SetLoadLevel("town");
  ASSERT_TRUE(m_state->StartCementLevel());
  // Plain level infos and editor records share one list, so the cast tells which kind became the
  // current level.
  auto* record = dynamic_cast<PCementLevel*>(m_state->GetCurrentLevel());
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->GetName(), "town");
  EXPECT_EQ(record->GetCustom(), 0) << "a shipped level";
  EXPECT_EQ(m_state->FindLevelInfo("town"), record) << "listed";
  POstrelMission* mission = Manager().GetCurrentMission();
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->GetLevelRecord(), record);
  EXPECT_STREQ(mission->GetLevelName(), "town");
  EXPECT_STREQ(mission->GetDisplayName(), "Old Town") << "the record's long name";
  EXPECT_EQ(m_state->GetPlayingCementLevel(), 1);

  // Started again, the listed record is taken as it is.
  ASSERT_TRUE(m_state->StartCementLevel());
  // The same pointer shows that the file was not read into a second record of the same name.
  EXPECT_EQ(m_state->GetCurrentLevel(), record);

  // No level named and no start level: "newLevel", which no file holds, is a new level.
  GetSettings()->SetLoadLevel("");
  m_state->SetStartLevel("");
  const int levels = m_state->GetLevelCount();
  ASSERT_TRUE(m_state->StartCementLevel());
  auto* fresh = dynamic_cast<PCementLevel*>(m_state->GetCurrentLevel());
  ASSERT_NE(fresh, nullptr);
  // The name is generated: it has a fixed length and starts with an underscore, so "newLevel"
  // itself does not become the name of the level.
  EXPECT_EQ(std::strlen(fresh->GetName()), size_t(PCementLevel::kFileBaseNameLength));
  EXPECT_EQ(fresh->GetName()[0], '_');
  EXPECT_EQ(fresh->GetCustom(), 1);
  EXPECT_EQ(m_state->GetLevelCount(), levels + 1);
}

TEST_F(MissionCatalogueTest, ABuiltInEditorLevelReplacesTheListedMissionOfItsLevel) {
  // A mission list for a campaign that the campaigns list does not have. "e1" differs in name from
  // its level "editorTown", so the name found later tells whether the listed mission or the one of
  // the editor record is in the city.
  WriteList("missions_gamma", R"(<missions_gamma><node name="west" type="OstrelCity"><Missions>
      <node name="e1" type="OstrelMission"><LevelName>editorTown</LevelName>
        <NumStarsToUnlock>4</NumStarsToUnlock><LevelSkinName>snow</LevelSkinName></node>
      <node name="m3" type="OstrelMission"/>
    </Missions></node></missions_gamma>)");
  WriteShippedRecord(m_game, "editorTown", "Editor Town");
  // "m3" has a level info: it stays, even with a record file beside it.
  WriteShippedRecord(m_game, "m3", "Not used");
  Manager().InitOnce(nullptr);
  POstrelCampaign* gamma = POstrelCampaign::CreateNamed("gamma");
  // The swap happens while the missions load, so the record files have to be written before this
  // call. For "editorTown" there is no level info but a record file, so the mission of the record
  // takes over.
  Manager().SetCurrentCampaign(gamma);
  ASSERT_EQ(MissionNames(), (std::vector<std::string>{"editorTown", "m3"}));
  POstrelMission* own = Manager().GetMissions()[0];
  auto* record = dynamic_cast<PCementLevel*>(own->GetLevelRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(m_state->FindLevelInfo("editorTown"), record);
  EXPECT_EQ(record->GetCustom(), 0);
  EXPECT_EQ(record->GetMission(), nullptr) << "the city owns the mission now";
  // The stars and the skin come from the listed mission: the replacement takes these values over,
  // since the record file holds nothing but a long name.
  EXPECT_EQ(own->GetNumStarsToUnlock(), 4);
  EXPECT_STREQ(own->GetLevelSkinName(), "snow");
  EXPECT_EQ(Manager().GetCities()[0]->GetMissions()[0], own) << "in the listed one's place";
  EXPECT_EQ(Manager().GetMissions()[1]->GetLevelRecord(), nullptr);
  EXPECT_EQ(dynamic_cast<PCementLevel*>(m_state->FindLevelInfo("m3")), nullptr);
  // The city's missions go with the next campaign; the record stays listed.
  Manager().SetCurrentCampaign(Manager().GetCampaigns()[0]);
  EXPECT_EQ(m_state->FindLevelInfo("editorTown"), record);
  // Gamma was not added to the manager's campaigns, so the test deletes it itself, and only after
  // the manager has switched to another campaign.
  gamma->FinalCleanup();
  delete gamma;
}

TEST_F(MissionCatalogueTest, PreparingARecordMovesItsMissionsLayerAndDropsItsOwnLayer) {
  struct Case {
    int custom;
    std::vector<const char*> layers;
    const char* missionLayer;
    std::vector<std::string> expected;
  };
  // The record's own layer is "rec_editor" on a shipped level and "rec" on a custom one. First
  // case: it is dropped and the mission's "extra" is appended. Second case: "rec" goes, and
  // "extra" is not added twice. Third case: on a shipped level "rec" is an ordinary layer and
  // stays, and an empty mission layer adds nothing.
  const Case cases[] = {
      {0, {"base", "rec_editor"}, "extra", {"base", "extra"}},
      {1, {"rec", "extra"}, "extra", {"extra"}},
      {0, {"rec"}, "", {"rec"}},
  };
  for (const Case& c : cases) {
    PCementLevel record;
    record.SetName("rec");
    record.SetCustom(c.custom);
    for (const char* layer : c.layers) {
      record.GetLayers().Add(layer);
    }
    record.SetMission(POstrelMission::CreateForCementLevel(&record));
    static_cast<POstrelMission*>(record.GetMission())->SetLayerName(c.missionLayer);
    m_state->PrepareLevelRecord(&record);
    std::vector<std::string> layers;
    for (int i = 0; i < record.GetLayers().GetCount(); ++i) {
      layers.push_back(record.GetLayers()[i].c_str());
    }
    EXPECT_EQ(layers, c.expected) << c.custom << " " << c.missionLayer;
    // The mission gives its layer name up in the move, so the layer is listed with the record and
    // nowhere else.
    EXPECT_STREQ(static_cast<POstrelMission*>(record.GetMission())->GetLayerName(), "");
  }
}

// The game's editor location over a listed new level: its hooks as the editor calls them.
class EditorLocationTest : public MissionCatalogueTest {
 protected:
  // The record is added to the game state before it is chosen by name, since the choice searches
  // the listed levels. From then on the list holds it, which is why TearDown() does not delete it.
  void SetUp() override {
    MissionCatalogueTest::SetUp();
    Manager().InitOnce(nullptr);
    m_record = PCementLevel::CreateNewLevel();
    m_state->AddLevelInfo(m_record);
    m_state->SetCurrentLevelByName(m_record->GetName());
    m_location = PKWCementLevelLocation::CreateNamed(m_record->GetName());
    // Marks the game as started in the editor, so a test can tell from the flag whether the editor
    // was left.
    GetSettings()->SetStartCement(1);
  }
  // The location goes first, as the base TearDown() deletes the game state that it works on.
  void TearDown() override {
    m_location->FinalCleanup();
    delete m_location;
    MissionCatalogueTest::TearDown();
  }
  PCementLevel* m_record = nullptr;
  PKWCementLevelLocation* m_location = nullptr;
};

// While a screenshot is requested, play and exit are noted as the pending action and not carried
// out. There is room for one action, so the exit replaces the play. The first FrameMove() still
// finds the screenshot busy and keeps waiting, and the second, after the request is cleared,
// leaves the editor.
TEST_F(EditorLocationTest, PlayOrExitDuringAScreenshotWaitsForTheFreeFrameAndTheLaterWins) {
  m_location->SetScreenshotRequested(1);
  m_location->PlayLevel();
  EXPECT_EQ(m_location->GetPendingAction(), PKWCementLevelLocation::kPlayLevel);
  EXPECT_EQ(m_state->GetForceNextLevel(), 0) << "nothing played yet";
  m_location->QuitEditor();
  EXPECT_EQ(m_location->GetPendingAction(), PKWCementLevelLocation::kExitEditor);
  m_location->FrameMove(0.0f);
  EXPECT_EQ(m_location->GetPendingAction(), PKWCementLevelLocation::kExitEditor) << "still busy";
  m_location->SetScreenshotRequested(0);
  m_location->FrameMove(0.0f);
  EXPECT_EQ(m_location->GetPendingAction(), PKWCementLevelLocation::kNoAction);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "main") << "left for the main menu";
  EXPECT_EQ(GetSettings()->GetStartCementFlag(), 0);
  EXPECT_EQ(Manager().GetCurrentMission(), nullptr);
  EXPECT_EQ(m_state->GetForceNextLevel(), 0) << "the play request was replaced";
}

TEST_F(EditorLocationTest, AShippedRecordPlaysOnlyAListedMissionAndRenamingMakesItCustom) {
  // A new level starts out custom, so the shipped case has to be set by hand.
  m_record->SetCustom(0);
  // On a shipped level the editor looks for a listed mission that plays there. None does, so the
  // call changes nothing and the editor flag stays 1.
  m_location->PlayLevel();
  EXPECT_STREQ(m_state->GetStartMission(), "") << "no mission plays on this level";
  EXPECT_EQ(m_state->GetForceNextLevel(), 0);
  EXPECT_EQ(GetSettings()->GetStartCementFlag(), 1);

  // Renaming turns the shipped record into a custom one and gives it a mission of its own. Only
  // the long name changes: the record keeps its name, and the mission is called after that.
  m_location->RenameLevel("My Town");
  EXPECT_EQ(m_record->GetCustom(), 1);
  EXPECT_STREQ(m_record->GetLongName(), "My Town");
  auto* own = static_cast<POstrelMission*>(m_record->GetMission());
  EXPECT_STREQ(own->GetName(), m_record->GetName());
  EXPECT_STREQ(own->GetLevelName(), m_record->GetName());
  m_location->PlayLevel();
  EXPECT_STREQ(m_state->GetStartMission(), m_record->GetName());
  EXPECT_EQ(Manager().GetCurrentMission(), own);
  EXPECT_EQ(own->GetLevelRecord(), m_record);
  EXPECT_EQ(m_state->GetForceNextLevel(), 1);
  EXPECT_EQ(GetSettings()->GetStartCementFlag(), 0);
  EXPECT_EQ(GetEditorTestPlay(), 1) << "the next mission location takes it over";
  // The flag is global and no mission location runs here to take it over, so it is cleared for the
  // tests that follow.
  SetEditorTestPlay(0);
}

TEST_F(MissionCatalogueTest, FlagsThatAlwaysAnswerTheNormalRule) {
  m_state->SetDisableMissionFail(1);
  EXPECT_EQ(m_state->GetDisableMissionFail(), 0);
  m_state->SetAllFreeplayItems(1);
  EXPECT_EQ(m_state->GetAllFreeplayItems(), 0);
  PCheatHelper& cheats = m_state->GetCheatHelper();
  EXPECT_EQ(GetCheatHelper(), &cheats);
  // Runs from one below the first cheat to one past the last, so numbers out of range are covered
  // too: setting them must do no harm, and asking for them answers false.
  for (int cheat = -1; cheat <= PCheatHelper::kCheatCount; ++cheat) {
    cheats.SetCheat(cheat, 0, true);
    EXPECT_FALSE(cheats.IsCheatActive(cheat, 0)) << cheat;
    EXPECT_FALSE(cheats.IsCheatActive(cheat, 3)) << cheat;
  }
  EXPECT_STREQ(PCheatHelper::GetCheatName(7), "All Freeplay Items");
  EXPECT_EQ(PCheatHelper::GetCheatName(11), nullptr);
  cheats.BlockLeaderboards();
  // Unlike the cheats above, this switch does take effect.
  EXPECT_TRUE(cheats.GetLeaderboardBlocked());
}

// A character of the level's character list with one material textured texture.
PMaterial* AddRoadMaterial(PCharacter& character, const char* texture, int usePhong) {
  auto* material = new PMaterial;
  material->SetName(texture);
  RwTexture* raster = RwTexture::Create();
  raster->SetName(texture);
  material->SetTextureRaster(raster);
  // Gives back the reference from Create() once the material holds the raster, so the raster does
  // not outlive its material.
  RwTexture::Release(raster);
  material->SetUsePhong(usePhong);
  character.AddMaterial(material);
  return material;
}

// With the suffix "_night" a surface called "groundAsphalt" covers exactly two textures,
// "groundAsphalt" and "groundAsphalt_night". The doubled suffix and "groundAsphaltX" begin the
// same way but must not match, so a comparison of the beginnings alone would fail here.
TEST(RoadSurfaces, OnlyPhongMaterialsOfTheExactNameOrItsSuffixedFormAreSet) {
  RegisterGameTypesOnce();
  PLevelCharacters characters;
  auto* character = new PCharacter;
  characters.GetCharacters().AddOnce(character);
  PMaterial* asphalt = AddRoadMaterial(*character, "groundAsphalt", 1);
  PMaterial* flat = AddRoadMaterial(*character, "pavement01C", 0);
  PMaterial* skin = AddRoadMaterial(*character, "groundAsphalt_night", 1);
  PMaterial* doubled = AddRoadMaterial(*character, "groundAsphalt_night_night", 1);
  PMaterial* other = AddRoadMaterial(*character, "groundAsphaltX", 1);
  const POstrelLevelLocation::SSurface& road = POstrelLevelLocation::kSurfaces[0];

  // Set before the first search, because the second name is put together from the suffix at that
  // moment.
  GetSettings()->SetTextureNameSuffix("_night");
  POstrelLevelLocation::SetSurfaceMaterial(characters, road);
  for (PMaterial* set : {asphalt, skin}) {
    EXPECT_EQ(set->GetProjection(), 1) << set->GetName();
    EXPECT_FLOAT_EQ(set->GetProjectionScale(), 12.0f);
    EXPECT_FLOAT_EQ(set->GetProjectionRotation(), 15.0f);
    EXPECT_EQ(set->GetZWrite(), 1);
  }
  EXPECT_EQ(doubled->GetProjection(), 0) << "a suffixed name is not extended again";
  EXPECT_EQ(other->GetProjection(), 0);

  // A suffixed name given: it is not extended again.
  POstrelLevelLocation::SetSurfaceMaterial(characters, {"groundAsphalt_night", 3.0f, 1.0f, -1});
  // The new scale of 3 replaces the 12 set before, so a material can be set again by a later
  // surface.
  EXPECT_FLOAT_EQ(skin->GetProjectionScale(), 3.0f);
  EXPECT_EQ(doubled->GetProjection(), 0);

  POstrelLevelLocation::SetSurfaceMaterial(characters, POstrelLevelLocation::kSurfaces[2]);
  EXPECT_EQ(flat->GetProjection(), 0) << "UsePhong off keeps its settings";
  // This test has no fixture to tidy up after it, so it clears the global suffix itself.
  GetSettings()->ResetToDefaults();
  // Taken out of the list before it is deleted, so the list is not left with a pointer to a
  // deleted character when it goes.
  characters.GetCharacters().Remove(character);
  delete character;
}

}  // namespace

namespace {

// The game's built classes as registered: type names, enumerated attributes with their type
// codes, in order, and the size of each class's own packed block with its defaults.
TEST(GameClasses, AttributesOrdersTypesAndBlockSizes) {
  RegisterGameTypesOnce();
  struct SClass {
    const char* className;
    const char* typeName;
    const char* attributes;  // "Name:code" in enumeration order
    int blockSize;
  };
  // An inherited attribute is enumerated but does not count in the block of the class itself:
  // POstrelLevelLocation lists two and has size 0. PMissionItem has two attributes of its own with
  // code 5 and takes 8 bytes. A new attribute therefore needs its place in the text and, if the
  // class declares it itself, a new size.
  const SClass classes[] = {
      {"PMissionItem", "MissionItem", "Quantity:5 Cost:5", 8},
      {"POstrelMission", "OstrelMission",
       "ScriptClassName:7 StateIndex:5 LevelName:7 LayerName:7 MissionType:5 "
       "MissionFailedTimeoutSecs:0 CoinCount:5 ContractReward:5 StartItemType:5 StartItemCost:5 "
       "StartItemQuantity:5 RankScores:9 Unlocked:6 NumStarsToUnlock:5 FirstSelectedItem:7 "
       "LevelSkinName:7 PlatformExclusive:6 HintFailCounts:9 UnlockedExtras:10 "
       "NoLeaderboards:6 HighMemoryNeeded:6 StartItems:12",
       84},
      {"POstrelCity", "OstrelCity",
       "Unlocked:6 MissionsToUnlockNext:5 UnlockSpacebuckReward:5 Missions:12", 20},
      {"POstrelMissionManager", "OstrelMissionManager",
       "ScriptClassName:7 StateIndex:5 CurrMission:5 Cities:12 ScoreParams:12", 12},
      {"POstrelStoreItem", "OstrelStoreItem",
       "ScriptClassName:7 StateIndex:5 SpacebuckCost:5 InstantUse:6 CreditedItems:12", 12},
      {"POstrelLevelLocation", "OstrelLevelLocation", "ScriptClassName:7 StateIndex:5", 0},
      {"PTest", "Test", "ScriptClassName:7 StateIndex:5", 0},
      {"PScoreParam", "ScoreParam", "Multiplier:0", 4},
      {"PLockedFreeplayItem", "LockedFreeplayItem", "ScriptClassName:7 MissionName:7 MissionRank:5",
       8},
      {"POstrelCampaign", "OstrelCampaign",
       "OneCityAchievement:7 CompletionAchievement:7 AllStarsAchievement:7", 12},
  };
  PNodeFactory* factory = GetNodeFactory();
  for (const SClass& c : classes) {
    const int id = FindTypeId(c.className);
    // Created through the factory by class name, so a class that is described but not registered
    // fails here, before its attributes are looked at.
    PNode* node = factory->CreateNodeByTypeName(c.className);
    ASSERT_NE(node, nullptr) << c.className;
    EXPECT_EQ(node->GetUpperType(), id);
    EXPECT_STREQ(node->GetTypeName(), c.typeName);
    std::string attributes;
    // Joined into one text, so a missing, added, reordered or retyped attribute shows up in a
    // single comparison that prints both lists.
    for (int i = 0; i < factory->GetAttributeCount(node); ++i) {
      const char* name = factory->GetAttributeName(node, i);
      attributes += (i > 0 ? " " : "") + std::string(name) + ":" +
                    std::to_string(factory->GetAttributeType(node, name));
    }
    EXPECT_EQ(attributes, c.attributes) << c.className;
    PStream stream;
    // Passing the class's own id asks for the block of that class alone, without those of its base
    // classes.
    EXPECT_EQ(factory->GetAttributesSize(node, &stream, id), c.blockSize) << c.className;
    node->FinalCleanup();
    delete node;
  }
  // The game state's own class: its upper types are the game module's.
  EXPECT_TRUE(GetNodeFactory()->IsTypeOf(FindTypeId("POstrelGameState"), FindTypeId("PGameState")));
}

}  // namespace
