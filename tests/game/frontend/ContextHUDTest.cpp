// The context HUD over a screen layer of hand-built characters: its 14 buttons adopted from
// the char refs it made, their column between the anchors, the visibility rules of the level
// location's states, the texts and icons from the providers, and activation after the physics
// step.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "TypedMenu.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/frontend/PContextHUD.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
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
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace contexthudtest {

namespace fs = std::filesystem;

// Button 3 is the one whose marker is read back: "[T]" goes in front of the provider's text, so
// the text "Ada" shows as "[T] Ada".
const char* kTexts = R"(<texts><global><contextHUD>
  <markerText3>[T]</markerText3><markerText4>[Right click]</markerText4>
</contextHUD></global></texts>)";

// A location of 15 numbered states: 13 and 14 are the action location's placement and control.
class FlowLocation : public PLevelLocation {
 public:
  FlowLocation() {
    for (int i = 0; i < 15; ++i) {
      AddState(("state" + std::to_string(i)).c_str());
    }
  }
};

// A provider that records its activations.
class Provider : public IContextOption {
 public:
  // The getters read the fields afresh at each call, so a test changes what the provider offers by
  // assigning a field and then running a physics step.
  PString GetContextIcon(int button) override { return icon.c_str(); }
  void GetContextText(int button, PString& out) override { out = text.c_str(); }
  bool IsContextEnabled(int button) override { return enabled; }
  bool IsContextOffered(int button) override { return offered; }
  // The button index is stored rather than a count, so one comparison with {4} proves both that
  // the right button was passed and that it was passed exactly once.
  void ActivateContext(int button) override { activated.push_back(button); }

  std::string icon;
  std::string text = "do it";
  bool enabled = true;
  bool offered = true;
  std::vector<int> activated;
};

class ContextHUDTest : public ::testing::Test {
 protected:
  // The order matters here: data root and texts first, then game state and location, then the
  // layer with the HUD, and last the button characters, which hang on the char refs the HUD has
  // made by then. A test starts with the buttons adopted, no provider set and the location in the
  // placement state.
  void SetUp() override {
    RegisterGameTypesOnce();
    SetDataRootPath((m_game + "/Data/").c_str());
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    GetSettings()->SetGamePause(0);
    m_state = PGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_location = new FlowLocation;
    // Nothing registers the location explicitly; this checks that constructing it made it the
    // current one, which the state changes in the tests rely on.
    ASSERT_EQ(GetLevelLocation(), m_location);
    m_location->SetStateIndex(PContextHUD::kPlacementState);
    m_controller = GetControllerMaster()->GetActiveController();
    ASSERT_NE(m_controller, nullptr);
    m_controller->Reset();

    m_layer = PGroup::CreateNamed("screens");
    PCharacter* character = AddCharacter("contextHUDRef");
    // The two mouse anchors differ by 0.75 - 1.0 = -0.25 in y, so this column runs downwards in
    // steps of 0.25. The touch anchors below differ by +0.5, so that column runs upwards, and the
    // two layouts cannot be mistaken for each other.
    m_start = AddObject(character, PContextHUD::kStartAnchor, PVec3{2.0f, 1.0f, 0.0f});
    AddObject(character, PContextHUD::kEndAnchor, PVec3{2.0f, 0.75f, 0.0f});
    AddObject(character, PContextHUD::kStartAnchorTouch, PVec3{-1.0f, 0.0f, 0.0f});
    AddObject(character, PContextHUD::kEndAnchorTouch, PVec3{-1.0f, 0.5f, 0.0f});
    m_hud = PContextHUD::CreateNamed("contextHUDMenu");
    character->AddChild(m_hud);
    m_location->AddMenuCharacter(m_hud);
    m_hud->PreInitOnce(character);
    m_hud->InitOnce(character);
    m_hud->PostInitOnce(character);
    m_hud->SetActive(true);
    // The buttons' characters, as the level's character list would load them.
    for (int i = 0; i < PContextHUD::kButtonCount; ++i) {
      // The HUD's char refs are looked up in the screen layer, beside the HUD's own char ref and
      // not under its character. The names run from "contextHudOption0" to the last index below
      // kButtonCount.
      auto* charRef =
          dynamic_cast<POCharRef*>(m_layer->GetChildByName(Name("contextHudOption", i).c_str()));
      ASSERT_NE(charRef, nullptr) << i;
      EXPECT_STREQ(charRef->GetCharFileName(), PContextHUD::kOptionCharacter);
      AddButtonCharacter(charRef);
    }
    ASSERT_EQ(m_hud->GetOptionButton(0), nullptr) << "adopted once its character is there";
    // The HUD finds the new characters during a frame, so one frame has to pass before
    // GetOptionButton returns a button.
    Frame();
  }
  // Cleanup runs from users to owners: the characters are cleaned up and the HUD leaves the
  // location while its nodes still exist, then the layer is deleted, then the location. The game
  // state is detached from the main group before it is deleted, so the group is not left with a
  // dangling pointer.
  void TearDown() override {
    for (PCharacter* character : m_characters) {
      character->FinalCleanup();
    }
    m_location->RemoveMenuCharacter(m_hud);
    m_hud->FinalCleanup();
    delete m_layer;  // the char refs and their characters
    delete m_location;
    GetGlobalMainGroup()->SetGameState(nullptr);
    delete m_state;
    m_controller->Reset();
    // The anchor test switches to touch input; the settings outlive the fixture, so the value is
    // put back for the tests that follow.
    GetSettings()->SetInputControls(1);
    GetSettings()->SetGamePause(0);
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
  }

