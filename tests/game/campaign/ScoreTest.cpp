// The mission's score over a catalogue and texts in a data folder of the test's own: the points
// HUD's combos, counting display, history and target buildings on a character built here,
// route points events through a level location, and the briefing's texts and signing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "anim/PAniClip.h"
#include "anim/PAnim.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "core/PDataPaths.h"
#include "core/PEntry.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionBriefing.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PRoutePointsEvent.h"
#include "game/world/PStreetHelpers.h"
#include "gfx/PMaterial.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/UiEntry.h"

namespace scoretest {

namespace fs = std::filesystem;

// The campaign's name ties the files together: alpha here is the suffix of the missions_alpha file
// that SetUp writes beside it.
const char* kCampaigns = R"(<campaigns><node name="alpha" type="OstrelCampaign"/></campaigns>)";
// The city is unlocked and holds two missions. b1 has a reward and three fail counts for the
// briefing tests, while nameless has neither, nor any entry in kTexts.
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity">
    <Unlocked>1</Unlocked>
    <Missions>
      <node name="b1" type="OstrelMission">
        <ContractReward>1250000</ContractReward><HintFailCounts>1, 3, 5</HintFailCounts>
      </node>
      <node name="nameless" type="OstrelMission"/>
    </Missions>
  </node>
</missions_alpha>)";
// Both missions have a level info under their own name, so a mission added to the catalogue here
// needs a node in this list as well.
const char* kLevelInfos = R"(<levelinfos>
  <node name="b1" type="LevelInfo"/><node name="nameless" type="LevelInfo"/>
  <node name="main" type="LevelInfo"/>
</levelinfos>)";
// The time bonus test depends on this 1.5: 2550 hundredths of a second score 3,825 points.
const char* kScoreParams = R"(<scoreParams>
  <node name="TimeLeft" type="ScoreParam"><Multiplier>1.5</Multiplier></node>
</scoreParams>)";
// The history texts have no space before %s where a subject's name follows, so a line reads
// ContractcraneEntity, and a subject without a name leaves just Contract. The separator shows up
// in prices and history lines, as in $1,500, but not in the points display, which stays $1000.
const char* kTexts = R"(<texts><global>
  <glossary><thousandSeperator>,</thousandSeperator></glossary>
  <pointsHUD><buildingCounter>%d / %d</buildingCounter></pointsHUD>
  <pointsInfo><history>
    <eContractCompleted>Contract%s</eContractCompleted>
    <eTimeRemaining>Time left %s</eTimeRemaining>
  </history></pointsInfo>
  <menuMissionBriefing><contractPrice>Price: $%d</contractPrice></menuMissionBriefing>
  <missions><b1><name>Harbour</name><hintText0>h0</hintText0><hintText1>h1</hintText1>
    <hintText2>h2</hintText2></b1></missions>
</global></texts>)";

// A mission level location of the test: it runs gameplay while told so, and has the states a
// briefing switches between.
class TestMissionLocation : public POstrelLevelLocation {
 public:
  // The order matters: the briefing tests compare the pending state with GetStateAt(2), which is
  // GAMEPLAY_START.
  TestMissionLocation() {
    for (const char* state : {"INTRO", "BRIEFING", "GAMEPLAY_START"}) {
      AddState(state);
    }
  }
  // Reads a plain flag, so a test can stop and resume gameplay between two calls without switching
  // states.
  bool IsGameplayRunning() const override { return running; }
  bool running = true;
};

// Records the events of one group it hears, with their integer parameters.
class EventLog : public PDNode {
 public:
  explicit EventLog(int group) : m_group(group) {}
  // Events of other groups are ignored. An event without an integer parameter is still logged,
  // with -1 as its value, so ids and values stay the same length and an index means the same event
  // in both.
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter* parameter) override {
    if (groupId == m_group) {
      ids.push_back(eventId);
      PIntEventParameter* n = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
      values.push_back(n != nullptr ? n->GetValue() : -1);
    }
    return 0;
  }
  int Count(int id) const { return int(std::count(ids.begin(), ids.end(), id)); }
  // Parallel to values. A test that compares both has to clear both before the step it looks at.
  std::vector<int> ids;
  std::vector<int> values;

 private:
  int m_group;
};

// The catalogue, the texts, a current profile and the test's level location.
class ScoreTest : public ::testing::Test {
 protected:
  // Builds the world from the bottom up: types, folders and files first, then the texts, the game
  // state with its catalogue, the profile, and last the level location. The files must be on disk
  // before the loads that read them.
  void SetUp() override {
    RegisterGameTypesOnce();
    StartEntry(UiEntry());
    fs::create_directories(m_game + "/Data/resources");
    SetDataRootPath((m_game + "/Data/").c_str());
    // Each pair is a file name without its extension and the file's content. std::pair deduces
    // const char* for literals and constants alike, which gives the elements of the braced list
    // the one type it needs.
    for (const auto& [name, text] :
         {std::pair{"campaigns", kCampaigns}, std::pair{"missions_alpha", kMissionsAlpha},
          std::pair{"levelinfos", kLevelInfos}, std::pair{"scoreParams", kScoreParams},
          std::pair{"missions_old", "<missions_old/>"}}) {
      // The catalogue goes to media/config next to the game folder, while the texts below go under
      // the data root inside it.
      packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
    }
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    // A failed assertion leaves SetUp at once with the state and location still null. TearDown
    // runs even then, which is why it checks both pointers.
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    m_state = POstrelGameState::CreateNamed("GameState");
    // The state is made current before anything is loaded into it, and TearDown takes it out of
    // the main group again before deleting it.
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->LoadLevelInfos();
    m_state->GetMissionManager().InitOnce(nullptr);
    // Set before the manager is initialised, so that it works in this test's fresh folder from the
    // start.
    m_state->GetProfileManager().SetSaveFolder((m_dir + "/saves/").c_str());
    m_state->GetProfileManager().InitOnce(nullptr);
    m_profile = m_state->GetProfileManager().CreateProfile("Player", "player");
    m_state->GetProfileManager().SetCurrentProfile(m_profile);
    m_location = new TestMissionLocation;
    // The location never goes through its own initialisation here; its node state is set by hand
    // instead.
    m_location->SetNodeState(PNode::kInitialized);
  }
  // Takes things down against their dependencies: characters with their behaviours go first, then
  // the location, then the state, and each gets its FinalCleanup before its delete. The
  // process-wide settings, texts, data root and listeners are reset afterwards, so that the next
  // test starts from a clean slate.
  void TearDown() override {
    for (PCharacter* character : m_characters) {
      PDNode* charRef = character->GetCharRef();
      character->FinalCleanup();
      delete charRef;  // and its character
    }
    if (m_location != nullptr) {
      m_location->FinalCleanup();
      delete m_location;
    }
    GetGlobalMainGroup()->SetGameState(nullptr);
    if (m_state != nullptr) {
      m_state->FinalCleanup();
      delete m_state;
    }
    // Tests switch the game pause on in these shared settings. If a test ends early while paused,
    // this keeps the pause from reaching the next one.
    GetSettings()->ResetToDefaults();
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
    ResetGlobalEventListeners();
    // The players of the characters deleted above were driven by these controllers, so the
    // controllers go last.
    for (PAniController* controller : m_controllers) {
      delete controller;
    }
  }

