// The end of a mission: the results screen, the end dialog with its workshop votes, the pause
// menu and the mission selection, over a catalogue in a data folder, with the Steam layer on
// the local service.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "core/PDataPaths.h"
#include "core/PEntry.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "fakes/LoadingScreenFake.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/game/PLevelInfo.h"
#include "editor/PCementLevel.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/PCheatHelper.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionEndDialog.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/campaign/PMenuMissionResults.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/SteamLayerFixture.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/UiEntry.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace missionendtest {

namespace fs = std::filesystem;

const char* kCampaigns = R"(<campaigns><node name="alpha" type="OstrelCampaign"/></campaigns>)";
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity">
    <Unlocked>1</Unlocked>
    <Missions>
      <node name="m1" type="OstrelMission">
        <ContractReward>50000</ContractReward>
        <MissionFailedTimeoutSecs>90</MissionFailedTimeoutSecs>
        <RankScores>300000, 200000, 100000</RankScores>
      </node>
      <node name="m2" type="OstrelMission"/>
    </Missions>
  </node>
</missions_alpha>)";
const char* kLevelInfos = R"(<levelinfos>
  <node name="m1" type="LevelInfo"/><node name="m2" type="LevelInfo"/>
  <node name="main" type="LevelInfo"/>
</levelinfos>)";
const char* kTexts = R"(<texts><global>
  <glossary><thousandSeperator>,</thousandSeperator><decimalSeperator>.</decimalSeperator></glossary>
  <menuMissionResults><rankingHelp2>next at $%s</rankingHelp2><rankingHelp3>top at $%s</rankingHelp3>
  </menuMissionResults>
  <shopMenu><credits>Account $%dM</credits></shopMenu>
  <missions><m1><name>First</name></m1></missions>
</global></texts>)";

// The Steam calls the service traced.
std::vector<std::string> g_calls;
void Trace(const char* call, uint64_t argument) {
  g_calls.push_back(std::string(call) + " " + std::to_string(argument));
}

