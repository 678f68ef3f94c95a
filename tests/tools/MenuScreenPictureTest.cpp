// The menu screen of the level tool drawn headless: the level "menuScreen" loaded with its
// packed menu and style characters, the menu made current in pad mode, the highlight moved to
// the second button by controller input, a frame rendered from the scene's camera and the
// picture written to "<build>/pictures/menuScreen.png" and checked at each button.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/PDataPaths.h"
#include "engine/PEventParameter.h"
#include "engine/PSettings.h"
#include "ui/PTextMaster.h"
#include "engine/game/PGameStateBase.h"
#include "scene/level/PMainGroup.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/level/PLayer.h"
#include "scene/level/PScreenGroup.h"
#include "gfx/queues/PRenderSettings.h"
#include "scene/world/PLevelContents.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "render/rw/RwCamera.h"
#include "scene/level/PLevel.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PShape.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PControllerMaster.h"
#include "tools/LevelPictureTest.h"
#include "tools/levelgen/TestCityWriter.h"
#include "gfx/text/P3DText.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuDialogs.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemRadio.h"
#include "ui/menu/PMenuItemSlider.h"
#include "ui/menu/PMenuItemStyle.h"

namespace {

// The last named event a node passed on to it.
class NameListener : public PDNode {
 public:
  void EventIn(const char* name, PDNode* sender) override { last = name; }
  std::string last;
};

class MenuScreenPictureTest : public LevelPictureTest {
 protected:
  void SetUp() override {
    LevelPictureTest::SetUp();
    ASSERT_TRUE(citygen::WriteMenuScreen(m_root));
    GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
    PMenuHelper::ResetKeyRepeat();
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    PMenuHelper::ResetKeyRepeat();
    LevelPictureTest::TearDown();
  }

  // The city as the game enters it, with its screen layer and the menus' test menu over it;
  // null when it was not written.
  PLevel* LoadCity() {
    if (!citygen::WriteTestCity(m_root) || !citygen::WriteCityMenu(m_root)) {
      return nullptr;
    }
    return m_loader.LoadLevel(
        m_root, citygen::kLevelName,
        {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer}, citygen::kSceneName,
        1, 1, {citygen::kCityScreenLayer});
  }

  // The city with its level location active, as the game module leaves it after the load: the
  // menu's character asked to be shown and its menu current.
  PLevel* LoadCityShowingItsMenu() {
    PLevel* level = LoadCity();
    PLevelLocation* location = level != nullptr ? GetLevelLocation() : nullptr;
    if (location == nullptr || location->GetMenuCharacterCount() == 0) {
      return nullptr;
    }
    location->GetMenuCharacter(0)->EventIn("PMenuCharacter::TRANSITION_IN",
                                           location->GetMenuCharacter(0));
    location->SetActive(true);
    return level;
  }

  // The level as the game loads one, its menu and style characters packed.
  PLevel* Load() {
    return m_loader.LoadLevel(m_root, citygen::kMenuLevel, {}, citygen::kMenuScene, 1, 1);
  }

  // One frame through the current camera, written to "<build>/pictures/<file>".
  std::vector<uint8_t> Render(PLevel* level, const char* file) {
    g_GL.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    std::vector<uint8_t> rgba = ReadColours();
    WritePicture(rgba, file);
    return rgba;
  }
  // The colour at a point of the plane z = 0 through the camera.
  static std::array<int, 3> ColourAt(RwCamera* camera, const std::vector<uint8_t>& rgba, float x,
                                     float y, float z = 0.0f) {
    const float* m = RwCamera::GetViewProjection(camera).m;
    float clip[4];
    for (int j = 0; j < 4; ++j) {
      clip[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
    }
    const int px = int((clip[0] / clip[3] * 0.5f + 0.5f) * float(kWidth));
    const int py = int((clip[1] / clip[3] * 0.5f + 0.5f) * float(kHeight));
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) {
      return {-1, -1, -1};
    }
    const uint8_t* p = &rgba[(size_t(py) * size_t(kWidth) + size_t(px)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The colour at the right half of a button (clear of its caption).
  static std::array<int, 3> LookAt(RwCamera* camera, const std::vector<uint8_t>& rgba, int button) {
    return ColourAt(camera, rgba, 0.4f, citygen::GetMenuButtons()[size_t(button)].y);
  }
  // Yellow, and the grey of the enabled look.
  static bool IsHighlightedLook(const std::array<int, 3>& c) {
    return c[0] > 150 && c[1] > 120 && c[2] < 100;
  }
  static bool IsEnabledLook(const std::array<int, 3>& c) {
    return c[0] > 50 && c[0] < 180 && std::abs(c[0] - c[2]) < 40 && std::abs(c[0] - c[1]) < 40;
  }
};

TEST_F(MenuScreenPictureTest, TheHighlightedButtonShowsTheHighlightedLook) {
  PLevel* level = Load();
  ASSERT_NE(level, nullptr);
  PMenuHelper* helper = GetLevelMenuHelper();
  ASSERT_NE(helper, nullptr);
  PMenu* menu = helper->GetMenuByName(citygen::kMenuName);
  ASSERT_NE(menu, nullptr) << "the items join the menu named like their char ref";
  PMenuItem* container = menu->GetItemContainer();
  ASSERT_EQ(container->GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    PMenuItem* item = container->Get(i);
    EXPECT_STREQ(item->GetName(), citygen::GetMenuButtons()[i].name);
    ASSERT_NE(item->GetStyle(), nullptr) << item->GetName();
    EXPECT_NE(item->GetStyle()->GetStateSwitch(), nullptr);
    EXPECT_EQ(item->GetStyle()->HasPickMeshes(), 1) << "the style's collisionMesh";
  }
  helper->ChangeMenu(citygen::kMenuName);
  ASSERT_EQ(helper->GetCurrentMenu(), menu);
  EXPECT_EQ(menu->GetCurrentItem(), container->Get(0));
  auto* cameraObject =
      dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName(citygen::kMenuCamera));
  ASSERT_NE(cameraObject, nullptr);
  auto* camera = dynamic_cast<PCamera*>(cameraObject->GetShape());
  ASSERT_NE(camera, nullptr);
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  for (int frame = 0; frame < 30; ++frame) {
    level->FrameMove(0.02f);
  }

  std::vector<uint8_t> rgba = Render(level, "menuScreenFirst.png");
  RwCamera* rw = camera->GetRwCamera();
  EXPECT_TRUE(IsHighlightedLook(LookAt(rw, rgba, 0)));
  EXPECT_FALSE(IsHighlightedLook(LookAt(rw, rgba, 1)));
  // Every button shows: the two enabled ones share one batch of their equal materials.
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 1)));
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 2)));

  // Down on the pad: the input hub's slot 34 becomes the menu's down flag.
  PController* pad = GetControllerMaster()->GetActiveController();
  pad->SetButton(34, 1);
  level->FrameMove(0.02f);
  pad->SetButton(34, 0);
  for (int frame = 0; frame < 30; ++frame) {
    level->FrameMove(0.02f);
  }
  ASSERT_EQ(menu->GetCurrentItem(), container->Get(1));
  EXPECT_EQ(container->Get(1)->GetStateIndex(), PMenuItem::HIGHLIGHTED);
  // The pick meshes answer at their button and not beside it.
  PMenuItemStyle* style = container->Get(1)->GetStyle();
  EXPECT_EQ(style->HitTest(PVec3{0.3f, 0.0f, 0.0f}), 1);
  EXPECT_EQ(style->HitTest(PVec3{0.3f, 0.6f, 0.0f}), 0);

  rgba = Render(level, "menuScreen.png");
  // The highlight moved: the second button shows the highlighted look, no other button does,
  // and the space between the buttons shows no look.
  EXPECT_TRUE(IsHighlightedLook(LookAt(rw, rgba, 1)));
  EXPECT_FALSE(IsHighlightedLook(LookAt(rw, rgba, 0)));
  EXPECT_FALSE(IsHighlightedLook(LookAt(rw, rgba, 2)));
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 0)));
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 2)));
  const auto gap = ColourAt(rw, rgba, 0.4f, 0.3f);
  EXPECT_FALSE(IsHighlightedLook(gap) || IsEnabledLook(gap));
}

