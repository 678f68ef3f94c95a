/*
 * Drives a menu of four items with hand-made input records and checks the highlight, the key
 * events sent out and the captions. A press first lets time pass on the helper, whose clock paces
 * the keys, and then hands its flags to the menu. The menu offers a move to its item container,
 * and input that finds no use there goes out as a key event, which a listener records. Other tests
 * work on the items directly, for presses that follow a controller button and for the attribute
 * block.
 */
#include "ui/menu/PMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "services/input/PControllerMaster.h"
#include "core/PDataPaths.h"
#include "render/stream/PStream.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "registry/RegisterTypes.h"
#include "support/ScopedPack.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

namespace {

namespace fs = std::filesystem;

// Records the key names of the menu's 190003 events.
class KeyListener : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // Events with another id or without a string parameter are passed over. The text is copied
    // into a std::string, so it stays valid after the event's parameter is gone.
    if (groupId == kMenuEventGroup && eventId == eButtonPressed && parameter != nullptr &&
        parameter->AsStringParameter() != nullptr) {
      keys.emplace_back(parameter->AsStringParameter()->GetText());
    }
    return 0;
  }
  std::vector<std::string> keys;
};

// A helper with one active menu "mainMenu" of four plain items in a 2 x 2 grid, in pad mode,
// over texts of the test's own data root.
class MenuTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    // The folder has to exist and the data root has to point to it before the text file can be
    // written and loaded.
    fs::create_directories(Path("game/data"));
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/data/").c_str()));
    packtest::WriteText(Path("game/data/texts_en.xml"),
                        "<texts><global><SimpleTexts><_12>twelve</_12></SimpleTexts>"
                        "<caption>Play</caption><caption_help>Starts a game</caption_help>"
                        "</global><mainMenu><item2>Options</item2></mainMenu></texts>");
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
    // The key repeat is kept for the class, not per helper, so a key from an earlier test could
    // otherwise block the first press here.
    PMenuHelper::ResetKeyRepeat();
    helper_.Init();
    menu_ = helper_.CreateMenu("mainMenu");
    for (int i = 0; i < 4; ++i) {
      items_[i] = PMenuItem::CreateNamed(("item" + std::to_string(i)).c_str());
      menu_->AddMenuItem(items_[i]);
    }
    menu_->GetItemContainer()->SetNumItemsX(2);
    // The listener is registered before the menu becomes active, so a key event sent by the
    // activation would show up in the tests that expect an empty list.
    menu_->RegisterEventGroupListener(kMenuEventGroup, &keys_);
    helper_.SwitchToMenu(menu_, 0);
  }
  void TearDown() override {
    // The listener is removed while the menu can still be used. The helper's cleanup comes next,
    // and the items, which belong to the fixture, are deleted after it.
    menu_->DeregisterEventGroupListener(kMenuEventGroup, &keys_);
    helper_.FinalCleanup();
    for (PMenuItem* item : items_) {
      delete item;
    }
    GetControllerMaster()->Reset();
    PMenuHelper::ResetKeyRepeat();
    GetRessourceMaster()->Reset();
    ResetLanguage();
    SetDataRootPath("");
  }
  // The menu's answer to one input with the given flags; time passes first.
  int Press(int flags, float wait = 0.2f) {
    // The default wait of 0.2 s is longer than the key repeat of 0.15 s, so a plain Press gets
    // through; tests of the blocking pass a shorter one. The wait goes to the helper's clock,
    // apart from the 0.016 s given to HandleInput.
    helper_.FrameMove(wait);
    PMenuInput input;
    input.flags = flags;
    return menu_->HandleInput(input, 0.016f);
  }
  PMenuItem* container() { return menu_->GetItemContainer(); }

  PMenuHelper helper_;
  PMenu* menu_ = nullptr;
  PMenuItem* items_[4] = {};
  KeyListener keys_;
};

TEST_F(MenuTest, ActivationHighlightsThePathToTheFirstItem) {
  EXPECT_TRUE(menu_->GetActive());
  EXPECT_EQ(container()->GetStateIndex(), PMenuItem::HIGHLIGHTED);
  EXPECT_EQ(menu_->GetCurrentItem(), items_[0]);
  EXPECT_EQ(menu_->GetHighlightedItemIndex(), 0);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(items_[i]->GetStateIndex(), PMenuItem::ENABLED) << i;
  }
  EXPECT_STREQ(container()->GetName(), "mainMenuContainer");
}

