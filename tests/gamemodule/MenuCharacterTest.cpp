// The menu character's show and hide transitions and their events, and the level location's
// list of menu characters.
#include <gtest/gtest.h>

#include <vector>

#include "engine/PEventTypes.h"
#include "engine/PEventParameter.h"
#include "gamemodule/PCementMenuBases.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

// Records the menu events it hears.
class MenuEventLog : public PDNode {
 public:
  // Notes the id and still hands the event to the base class, so listening does not change how the
  // event is handled. Events of other groups go past unrecorded.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (groupId == eMenuEvent::kGroupId) {
      ids.push_back(eventId);
    }
    return PDNode::OnEvent(groupId, eventId, sender, parameter);
  }
  // In the order heard. The tests compare the whole vector, so a repeated or extra event fails as
  // surely as a missing one.
  std::vector<int> ids;
};

// Builds one menu character on a character with its char ref, under a game state set on the global
// main group. SetUp leaves the init passes to Init(), so that a test can set up a level location
// or change the fade time around them.
class MenuCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression runs the registration once per process, on the first SetUp, and later
    // tests skip it.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    m_state = PGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_charRef = POCharRef::CreateNamed("hudRef");
    m_character = new PCharacter;  // the char ref deletes it with itself
    m_character->SetName("hud");
    m_character->AttachCharRef(m_charRef);
    m_menu = PMenuCharacter::CreateNamed("hudMenu");
    m_character->AddChild(m_menu);
    m_menu->RegisterEventGroupListener(eMenuEvent::kGroupId, &m_log);
  }
  // The order matters: the listener goes while the menu still lives, and the menu leaves the
  // character before it is deleted, because the char ref then deletes the character. The main
  // group lets go of the game state before that is deleted, so the global keeps no dangling
  // pointer.
  void TearDown() override {
    m_menu->DeregisterEventGroupListener(eMenuEvent::kGroupId, &m_log);
    m_character->RemoveChild(m_menu);
    m_menu->FinalCleanup();
    delete m_menu;
    delete m_charRef;
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
  }
  // The three init passes in their order, each with the character as its argument.
  void Init() {
    m_menu->PreInitOnce(m_character);
    m_menu->InitOnce(m_character);
    m_menu->PostInitOnce(m_character);
  }

  // The fixture deletes the state, the menu and the char ref itself; m_character goes with
  // m_charRef and must not be deleted here.
  PGameState* m_state = nullptr;
  PCharacter* m_character = nullptr;
  POCharRef* m_charRef = nullptr;
  PMenuCharacter* m_menu = nullptr;
  MenuEventLog m_log;
};

// Short names for the two events that the tests expect in the log.
constexpr int kShown = eMenuEvent::eMenuCharacterEnabled;
constexpr int kHidden = eMenuEvent::eMenuCharacterDisabled;

TEST_F(MenuCharacterTest, AnActivatedMenuStartsHiddenAndFadesInOverItsFadeTime) {
  Init();
  m_menu->SetActive(true);
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_charRef->GetVisible(), 0);
  EXPECT_TRUE(m_log.ids.empty()) << "DISABLED as the first state throws no hidden event";

  m_menu->Enable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
  EXPECT_EQ(m_charRef->GetVisible(), 1);
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 1.0f);
  // Half of the default fade time of 0.3 s: 1 - 0.15 / 0.3 leaves a factor of 0.5, where 1 is
  // fully faded and 0 fully shown.
  m_menu->FrameMove(0.15f);
  EXPECT_NEAR(m_charRef->GetFadeAwayFactor(), 0.5f, 1e-4f);
  m_menu->Enable();  // showing already: nothing
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);

  // Hiding during the fade-in starts from the factor reached.
  m_menu->Disable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_NEAR(m_charRef->GetFadeAwayFactor(), 0.5f, 1e-4f);
  // Unlike Disable(), which went on from 0.5, Enable() during a fade-out jumps the factor back to
  // 1, so the full 0.3 s lie ahead again.
  m_menu->Enable();  // showing again starts fully faded
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 1.0f);
  // Four steps make 0.4 s, clearly past the 0.3 s fade, so the result does not hang on how three
  // steps of 0.1 round.
  for (int i = 0; i < 4; ++i) {
    m_menu->FrameMove(0.1f);
  }
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 0.0f);

  m_menu->Disable();
  for (int i = 0; i < 4; ++i) {
    m_menu->FrameMove(0.1f);
  }
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_charRef->GetVisible(), 0);
  // The two shown events come from the first Enable() and the one that broke off the fade-out.
  // That broken-off Disable() never reached DISABLED, so it left no hidden event; only the last
  // one did.
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown, kShown, kHidden}))
      << "shown on each TRANSITION_IN, not again on ENABLED";
}