// The city as the game enters it, with its screen layer and a menu on it: the level location
// activates the menu's menu character, whose showing makes its menu current and fades it in;
// the screen layer gives the level its screen camera.
TEST_F(MenuScreenPictureTest, TheCityMenuBecomesCurrentWhenTheLevelLocationActivatesIt) {
  PLevel* level = LoadCity();
  ASSERT_NE(level, nullptr);
  PCamera* screen = GetLevelContents().GetScreenCamera(*level);
  ASSERT_NE(screen, nullptr) << "the screen layer's cameraScreen";
  PLevelLocation* location = GetLevelLocation();
  ASSERT_NE(location, nullptr);
  ASSERT_EQ(location->GetMenuCharacterCount(), 1);
  PMenuCharacter* shows = location->GetMenuCharacter(0);
  EXPECT_STREQ(shows->GetName(), citygen::kCityMenuCharacter);
  // Asked to be shown on activation.
  shows->EventIn("PMenuCharacter::TRANSITION_IN", shows);
  EXPECT_FALSE(shows->GetActive());
  location->SetActive(true);  // as the game module does after the load
  PMenuHelper* helper = GetLevelMenuHelper();
  ASSERT_NE(helper, nullptr);
  PMenu* menu = helper->GetMenuByName(citygen::kCityMenu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(helper->GetCurrentMenu(), menu);
  for (int frame = 0; frame < 30; ++frame) {
    level->FrameMove(0.02f);
  }
  EXPECT_EQ(shows->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(helper->GetCurrentMenu(), menu);
}

// The city menu's slider and radio under its buttons, driven by the pad as a player would:
// down to the slider, right raises its value; down to the radio, right and confirm pick its
// second option.
TEST_F(MenuScreenPictureTest, TheCityMenusSliderAndRadioAnswerThePad) {
  PLevel* level = LoadCityShowingItsMenu();
  ASSERT_NE(level, nullptr);
  PMenuHelper* helper = GetLevelMenuHelper();
  ASSERT_NE(helper, nullptr);
  PMenu* menu = helper->GetMenuByName(citygen::kCityMenu);
  ASSERT_NE(menu, nullptr);
  PMenuItem* container = menu->GetItemContainer();
  ASSERT_EQ(container->GetSize(), 5);
  auto* slider = dynamic_cast<PMenuItemSlider*>(container->Get(3));
  auto* radio = dynamic_cast<PMenuItemRadio*>(container->Get(4));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(radio, nullptr);
  EXPECT_STREQ(slider->GetName(), citygen::kCitySlider);
  ASSERT_EQ(radio->GetSize(), citygen::kCityRadioSize);
  EXPECT_STREQ(radio->Get(2)->GetName(), "radioMode2");
  EXPECT_NE(radio->Get(0)->GetStyle(), nullptr) << "the radio's style went to its options";
  EXPECT_NE(slider->GetStyle(), nullptr);
  for (int frame = 0; frame < 30; ++frame) {
    level->FrameMove(0.02f);
  }
  ASSERT_EQ(helper->GetCurrentMenu(), menu);
  PController* pad = GetControllerMaster()->GetActiveController();
  auto press = [&](int slot) {
    pad->SetButton(slot, 1);
    level->FrameMove(0.02f);
    pad->SetButton(slot, 0);
    for (int frame = 0; frame < 10; ++frame) {
      level->FrameMove(0.02f);
    }
  };
  constexpr int kDown = 34, kRight = 32, kConfirm = 23;
  for (int i = 0; i < 3; ++i) {
    press(kDown);
  }
  ASSERT_EQ(menu->GetCurrentItem(), slider);
  EXPECT_FLOAT_EQ(slider->GetValue(), 50.0f);
  press(kRight);
  EXPECT_FLOAT_EQ(slider->GetValue(), 51.0f);
  press(kDown);
  EXPECT_EQ(radio->GetStateIndex(), PMenuItem::HIGHLIGHTED);
  EXPECT_EQ(radio->GetHighlightedChildIndex(), 0);
  press(kRight);
  EXPECT_EQ(radio->GetHighlightedChildIndex(), 1);
  EXPECT_EQ(radio->GetValue(), -1);
  press(kConfirm);
  EXPECT_EQ(radio->GetValue(), 1);

  // The slider's own style: a tap three quarters along its bar jumps the value there.
  auto* sliderStyle = slider->GetSliderStyle();
  ASSERT_NE(sliderStyle, nullptr);
  EXPECT_FLOAT_EQ(sliderStyle->GetAxis().x, 2.0f * citygen::kSliderHalfWidth);
  EXPECT_FLOAT_EQ(sliderStyle->GetSliderValue(), 0.51f) << "the marker shows the value";
  GetControllerMaster()->SetInputControls(PControllerMaster::kTouch);
  const PVec3 tap{citygen::kSliderHalfWidth * 0.5f, citygen::kCitySliderY, 0.0f};
  ASSERT_EQ(slider->TouchBegin(7, tap), 1);
  slider->FrameMove(0.05f);
  slider->TouchEnd(7);
  slider->FrameMove(0.05f);
  EXPECT_FLOAT_EQ(slider->GetValue(), 75.0f);
  EXPECT_EQ(slider->IsMoving(), 1);

  // A flick: dragged a twentieth of the bar in one frame and let go, the value runs on and
  // slows down until a frame's change falls to 0.1.
  const PVec3 from{0.0f, citygen::kCitySliderY, 0.0f};
  ASSERT_EQ(slider->TouchBegin(8, from), 1);
  slider->FrameMove(0.02f);
  slider->TouchMove(8, PVec3{citygen::kSliderHalfWidth * 0.1f, citygen::kCitySliderY, 0.0f});
  slider->FrameMove(0.02f);
  EXPECT_FLOAT_EQ(slider->GetValue(), 80.0f);
  slider->TouchEnd(8);
  float last = slider->GetValue();
  int moving = 0;
  for (int frame = 0; frame < 100 && (frame == 0 || slider->IsMoving() != 0); ++frame) {
    slider->FrameMove(0.02f);
    EXPECT_GE(slider->GetValue(), last);
    last = slider->GetValue();
    moving += slider->IsMoving();
  }
  EXPECT_GT(moving, 3) << "it ran on after the release";
  EXPECT_EQ(slider->IsMoving(), 0) << "and stopped";
  EXPECT_LE(last, 100.0f);
  // A wheel ignores taps.
  slider->SetEnableMarker(0);
  const float before = slider->GetValue();
  ASSERT_EQ(slider->TouchBegin(9, tap), 1);
  slider->TouchEnd(9);
  slider->FrameMove(0.02f);
  EXPECT_FLOAT_EQ(slider->GetValue(), before);

  // A touch on "Play" holds it pressed; lifting it sends its pressed event.
  auto* play = dynamic_cast<PMenuItemButton*>(container->Get(0));
  ASSERT_NE(play, nullptr);
  const PVec3 onPlay{0.3f, citygen::GetMenuButtons()[0].y, 0.0f};
  EXPECT_EQ(play->TouchBegin(3, PVec3{0.3f, -0.3f, 0.0f}), 0) << "between the buttons";
  NameListener heard;
  play->RegisterEventListener(&heard);
  ASSERT_EQ(play->TouchBegin(3, onPlay), 1);
  EXPECT_EQ(play->GetStateIndex(), PMenuItem::PRESSED);
  play->TouchEnd(3);
  play->DeregisterEventListener(&heard);
  EXPECT_EQ(heard.last, "play");
  EXPECT_EQ(play->GetStateIndex(), PMenuItem::ENABLED);
  EXPECT_EQ(play->GetTouchId(), -1);
}

}  // namespace

namespace {

// Records the named events it receives and the cursor events thrown to it.
class Recorder : public PDNode {
 public:
  void EventIn(const char* name, PDNode*) override { events.emplace_back(name); }
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter*) override {
    if (groupId == PMenuCursor::kCursorEventGroup) {
      ids.push_back(eventId);
    }
    return 0;
  }
  std::vector<std::string> events;
  std::vector<int> ids;
};

class CityScreenTest : public MenuScreenPictureTest {
 protected:
  void SetUp() override {
    MenuScreenPictureTest::SetUp();
    if (m_gameFonts) {
      // As the engine's start does, before any level: the bundled font list.
      const std::string root = GetDataRootPath();
      ASSERT_TRUE(SetDataRootPath((std::string(KORVANTA_BUILD_DIR) + "/game/Data/").c_str()));
      GetTextMaster()->LoadFonts();
      ASSERT_TRUE(SetDataRootPath(root.c_str()));
      ASSERT_TRUE(GetTextMaster()->HasFonts()) << "the game's font list";
    }
    m_level = LoadCityShowingItsMenu();
    ASSERT_NE(m_level, nullptr);
    auto* cityCamera =
        dynamic_cast<PObject*>(m_level->GetMainGroup()->GetObjectByName("cityCamera"));
    ASSERT_NE(cityCamera, nullptr);
    GetCameraMaster()->SetCurrentCamera(dynamic_cast<PCamera*>(cityCamera->GetShape()), 1);
    m_helper = GetLevelMenuHelper();
    ASSERT_NE(m_helper, nullptr);
    m_menu = m_helper->GetMenuByName(citygen::kCityMenu);
    ASSERT_NE(m_menu, nullptr);
    Frames(30);
  }
  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
      m_level->FrameMove(0.02f);
    }
  }
  void TearDown() override {
    if (m_gameFonts) {
      GetTextMaster()->FinalCleanupFonts();
    }
    MenuScreenPictureTest::TearDown();
  }
  bool m_gameFonts = false;
  PLevel* m_level = nullptr;
  PMenuHelper* m_helper = nullptr;
  PMenu* m_menu = nullptr;
};