// NumItemsX 2 in the vertical layout: up steps by two.
TEST_F(MenuTest, UpFromTheTopRowReturnsTheLeafOrThrowsKeyUp) {
  // The grid is 0 1 over 2 3. From child 1, up leads to 1 - 2 = -1, so the highlight stays and the
  // press still counts as handled. From child 0 the same key is sent out as key_up.
  container()->SetHighlightedChildIndex(1);
  EXPECT_EQ(Press(PMenuInput::kUp), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 1) << "no candidate above child 1";
  EXPECT_TRUE(keys_.keys.empty()) << "the leaf came back: no key event";
  container()->SetHighlightedChildIndex(0);
  EXPECT_EQ(Press(PMenuInput::kUp), 1);
  EXPECT_EQ(keys_.keys, (std::vector<std::string>{"key_up"}));
  EXPECT_EQ(items_[0]->GetStateIndex(), PMenuItem::HIGHLIGHTED);
}

TEST_F(MenuTest, ASecondMoveWithinTheKeyRepeatIsIgnored) {
  EXPECT_EQ(Press(PMenuInput::kDown), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 2);
  EXPECT_EQ(menu_->GetCurrentItem(), items_[2]);
  EXPECT_EQ(items_[0]->GetStateIndex(), PMenuItem::ENABLED);
  EXPECT_EQ(Press(PMenuInput::kUp, 0.1f), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 2) << "within 0.15 s";
  EXPECT_TRUE(keys_.keys.empty()) << "the blocked move throws nothing either";
  // The blocked press does not restart the wait: 0.2 s have now passed since the accepted move,
  // though just 0.1 s since the blocked one, and up goes from 2 to 0.
  EXPECT_EQ(Press(PMenuInput::kUp, 0.1f), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 0);
}

// The next level's helper starts its clock at 0: a key accepted late in the previous level
// (its helper's time 600 s) does not block its keys until its clock reaches 600 s.
TEST_F(MenuTest, ANewLevelsHelperIsNotBlockedByTheLastKeyOfThePreviousOne) {
  PMenuHelper previous;
  previous.FrameMove(600.0f);
  // The query has a side effect: when it answers 0, it records the key as accepted at the helper's
  // present time. That is why the same question asked again at once answers 1.
  ASSERT_EQ(previous.IsKeyRepeatBlocked(), 0);
  EXPECT_EQ(previous.IsKeyRepeatBlocked(), 1) << "the same helper at once";
  PMenuHelper next;
  // The last key was accepted at 600 s and this clock stands at 0.5 s. The plain difference of
  // -599.5 is less than 0.15 and would block the key.
  next.FrameMove(0.5f);
  EXPECT_EQ(next.IsKeyRepeatBlocked(), 0);
  EXPECT_EQ(next.IsKeyRepeatBlocked(), 1) << "its own keys are paced";
}

TEST_F(MenuTest, NavigationSkipsUnusableChildren) {
  items_[2]->SetEnabled(0);
  EXPECT_EQ(items_[2]->GetStateIndex(), PMenuItem::DISABLED);
  // With one item per row a step is 1, so down goes from 0 to 1 and then past the disabled 2 to 3.
  container()->SetNumItemsX(1);
  EXPECT_EQ(Press(PMenuInput::kDown), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 1);
  EXPECT_EQ(Press(PMenuInput::kDown), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 3) << "the disabled child is skipped";
  items_[1]->SetHighlightable(0);
  container()->SetLayout(PMenuItem::kHorizontal);
  // Left from 3 passes the disabled 2 and stops at 1. The index then names child 1 although its
  // state remains ENABLED.
  EXPECT_EQ(Press(PMenuInput::kLeft), 1);
  EXPECT_EQ(container()->GetHighlightedChildIndex(), 1)
      << "a horizontal move lands on a non-highlightable child";
  EXPECT_EQ(items_[1]->GetStateIndex(), PMenuItem::ENABLED);
}

TEST_F(MenuTest, KeyEventsTakeTheFirstMatchingPair) {
  // With the container no longer highlighted, the arrows do not move among the items but go out as
  // key events like the other keys.
  menu_->GetItemContainer()->SetHighlighted(0);
  struct Case {
    int flags;
    const char* key;
  };
  // One press sends one key, so the rows with two flags fix the order: confirm before back, left
  // before up, back before start.
  const Case cases[] = {
      {PMenuInput::kConfirm | PMenuInput::kBack, "key_confirm"},
      {PMenuInput::kLeft | PMenuInput::kUp, "key_left"},
      {PMenuInput::kSkip, "key_skip"},
      {PMenuInput::kStart | PMenuInput::kBack, "back"},
      {PMenuInput::kStart, "key_start"},
      {PMenuInput::kSelect, "key_select"},
      {PMenuInput::kDown, "key_down"},
  };
  for (const Case& c : cases) {
    keys_.keys.clear();
    EXPECT_EQ(Press(c.flags), 1) << c.key;
    EXPECT_EQ(keys_.keys, (std::vector<std::string>{c.key})) << c.flags;
  }
  keys_.keys.clear();
  EXPECT_EQ(Press(PMenuInput::kWheelUp), 0) << "no pair matches";
  // The last key event is 0.25 s old and no longer blocks. It is the wheel press 0.05 s ago that
  // does: it starts the wait even though it matched no pair.
  EXPECT_EQ(Press(PMenuInput::kConfirm, 0.05f), 1);
  EXPECT_TRUE(keys_.keys.empty()) << "within the key repeat";
  menu_->DeActivate();
  EXPECT_EQ(Press(PMenuInput::kConfirm), 0) << "an inactive menu ignores input";
  EXPECT_TRUE(keys_.keys.empty());
}

