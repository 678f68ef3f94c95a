// Buttons, option buttons, radios, sliders and grid scrollers in a menu of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/PEventParameter.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/entities/PCementAttribute.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemRadio.h"
#include "ui/menu/PMenuItemSlider.h"

namespace {

// Time reported by the shortcut clock. The clock is installed as a plain function pointer, so the
// value has to live in a global; tests move it by hand and SetUp puts it back to 0.
float g_now = 0.0f;
float TestClock() { return g_now; }

// Records the menu events and named events it hears.
class Recorder : public PDNode {
 public:
  // Returns 0 for every event, so the recorder never counts as having consumed one. Only ids gets
  // an entry for each menu event; ints, texts and pairs grow only when the matching parameter is
  // there, so their positions do not line up with ids.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (groupId != kMenuEventGroup) {
      return 0;
    }
    ids.push_back(eventId);
    if (parameter != nullptr && parameter->AsStringParameter() != nullptr) {
      pairs.emplace_back(eventId, parameter->AsStringParameter()->GetText());
    }
    if (parameter != nullptr && parameter->AsIntParameter() != nullptr) {
      ints.push_back(parameter->AsIntParameter()->GetValue());
    }
    if (parameter != nullptr && parameter->AsStringParameter() != nullptr) {
      texts.emplace_back(parameter->AsStringParameter()->GetText());
    }
    return 0;
  }
  // The highlight notice is dropped so that tests can compare names with an exact list such as
  // {"go"}, whatever the highlight did meanwhile.
  void EventIn(const char* name, PDNode* sender) override {
    if (std::string(name) != "currentItem_changed") {
      names.emplace_back(name);
    }
  }
  // Events of the id that carried the text.
  int Count(int id, const char* text) const {
    // The text matters for presses: entering PRESSED throws eButtonPressed with an empty text as
    // well, and only the command carries the button's event name.
    int n = 0;
    for (const auto& [i, t] : pairs) {
      n += i == id && t == text ? 1 : 0;
    }
    return n;
  }
  int Count(int id) const {
    int n = 0;
    for (int i : ids) {
      n += i == id ? 1 : 0;
    }
    return n;
  }
  // After this, back() on a list is valid only once a new event of that kind has arrived.
  void Clear() {
    ids.clear();
    ints.clear();
    texts.clear();
    names.clear();
    pairs.clear();
  }
  std::vector<int> ids;
  std::vector<int> ints;
  std::vector<std::string> texts;
  std::vector<std::string> names;
  std::vector<std::pair<int, std::string>> pairs;
};

class MenuItemKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the static initializer registers the types once per process.
    // The comma expression only supplies a value to initialize with.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
    PMenuHelper::ResetKeyRepeat();
    // The clock pointer is shared by all buttons, so Finish has to take it out again or it would
    // leak into later tests.
    PMenuItemButton::SetShortcutClock(&TestClock);
    g_now = 0.0f;
    helper_.Init();
    menu_ = helper_.CreateMenu("kindsMenu");
  }
  // The order matters: the helper lets go of its menu while items and groups still exist, then the
  // groups go, and the single items are deleted last in Finish.
  void TearDown() override {
    helper_.FinalCleanup();
    for (PGroup* group : groups_) {
      group->FinalCleanup();
      delete group;
    }
    Finish();
  }
  // Separate from TearDown so that a fixture with its own group can clean that group up between
  // the helper and the items. Everything in owned_ is deleted here, so an item that something else
  // deletes must not be put there.
  void Finish() {
    for (PMenuItem* item : owned_) {
      delete item;
    }
    PMenuItemButton::SetShortcutClock(nullptr);
    GetControllerMaster()->Reset();
    PMenuHelper::ResetKeyRepeat();
  }
  // The item joins the menu, which becomes current; the recorder hears it.
  template <class T>
  T* Add(const char* name) {
    T* item = T::CreateNamed(name);
    owned_.push_back(item);
    // The item joins before the recorder registers, so events thrown while joining are not
    // recorded.
    menu_->AddMenuItem(item);
    item->RegisterEventGroupListener(kMenuEventGroup, &events_);
    item->RegisterEventListener(&events_);
    return item;
  }
  // Call this after the items have been added. Events thrown while the menu becomes current do
  // reach the recorder, which is why some tests clear it before they count.
  void Start() {
    helper_.SwitchToMenu(menu_, 0);
    menu_->GetItemContainer()->SetHighlighted(1);
  }
  // Each call advances the helper by a frame before the caller's HandleInput runs, so two inputs
  // in a row are both accepted. A PMenuInput built by hand skips that frame and falls within the
  // repeat time.
  PMenuInput Input(int flags, float x = 0.0f) {
    helper_.FrameMove(0.2f);  // past the key repeat
    PMenuInput input;
    input.flags = flags;
    input.stickX = x;
    return input;
  }
  PController* Pad() { return GetControllerMaster()->GetActiveController(); }

  PMenuHelper helper_;
  PMenu* menu_ = nullptr;
  // Raw pointers deleted by Finish; items that belong to a group stay out of this list.
  std::vector<PMenuItem*> owned_;
  std::vector<PGroup*> groups_;  // cleaned up after the helper
  Recorder events_;
};