// The city loaded as the game loads it: its fonts are there before the level.
class CityWithGameFontsTest : public CityScreenTest {
 protected:
  CityWithGameFontsTest() { m_gameFonts = true; }
};

// The city as the game draws it: the scene through the level's camera, then the screen pass
// with the city menu through the screen camera in the screen world, its first button
// highlighted. With "Render2D" off the screen layer stays undrawn.
TEST_F(CityScreenTest, TheScreenPassDrawsTheCityMenu) {
  PCamera* screen = GetLevelContents().GetScreenCamera(*m_level);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(m_level->GetLevelScreens()->GetScreenCamera(), screen);
  ASSERT_NE(m_level->GetLevelScreens()->GetScreenWorldNode(), nullptr) << "the screen world";
  std::vector<uint8_t> rgba = Render(m_level, "cityMenu.png");
  RwCamera* rw = screen->GetRwCamera();
  EXPECT_TRUE(IsHighlightedLook(LookAt(rw, rgba, 0)));
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 1)));
  EXPECT_TRUE(IsEnabledLook(LookAt(rw, rgba, 2)));
  m_level->GetRenderSettings()->render2D = 0;
  rgba = Render(m_level, "cityMenuOff.png");
  EXPECT_FALSE(IsHighlightedLook(LookAt(rw, rgba, 0)));
  EXPECT_FALSE(IsEnabledLook(LookAt(rw, rgba, 1)));
}

