// The mission level location over a catalogue in a data folder of the test's own, with the
// game's game state held by the main group, a current profile and a recording front end: the
// states and their lists, the army countdown on a fake clock, pausing, the reward queue and
// what the location registers and removes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "TypedMenu.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "scene/nodes/PObject.h"
#include "scene/chars/PCharacter.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PActionItem.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/campaign/PMenuSurvivalMissionResults.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelCamera.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "gamemodule/PMenuCharacter.h"
#include "physics/level/PPxForceField.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace missiontest {

namespace fs = std::filesystem;

// The campaign's name is part of other names the tests use: its missions are in the list
// missions_alpha, and the dialog that ends the completion test is GameCompleted_alpha. Renaming it
// means changing those too.
const char* kCampaigns = R"(<campaigns>
  <node name="alpha" type="OstrelCampaign"/>
</campaigns>)";

// One city of two missions; m1 unlocks two extras and has a 90 s limit; "rushhour", open from
// the start, is the black-cow market's key mission.
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity">
    <Unlocked>1</Unlocked>
    <Missions>
      <node name="m1" type="OstrelMission">
        <ContractReward>1000</ContractReward>
        <MissionFailedTimeoutSecs>90</MissionFailedTimeoutSecs>
        <RankScores>3000, 2000</RankScores>
        <UnlockedExtras>extraA, extraB</UnlockedExtras>
      </node>
      <node name="rushhour" type="OstrelMission"/>
    </Missions>
  </node>
  <node name="arena" type="OstrelSurvivalCity">
    <Unlocked>1</Unlocked>
    <RankScores>400000, 200000</RankScores>
    <Missions>
      <node name="s1" type="OstrelMission">
        <LevelName>m1</LevelName>
        <MissionFailedTimeoutSecs>60</MissionFailedTimeoutSecs>
        <ContractReward>100000</ContractReward>
        <StartItems>
          <node name="PlaceableExplosiveBarrel" type="MissionItem">
            <Quantity>2</Quantity><Cost>300</Cost>
          </node>
        </StartItems>
      </node>
      <node name="s2" type="OstrelMission">
        <LevelName>m1</LevelName>
        <MissionFailedTimeoutSecs>40</MissionFailedTimeoutSecs>
        <StartItems>
          <node name="PlaceableNailsDetour" type="MissionItem">
            <Quantity>3</Quantity><Cost>700</Cost>
          </node>
          <node name="PlaceableExplosiveBarrel" type="MissionItem">
            <Quantity>1</Quantity><Cost>500</Cost>
          </node>
        </StartItems>
      </node>
    </Missions>
  </node>
</missions_alpha>)";

// The survival missions s1 and s2 have no entry of their own here because both name m1 as their
// LevelName. The entry credits is the level the completion test expects to be current after
// GO_TO_CREDITS.
const char* kLevelInfos = R"(<levelinfos>
  <node name="m1" type="LevelInfo"/><node name="rushhour" type="LevelInfo"/>
  <node name="main" type="LevelInfo"/><node name="credits" type="LevelInfo"/>
</levelinfos>)";

// Ranks count from 0 at the top. A score of 2500 on m1, whose RankScores are 3000 and 2000, misses
// the first and reaches the second, so it is rank 1, just what CarSwarm asks for.
const char* kUnlockables = R"(<unlockables>
  <node name="CarSwarm" type="LockedFreeplayItem">
    <MissionName>m1</MissionName><MissionRank>1</MissionRank>
  </node>
  <node name="Ufo" type="LockedFreeplayItem">
    <MissionName>rushhour</MissionName><MissionRank>2</MissionRank>
  </node>
</unlockables>)";

// What the location asks of the front end, in order.
class RecordingFrontEnd : public IMissionFrontEnd {
 public:
  // Names and texts go into two lists that grow together, so texts[i] belongs to queued[i]. The
  // countdown test relies on this when it reads texts[1] for the second dialog.
  void QueueDialog(const SMissionDialog& dialog) override {
    queued.push_back(dialog.name.c_str());
    texts.push_back(dialog.text.c_str());
  }
  // The force flag is not recorded, so shown tells which dialogs were asked for and in what order,
  // but not how.
  void ShowDialogByName(const char* name, bool force) override { shown.push_back(name); }
  void CloseDialogs() override { ++closed; }
  // A null text is stored as an empty string, here and in the two setters below. An expected ""
  // therefore covers a caller passing null as well as one passing an empty text, and no
  // std::string is built from a null pointer.
  void SetTimerText(const char* text) override { timer = text != nullptr ? text : ""; }
  void SetTitleText(const char* text) override { title = text != nullptr ? text : ""; }
  void SetFailCountdownText(const char* text) override {
    failCountdown = text != nullptr ? text : "";
  }
  void SetHelpOption(const char* label) override { help = label; }
  void SetMainMenuStartState(int state) override { mainMenuState = state; }
  void ShowHelpControls() override { ++helpShown; }

  std::vector<std::string> queued, texts, shown;
  // The start value "unset" differs from "", so a check for an empty timer or fail countdown
  // passes only if the location really wrote an empty text, and not if it stayed silent.
  std::string timer = "unset", title, help, failCountdown = "unset";
  int closed = 0;
  int mainMenuState = -1;
  int helpShown = 0;
};

// The location as its subclasses see it, with the window's state in the test's hand. Like
// the action and puzzle locations it adds a state of play after its base's, which the pause
// returns to.
class TestMissionLocation : public PMissionLevelLocation {
 public:
  // The index is the first one after the base's states. It fits only while the base has added
  // exactly kStateCount states and PLAY is the first state added here; another AddState ahead of
  // it would shift the index.
  static constexpr int kPlay = kStateCount;

  TestMissionLocation() {
    AddState("TestMissionLocation::PLAY");
    // The base's list for GAMEPLAY_PAUSED does not include this state, and a change outside the
    // list is refused and leaves the state as it was. Without this line, closing the pause menu
    // could not lead back to play.
    AddTransitions(GAMEPLAY_PAUSED, {kPlay});
  }

  // IsWindowMinimised returns this flag, so a test switches it between two frames instead of
  // touching a real window.
  bool minimised = false;

 protected:
  bool IsWindowMinimised() override { return minimised; }
};

// The state names of eStateChanged, in order.
class StateListener : public PDNode {
 public:
  // The id is compared first, so the parameter is only dereferenced for eStateChanged, which must
  // therefore come with one. Events whose parameter holds no string are left out, which keeps
  // names one entry per reported state.
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter* parameter) override {
    if (eventId == eStateMachineEvent::eStateChanged && parameter->AsStringParameter()) {
      names.push_back(parameter->AsStringParameter()->GetText());
    }
    return 0;
  }
  std::vector<std::string> names;
};

// Integer points events the location throws.
class PointsListener : public PDNode {
 public:
  // The id is stored with the number, so a test can compare kind, value and order at once. An
  // event without an integer parameter is still recorded, with -1 as its value, so it cannot slip
  // past an exact comparison.
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter* parameter) override {
    PIntEventParameter* value = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
    events.push_back({eventId, value != nullptr ? value->GetValue() : -1});
    return 0;
  }
  std::vector<std::pair<int, int>> events;
};