  // A character of that name shown by a char ref, with an object holding a 3D text for each
  // of texts, a plain object for each of plain, and a player for each (name, clips).
  PCharacter* Character(
      const char* name, const std::vector<const char*>& texts,
      const std::vector<const char*>& plain,
      const std::vector<std::pair<const char*, std::vector<const char*>>>& players) {
    // The ref's name is the character's plus Ref, and this is the name a history line shows for a
    // subject inside the character, as in ContractpointsHUDRef.
    auto* charRef = POCharRef::CreateNamed((std::string(name) + "Ref").c_str());
    auto* character = new PCharacter;
    character->SetName(name);
    character->AttachCharRef(charRef);
    for (const char* text : texts) {
      PObject* object = PObject::CreateNamed(text);
      character->AddChild(object);
      object->CreateFrame();
      object->InitOnce(nullptr);
      // The shape is always a P3DText, and TextOf casts to that type without a check.
      object->SetShape(P3DText::CreateNamed((std::string(text) + "Shape").c_str()));
    }
    // The loop variable hides the function's own name parameter, so the character's name cannot be
    // used inside this loop.
    for (const char* name : plain) {
      PObject* object = PObject::CreateNamed(name);
      character->AddChild(object);
      object->CreateFrame();
    }
    // Every player gets a controller of its own with a single channel. The channel receives one
    // track per clip, in the order of the clips.
    for (const auto& [playerName, clips] : players) {
      auto* controller = new PAniController;
      m_controllers.push_back(controller);
      PAniChannel* channel = PAniChannel::CreateNamed("x");
      for (const char* clipName : clips) {
        PAniClip* clip = PAniClip::CreateNamed(clipName);
        // All clips run over the same frames, 0 to 30, and each track below has its two keys on
        // exactly these ends.
        clip->SetStartFrame(0);
        clip->SetEndFrame(30);
        controller->AddClip(clip);
        PAniFloat* track = PAniFloat::CreateNamed("");
        track->AddKey(0, 0.0f);
        track->AddKey(30, 1.0f);
        channel->AddAnim(track);
      }
      controller->AddChannel(channel);
      // The blender is bound only once the controller has all its clips and its channel, and it
      // collects its values after that. A clip or track added later would come after this step.
      controller->GetAniClipBlender().BindToController(controller);
      controller->GetAniClipBlender().CollectValuePtrs(nullptr);
      auto* player = PAniPlayer::CreateNamed(playerName);
      player->SetAniControl(controller);
      character->AddChild(player);
    }
    // Registers the character for TearDown, which deletes it through its char ref. A test must not
    // delete it too.
    m_characters.push_back(character);
    return character;
  }
  // Adds the behaviour to the character before running the three initialisation steps in order,
  // each with the character as the group. The character must already have its texts, objects and
  // players, as nothing is added to it later.
  static void Init(PDNode* behaviour, PCharacter* character) {
    character->AddChild(behaviour);
    behaviour->PreInitOnce(character);
    behaviour->InitOnce(character);
    behaviour->PostInitOnce(character);
  }
  // Only for names passed to Character as texts: neither the lookup nor the shape is checked, so a
  // wrong name ends in a null access and not in a failed expectation.
  static const char* TextOf(PCharacter* character, const char* name) {
    auto* object = dynamic_cast<PObject*>(character->GetObjectByName(name));
    return static_cast<P3DText*>(object->GetShape())->GetText();
  }
  // The cast is unchecked, so the name must be that of a player and not of another behaviour of
  // the character.
  static PAniPlayer* PlayerOf(PCharacter* character, const char* name) {
    return static_cast<PAniPlayer*>(character->GetBehaviourByName(name));
  }
  // Gives null for an unknown name or for something that is not a PObject.
  static PObject* ObjectOf(PCharacter* character, const char* name) {
    return dynamic_cast<PObject*>(character->GetObjectByName(name));
  }

  // Members are initialised in the order they are declared, and m_game and m_pack are built from
  // this one. Moving it below them would hand them an unconstructed string.
  std::string m_dir = testenv::FreshDir();
  // Returns the path it has created, so that the folder can be made inside a member initialiser
  // and exists before m_pack is constructed.
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }

  std::string m_game = Made(m_dir + "/game");
  testenv::ScopedPack m_pack{m_game};
  // Null until SetUp gets this far; TearDown relies on that after a failed SetUp.
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  TestMissionLocation* m_location = nullptr;
  std::vector<PCharacter*> m_characters;
  // Owned by the fixture, not by the players that use them.
  std::vector<PAniController*> m_controllers;
};

// --- The points HUD ---

class PointsHUDTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    // The names have to be exactly those the tests look up. There are five history texts, so of
    // six recorded events only the first five can have a line.
    m_character =
        Character("pointsHUD",
                  {"pointsText", "comboMultiplierText", "comboMultiplierTextOverlay", "txtHistory0",
                   "txtHistory1", "txtHistory2", "txtHistory3", "txtHistory4", "txtGreenIslands"},
                  {"comboMattePlane", "help"},
                  {{"comboMultiplierAniPlayer", {"idle", "levelUp"}},
                   {"pointsAniPlayer", {"pointsAni"}},
                   {"percentageAniPlayer", {"percentage"}}});
    m_hud = PMenuPointsHUD::CreateNamed("hud");
    Init(m_hud, m_character);
    // A fade of zero length leaves no fading frames for the tests to step through first.
    m_hud->SetFadeTime(0.0f);
    m_hud->SetActive(true);
    m_hud->Enable();
    // The logs are attached last, so events thrown while the HUD is set up do not count in any
    // test.
    m_hud->RegisterEventGroupListener(eOstrelPointsEvent::kGroupId, &m_points);
    m_hud->RegisterEventGroupListener(eOstrelMissionEvent::kGroupId, &m_missions);
  }
  // The logs are members of this fixture, and the HUD keeps pointers to them. They are detached
  // while the HUD still exists, since the base TearDown deletes its character.
  void TearDown() override {
    m_hud->DeregisterEventGroupListener(eOstrelPointsEvent::kGroupId, &m_points);
    m_hud->DeregisterEventGroupListener(eOstrelMissionEvent::kGroupId, &m_missions);
    ScoreTest::TearDown();
  }
  // Level index of the HUD after awards that reach value, one update each.
  void ReachLevel(int index) {
    // Repeats because one update climbs a single level. Each award is the threshold of the wanted
    // level, so index 1 takes 50,000 at x1. The index must be below GetComboLevelCount(), and
    // since the awards raise the total as well, callers read the total afterwards.
    while (m_hud->GetComboLevelIndex() < index) {
      m_hud->AddPoints(nullptr, m_hud->GetComboLevel(index).threshold);
      m_hud->UpdateComboLevel();
    }
  }
  const char* Text(const char* name) { return TextOf(m_character, name); }
  PAniPlayer* Player(const char* name) { return PlayerOf(m_character, name); }

  PCharacter* m_character = nullptr;
  PMenuPointsHUD* m_hud = nullptr;
  EventLog m_points{eOstrelPointsEvent::kGroupId};
  EventLog m_missions{eOstrelMissionEvent::kGroupId};
};

TEST_F(PointsHUDTest, StartsAtLevelOneWithNoPointsAndThreeLevelsWithoutThePerk) {
  EXPECT_STREQ(Text("pointsText"), "$0");
  EXPECT_STREQ(Text("comboMultiplierText"), "x1");
  EXPECT_STREQ(Text("comboMultiplierTextOverlay"), "x1");
  // No building has been added yet, so both numbers of the counter text are 0.
  EXPECT_STREQ(Text("txtGreenIslands"), "0 / 0");
  EXPECT_STREQ(Player("comboMultiplierAniPlayer")->GetClipName(), "idle");
  EXPECT_STREQ(Player("percentageAniPlayer")->GetClipName(), "percentage");
  EXPECT_EQ(ObjectOf(m_character, "help")->GetVisible(), 0);
  ASSERT_EQ(m_hud->GetComboLevelCount(), 3);
  const SComboLevel& second = m_hud->GetComboLevel(1);
  EXPECT_EQ(second.threshold, 50000);
  EXPECT_FLOAT_EQ(second.decay, 1000.0f);
  // Colours are kept as fractions of 255, not as bytes.
  EXPECT_FLOAT_EQ(second.colour[0], 230.0f / 255.0f);
  EXPECT_FLOAT_EQ(second.multiplier, 2.0f);
  // The fixture builds no such trigger, so the HUD has created it during its initialisation and
  // hung it under its own character.
  ASSERT_NE(m_hud->GetScoreFXTrigger(), nullptr);
  EXPECT_STREQ(m_hud->GetScoreFXTrigger()->GetSpecialFXCharServerName(),
               "scoreFX|specialFXCharServer");
  EXPECT_EQ(m_hud->GetScoreFXTrigger()->GetParentGroup(), m_character);
}

TEST_F(PointsHUDTest, AwardsTakeTheLevelsMultiplierAndAnnounceOnlyAPositiveTotal) {
  // The level is an index, so the multiplier is one higher: 1001 at index 1 gives 2002, and 333 at
  // index 2 gives 999.
  const struct {
    int level;
    int base;
    int added;
  } cases[] = {{0, 7, 7}, {1, 1001, 2002}, {2, 333, 999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    m_hud->Reset();
    ReachLevel(c.level);
    // Total and meter are read after the climb, whose awards have moved both; the expectations
    // below count from here.
    const int total = m_hud->GetTotal();
    const float combo = m_hud->GetComboValue();
    m_points.ids.clear();
    m_points.values.clear();
    m_hud->AddPoints(nullptr, c.base);
    EXPECT_EQ(m_hud->GetTotal(), total + c.added);
    // The meter takes the multiplied points, not the base, and stops at 100,000, while the total
    // has no such limit.
    EXPECT_FLOAT_EQ(m_hud->GetComboValue(), std::min(combo + float(c.added), 100000.0f));
    EXPECT_EQ(m_points.ids, std::vector<int>{eOstrelPointsEvent::ePointsChanged});
    // One award throws one event, and its parameter is the new total, not the points added.
    EXPECT_EQ(m_points.values, std::vector<int>{total + c.added});
  }
  // A negative award lowers total and meter and announces nothing.
  m_hud->Reset();
  // Both awards happen at level one, so they count at x1: 500 less 200 leaves 300 in total and
  // meter alike.
  m_hud->AddPoints(nullptr, 500);
  m_points.ids.clear();
  m_hud->AddPoints(nullptr, -200);
  EXPECT_EQ(m_hud->GetTotal(), 300);
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 300.0f);
  EXPECT_TRUE(m_points.ids.empty());
}

