// The menu item kinds, styles and menus as scripts see them.
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptRow.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemRadio.h"
#include "ui/menu/PMenuItemSlider.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemStyle.h"
#include "ui/menu/PWidescreenLayoutOffset.h"

using namespace scripttest;

namespace {

// Fixture for tests that hand stack nodes to scripts through globals whose names start with h_.
// The interpreter is shared by the whole run, so the handles would otherwise stay visible to later
// tests after their nodes are gone.
class ScriptMenuTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The names are collected into a list first, because deleting from globals() while iterating
    // over it raises a RuntimeError.
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
  }
};

// Each table is the class's own rows and then its upper class's table.
TEST_F(ScriptMenuTest, MethodTablesAddTheirOwnRowsToTheirUpperClasses) {
  struct Case {
    int typeId;
    int upperId;
    int ownRows;
  };
  // The counts tie in with the totals below: PMenu adds 16 rows to the 62 of PBehaviour for 78,
  // PMenuHelper 22 for 84 and PWidescreenLayoutOffset 4 for 66.
  const Case cases[] = {
      {PMenuItem::s_typeId, PStateMachine::s_typeId, 43},
      {PMenuItemButton::s_typeId, PMenuItem::s_typeId, 8},
      {PMenuItemArrowButton::s_typeId, PMenuItemButton::s_typeId, 8},
      {PMenuItemRadio::s_typeId, PMenuItem::s_typeId, 8},
      {PMenuItemImage::s_typeId, PMenuItem::s_typeId, 2},
      {PMenuItemSlider::s_typeId, PMenuItem::s_typeId, 15},
      {PMenuItemGridScroller::s_typeId, PMenuItem::s_typeId, 21},
      {PMenuItemStyle::s_typeId, PStateMachine::s_typeId, 2},
      {PMenuItemSliderStyle::s_typeId, PMenuItemStyle::s_typeId, 1},
      {PMenuItemAttrEditorStyle::s_typeId, PMenuItemStyle::s_typeId, 4},
      {PMenu::s_typeId, PBehaviour::s_typeId, 16},
      {PMenuHelper::s_typeId, PBehaviour::s_typeId, 22},
      {PWidescreenLayoutOffset::s_typeId, PBehaviour::s_typeId, 4},
  };
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    const PScriptMethodTable* upper = PScriptBinding::GetTypeMethodTable(c.upperId);
    // ASSERT leaves the whole test here, so the counts below are not read through a null table.
    ASSERT_NE(table, nullptr) << c.typeId;
    ASSERT_NE(upper, nullptr) << c.upperId;
    EXPECT_EQ(table->count - upper->count, c.ownRows) << c.typeId;
  }
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PMenu::s_typeId)->count, 78);
  // Own rows in table order.
  auto ownNames = [](int typeId, int upperId) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(typeId);
    // Own rows come first in a table, so the difference of the two counts is also the index where
    // the upper class's rows begin.
    const int own = table->count - PScriptBinding::GetTypeMethodTable(upperId)->count;
    std::string names;
    for (int i = 0; i < own; ++i) {
      // Each name is followed by a space, the last one too, which is why the expected texts end in
      // a space.
      names += std::string(table->rows[i]->name) + " ";
    }
    return names;
  };
  EXPECT_EQ(ownNames(PMenu::s_typeId, PBehaviour::s_typeId),
            "SetCurrentContextMenu GetCurrentContextMenu ShowLegend HideLegend AddLegendEntry "
            "ResetLegend GetHighlightedItem GetHighlightedItemIndex Refresh AddMenuItem "
            "GetMenuItem SetCurrentItem GetItemContainer Activate DeActivate GetCurrentLeafItem ");
  EXPECT_EQ(ownNames(PMenuItemGridScroller::s_typeId, PMenuItem::s_typeId),
            "GetButtonStyleUp SetButtonStyleUp GetButtonStyleDown SetButtonStyleDown GetSizeX "
            "SetSizeX GetSizeY SetSizeY GetIsCyclic SetIsCyclic GetFirstScrollableItem "
            "GetNumEntries ResetEntries GetSelectedEntryName GetSelectedEntry SetCyclic GetCyclic "
            "Update GetEntryIndex SetRadialMenuEnabled GetRadialMenuEnabled ");
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PMenuHelper::s_typeId)->count, 84);
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PWidescreenLayoutOffset::s_typeId)->count, 66);
}