  static std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }
  // Without a parent the object goes directly under the character; the icons pass the switch as
  // parent so that they become its entries.
  static PObject* AddObject(PGroup* character, const char* name, const PVec3& at,
                            PObject* parent = nullptr) {
    PObject* object = PObject::CreateNamed(name);
    (parent != nullptr ? static_cast<PDNode*>(parent) : character)->AddChild(object);
    object->CreateFrame();
    object->SetPosition(at);
    object->InitOnce(nullptr);
    return object;
  }
  PCharacter* AddCharacter(const char* charRefName) {
    auto* charRef = POCharRef::CreateNamed(charRefName);
    charRef->CreateFrame();
    m_layer->AddChild(charRef);
    return Attach(charRef);
  }
  // The character takes the char ref's name and is noted in m_characters for the cleanup. That
  // list does not own it: deleting the layer frees the char refs together with their characters.
  PCharacter* Attach(POCharRef* charRef) {
    auto* character = new PCharacter;
    character->SetName(charRef->GetName());
    character->AttachCharRef(charRef);
    m_characters.push_back(character);
    return character;
  }
  // "optionSwitch" with the icons "Bomb" and "UFOItem", the texts, the forbidden icon and
  // the text's place without an icon; the button behaviour initialised in it.
  void AddButtonCharacter(POCharRef* charRef) {
    PCharacter* character = Attach(charRef);
    auto* icons = PObjSwitch::CreateNamed("optionSwitch");
    character->AddChild(icons);
    icons->CreateFrame();
    icons->InitOnce(nullptr);
    // The order of adding sets the switch index: "Bomb" is 0 and "UFOItem" is 1, and the icon test
    // compares GetWhich with these positions.
    AddObject(character, "Bomb", PVec3{0.0f, 0.0f, 0.0f}, icons);
    AddObject(character, "UFOItem", PVec3{0.0f, 0.0f, 0.0f}, icons);
    AddObject(character, "buttonText", PVec3{-0.2f, 0.0f, 0.0f})
        ->SetShape(P3DText::CreateNamed("buttonTextShape"));
    // The x of 0.3 here and of 0.05 for "textPosNoOption" are distinct on purpose of the checks:
    // the text's x tells whether the button is laid out with an icon or without one.
    AddObject(character, "itemText", PVec3{0.3f, 0.0f, 0.0f})
        ->SetShape(P3DText::CreateNamed("itemTextShape"));
    AddObject(character, "forbiddenIcon", PVec3{0.0f, 0.0f, 0.0f});
    AddObject(character, "textPosNoOption", PVec3{0.05f, 0.0f, 0.0f});
    auto* button = PContextHUDOption::CreateNamed("contextHUDOptionMenu");
    character->AddChild(button);
    button->PreInitOnce(character);
    button->InitOnce(character);
    button->PostInitOnce(character);
  }

  // One frame: the HUD, the buttons, then the physics step's call to the buttons.
  void Frame(float dt = 0.02f) {
    // The HUD moves first because it adopts the buttons and decides on their visibility; the
    // buttons then react within the same frame. A button not adopted yet is null and is skipped.
    m_hud->FrameMove(dt);
    for (int i = 0; i < PContextHUD::kButtonCount; ++i) {
      if (PContextHUDOption* button = m_hud->GetOptionButton(i)) {
        button->FrameMove(dt);
      }
    }
    PhysicsStep(dt);
  }
  // Kept apart from Frame so that a test can stop between the frame move, which notes a press, and
  // the physics step, which carries it out.
  void PhysicsStep(float dt = 0.02f) {
    for (int i = 0; i < PContextHUD::kButtonCount; ++i) {
      if (PContextHUDOption* button = m_hud->GetOptionButton(i)) {
        button->FrameMovePhysics(dt);
      }
    }
  }
  // An ASSERT cannot be used in a function that returns a value, so a missing button is reported
  // here and the null still goes back to the caller.
  PContextHUDOption* Button(int i) {
    PContextHUDOption* button = m_hud->GetOptionButton(i);
    EXPECT_NE(button, nullptr) << i;
    return button;
  }
  PVec3 At(int i) { return Button(i)->GetRootObject()->GetPosition(); }
  bool Shown(int i) { return Button(i)->IsEnabled() != 0; }
  // Releasing and consuming first clears an older press, so that setting the button to 1 counts as
  // a new one. The button stays held afterwards until a test consumes or resets it.
  void Press(int controllerButton) {
    m_controller->SetButton(controllerButton, 0);
    m_controller->ConsumeButton(controllerButton);
    m_controller->SetButton(controllerButton, 1);
    ASSERT_NE(m_controller->WasButtonPressed(controllerButton), 0);
  }

  std::string m_dir = testenv::FreshDir();
  // The comma expression creates the folder first and then yields its path. Members are
  // initialised in the order of declaration, so m_dir has to stay above m_game, and m_game above
  // m_pack, which opens that folder.
  std::string m_game = (fs::create_directories(m_dir + "/game/Data"), m_dir + "/game");
  testenv::ScopedPack m_pack{m_game};
  PGameState* m_state = nullptr;
  FlowLocation* m_location = nullptr;
  PController* m_controller = nullptr;
  PGroup* m_layer = nullptr;
  PObject* m_start = nullptr;
  PContextHUD* m_hud = nullptr;
  std::vector<PCharacter*> m_characters;
};