TEST_F(PointsHUDTest, TheMeterClimbsOneLevelPerUpdateWithLevelUpEachTimeAndStopsAtTheTop) {
  PAniPlayer* player = Player("comboMultiplierAniPlayer");
  // Stopped by hand, so that a playing clip afterwards can only come from the level change. The
  // same is done before the next level.
  player->SetPlay(false);
  // Enough to take the HUD past level 2, yet the award itself moves it up by one level only; the
  // next level waits for an update.
  m_hud->AddPoints(nullptr, 100000);
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 1) << "level 2 at once";
  EXPECT_STREQ(player->GetClipName(), "levelUp");
  EXPECT_TRUE(player->GetPlay());
  EXPECT_STREQ(Text("comboMultiplierText"), "x2");
  player->SetPlay(false);
  m_hud->FrameMove(0.01f);
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 2) << "level 3 on the next frame";
  EXPECT_TRUE(player->GetPlay()) << "levelUp again";
  EXPECT_STREQ(Text("comboMultiplierTextOverlay"), "x3");
  // At x3 this is 1,500,000 for the meter, far above the cap.
  m_hud->AddPoints(nullptr, 500000);
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 100000.0f) << "the cap without the perk";

  // With the perk the fourth level caps at 800,000.
  m_profile->AddUnlockedExtra(PKWProfile::kIncreaseComboMultiplier);
  // Called twice on purpose: the count stays at 4, so the perk's level is added only once.
  m_hud->AddPerkComboLevel();
  m_hud->AddPerkComboLevel();
  ASSERT_EQ(m_hud->GetComboLevelCount(), 4);
  EXPECT_EQ(m_hud->GetComboLevel(3).threshold, 800000);
  // Still at x3, so the award is worth 1,200,000 and the meter is cut off at the new cap.
  m_hud->AddPoints(nullptr, 400000);
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 800000.0f);
  m_hud->UpdateComboLevel();
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 3);
  EXPECT_STREQ(Text("comboMultiplierText"), "x4");
}

TEST_F(PointsHUDTest, TheMeterDecaysByItsLevelWhileGameplayRunsAndHoldsEachLevelToTheOneBelow) {
  // Decay and level change are separate steps: FrameMovePhysics only lowers the meter here, and
  // the test calls UpdateComboLevel itself to let the level follow.
  ReachLevel(2);
  m_hud->SetComboValue(80000.0f);
  m_hud->FrameMovePhysics(1.0f);
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 78000.0f) << "2,000 per second at level 3";

  // No decay while paused or without running gameplay.
  GetSettings()->SetGamePause(1);
  m_hud->FrameMovePhysics(1.0f);
  GetSettings()->SetGamePause(0);
  m_location->running = false;
  m_hud->FrameMovePhysics(1.0f);
  m_location->running = true;
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 78000.0f);

  // Thirteen seconds at 2,000 take 26,000 off the 78,000, which stops just short of the border.
  // One second more lands exactly on 50,000, and there the level drops.
  for (int i = 0; i < 13; ++i) {
    m_hud->FrameMovePhysics(1.0f);
    m_hud->UpdateComboLevel();
  }
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), 52000.0f);
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 2) << "level 3 holds above 50,000";
  m_hud->FrameMovePhysics(1.0f);
  m_hud->UpdateComboLevel();
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 1) << "at 50,000 level 2";
  // Level 2 loses 1,000 a second, so 49,900 go and 100 remain. Losing a level needs a lower meter
  // than gaining it, hence the multiplier stays at x2 all the way down.
  m_hud->FrameMovePhysics(49.9f);
  m_hud->UpdateComboLevel();
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 1) << "level 2 holds until 0";
  // Takes 200 from the remaining 100, which puts the meter at -100 and the HUD back at level one.
  m_hud->FrameMovePhysics(0.2f);
  m_hud->UpdateComboLevel();
  EXPECT_EQ(m_hud->GetComboLevelIndex(), 0);
  EXPECT_STREQ(Text("comboMultiplierText"), "x1");
}

TEST_F(PointsHUDTest, BelowZeroAtLevelOneBothMultiplierTextsHideUntilTheNextAward) {
  PObject* text = ObjectOf(m_character, "comboMultiplierText");
  PObject* overlay = ObjectOf(m_character, "comboMultiplierTextOverlay");
  // Level one loses 100 a second: 10 points less 20 in 0.2 seconds give the -10 expected below.
  m_hud->AddPoints(nullptr, 10);
  m_hud->FrameMovePhysics(0.2f);
  EXPECT_LT(m_hud->GetComboValue(), 0.0f);
  m_hud->UpdateComboLevel();
  EXPECT_EQ(text->GetVisible(), 0);
  EXPECT_EQ(overlay->GetVisible(), 0);
  m_hud->FrameMovePhysics(1.0f);
  EXPECT_FLOAT_EQ(m_hud->GetComboValue(), -10.0f) << "below 0 it stays";
  // Counts from the negative meter, so 100 points on top of -10 make 90, the value the bar is
  // measured with below.
  m_hud->AddPoints(nullptr, 100);
  EXPECT_EQ(text->GetVisible(), 1);
  EXPECT_EQ(overlay->GetVisible(), 1);
  // The bar runs from level 1 to level 2: 90 of 50,000.
  PObject* plane = ObjectOf(m_character, "comboMattePlane");
  EXPECT_NEAR(plane->GetScale().x, 0.00001f + 90.0f / 50000.0f, 1e-6f);
  // The overlay takes the level below's colour, the text the level above's.
  const SComboLevel& above = m_hud->GetComboLevel(1);
  EXPECT_FLOAT_EQ(static_cast<P3DText*>(text->GetShape())->GetMaterial()->GetDiffuse().x,
                  above.colour[0]);
}

