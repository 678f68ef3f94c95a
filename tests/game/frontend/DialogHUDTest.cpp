// The dialog HUD over a dialog list in a data folder, the game state with a current profile
// and a mission location whose gameplay the test switches: the name-sorted dictionary and the
// browser list, "Name$Arg", the profile's shown flags (grown to an index and never past the
// list), the timed and the pausing dialogs, the texts and rewards, and temporary dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/frontend/PDialogHUD.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace dialoghudtest {

namespace fs = std::filesystem;

// "tip" twice (the later one holds), "B" before "a" in the ordinal order.
const char* kDialogs = R"(<tutorialDialogs>
  <node name="tip" type="ContextDialog"><DialogText>first</DialogText></node>
  <node name="a" type="ContextDialog"><DialogText>/global/dialogs/a</DialogText>
    <PauseGameplay>0</PauseGameplay><ShowInBrowser>1</ShowInBrowser></node>
  <node name="tip" type="ContextDialog"><DialogText>/global/dialogs/tip</DialogText>
    <PauseGameplay>0</PauseGameplay><ShowInBrowser>1</ShowInBrowser>
    <ItemSwitch>Bomb</ItemSwitch></node>
  <node name="B" type="ContextDialog"><DialogText>/global/dialogs/pause</DialogText>
    <RewardType>27</RewardType><RewardQty>2</RewardQty><ShowInBrowser>1</ShowInBrowser></node>
  <node name="$odd" type="ContextDialog"><DialogText>literal words</DialogText></node>
  <node name="plain" type="Node"/>
</tutorialDialogs>)";

// The entries match the "/global/dialogs/..." paths in the dialog list, so a shown text proves the
// path was looked up. The "%s" in "tip" is there to see what becomes of a placeholder.
const char* kTexts = R"(<texts><global><dialogs>
  <a>Read this</a><tip>Use %s well</tip><pause>Stop and look</pause>
</dialogs></global></texts>)";

// A mission location whose gameplay runs while the test says so.
class PlayLocation : public PMissionLevelLocation {
 public:
  bool IsGameplayRunning() const override { return running; }
  bool running = true;
};