// The fixture owns the game state, the menus and, through m_group, the location. Menus outlive the
// location on purpose: Start and Stop can run several times in one test with the same menus, and
// TearDown deletes them only after the last location is gone.
class MissionLevelLocationTest : public ::testing::Test {
 protected:
  // The order matters. The data root, the folders and the lists are in place before the catalogue,
  // the profiles and the unlockables are initialised from them, and the game state is held by the
  // main group before any of that initialisation runs. The profile must exist before it can be
  // made current.
  void SetUp() override {
    RegisterGameTypesOnce();
    SetDataRootPath((m_game + "/Data/").c_str());
    fs::create_directories(m_game + "/Data/resources");
    fs::create_directories(m_saves);
    // The global path is a fixed buffer. snprintf cuts a longer path at its size and still ends it
    // with a zero; TearDown empties the buffer again so the next test does not inherit the folder.
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saves.c_str());
    WriteList("campaigns", kCampaigns);
    WriteList("missions_alpha", kMissionsAlpha);
    WriteList("levelinfos", kLevelInfos);
    WriteList("missions_old", "<missions_old/>");
    WriteList("unlockables", kUnlockables);
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->LoadLevelInfos();
    Catalogue().InitOnce(nullptr);
    Profiles().SetSaveFolder(m_saves.c_str());
    Profiles().InitOnce(nullptr);
    m_profile = Profiles().CreateProfile("p", "p");
    Profiles().SetCurrentProfile(m_profile);
    LoadConfigNodes("unlockables", m_state->GetUnlockables());
    // m1 is the mission behind the expected 90 s, the reward of 1000 and the two extras.
    // SurvivalTest replaces it with s1 after this set-up has run.
    Catalogue().SetCurrMissionByName("m1");
    // The installed pointer refers to a member of the fixture, so it has to be taken out again
    // before the fixture is destroyed; TearDown does that first.
    PInstalled<IMissionFrontEnd>::Install(&m_hud);
  }
  // Things go in reverse order of use: the front end, then the location, then the menus the
  // location was given, then the game state. Stop copes with tests that have already stopped or
  // deleted their location, because it checks for null.
  void TearDown() override {
    PInstalled<IMissionFrontEnd>::Install(nullptr);
    Stop();
    for (PMenuCharacter* menu : m_menus) {
      menu->FinalCleanup();
      delete menu;
    }
    g_SaveFolderPath[0] = '\0';
    // The main group lets go of the game state before it is deleted, so no pointer to a deleted
    // object stays behind in an object shared by all tests.
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    // The settings outlive a test, and several tests end while paused or in the survival results
    // with the game pause set. Without the reset the next test would start paused.
    GetSettings()->ResetToDefaults();
    SetDataRootPath(nullptr);
    ResetGlobalEventListeners();
  }
  // Each list is a file named after it under m_dir/media/config. That is beside the game folder
  // m_dir/game, not inside it, while the data root points into the game folder.
  void WriteList(const char* name, const char* text) {
    packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
  }
  POstrelMissionManager& Catalogue() { return m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }
  POstrelMission* Mission(const char* name) { return Catalogue().FindMissionByName(name); }

  // A menu of the front-end class, known to the location from its initialisation on.
  PMenuCharacter* AddMenu(const char* className) {
    // The name is turned into a std::string because comparing two character pointers would compare
    // addresses. The plain class is created as itself and any other name becomes a TypedMenu of
    // that name. Call this before Start, which hands over only the menus collected so far.
    PMenuCharacter* menu = std::string(className) == "PMenuCharacter"
                               ? static_cast<PMenuCharacter*>(PMenuCharacter::CreateNamed(""))
                               : new TypedMenu(className);
    m_menus.push_back(menu);
    return menu;
  }
  // The location initialised in a group as its level would (no level is loaded).
  TestMissionLocation& Start() {
    // The location gets its name, its parent and its menus before the three initialisation passes,
    // which run in the order PreInit, Init, PostInit. The pointers of an earlier run are
    // overwritten here, so a second Start needs a Stop before it.
    m_group = PGroup::CreateNamed("main");
    m_location = new TestMissionLocation;
    m_location->SetName("m1");
    m_group->AddChild(m_location);
    for (PMenuCharacter* menu : m_menus) {
      m_location->AddMenuCharacter(menu);
    }
    m_location->PreInitOnce(m_group);
    m_location->InitOnce(m_group);
    m_location->PostInitOnce(m_group);
    return *m_location;
  }
  // The location cleaned up and deleted with its group.
  void Stop() {
    // The clean-up comes before the deletion because it removes the location's registrations while
    // the objects it registered with still exist. The location is a child of the group and goes
    // with it, so it is not deleted separately. With both pointers null the call does nothing.
    if (m_location != nullptr) {
      m_location->FinalCleanup();
    }
    delete m_group;
    m_group = nullptr;
    m_location = nullptr;
  }
  // Into the gameplay: the briefing, then its start.
  TestMissionLocation& Playing() {
    // The result stays in GAMEPLAY_START, since the base location does not hand on to a state of
    // play by itself. Tests that need kPlay set it afterwards. The briefing on the way has effects
    // of its own, such as the check of the black-cow market.
    TestMissionLocation& location = Start();
    location.SetStateIndex(PMissionLevelLocation::BRIEFING);
    location.SetStateIndex(PMissionLevelLocation::GAMEPLAY_START);
    return location;
  }
  // The parameter lives on the stack and is gone when the call returns, so a listener has to read
  // the value while the event is being delivered. Those reached are the listeners registered on
  // the throwing node, with that node as the sender.
  void Throw(PDNode& from, int group, int id, int value) {
    PIntEventParameter parameter(value);
    from.ThrowEventId(group, id, &from, &parameter);
  }
  // The points HUD's announcement of a new total.
  void Points(int total) {
    // The value is the new total and not the gain. The event goes straight into OnEvent with no
    // sender, so a test needs no points HUD among its menus to award points.
    PIntEventParameter parameter(total);
    m_location->OnEvent(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::ePointsChanged, nullptr,
                        &parameter);
  }
  // The profile's score for every mission of the city but the current one.
  void ScoreAllBut(const char* name) {
    // The loop covers the whole catalogue, so s1 and s2 of the other city are scored as well. A
    // score of 10 is enough for a mission to count as completed, which leaves the named mission as
    // the only one still open.
    for (POstrelMission* mission : Catalogue().GetMissions()) {
      if (std::string(mission->GetName()) != name) {
        m_profile->SetMissionScore(mission, 10);
      }
    }
  }

  // Members are initialised in the order they are declared. m_dir has to come first, since the
  // next two paths are built from it, and m_pack has to follow them: its comma expression creates
  // the game folder and then passes its path on. Moving m_pack up would use strings that do not
  // exist yet.
  std::string m_dir = testenv::FreshDir();
  std::string m_game = m_dir + "/game";
  std::string m_saves = m_dir + "/saves/";
  testenv::ScopedPack m_pack{(fs::create_directories(m_game), m_game)};
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  RecordingFrontEnd m_hud;
  PGroup* m_group = nullptr;
  TestMissionLocation* m_location = nullptr;
  std::vector<PMenuCharacter*> m_menus;
};

using L = PMissionLevelLocation;