TEST_F(PointsHUDTest, TheDisplayCountsUpToAnAwardAndJumpsDownToAPurchase) {
  PAniPlayer* player = Player("pointsAniPlayer");
  m_hud->AddPoints(nullptr, 1000);
  m_hud->FrameMove(0.1f);
  // Twice the remaining 1,000 is 2,000 a second, which makes 200 in a tenth of a second.
  EXPECT_FLOAT_EQ(m_hud->GetDisplayedPoints(), 200.0f) << "2 x the remaining 1,000 a second";
  EXPECT_STREQ(Text("pointsText"), "$200");
  EXPECT_STREQ(player->GetClipName(), "pointsAni");
  EXPECT_TRUE(player->GetLoop());
  // The rate shrinks with the rest: each frame covers a fifth of it until the minimum of 10 a
  // second takes over near the end. That takes about thirty frames, and the limit of 200 only
  // keeps a stuck display from hanging the test.
  for (int i = 0; i < 200 && m_hud->GetDisplayedPoints() < 1000.0f; ++i) {
    m_hud->FrameMove(0.1f);
  }
  EXPECT_STREQ(Text("pointsText"), "$1000");
  EXPECT_FALSE(player->GetLoop()) << "the clip runs out";

  // A purchase: straight down, the clip once.
  player->SetPlay(false);
  // With false only the total changes, and the display follows on the next frame. With true, as
  // further down, the text is written at once, and upwards too without counting.
  m_hud->SetTotal(400, false);
  EXPECT_STREQ(Text("pointsText"), "$1000") << "no display update asked for";
  m_hud->FrameMove(0.1f);
  EXPECT_STREQ(Text("pointsText"), "$400");
  EXPECT_TRUE(player->GetPlay());
  EXPECT_FALSE(player->GetLoop());
  m_hud->SetTotal(900, true);
  EXPECT_STREQ(Text("pointsText"), "$900");

  // The minimum rate: 10 a second.
  m_hud->Reset();
  // Twice the remaining 2 would be only 4 a second, so the minimum applies: 10 a second for 0.05
  // seconds is 0.5.
  m_hud->AddPoints(nullptr, 2);
  m_hud->FrameMove(0.05f);
  EXPECT_FLOAT_EQ(m_hud->GetDisplayedPoints(), 0.5f);
}

TEST_F(PointsHUDTest, AnEventFoundBelowTheFirstFiveMovesToTheFrontAndOneAmongThemStays) {
  std::vector<PDNode*> subjects;
  // Six events, one more than there are lines. New events go to the front, so the first subject
  // with its 100 points ends up at index 5.
  for (int i = 0; i < 6; ++i) {
    subjects.push_back(PBehaviour::CreateNamed(("subject" + std::to_string(i)).c_str()));
    PIntEventParameter points(100 * (i + 1));
    m_location->ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eContractCompleted,
                             subjects.back(), &points);
  }
  ASSERT_EQ(m_hud->GetHistoryCount(), 6);
  EXPECT_EQ(m_hud->GetHistoryEvent(5)->subject.Get(), subjects[0]);

  PIntEventParameter more(50);
  m_hud->RecordPointsEvent(eOstrelPointsEvent::eContractCompleted, subjects[0], &more);
  ASSERT_EQ(m_hud->GetHistoryCount(), 6) << "found, not added";
  EXPECT_EQ(m_hud->GetHistoryEvent(0)->subject.Get(), subjects[0]);
  EXPECT_EQ(m_hud->GetHistoryEvent(0)->points, 150);
  EXPECT_STREQ(Text("txtHistory0"), "Contract ($150)");
  EXPECT_STREQ(Text("txtHistory1"), "Contract ($600)");

  // After that move the order is 0, 5, 4, 3, 2, 1, so subject 3 sits at index 3. It gains 50 on
  // its 400 without changing its place.
  m_hud->RecordPointsEvent(eOstrelPointsEvent::eContractCompleted, subjects[3], &more);
  EXPECT_EQ(m_hud->GetHistoryEvent(3)->subject.Get(), subjects[3]) << "stays at 3";
  EXPECT_EQ(m_hud->GetHistoryEvent(3)->points, 450);

  SMissionResults results;
  m_hud->AddPoints(nullptr, 77);
  m_hud->CopyResults(results);
  // Only the award counts as game points. The contract events are handed over in the list and have
  // not touched the total.
  EXPECT_EQ(results.gamePoints, 77);
  ASSERT_EQ(results.events.size(), 6u);
  EXPECT_EQ(results.events[0].Get(), m_hud->GetHistoryEvent(0));
  m_hud->Reset();
  EXPECT_EQ(m_hud->GetHistoryCount(), 0);
  EXPECT_EQ(results.events[0]->points, 150) << "the results keep their events";
  EXPECT_STREQ(Text("txtHistory0"), "");
  // The subjects belong to the test and are deleted only after Reset has emptied the HUD's
  // history.
  for (PDNode* subject : subjects) {
    delete subject;
  }
}

TEST_F(PointsHUDTest, AHistoryLineNamesItsSubjectByCharacterOrEntity) {
  auto* entity = PEntity::CreateNamed("craneEntity");
  auto* onEntity = PBehaviour::CreateNamed("crane");
  onEntity->SetEntity(entity);
  // The three ways to a name: an object inside a character gives the char ref's name, a behaviour
  // with an entity gives the entity's, and no subject gives nothing.
  const struct {
    PDNode* subject;
    const char* line;
  } cases[] = {
      {ObjectOf(m_character, "help"), "ContractpointsHUDRef ($1,500)"},
      {onEntity, "ContractcraneEntity ($1,500)"},
      {nullptr, "Contract ($1,500)"},
  };
  for (const auto& c : cases) {
    m_hud->Reset();
    PIntEventParameter points(1500);
    m_hud->RecordPointsEvent(eOstrelPointsEvent::eContractCompleted, c.subject, &points);
    EXPECT_STREQ(Text("txtHistory0"), c.line);
  }
  // The behaviour lets go of the entity before either is deleted.
  onEntity->SetEntity(nullptr);
  delete onEntity;
  delete entity;
}