class DialogHUDTest : public ::testing::Test {
 protected:
  // The HUD is not built here but by Hud(), because it reads the dialog list and the current
  // profile, and both must be in place before its initialisation.
  void SetUp() override {
    RegisterGameTypesOnce();
    SetDataRootPath((m_game + "/Data/").c_str());
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saves.c_str());
    // The dialog list lies in the media folder beside the game folder, not under the data root
    // where the texts are.
    packtest::WriteText(m_dir + "/media/config/tutorialDialogs.xml", kDialogs);
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    GetSettings()->SetGamePause(0);
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    // The save folder is set before the manager is initialised, and the new profile is made
    // current, since the HUD keeps its shown flags in the current profile while the tests read
    // them through m_profile.
    Profiles().SetSaveFolder(m_saves.c_str());
    Profiles().InitOnce(nullptr);
    m_profile = Profiles().CreateProfile("p", "p");
    Profiles().SetCurrentProfile(m_profile);
    m_location = new PlayLocation;
    m_controller = GetControllerMaster()->GetActiveController();
    m_controller->Reset();
  }
  void TearDown() override {
    // The HUD exists only in tests that called Hud(). It leaves the location before it is cleaned
    // up, and deleting the char ref then frees the character with everything below it, so neither
    // is deleted separately.
    if (m_hud != nullptr) {
      m_location->RemoveMenuCharacter(m_hud);
      m_hud->FinalCleanup();
      m_character->FinalCleanup();
      delete m_character->GetCharRef();  // and the character with the HUD and its dialogs
    }
    delete m_location;
    // The main group lets go of the state before the state is deleted; the profile manager and its
    // profiles are reached through that state, so nothing may use m_profile after this.
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    m_controller->Reset();
    GetSettings()->SetGamePause(0);
    GetRessourceMaster()->Reset();
    g_SaveFolderPath[0] = '\0';
    SetDataRootPath(nullptr);
  }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }
  // A reference into the live profile: a test that clears or adds flags changes what the HUD reads
  // at its next call. FlagList takes a copy for comparing.
  PStdArray<int>& Flags() { return m_profile->GetPreferences().GetTutorialMessagesDisplayed(); }
  std::vector<int> FlagList() { return {Flags().begin(), Flags().end()}; }

  // Without a parent the object goes under m_character, so Hud() has to create the character
  // before the first call.
  PObject* AddObject(const char* name, PDNode* parent = nullptr) {
    PObject* object = PObject::CreateNamed(name);
    (parent != nullptr ? parent : m_character)->AddChild(object);
    object->CreateFrame();
    object->InitOnce(nullptr);
    return object;
  }
  // The HUD's character ("dialogText", "rewardText", "rewardIcon" and the item switch with
  // "pauseDefault", "empty" and "Bomb") and the HUD, initialised and active.
  PDialogHUD& Hud() {
    // To be called once per test: it overwrites m_character, m_items and m_hud, and TearDown
    // releases just the ones stored last.
    auto* charRef = POCharRef::CreateNamed("dialogHUDRef");
    charRef->CreateFrame();
    m_character = new PCharacter;
    m_character->SetName("dialogHUD");
    m_character->AttachCharRef(charRef);
    AddObject("dialogText")->SetShape(P3DText::CreateNamed("dialogTextShape"));
    AddObject("rewardText")->SetShape(P3DText::CreateNamed("rewardTextShape"));
    AddObject("rewardIcon");
    auto* items = PObjSwitch::CreateNamed("dialogItemSwitchGroup");
    m_character->AddChild(items);
    items->CreateFrame();
    items->InitOnce(nullptr);
    // The order gives the switch indices the tests compare with: "pauseDefault" is 0, "empty" is 1
    // and "Bomb" is 2.
    for (const char* name : {"pauseDefault", "empty", "Bomb"}) {
      AddObject(name, items);
    }
    m_items = items;
    m_hud = PDialogHUD::CreateNamed("dialogHUDMenu");
    m_character->AddChild(m_hud);
    m_location->AddMenuCharacter(m_hud);
    m_hud->PreInitOnce(m_character);
    m_hud->InitOnce(m_character);
    m_hud->PostInitOnce(m_character);
    m_hud->SetActive(true);
    return *m_hud;
  }
  std::vector<std::string> Queued() const {
    std::vector<std::string> names;
    for (const SQueuedDialog& queued : m_hud->GetQueue()) {
      // An entry holds its dialog by a handle that turns null when the dialog is deleted; such an
      // entry is listed as "<gone>", so a stale one shows up in a comparison instead of crashing.
      // Otherwise the form is "name|argument", with nothing after the bar for an empty argument.
      names.push_back(queued.dialog.Get() != nullptr
                          ? std::string(queued.dialog->GetName()) + "|" + queued.argument.c_str()
                          : "<gone>");
    }
    return names;
  }
  // Frames of dt until the HUD is in that state (at most 1000).
  bool RunUntil(int state, float dt = 0.05f) {
    // The state is tested before a frame is run, so no time passes if the HUD is there already.
    // With the default dt the limit is 1000 x 0.05 = 50 seconds, which keeps a HUD that never gets
    // there from hanging the test.
    for (int i = 0; i < 1000 && m_hud->GetStateIndex() != state; ++i) {
      m_hud->FrameMove(dt);
    }
    return m_hud->GetStateIndex() == state;
  }
  // A new press of the controller button, and its release.
  void Press(int button) {
    // Dropping the old press first makes the next line count as a new one. The button then stays
    // down until Release, so a press the HUD ignored is still there in later frames.
    Release(button);
    m_controller->SetButton(button, 1);
  }
  void Release(int button) {
    m_controller->SetButton(button, 0);
    m_controller->ConsumeButton(button);
  }
  // The menu's "back" command.
  void Back() {
    PStringEventParameter command("back");
    m_hud->OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, m_hud, &command);
  }
  // Seconds of frames.
  void Run(float seconds, float dt = 0.05f) {
    // The slack absorbs rounding in the summed t. For 0.2 seconds at 0.05 the loop runs at 0,
    // 0.05, 0.1 and 0.15, and a sum landing just under 0.2 does not add a fifth frame.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      m_hud->FrameMove(dt);
    }
  }

  std::string m_dir = testenv::FreshDir();
  // The folder is made before its path is returned, and the order of declaration counts: m_dir
  // feeds m_game and m_saves, and m_pack needs the finished m_game.
  std::string m_game = (fs::create_directories(m_dir + "/game/Data"), m_dir + "/game");
  std::string m_saves = (fs::create_directories(m_dir + "/saves"), m_dir + "/saves/");
  testenv::ScopedPack m_pack{m_game};
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  PlayLocation* m_location = nullptr;
  PController* m_controller = nullptr;
  PCharacter* m_character = nullptr;
  PObjSwitch* m_items = nullptr;
  PDialogHUD* m_hud = nullptr;
};