// The table checks accepted and refused changes alike, and afterwards the number of events is
// compared with the number of real changes, so a refused change that still announced itself would
// be noticed.
TEST_F(MissionLevelLocationTest, AScriptedWalkThroughTheThirteenStatesKeepsToTheirLists) {
  AddMenu("PDialogHUD");  // the reward dialogs' HUD: the rewards wait for it
  TestMissionLocation& location = Start();
  StateListener listener;
  location.RegisterEventIdListener(eStateMachineEvent::eStateChanged, &listener);

  // Without an intro cutscene character the intro hands over to the briefing inside its own
  // entry: the briefing lands once.
  location.SetStateIndex(L::INTRO_CUTSCENE);
  EXPECT_EQ(location.GetStateIndex(), L::BRIEFING);
  EXPECT_EQ(listener.names, (std::vector<std::string>{"PMissionLevelLocation::INTRO_CUTSCENE",
                                                      "PMissionLevelLocation::BRIEFING"}));
  // The two names from the intro are dropped here so that the count after the walk starts at zero.
  listener.names.clear();

  // Each step: the state asked for and the state that follows (a refused change stays).
  const struct {
    int asked;
    int after;
  } walk[] = {
      {L::RESULTS, L::BRIEFING},  // refused
      {L::GAMEPLAY_START, L::GAMEPLAY_START},
      {L::GAMEPLAY_PAUSED, L::GAMEPLAY_PAUSED},  // GAMEPLAY_START allows any
      {L::GAMEPLAY_START, L::GAMEPLAY_PAUSED},   // refused: only BRIEFING
      {L::BRIEFING, L::BRIEFING},
      {L::GAMEPLAY_START, L::GAMEPLAY_START},
      {L::MISSION_FAILED, L::MISSION_FAILED},
      {L::RESULTS, L::MISSION_FAILED},  // refused
      {L::BRIEFING, L::BRIEFING},
      {L::GAMEPLAY_START, L::GAMEPLAY_START},
      {L::COMPLETION_CUTSCENE, L::COMPLETION_CUTSCENE},
      {L::RESULTS, L::COMPLETION_CUTSCENE},  // refused
      {L::MISSION_COMPLETED, L::MISSION_COMPLETED},
      {L::RESULTS, L::RESULTS},
      {L::LEADERBOARDS, L::LEADERBOARDS},
      {L::MISSION_REWARD, L::MISSION_REWARD},
      {L::BRIEFING, L::MISSION_REWARD},  // refused
      {L::MISSION_END_DIALOG, L::MISSION_END_DIALOG},
      {L::MISSION_FINISHED, L::MISSION_FINISHED},
      {L::BRIEFING, L::BRIEFING},
      {L::GAMEPLAY_START, L::GAMEPLAY_START},
      {L::GO_TO_CREDITS, L::GO_TO_CREDITS},
      {L::INTRO_CUTSCENE, L::BRIEFING},  // credits allow any; the intro hands on
  };
  // This counts the expected events. A refused step adds 0 and an accepted one adds 1, but the
  // last step adds 2 because the intro announces itself and then the briefing it hands on to. Of
  // the 23 steps 5 are refused, which gives 17 single changes and the double one, 19 in all.
  int changes = 0;
  for (const auto& step : walk) {
    const int before = location.GetStateIndex();
    location.SetStateIndex(step.asked);
    SCOPED_TRACE(std::string(location.GetStateAt(step.asked)->GetName()));
    EXPECT_EQ(location.GetStateIndex(), step.after);
    changes += step.after != before ? (step.asked == L::INTRO_CUTSCENE ? 2 : 1) : 0;
  }
  // This is an ASSERT because the next lines read names[1] and back(), which need a filled list.
  // Index 1 is the pause, as the refused first step announces nothing and GAMEPLAY_START takes
  // index 0.
  ASSERT_EQ(int(listener.names.size()), changes);
  EXPECT_EQ(listener.names[1], "PMissionLevelLocation::GAMEPLAY_PAUSED");
  EXPECT_EQ(listener.names.back(), "PMissionLevelLocation::BRIEFING");
  // The listener is a local variable, while the location lives until TearDown. Left registered, it
  // would be a dangling pointer during the clean-up.
  location.DeregisterEventIdListener(eStateMachineEvent::eStateChanged, &listener);
}

// The 90 s come from m1's MissionFailedTimeoutSecs. The steps are mostly quarters and halves,
// which a float holds exactly, so the limits at 20, 0 and -10 can be met precisely and the checks
// tell "reached" from "passed".
TEST_F(MissionLevelLocationTest, TheArmyCountdownOnAFakeClockOfNinetySeconds) {
  TestMissionLocation& location = Playing();
  ASSERT_TRUE(location.IsGameplayRunning());
  EXPECT_TRUE(L::IsGlobalGameplayRunning());

  // Before the first points the timer stays empty and the time does not run.
  for (int i = 0; i < 20; ++i) {
    // Twenty steps of 0.5 s make 10 s that must leave the full 90 s untouched, because no points
    // have been announced yet.
    location.FrameMovePhysics(0.5f);
  }
  EXPECT_EQ(m_hud.timer, "");
  EXPECT_FLOAT_EQ(location.GetRemainingSeconds(), 90.0f);
  EXPECT_TRUE(m_hud.queued.empty());

  Points(100);
  EXPECT_TRUE(location.IsCountdownStarted());
  ASSERT_EQ(m_hud.queued, std::vector<std::string>{"armyComing"});
  Points(200);
  EXPECT_EQ(m_hud.queued.size(), 1u) << "only the first points start the countdown";

  // Whole seconds while the time before the step was above 20 s, then hundredths.
  const struct {
    float dt;
    const char* timer;
  } steps[] = {
      {0.25f, "90s"},  // 89.75 shown rounded
      {59.5f, "30s"},  // 30.25
      {10.0f, "20s"},  // 20.25: the time before was above 20
      {0.5f, "20s"},   // 19.75 crosses 20: the warning; the time before was above 20
      {0.5f, "19.25s"},
  };
  // The steps add up: 90, 89.75, 30.25, 20.25, 19.75, 19.25. The format follows the time before
  // the step, so 19.75 is still rounded to "20s" after 20.25, and only the step from 19.75 shows
  // hundredths. Reordering the rows changes every expected text after them.
  for (const auto& step : steps) {
    location.FrameMovePhysics(step.dt);
    EXPECT_EQ(m_hud.timer, step.timer) << location.GetRemainingSeconds();
  }
  ASSERT_EQ(m_hud.queued, (std::vector<std::string>{"armyComing", "armyAlmostArrived"}));
  EXPECT_EQ(m_hud.texts[1], "") << "no text is loaded; the dialog still carries its voice";
  EXPECT_EQ(location.GetArmyAlmostArrivedDialog().audioShow, "army20Seconds");
  EXPECT_EQ(location.GetArmyAlmostArrivedDialog().itemSwitch, "dialogIconArmyStar");

  EXPECT_EQ(m_hud.failCountdown, "") << "no fail countdown before the army";

  // The army arrives at 0 once; the fail countdown then shows the seconds to the failure,
  // which comes below -10 s.
  location.FrameMovePhysics(19.25f);
  EXPECT_EQ(m_hud.queued.back(), "armyArrived");
  EXPECT_EQ(m_hud.timer, "");
  EXPECT_EQ(m_hud.failCountdown, "") << "0 is not below 0";
  EXPECT_FALSE(location.IsArmyOverdue()) << "0 is not below 0";
  // The text is the time left until -10 s, shown as a whole number. At -0.5 s there are 9.5 s
  // left, shown as 10; at -6.5 s there are 3.5 s, shown as 4; at -10 s it is 0 and the mission
  // still runs.
  location.FrameMovePhysics(0.5f);
  EXPECT_EQ(m_hud.failCountdown, "10");
  location.FrameMovePhysics(6.0f);
  EXPECT_EQ(m_hud.failCountdown, "4") << location.GetRemainingSeconds();
  location.FrameMovePhysics(3.5f);
  EXPECT_TRUE(location.IsArmyOverdue());
  EXPECT_EQ(m_hud.failCountdown, "0");
  EXPECT_EQ(location.GetStateIndex(), L::GAMEPLAY_START) << "-10 is not below -10";
  // One hundredth more takes the time below -10 s, and the same step changes the state, hides the
  // countdown and adds the failure to the profile's data for the mission.
  location.FrameMovePhysics(0.01f);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_FAILED);
  EXPECT_EQ(m_hud.failCountdown, "") << "the failure hides the countdown";
  EXPECT_EQ(std::count(m_hud.queued.begin(), m_hud.queued.end(), "armyArrived"), 1);
  EXPECT_EQ(std::count(m_hud.queued.begin(), m_hud.queued.end(), "armyAlmostArrived"), 1);
  EXPECT_FALSE(location.IsGameplayRunning());
  EXPECT_EQ(m_profile->GetMissionData(Mission("m1"))->GetMissionFailedCount(), 1);

  // Without input the end dialog follows 25 s after the failure (a frame reads the time the
  // frames before it reached).
  location.FrameMove(25.0f);
  location.FrameMove(0.0f);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_FAILED) << "25 s is not more than 25 s";
  location.FrameMove(0.01f);
  location.FrameMove(0.0f);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_END_DIALOG);
  EXPECT_TRUE(location.IsEnding());
}

TEST_F(MissionLevelLocationTest, AMinimisedWindowPausesAndClosingThePauseMenuResumes) {
  // The menu's pointer is kept because the pause ends by an event whose sender must be this menu.
  // Other tests send the same event from the results or the dialog HUD and get a different
  // reaction.
  PMenuCharacter* pause = AddMenu("PMenuMissionOptions");
  TestMissionLocation& location = Playing();
  location.SetStateIndex(TestMissionLocation::kPlay);
  location.FrameMove(0.1f);
  EXPECT_EQ(location.GetStateIndex(), TestMissionLocation::kPlay);
  location.minimised = true;
  location.FrameMove(0.1f);
  EXPECT_EQ(location.GetStateIndex(), L::GAMEPLAY_PAUSED);
  EXPECT_NE(GetSettings()->GetGamePause(), 0);
  EXPECT_FALSE(location.CanOpenStore());

  // Paused, the countdown stands still.
  Points(10);
  const float left = location.GetRemainingSeconds();
  location.FrameMovePhysics(1.0f);
  EXPECT_FLOAT_EQ(location.GetRemainingSeconds(), left);

  location.minimised = false;
  // The return goes to the state that was left for the pause, here kPlay. It passes the check of
  // allowed changes thanks to the transition added in the constructor.
  location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, pause, nullptr);
  EXPECT_EQ(location.GetStateIndex(), TestMissionLocation::kPlay);
}