TEST_F(PointsHUDTest, TheTimeBonusCountsHundredthsAndScoresByItsParameter) {
  // 25.5 seconds in hundredths. The event's parameter is the count, and the points are worked out
  // from it.
  PIntEventParameter hundredths(2550);
  m_location->ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eTimeRemaining,
                           m_location, &hundredths);
  ASSERT_EQ(m_hud->GetHistoryCount(), 1);
  EXPECT_EQ(m_hud->GetHistoryEvent(0)->count, 2550);
  EXPECT_EQ(m_hud->GetHistoryEvent(0)->points, 3825) << "1.5 x 2550";
  EXPECT_STREQ(Text("txtHistory0"), "2550 x Time left 2550 ($3,825)");
  EXPECT_EQ(m_hud->GetTotal(), 0) << "bonuses leave the total to the results";
}

// A route points event configured with a bonus or building id carries no integer parameter
// and is no building: the HUD awards its points and ignores the rest.
TEST_F(PointsHUDTest, BonusAndBuildingIdsFromARoutePointsEventOnlyAwardItsPoints) {
  // Listed on purpose, so that a destruction event wrongly taken for a building's would have a
  // target list to count against.
  auto* building = POstrelBuilding::CreateNamed("tower");
  m_hud->AddBuilding(building);
  auto* entity = PEntity::CreateNamed("routeEntity");
  PObject* charRef = PObject::CreateNamed("routeRef");
  entity->SetCharRef(charRef);
  auto* route = PRoutePointsEvent::CreateNamed("route");
  route->SetEntity(entity);
  route->SetPoints(40);
  for (int id :
       {eOstrelPointsEvent::eContractCompleted, eOstrelPointsEvent::eTimeRemaining,
        eOstrelPointsEvent::eItemRemaining, eOstrelPointsEvent::eBuildingCompletelyDestroyed}) {
    SCOPED_TRACE(id);
    // Each id is sent once without a parameter and once with an integer one. Both deliveries award
    // the 40 points, which makes 8 awards at x1, 320 in all.
    PIntEventParameter wrong(1);
    m_hud->OnEvent(eOstrelPointsEvent::kGroupId, id, route, nullptr);
    m_hud->OnEvent(eOstrelPointsEvent::kGroupId, id, route, &wrong);
  }
  EXPECT_EQ(m_hud->GetHistoryCount(), 2) << "the two with an integer parameter";
  EXPECT_EQ(m_hud->GetDestroyedBuildingCount(), 0);
  EXPECT_EQ(m_hud->GetTotal(), 8 * 40);
  // Not a float or string parameter either.
  PFloatEventParameter real(3.0f);
  m_hud->Reset();
  // The location as sender rules out the route's special treatment: the same id with an integer
  // parameter would be recorded, so only the type of the parameter keeps it out.
  m_hud->OnEvent(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eContractCompleted, m_location,
                 &real);
  EXPECT_EQ(m_hud->GetHistoryCount(), 0);
  route->SetEntity(nullptr);
  delete route;
  delete entity;
  delete charRef;
  delete building;
}

TEST_F(PointsHUDTest, TheLastListedBuildingCompletesTheMissionTwoAndAHalfSecondsLater) {
  auto* first = POstrelBuilding::CreateNamed("first");
  auto* second = POstrelBuilding::CreateNamed("second");
  auto* stranger = POstrelBuilding::CreateNamed("stranger");
  m_hud->AddBuilding(first);
  m_hud->AddBuilding(second);
  m_hud->UpdateBuildingCounter();
  EXPECT_STREQ(Text("txtGreenIslands"), "0 / 2");
  // Counting goes by events, not by distinct buildings: first is sent twice and brings the counter
  // to 2 of 2 while second has sent nothing. The stranger in between is skipped.
  for (PDNode* building :
       {static_cast<PDNode*>(first), static_cast<PDNode*>(stranger), static_cast<PDNode*>(first)}) {
    // Thrown by the building itself and not by the level location; the HUD hears it through its
    // global registration for this id.
    building->ThrowEventId(eOstrelPointsEvent::kGroupId,
                           eOstrelPointsEvent::eBuildingCompletelyDestroyed, building, nullptr);
  }
  EXPECT_EQ(m_hud->GetDestroyedBuildingCount(), 2) << "a building not listed does not count";
  EXPECT_STREQ(Text("txtGreenIslands"), "2 / 2");
  EXPECT_FLOAT_EQ(m_hud->GetTimeLeft(), 2.5f) << "the counter reached the list";

  // The two frames use up 2.25 of the 2.5 seconds. The steps are exact in binary, so the last
  // quarter second reaches zero without rounding.
  m_hud->FrameMove(1.0f);
  m_hud->FrameMove(1.25f);
  EXPECT_EQ(m_missions.Count(eOstrelMissionEvent::eMissionCompleted), 0);
  GetSettings()->SetGamePause(1);
  // A whole second would be more than enough to finish, so the missing event shows that the
  // countdown stands still during a pause.
  m_hud->FrameMove(1.0f);
  GetSettings()->SetGamePause(0);
  EXPECT_EQ(m_missions.Count(eOstrelMissionEvent::eMissionCompleted), 0) << "paused";
  m_hud->FrameMove(0.25f);
  EXPECT_EQ(m_missions.Count(eOstrelMissionEvent::eMissionCompleted), 1);
  m_hud->FrameMove(1.0f);
  EXPECT_EQ(m_missions.Count(eOstrelMissionEvent::eMissionCompleted), 1) << "once";
  for (PDNode* building : {first, second, stranger}) {
    delete building;
  }
}