TEST_F(MenuItemKindsTest, ButtonsPressOnConfirmOrOnTheirShortcutAtItsRate) {
  auto* button = Add<PMenuItemButton>("btnGo");
  // The one text serves twice: it is the named event sent to listeners and the string parameter of
  // eButtonPressed.
  button->SetPressedEvent("go");
  Start();
  EXPECT_EQ(button->HandleInput(Input(PMenuInput::kConfirm), 0.016f), button);
  EXPECT_EQ(events_.names, (std::vector<std::string>{"go"}));
  EXPECT_EQ(events_.Count(eButtonPressed, "go"), 1);
  EXPECT_EQ(events_.texts.back(), "go");
  EXPECT_EQ(button->GetStateIndex(), PMenuItem::HIGHLIGHTED) << "a press keeps the state";

  // The id stays at -1, its value for no shortcut, so confirm would still work here; only the 6
  // set below switches the button over to its shortcut.
  button->SetShortCutButtonID(0);
  EXPECT_EQ(button->GetShortCutButtonID(), -1) << "0 is ignored";
  button->SetShortCutButtonID(6);
  events_.Clear();
  EXPECT_EQ(button->HandleInput(Input(PMenuInput::kConfirm), 0.016f), nullptr)
      << "a shortcut button ignores confirm";
  EXPECT_TRUE(events_.names.empty());

  // The shortcut held over frames: pressed once per 0.35 s, PRESSED throws 190004 each frame.
  g_now = 1.0f;
  Pad()->SetButton(6, 1);
  button->FrameMove(0.1f);
  EXPECT_EQ(events_.Count(eButtonPressed, "go"), 1);
  EXPECT_EQ(button->GetStateIndex(), PMenuItem::PRESSED);
  // 0.2 s after the press at 1.0, so the 0.35 s limit blocks a second press while the hold event
  // still goes out.
  g_now = 1.2f;
  button->FrameMove(0.1f);
  EXPECT_EQ(events_.Count(eButtonPressed, "go"), 1) << "twice within 0.35 s presses once";
  // Two frames have run but there is one hold event: the frame that entered PRESSED added none.
  EXPECT_EQ(events_.Count(eButtonPressHold, "go"), 1);
  // 0.4 s after the press at 1.0, so the limit has passed and the held button presses again.
  g_now = 1.4f;
  button->FrameMove(0.1f);
  EXPECT_EQ(events_.Count(eButtonPressed, "go"), 2);
  EXPECT_EQ(events_.Count(eButtonPressHold, "go"), 2);
  Pad()->SetButton(6, 0);
  button->FrameMove(0.1f);
  EXPECT_NE(button->GetStateIndex(), PMenuItem::PRESSED) << "released with its button";
  EXPECT_EQ(events_.Count(eButtonPressHold, "go"), 2);
}

TEST_F(MenuItemKindsTest, OptionButtonsStepWithinTheirOptionsAndShowThem) {
  auto* arrows = Add<PMenuItemArrowButton>("optDetail");
  Start();
  // Options count from 0, so with 10 options the index 12 is cut to 9. The caption counts from 1
  // and reads "10 / 10".
  arrows->SetCurrOption(12);
  EXPECT_EQ(arrows->GetCurrOption(), 9) << "clamped to 10 options";
  EXPECT_EQ(events_.names, (std::vector<std::string>{"curr_option_changed"}));
  arrows->Update();
  EXPECT_STREQ(arrows->GetText(), "10 / 10");
  events_.Clear();
  EXPECT_EQ(arrows->HandleInput(Input(PMenuInput::kRight), 0.016f), nullptr);
  EXPECT_EQ(arrows->GetCurrOption(), 9) << "right at the last option";
  EXPECT_TRUE(events_.names.empty());
  // The stick alone, without a direction flag, steps from 9 to 8. The result is nullptr although
  // the option changed, so callers cannot tell a step from the return value.
  EXPECT_EQ(arrows->HandleInput(Input(0, -1.0f), 0.016f), nullptr);
  EXPECT_EQ(arrows->GetCurrOption(), 8);
  EXPECT_EQ(arrows->GetHeldDirection(), PMenuItemArrowButton::kLeft);
  // Built directly instead of through Input, so no frame time passes and the repeat time of the
  // step before still blocks this one.
  EXPECT_EQ(arrows->HandleInput(PMenuInput{0.0f, 0.0f, PMenuInput::kLeft}, 0.016f), nullptr);
  EXPECT_EQ(arrows->GetCurrOption(), 8) << "within the key repeat";

  struct Case {
    bool lit, atEnd;
    int buttonState, expected;
  };
  // Being at the end wins over everything and gives DISABLED, even for a lit arrow. Otherwise a
  // lit arrow shows PRESSED, and an unlit one takes the button's own state.
  const Case cases[] = {{true, true, PMenuItem::HIGHLIGHTED, PMenuItem::DISABLED},
                        {true, false, PMenuItem::HIGHLIGHTED, PMenuItem::PRESSED},
                        {false, false, PMenuItem::ENABLED, PMenuItem::ENABLED},
                        {false, true, PMenuItem::ENABLED, PMenuItem::DISABLED}};
  for (const Case& c : cases) {
    EXPECT_EQ(PMenuItemArrowButton::ArrowState(c.lit, c.atEnd, c.buttonState), c.expected);
  }
}