TEST_F(MenuCharacterTest, WithNoFadeTimeEnableReachesEnabledInOneCallWithOneShownEvent) {
  Init();
  // With no time to fade, both transitions run through within the call itself, so no FrameMove is
  // needed before the state is checked.
  m_menu->SetFadeTime(0.0f);
  m_menu->SetActive(true);
  m_menu->Enable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown}));
  m_menu->Disable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown, kHidden}));
}

// An inactive menu throws no event on Enable(); the request is kept as the state to enter on
// activation, in place of DISABLED.
TEST_F(MenuCharacterTest, EnableWhileInactiveIsRememberedForTheActivation) {
  Init();
  m_menu->Enable();
  EXPECT_EQ(m_menu->GetActivatedStateIndex(), PMenuCharacter::TRANSITION_IN);
  EXPECT_TRUE(m_log.ids.empty());
  m_menu->SetActive(true);
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
}

// The location must exist before Init(), since the menu registers with it during the passes.
// Enable() before the location's activation makes that activation visible as TRANSITION_IN.
TEST_F(MenuCharacterTest, TheLevelLocationActivatesItsMenuCharactersOnceAndFindsThemByExactType) {
  auto* location = PLevelLocation::CreateNamed("flow");
  location->SetNodeState(PNode::kInitialized);  // as after the level's passes
  Init();                                       // registers with the location
  ASSERT_EQ(location->GetMenuCharacterCount(), 1);
  EXPECT_EQ(location->GetMenuCharacterByType(PMenuCharacter::s_typeId), m_menu);
  // Asking with a type that no menu in the list has gives null, not the first menu found.
  EXPECT_EQ(location->GetMenuCharacterByType(PLevelLocation::s_typeId), nullptr);
  m_menu->Enable();
  location->SetActive(true);
  EXPECT_TRUE(m_menu->GetActive());
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
  // One step longer than the 0.3 s fade brings the menu to ENABLED, so the next check shows
  // whether a second SetActive disturbs it.
  m_menu->FrameMove(1.0f);
  location->SetActive(true);  // already active: the menus are not activated again
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::ENABLED);

  // Never registered with the location, so removing it must leave the count at 1.
  PMenuCharacter* stranger = PMenuCharacter::CreateNamed("stranger");
  location->RemoveMenuCharacter(stranger);
  EXPECT_EQ(location->GetMenuCharacterCount(), 1);
  delete stranger;
  // Taken off the list before the location is deleted; the menu itself stays alive for TearDown to
  // delete.
  location->RemoveMenuCharacter(m_menu);
  EXPECT_EQ(location->GetMenuCharacterCount(), 0);
  location->FinalCleanup();
  delete location;
}

}  // namespace