TEST_F(DialogHUDTest, TheListFillsANameSortedDictionaryTheBrowserAndTheProfilesFlags) {
  PDialogHUD& hud = Hud();
  // Six nodes are in the file: the second "tip" replaces the first and "plain" is not a dialog,
  // which leaves four.
  ASSERT_EQ(hud.GetDialogCount(), 4) << "the node that is no dialog is refused";
  EXPECT_EQ(hud.IndexOfDialog("$odd"), 0);
  EXPECT_EQ(hud.IndexOfDialog("B"), 1) << "ordinal: capitals first";
  EXPECT_EQ(hud.IndexOfDialog("a"), 2);
  EXPECT_EQ(hud.IndexOfDialog("tip"), 3);
  EXPECT_EQ(hud.IndexOfDialog("nope"), -1);
  EXPECT_STREQ(hud.FindDialog("tip")->GetDialogText(), "/global/dialogs/tip") << "the later one";
  // The browser keeps the order of the file, unlike the sorted dictionary, and holds the dialogs
  // marked ShowInBrowser; "$odd" lacks the mark and is left out.
  EXPECT_EQ(hud.GetBrowserList(), (std::vector<std::string>{"a", "tip", "B"}));
  EXPECT_EQ(FlagList(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(hud.FindDialog("a")->GetParent(), m_character) << "the dialogs join the HUD's group";
}

TEST_F(DialogHUDTest, NameArgQueuesTheNameWithItsArgumentOnceInTheQueue) {
  PDialogHUD& hud = Hud();
  struct SCase {
    const char* name;
    std::vector<std::string> queued;
  } cases[] = {
      {"tip$Bomb", {"tip|Bomb"}}, {"a$", {"a|"}},
      {"$odd", {"$odd|"}},  // a leading '$' is part of the name
      {"nope$Bomb", {}},          {"", {}},
  };
  for (const SCase& c : cases) {
    // A dialog already waiting is not queued again, so leftovers of one case would spoil the next.
    // The calls are forced, which keeps the profile's flags out of the result.
    hud.ClearQueue();
    hud.ShowDialogByName(c.name, true);
    EXPECT_EQ(Queued(), c.queued) << c.name;
  }
  hud.ClearQueue();
  hud.ShowDialogByName("tip", true);
  hud.ShowDialogByName("tip$Bomb", true);
  hud.QueueDialog(hud.FindDialog("tip"), "other");
  // The first entry stays as it was: neither the later argument "Bomb" nor "other" replaces its
  // empty one, whether the request comes by name or directly by dialog.
  EXPECT_EQ(Queued(), std::vector<std::string>{"tip|"}) << "never twice";
  EXPECT_EQ(hud.IndexOfQueued(hud.FindDialog("tip")), 0);
  EXPECT_EQ(hud.IndexOfQueued(hud.FindDialog("a")), -1);
}

TEST_F(DialogHUDTest, ATutorialDialogShowsOncePerProfileUntilTheFlagsAreReset) {
  PDialogHUD& hud = Hud();
  hud.ShowDialogByName("a", false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"a|"});
  // No frame has run yet, so the flag is set when the dialog is queued and not when it appears on
  // the screen.
  EXPECT_EQ(Flags()[hud.IndexOfDialog("a")], 1);
  // Emptying the queue leaves the flag set. Without this step the next call could be refused
  // merely because "a" is still waiting, and the flag would not be tested.
  hud.ClearQueue();
  hud.ShowDialogByName("a", false);
  EXPECT_TRUE(Queued().empty()) << "shown once";
  hud.ShowDialogByName("a", true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"a|"}) << "forced";
  hud.ClearQueue();
  PDialogHUD::ResetTutorialMessagesDisplayed();
  EXPECT_EQ(FlagList(), (std::vector<int>{0, 0, 0, 0}));
  hud.ShowDialogByName("a", false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"a|"});

  // The help switched off: only forced dialogs.
  hud.ClearQueue();
  m_state->SetShowHelp(0);
  // "B" has not been shown in this profile, so its flag would let it through; the help setting
  // alone holds it back.
  hud.ShowDialogByName("B", false);
  EXPECT_TRUE(Queued().empty());
  hud.ShowDialogByName("B", true);
  EXPECT_EQ(Queued(), std::vector<std::string>{"B|"});
}