TEST_F(MenuItemKindsTest, RadiosMakeTheirChildrenAndSelectOnce) {
  // Not made with Add, because the size must be set and PreInitOnce must have created the children
  // before the radio joins the menu.
  auto* radio = PMenuItemRadio::CreateNamed("radioMode");
  owned_.push_back(radio);
  radio->SetSize(3);
  radio->PreInitOnce(nullptr);
  ASSERT_EQ(radio->GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(radio->Get(i)->GetName()), "radioMode" + std::to_string(i));
    // The children are handed to the fixture for deletion just like the radio itself.
    owned_.push_back(radio->Get(i));
  }
  EXPECT_EQ(radio->GetNumItemsX(), 3);
  // The requested size is capped at kMaxSize. It is set back to 3, the number of children that
  // exist, before the radio joins the menu.
  radio->SetSize(1000);
  EXPECT_EQ(radio->GetRadioSize(), PMenuItemRadio::kMaxSize);
  radio->SetSize(3);
  menu_->AddMenuItem(radio);
  radio->RegisterEventListener(&events_);
  Start();
  EXPECT_EQ(radio->GetValue(), -1) << "cleared when attached";
  radio->SetLayout(PMenuItem::kHorizontal);
  // Confirm takes the highlighted child, so highlighting child 1 makes the value 1.
  radio->SetHighlightedChildIndex(1);
  radio->HandleInput(Input(PMenuInput::kConfirm), 0.016f);
  EXPECT_EQ(radio->GetValue(), 1);
  EXPECT_EQ(events_.names, (std::vector<std::string>{"radioitem_selected"}));
  radio->HandleInput(Input(PMenuInput::kConfirm), 0.016f);
  EXPECT_EQ(events_.names.size(), 1u) << "the selected child again sends nothing";
  // The radio's own frame passes the choice on to the child's state. The child's frame must then
  // leave it alone, unlike a shortcut button, which drops PRESSED when its pad button is up.
  radio->FrameMove(0.016f);
  EXPECT_EQ(radio->Get(1)->GetStateIndex(), PMenuItem::PRESSED);
  radio->Get(1)->FrameMove(0.016f);
  EXPECT_EQ(radio->Get(1)->GetStateIndex(), PMenuItem::PRESSED)
      << "no button holds it, but the radio keeps its choice pressed";
}

TEST_F(MenuItemKindsTest, SlidersClampStepAndReportTheirValue) {
  auto* slider = Add<PMenuItemSlider>("sliderVolume");
  Start();
  // Reversed bounds are swapped, giving 0 to 10, and the value ends up inside them.
  slider->SetRange(10, 0);
  EXPECT_EQ(slider->GetRangeLower(), 0);
  EXPECT_EQ(slider->GetRangeUpper(), 10);
  EXPECT_FLOAT_EQ(slider->GetValue(), 10.0f);
  EXPECT_EQ(events_.Count(eSliderValueChanged), 1);
  slider->SetRange(0, 10);
  EXPECT_EQ(events_.Count(eSliderValueChanged), 2) << "also when nothing changed";
  // The third value event, since SetRange reports on every call. SetValue(55.5) below makes the
  // fourth, and repeating it adds none.
  slider->SetRange(0, 100);
  slider->SetValue(55.5f);
  // The event carries an int, so 55.5 is reported as 55 while the slider itself keeps the
  // fraction.
  EXPECT_EQ(events_.ints.back(), 55);
  slider->SetValue(55.5f);
  EXPECT_EQ(events_.Count(eSliderValueChanged), 4) << "an equal value sends nothing";
  slider->SetValue(100.0f);
  events_.Clear();
  slider->StepUp();
  EXPECT_TRUE(events_.ids.empty()) << "at the upper bound";
  // A step of 0 would never move the slider, so it is raised to 1; the left input below then goes
  // from 100 to 99.
  slider->SetStepSize(0);
  EXPECT_EQ(slider->GetStepSize(), 1);
  EXPECT_EQ(slider->HandleInput(Input(PMenuInput::kLeft), 0.016f), slider);
  EXPECT_FLOAT_EQ(slider->GetValue(), 99.0f);
  EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 0.99f);
  // The named event takes the same step as an input would, from 99 back to 100.
  slider->EventIn("slideUp", slider);
  EXPECT_FLOAT_EQ(slider->GetValue(), 100.0f);

  // A wheel wraps its display and takes values outside the range.
  slider->SetEnableMarker(0);
  slider->SetRange(0, 360);
  // The value stays 370, and only the normalized position wraps: 370 - 360 = 10, so 10 / 360.
  slider->SetValue(370.0f);
  EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 10.0f / 360.0f);
  slider->SetValue(-20.0f);
  EXPECT_FLOAT_EQ(slider->GetValue(), -20.0f);
  // An empty range divides by nothing.
  slider->SetRange(5, 5);
  EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 0.0f);
  EXPECT_FLOAT_EQ(slider->ProjectTouch(PVec3{1.0f, 2.0f, 0.0f}), 0.0f) << "no style";
}

