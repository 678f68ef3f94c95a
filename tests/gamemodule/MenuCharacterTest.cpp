// The menu character's show and hide transitions, its events to the level location and its
// registration there.
#include <gtest/gtest.h>

#include <vector>

#include "GameStateFixture.h"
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
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter*) override {
    if (groupId == PMenuCharacter::kMenuEventGroup) {
      events.push_back(eventId);
    }
    return 0;
  }
  std::vector<int> events;
};

// A menu subclass, to find by its own type.
class HudCharacter : public PMenuCharacter {};

using E = std::vector<int>;
constexpr int kShown = PMenuCharacter::kEventEnabled;
constexpr int kHidden = PMenuCharacter::kEventDisabled;

class MenuCharacterTest : public GameStateFixture {
 protected:
  void SetUp() override {
    GameStateFixture::SetUp();
    m_charRef = new POCharRef;
    m_charRef->SetName("hud");
    m_character = new PCharacter;  // the char ref's, deleted with it
    m_character->SetName("hudCharacter");
    m_character->AttachCharRef(m_charRef);
  }
  void TearDown() override {
    m_menu.FinalCleanup();
    delete m_charRef;
    GameStateFixture::TearDown();
  }
  // The passes a loaded menu character gets, with the log listening to its menu events.
  void Init(PMenuCharacter& menu) {
    menu.RegisterEventGroupListener(PMenuCharacter::kMenuEventGroup, &m_log);
    menu.PreInitOnce(m_character);
    menu.InitOnce(m_character);
    menu.PostInitOnce(m_character);
  }
  int State() const { return m_menu.GetStateIndex(); }

  PCharacter* m_character = nullptr;
  POCharRef* m_charRef = nullptr;
  PMenuCharacter m_menu;
  MenuEventLog m_log;
};

TEST_F(MenuCharacterTest, FadesInAndOutThroughItsTransitionsWithOneEventEach) {
  Init(m_menu);
  m_menu.SetActive(true);
  EXPECT_EQ(State(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_log.events, E{}) << "a first DISABLED is not announced";
  EXPECT_FALSE(m_menu.IsShowing());

  m_menu.Enable();
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_IN);
  EXPECT_EQ(m_log.events, E{kShown});
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 1.0f);
  m_menu.FrameMove(0.15f);
  EXPECT_NEAR(m_charRef->GetFadeAwayFactor(), 0.5f, 1e-5f);
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_IN);
  m_menu.Enable();  // already showing: nothing
  m_menu.FrameMove(0.2f);
  EXPECT_EQ(State(), PMenuCharacter::ENABLED);
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 0.0f);
  EXPECT_EQ(m_log.events, E{kShown}) << "ENABLED after TRANSITION_IN throws no second event";
  EXPECT_TRUE(m_menu.IsEnabled());

  m_menu.Disable();
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_OUT);
  m_menu.FrameMove(0.15f);
  // Shown again halfway: back in from the current factor.
  m_menu.Enable();
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_IN);
  m_menu.Disable();
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_OUT);
  m_menu.FrameMove(1.0f);
  EXPECT_EQ(State(), PMenuCharacter::DISABLED);
  EXPECT_FLOAT_EQ(m_charRef->GetFadeAwayFactor(), 1.0f);
  EXPECT_EQ(m_log.events, (E{kShown, kShown, kHidden}));
  EXPECT_EQ(m_charRef->GetVisible(), 0);
}

TEST_F(MenuCharacterTest, FadeTimeZeroShowsAndHidesWithinOneCall) {
  Init(m_menu);
  m_menu.SetFadeTime(0.0f);
  m_menu.SetActive(true);
  m_menu.Enable();
  EXPECT_EQ(State(), PMenuCharacter::ENABLED);
  EXPECT_EQ(m_log.events, E{kShown});
  EXPECT_EQ(m_charRef->GetVisible(), 1);
  m_menu.Disable();
  EXPECT_EQ(State(), PMenuCharacter::DISABLED);
  EXPECT_EQ(m_log.events, (E{kShown, kHidden}));
}

TEST_F(MenuCharacterTest, EnableWhileInactiveShowsAtActivation) {
  Init(m_menu);
  m_menu.Enable();
  EXPECT_EQ(m_menu.GetState(), nullptr);
  EXPECT_EQ(m_log.events, E{});
  m_menu.SetActive(true);
  EXPECT_EQ(State(), PMenuCharacter::TRANSITION_IN);
  EXPECT_EQ(m_log.events, E{kShown});
}

TEST_F(MenuCharacterTest, TheLevelLocationRegistersActivatesAndHearsItsMenus) {
  PLevelLocation location;
  Init(m_menu);
  HudCharacter hud;
  hud.PreInitOnce(m_character);
  hud.InitOnce(m_character);
  ASSERT_EQ(location.GetMenuCharacters().GetCount(), 2);
  EXPECT_TRUE(m_menu.HasEventGroupListener(PMenuCharacter::kMenuEventGroup, &location));
  EXPECT_FALSE(m_menu.GetActive()) << "owned menus wait for the level location";

  location.InitOnce(nullptr);
  location.SetActive(true);
  EXPECT_TRUE(m_menu.GetActive());
  EXPECT_TRUE(hud.GetActive());
  EXPECT_TRUE(m_menu.HasEventListener(&location));

  // The first menu of that exact type id.
  EXPECT_EQ(location.GetMenuCharacterByType(PMenuCharacter::s_typeId), &m_menu);

  hud.FinalCleanup();
  EXPECT_EQ(location.GetMenuCharacters().GetCount(), 1);
  location.RemoveMenuCharacter(&hud);  // not registered any more: nothing
  EXPECT_EQ(location.GetMenuCharacters().GetCount(), 1);
  m_menu.FinalCleanup();
  EXPECT_EQ(location.GetMenuCharacters().GetCount(), 0);
  EXPECT_FALSE(m_menu.HasEventGroupListener(PMenuCharacter::kMenuEventGroup, &location));
  location.FinalCleanup();
}

}  // namespace