TEST_F(DialogHUDTest, TheProfilesFlagsGrowToTheDialogsIndexAndNeverPastTheList) {
  PDialogHUD& hud = Hud();
  // A profile file with fewer flags than dialogs: the last dialog's flag is made and set.
  Flags().Clear();
  Flags().Add(1);
  hud.ShowDialogByName("tip", false);
  // "tip" has index 3, so the single flag from the file is padded with zeros at 1 and 2 before the
  // flag at 3 is set.
  EXPECT_EQ(FlagList(), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(Queued(), std::vector<std::string>{"tip|"});
  // The first flag came from the file: that dialog counts as shown.
  hud.ClearQueue();
  hud.ShowDialogByName("$odd", false);
  EXPECT_TRUE(Queued().empty());
  // More flags than dialogs: the extra ones are left alone, none is added.
  for (int i = 0; i < 6; ++i) {
    Flags().Add(7);
  }
  hud.ShowDialogByName("B", false);
  // Four flags and the six added make 10. "B" has index 1, which exists already, so its flag is
  // set in place and the count stays.
  EXPECT_EQ(Flags().GetCount(), 10);
  EXPECT_EQ(Queued(), std::vector<std::string>{"B|"});
  // The profile without any flags: the list is rebuilt up to the asked dialog only.
  Flags().Clear();
  hud.ClearQueue();
  hud.ShowDialogByName("B", false);
  // "B" has index 1, so two flags are made, the first 0 and the second 1, and none for the dialogs
  // behind it.
  EXPECT_EQ(FlagList(), (std::vector<int>{0, 1}));
}

TEST_F(DialogHUDTest, ATimedDialogClosesFiveSecondsAfterItShowsAndFillsItsTexts) {
  PDialogHUD& hud = Hud();
  hud.ShowDialogByName("tip$Bomb", false);
  ASSERT_TRUE(RunUntil(PMenuCharacter::ENABLED));
  EXPECT_STREQ(hud.GetShownText(), "Use %s well") << "no template of that name: as it is";
  EXPECT_EQ(m_items->GetWhich(), 2) << "its item switch entry";
  EXPECT_EQ(GetSettings()->GetGamePause(), 0);
  // 4.9 seconds stay just under the limit of five, and the 0.2 that follow bring the total to 5.1,
  // so the closing is pinned between the two.
  Run(4.9f);
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::ENABLED);
  Run(0.2f);
  EXPECT_NE(hud.GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_TRUE(Queued().empty());

  // With no gameplay running a timed dialog does not show.
  m_location->running = false;
  // The dialog is queued while gameplay stands still and waits there: a second of frames leaves
  // the HUD disabled, and it opens once gameplay runs again, without a new request.
  hud.ShowDialogByName("a", false);
  Run(1.0f);
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::DISABLED);
  m_location->running = true;
  ASSERT_TRUE(RunUntil(PMenuCharacter::ENABLED));
  EXPECT_STREQ(hud.GetShownText(), "Read this");
  // The switch stood at 2 for the dialog before, so this also shows that the icon is chosen anew
  // for a dialog without an item of its own.
  EXPECT_EQ(m_items->GetWhich(), 1) << "\"empty\" for a timed dialog";
}