// Writes a slider's attribute block to memory and reads it into another slider. Both live on the
// stack and never join the menu, so neither goes into owned_.
TEST_F(MenuItemKindsTest, SliderBlockKeepsItsBoundsAndTruncatedValue) {
  PMenuItemSlider slider;
  slider.SetName("s");
  slider.SetRange(-5, 40);
  slider.SetInitValue(7);
  slider.SetEnableMarker(0);
  slider.SetButtonStyleUp("up");
  PNodeFactory& factory = *GetNodeFactory();
  PStream stream;
  ASSERT_EQ(stream.OpenWriteMemory(), 1);
  EXPECT_EQ(factory.GetAttributesSize(&slider, &stream, PMenuItemSlider::s_typeId), 24 + 2);
  factory.WriteAttributes(&stream, &slider, PMenuItemSlider::s_typeId);
  PStream in;
  // The reader gets exactly the count of bytes written, so a block that reads back needs nothing
  // beyond its own data.
  ASSERT_EQ(in.OpenReadMemory(stream.GetMemory().data, stream.GetWriteCount()), 1);
  PMenuItemSlider copy;
  factory.ReadAttributes(&in, &copy, PMenuItemSlider::s_typeId);
  EXPECT_EQ(copy.GetRangeLower(), -5);
  EXPECT_EQ(copy.GetRangeUpper(), 40);
  EXPECT_EQ(copy.GetInitValue(), 7);
  // Wrapping was never set directly: it follows from the marker being 0, and reading the block has
  // to derive it the same way SetEnableMarker does.
  EXPECT_EQ(copy.GetWraps(), 1) << "reading applies the marker mode";
  EXPECT_STREQ(copy.GetButtonStyleUp(), "up");
}

TEST_F(MenuItemKindsTest, ImagesStartDisabledAndKeepANullRasterWhenTheirTextureIsMissing) {
  auto* image = Add<PMenuItemImage>("imgLogo");
  EXPECT_EQ(image->IsEnabled(), 0);
  EXPECT_STREQ(image->GetText(), "Arrow");
  image->SetImageTexture("noSuchTexture");
  Start();
  EXPECT_EQ(image->GetRaster(), nullptr);
  PObject* logo = PObject::CreateNamed("logo");
  // The image only refers to the object. It has to be detached again before the delete below, or
  // the image would hold a dangling pointer during TearDown.
  image->SetCustomObject(logo);
  image->SetVisible(0);
  image->Update();
  EXPECT_EQ(logo->GetVisible(), 0) << "the custom object follows the image";
  image->SetCustomObject(nullptr);
  delete logo;
}

// A 3 x 2 page with both scroll buttons, in a group that holds their objects.
class GridScrollerTest : public MenuItemKindsTest {
 protected:
  // The scroll objects carry the grid's name plus "Up" and "Down" and must be in the group before
  // the grid is initialized, as must the grid's size. PreInitOnce and InitOnce run on the group in
  // that order, and only then does the grid join the menu.
  void SetUp() override {
    MenuItemKindsTest::SetUp();
    group_ = PGroup::CreateNamed("page");
    for (const char* name : {"gridUp", "gridDown"}) {
      PObject* object = PObject::CreateNamed(name);
      group_->AddChild(object);
      group_->GetObjects().Add(object);
    }
    grid_ = PMenuItemGridScroller::CreateNamed("grid");
    grid_->SetSizeX(3);
    grid_->SetSizeY(2);
    group_->AddChild(grid_);
    group_->PreInitOnce(group_);
    group_->InitOnce(group_);
    menu_->AddMenuItem(grid_);
    grid_->RegisterEventGroupListener(kMenuEventGroup, &events_);
    grid_->RegisterEventListener(&events_);
    Start();
  }
  // Replaces the base TearDown rather than calling it, since group_ is not in groups_. The grid
  // belongs to the group and is therefore not in owned_ either.
  void TearDown() override {
    helper_.FinalCleanup();
    group_->FinalCleanup();
    delete group_;
    Finish();
  }
  // Appends to the entries already there and starts again at "e0", so call ResetEntries before a
  // second fill. Update rebuilds the page so that the buttons show the new entries.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      grid_->AddEntryByName(("e" + std::to_string(i)).c_str());
    }
    grid_->Update();
  }
  PGroup* group_ = nullptr;
  PMenuItemGridScroller* grid_ = nullptr;
};