TEST_F(MissionLevelLocationTest, MissionUnlocksQueueOneEntryAndTheCityComesFirst) {
  const struct {
    int unlocks;
    bool city;
    std::vector<std::string> queue;
  } cases[] = {
      {1, false, {"MissionUnlocked"}},
      {2, false, {"MissionsUnlocked"}},
      {3, false, {"MissionsUnlocked"}},
      {2, true, {"NextCityUnlocked", "MissionsUnlocked"}},
  };
  // Each case gets a new location with an empty queue, and Stop at the end of the pass makes room
  // for the next Start. Two and three unlocks give the same single plural entry, so the entry
  // tells one from several and does not count them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unlocks);
    TestMissionLocation& location = Start();
    location.SetStateIndex(L::BRIEFING);
    if (c.city) {
      // The unlock events are thrown by the profile, where the location is registered as a
      // listener for both. Thrown by another node they would not reach it.
      Throw(*m_profile, eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCityUnlocked, 0);
    }
    for (int i = 0; i < c.unlocks; ++i) {
      Throw(*m_profile, eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionUnlocked, 0);
    }
    std::vector<std::string> queue;
    for (int i = 0; i < location.GetRewardQueue().GetCount(); ++i) {
      queue.push_back(location.GetRewardQueue()[i].c_str());
    }
    EXPECT_EQ(queue, c.queue);
    Stop();
  }
}

TEST_F(MissionLevelLocationTest, CompletionQueuesExtrasUnlockablesAndTheGameCompletedToCredits) {
  PMenuCharacter* dialogs = AddMenu("PDialogHUD");
  PMenuCharacter* results = AddMenu("PMenuMissionResults");
  AddMenu("PMenuCharacter");
  // With all the others scored, m1 alone stands between the profile and the completed game. Its
  // score follows further down, so that closing the results finds the campaign complete for the
  // first time.
  ScoreAllBut("m1");
  ASSERT_FALSE(m_profile->AreAllMissionsCompleted());
  TestMissionLocation& location = Playing();
  // The key mission is open from the start, so the briefing inside Playing already announces the
  // market. That is why this dialog also leads the full list at the end of the test.
  EXPECT_EQ(m_hud.shown, std::vector<std::string>{"BlackCowMarketUnlocked"});
  PointsListener points;
  location.RegisterEventGroupListener(eOstrelPointsEvent::kGroupId, &points);
  Points(2500);
  location.FrameMovePhysics(30.0f);

  // The points HUD's completion: the cutscene, then the completed mission at once (no
  // completion animation in this level).
  Throw(location, eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionCompleted, 0);
  EXPECT_EQ(location.GetStateIndex(), L::COMPLETION_CUTSCENE);
  EXPECT_EQ(m_hud.closed, 1);
  EXPECT_FALSE(location.IsGameplayRunning());
  location.FrameMove(0.1f);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_COMPLETED);
  // The contract reward and the time left (60 s) in hundredths.
  EXPECT_EQ(points.events,
            (std::vector<std::pair<int, int>>{{eOstrelPointsEvent::eContractCompleted, 1000},
                                              {eOstrelPointsEvent::eTimeRemaining, 6000}}));

  PIntEventParameter number(1);
  location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &number);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_COMPLETED) << "a number is no command";
  PStringEventParameter payday("payday");
  location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &payday);
  EXPECT_EQ(location.GetStateIndex(), L::RESULTS);

  // Rank 1 of 2500 lifts CarSwarm (rank 1 asked); Ufo belongs to m2.
  std::vector<std::string> queue;
  // extraA and extraB come from m1's UnlockedExtras, in their order there. The unlockable follows
  // as one string, the dialog's name and the item's name joined by a dollar sign.
  for (int i = 0; i < location.GetRewardQueue().GetCount(); ++i) {
    queue.push_back(location.GetRewardQueue()[i].c_str());
  }
  EXPECT_EQ(queue, (std::vector<std::string>{"extraA", "extraB", "FreeplayItemUnlocked$CarSwarm"}));
  EXPECT_TRUE(m_profile->HasUnlockedExtra("extraB"));
  EXPECT_TRUE(m_profile->GetPreferences().GetUnlockedUnlockables().Contains("CarSwarm"));
  m_profile->SetMissionScore(Mission("m1"), 2500);

  // The results close: the first full completion joins the queue, whose dialogs show one by
  // one, forced, each time the dialog HUD closes; then the credits.
  location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, results, nullptr);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_REWARD);
  // Closing the results already showed extraA, so three closings bring up the other three of the
  // four dialogs. The fourth closing, below, finds the queue empty and asks for the credits.
  for (int i = 0; i < 3; ++i) {
    location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, dialogs, nullptr);
  }
  EXPECT_EQ(m_hud.shown,
            (std::vector<std::string>{"BlackCowMarketUnlocked", "extraA", "extraB",
                                      "FreeplayItemUnlocked$CarSwarm", "GameCompleted_alpha"}));
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_REWARD);
  location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, dialogs, nullptr);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_REWARD) << "through the loading fade";
  ASSERT_TRUE(location.HasPendingState());
  EXPECT_EQ(location.GetPendingState(), location.GetStateAt(L::GO_TO_CREDITS));
  // The credits are only pending while the fade lasts. The test enters the state itself instead of
  // playing the fade, and that entry drops the current mission and makes credits the current
  // level.
  location.SetStateIndex(L::GO_TO_CREDITS);
  EXPECT_EQ(Catalogue().GetCurrentMission(), nullptr);
  EXPECT_STREQ(m_state->GetCurrentLevel()->GetLevelName(), "credits");
  location.DeregisterEventGroupListener(eOstrelPointsEvent::kGroupId, &points);
}

TEST_F(MissionLevelLocationTest, RewardsOutsideTheCampaignAndAgainGoStraightToTheEndDialog) {
  PMenuCharacter* results = AddMenu("PMenuMissionResults");
  // CarSwarm is entered as lifted beforehand, so even the campaign pass with its high score queues
  // only the two extras.
  m_profile->GetPreferences().GetUnlockedUnlockables().Add("CarSwarm");
  const struct {
    int playMode;
    size_t queued;
  } cases[] = {{POstrelMissionManager::kPlayCampaign, 2}, {POstrelMissionManager::kPlayRampage, 0}};
  TestMissionLocation& location = Playing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playMode);
    Catalogue().SetPlayMode(c.playMode);
    location.GetRewardQueue().Clear();
    Points(5000);
    location.SetStateIndex(L::COMPLETION_CUTSCENE);
    location.SetStateIndex(L::MISSION_COMPLETED);
    location.SetStateIndex(L::RESULTS);
    EXPECT_EQ(size_t(location.GetRewardQueue().GetCount()), c.queued)
        << "the extras only; CarSwarm is lifted already";
    // The queue is emptied before the results close, so there is no reward to show and the
    // location skips MISSION_REWARD. The two state changes after the check put it back into
    // GAMEPLAY_START, where the next pass has to begin.
    location.GetRewardQueue().Clear();
    location.OnEvent(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, results, nullptr);
    EXPECT_EQ(location.GetStateIndex(), L::MISSION_END_DIALOG);
    location.SetStateIndex(L::BRIEFING);
    location.SetStateIndex(L::GAMEPLAY_START);
  }
}