// A yes/no dialog over the city menu with "no" highlighted: "menu_exit" keeps it open, a
// press of "no" returns to the menu and sends the no event, once.
TEST_F(CityScreenTest, TheDialogShowsOverTheMenuAndItsNoButtonAnswers) {
  PMenuHint& hint = m_helper->GetHintMenu();
  ASSERT_EQ(hint.IsDialogInitialized(), 1) << "the level character menuDialog";
  ASSERT_NE(hint.GetMessageText(), nullptr);
  for (int i = 0; i < PMenuHint::kButtonCount; ++i) {
    ASSERT_NE(hint.GetButton(i), nullptr) << i;
    EXPECT_EQ(hint.GetButton(i)->GetParentItem(), hint.GetItemContainer())
        << "the dialog keeps its buttons";
  }
  Recorder target;
  ASSERT_EQ(m_helper->ShowDialogMenuWithTexts("Leave the city?", "The wrecking is not over.",
                                              &target, "yes", "no", m_menu, "", "Yes", "No"),
            1);
  EXPECT_EQ(m_helper->IsHintMenuActive(), 1);
  EXPECT_EQ(hint.GetCurrentItem(), hint.GetButton(2)) << "no is highlighted";
  EXPECT_EQ(hint.GetButton(0)->GetVisible(), 0) << "no OK button in a yes/no dialog";
  EXPECT_STREQ(hint.GetButton(1)->GetText(), "Yes");
  EXPECT_STREQ(hint.GetMessageText()->GetText(), "The wrecking is not over.");
  Frames(30);

  std::vector<uint8_t> rgba = Render(m_level, "cityDialog.png");
  RwCamera* rw = GetLevelContents().GetScreenCamera(*m_level)->GetRwCamera();
  const float z = citygen::kDialogDepth;
  const float y = citygen::kDialogButtonY;
  const auto& buttons = citygen::GetDialogButtons();
  EXPECT_TRUE(IsHighlightedLook(ColourAt(rw, rgba, buttons[2].x + 0.4f, y, z))) << "no";
  EXPECT_TRUE(IsEnabledLook(ColourAt(rw, rgba, buttons[1].x - 0.4f, y, z))) << "yes";
  const auto panel = ColourAt(rw, rgba, 1.2f, 0.05f, z);
  EXPECT_TRUE(panel[2] > 80 && panel[0] < 60) << "the dialog's navy panel";

  m_helper->GetHintMenu().EventIn("menu_exit", &hint);
  m_helper->EventIn("menu_exit", &hint);
  EXPECT_EQ(m_helper->IsHintMenuActive(), 1) << "menu_exit does not close the dialog";
  // The highlighted button pressed (its eButtonPressed; the dialog's buttons are plain items).
  hint.GetCurrentItem()->PressWithButton(23);
  Frames(5);
  EXPECT_EQ(target.events, (std::vector<std::string>{"no"}));
  EXPECT_EQ(m_helper->GetCurrentMenu(), m_menu) << "back to the menu that opened it";
}