TEST_F(MenuTest, CaptionsComeFromKeysAndTheMenusTexts) {
  // The digits at the end of the key select the entry _12 in SimpleTexts; the file has no entry
  // called score12.
  items_[0]->SetTextKey("/global/score12");
  EXPECT_STREQ(items_[0]->GetText(), "twelve") << "trailing digits: numbered text";
  items_[1]->SetTextKey("/global/caption");
  EXPECT_STREQ(items_[1]->GetText(), "Play");
  // The help text is found under the caption's key with "_help" added.
  EXPECT_STREQ(items_[1]->GetHelpText(), "Starts a game");
  // An item without a key gets one made from the names of its menu and itself.
  items_[2]->RefreshText();
  EXPECT_STREQ(items_[2]->GetTextKey(), "/mainMenu/item2");
  EXPECT_STREQ(items_[2]->GetText(), "Options");
  items_[3]->SetText("Quit");
  EXPECT_STREQ(items_[3]->GetText(), "Quit");
  EXPECT_STREQ(items_[3]->GetTextKey(), "");
}

TEST_F(MenuTest, PressesLastOneFrameUnlessTheirButtonIsHeld) {
  PController* controller = GetControllerMaster()->GetActiveController();
  items_[0]->PressWithButton(9);
  controller->SetButton(9, 1);
  items_[0]->FrameMove(0.016f);
  EXPECT_EQ(items_[0]->GetStateIndex(), PMenuItem::PRESSED);
  controller->SetButton(9, 0);
  // The button is up by this frame, so the press ends and the item returns to the state it had
  // before.
  items_[0]->FrameMove(0.016f);
  EXPECT_EQ(items_[0]->GetStateIndex(), PMenuItem::HIGHLIGHTED) << "back to where it was";
  EXPECT_EQ(container()->PressChild(1), 1);
  EXPECT_EQ(container()->PressChild(1), 0) << "the current pressed index";
  items_[2]->SetPressable(0);
  EXPECT_EQ(container()->PressChild(2), 0) << "not pressable";
  // A refused press leaves the index of the earlier one in place.
  EXPECT_EQ(container()->GetPressedChildIndex(), 1);
}

TEST_F(MenuTest, TheBlockHoldsTheTenListedFields) {
  PMenuItem* item = items_[0];
  item->SetText("Go");
  item->SetIconTexture("icon.png");
  item->SetIconUVs(0.0f, 0.5f, 0.5f, 1.0f);
  item->SetLayout(PMenuItem::kHorizontal);
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(item), 12);
  EXPECT_STREQ(factory.GetAttributeName(item, 9), "IconUVs");
  PStream stream;
  ASSERT_EQ(stream.OpenWriteMemory(), 1);
  // 2 and 4 are the lengths of "Go" and "icon": the extension is already gone when the size is
  // taken.
  EXPECT_EQ(factory.GetAttributesSize(item, &stream, PMenuItem::s_typeId), 52 + 2 + 4);
  factory.WriteAttributes(&stream, item, PMenuItem::s_typeId);
  PStream in;
  ASSERT_EQ(in.OpenReadMemory(stream.GetMemory().data, stream.GetWriteCount()), 1);
  PMenuItem copy;
  factory.ReadAttributes(&in, &copy, PMenuItem::s_typeId);
  EXPECT_STREQ(copy.GetText(), "Go");
  EXPECT_STREQ(copy.GetIconTexture(), "icon") << "the extension is cut";
  EXPECT_EQ(copy.GetIconUVs().y, 0.5f);
  EXPECT_EQ(copy.GetLayout(), PMenuItem::kHorizontal);
  EXPECT_EQ(copy.GetNumStates(), 4);
  EXPECT_EQ(copy.GetState(), nullptr) << "no state until attached to a menu";
}

}  // namespace