void ExpectAt(const PVec3& at, float x, float y) {
  EXPECT_FLOAT_EQ(at.x, x);
  EXPECT_FLOAT_EQ(at.y, y);
}

TEST_F(ContextHUDTest, OffersStandOneAnchorStepApartInButtonOrderAndCloseUpOnWithdrawal) {
  for (int i = 0; i < PContextHUD::kButtonCount; ++i) {
    EXPECT_EQ(Button(i)->GetUseButton(), i);
  }
  EXPECT_NE(m_hud->IsEnabled(), 0) << "shown in the placement state";
  Provider item, leave, steer;
  // The providers are set in the order 12, 4, 0 to show that the column follows the button index
  // and not the order of the calls.
  m_hud->SetButtonOption(12, &steer);
  m_hud->SetButtonOption(4, &leave);
  m_hud->SetButtonOption(0, &item);
  EXPECT_TRUE(Shown(0) && Shown(4) && Shown(12));
  EXPECT_FALSE(Shown(1) || Shown(3) || Shown(13));
  // With a step of -0.25 in y, the offered buttons 0, 4 and 12 take places 0, 1 and 2: 1.0, 0.75
  // and 0.5. Buttons without a provider take no place.
  ExpectAt(At(0), 2.0f, 1.0f);
  ExpectAt(At(4), 2.0f, 0.75f);
  ExpectAt(At(12), 2.0f, 0.5f);  // the column grows past the end anchor

  m_hud->SetButtonOption(0, nullptr);
  EXPECT_FALSE(Shown(0));
  EXPECT_EQ(m_hud->GetButtonOption(0), nullptr);
  ExpectAt(At(4), 2.0f, 1.0f);
  ExpectAt(At(12), 2.0f, 0.75f);
  // A button the HUD lacks only re-arranges.
  m_hud->SetButtonOption(14, &item);
  m_hud->SetButtonOption(-1, &item);
  ExpectAt(At(4), 2.0f, 1.0f);

  // Touch input swaps the anchors and arranges at once (shown while 82 is pressed, hidden
  // with the gameplay cursor away otherwise).
  Press(82);
  GetSettings()->SetInputControls(2);
  EXPECT_NE(m_hud->IsEnabled(), 0);
  // The touch column starts at (-1, 0) and steps by +0.5, so button 4 stands at y 0 and button 12
  // at y 0.5. No frame has run since the switch, which shows that the setting itself triggers the
  // arranging.
  ExpectAt(At(4), -1.0f, 0.0f);
  ExpectAt(At(12), -1.0f, 0.5f);
  m_controller->ConsumeButton(82);
  Frame();
  EXPECT_EQ(m_hud->IsEnabled(), 0);
  EXPECT_FALSE(Shown(4));
}