// The city's menu cursor registered with the level screens and is enabled while a menu is
// current; moving it from one button to the next throws leave then enter, staying throws
// highlight.
TEST_F(CityScreenTest, TheCursorEntersAndLeavesTheCityMenusButtons) {
  PLevelScreens* screens = m_level->GetLevelScreens();
  ASSERT_EQ(screens->GetMenuCursorCount(), 1);
  auto* cursor = dynamic_cast<PMenuCursor*>(screens->GetMenuCursor(0));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->IsEnabled(), 1);
  Recorder events;
  cursor->RegisterEventGroupListener(PMenuCursor::kCursorEventGroup, &events);
  const auto& buttons = citygen::GetMenuButtons();
  PMenuInput record;
  EXPECT_EQ(cursor->PickMenuItem(PVec3{0.3f, buttons[0].y, 0.0f}, record), 1);
  EXPECT_NE(record.flags & PMenuInput::kConfirm, 0);
  EXPECT_EQ(cursor->PickMenuItem(PVec3{0.3f, buttons[1].y, 0.0f}, record), 1);
  EXPECT_EQ(cursor->GetHoveredItem(), m_menu->GetMenuItem(1));
  EXPECT_EQ(m_menu->GetItemContainer()->GetHighlightedChildIndex(), 1);
  EXPECT_EQ(cursor->PickMenuItem(PVec3{0.3f, buttons[1].y, 0.0f}, record), 1);
  EXPECT_EQ(cursor->PickMenuItem(PVec3{0.3f, 0.3f, 0.0f}, record), 0) << "between buttons";
  EXPECT_EQ(events.ids, (std::vector<int>{PMenuCursor::eCursorEnter, PMenuCursor::eCursorLeave,
                                          PMenuCursor::eCursorEnter, PMenuCursor::eCursorHighlight,
                                          PMenuCursor::eCursorLeave}));
  cursor->DeregisterEventGroupListener(PMenuCursor::kCursorEventGroup, &events);
  m_helper->ChangeMenu("noSuchMenu");
  EXPECT_EQ(cursor->IsEnabled(), 0) << "no menu: the cursors are disabled";
}

}  // namespace

namespace {

// Takes every eButtonPressed it hears, keeping their texts.
class PressTaker : public PDNode {
 public:
  int OnEvent(int, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId != eButtonPressed) {
      return 0;
    }
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    texts.emplace_back(text != nullptr ? text->GetText() : "?");
    return ++taken;
  }
  int taken = 0;
  std::vector<std::string> texts;
};

// The screen pixel that the level screens map to a point of the screen layer (the mapping is
// affine: three points of it are inverted).
PVec2 LayerToScreen(PLevelScreens& screens, float x, float y) {
  PVec3 o{}, u{}, v{};
  EXPECT_EQ(screens.ScreenToLayer(PVec2{0.0f, 0.0f}, o), 1);
  EXPECT_EQ(screens.ScreenToLayer(PVec2{100.0f, 0.0f}, u), 1);
  EXPECT_EQ(screens.ScreenToLayer(PVec2{0.0f, 100.0f}, v), 1);
  const float ax = (u.x - o.x) / 100.0f, ay = (u.y - o.y) / 100.0f;
  const float bx = (v.x - o.x) / 100.0f, by = (v.y - o.y) / 100.0f;
  const float det = ax * by - bx * ay;
  const float dx = x - o.x, dy = y - o.y;
  return PVec2{(dx * by - bx * dy) / det, (ax * dy - dx * ay) / det};
}