namespace {

// A browser over three nodes that records its hooks.
class RecordingBrowser : public PCementMenuNodeBrowser {
 public:
  const char* GetNodeText(PNode* node) override { return node->GetName(); }
  void OnNext() override { ++nexts; }
  // Keeps the selection as it was during the hook. Looking after the event could not tell whether
  // it was cleared before or after OnBack.
  void OnBack() override {
    ++backs;
    selectedAtBack = GetSelectedNode();
  }
  // Nonzero makes choosing an entry go on as "next" does; tests set the field to 0 to have a
  // choice only select.
  int ChoosesOnSelect() override { return choosesOnSelect; }
  int choosesOnSelect = 1;
  int nexts = 0;
  int backs = 0;
  // Starts as a pointer that no node has and that is never dereferenced, so reading null later
  // proves that OnBack ran and saw no selection.
  PNode* selectedAtBack = reinterpret_cast<PNode*>(1);
};

// Adds a node browser with its grid and two buttons to the same character. The browser is a
// member, so it is cleaned up but never deleted, while the grid, the buttons and the nodes are
// deleted in TearDown.
class NodeBrowserTest : public MenuCharacterTest {
 protected:
  void SetUp() override {
    MenuCharacterTest::SetUp();
    for (const char* name : {"alpha", "beta", "gamma"}) {
      PNode* node = PDNode::CreateNamed(name);
      m_nodes.Add(node);
    }
    m_browser.SetName("browserMenu");
    m_browser.SetNodeList(&m_nodes);
    m_grid = PMenuItemGridScroller::CreateNamed("browser");
    m_nextItem = PMenuItemButton::CreateNamed("btnNext");
    m_backItem = PMenuItemButton::CreateNamed("btnBack");
    // The casts give the braced list one element type. The browser stands last here and in
    // InitBrowser, so the items it works with go through each pass before it.
    for (PDNode* node : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem), static_cast<PDNode*>(&m_browser)}) {
      m_character->AddChild(node);
    }
    GetControllerMaster()->Reset();
  }
  // The browser is cleaned up while its items and nodes still exist. All four then leave the
  // character before the base TearDown deletes it, and the global controller master is reset so no
  // key or input mode reaches the next test.
  void TearDown() override {
    GetControllerMaster()->Reset();
    m_browser.FinalCleanup();
    for (PDNode* node : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem), static_cast<PDNode*>(&m_browser)}) {
      m_character->RemoveChild(node);
    }
    for (PDNode* item : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem)}) {
      item->FinalCleanup();
      delete item;
    }
    for (PNode* node : m_nodes) {
      delete node;
    }
    MenuCharacterTest::TearDown();
  }
  // Sets the grid's size before the passes and finishes each pass for all four nodes before the
  // next begins. The assertion at the end leaves only this helper when it fails, not the calling
  // test.
  void InitBrowser(int columns, int rows) {
    m_grid->SetSizeX(columns);
    m_grid->SetSizeY(rows);
    for (PDNode* node : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem), static_cast<PDNode*>(&m_browser)}) {
      node->PreInitOnce(m_character);
    }
    for (PDNode* node : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem), static_cast<PDNode*>(&m_browser)}) {
      node->InitOnce(m_character);
    }
    for (PDNode* node : {static_cast<PDNode*>(m_grid), static_cast<PDNode*>(m_nextItem),
                         static_cast<PDNode*>(m_backItem), static_cast<PDNode*>(&m_browser)}) {
      node->PostInitOnce(m_character);
    }
    m_browser.SetActive(true);
    m_browser.Enable();
    ASSERT_NE(m_browser.IsEnabled(), 0);
  }
  // Hands the event straight to the browser, with no pointer or hit test. The sender is the next
  // button even for "back", so the name in the parameter decides which hook runs.
  void PressButton(const char* name) {
    PStringEventParameter parameter(name);
    m_browser.OnEvent(kMenuEventGroup, eButtonPressed, m_nextItem, &parameter);
  }
  void ChooseEntry(const char* name) {
    PStringEventParameter parameter(name);
    m_browser.OnEvent(kMenuEventGroup, eScrollItemSelected, m_grid, &parameter);
  }

  // Declared before the browser, which holds its address, so it is destroyed after it.
  PBaseArray<PNode> m_nodes;
  RecordingBrowser m_browser;
  PMenuItemGridScroller* m_grid = nullptr;
  PMenuItemButton* m_nextItem = nullptr;
  PMenuItemButton* m_backItem = nullptr;
};

