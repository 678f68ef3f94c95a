// The menu character's show and hide transitions and their events, and the level location's
// list of menu characters.
#include <gtest/gtest.h>

#include <vector>

#include "engine/PEventTypes.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"

namespace {

// Records the menu events it hears.
class MenuEventLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (groupId == eMenuEvent::kGroupId) {
      ids.push_back(eventId);
    }
    return PDNode::OnEvent(groupId, eventId, sender, parameter);
  }
  std::vector<int> ids;
};

class MenuCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  void Init() {
    m_menu->PreInitOnce(m_character);
    m_menu->InitOnce(m_character);
    m_menu->PostInitOnce(m_character);
  }

  PGameState* m_state = nullptr;
  PCharacter* m_character = nullptr;
  POCharRef* m_charRef = nullptr;
  PMenuCharacter* m_menu = nullptr;
  MenuEventLog m_log;
};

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
  m_menu->FrameMove(0.15f);
  EXPECT_NEAR(m_charRef->GetFadeAwayFactor(), 0.5f, 1e-4f);
  m_menu->Enable();  // showing already: nothing
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);

  // Hiding during the fade-in starts from the factor reached.
  m_menu->Disable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_NEAR(m_charRef->GetFadeAwayFactor(), 0.5f, 1e-4f);
  m_menu->Enable();  // showing again starts fully faded
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 1.0f);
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
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown, kShown, kHidden}))
      << "shown on each TRANSITION_IN, not again on ENABLED";
}

TEST_F(MenuCharacterTest, WithNoFadeTimeEnableReachesEnabledInOneCallWithOneShownEvent) {
  Init();
  m_menu->SetFadeTime(0.0f);
  m_menu->SetActive(true);
  m_menu->Enable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown}));
  m_menu->Disable();
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_log.ids, (std::vector<int>{kShown, kHidden}));
}

TEST_F(MenuCharacterTest, EnableWhileInactiveIsRememberedForTheActivation) {
  Init();
  m_menu->Enable();
  EXPECT_EQ(m_menu->GetActivatedStateIndex(), PMenuCharacter::TRANSITION_IN);
  EXPECT_TRUE(m_log.ids.empty());
  m_menu->SetActive(true);
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
}

TEST_F(MenuCharacterTest, TheLevelLocationActivatesItsMenuCharactersOnceAndFindsThemByExactType) {
  auto* location = PLevelLocation::CreateNamed("flow");
  location->SetNodeState(PNode::kInitialized);  // as after the level's passes
  Init();                                       // registers with the location
  ASSERT_EQ(location->GetMenuCharacterCount(), 1);
  EXPECT_EQ(location->GetMenuCharacterByType(PMenuCharacter::s_typeId), m_menu);
  EXPECT_EQ(location->GetMenuCharacterByType(PLevelLocation::s_typeId), nullptr);
  m_menu->Enable();
  location->SetActive(true);
  EXPECT_TRUE(m_menu->GetActive());
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::TRANSITION_IN);
  m_menu->FrameMove(1.0f);
  location->SetActive(true);  // already active: the menus are not activated again
  EXPECT_EQ(m_menu->GetStateIndex(), PMenuCharacter::ENABLED);

  PMenuCharacter* stranger = PMenuCharacter::CreateNamed("stranger");
  location->RemoveMenuCharacter(stranger);
  EXPECT_EQ(location->GetMenuCharacterCount(), 1);
  delete stranger;
  location->RemoveMenuCharacter(m_menu);
  EXPECT_EQ(location->GetMenuCharacterCount(), 0);
  location->FinalCleanup();
  delete location;
}

}  // namespace