TEST_F(DialogHUDTest, APausingDialogIgnoresClosingForAQuarterSecondAndShowsItsDebrisReward) {
  PDialogHUD& hud = Hud();
  hud.ShowDialogByName("B", false);
  ASSERT_TRUE(RunUntil(PMenuCharacter::ENABLED));
  EXPECT_STREQ(hud.GetShownText(), "Stop and look");
  EXPECT_STREQ(hud.GetRewardText(), "x2");
  EXPECT_EQ(m_items->GetWhich(), 0) << "\"pauseDefault\"";
  // The node of "B" has no PauseGameplay entry, so a dialog pauses the game unless its data says
  // 0.
  EXPECT_EQ(GetSettings()->GetGamePause(), 1);
  Press(78);
  // Two frames of 0.1 follow the opening, the first with a button press and the second with the
  // back command. At 0.1 and 0.2 seconds both fall within the quarter second in which closing is
  // ignored.
  hud.FrameMove(0.1f);
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::ENABLED) << "too early";
  Back();
  hud.FrameMove(0.1f);
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::ENABLED) << "back too early";
  // The ignored press is still down; it is taken away so that it cannot close the dialog later
  // during the ten seconds, which are twice the limit of a timed dialog.
  Release(78);
  Run(10.0f);
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::ENABLED) << "no time limit";
  Press(79);
  hud.FrameMove(0.05f);
  EXPECT_NE(hud.GetStateIndex(), PMenuCharacter::ENABLED);
  // The closing press is consumed, so whatever asks for the button next does not react to the same
  // press.
  EXPECT_EQ(m_controller->WasButtonPressed(79), 0) << "the press is taken";
  EXPECT_EQ(GetSettings()->GetGamePause(), 0);
  EXPECT_TRUE(Queued().empty());
  // Debris: nothing to hand out.
  EXPECT_TRUE(hud.FindDialog("B")->GetRewardItems().IsEmpty());
}

TEST_F(DialogHUDTest, ATemporaryDialogIsDeletedOnceClosedAndOnReset) {
  PDialogHUD& hud = Hud();
  auto* made = PContextDialog::CreateNamed("made");
  made->SetDialogText("Built here");
  made->SetPauseGameplay(false);
  made->SetDeleteWhenClosed(true);
  // The handle turns null when the dialog is deleted, which lets the test observe the deletion
  // without touching the freed object.
  PNodeHandle<PContextDialog> handle(made);
  hud.QueueDialog(made, nullptr);
  ASSERT_TRUE(RunUntil(PMenuCharacter::ENABLED));
  EXPECT_STREQ(hud.GetShownText(), "Built here");
  // The dialog was set not to pause, so it closes by itself after five seconds; 5.5 leaves room
  // for the closing and the deletion.
  Run(5.5f);
  EXPECT_EQ(handle.Get(), nullptr);

  auto* waiting = PContextDialog::CreateNamed("waiting");
  waiting->SetDeleteWhenClosed(true);
  PNodeHandle<PContextDialog> second(waiting);
  hud.QueueDialog(waiting, nullptr);
  // This dialog has not been shown: the reset deletes it out of the queue, just as ClearQueue does
  // below with the next one. The test therefore deletes none of the three itself.
  hud.ResetPhysics();
  EXPECT_EQ(second.Get(), nullptr);
  auto* dropped = PContextDialog::CreateNamed("dropped");
  dropped->SetDeleteWhenClosed(true);
  PNodeHandle<PContextDialog> third(dropped);
  hud.QueueDialog(dropped, nullptr);
  hud.ClearQueue();
  EXPECT_EQ(third.Get(), nullptr) << "the queue owned it";
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(hud.GetStateIndex(), PMenuCharacter::DISABLED);
}

TEST_F(DialogHUDTest, BrowsingWrapsFromTheLastDialogToTheHelpScreenAndBack) {
  PDialogHUD& hud = Hud();
  // Pages count from 1 in the browser's order "a", "tip", "B", so page 3 is "B". Page 0 is the
  // help screen, which GetPageIndex reports as -1.
  hud.GoToPage(3);
  EXPECT_EQ(hud.GetPageIndex(), 3);
  EXPECT_EQ(Queued(), std::vector<std::string>{"B|"});
  EXPECT_EQ(Flags()[hud.IndexOfDialog("B")], 0) << "browsing marks nothing shown";
  hud.NextPage();
  EXPECT_EQ(hud.GetPageIndex(), -1) << "page 0, the help screen";
  EXPECT_TRUE(Queued().empty());
  hud.PreviousPage();
  EXPECT_EQ(hud.GetPageIndex(), 3) << "from the help screen to the last dialog";
  EXPECT_EQ(Queued(), std::vector<std::string>{"B|"});
  hud.PreviousPage();
  EXPECT_EQ(hud.GetPageIndex(), 2);
  // Turning the page replaces the queued dialog: "B" is gone and "tip" alone is waiting, so paging
  // through the list does not pile up entries.
  EXPECT_EQ(Queued(), std::vector<std::string>{"tip|"});
}

}  // namespace dialoghudtest