TEST_F(NodeBrowserTest, InitialisationListsEveryNodeInOrderWithItsText) {
  // Four cells for three nodes, so the whole list fits on the grid.
  InitBrowser(2, 2);
  ASSERT_EQ(m_browser.GetBrowser(), m_grid);
  ASSERT_EQ(m_grid->GetNumEntries(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(m_grid->GetEntryName(i), m_nodes[i]->GetName());
  }
  EXPECT_EQ(m_browser.FindNode("beta"), m_nodes[1]);
  EXPECT_EQ(m_browser.FindNode(""), nullptr);
  EXPECT_EQ(m_browser.FindNode("delta"), nullptr);
  EXPECT_EQ(m_browser.GetNextButtonItem(), m_nextItem);
  EXPECT_EQ(m_browser.GetBackButtonItem(), m_backItem);
  m_grid->SelectEntry(2);
  // The event carries no parameter, so the entry must come from the grid's own selection, set to 2
  // just before.
  m_browser.OnEvent(kMenuEventGroup, eHighlightChanged, m_grid, nullptr);
  EXPECT_EQ(m_browser.GetSelectedNode(), m_nodes[2]) << "the highlight selects the entry's node";
}

// "next" goes on; "back" clears the selection before the hook runs; a disabled browser
// character passes the events on untouched.
TEST_F(NodeBrowserTest, TheButtonsEventsReachTheHooks) {
  InitBrowser(2, 2);
  m_browser.SetSelectedNode(m_nodes[0]);
  PressButton("next");
  EXPECT_EQ(m_browser.nexts, 1);
  EXPECT_EQ(m_browser.GetSelectedNode(), m_nodes[0]);
  PressButton("back");
  EXPECT_EQ(m_browser.backs, 1);
  EXPECT_EQ(m_browser.selectedAtBack, nullptr) << "cleared before OnBack";
  ChooseEntry("gamma");
  EXPECT_EQ(m_browser.GetSelectedNode(), m_nodes[2]);
  EXPECT_EQ(m_browser.nexts, 2) << "choosing on select goes on";
  m_browser.Disable();
  // Long enough to end a fade-out, so the following press meets a browser that is fully disabled.
  m_browser.FrameMove(1.0f);
  PressButton("next");
  EXPECT_EQ(m_browser.nexts, 2);
}

// In an editor level the keys work the visible buttons: with NextButton 0 the next button is
// hidden and E and numpad 6 do nothing; Q goes back. Outside an editor level no key works.
TEST_F(NodeBrowserTest, KeysWorkOnlyTheUsedButtonsInAnEditorLevel) {
  // Must come before InitBrowser, whose passes settle which button items the browser uses.
  m_browser.SetNextButton(0);
  InitBrowser(2, 2);
  EXPECT_EQ(m_browser.GetNextButtonItem(), nullptr);
  PControllerMaster* keys = GetControllerMaster();
  // Down for one browser frame, then up. Updating the controller master with the key released ends
  // this press, so the next one counts as new.
  auto press = [&](int code) {
    keys->SetKey(code, 1);
    m_browser.FrameMove(0.02f);
    keys->SetKey(code, 0);
    keys->Update(0.02f);
  };
  press(PCementMenuNodeBrowser::kKeyQ);
  EXPECT_EQ(m_browser.backs, 0) << "not an editor level";
  m_state->SetPlayingCementLevel(1);
  for (int code : {PCementMenuNodeBrowser::kKeyE, PCementMenuNodeBrowser::kKeyPad6}) {
    press(code);
  }
  EXPECT_EQ(m_browser.nexts, 0);
  press(PCementMenuNodeBrowser::kKeyPad4);
  EXPECT_EQ(m_browser.backs, 1);
  m_state->SetPlayingCementLevel(0);
}

// A browser that does not choose on select keeps the chosen entry's button pressed with a
// pointer; a browser of one cell never does. No node releases the chosen button.

TEST_F(NodeBrowserTest, APointerChoiceKeepsTheEntryButtonPressedWhenTheBrowserHasCells) {
  m_browser.choosesOnSelect = 0;
  // After the reset in SetUp, which would undo it, and before the passes.
  GetControllerMaster()->SetInputControls(PControllerMaster::kKeyboardMouse);
  // Two cells, the smallest grid on which an entry can stay pressed.
  InitBrowser(2, 1);
  m_grid->SelectEntry(0);
  ChooseEntry("alpha");
  EXPECT_EQ(m_browser.nexts, 0);
  EXPECT_EQ(m_browser.GetSelectedNode(), m_nodes[0]);
  PMenuItem* first = m_grid->GetItemOfEntryIndex(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m_browser.GetChosenItem(), first);
  EXPECT_EQ(first->GetStateIndex(), PMenuItem::PRESSED);
  // A frame with no mouse button held would normally let the item go, as the last check of this
  // test shows; being the chosen item keeps it down.
  first->FrameMove(0.02f);
  EXPECT_EQ(first->GetStateIndex(), PMenuItem::PRESSED) << "kept without a button held";
  m_browser.ChooseNode(nullptr);
  EXPECT_EQ(m_browser.GetChosenItem(), nullptr);
  first->FrameMove(0.02f);
  EXPECT_NE(first->GetStateIndex(), PMenuItem::PRESSED);
}

// The choice still selects the node; only the holding of the button is left out when the grid is 1
// by 1.
TEST_F(NodeBrowserTest, ABrowserOfOneCellNeverKeepsAnEntryPressed) {
  m_browser.choosesOnSelect = 0;
  GetControllerMaster()->SetInputControls(PControllerMaster::kKeyboardMouse);
  InitBrowser(1, 1);
  m_grid->SelectEntry(0);
  ChooseEntry("alpha");
  EXPECT_EQ(m_browser.GetSelectedNode(), m_nodes[0]);
  EXPECT_EQ(m_browser.GetChosenItem(), nullptr);
}

}  // namespace
