// The widescreen layout offset, the menu cursor's bounds, the helper's input record in pointer
// mode, its dialogs without their characters and the level screens' aspect event.
#include <gtest/gtest.h>

#include <vector>

#include "core/PStringArray.h"
#include "engine/PSettings.h"
#include "gfx/text/P3DText.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PWidescreenLayoutOffset.h"

namespace {

constexpr float kNarrow = 4.0f / 3.0f;
constexpr float kWide = 16.0f / 9.0f;

class MenuScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    // The aspect ratio belongs to the global settings and would carry over into later tests, so it
    // is kept here and put back in TearDown.
    m_aspect = GetSettings()->GetScreenAspectRatio();
  }
  void TearDown() override {
    GetSettings()->SetScreenAspectRatio(m_aspect);
    GetControllerMaster()->Reset();
  }
  float m_aspect = 0.0f;
};

// A group whose object "hud" comes first, then the offset named like it.
struct OffsetFixture {
  OffsetFixture() {
    group.AddChild(hud);
    offset->SetName("hud");
    group.AddChild(offset);
  }
  ~OffsetFixture() {
    // The group is a member by value and is destroyed after this body. Both nodes are taken out
    // before they are deleted, so the group is not left with pointers to freed nodes.
    offset->FinalCleanup();
    group.RemoveChild(offset);
    group.RemoveChild(hud);
    delete offset;
    delete hud;
  }
  // The member initialisers run before the constructor's body, so hud and offset already exist
  // when it adds them.
  PDNode group;
  PObject* hud = PObject::CreateNamed("hud");
  PWidescreenLayoutOffset* offset = PWidescreenLayoutOffset::CreateNamed("hud");
};

TEST_F(MenuScreensTest, TheOffsetScalesFromNoneAtFourThirdsToFullAtSixteenNinths) {
  struct Case {
    int type;
    float custom;
    float aspect;
    float x;
  };
  // At 1.6 the factor is (1.6 - 1.3333) / 0.4444 = 0.6, so the left offset is -0.301 * 0.6, about
  // -0.181. At 4:3 the factor is 0 and at 16:9 it is 1.
  const Case cases[] = {
      {PWidescreenLayoutOffset::kRight, 0.0f, kWide, 0.301f},
      {PWidescreenLayoutOffset::kRight, 0.0f, kNarrow, 0.0f},
      {PWidescreenLayoutOffset::kLeft, 0.0f, kWide, -0.301f},
      {PWidescreenLayoutOffset::kLeft, 0.0f, 1.6f, -0.301f * (1.6f - 1.3333334f) / 0.44444442f},
      {PWidescreenLayoutOffset::kCustom, 0.5f, kWide, 0.5f},
      {7, 0.25f, kWide, 0.25f},  // an unknown type keeps the offset it has
  };
  for (const Case& c : cases) {
    // The ratio is set before InitOnce, which has to lay out the hud by itself: no aspect event is
    // sent in this test.
    GetSettings()->SetScreenAspectRatio(c.aspect);
    OffsetFixture f;
    // The starting x of 9 equals none of the expected values. It shows that the offset replaces x
    // instead of adding to it, and that a result of 0 was really written.
    f.hud->SetPosition(PVec3{9.0f, 0.4f, 0.0f});
    f.offset->SetOffsetType(c.type);
    // The left and right cases pass a custom offset of 0 here, which must not undo their 0.301.
    f.offset->SetOffset(c.custom);
    f.offset->InitOnce(&f.group);
    EXPECT_NEAR(f.hud->GetPosition().x, c.x, 1e-5f) << c.type << " at " << c.aspect;
    EXPECT_FLOAT_EQ(f.hud->GetPosition().y, 0.4f) << "only x moves";
  }
}