TEST_F(MissionLevelLocationTest, TheBlackCowMarketOpensOnceItsKeyMissionIsUnlocked) {
  AddMenu("PKWMenuSpacebuckStore");
  m_state->SetEnableBlackCowMarket(1);
  TestMissionLocation& location = Start();
  // Each briefing checks; the key mission is open, so the market opens with its dialog.
  location.SetStateIndex(L::BRIEFING);
  EXPECT_TRUE(m_profile->IsBlackCowMarketUnlocked());
  location.SetStateIndex(L::GAMEPLAY_START);

  // Closed, the store stays shut and says so.
  m_profile->GetUnlockedExtras().Clear();
  location.OpenStore();
  EXPECT_EQ(location.GetStateIndex(), L::GAMEPLAY_START);

  // The next briefing opens it again; once open it is not announced again.
  for (int i = 0; i < 2; ++i) {
    location.SetStateIndex(L::GAMEPLAY_PAUSED);
    location.SetStateIndex(L::BRIEFING);
    location.SetStateIndex(L::GAMEPLAY_START);
  }
  EXPECT_EQ(m_hud.shown, (std::vector<std::string>{"BlackCowMarketUnlocked", "BlackCowMarketClosed",
                                                   "BlackCowMarketUnlocked"}));

  // Open, the store is what the pause shows.
  location.OpenStore();
  EXPECT_EQ(location.GetStateIndex(), L::GAMEPLAY_PAUSED);
}

TEST_F(MissionLevelLocationTest, FinalCleanupRemovesEveryRegistration) {
  PMenuCharacter* points = AddMenu("PMenuPointsHUD");
  PMenuCharacter* menu = AddMenu("PMenuCharacter");
  TestMissionLocation& location = Start();
  POstrelMission* mission = Mission("m1");
  ASSERT_EQ(location.GetMission(), mission);
  // Each row pairs a node with a function that asks it for the location. The lambdas capture
  // nothing, which is what lets them convert to plain function pointers; the location is passed in
  // instead. The global listener belongs to no node, so its row holds null and ignores it.
  struct Check {
    const char* what;
    bool (*listed)(PDNode* on, PDNode* location);
    PDNode* on;
  };
  const Check checks[] = {
      {"mission", [](PDNode* on, PDNode* l) { return on->HasEventGroupListener(10017, l); },
       mission},
      {"self", [](PDNode* on, PDNode* l) { return on->HasEventGroupListener(10017, l); },
       &location},
      {"global eItemUsed", [](PDNode*, PDNode* l) { return HasGlobalEventListener(90001, l); },
       nullptr},
      {"points", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(140005, l); }, points},
      {"coins", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(90004, l); }, points},
      {"completed", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(180010, l); },
       points},
      {"menu", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(190003, l); }, menu},
      {"city", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(180006, l); }, m_profile},
      {"unlock", [](PDNode* on, PDNode* l) { return on->HasEventIdListener(180007, l); },
       m_profile},
  };
  // The table is run before the clean-up as well. If a registration were never made, the check
  // afterwards would pass without proving anything.
  for (const Check& check : checks) {
    EXPECT_TRUE(check.listed(check.on, &location)) << check.what;
  }
  EXPECT_TRUE(m_group->HasPostPhysicsNodes());
  // FinalCleanup is called directly and not through Stop, because the location must still exist
  // for the checks that follow. The group is then deleted by hand and both pointers set to null,
  // so that TearDown does not clean up a deleted location.
  location.FinalCleanup();
  for (const Check& check : checks) {
    EXPECT_FALSE(check.listed(check.on, &location)) << check.what;
  }
  EXPECT_FALSE(m_group->HasPostPhysicsNodes());
  // Events after the clean-up reach nothing of the location.
  Throw(*m_profile, eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionUnlocked, 0);
  EXPECT_EQ(location.GetRewardQueue().GetCount(), 0);
  delete m_group;
  m_group = nullptr;
  m_location = nullptr;
}

// The action and puzzle locations with their place-items gameplay beside them in the group.
class GameplayLocationTest : public MissionLevelLocationTest {
 protected:
  // These tests keep their location in m_own and leave m_location null, so the base's Stop would
  // delete the group without any clean-up. Both nodes are therefore cleaned up here and the group
  // deleted, and with m_group null the base finds nothing left to do.
  void TearDown() override {
    if (m_own != nullptr) {
      m_own->FinalCleanup();
      m_gameplay->FinalCleanup();
      delete m_group;
      m_group = nullptr;
      m_own = nullptr;
    }
    // The controllers are shared by all tests; without the reset, a button or vibration set in one
    // test could still be there in the next.
    GetControllerMaster()->Reset();
    MissionLevelLocationTest::TearDown();
  }
  template <class Location, class Gameplay>
  Location& StartWith() {
    // The gameplay joins the group and finishes its initialisation before the location's first
    // pass, so the location finds it ready when it initialises. The group owns both. m_own is set
    // last, and TearDown uses it as the sign that there is something to clean up.
    m_group = PGroup::CreateNamed("main");
    m_gameplay = Gameplay::CreateNamed("placeItemsGameplay");
    m_group->AddChild(m_gameplay);
    auto* location = new Location;
    location->SetName("m1");
    m_group->AddChild(location);
    for (PMenuCharacter* menu : m_menus) {
      location->AddMenuCharacter(menu);
    }
    m_gameplay->InitOnce(m_group);
    m_gameplay->PostInitOnce(m_group);
    location->PreInitOnce(m_group);
    location->InitOnce(m_group);
    location->PostInitOnce(m_group);
    m_own = location;
    return *location;
  }
  int Gameplay() const { return m_gameplay->GetStateIndex(); }
  // This does the same as Points, but for m_own; Points would go through m_location, which is null
  // in these tests.
  void Award(int total) {
    PIntEventParameter parameter(total);
    m_own->OnEvent(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::ePointsChanged, nullptr,
                   &parameter);
  }

  PPlaceItemsGameplay* m_gameplay = nullptr;
  PMissionLevelLocation* m_own = nullptr;
};

using G = PPlaceItemsGameplay;

TEST_F(GameplayLocationTest, ThePuzzleRunsItsChainAndTheArmyOnlyWhileItRuns) {
  auto& location = StartWith<PPuzzleLevelLocation, PPlaceItemsPuzzle>();
  location.SetStateIndex(L::BRIEFING);
  EXPECT_EQ(Gameplay(), G::INACTIVE);
  // The start does not stay: within the same call the location goes on to GAMEPLAY_RUNNING and
  // starts the chain reaction in the gameplay.
  location.SetStateIndex(L::GAMEPLAY_START);
  EXPECT_EQ(location.GetStateIndex(), PPuzzleLevelLocation::GAMEPLAY_RUNNING);
  EXPECT_EQ(Gameplay(), PPlaceItemsPuzzle::CHAINREACTION);
  Award(100);
  location.FrameMovePhysics(1.0f);
  EXPECT_EQ(m_hud.timer, "89s") << "the chain runs the countdown";
  // Back to placing: the army neither shows nor arrives, however long it takes.
  m_gameplay->SetStateIndex(G::PLACEITEMS);
  // After the first second 89 s are left, and a failure would need a little over 99 s more. 200 s
  // are thus enough to show that the army's time stands still while items are being placed.
  for (int i = 0; i < 200; ++i) {
    location.FrameMovePhysics(1.0f);
  }
  EXPECT_EQ(m_hud.timer, "");
  EXPECT_EQ(m_hud.title, "");
  EXPECT_EQ(location.GetStateIndex(), PPuzzleLevelLocation::GAMEPLAY_RUNNING);
  m_gameplay->SetStateIndex(PPlaceItemsPuzzle::CHAINREACTION);

  // A pause and its end return to the running chain without starting it again.
  location.SetStateIndex(L::GAMEPLAY_PAUSED);
  EXPECT_EQ(Gameplay(), G::PAUSED);
  location.RestorePreviousState();
  EXPECT_EQ(location.GetStateIndex(), PPuzzleLevelLocation::GAMEPLAY_RUNNING);
  EXPECT_EQ(Gameplay(), PPlaceItemsPuzzle::CHAINREACTION);

  // Failure, a new briefing and the results reach the gameplay after it failed.
  location.SetStateIndex(L::MISSION_FAILED);
  EXPECT_EQ(Gameplay(), G::FAILED);
  location.SetStateIndex(L::BRIEFING);
  EXPECT_EQ(Gameplay(), G::INACTIVE);
}