TEST_F(GridScrollerTest, ButtonsComeInOrderAndEntriesMapOnThePage) {
  // 3 x 2 entry buttons plus two arrows: child 0 is the up arrow, 1 to 6 are the entries and 7 is
  // the down arrow.
  ASSERT_EQ(grid_->GetSize(), 8);
  EXPECT_STREQ(grid_->Get(0)->GetName(), "gridUp");
  EXPECT_STREQ(grid_->Get(7)->GetName(), "gridDown");
  EXPECT_EQ(grid_->GetFirstScrollableItem(), 1);
  grid_->SelectEntry(-5);
  EXPECT_EQ(grid_->GetSelectedEntry(), 0) << "no entries";
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 1);
  Fill(7);
  // Entry 6 is in row 6 / 3 = 2. A page of two rows has to scroll to row 1 to show it, and the
  // child is 6 - 1 * 3 + 1 = 4, the last 1 skipping the up arrow.
  grid_->SelectEntry(6);
  EXPECT_EQ(grid_->GetScrollRow(), 1);
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 4);
  grid_->Update();
  EXPECT_STREQ(grid_->Get(4)->GetName(), "e6");
  EXPECT_EQ(grid_->GetHighlightedEntryIndex(), 6);
  EXPECT_EQ(grid_->GetItemOfEntryIndex(6), grid_->Get(4));
  EXPECT_EQ(grid_->GetItemOfEntryIndex(0), nullptr) << "scrolled off the page";
  // With row 1 on top, child 5 would stand for entry 7, and the seven entries end at 6.
  EXPECT_FALSE(grid_->Get(5)->GetActive()) << "a slot without an entry";
  EXPECT_EQ(grid_->SetEntryText(7, "x"), 0) << "outside the entries";
  EXPECT_EQ(grid_->SetEntryEnabled(-1, 0), 0);
  EXPECT_STREQ(grid_->GetEntryName(99), "");
  EXPECT_EQ(grid_->GetEntryIndex("e3"), 3);
}

TEST_F(GridScrollerTest, ScrollingOnOnePageWrapsOnlyWhenCyclic) {
  Fill(5);
  // Five entries fill row 0 and two slots of row 1. Entry 4 is in the second column of row 1,
  // which is child 5.
  grid_->SelectEntry(4);
  ASSERT_EQ(grid_->GetHighlightedChildIndex(), 5);
  events_.Clear();
  grid_->ScrollDown();
  EXPECT_EQ(grid_->GetScrollRow(), 0);
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 5);
  EXPECT_EQ(events_.Count(eCurrentLineChanged), 0);
  grid_->SetIsCyclic(1);
  // Both rows fit on the page, so there is nothing to scroll. Only the highlight wraps, keeping
  // its column: 5 - 3 = 2.
  grid_->ScrollDown();
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 2) << "bottom row to top row";
  EXPECT_EQ(events_.Count(eCurrentLineChanged), 0) << "the row stays 0";
}

TEST_F(GridScrollerTest, ConfirmChoosesPressableEntriesOnly) {
  grid_->AddEntry("first", "", "", 0, 0, 0, 0, 1);
  // The last argument makes the entry pressable. With 0 it can still be selected, but confirming
  // it returns nullptr and throws nothing.
  grid_->AddEntry("locked", "Locked", "", 0, 0, 0, 0, 0);
  grid_->Update();
  EXPECT_STREQ(grid_->Get(1)->GetText(), "first") << "an empty caption shows the name";
  grid_->SelectEntry(1);
  events_.Clear();
  EXPECT_EQ(grid_->HandleInput(Input(PMenuInput::kConfirm), 0.016f), nullptr);
  EXPECT_TRUE(events_.ids.empty());
  grid_->SelectEntry(0);
  EXPECT_EQ(grid_->HandleInput(Input(PMenuInput::kConfirm), 0.016f), grid_->Get(1));
  EXPECT_EQ(events_.Count(eScrollItemSelected), 1);
  EXPECT_EQ(events_.texts.back(), "first");
  EXPECT_EQ(events_.names.back(), "scrollitem_selected");
  // Pooled entries come back cleared.
  grid_->ResetEntries();
  grid_->AddEntryByName("again");
  EXPECT_EQ(grid_->GetEntry(0)->text, PString("again"));
  // The "locked" entry went back to the pool with 0, so a reused entry has to return to the
  // default of 1.
  EXPECT_EQ(grid_->GetEntry(0)->pressable, 1);
}