TEST_F(MenuScreensTest, AnAspectChangeLaysOutTheOffsetsAndBoundsTheCursorsAgain) {
  GetSettings()->SetScreenAspectRatio(kNarrow);
  OffsetFixture f;
  // The order of the children matters: index 0 is the narrow layout and index 1 the wide one in
  // the checks on GetWhich.
  auto* layout = PObjSwitch::CreateNamed("layout");
  for (const char* name : {"normal", "wide"}) {
    layout->AddChild(PObject::CreateNamed(name));
  }
  f.group.AddChild(layout);
  f.offset->AddTarget(layout);
  f.offset->SetOffsetType(PWidescreenLayoutOffset::kRight);
  f.offset->InitOnce(&f.group);
  EXPECT_EQ(layout->GetWhich(), 0) << "normal";
  PMenuCursor cursor;
  cursor.PostInitOnce(nullptr);
  EXPECT_FLOAT_EQ(cursor.GetMinX(), -0.91f);
  EXPECT_FLOAT_EQ(cursor.GetMaxX(), 0.93f);
  EXPECT_EQ(cursor.IsEnabled(), 0) << "disabled after post-initialisation";

  PLevelScreens screens;
  screens.RegisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, f.offset);
  screens.RegisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, &cursor);
  screens.AddMenuCursor(&cursor);
  // The setting changes first and the event follows, so the listeners find the new ratio when they
  // work out their layout and bounds.
  GetSettings()->SetScreenAspectRatio(kWide);
  screens.OnAspectRatioChanged();
  EXPECT_NEAR(f.hud->GetPosition().x, 0.301f, 1e-5f);
  EXPECT_EQ(layout->GetWhich(), 1) << "wide";
  // Going from 4:3 to 16:9 moves both x bounds outwards by 0.26: -0.91 to -1.17 and 0.93 to 1.19.
  EXPECT_FLOAT_EQ(cursor.GetMinX(), -1.17f);
  EXPECT_FLOAT_EQ(cursor.GetMaxX(), 1.19f);
  EXPECT_FLOAT_EQ(cursor.GetMinY(), -0.68f);
  EXPECT_FLOAT_EQ(cursor.GetMaxY(), 0.68f);
  // Both coordinates lie outside the wide bounds, so each is clamped to the nearest one: 5 to 1.19
  // and -5 to -0.68.
  cursor.SetPosition(5.0f, -5.0f);
  EXPECT_FLOAT_EQ(cursor.GetX(), 1.19f);
  EXPECT_FLOAT_EQ(cursor.GetY(), -0.68f);

  screens.EnableMenuCursors();
  EXPECT_EQ(cursor.IsEnabled(), 1);
  screens.DisableMenuCursors();
  EXPECT_EQ(cursor.IsEnabled(), 0);
  screens.DeregisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, f.offset);
  screens.DeregisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, &cursor);
  // The fixture frees just its hud and its offset, so the layout added by this test is taken out
  // and deleted here.
  f.group.RemoveChild(layout);
  delete layout;
}

// The attribute "Offset" sets the custom offset too; a clone copies type and offsets.
TEST_F(MenuScreensTest, TheOffsetAttributeAndACloneKeepTheCustomOffset) {
  GetSettings()->SetScreenAspectRatio(kWide);
  PWidescreenLayoutOffset offset;
  const int type = PWidescreenLayoutOffset::kCustom;
  const float value = 0.125f;
  EXPECT_NE(offset.SetAttribute("OffsetType", &type), 0);
  EXPECT_NE(offset.SetAttribute("Offset", &value), 0);
  PWidescreenLayoutOffset* copy = static_cast<PWidescreenLayoutOffset*>(offset.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetOffsetType(), PWidescreenLayoutOffset::kCustom);
  EXPECT_FLOAT_EQ(copy->GetOffset(), 0.125f);
  // Apply works the offset out again from the type. A clone that had copied the current offset but
  // not the custom one would pass the check above and lose 0.125 here.
  copy->Apply();
  EXPECT_FLOAT_EQ(copy->GetOffset(), 0.125f) << "the custom offset came along";
  delete copy;
}