TEST_F(GameplayLocationTest, TheActionLocationPlacesControlsAnItemAndComesBack) {
  auto& location = StartWith<PActionLevelLocation, PPlaceItemsAction>();
  location.SetStateIndex(L::BRIEFING);
  EXPECT_TRUE(static_cast<PActionLevelLocation&>(location).IsHighlightPulsing());
  location.SetStateIndex(L::GAMEPLAY_START);
  EXPECT_EQ(location.GetStateIndex(), PActionLevelLocation::ACTION_PLACEMENT);
  EXPECT_EQ(Gameplay(), G::PLACEITEMS);
  EXPECT_FALSE(static_cast<PActionLevelLocation&>(location).IsHighlightPulsing());

  // Paused and resumed, the gameplay is where it was.
  location.SetStateIndex(L::GAMEPLAY_PAUSED);
  // The action location passes the pause on to its gameplay in the physics step, so a step is
  // needed even if it takes no time. In the puzzle location the gameplay is paused as soon as the
  // state changes.
  location.FrameMovePhysics(0.0f);
  EXPECT_EQ(Gameplay(), G::PAUSED);
  location.RestorePreviousState();
  EXPECT_EQ(location.GetStateIndex(), PActionLevelLocation::ACTION_PLACEMENT);
  EXPECT_EQ(Gameplay(), G::PLACEITEMS);
  // A pause ended before any physics step leaves the gameplay placing.
  location.SetStateIndex(L::GAMEPLAY_PAUSED);
  location.RestorePreviousState();
  EXPECT_EQ(Gameplay(), G::PLACEITEMS);
  EXPECT_EQ(GetSettings()->GetGamePause(), 0);

  // An item with a controller takes control; a second use changes nothing.
  auto item = [](const char* name, PItemController* controller) {
    auto* entity = PEntity::CreateNamed(name);
    auto* used = PBehaviour::CreateNamed("used");
    entity->AddBehaviour(used);
    used->SetEntity(entity);
    entity->AddBehaviour(controller);
    controller->SetEntity(entity);
    return std::make_pair(entity, used);
  };
  auto* first = PItemController::CreateNamed("first");
  auto* second = PItemController::CreateNamed("second");
  auto [entityA, usedA] = item("a", first);
  auto [entityB, usedB] = item("b", second);
  location.OnEvent(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eItemUsed, usedA, nullptr);
  auto& action = static_cast<PActionLevelLocation&>(location);
  EXPECT_EQ(location.GetStateIndex(), PActionLevelLocation::CONTROL_ITEM);
  EXPECT_EQ(action.GetControlledController(), first);
  EXPECT_EQ(Gameplay(), G::INACTIVE);
  // While the first item is under control the location ignores a further use, so this must leave
  // the first controller in place.
  location.OnEvent(eOstrelItemEvent::kGroupId, eOstrelItemEvent::eItemUsed, usedB, nullptr);
  EXPECT_EQ(action.GetControlledController(), first);

  // The controller lets go: placing again.
  first->Leave();
  location.FrameMove(0.1f);
  EXPECT_EQ(location.GetStateIndex(), PActionLevelLocation::ACTION_PLACEMENT);
  EXPECT_EQ(Gameplay(), G::PLACEITEMS);
  EXPECT_EQ(action.GetControlledController(), nullptr);

  // The end: completion, the results.
  location.SetStateIndex(L::COMPLETION_CUTSCENE);
  EXPECT_EQ(Gameplay(), G::COMPLETED);
  location.SetStateIndex(L::MISSION_COMPLETED);
  location.SetStateIndex(L::RESULTS);
  EXPECT_EQ(Gameplay(), G::ENDED);
  // The test created these objects outside the group, so it has to delete them. Entities and
  // behaviours are deleted one by one, which requires that an entity does not delete its
  // behaviours. By now the location controls neither item.
  for (PDNode* entity : {static_cast<PDNode*>(entityA), static_cast<PDNode*>(entityB)}) {
    delete entity;
  }
  for (PBehaviour* node : {static_cast<PBehaviour*>(usedA), static_cast<PBehaviour*>(usedB),
                           static_cast<PBehaviour*>(first), static_cast<PBehaviour*>(second)}) {
    delete node;
  }
}

TEST_F(MissionLevelLocationTest, TheUFOShowsOnlyInPlayAndExplosionsShakeThePadByTheirSize) {
  auto* camera = POstrelCamera::CreateNamed("GameplayCamera");
  // The character is put together by hand: a reference with a frame, an entity holding it, and the
  // behaviour on that entity. PreInitOnce is the step that lets the behaviour find the reference,
  // and the ASSERT makes sure of it before visibility is read through ufoRef.
  auto* ufoRef = POCharRef::CreateNamed("UFO");
  ufoRef->CreateFrame();
  auto* entity = PEntity::CreateNamed("UFOEntity");
  entity->SetCharRef(ufoRef);
  auto* ufo = PUFOCharacter::CreateNamed("UFOCharacter");
  entity->AddBehaviour(ufo);
  ufo->SetEntity(entity);
  ufo->PreInitOnce(nullptr);
  ASSERT_EQ(ufo->GetCharRef(), ufoRef);

  TestMissionLocation& location = Start();
  location.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsReset, nullptr, nullptr);
  EXPECT_EQ(ufoRef->GetVisible(), 0) << "a reset hides it until the gameplay starts";
  location.SetStateIndex(L::BRIEFING);
  EXPECT_EQ(ufoRef->GetVisible(), 0);
  location.SetStateIndex(L::GAMEPLAY_START);
  EXPECT_EQ(ufoRef->GetVisible(), 1);

  // An explosion at the camera's target: radius 5 and below shake at 0.2, 20 and above at 0.8.
  PController* pad = GetControllerMaster()->GetActiveController();
  ASSERT_NE(pad, nullptr);
  auto* blast = PPxExplosion::CreateNamed("blast");
  // The strength is the share of 255, cut to a whole number. Radius 2 gives 0.2, or 51, and 40
  // gives 0.8, or 204. Radius 12.5 lies halfway between 5 and 20, so it gives 0.5, which is 127.5
  // and becomes 127. The pad is reset each time so that the value read comes from this blast.
  for (const auto& [radius, strength] : {std::pair{2.0f, 51}, {12.5f, 127}, {40.0f, 204}}) {
    pad->Reset();
    blast->m_radius = radius;
    EXPECT_EQ(location.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::eExplosionTriggered, blast,
                               nullptr),
              1);
    EXPECT_EQ(pad->GetVibrationStrength(), strength) << radius;
  }
  pad->Reset();

  // The location goes first, as it shows and hides the character. The entity's list of behaviours
  // is emptied before the behaviour is deleted, so the entity's own clean-up does not reach a
  // deleted object.
  Stop();
  delete blast;
  ufo->FinalCleanup();
  entity->GetBehaviours().Clear();
  delete ufo;
  entity->FinalCleanup();
  delete entity;
  delete ufoRef;
  delete camera;
}

// --- Survival ---

// A survival run of the city "arena": s1 (60 s, two barrels at 300, a contract of 100,000)
// and s2 (40 s, three nails at 700 and a barrel at 500).
class SurvivalTest : public GameplayLocationTest {
 protected:
  // The play mode has to be set before the mission: making s1 current is what starts a survival
  // run, and the base set-up has left the campaign's m1 current. In the other order the run's item
  // list would not be filled.
  void SetUp() override {
    GameplayLocationTest::SetUp();
    Catalogue().SetPlayMode(POstrelMissionManager::kPlaySurvival);
    Catalogue().SetCurrMissionByName("s1");
  }
  // The survival location of the current mission, running as the level's location.
  PSurvivalLevelLocation& Survival() {
    // Both survival missions use the level m1, so the name StartWith gives the location suits
    // either of them. It takes whichever mission is current at this moment.
    auto& location = StartWith<PSurvivalLevelLocation, PPlaceItemsAction>();
    m_state->SetLevelLocation(&location);
    location.SetStateIndex(L::BRIEFING);
    location.SetStateIndex(L::GAMEPLAY_START);
    return location;
  }
  // The location and its group cleaned up and deleted, as a level's unload would.
  void Unload() {
    // These are the same steps as in TearDown, done early so that a test can start the location of
    // the next mission. Earlier references to the location are dangling after this call.
    m_own->FinalCleanup();
    m_gameplay->FinalCleanup();
    delete m_group;
    m_group = nullptr;
    m_own = nullptr;
  }
  // A type the run does not know gives -1, which differs from 0 for a type that is listed but not
  // in stock. The tests need this to see that nails are already priced while none are held.
  static int Quantity(const char* name) {
    PMissionItem* item = GetSurvivalItemList().Find(name);
    return item != nullptr ? item->GetQuantity() : -1;
  }
  static int Cost(const char* name) {
    PMissionItem* item = GetSurvivalItemList().Find(name);
    return item != nullptr ? item->GetCost() : -1;
  }
};