// A destroyed building is worth its destruction points times its basement weight (2 without
// basement objects), listed or not; only a listed one counts towards the target.
TEST_F(PointsHUDTest, ADestroyedBuildingAwardsItsPointsTimesItsBasementWeight) {
  auto* listed = POstrelBuilding::CreateNamed("listed");
  auto* stranger = POstrelBuilding::CreateNamed("stranger");
  const int points = 300;
  for (POstrelBuilding* building : {listed, stranger}) {
    building->SetAttribute("CompleteDestructionPoints", &points);
    // The basement weight is checked after this step, before any event relies on it.
    building->PostInitOnce(nullptr);
    ASSERT_EQ(building->GetBasementWeight(), 2);
  }
  m_hud->AddBuilding(listed);
  // Clears the score but not the list of buildings, since the listed one still counts towards the
  // target below.
  m_hud->Reset();
  listed->ThrowEventId(eOstrelPointsEvent::kGroupId,
                       eOstrelPointsEvent::eBuildingCompletelyDestroyed, listed, nullptr);
  // 300 points times the weight of 2, at level one.
  EXPECT_EQ(m_hud->GetTotal(), 600);
  EXPECT_EQ(m_hud->GetDestroyedBuildingCount(), 1);
  stranger->ThrowEventId(eOstrelPointsEvent::kGroupId,
                         eOstrelPointsEvent::eBuildingCompletelyDestroyed, stranger, nullptr);
  EXPECT_EQ(m_hud->GetTotal(), 1200);
  EXPECT_EQ(m_hud->GetDestroyedBuildingCount(), 1);
  listed->FinalCleanup();
  stranger->FinalCleanup();
  delete listed;
  delete stranger;
}

TEST_F(PointsHUDTest, FinalCleanupRemovesEveryRegistration) {
  // These ids are registered globally, one by one, while the points group is registered on the
  // level location. Cleanup has to undo both kinds, or events would still be sent to a deleted
  // HUD.
  const int globals[] = {eOstrelPointsEvent::eIslandTurnedGreen,
                         eOstrelMissionEvent::eGreenIslandCreated,
                         eOstrelPointsEvent::eBuildingCompletelyDestroyed};
  for (int id : globals) {
    ASSERT_TRUE(GetGlobalEventListeners(id, 0)->Contains(m_hud)) << id;
  }
  EXPECT_TRUE(m_location->HasEventGroupListener(eOstrelPointsEvent::kGroupId, m_hud));
  m_hud->FinalCleanup();
  for (int id : globals) {
    // Removing the last listener may leave no list at all, so null counts as removed.
    PEventListenerList* list = GetGlobalEventListeners(id, 0);
    EXPECT_TRUE(list == nullptr || !list->Contains(m_hud)) << id;
  }
  EXPECT_FALSE(m_location->HasEventGroupListener(eOstrelPointsEvent::kGroupId, m_hud));
}

// --- Route points events ---

class RoutePointsEventTest : public PointsHUDTest {
 protected:
  // A route on an entity with a char ref, set up like a level's, throwing eCarDestroyed.
  PRoutePointsEvent* Route(int points) {
    m_entity = PEntity::CreateNamed("carEntity");
    m_charRef = PObject::CreateNamed("carRef");
    m_entity->SetCharRef(m_charRef);
    m_route = PRoutePointsEvent::CreateNamed("route");
    m_route->SetEntity(m_entity);
    m_route->SetPoints(points);
    // One name sets both the group and the id of the event.
    m_route->SetPointsEventName("eCarDestroyed");
    // The tests fire the same route more than once.
    m_route->SetFireOnceOnly(0);
    m_group.AddChild(m_route);
    // The group is set to initialised by hand, as it is a bare node that no level loads.
    m_group.SetNodeState(PNode::kInitialized);
    m_route->PostInitOnce(&m_group);
    return m_route;
  }
  // Does nothing for the route if the test never called Route. Otherwise the route leaves the
  // group and its entity before all three are deleted, since m_group is a member and lives on
  // until the fixture is destroyed.
  void TearDown() override {
    if (m_route != nullptr) {
      m_group.RemoveChild(m_route);
      m_route->SetEntity(nullptr);
      m_route->FinalCleanup();
      delete m_route;
      delete m_entity;
      delete m_charRef;
    }
    PointsHUDTest::TearDown();
  }
  void Fire() { m_route->Fire(&m_group, nullptr); }

  PDNode m_group;
  PEntity* m_entity = nullptr;
  PObject* m_charRef = nullptr;
  PRoutePointsEvent* m_route = nullptr;
};

TEST_F(RoutePointsEventTest, TheEventNameSetsGroupAndIdAndZeroesAreIgnored) {
  PRoutePointsEvent* route = Route(0);
  EXPECT_EQ(route->GetPointsEventGroup(), 10013);
  EXPECT_EQ(route->GetPointsEvent(), 140010);
  EXPECT_STREQ(route->GetPointsEventName(), "eCarDestroyed");
  // An unknown name and the two zeroes all leave the earlier event in place, so a route cannot be
  // cleared through these setters.
  route->SetPointsEventName("noSuchEvent");
  route->SetPointsEvent(0);
  route->SetPointsEventGroup(0);
  EXPECT_EQ(route->GetPointsEvent(), 140010);
  EXPECT_EQ(route->GetPointsEventGroup(), 10013);

  // A clone takes the points, the coins and the event.
  route->SetCoins(3);
  route->SetPoints(9);
  auto* copy = static_cast<PRoutePointsEvent*>(route->Clone(nullptr));
  EXPECT_EQ(copy->GetPoints(), 9);
  EXPECT_EQ(copy->GetCoins(), 3);
  EXPECT_EQ(copy->GetPointsEvent(), 140010);
  EXPECT_EQ(copy->GetPointsEventGroup(), 10013);
  copy->FinalCleanup();
  delete copy;
}