// Confirm, back, down and the wheel held at once: the pad gets them all; the pointer modes get
// back, the arrow and the wheel, and no confirm for a key that was held, not pressed.
TEST_F(MenuScreensTest, PointerModeCarriesBackTheArrowsAndTheWheel) {
  struct Case {
    int controls;
    int flags;
  };
  // Three buttons and the wheel raise five flags on the pad: select comes along with confirm, and
  // the pointer modes leave out both.
  const int all = PMenuInput::kConfirm | PMenuInput::kSelect | PMenuInput::kBack |
                  PMenuInput::kDown | PMenuInput::kWheelUp;
  const Case cases[] = {
      {PControllerMaster::kPad, all},
      {PControllerMaster::kKeyboardMouse,
       PMenuInput::kBack | PMenuInput::kDown | PMenuInput::kWheelUp},
      {PControllerMaster::kTouch, PMenuInput::kBack | PMenuInput::kDown | PMenuInput::kWheelUp},
  };
  for (const Case& c : cases) {
    GetControllerMaster()->SetInputControls(c.controls);
    PMenuHelper helper;
    helper.Init();
    PMenu* menu = helper.CreateMenu("menu");
    menu->AddMenuItem(PMenuItem::CreateNamed("only"));
    helper.SwitchToMenu(menu, 0);
    PController* controller = GetControllerMaster()->GetActiveController();
    // The buttons go down before the frame and stay down through BuildInput, so the record is
    // built from held buttons.
    for (int slot : {23, 25, 34}) {
      controller->SetButton(slot, 1);
    }
    controller->SetAxis(PController::kWheel, 1.0f);
    helper.FrameMove(0.0f);
    EXPECT_EQ(helper.BuildInput(controller).flags, c.flags) << c.controls;
    controller->SetAxis(PController::kWheel, 0.0f);
    for (int slot : {23, 25, 34}) {
      controller->SetButton(slot, 0);
    }
    // The item is fetched while the menu can still be asked for it. The test created it and
    // deletes it after the helper's cleanup, which leaves items to their creator.
    PMenuItem* item = menu->GetMenuItem(0);
    helper.FinalCleanup();
    delete item;
    GetControllerMaster()->Reset();
  }
}

// Without the level characters "menuDialog" and "menuWarning" the dialogs refuse.
TEST_F(MenuScreensTest, DialogsWithoutTheirCharactersRefuseAndKeepTheMenu) {
  PMenuHelper helper;
  helper.Init();
  PMenu* menu = helper.CreateMenu("menu");
  helper.SwitchToMenu(menu, 0);
  EXPECT_EQ(helper.GetHintMenu().IsDialogInitialized(), 0);
  // A refusal shows as the return value 0, and the menu that was current stays current.
  EXPECT_EQ(helper.ShowHintMenu("", "/global/x", nullptr, "ok", menu, "/global/menu_hint/ok"), 0);
  EXPECT_EQ(helper.ShowDialogMenuWithTexts("t", "m", nullptr, "yes", "no", menu, "", "y", "n"), 0);
  EXPECT_EQ(helper.GetCurrentMenu(), menu);
  EXPECT_EQ(helper.IsHintMenuActive(), 0);
  EXPECT_EQ(helper.GetWarning(0).SetTexts("t", "m"), 0);
  // The empty message must not use up the one report that is let through until
  // ClearReportedWarning, or "disk full" below would stay hidden.
  helper.ReportWarning("", "");
  EXPECT_EQ(helper.GetWarningShown(1), 0) << "nothing without a message";
  // Reported warnings appear on panel 1; ShowWarningTimed uses panel 0.
  helper.ReportWarning("", "disk full");
  EXPECT_EQ(helper.GetWarningShown(1), 1);
  helper.SwitchToMenu(nullptr, 0);
  EXPECT_EQ(helper.GetWarningShown(1), 0) << "a switch hides the panels";
  // Hiding the panel does not clear the report: a second one is turned away even though its text
  // differs and nothing is on screen.
  helper.ReportWarning("", "again");
  EXPECT_EQ(helper.GetWarningShown(1), 0) << "once until cleared";
  helper.ClearReportedWarning();
  helper.ReportWarning("", "again");
  EXPECT_EQ(helper.GetWarningShown(1), 1);
  helper.FinalCleanup();
}