TEST_F(SurvivalTest, EveryAwardRefillsTheCountdownWhichShowsOnlyInItsLastTenSeconds) {
  PSurvivalLevelLocation& location = Survival();
  ASSERT_EQ(location.GetStateIndex(), PActionLevelLocation::ACTION_PLACEMENT);
  EXPECT_STREQ(location.GetMissionFailedRefName(), "survivalEndedRef");
  Award(100);  // the first award starts the countdown
  EXPECT_TRUE(location.IsCountdownStarted());
  EXPECT_EQ(m_hud.queued, std::vector<std::string>{}) << "no army notice at 60 s";
  // From 60 s the first step leaves 15 s, which stays hidden; the next leaves exactly 10 s, which
  // shows with hundredths and brings the warning. So both limits include 10 itself.
  location.FrameMovePhysics(45.0f);
  EXPECT_EQ(m_hud.timer, "") << "15 s left is not shown";
  location.FrameMovePhysics(5.0f);
  EXPECT_EQ(m_hud.timer, "10.00s");
  EXPECT_EQ(m_hud.queued, std::vector<std::string>{"armyAlmostArrived"}) << "the warning at 10 s";
  location.FrameMovePhysics(8.0f);
  EXPECT_FLOAT_EQ(location.GetRemainingSeconds(), 2.0f);
  Award(300);
  EXPECT_FLOAT_EQ(location.GetRemainingSeconds(), 60.0f) << "scoring sets the time back";
  // 61 s from a full 60 s leave -1 s, below 0 but far from the failure below -10 s. The mission
  // still runs, and yet the next award no longer refills the time.
  location.FrameMovePhysics(61.0f);
  ASSERT_TRUE(location.IsArmyOverdue());
  Award(400);
  EXPECT_FLOAT_EQ(location.GetRemainingSeconds(), -1.0f) << "after the army, scoring is late";
}

TEST_F(SurvivalTest, TheRunPricesEveryItemAtTheCitysHighestCostAndStartsWithTheFirstMission) {
  // Making s1 current started the run.
  EXPECT_EQ(Quantity("PlaceableExplosiveBarrel"), 2);
  EXPECT_EQ(Cost("PlaceableExplosiveBarrel"), 500) << "the highest of 300 and 500";
  EXPECT_EQ(Quantity("PlaceableNailsDetour"), 0) << "only s2 gives nails";
  EXPECT_EQ(Cost("PlaceableNailsDetour"), 700) << "priced from the first mission on";
  EXPECT_EQ(m_state->GetForceNextLevel(), 1) << "a run's start reloads the level";
  // Merging adds the mission's quantities to those held: nails 0 and 3 make 3, barrels 2 and 1
  // make 3. The flag decides whether this counts as a survived mission, so the second merge leaves
  // that count at 1.
  MergeMissionItems(Mission("s2"), true);
  EXPECT_EQ(Quantity("PlaceableNailsDetour"), 3);
  EXPECT_EQ(Quantity("PlaceableExplosiveBarrel"), 3);
  EXPECT_EQ(GetSurvivalItemList().survivedMissions, 1);
  MergeMissionItems(Mission("s2"), false);
  EXPECT_EQ(GetSurvivalItemList().survivedMissions, 1);

  auto* city = dynamic_cast<POstrelSurvivalCity*>(Mission("s1")->GetCity());
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(city->GetMaxStars(), 3);
  // A score equal to a limit reaches its rank, so 400000 is rank 0 just like 500000. Anything
  // above zero but below both limits is rank 2, and a score of 0 has no rank, given as -1.
  const int ranks[][2] = {{0, -1}, {500000, 0}, {400000, 0}, {250000, 1}, {1, 2}};
  for (const auto& rank : ranks) {
    EXPECT_EQ(city->GetRankIndex(rank[0]), rank[1]) << rank[0];
  }
  // The city's stars come from its score: 3 less the rank.
  EXPECT_EQ(m_profile->GetCityStars("arena"), 0);
  m_profile->SetCityScore(city, 250000);
  EXPECT_EQ(m_profile->GetCityStars("arena"), 2);
}

TEST_F(SurvivalTest, MovingOnToTheNextMissionKeepsTheRunAndTheLastLeadsBackToTheFirst) {
  PSurvivalLevelLocation& location = Survival();
  SSurvivalItemList& list = GetSurvivalItemList();
  // The points and the merged nails mark the run. Had leaving the mission started a new one, both
  // would be gone; the survived count of 1 comes from the merge and not from leaving.
  list.carriedPoints = 123000;
  MergeMissionItems(Mission("s2"), true);
  location.LeaveMission();
  EXPECT_STREQ(Catalogue().GetCurrentMission()->GetName(), "s2");
  EXPECT_EQ(list.carriedPoints, 123000) << "the next mission does not reset the run";
  EXPECT_EQ(list.survivedMissions, 1);
  EXPECT_EQ(Quantity("PlaceableNailsDetour"), 3);
  EXPECT_EQ(Catalogue().GetPlayMode(), POstrelMissionManager::kPlaySurvival);

  Unload();
  PSurvivalLevelLocation& next = Survival();
  EXPECT_EQ(next.GetMission(), Mission("s2"));
  next.LeaveMission();
  EXPECT_STREQ(Catalogue().GetCurrentMission()->GetName(), "s1") << "after the last, the first";
  EXPECT_EQ(list.survivedMissions, 1);
}

TEST_F(SurvivalTest, TheRunEndsInItsResultsAndARestartEmptiesTheRunAndReloads) {
  PSurvivalLevelLocation& location = Survival();
  SSurvivalItemList& list = GetSurvivalItemList();
  MergeMissionItems(Mission("s2"), true);
  list.carriedPoints = 5000;
  location.SetStateIndex(L::MISSION_FAILED);
  location.EndMission();
  EXPECT_EQ(location.GetStateIndex(), PSurvivalLevelLocation::SURVIVAL_RESULTS);
  EXPECT_TRUE(location.IsEnding());
  EXPECT_FALSE(location.IsGameplayRunning());
  EXPECT_EQ(GetSettings()->GetGamePause(), 1);
  location.SetMainMenuReturnState();
  EXPECT_EQ(m_hud.mainMenuState, PSurvivalLevelLocation::kSelectCityState);

  location.SetStateIndex(L::MISSION_END_DIALOG);
  // Starting the run in the set-up has already left this flag at 1. It is cleared here so that the
  // check below shows that the restart sets it again.
  m_state->SetForceNextLevel(0);
  location.SetStateIndex(PSurvivalLevelLocation::RESTART_CITY);
  EXPECT_EQ(list.carriedPoints, 0);
  EXPECT_EQ(list.survivedMissions, 0);
  EXPECT_EQ(Quantity("PlaceableNailsDetour"), 0);
  EXPECT_EQ(Quantity("PlaceableExplosiveBarrel"), 2) << "the first mission's items again";
  EXPECT_EQ(m_state->GetForceNextLevel(), 1) << "the level reloads";

  // After the run's end leaving goes back to the menus.
  location.LeaveMission();
  EXPECT_EQ(Catalogue().GetCurrentMission(), nullptr);
}