// A catalogue, the texts, a current profile, a mission level location in a group and the
// Steam layer.
class MissionEndTest : public SteamLayerTest {
 protected:
  void SetUp() override {
    SteamLayerTest::SetUp();
    Start();
    Frame();
    SteamService_SetTraceHook(Trace);
    g_calls.clear();
    RegisterGameTypesOnce();
    StartEntry(UiEntry());
    fs::create_directories(m_game + "/Data/resources");
    fs::create_directories(m_saves);
    SetDataRootPath((m_game + "/Data/").c_str());
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saves.c_str());
    for (const auto& [name, text] :
         {std::pair{"campaigns", kCampaigns}, std::pair{"missions_alpha", kMissionsAlpha},
          std::pair{"levelinfos", kLevelInfos}, std::pair{"missions_old", "<missions_old/>"}}) {
      packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
    }
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->LoadLevelInfos();
    Catalogue().InitOnce(nullptr);
    Profiles().SetSaveFolder(m_saves.c_str());
    Profiles().InitOnce(nullptr);
    m_profile = Profiles().CreateProfile("Player", "player");
    Profiles().SetCurrentProfile(m_profile);
    Catalogue().SetCurrMissionByName("m1");
    m_group = PGroup::CreateNamed("main");
    m_location = MakeLocation();
    m_location->SetName("m1");
    m_group->AddChild(m_location);
    GetControllerMaster()->Reset();
  }
  void TearDown() override {
    for (PCharacter* character : m_characters) {
      PDNode* charRef = character->GetCharRef();
      character->FinalCleanup();
      delete charRef;  // and its character
    }
    m_location->FinalCleanup();
    delete m_group;
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    GetSettings()->ResetToDefaults();
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
    ResetGlobalEventListeners();
    SteamLayerTest::TearDown();
  }
  virtual PMissionLevelLocation* MakeLocation() { return new PMissionLevelLocation; }
  POstrelMissionManager& Catalogue() { return m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }
  POstrelMission* Mission(const char* name) { return Catalogue().FindMissionByName(name); }

  // The menu on a character of its own with a 3D text object per text name and the further
  // nodes, registered with the location and active.
  template <class Menu>
  Menu* AddMenu(const std::vector<const char*>& texts, const std::vector<PDNode*>& nodes = {}) {
    auto* charRef = POCharRef::CreateNamed("ref");
    auto* character = new PCharacter;
    character->SetName("menu");
    character->AttachCharRef(charRef);
    for (const char* text : texts) {
      PObject* object = PObject::CreateNamed(text);
      character->AddChild(object);
      object->CreateFrame();
      object->InitOnce(nullptr);
      object->SetShape(P3DText::CreateNamed((std::string(text) + "Shape").c_str()));
    }
    for (PDNode* node : nodes) {
      character->AddChild(node);
    }
    m_characters.push_back(character);
    auto* menu = Menu::CreateNamed("menu");
    character->AddChild(menu);
    menu->PreInitOnce(character);
    menu->InitOnce(character);
    menu->PostInitOnce(character);
    menu->SetActive(true);
    return menu;
  }
  // The location initialised with its menus.
  void StartLocation() {
    m_location->PreInitOnce(m_group);
    m_location->InitOnce(m_group);
    m_location->PostInitOnce(m_group);
  }
  static std::string Text(PMenuCharacter* menu, const char* name) {
    auto* object = dynamic_cast<PObject*>(menu->GetCharacter()->GetObjectByName(name));
    return static_cast<P3DText*>(object->GetShape())->GetText();
  }
  // The menu shown: its fade played through.
  static void Show(PMenuCharacter* menu) {
    menu->Enable();
    for (int i = 0; i < 20 && menu->GetStateIndex() != PMenuCharacter::ENABLED; ++i) {
      menu->FrameMove(0.1f);
    }
  }
  static void Press(int button) {
    PController* controller = GetControllerMaster()->GetActiveController();
    controller->SetButton(button, 0);
    controller->Update(0.0f);
    controller->SetButton(button, 1);
  }

  // The loading screen filled: a switch waiting on a fade goes through on the next frame.
  void FillLoadingScreen(PMenuCharacter* menu) {
    ASSERT_FALSE(m_loading.calls.empty());
    ASSERT_EQ(m_loading.calls.back(), "in loading");
    m_loading.state = ILoadingScreen::LOAD_FULL;
    menu->FrameMove(0.1f);
    m_loading.state = ILoadingScreen::LOAD_NONE;
  }

  FakeLoadingScreen m_loading;
  std::string m_dir = testenv::FreshDir();
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }
  std::string m_game = Made(m_dir + "/game");
  std::string m_saves = m_dir + "/saves/";
  testenv::ScopedPack m_pack{m_game};
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  PGroup* m_group = nullptr;
  PMissionLevelLocation* m_location = nullptr;
  std::vector<PCharacter*> m_characters;
};

// --- The results ---

const std::vector<const char*> kResultTexts = {
    "txtContractPoints", "txtTimeCount",        "txtTimePoints",  "txtItemCount",
    "txtItemPoints",     "txtGamePoints",       "txtTotalPoints", "txtRankingHelp",
    "txtAccount",        "txtSurvivalMissions", "txtItem"};

// A record of game points with the bonus events the mission throws: the contract's points,
// the time count and the unused items.
SMissionResults Record(int gamePoints, int contract, int timeCount, int items) {
  SMissionResults results;
  results.gamePoints = gamePoints;
  const struct {
    int id, points, count;
  } events[] = {{eOstrelPointsEvent::eContractCompleted, contract, 0},
                {eOstrelPointsEvent::eTimeRemaining, 0, timeCount},
                {eOstrelPointsEvent::eItemRemaining, 0, items}};
  for (const auto& e : events) {
    auto* event = new SPointsEvent;
    event->eventId = e.id;
    event->points = e.points;
    event->count = e.count;
    results.events.push_back(SPointsEventRef(event));
  }
  return results;
}

class ResultsTest : public MissionEndTest {
 protected:
  void SetUp() override {
    MissionEndTest::SetUp();
    auto* ranks = PObjSwitch::CreateNamed("rankSwitch");
    ranks->CreateFrame();
    for (const char* rank : {"rank0", "rank1", "rank2", "rank3", "rank0BlackCow"}) {
      PObject* child = PObject::CreateNamed(rank);
      child->CreateFrame();
      ranks->AddChild(child);
    }
    m_state->SetEnableBlackCowMarket(1);
    m_results = AddMenu<PMenuMissionResults>(kResultTexts, {ranks});
    m_ranks = ranks;
    StartLocation();
  }
  int Score() { return m_profile->GetMissionScore(Mission("m1")); }

  PMenuMissionResults* m_results = nullptr;
  PObjSwitch* m_ranks = nullptr;
};