// The menu cursor's pick over a grid scroller: a page button or a scroll arrow counts while
// the scroller is at rest (an arrow also gets its pointer-press flag); after a scroll, until
// the page is rebuilt, its buttons stand for other entries: a pick there hits nothing, and a
// miss leaves the container's highlight alone.
TEST_F(GridScrollerTest, TheCursorPicksItsButtonsOnlyWhileItIsAtRest) {
  // Seven entries make three rows on a page of two, which keeps the down arrow enabled for the
  // pick below.
  Fill(7);
  PMenuCursor* cursor = PMenuCursor::CreateNamed("cursor");
  PMenuItem* container = menu_->GetItemContainer();
  PMenuInput record;
  EXPECT_EQ(cursor->PickItem(menu_, grid_->Get(2), record), 1);
  EXPECT_NE(record.flags & PMenuInput::kConfirm, 0);
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 2);
  EXPECT_EQ(grid_->Get(2)->GetPointerPressed(), 0) << "an entry button is no arrow";
  PMenuItem* down = grid_->GetDownButton();
  ASSERT_EQ(down->IsEnabled(), 1) << "more rows below";
  // A hit adds the confirm flag to the record it is given, so each check of the flag starts from a
  // fresh one.
  record = PMenuInput{};
  EXPECT_EQ(cursor->PickItem(menu_, down, record), 1);
  EXPECT_EQ(down->GetPointerPressed(), 1);
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 7);
  EXPECT_EQ(cursor->FindItemAt(PVec3{0.0f, 0.0f, 0.0f}, down), nullptr) << "no style to hit";
  EXPECT_EQ(down->GetPointerPressed(), 0) << "a pick that tests it clears it";

  // The scroll row moves to 1 at once but the page is not rebuilt until Update. Until then child 3
  // still shows entry 2, while by the new row it stands for entry 3 - 1 + 3 = 5.
  grid_->ScrollDown();
  ASSERT_TRUE(grid_->IsScrolling());
  const int highlighted = container->GetHighlightedChildIndex();
  record = PMenuInput{};
  EXPECT_EQ(cursor->PickItem(menu_, grid_->Get(3), record), 0) << "the page still shows row 0";
  EXPECT_EQ(record.flags & PMenuInput::kConfirm, 0);
  EXPECT_EQ(cursor->GetHoveredItem(), nullptr);
  EXPECT_EQ(cursor->PickItem(menu_, nullptr, record), 0);
  EXPECT_EQ(container->GetHighlightedChildIndex(), highlighted) << "kept while it scrolls";
  grid_->Update();
  EXPECT_FALSE(grid_->IsScrolling());
  EXPECT_EQ(cursor->PickItem(menu_, grid_->Get(3), record), 1);
  EXPECT_EQ(cursor->GetHoveredItem(), grid_->Get(3));
  EXPECT_EQ(cursor->PickItem(menu_, nullptr, record), 0);
  EXPECT_EQ(container->GetHighlightedChildIndex(), -1) << "a miss at rest clears it";
  // The cursor is in neither owned_ nor a group, so the test cleans it up and deletes it itself.
  cursor->FinalCleanup();
  delete cursor;
}

}  // namespace