// The city in touch input mode, as a player with a touch screen meets it: strokes of the touch
// master reach the menu's items at their screen points, a taken press marks the controller's
// input consumed, and the slider's own frame step (from the screen pass) turns a tap into its
// value.
TEST_F(MenuScreenPictureTest, TouchStrokesReachTheCityMenusItemsAtTheirScreenPoints) {
  // The process-wide touch master, or one of the test's while there is none.
  std::unique_ptr<PTouchMaster> own;
  if (GetTouchMaster() == nullptr) {
    own = std::make_unique<PTouchMaster>();
  }
  PTouchMaster& touch = *GetTouchMaster();
  GetControllerMaster()->SetInputControls(PControllerMaster::kTouch);
  PLevel* level = LoadCityShowingItsMenu();
  ASSERT_NE(level, nullptr);
  auto* cityCamera = dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"));
  ASSERT_NE(cityCamera, nullptr);
  GetCameraMaster()->SetCurrentCamera(dynamic_cast<PCamera*>(cityCamera->GetShape()), 1);
  PMenuHelper* helper = GetLevelMenuHelper();
  ASSERT_NE(helper, nullptr);
  PMenu* menu = helper->GetMenuByName(citygen::kCityMenu);
  ASSERT_NE(menu, nullptr);
  auto frames = [&](int count) {
    for (int frame = 0; frame < count; ++frame) {
      level->FrameMove(0.02f);
      Render(level, "cityTouch.png");
    }
  };
  frames(20);
  PLevelScreens* screens = level->GetLevelScreens();
  ASSERT_NE(screens, nullptr);
  PVec3 centre{};
  ASSERT_EQ(screens->ScreenToLayer(PVec2{kWidth * 0.5f, kHeight * 0.5f}, centre), 1);
  EXPECT_NEAR(centre.x, 0.0f, 0.01f) << "the screen's centre is the layer's origin";
  EXPECT_NEAR(centre.y, 0.0f, 0.01f);
  EXPECT_EQ(centre.z, 0.0f);

  // The menu cursor by the controller it reads.
  PController* active = GetControllerMaster()->GetActiveController();
  ASSERT_EQ(screens->GetMenuCursorCount(), 1);
  EXPECT_EQ(screens->GetMenuCursorByController(active), screens->GetMenuCursor(0));
  auto* cursor = dynamic_cast<PMenuCursor*>(screens->GetMenuCursor(0));
  ASSERT_NE(cursor, nullptr);
  PController second;
  PController* other = &second;
  EXPECT_EQ(screens->GetMenuCursorByController(other), nullptr);
  cursor->SetController(1, other);
  EXPECT_EQ(screens->GetMenuCursorByController(other), cursor);
  EXPECT_EQ(screens->GetMenuCursorByController(active), nullptr);
  cursor->SetController(0, active);

  // "Play": down on it holds it pressed, up sends its event; the taker marks the input.
  PMenuItem* container = menu->GetItemContainer();
  auto* play = dynamic_cast<PMenuItemButton*>(container->Get(0));
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->IsInTouchMaster()) << "buttons join in touch input mode";
  NameListener heard;
  PressTaker taker;
  play->RegisterEventListener(&heard);
  play->RegisterEventIdListener(eButtonPressed, &taker);
  const PVec2 onPlay = LayerToScreen(*screens, 0.3f, citygen::GetMenuButtons()[0].y);
  touch.AddStroke(new PTouchStroke(4, onPlay.x, onPlay.y, 0.0f, 0));
  EXPECT_EQ(play->GetTouchId(), 4);
  EXPECT_EQ(play->GetStateIndex(), PMenuItem::PRESSED);
  EXPECT_EQ(taker.taken, 1) << "the item's own 190003 on entering PRESSED";
  EXPECT_EQ(active->GetInputConsumed(), 0) << "no press yet";
  touch.EndStroke(4);
  EXPECT_EQ(heard.last, "play");
  EXPECT_EQ(taker.taken, 2);
  // The item's own one on entering PRESSED (empty), then the button's command on release.
  EXPECT_EQ(taker.texts, (std::vector<std::string>{"", "play"}));
  EXPECT_EQ(active->GetInputConsumed(), 1) << "a listener took the press";
  active->Update(0.02f);
  EXPECT_EQ(active->GetInputConsumed(), 0) << "for one frame";
  // A stroke between the buttons goes to nobody's button.
  const PVec2 between = LayerToScreen(*screens, 0.3f, -0.3f);
  touch.AddStroke(new PTouchStroke(5, between.x, between.y, 0.0f, 0));
  EXPECT_EQ(play->GetTouchId(), -1);
  touch.EndStroke(5);
  EXPECT_EQ(taker.taken, 2);
  play->DeregisterEventListener(&heard);
  play->DeregisterEventIdListener(eButtonPressed, &taker);

  // The slider: a tap three quarters along its bar, and the level's frames do the rest.
  auto* slider = dynamic_cast<PMenuItemSlider*>(container->Get(3));
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->IsInTouchMaster());
  const PVec2 tap =
      LayerToScreen(*screens, citygen::kSliderHalfWidth * 0.5f, citygen::kCitySliderY);
  touch.AddStroke(new PTouchStroke(6, tap.x, tap.y, 0.0f, 0));
  EXPECT_EQ(slider->GetTouchId(), 6);
  frames(1);
  touch.EndStroke(6);
  frames(2);
  EXPECT_NEAR(slider->GetValue(), 75.0f, 1.0f);
}

// The yes/no dialog that leaves to the map: an empty message key shows nothing; shown, it sets
// the game state's force-map-mode flag.
TEST_F(CityScreenTest, TheExitDialogSetsTheForceMapModeFlagOnlyWhenShown) {
  PGameStateBase state;
  GetGlobalMainGroup()->SetGameState(&state);
  Recorder target;
  ASSERT_EQ(m_helper->ShowDialogMenuAndExit("", "", &target, "yes", "no"), 0)
      << "an empty message key shows nothing";
  EXPECT_EQ(state.GetForceMapMode(), 0);
  EXPECT_EQ(m_helper->GetCurrentMenu(), m_menu);
  ASSERT_EQ(m_helper->ShowDialogMenuAndExit("/global/quitDialog/title", "/global/quitDialog/text",
                                            &target, "yes", "no"),
            1);
  EXPECT_EQ(state.GetForceMapMode(), 1);
  PMenuHint& hint = m_helper->GetHintMenu();
  EXPECT_EQ(m_helper->IsHintMenuActive(), 1);
  EXPECT_EQ(hint.GetButton(2), hint.GetCurrentItem()) << "no is highlighted";
  GetGlobalMainGroup()->SetGameState(nullptr);
}

}  // namespace