TEST_F(ResultsTest, TheRowsAddContractTimeAndUnusedItemsToTheGamePoints) {
  EXPECT_EQ(PMenuMissionResults::TimePoints(2550), 25500);
  EXPECT_EQ(PMenuMissionResults::TimePoints(4537), 45369) << "45.37 as a float is below 45.37";

  SMissionResults results = Record(123456, 50000, 2550, 2);
  m_results->ShowResults(results);
  EXPECT_EQ(results.totalPoints, 248956);
  EXPECT_EQ(Text(m_results, "txtContractPoints"), "$50,000");
  EXPECT_EQ(Text(m_results, "txtTimeCount"), "25.50x$1,000");
  EXPECT_EQ(Text(m_results, "txtTimePoints"), "$25,500");
  EXPECT_EQ(Text(m_results, "txtItemCount"), "2x$25,000");
  EXPECT_EQ(Text(m_results, "txtItemPoints"), "$50,000");
  EXPECT_EQ(Text(m_results, "txtGamePoints"), "$123,456");
  EXPECT_EQ(Text(m_results, "txtTotalPoints"), "$248,956");
  EXPECT_EQ(Score(), 248956) << "stored in the profile";
  EXPECT_EQ(m_profile->GetSpacebucks(), 248956) << "credited to the account";
  EXPECT_EQ(m_ranks->GetWhich(), 1);
  EXPECT_EQ(Text(m_results, "txtRankingHelp"), "top at $300,000");

  // Free play: the item row reads "-" and " --- " and adds nothing; no rank, nothing stored.
  Catalogue().SetPlayMode(POstrelMissionManager::kPlayRampage);
  SMissionResults rampage = Record(123456, 50000, 2550, 2);
  m_results->ShowResults(rampage);
  EXPECT_EQ(rampage.totalPoints, 198956);
  EXPECT_EQ(Text(m_results, "txtItemPoints"), "-");
  EXPECT_EQ(Text(m_results, "txtItemCount"), " --- ");
  EXPECT_EQ(m_ranks->GetVisible(), 0);
  EXPECT_EQ(Text(m_results, "txtRankingHelp"), "");
  EXPECT_EQ(m_profile->GetSpacebucks(), 248956);
}

TEST_F(ResultsTest, TheRankPicksItsSymbolAndTheHelpNamesTheNextRanksScore) {
  const struct {
    int points;
    int rank;
    const char* help;
  } cases[] = {{350000, 0, ""},
               {250000, 1, "top at $300,000"},
               {150000, 2, "next at $200,000"},
               {50000, 3, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    SMissionResults results;
    results.gamePoints = c.points;
    m_results->ShowResults(results);
    EXPECT_EQ(m_ranks->GetWhich(), c.rank);
    EXPECT_EQ(Text(m_results, "txtRankingHelp"), c.help);
  }
  EXPECT_EQ(Score(), 350000) << "the best score stays";
}

TEST_F(ResultsTest, ABlackCowItemCapsTheScoreBelowTheTopRankAndAnOverlongTimeBlocksTheBoards) {
  PIntEventParameter none(0);
  m_state->ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eBlackCowItemUsed,
                        m_state, &none);
  ASSERT_TRUE(m_results->IsCapped());
  SMissionResults results = Record(400000, 0, 9000, 0);
  m_results->ShowResults(results);
  EXPECT_EQ(results.totalPoints, 299999);
  EXPECT_EQ(Score(), 299999);
  EXPECT_EQ(m_ranks->GetWhich(), 4) << "rank0BlackCow";
  EXPECT_EQ(Text(m_results, "txtRankingHelp"), "");
  EXPECT_FALSE(m_results->CanShowLeaderboards());
  EXPECT_FALSE(GetCheatHelper()->GetLeaderboardBlocked()) << "9000 is 100 x the 90 s limit";

  SMissionResults overlong = Record(1000, 0, 9001, 0);
  m_results->ShowResults(overlong);
  EXPECT_TRUE(GetCheatHelper()->GetLeaderboardBlocked());
  EXPECT_EQ(m_ranks->GetWhich(), 3) << "a capped score under the top rank keeps its own";
}