TEST_F(ContextHUDTest, APressIsCarriedOutOnceAfterThePhysicsStepOfItsFrame) {
  Provider leave, steer;
  m_hud->SetButtonOption(4, &leave);
  m_hud->SetButtonOption(12, &steer);
  Press(81);
  // The frame is played by hand without its physics step, to catch the moment when the press is
  // noted as pending but not yet carried out.
  m_hud->FrameMove(0.02f);
  Button(4)->FrameMove(0.02f);
  EXPECT_TRUE(leave.activated.empty()) << "not during the frame move";
  EXPECT_EQ(Button(4)->GetPendingOption(), &leave);
  PhysicsStep();
  EXPECT_EQ(leave.activated, std::vector<int>{4});
  m_controller->ConsumeButton(81);  // the press is old now
  Frame();
  EXPECT_EQ(leave.activated, std::vector<int>{4}) << "once";

  // Buttons 10-13 have no controller button: nothing triggers them.
  for (int i = 10; i < PContextHUD::kButtonCount; ++i) {
    // This also replaces the provider of button 12, so steer now stands on 10 to 13 while leave
    // stays on 4. The pads held below include 81, which is why only steer is checked afterwards.
    m_hud->SetButtonOption(i, &steer);
  }
  for (int pad = 0; pad < 100; ++pad) {
    m_controller->SetButton(pad, 1);
  }
  Frame();
  EXPECT_TRUE(steer.activated.empty());
  EXPECT_FALSE(Button(13)->IsUseButtonPressed());
}

TEST_F(ContextHUDTest, AProviderGoneBeforeThePhysicsStepIsNotCalled) {
  auto gone = std::make_unique<Provider>();
  m_hud->SetButtonOption(4, gone.get());
  Press(81);
  m_hud->FrameMove(0.02f);
  Button(4)->FrameMove(0.02f);
  ASSERT_NE(Button(4)->GetPendingOption(), nullptr);
  // The provider dies between the press and the physics step. Both the button's pending option and
  // the HUD's option must read null from then on, without anybody having withdrawn the offer.
  gone.reset();
  EXPECT_EQ(Button(4)->GetPendingOption(), nullptr);
  EXPECT_EQ(m_hud->GetButtonOption(4), nullptr);
  PhysicsStep();  // no call into the freed provider (the sanitizer build would see it)
  EXPECT_FALSE(Shown(4));
}