// The helper without a current menu, its menus and the key rate as a script sees them.
TEST_F(ScriptMenuTest, AScriptReadsTheHelpersMenusAndKeyRate) {
  PMenuHelper helper;
  helper.SetName("helper");
  PMenu* menu = helper.CreateMenu("pause");
  ASSERT_NE(menu, nullptr);
  SetGlobal("h_h", PScriptWrapNode(&helper, PMenuHelper::s_typeId));
  EXPECT_EQ(EvalText("h_h.GetCurrentMenuName()"), "");
  // EvalText gives the str() of the result, so "None" here is how a None result reads, while the
  // line above gets an empty text.
  EXPECT_EQ(EvalText("h_h.GetMenuName()"), "None");
  EXPECT_EQ(EvalInt("h_h.GetHighlightedItemIndex()"), -1) << "no current menu";
  EXPECT_EQ(EvalInt("h_h.IsFinished()"), 1);
  EXPECT_EQ(EvalText("h_h.GetMenuByName('pause').GetName()"), "pause");
  EXPECT_EQ(EvalText("h_h.GetMenuByName('none')"), "None");
  EXPECT_EQ(EvalInt("h_h.GetMenus().GetSize()"), 1);
  ASSERT_EQ(RunScript("h_h.SetKeyPressingRate(1.0)\n"), 1);
  // The rate is read through the class, without a helper object, so it is shared state. The test
  // restores it below, or later tests would run with 1.0.
  EXPECT_FLOAT_EQ(PMenuHelper::GetKeyPressingRate(), 1.0f);
  ASSERT_EQ(RunScript("h_h.RestoreDefaultKeyPressingRate()\n"), 1);
  EXPECT_FLOAT_EQ(PMenuHelper::GetKeyPressingRate(), 0.15f);
  // The change is visible to the very next call; no update of the helper is needed in between.
  ASSERT_EQ(RunScript("h_h.ChangeMenu('pause')\n"), 1);
  EXPECT_EQ(EvalText("h_h.GetCurrentMenuName()"), "pause");
  EXPECT_EQ(EvalText("h_h.GetCurrentMenu().GetName()"), "pause");
  ASSERT_EQ(RunScript("h_h.SetFinished()\n"), 1);
  // Finishing leaves the helper without a current menu, the state in which IsFinished() answered 1
  // above.
  EXPECT_EQ(helper.GetCurrentMenu(), nullptr);
  helper.FinalCleanup();
}

TEST_F(ScriptMenuTest, AScriptDrivesASliderAndReadsItsValueBack) {
  PMenuItemSlider slider;
  slider.SetName("slider");
  SetGlobal("h_s", PScriptWrapNode(&slider, PMenuItemSlider::s_typeId));
  // SetRange takes the upper bound first: SetRange(10, 0) means 0 to 10, as GetRangeUpper confirms
  // below.
  ASSERT_EQ(RunScript("h_s.SetRange(10, 0)\n"
                      "h_s.SetInitValue(7)\n"),
            1);
  EXPECT_EQ(EvalText("h_s.GetValue()"), "7.0") << "stored without an event";
  EXPECT_EQ(EvalInt("h_s.GetRangeUpper()"), 10);
  ASSERT_EQ(RunScript("h_s.SetValue(7.9)\n"), 1);
  // GetInitValue answers a whole number without rounding up: after 7.9 it gives 7, not 8.
  EXPECT_EQ(EvalInt("h_s.GetInitValue()"), 7);
  ASSERT_EQ(RunScript("h_s.SetValue(99.0)\n"), 1);
  EXPECT_FLOAT_EQ(slider.GetValue(), 10.0f) << "clamped to the range";
  ASSERT_EQ(RunScript("h_s.SetRangeUpper(500)\n"), 1);
  // Widening the range to 500 does not bring back the 99 asked for earlier; only the clamped 10
  // was kept.
  EXPECT_FLOAT_EQ(slider.GetValue(), 10.0f) << "a bound alone re-clamps nothing";
}

TEST_F(ScriptMenuTest, OwnRowsHideInheritedOnesAndSettersStoreOnly) {
  PMenuItemRadio radio;
  radio.SetName("radio");
  radio.SetSize(4);
  PMenuItem item;
  item.SetName("item");
  PMenuItemButton button;
  button.SetName("button");
  PMenuItemGridScroller grid;
  grid.SetName("grid");
  // Each handle is made with its node's own type id, which selects the methods a script finds on
  // it. The checks on GetSize below depend on this, as the radio and the plain item answer the
  // same name differently.
  SetGlobal("h_r", PScriptWrapNode(&radio, PMenuItemRadio::s_typeId));
  SetGlobal("h_i", PScriptWrapNode(&item, PMenuItem::s_typeId));
  SetGlobal("h_b", PScriptWrapNode(&button, PMenuItemButton::s_typeId));
  SetGlobal("h_g", PScriptWrapNode(&grid, PMenuItemGridScroller::s_typeId));
  EXPECT_EQ(EvalInt("h_r.GetSize()"), 4) << "the radio's option count";
  EXPECT_EQ(EvalInt("h_i.GetSize()"), 0) << "the item's child count";
  ASSERT_EQ(RunScript("h_i.SetNumItemsX(3)\n"
                      "h_i.SetIconUVs(Color(0.25, 0.5, 0.75, 1))\n"
                      "h_b.SetButtonStyle('bigButton')\n"
                      "h_g.SetCyclic(1)\n"),
            1);
  EXPECT_EQ(EvalInt("h_i.GetNumItemsX()"), 3);
  EXPECT_EQ(EvalInt("h_i.GetDirty()"), 0) << "a stored size marks nothing dirty";
  // 0.75 is exact in binary, so its text is the same from a float or a double. A value like 0.1
  // kept as a float would print as 0.10000000149011612.
  EXPECT_EQ(EvalText("h_i.GetIconUVs().b"), "0.75");
  // Both getters answer the one name stored by SetButtonStyle.
  EXPECT_EQ(EvalText("h_b.GetStyleName()"), "bigButton");
  EXPECT_EQ(EvalText("h_b.GetButtonStyle()"), "bigButton");
  // The flag was set through SetCyclic and is read through the other getter, GetIsCyclic, so the
  // two pairs of methods share it.
  EXPECT_EQ(EvalInt("h_g.GetIsCyclic()"), 1);
  EXPECT_EQ(EvalText("h_i.Get(5)"), "None") << "outside the children";
  EXPECT_EQ(EvalText("h_g.GetSelectedEntryName()"), "");
  // An unknown name gives -1, since 0 would look like the index of a first entry.
  EXPECT_EQ(EvalInt("h_g.GetEntryIndex('none')"), -1);
}

}  // namespace