namespace {

// The editor's hold repeat has its own clock, separate from the one for button shortcuts, so the
// two can be moved independently.
float g_attrNow = 0.0f;
float AttrClock() { return g_attrNow; }

// An attribute editor on a slider's int attributes, without a style (the value logic only).
class AttrEditorTest : public MenuItemKindsTest {
 protected:
  // The editor never joins the menu. Tests hand it events through Send, with plus_ serving only as
  // the sender, and these items are fixture members, so none goes into owned_.
  void SetUp() override {
    MenuItemKindsTest::SetUp();
    PMenuItemAttrEditor::SetRepeatClock(&AttrClock);
    g_attrNow = 0.0f;
    target_.SetName("target");
    target_.SetRangeLower(0);
    // The definition names the attribute that the editor reads and writes on the target.
    definition_.SetAttributeName("RangeLower");
    editor_.SetName("editor");
    editor_.RegisterEventGroupListener(kMenuEventGroup, &events_);
    plus_.SetName("plus");
  }
  void TearDown() override {
    editor_.DeregisterEventGroupListener(kMenuEventGroup, &events_);
    PMenuItemAttrEditor::SetRepeatClock(nullptr);
    MenuItemKindsTest::TearDown();
  }
  // Gives back the editor's answer: 1 when it consumed the event, 0 when it passed it on. The
  // parameter lives on the stack and is valid only during the call.
  int Send(int id, const char* event) {
    PStringEventParameter parameter(event);
    return editor_.OnEvent(kMenuEventGroup, id, &plus_, &parameter);
  }
  PMenuItemSlider target_;
  PCementAttribute definition_;
  PMenuItemAttrEditor editor_;
  PMenuItemButton plus_;
};

TEST_F(AttrEditorTest, NamedValuesStepOverUnsupportedAndStopAtTheEnds) {
  for (const char* name : {"low", "UNSUPPORTED", "high"}) {
    // The attribute stores the position in this list: 0 is "low", 1 is "UNSUPPORTED" and 2 is
    // "high". A plus from 0 therefore lands on 2, and a minus goes straight back to 0.
    definition_.GetEnumValues().Add(name);
  }
  editor_.SetTarget(&target_, &definition_);
  EXPECT_EQ(Send(eButtonPressed, "attributePlus"), 1) << "consumed";
  EXPECT_EQ(target_.GetRangeLower(), 2);
  EXPECT_EQ(events_.ints.back(), 2) << "190008 with the value";
  events_.Clear();
  Send(eButtonPressed, "attributePlus");
  EXPECT_EQ(target_.GetRangeLower(), 2);
  EXPECT_TRUE(events_.ids.empty()) << "at the last value";
  Send(eButtonPressed, "attributeMinus");
  EXPECT_EQ(target_.GetRangeLower(), 0);
  Send(eButtonPressed, "attributeMinus");
  EXPECT_EQ(target_.GetRangeLower(), 0);
}

TEST_F(AttrEditorTest, SteppingIsTruncatedAndHoldsRepeatFasterAndFaster) {
  // The attribute is an int, so 2.7 counts as 2 and each step adds 2.
  definition_.SetStepping(2.7f);
  editor_.SetTarget(&target_, &definition_);
  Send(eButtonPressed, "attributePlus");
  EXPECT_EQ(target_.GetRangeLower(), 2);
  // Time of each hold frame and the value after it.
  const struct {
    float now;
    int value;
  } frames[] = {{10.0f, 4}, {10.1f, 4}, {10.26f, 6}, {10.4f, 6}, {10.49f, 8}, {10.7f, 10}};
  for (const auto& f : frames) {
    g_attrNow = f.now;
    Send(eButtonPressHold, "attributePlus");
    EXPECT_EQ(target_.GetRangeLower(), f.value) << f.now;
  }
  EXPECT_FLOAT_EQ(editor_.GetRepeatInterval(), 0.25f - 3 * 0.03f);
  Send(eButtonPressed, "pressed");
  EXPECT_FLOAT_EQ(editor_.GetRepeatInterval(), 0.2f) << "another press resets the repeat";
  // The editor reads the stepping at each step, without another SetTarget: 3 - 5 = -2 is written
  // as 0, where the old step of 2 would have left 1.
  definition_.SetStepping(5.0f);
  target_.SetRangeLower(3);
  Send(eButtonPressed, "attributeMinus");
  EXPECT_EQ(target_.GetRangeLower(), 0) << "negative values are written as 0";
}

// A tap on a step button: the item's own 190003 on entering PRESSED (its text empty) restarts
// the repeat, so the hold frames before the release add no step, and the release's command
// steps once.
TEST_F(AttrEditorTest, ATapStepsOnceAtItsRelease) {
  definition_.SetStepping(1.0f);
  editor_.SetTarget(&target_, &definition_);
  g_attrNow = 50.0f;  // long after the last repeat
  // Restarts the repeat at 50.0. Without it the hold frame at 50.1 would be measured from a repeat
  // long past and would add a step of its own.
  EXPECT_EQ(Send(eButtonPressed, ""), 0) << "passed on";
  g_attrNow = 50.1f;
  Send(eButtonPressHold, "attributePlus");
  EXPECT_EQ(target_.GetRangeLower(), 0) << "held less than the interval";
  Send(eButtonPressed, "attributePlus");
  EXPECT_EQ(target_.GetRangeLower(), 1);
}

TEST_F(AttrEditorTest, CaptionsNameTheAttributeTheElementAndTheValue) {
  EXPECT_EQ(editor_.GetValueCaption(), PString("")) << "no target";
  editor_.SetTarget(&target_, &definition_);
  // The index appears after the name, but RangeLower is a single int and not a list, so the value
  // reads 0 instead of 12.
  definition_.SetArrayIndex(3);
  target_.SetRangeLower(12);
  EXPECT_EQ(editor_.GetValueCaption(), PString("RangeLower 3 = 0"))
      << "an element index reads only int lists";
  definition_.SetArrayIndex(-1);
  EXPECT_EQ(editor_.GetValueCaption(), PString("RangeLower = 12")) << "no separator texts";
  // The list has one name, for value 0, so the attribute is set to 0 to match it. The caption then
  // shows the name in place of the number.
  definition_.GetEnumValues().Add("zero");
  target_.SetRangeLower(0);
  EXPECT_EQ(editor_.GetValueCaption(), PString("RangeLower = zero")) << "the name without texts";
  EXPECT_TRUE(PMenuItemAttrEditor::IsOptionSkipped("UNSUPPORTED"));
  EXPECT_FALSE(PMenuItemAttrEditor::IsOptionSkipped("zero"));
}

}  // namespace