namespace {

// A dialog drawn headless over the city with the game's fonts: its title and message lines
// show (light glyphs, the texts' material colour, on the navy panel) from the line's left end
// at the heights the dialog's layout gives them, and the panel stays plain between the
// message and the buttons and past the message's end. The texts find their font and colour in
// the content as it ships.
TEST_F(CityWithGameFontsTest, TheDialogsTextShowsWhereItsLayoutPutsIt) {
  PMenuHint& hint = m_helper->GetHintMenu();
  ASSERT_NE(hint.GetHeadText(), nullptr);
  ASSERT_NE(hint.GetMessageText(), nullptr);
  EXPECT_STRNE(hint.GetHeadText()->GetFontName(), "") << "a font from the text master";
  Recorder target;
  ASSERT_EQ(m_helper->ShowDialogMenuWithTexts("Quit game", "Do you really want to quit?", &target,
                                              "yes", "no", m_menu, "", "Yes", "No"),
            1);
  Frames(10);
  const std::vector<uint8_t> rgba = Render(m_level, "cityDialogText.png");
  RwCamera* rw = GetLevelContents().GetScreenCamera(*m_level)->GetRwCamera();
  // Glyph pixels (light, unlike the panel's navy) on screen inside the box.
  auto glyphs = [&](float x0, float x1, float y0, float y1) {
    int count = 0;
    for (float y = y0; y <= y1; y += 0.005f) {
      for (float x = x0; x <= x1; x += 0.005f) {
        const auto c = ColourAt(rw, rgba, x, y, citygen::kDialogDepth);
        count += c[0] > 150 && c[1] > 150 ? 1 : 0;
      }
    }
    return count;
  };
  const float h = citygen::kDialogTextHalfHeight;
  const float x0 = citygen::kDialogTextX;
  const float my = citygen::kDialogMessageY, hy = citygen::kDialogHeadY;
  EXPECT_GT(glyphs(x0, x0 + 1.6f, my - h, my + h), 10) << "the message";
  EXPECT_GT(glyphs(x0, x0 + 0.8f, hy - h, hy + h), 10) << "the title";
  EXPECT_EQ(glyphs(x0 + 2.4f, x0 + 3.2f, my - h, my + h), 0) << "past the message's end";
  const float band = (my + citygen::kDialogButtonY) * 0.5f;
  EXPECT_EQ(glyphs(x0, x0 + 3.2f, band - 0.03f, band + 0.03f), 0)
      << "between the message and the buttons";
  EXPECT_EQ(glyphs(x0, x0 + 3.2f, (my + hy) * 0.5f - 0.03f, (my + hy) * 0.5f + 0.03f), 0)
      << "between the title and the message";
}

// The helper's own pass over the city: the help line (yellow, centred) and the legend row
// (white) near the bottom; a shown warning leaves both out, and without help or legend
// nothing of them is drawn.
TEST_F(CityScreenTest, TheHelperDrawsItsHelpAndLegendLinesUnlessAWarningShows) {
  const std::string root = GetDataRootPath();
  ASSERT_TRUE(SetDataRootPath((std::string(KORVANTA_BUILD_DIR) + "/game/Data/").c_str()));
  GetTextMaster()->LoadFonts();
  ASSERT_TRUE(SetDataRootPath(root.c_str()));
  ASSERT_TRUE(GetTextMaster()->HasFonts());
  m_helper->GetHelpLineText()->SetFontName("eurostyle");
  m_helper->GetLegendText()->SetFontName("eurostyle");
  PStringArray legend;
  legend.Add("Enter select");
  legend.Add("Esc back");
  auto draw = [&](const char* file) {
    m_helper->RenderMenus(nullptr, 1);
    std::vector<uint8_t> rgba = ReadColours();
    WritePicture(rgba, file);
    return rgba;
  };
  // Pixels of a colour in a band of the helper camera's plane z = 0.
  auto count = [&](const std::vector<uint8_t>& rgba, float y0, float y1, bool yellow) {
    RwCamera* rw = m_helper->GetMenuCamera()->GetRwCamera();
    int n = 0;
    for (float y = y0; y <= y1; y += 0.005f) {
      for (float x = -1.2f; x <= 1.2f; x += 0.005f) {
        const auto c = ColourAt(rw, rgba, x, y);
        const bool light = c[0] > 150 && c[1] > 150;
        n += light && (yellow ? c[2] < 130 : c[2] > 150) ? 1 : 0;
      }
    }
    return n;
  };
  const float legendY = PMenuHelper::kLegendLineHeight;
  const float helpY = legendY + PMenuHelper::kHelpAboveLegend;
  m_helper->ClearLegendSource();  // the city menu's own legend
  m_helper->HideHelp();
  std::vector<uint8_t> none = draw("menuLinesNone.png");
  ASSERT_NE(m_helper->GetMenuCamera(), nullptr) << "made on first use";
  EXPECT_EQ(count(none, helpY - 0.05f, helpY + 0.05f, true), 0);
  EXPECT_EQ(count(none, legendY - 0.05f, legendY + 0.05f, false), 0);

  m_helper->ShowHelp("Pick a district");
  m_helper->SetLegendSource(&legend);
  std::vector<uint8_t> lines = draw("menuLines.png");
  EXPECT_GT(count(lines, helpY - 0.05f, helpY + 0.05f, true), 5) << "the help line";
  EXPECT_GT(count(lines, legendY - 0.05f, legendY + 0.05f, false), 5) << "the legend";
  EXPECT_EQ(count(lines, 0.2f, 0.4f, true) + count(lines, 0.2f, 0.4f, false), 0)
      << "nothing of them higher up";

  // The warning panel of the screen layer, with its icon.
  PMenuWarning& warning = m_helper->GetWarning(0);
  ASSERT_EQ(warning.IsPanelInitialized(), 1) << "the level character menuWarning";
  ASSERT_NE(warning.GetIconSwitch(), nullptr);
  m_helper->ShowWarningTimed("Saving", "Do not switch off.", 0.0f, "save");
  EXPECT_STREQ(warning.GetMessageText()->GetText(), "Do not switch off.");
  EXPECT_EQ(warning.GetIconSwitch()->GetWhich(), 1) << "the icon save";
  std::vector<uint8_t> warned = draw("menuLinesWarning.png");
  EXPECT_EQ(count(warned, helpY - 0.05f, helpY + 0.05f, true), 0) << "a warning hides them";
  // Its background: every shape of the panel in the render-pass mask draws while the
  // character shows, the icon switch's unselected child does not, and the character is hidden
  // again after.
  auto* character = dynamic_cast<PCharacter*>(warning.GetIconSwitch()->GetParentGroup());
  ASSERT_NE(character, nullptr);
  POCharRef* charRef = character->GetCharRef();
  ASSERT_NE(charRef, nullptr);
  struct Drawn : IShapeRenderCallback {
    bool PreRender(PShape* shape) override {
      names.insert(shape->GetName());
      hidden += charRef->GetVisible() == 0 ? 1 : 0;
      return false;
    }
    POCharRef* charRef = nullptr;
    std::set<std::string> names;
    int hidden = 0;
  } drawn;
  drawn.charRef = charRef;
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    shapes.Get(i)->SetRenderCallback(&drawn);
  }
  warning.RenderBackground(m_helper->GetMenuCamera());
  EXPECT_EQ(drawn.names, (std::set<std::string>{"panelShape", "saveShape"}));
  EXPECT_EQ(drawn.hidden, 0) << "shown while it draws";
  EXPECT_EQ(charRef->GetVisible(), 0) << "hidden after";
  drawn.names.clear();
  warning.SetIcon("none");
  warning.RenderBackground(m_helper->GetMenuCamera());
  EXPECT_EQ(drawn.names, (std::set<std::string>{"panelShape"})) << "the icon none";
  for (int i = 0; i < shapes.GetCount(); ++i) {
    shapes.Get(i)->SetRenderCallback(nullptr);
  }
  m_helper->HideWarning();
  m_helper->ClearLegendSource();
  GetTextMaster()->FinalCleanupFonts();
}

}  // namespace