TEST_F(ContextHUDTest, TheButtonShowsMarkerTextIconAndForbiddenIconOfItsProvider) {
  Provider info;
  info.text = "Ada";
  info.icon = "Bomb";
  info.enabled = false;
  m_hud->SetButtonOption(3, &info);
  PContextHUDOption* button = Button(3);
  ASSERT_NE(button->GetItemText(), nullptr);
  EXPECT_STREQ(button->GetItemText()->GetText(), "[T] Ada");
  EXPECT_STREQ(button->GetButtonText()->GetText(), "");
  EXPECT_EQ(button->GetForbiddenIcon()->GetVisible(), 1) << "offered but not usable";
  EXPECT_EQ(button->GetOptionSwitch()->GetWhich(), 0);
  // A missing text object yields -1, which fails the comparison instead of crashing the test. The
  // expected 0.3 is the place of "itemText", used because the icon "Bomb" was found.
  EXPECT_FLOAT_EQ(
      button->GetItemText()->GetTextObject() != nullptr
          ? static_cast<PObject*>(button->GetItemText()->GetTextObject())->GetPosition().x
          : -1.0f,
      0.3f);
  // Still triggered: the provider decides.
  Press(90);
  Frame();
  // The provider is called although enabled is false: that flag brings up the forbidden icon but
  // does not block the press.
  EXPECT_EQ(info.activated, std::vector<int>{3});

  // The provider's changes show after the next physics step; an unknown icon shows none.
  info.icon = "NoSuchIcon";
  info.enabled = true;
  info.text = "Bo";
  PhysicsStep();
  EXPECT_STREQ(button->GetItemText()->GetText(), "[T] Bo");
  EXPECT_EQ(button->GetForbiddenIcon()->GetVisible(), 0);
  EXPECT_EQ(button->GetOptionSwitch()->GetWhich(), -1);
  EXPECT_FLOAT_EQ(static_cast<PObject*>(button->GetItemText()->GetTextObject())->GetPosition().x,
                  0.05f);
  // Not offered any more: hidden.
  info.offered = false;
  PhysicsStep();
  EXPECT_FALSE(Shown(3));
}

TEST_F(ContextHUDTest, HiddenOutsidePlacementAndControlUnderTheRadialMenuAndThePause) {
  Provider item;
  m_hud->SetButtonOption(0, &item);
  struct SCase {
    int state;
    bool paused;
    bool radial;
    bool shown;
  } cases[] = {{13, false, false, true}, {14, false, false, true}, {12, false, false, false},
               {1, false, false, false}, {13, true, false, false}, {14, false, true, false}};
  TypedMenu radial("PRadialMenuHUD");
  // The radial menu is a local object registered with the location, so it must be removed again
  // before the test returns.
  m_location->AddMenuCharacter(&radial);
  radial.SetActive(true);
  // State, pause and radial menu are set anew for each case, so nothing carries over. The last two
  // cases use states that would show the HUD, which leaves the pause or the radial menu as the
  // sole reason for hiding it.
  for (const SCase& c : cases) {
    m_location->SetStateIndex(c.state);
    GetSettings()->SetGamePause(c.paused ? 1 : 0);
    if (c.radial) {
      radial.Enable();
    } else {
      radial.Disable();
    }
    Frame();
    EXPECT_EQ(m_hud->IsEnabled() != 0, c.shown) << c.state << c.paused << c.radial;
    EXPECT_EQ(Shown(0), c.shown) << "the buttons follow the HUD";
  }
  m_location->RemoveMenuCharacter(&radial);
  radial.FinalCleanup();
}

}  // namespace contexthudtest