// The results between two missions over a character of the three rows and the points texts,
// with an inventory holding what the player has left.
class SurvivalResultsTest : public SurvivalTest {
 protected:
  void SetUp() override {
    SurvivalTest::SetUp();
    // The only text written is the thousands separator, which the screen needs to turn 100000 into
    // "$100,000".
    packtest::WriteText(m_game + "/Data/texts_en.xml",
                        "<texts><global><glossary><thousandSeperator>,</thousandSeperator>"
                        "</glossary></global></texts>");
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
  }
  // The items go before the entities they point to. The character reference is fetched before the
  // character's clean-up, so its deletion does not depend on what the character still holds
  // afterwards; deleting it takes the character and the screen along. The location and its
  // gameplay follow in the base.
  void TearDown() override {
    GetRessourceMaster()->Reset();
    for (PActionItem* item : m_items) {
      delete item;
    }
    for (PEntity* entity : m_entities) {
      delete entity;
    }
    if (m_screen != nullptr) {
      PCharacter* character = m_screen->GetCharacter();
      PDNode* charRef = character->GetCharRef();
      character->FinalCleanup();
      delete charRef;  // and its character with the screen
    }
    delete m_inventory;
    SurvivalTest::TearDown();
  }
  PMenuSurvivalMissionResults* Screen() {
    auto* charRef = POCharRef::CreateNamed("ref");
    auto* character = new PCharacter;
    character->SetName("survivalResults");
    character->AttachCharRef(charRef);
    // Two points texts and four objects for each of three rows make 14 objects, and the rows are
    // numbered from 0. The screen finds them by these names, so they must be children of the
    // character before its initialisation passes run.
    std::vector<std::string> names = {"txtGamePointsPrev", "txtGamePointsNew"};
    for (int k = 0; k < 3; ++k) {
      for (const char* base : {"iconItemPrev", "iconItemNew", "txtItemPrev", "txtItemNew"}) {
        names.push_back(base + std::to_string(k));
      }
    }
    for (const std::string& name : names) {
      PObject* object = PObject::CreateNamed(name.c_str());
      character->AddChild(object);
      object->CreateFrame();
      object->InitOnce(nullptr);
      // Only names beginning with txt get a text shape. Text casts the shape without checking, so
      // it may be used for those names alone.
      if (name.compare(0, 3, "txt") == 0) {
        object->SetShape(P3DText::CreateNamed((name + "Shape").c_str()));
      }
    }
    m_screen = PMenuSurvivalMissionResults::CreateNamed("survivalResultsMenu");
    character->AddChild(m_screen);
    m_screen->PreInitOnce(character);
    m_screen->InitOnce(character);
    m_screen->PostInitOnce(character);
    m_screen->SetActive(true);
    return m_screen;
  }
  // count items of the type held, their entity named after the template.
  void Hold(const char* name, int type, int count) {
    // The inventory is made on the first call, and the slot for the type must exist before items
    // go into it. All items of one call share a single entity, whose name tells which kind of item
    // they are.
    if (m_inventory == nullptr) {
      m_inventory = POstrelInventory::CreateNamed("inventory");
    }
    auto* entity = PEntity::CreateNamed(name);
    m_entities.push_back(entity);
    m_inventory->EnsureSlot(type);
    for (int i = 0; i < count; ++i) {
      auto* item = PActionItem::CreateNamed(name);
      item->SetItemType(type);
      item->SetEntity(entity);
      m_items.push_back(item);
      m_inventory->AddToSlot(item);
    }
  }
  std::string Text(const char* name) {
    auto* object = dynamic_cast<PObject*>(m_screen->GetCharacter()->GetObjectByName(name));
    return static_cast<P3DText*>(object->GetShape())->GetText();
  }
  // Shown at once: no fade, so nothing is counted before the test's own frames.
  void Open() {
    // With no fade time Enable reaches ENABLED within the call. The ASSERT ends only this helper,
    // not the test that called it, which is also why the function has to return void.
    m_screen->SetFadeTime(0.0f);
    m_screen->Enable();
    ASSERT_EQ(m_screen->GetStateIndex(), PMenuCharacter::ENABLED);
  }

  POstrelInventory* m_inventory = nullptr;
  std::vector<PActionItem*> m_items;
  std::vector<PEntity*> m_entities;
  PMenuSurvivalMissionResults* m_screen = nullptr;
};

TEST_F(SurvivalResultsTest, HeldItemsAndTheNextMissionsCountUpAndThePointsCarryOver) {
  Survival();
  Screen();
  ASSERT_EQ(m_screen->GetRowCount(), 3);
  Hold("PlaceableNailsDetour", PActionItem::kNails, 2);
  // The barrels were used up: s2's barrel shows from 0.
  Open();
  SSurvivalItemList& list = GetSurvivalItemList();
  EXPECT_EQ(list.carriedPoints, 100000) << "the total (0) and s1's contract";
  EXPECT_EQ(list.survivedMissions, 1);
  // Opening the screen replaces the run's quantities with what is really held and then adds s2's
  // items: nails 2 and 3 make 5, while the 2 barrels of the start count as used up, so 0 and 1
  // make 1.
  EXPECT_EQ(Quantity("PlaceableNailsDetour"), 5);
  EXPECT_EQ(Quantity("PlaceableExplosiveBarrel"), 1);
  // List order: the barrel first (s1 priced it first), then the nails.
  const SItemIncreaseDisplay& barrel = m_screen->GetRow(0);
  const SItemIncreaseDisplay& nails = m_screen->GetRow(1);
  EXPECT_FLOAT_EQ(barrel.count, 0.0f) << "a type no longer held starts at 0";
  EXPECT_FLOAT_EQ(barrel.increase, 1.0f);
  EXPECT_FLOAT_EQ(nails.count, 2.0f);
  EXPECT_FLOAT_EQ(nails.increase, 3.0f);
  EXPECT_EQ(Text("txtItemPrev1"), "+ x3");
  EXPECT_EQ(Text("txtItemNew1"), "x2");
  EXPECT_EQ(m_screen->GetRow(2).prevIconObject.Get()->GetVisible(), 0) << "the free row hides";
  EXPECT_EQ(Text("txtGamePointsPrev"), "+ $100,000");
  EXPECT_EQ(Text("txtGamePointsNew"), "$0");

  // 6 items and 50,000 points a second.
  m_screen->FrameMove(0.25f);
  EXPECT_FLOAT_EQ(nails.increase, 1.5f);
  m_screen->FrameMove(0.25f);
  EXPECT_FLOAT_EQ(nails.increase, 0.0f);
  EXPECT_FLOAT_EQ(nails.count, 5.0f);
  EXPECT_EQ(Text("txtItemNew1"), "x5");
  EXPECT_FLOAT_EQ(m_screen->GetPointsShown(), 25000.0f);
  m_screen->FrameMove(1.5f);
  EXPECT_FLOAT_EQ(m_screen->GetPointsRemaining(), 0.0f) << "100,000 counted in 2 s";
  EXPECT_EQ(Text("txtGamePointsNew"), "$100,000");
}

TEST_F(SurvivalResultsTest, MoreTypesThanRowsShowTheFirstThreeAndAdvanceContinuesTheRun) {
  PSurvivalLevelLocation& location = Survival();
  Screen();
  // The run already lists barrels and nails, and the two other held types join them, which makes
  // four types for three rows. The fourth stays in the list without being shown.
  Hold("PlaceableNailsDetour", PActionItem::kNails, 1);
  Hold("EarthquakeBombItem", PActionItem::kEarthquakeBomb, 1);
  Hold("PlaceableOilSplash", PActionItem::kOilSplash, 1);
  Open();
  EXPECT_EQ(GetSurvivalItemList().items.GetCount(), 4);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(m_screen->GetRow(row).prevIconObject.Get()->GetVisible(), 1) << row;
  }
  // The advance press, consumed with 16 and 23, closes the screen and collects the rewards.
  location.SetStateIndex(L::COMPLETION_CUTSCENE);
  location.SetStateIndex(L::MISSION_COMPLETED);
  location.SetStateIndex(L::RESULTS);
  PController* controller = GetControllerMaster()->GetActiveController();
  // The press is set on the active controller and read by the next frame, which may take no time
  // at all. The screen uses the press up, so the same press cannot trigger anything that reads the
  // button later.
  controller->SetButton(PMenuSurvivalMissionResults::kAdvanceButton, 1);
  m_screen->FrameMove(0.0f);
  EXPECT_EQ(controller->WasButtonPressed(PMenuSurvivalMissionResults::kAdvanceButton), 0);
  EXPECT_NE(m_screen->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(location.GetStateIndex(), L::MISSION_END_DIALOG);
}

}  // namespace missiontest