TEST_F(RoutePointsEventTest, FiringAwardsItsPointsOverItsEntityThroughTheLevelLocation) {
  // A small award at level one, so the route's points reach the total unmultiplied.
  Route(25);
  Fire();
  EXPECT_EQ(m_hud->GetTotal(), 25);
  EXPECT_EQ(m_points.Count(eOstrelPointsEvent::ePointsChanged), 1);

  m_route->SetPoints(0);
  Fire();
  EXPECT_EQ(m_hud->GetTotal(), 25) << "Points 0 throws nothing";

  // Group 0: the level location does not hear it as a points event.
  m_route->SetPoints(10);
  // Has an event id but no name, so its group stays 0. Everything else matches the configured
  // route, which leaves the group as the reason for the missing points.
  auto* bare = PRoutePointsEvent::CreateNamed("bare");
  bare->SetPoints(10);
  bare->SetPointsEvent(eOstrelPointsEvent::eCarDestroyed);
  EXPECT_EQ(bare->GetPointsEventGroup(), 0);
  m_group.AddChild(bare);
  bare->PostInitOnce(&m_group);
  bare->SetEntity(m_entity);
  bare->Fire(&m_group, nullptr);
  EXPECT_EQ(m_hud->GetTotal(), 25);
  // Shows that the HUD still listens: 25 and 10 make 35.
  Fire();
  EXPECT_EQ(m_hud->GetTotal(), 35) << "the configured route still counts";
  m_group.RemoveChild(bare);
  // The entity is shared with the fixture's route, and TearDown deletes it, so this route lets go
  // of it first.
  bare->SetEntity(nullptr);
  bare->FinalCleanup();
  delete bare;
}

// --- The briefing ---

class BriefingTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    m_character = Character("briefing", {"txtMissionName", "txtGoal", "txtHint"}, {},
                            {{"aniPlayer", {"startIdle", "signIt"}}});
    m_briefing = PMenuMissionBriefing::CreateNamed("briefingMenu");
    Init(m_briefing, m_character);
    m_briefing->SetFadeTime(0.0f);
    m_briefing->SetActive(true);
    // The controller master is shared by all tests; a button left pressed by an earlier one would
    // otherwise sign the contract here.
    GetControllerMaster()->Reset();
  }
  POstrelMission* Mission(const char* name) {
    return m_state->GetMissionManager().FindMissionByName(name);
  }
  const char* Text(const char* name) { return TextOf(m_character, name); }
  // Releases the button, lets the controller take that in, and presses it again. Each call
  // therefore makes a new press, even if the button is still down from the call before.
  void Press() {
    PController* controller = GetControllerMaster()->GetActiveController();
    controller->SetButton(PMenuMissionBriefing::kAdvanceButton, 0);
    controller->Update(0.0f);
    controller->SetButton(PMenuMissionBriefing::kAdvanceButton, 1);
  }

  PCharacter* m_character = nullptr;
  PMenuMissionBriefing* m_briefing = nullptr;
};

TEST_F(BriefingTest, TheHintIsTheHighestWhoseFailCountIsReached) {
  POstrelMission* mission = Mission("b1");
  ASSERT_NE(mission, nullptr);
  // The fail counts are 1, 3 and 5, and the result is the index of the last one reached: 2
  // failures still give index 0, 9 give index 2, and none give -1.
  const struct {
    int failures;
    int hint;
  } cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, 1}, {5, 2}, {9, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(PMenuMissionBriefing::ChooseHint(*mission, c.failures), c.hint) << c.failures;
  }
  // ShowMission takes the failures from the current profile: 3 reach the second count, which
  // selects hintText1.
  m_profile->GetMissionData(mission)->SetMissionFailedCount(3);
  m_briefing->ShowMission(mission);
  EXPECT_STREQ(Text("txtMissionName"), "Harbour");
  EXPECT_STREQ(Text("txtGoal"), "Price: $1,250,000");
  EXPECT_STREQ(Text("txtHint"), "h1");
  m_profile->GetMissionData(mission)->SetMissionFailedCount(0);
  m_briefing->ShowMission(mission);
  EXPECT_STREQ(Text("txtHint"), "") << "no hint before the first count";

  // Outside the campaign no hint; without a name text the marker.
  m_profile->GetMissionData(mission)->SetMissionFailedCount(5);
  m_state->GetMissionManager().SetPlayMode(POstrelMissionManager::kPlayRampage);
  // This mission has no entry in the texts, so its name shows the marker for a missing key.
  m_briefing->ShowMission(Mission("nameless"));
  EXPECT_STREQ(Text("txtMissionName"), "no text key found!");
  EXPECT_STREQ(Text("txtHint"), "");
}

TEST_F(BriefingTest, OneAdvanceSignsAndASecondQuickOneSkipsTheSigning) {
  PAniPlayer* player = PlayerOf(m_character, "aniPlayer");
  m_briefing->Enable();
  EXPECT_STREQ(player->GetClipName(), "startIdle");
  EXPECT_TRUE(player->GetLoop());
  // A frame without a press, to show that enabling the menu alone starts nothing.
  m_briefing->FrameMove(0.01f);
  EXPECT_FALSE(m_location->HasPendingState()) << "no press, no signing";

  Press();
  m_briefing->FrameMove(0.01f);
  EXPECT_STREQ(player->GetClipName(), "signIt");
  EXPECT_EQ(GetControllerMaster()->GetActiveController()->WasButtonPressed(78), 0)
      << "the press is consumed";
  // Without consuming the press, this frame would read it as the second one and skip the signing.
  m_briefing->FrameMove(0.01f);
  EXPECT_FALSE(m_location->HasPendingState()) << "the signing plays";

  Press();
  m_briefing->FrameMove(0.01f);
  EXPECT_FALSE(player->GetPlay()) << "wound up and stopped";
  // Index 2 is GAMEPLAY_START in TestMissionLocation. The state is only requested here, which is
  // why the test looks at the pending one.
  EXPECT_EQ(m_location->GetPendingState(), m_location->GetStateAt(2));
}

TEST_F(BriefingTest, TheMissionStartsOnceTheSigningClipHasPlayed) {
  PAniPlayer* player = PlayerOf(m_character, "aniPlayer");
  m_briefing->Enable();
  // Called directly, without a button, so no second press can cut the clip short.
  m_briefing->SignContract();
  EXPECT_STREQ(player->GetClipName(), "signIt");
  // The player moves before the briefing in each round, so the briefing sees the end of the clip
  // in the same step that reaches it.
  for (int i = 0; i < 3; ++i) {
    player->FrameMove(0.5f);
    m_briefing->FrameMove(0.5f);
  }
  EXPECT_EQ(m_location->GetPendingState(), m_location->GetStateAt(2));
}

}  // namespace scoretest