namespace {

// The warning panel in the helper's own pass over the city, with the game's fonts: the maroon
// panel, its title and message lines and the selected icon where the panel's layout puts them
// for the helper's camera, the cleared image past the panel's edges; the icon "none" leaves
// the panel plain there, and a hidden warning leaves nothing of it.
TEST_F(CityWithGameFontsTest, TheWarningPanelShowsWhereItsLayoutPutsIt) {
  PMenuWarning& warning = m_helper->GetWarning(0);
  ASSERT_EQ(warning.IsPanelInitialized(), 1);
  ASSERT_NE(warning.GetMessageText(), nullptr);
  EXPECT_STRNE(warning.GetMessageText()->GetFontName(), "") << "a font from the text master";
  m_helper->ShowWarningTimed("Saving", "Do not switch off.", 0.0f, "save");
  auto draw = [&](const char* file) {
    m_helper->RenderMenus(nullptr, 1);
    std::vector<uint8_t> rgba = ReadColours();
    WritePicture(rgba, file);
    return rgba;
  };
  std::vector<uint8_t> rgba = draw("cityWarning.png");
  ASSERT_NE(m_helper->GetMenuCamera(), nullptr);
  RwCamera* rw = m_helper->GetMenuCamera()->GetRwCamera();
  using namespace citygen;
  const float panelZ = kWarningDepth - 0.1f, frontZ = kWarningDepth + 0.05f;
  auto isPanel = [](const std::array<int, 3>& c) {
    return c[0] > 90 && c[0] < 160 && c[1] < 60 && c[2] < 60;
  };
  auto isCleared = [](const std::array<int, 3>& c) { return c[0] >= 0 && c[0] + c[1] + c[2] < 30; };
  const float inX = kWarningHalfWidth - 0.1f, inY = kWarningHalfHeight - 0.05f;
  for (const auto& [x, y] : {std::pair{0.0f, -0.3f}, std::pair{-inX, inY}, std::pair{inX, -inY}}) {
    EXPECT_TRUE(isPanel(ColourAt(rw, rgba, x, y, panelZ))) << x << ", " << y;
  }
  EXPECT_TRUE(isCleared(ColourAt(rw, rgba, 0.0f, kWarningHalfHeight + 0.08f, panelZ)))
      << "above the panel";
  EXPECT_TRUE(isCleared(ColourAt(rw, rgba, kWarningHalfWidth + 0.05f, 0.0f, panelZ)))
      << "beside the panel";
  EXPECT_TRUE(IsHighlightedLook(ColourAt(rw, rgba, kWarningIconX, kWarningIconY, frontZ)))
      << "the icon save";
  // Glyph pixels (light, unlike the maroon) inside a box of the texts' plane.
  auto glyphs = [&](const std::vector<uint8_t>& image, float x0, float x1, float y0, float y1) {
    int count = 0;
    for (float y = y0; y <= y1; y += 0.005f) {
      for (float x = x0; x <= x1; x += 0.005f) {
        const auto c = ColourAt(rw, image, x, y, frontZ);
        count += c[0] > 150 && c[1] > 150 ? 1 : 0;
      }
    }
    return count;
  };
  const float h = kDialogTextHalfHeight;
  const float x0 = kWarningTextX;
  EXPECT_GT(glyphs(rgba, x0, x0 + 1.2f, kWarningMessageY - h, kWarningMessageY + h), 10)
      << "the message";
  EXPECT_GT(glyphs(rgba, x0, x0 + 0.6f, kWarningHeadY - h, kWarningHeadY + h), 10) << "the title";
  const float between = (kWarningHeadY + kWarningMessageY) * 0.5f;
  EXPECT_EQ(glyphs(rgba, x0, x0 + 1.2f, between - 0.02f, between + 0.02f), 0)
      << "between the title and the message";

  m_helper->SetWarningIcon("none");
  rgba = draw("cityWarningNoIcon.png");
  EXPECT_TRUE(isPanel(ColourAt(rw, rgba, kWarningIconX, kWarningIconY, frontZ))) << "no icon";
  m_helper->HideWarning();
  rgba = draw("cityWarningHidden.png");
  EXPECT_TRUE(isCleared(ColourAt(rw, rgba, 0.0f, -0.3f, panelZ))) << "hidden";
}

}  // namespace