namespace {

TEST_F(GridScrollerTest, MovesStopAtEmptySlotsAndPageEdgesScroll) {
  Fill(5);
  grid_->SelectEntry(3);  // child 4, first of the second row
  ASSERT_EQ(grid_->GetHighlightedChildIndex(), 4);
  PMenuInput right;
  right.flags = PMenuInput::kRight;
  // From child 4 to child 5, which shows entry 4. The next slot, child 6, would be entry 5 and the
  // five entries end before it, so the second move fails.
  EXPECT_EQ(grid_->HandleInput(Input(PMenuInput::kRight), 0.016f), grid_->Get(5));
  EXPECT_EQ(grid_->HandleInput(Input(PMenuInput::kRight), 0.016f), nullptr)
      << "slot 5 shows no entry";
  EXPECT_EQ(grid_->GetSelectedEntry(), 4) << "the selection followed the highlight";
  // Down past the page: the page scrolls one row and the highlight stays on its button.
  grid_->ResetEntries();
  Fill(9);
  // Entry 4 is child 5 in the lower row of the page. Moving down raises the scroll row to 1, and
  // the same button then stands for 5 - 1 + 3 = 7.
  grid_->SelectEntry(4);
  events_.Clear();
  EXPECT_NE(grid_->HandleInput(Input(PMenuInput::kDown), 0.016f), nullptr);
  EXPECT_EQ(grid_->GetScrollRow(), 1);
  EXPECT_EQ(grid_->GetHighlightedChildIndex(), 5);
  EXPECT_EQ(grid_->GetSelectedEntry(), 7);
  EXPECT_EQ(events_.Count(eCurrentLineChanged), 1);
  EXPECT_EQ(std::count(events_.names.begin(), events_.names.end(), "scrollitem_highlighted"), 1);
  // The arrows' visibility is checked after the page has been rebuilt. Nine entries make three
  // rows, so rows 1 and 2 are on the page and nothing is left below.
  grid_->Update();
  EXPECT_TRUE(grid_->GetUpButton()->GetVisible()) << "rows above";
  EXPECT_FALSE(grid_->GetDownButton()->GetVisible()) << "the last row is on the page";
  grid_->EventIn("scrollUp", grid_->GetUpButton());
  EXPECT_EQ(grid_->GetScrollRow(), 0);
}

TEST_F(GridScrollerTest, ShuffledEntriesKeepEveryEntryAndPressesComeBack) {
  Fill(12);
  grid_->ShuffleEntries();
  std::vector<std::string> names;
  for (int i = 0; i < grid_->GetNumEntries(); ++i) {
    names.emplace_back(grid_->GetEntryName(i));
  }
  // After sorting, equal names would be neighbours, so unique returning end means there are no
  // duplicates. With 12 names that proves none was lost; the order itself is not checked, since a
  // shuffle may give any.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.size(), 12u);
  // Entry 10 is in row 3, so the two-row page scrolls to row 2 to show it.
  grid_->SelectAndPressEntry(10);
  EXPECT_EQ(grid_->GetScrollRow(), 2);
  EXPECT_EQ(grid_->GetPressedEntryIndex(), 10);
  // A press index past the page is refused but remembered; restoring it scrolls to its row
  // and presses the child that shows it there.
  grid_->SelectEntry(0);
  // Children run from 0 to 7, so 9 is refused. At scroll row 0 it would stand for entry 9 - 1 = 8,
  // which is the entry remembered.
  EXPECT_EQ(grid_->PressChild(9), 0);
  EXPECT_EQ(grid_->GetPressedEntryIndex(), -1);
  grid_->RestorePressedEntry();
  // Entry 8 is in row 8 / 3 = 2, which becomes the top row, so its child is 8 - 2 * 3 + 1 = 3.
  EXPECT_EQ(grid_->GetScrollRow(), 2);
  EXPECT_EQ(grid_->GetPressedChildIndex(), 3);
  EXPECT_EQ(grid_->GetPressedEntryIndex(), 8);
}

}  // namespace

namespace {

// A scene with the up object only: the entry buttons still follow the up button.
TEST_F(MenuItemKindsTest, OneScrollButtonStillShiftsTheEntryButtons) {
  PGroup* group = PGroup::CreateNamed("page");
  // Registered with the fixture, whose TearDown cleans the group up after the helper and deletes
  // it.
  groups_.push_back(group);
  PObject* up = PObject::CreateNamed("listUp");
  group->AddChild(up);
  group->GetObjects().Add(up);
  auto* list = PMenuItemGridScroller::CreateNamed("list");
  list->SetSizeX(2);
  list->SetSizeY(1);
  group->AddChild(list);
  group->PreInitOnce(group);
  group->InitOnce(group);
  menu_->AddMenuItem(list);
  Start();
  // 2 x 1 entry buttons plus the up arrow. With no down arrow, the last child is an entry button.
  ASSERT_EQ(list->GetSize(), 3);
  EXPECT_EQ(list->GetFirstScrollableItem(), 1);
  EXPECT_EQ(list->GetDownButton(), nullptr);
  list->AddEntryByName("a");
  list->AddEntryByName("b");
  // Entry 1 is child 1 + 1 = 2, the last one. Code that took the last child for a down arrow
  // without checking that there is one would lose this entry.
  list->SelectEntry(1);
  EXPECT_EQ(list->GetHighlightedChildIndex(), 2);
  EXPECT_EQ(list->GetHighlightedEntryIndex(), 1) << "the last entry button is no scroll button";
  // The width is limited so that width times height stays within kMaxSlots.
  list->SetSizeX(1000);
  EXPECT_LE(list->GetSizeX() * list->GetSizeY(), PMenuItemGridScroller::kMaxSlots);
}

}  // namespace