TEST_F(ResultsTest, TheAccountCountsUpInASecondAndAHalfAndAdvanceClosesTheScreen) {
  m_profile->SetSpacebucks(1000000);
  SMissionResults results;
  results.gamePoints = 500000;
  m_results->ShowResults(results);
  EXPECT_EQ(m_profile->GetSpacebucks(), 1500000);
  m_results->Enable();
  EXPECT_FLOAT_EQ(m_results->GetCreditsRate(), 500000.0f / 1.5f);
  Show(m_results);
  m_results->FrameMove(0.75f);
  EXPECT_NEAR(m_results->GetCreditsShown(), 1250000.0f, 40000.0f);
  m_results->FrameMove(5.0f);
  EXPECT_FLOAT_EQ(m_results->GetCreditsShown(), 1500000.0f) << "never past the balance";
  EXPECT_EQ(Text(m_results, "txtAccount"), "Account $1.5M");

  Press(PMenuMissionResults::kAdvanceButton);
  m_results->FrameMove(0.01f);
  EXPECT_EQ(m_results->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_EQ(GetControllerMaster()->GetActiveController()->WasButtonPressed(78), 0) << "consumed";
}

// --- The end dialog ---

// The dialog's items: the vote row and the row of replay and next under one root.
struct SDialogItems {
  PMenuItem* root = PMenuItem::CreateNamed("root");
  PMenuItem* votes = PMenuItem::CreateNamed("rowVotes");
  PMenuItem* buttons = PMenuItem::CreateNamed("rowButtons");
  PMenuItemButton* up = PMenuItemButton::CreateNamed("btnVoteUp");
  PMenuItemButton* down = PMenuItemButton::CreateNamed("btnVoteDown");
  PMenuItemButton* replay = PMenuItemButton::CreateNamed("btnReplay");
  PMenuItemButton* next = PMenuItemButton::CreateNamed("btnNext");
  SDialogItems() {
    root->AddMenuItem(votes);
    root->AddMenuItem(buttons);
    votes->AddMenuItem(up);
    votes->AddMenuItem(down);
    buttons->AddMenuItem(replay);
    buttons->AddMenuItem(next);
  }
  std::vector<PDNode*> Nodes() const { return {root, votes, buttons, up, down, replay, next}; }
};

class EndDialogTest : public MissionEndTest {
 protected:
  PMenuMissionEndDialog* Dialog() {
    PMenuMissionEndDialog* dialog = AddMenu<PMenuMissionEndDialog>({}, m_items.Nodes());
    StartLocation();
    return dialog;
  }
  // The current mission plays the level record of that published file id.
  void PlayWorkshopLevel(const char* id) {
    m_record.reset(PCementLevel::CreateNamed("level"));
    m_record->SetWorkshopLevel(1);
    m_record->SetPublishedFileID(id);
    Mission("m1")->SetLevelRecord(m_record.get());
    m_state->SetCurrentLevel(m_record.get());
  }
  std::string ProfileFile() const { return m_saves + "player.xml"; }

  SDialogItems m_items;
  std::unique_ptr<PCementLevel> m_record;
};

TEST_F(EndDialogTest, AnEndedMissionHighlightsReplaySlowlyAndACompletedOneNextAndBothSave) {
  PMenuMissionEndDialog* dialog = Dialog();
  m_location->SetStateIndex(PMissionLevelLocation::BRIEFING);
  m_location->SetStateIndex(PMissionLevelLocation::GAMEPLAY_START);
  m_location->SetStateIndex(PMissionLevelLocation::MISSION_FAILED);
  fs::remove(ProfileFile());
  m_location->EndMission();
  ASSERT_TRUE(m_location->IsEnding());
  EXPECT_EQ(dialog->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
  EXPECT_TRUE(fs::exists(ProfileFile())) << "saved on show";
  EXPECT_EQ(m_items.root->GetHighlightedChild(), m_items.buttons);
  EXPECT_EQ(m_items.buttons->GetHighlightedChild(), m_items.replay);
  EXPECT_FLOAT_EQ(dialog->GetFadeTime(), 1.0f);
  Show(dialog);
  EXPECT_FLOAT_EQ(dialog->GetFadeTime(), 0.3f);

  dialog->EventIn("replay_mission", nullptr);
  EXPECT_EQ(dialog->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_FALSE(m_location->IsEnding());
  EXPECT_TRUE(m_location->HasPendingState()) << "the briefing through the blank fade";
  m_location->SetStateIndex(PMissionLevelLocation::BRIEFING);
  m_location->SetStateIndex(PMissionLevelLocation::GAMEPLAY_START);
  m_location->SetStateIndex(PMissionLevelLocation::COMPLETION_CUTSCENE);
  m_location->SetStateIndex(PMissionLevelLocation::MISSION_COMPLETED);
  m_location->SetStateIndex(PMissionLevelLocation::RESULTS);
  m_location->SetStateIndex(PMissionLevelLocation::MISSION_END_DIALOG);
  EXPECT_EQ(m_items.buttons->GetHighlightedChild(), m_items.next);
  EXPECT_FLOAT_EQ(dialog->GetFadeTime(), 0.3f);
  EXPECT_TRUE(g_calls.empty()) << "no workshop level: no Steam call";
}

TEST_F(EndDialogTest, AWorkshopLevelAsksForTheVoteAndEachNormalFinishIsReported) {
  PlayWorkshopLevel("4242");
  PMenuMissionEndDialog* dialog = Dialog();
  EXPECT_EQ(m_items.up->GetVisible(), 1);
  EXPECT_EQ(m_items.votes->GetVisible(), 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"GetUserPublishedItemVoteDetails 4242"});
  EXPECT_EQ(PUserVoteDetailsHandler::Get().GetDialog(), dialog);

  // The answer: voted up. A second answer finds no dialog and changes nothing.
  RemoteStorageUserVoteDetails_t up{kSteamResultOK, 4242, kWorkshopVoteFor};
  PUserVoteDetailsHandler::Get().OnVoteDetails(&up, false);
  EXPECT_EQ(m_items.up->IsEnabled(), 0);
  EXPECT_EQ(m_items.down->IsEnabled(), 1);
  RemoteStorageUserVoteDetails_t down{kSteamResultOK, 4242, kWorkshopVoteAgainst};
  PUserVoteDetailsHandler::Get().OnVoteDetails(&down, false);
  EXPECT_EQ(m_items.up->IsEnabled(), 0) << "a late second answer changes nothing";

  // Each normal finish reports the level completed and unlocks the achievement.
  for (int finish = 0; finish < 2; ++finish) {
    SCOPED_TRACE(finish);
    g_calls.clear();
    m_record->SetWorkshopState(0);
    SteamUserStats()->ClearAchievement("ACH_PLAY_PUBLISHED_LEVEL");
    dialog->Disable();
    for (int i = 0; i < 20 && dialog->GetStateIndex() != PMenuCharacter::DISABLED; ++i) {
      dialog->FrameMove(0.1f);
    }
    dialog->Enable();
    EXPECT_EQ(g_calls, std::vector<std::string>{"SetUserPublishedFileAction 4242"});
    EXPECT_EQ(m_record->GetWorkshopState(), PMenuMissionEndDialog::kWorkshopCompleted);
    EXPECT_TRUE(Achieved("ACH_PLAY_PUBLISHED_LEVEL"));
  }
  // An ended mission is no finish.
  g_calls.clear();
  dialog->Disable();
  for (int i = 0; i < 20 && dialog->GetStateIndex() != PMenuCharacter::DISABLED; ++i) {
    dialog->FrameMove(0.1f);
  }
  m_location->EndMission();
  EXPECT_TRUE(g_calls.empty());

  // A vote goes out unanswered; the buttons follow it.
  g_calls.clear();
  dialog->EventIn("voteDown", nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"UpdateUserPublishedItemVote 4242"});
  EXPECT_EQ(m_items.up->IsEnabled(), 1);
  EXPECT_EQ(m_items.down->IsEnabled(), 0);
}

TEST_F(EndDialogTest, ADialogThatGoesFirstHearsNoLateAnswer) {
  PlayWorkshopLevel("4242");
  PMenuMissionEndDialog* dialog = Dialog();
  ASSERT_TRUE(PUserVoteDetailsHandler::Get().IsPending());
  dialog->FinalCleanup();
  EXPECT_EQ(PUserVoteDetailsHandler::Get().GetDialog(), nullptr);
  EXPECT_FALSE(PUserVoteDetailsHandler::Get().IsPending()) << "the call result unregistered";
  Frame();  // the answer arrives and reaches no one
}

TEST_F(EndDialogTest, AnIdThatIsNoPlainUnsignedDecimalAsksForNothing) {
  const struct {
    const char* text;
    uint64_t id;
  } cases[] = {{"", 0},
               {"4242", 4242},
               {"18446744073709551615", 18446744073709551615ull},
               {"18446744073709551616", 0},
               {"-1", 0},
               {" 42", 0},
               {"42x", 0},
               {"0x2a", 0},
               {"+42", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePublishedFileID(c.text), c.id) << '"' << c.text << '"';
  }
  PlayWorkshopLevel("42; DROP");
  Dialog();
  EXPECT_EQ(m_items.up->GetVisible(), 0);
  EXPECT_TRUE(g_calls.empty());
}

// --- The pause menu ---

// The front end as the pause menu tells it where to start.
class StartStateFrontEnd : public IMissionFrontEnd {
 public:
  void QueueDialog(const SMissionDialog& dialog) override {}
  void ShowDialogByName(const char* name, bool force) override {}
  void CloseDialogs() override { ++closed; }
  void SetTimerText(const char* text) override {}
  void SetTitleText(const char* text) override {}
  void SetFailCountdownText(const char* text) override {}
  void SetHelpOption(const char* label) override {}
  void SetMainMenuStartState(int state) override { startState = state; }
  void ShowHelpControls() override {}

  int closed = 0;
  int startState = -1;
};

// A location with the survival results as state 16, reachable from the pause.
class SurvivalLocation : public PMissionLevelLocation {
 public:
  SurvivalLocation() {
    for (int state = kStateCount; state <= PMenuMissionOptions::kSurvivalResultsState; ++state) {
      AddState(("SurvivalLocation::STATE" + std::to_string(state)).c_str());
    }
    AddTransitions(GAMEPLAY_PAUSED, {PMenuMissionOptions::kSurvivalResultsState});
  }
};

class PauseMenuTest : public MissionEndTest {
 protected:
  void SetUp() override {
    MissionEndTest::SetUp();
    root->AddMenuItem(zone);
    root->AddMenuItem(store);
    root->AddMenuItem(restart);
    zone->SetPressedEvent("select_zone");
    restart->SetPressedEvent("restart_mission");
    PInstalled<IMissionFrontEnd>::Install(&m_frontEnd);
  }
  void TearDown() override {
    PInstalled<IMissionFrontEnd>::Install(nullptr);
    MissionEndTest::TearDown();
  }
  PMissionLevelLocation* MakeLocation() override { return new SurvivalLocation; }
  // The mission paused with the menu shown.
  PMenuMissionOptions* Pause() {
    auto* menu = AddMenu<PMenuMissionOptions>({}, {root, zone, store, restart});
    StartLocation();
    for (int state : {PMissionLevelLocation::BRIEFING, PMissionLevelLocation::GAMEPLAY_START,
                      PMissionLevelLocation::GAMEPLAY_PAUSED}) {
      m_location->SetStateIndex(state);
    }
    Show(menu);
    return menu;
  }

  PMenuItem* root = PMenuItem::CreateNamed("root");
  PMenuItemButton* zone = PMenuItemButton::CreateNamed("btnSelectZone");
  PMenuItemButton* store = PMenuItemButton::CreateNamed("btnStore");
  PMenuItemButton* restart = PMenuItemButton::CreateNamed("btnRestart");
  StartStateFrontEnd m_frontEnd;
  std::unique_ptr<PCementLevel> m_record;
};

TEST_F(PauseMenuTest, InASurvivalRunRestartEndsTheRunWithItsResults) {
  Catalogue().SetPlayMode(POstrelMissionManager::kPlaySurvival);
  PMenuMissionOptions* menu = Pause();
  ASSERT_EQ(menu->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_STREQ(restart->GetTextKey(), "/global/pauseMenu/endSurvival");
  EXPECT_STREQ(restart->GetPressedEvent(), "end_survival");
  menu->EventIn(restart->GetPressedEvent(), restart);
  EXPECT_EQ(m_location->GetStateIndex(), PMenuMissionOptions::kSurvivalResultsState);
  EXPECT_FALSE(m_location->HasPendingState()) << "no restart";
  EXPECT_EQ(m_frontEnd.closed, 0);
  EXPECT_NE(menu->GetStateIndex(), PMenuCharacter::ENABLED);
}

TEST_F(PauseMenuTest, AnEditorLevelHidesTheStoreAndReturnsToTheEditorUnlessItIsFromTheWorkshop) {
  m_state->SetEnableBlackCowMarket(1);
  const struct {
    bool editorLevel, workshop;
    const char* zoneKey;
    const char* zoneEvent;
    int zoneEnabled, storeVisible;
  } cases[] = {
      {false, false, "", "select_zone", 1, 1},
      {true, false, "/global/pauseMenu/returnToCement", "return_to_cement", 1, 0},
      {true, true, "/global/pauseMenu/returnToCement", "return_to_cement", 0, 0},
  };
  m_record.reset(PCementLevel::CreateNamed("level"));
  PMenuMissionOptions* menu = Pause();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoneEvent);
    SCOPED_TRACE(c.workshop);
    m_record->SetWorkshopLevel(c.workshop ? 1 : 0);
    Mission("m1")->SetLevelRecord(c.editorLevel ? m_record.get() : nullptr);
    menu->Disable();
    for (int i = 0; i < 20 && menu->GetStateIndex() != PMenuCharacter::DISABLED; ++i) {
      menu->FrameMove(0.1f);
    }
    Show(menu);
    EXPECT_STREQ(zone->GetTextKey(), c.zoneKey);
    EXPECT_STREQ(zone->GetPressedEvent(), c.zoneEvent);
    EXPECT_EQ(zone->IsEnabled(), c.zoneEnabled);
    EXPECT_EQ(store->GetVisible(), c.storeVisible);
  }
  // The return to the editor is the controller's button 76.
  menu->EventIn("return_to_cement", zone);
  EXPECT_EQ(GetControllerMaster()
                ->GetActiveController()
                ->GetButton(PMenuMissionOptions::kReturnToCementButton)
                ->current,
            1);
}