// The legend's row is centred: each entry takes 0.045 a character and 0.075 after it, the
// last without its spacing; an empty list places nothing.
TEST_F(MenuScreensTest, TheLegendRowIsCentredOnItsSlots) {
  PStringArray entries;
  entries.Add("Enter select");
  entries.Add("Esc back");
  // 9 marks a slot that has not been written. The last check sets it again to show that an empty
  // list leaves the array alone.
  float xs[2] = {9.0f, 9.0f};
  PMenuHelper::LayoutLegend(entries, xs, 2);
  // "Enter select" takes 12 * 0.045 = 0.54, the gap 0.075 and "Esc back" 8 * 0.045 = 0.36,
  // together 0.975. The row therefore starts at -0.4875 and the second entry at -0.4875 + 0.615 =
  // 0.1275.
  const float w = 0.045f * 12 + 0.075f + 0.045f * 8;
  EXPECT_NEAR(xs[0], -w / 2, 1e-5f);
  EXPECT_NEAR(xs[1], -w / 2 + 0.045f * 12 + 0.075f, 1e-5f);
  PStringArray one;
  one.Add("Esc");
  PMenuHelper::LayoutLegend(one, xs, 1);
  // Three characters take 0.135, so the entry starts at -0.0675. Counting the gap after it would
  // give -0.105.
  EXPECT_NEAR(xs[0], -0.045f * 3 / 2, 1e-5f) << "one entry is centred on itself";
  xs[0] = 9.0f;
  PMenuHelper::LayoutLegend(PStringArray(), xs, 2);
  EXPECT_EQ(xs[0], 9.0f);
}

// The helper's own legend is "select" and "back" (the bare words without texts); its help
// line sits 0.12 above the legend line.
TEST_F(MenuScreensTest, TheHelperMakesItsLegendAndHelpLines) {
  PMenuHelper helper;
  helper.Init();
  ASSERT_EQ(helper.GetOwnLegend().GetCount(), 2);
  EXPECT_STREQ(helper.GetOwnLegend()[0].c_str(), "select");
  EXPECT_STREQ(helper.GetOwnLegend()[1].c_str(), "back");
  ASSERT_NE(helper.GetLegendText(), nullptr);
  ASSERT_NE(helper.GetHelpLineText(), nullptr);
  EXPECT_STREQ(helper.GetLegendText()->GetText(), "Legend");
  EXPECT_EQ(helper.GetHelpLineText()->GetAlignCenter(), 1);
  // The position is read from the object that owns the text: the legend line is at -0.92, which
  // puts the help line at -0.80.
  EXPECT_FLOAT_EQ(helper.GetHelpLineText()->GetOwnerObject()->GetPosition().y, -0.92f + 0.12f);
  PMenu* menu = helper.CreateMenu("pause");
  helper.ChangeMenuTo(menu, nullptr, 0);
  helper.ShowHelp("Pick a district");
  EXPECT_STREQ(helper.GetHelpLineText()->GetText(), "Pick a district");
  // Hiding the help empties the string but keeps the text shape, which can still be read
  // afterwards.
  helper.HideHelp();
  EXPECT_STREQ(helper.GetHelpLineText()->GetText(), "");
  helper.FinalCleanup();
  EXPECT_EQ(helper.GetLegendText(), nullptr) << "cleaned up with the helper";
  EXPECT_EQ(helper.GetOwnLegend().GetCount(), 0);
}

// A timed warning blocks until its seconds have passed on the clock, drawing the menu layer
// each turn; an untimed one returns at once.
TEST_F(MenuScreensTest, ATimedWarningBlocksForItsSeconds) {
  // The clock is passed as a plain function pointer, so its lambda can capture nothing and counts
  // in a static. Each reading moves the time on by a quarter of a second.
  static int calls = 0;
  calls = 0;
  PMenuHelper::SetWarningClock(+[] { return 0.25f * float(calls++); });
  PMenuHelper helper;
  helper.Init();
  helper.ShowWarningTimed("Saving", "Do not switch off.", 0.0f, "none");
  EXPECT_EQ(calls, 0) << "no seconds: not blocking";
  EXPECT_EQ(helper.GetWarningShown(0), 1);
  // The clock reads 0, 0.25, 0.5, 0.75 and 1.0. The first reading is the start, and at the fifth
  // the full second has passed, which makes 5 calls.
  helper.ShowWarningTimed("Saving", "Do not switch off.", 1.0f, "none");
  EXPECT_EQ(calls, 5) << "the start, three turns below a second, the end";
  EXPECT_EQ(helper.GetWarningShown(0), 1) << "still shown afterwards";
  // The clock is set for the whole class, not for one helper, so it is taken away again before
  // other tests run.
  PMenuHelper::SetWarningClock(nullptr);
  helper.FinalCleanup();
}

}  // namespace