TEST_F(PauseMenuTest, CancellingTheQuitKeepsThePauseAndConfirmingSavesAndLeavesForTheMainMenu) {
  PMenuMissionOptions* menu = Pause();
  menu->EventIn("quit_game", nullptr);
  menu->EventIn("quit_cancel", nullptr);
  menu->FrameMove(0.1f);
  EXPECT_EQ(menu->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(m_location->GetStateIndex(), PMissionLevelLocation::GAMEPLAY_PAUSED);
  EXPECT_EQ(m_frontEnd.startState, -1);

  fs::remove(m_saves + "player.xml");
  menu->EventIn("quit_confirm", nullptr);
  EXPECT_TRUE(fs::exists(m_saves + "player.xml")) << "the profile saved";
  EXPECT_EQ(m_frontEnd.startState, PMenuMissionOptions::kMainMenu);
  FillLoadingScreen(menu);
  ASSERT_EQ(menu->GetStateIndex(), PMenuMissionOptions::QUIT_GAME);
  EXPECT_EQ(Catalogue().GetCurrentMission(), nullptr);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetName(), "main");
}

// --- The mission selection ---

TEST_F(MissionEndTest, TheSelectionListsEveryMissionAndTheCurrentOrALockedEntryChangesNothing) {
  auto* scroller = PMenuItemGridScroller::CreateNamed("buttons");
  PMenuMissionSelection* selection = AddMenu<PMenuMissionSelection>({}, {scroller});
  scroller->InitOnce(selection->GetCharacter());
  StartLocation();
  Show(selection);
  ASSERT_EQ(scroller->GetNumEntries(), 2);
  EXPECT_STREQ(scroller->GetEntry(0)->text.c_str(), "First") << "the mission's name text";
  EXPECT_STREQ(scroller->GetEntry(1)->text.c_str(), "m2") << "no text: the name itself";

  for (const char* entry : {"locked", "m1"}) {
    SCOPED_TRACE(entry);
    Show(selection);
    scroller->AddEntry("locked", "", "", 0.0f, 0.0f, 1.0f, 1.0f, 1);
    scroller->SelectEntry(scroller->GetEntryIndex(entry));
    ASSERT_STREQ(scroller->GetSelectedEntryName(), entry);
    selection->EventIn("scrollitem_selected", scroller);
    EXPECT_FALSE(selection->HasPendingState());
    EXPECT_STREQ(Catalogue().GetCurrentMission()->GetName(), "m1");
    EXPECT_EQ(selection->GetStateIndex() == PMenuCharacter::ENABLED, std::string(entry) == "locked")
        << "the current one only closes the list";
  }

  Show(selection);
  scroller->SelectEntry(scroller->GetEntryIndex("m2"));
  selection->EventIn("scrollitem_selected", scroller);
  FillLoadingScreen(selection);
  EXPECT_EQ(selection->GetStateIndex(), PMenuCharacter::DISABLED);
  EXPECT_STREQ(Catalogue().GetCurrentMission()->GetName(), "m2");
}

}  // namespace missionendtest
