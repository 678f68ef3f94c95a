// The city and mission select menus of the written level "main" over a small catalogue and a
// profile: which cities are listed, their texts and hints, what confirming does, the swipe's
// threshold and the bloom the mission list borrows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "FrontEndLevelFixture.h"
#include "engine/IResourceMaster.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PEarthDisplays.h"
#include "game/frontend/PMain.h"
#include "game/campaign/PSocialHelper.h"
#include "game/frontend/PMainMenus.h"
#include "game/frontend/PMenuLeaderboards.h"
#include "game/frontend/PSelectMenus.h"
#include "gfx/queues/PShaderParam.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

// The texts the menus read, set by the test.
class TextsFake : public PNullResourceMaster {
 public:
  const char* GetText(const char* key, int) override {
    auto found = texts.find(key);
    return found != texts.end() ? found->second.c_str() : nullptr;
  }
  bool IsTextKeyExisting(const char* key) override { return texts.count(key) != 0; }
  std::map<std::string, std::string> texts;
};

class FrontEndSelectTest : public FrontEndLevelTest {
 protected:
  void SetUp() override {
    FrontEndLevelTest::SetUp();
    InstallResourceMaster(&m_texts);
    m_texts.texts = {{"/global/citySelectMenu/cityName", "%s %d/%d"},
                     {"/global/citySelectMenu/cityHighlight", "Fly to %s"},
                     {"/global/missionSelectMenu/unlockText", "%d stars"},
                     {"/global/missionSelectMenu/cityName", "%s: %d of %d"}};
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    PMain::SetNextStartState(PMain::MAIN_MENU);
  }
  void TearDown() override {
    m_loader.Unload();
    Profiles().SetCurrentProfile(nullptr);
    delete m_profile;
    DeleteRecords(Catalogue().GetCities());
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    PBloom::ResetGlobals();
    InstallResourceMaster(nullptr);
    FrontEndLevelTest::TearDown();
  }

  POstrelMissionManager& Catalogue() { return m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }

  // Cities "c0", "c1", ... of two missions each; the first unlocked ones have the profile's
  // record unlocked. Each city asks two missions of stars for the next one.
  void MakeCatalogue(int unlocked, int locked) {
    m_profile = PKWProfile::CreateNamed("tester");
    for (int i = 0; i < unlocked + locked; ++i) {
      const std::string name = "c" + std::to_string(i);
      auto* city = static_cast<POstrelCity*>(POstrelCity::CreateNamed(name.c_str()));
      city->SetMissionsToUnlockNext(2);
      for (int m = 0; m < 2; ++m) {
        auto* mission = static_cast<POstrelMission*>(
            POstrelMission::CreateNamed((name + "m" + std::to_string(m)).c_str()));
        mission->SetLevelName("m1");
        mission->SetNumStarsToUnlock(m == 0 ? 0 : 5);
        city->GetMissions().Add(mission);
      }
      Catalogue().GetCities().Add(city);
      auto* record = PKWProfileCityData::CreateNamed(name.c_str());
      static_cast<PKWProfileCityData*>(record)->SetUnlocked(i < unlocked ? 1 : 0);
      m_profile->GetCityData().Add(static_cast<PKWProfileCityData*>(record));
    }
    Profiles().SetCurrentProfile(m_profile);
  }
  POstrelCity* City(int i) { return Catalogue().GetCities()[i]; }

  template <class T>
  T* Menu() {
    return dynamic_cast<T*>(GetLevelLocation()->GetMenuCharacterByType(T::s_typeId));
  }
  // The main menu's "campaign" into the enabled city list.
  PKWMenuCitySelect* OpenCities(PMain* main) {
    auto* menu = dynamic_cast<PKWMenuMain*>(main->GetMainMenu());
    EXPECT_TRUE(RunUntilEnabled(menu));
    EXPECT_TRUE(menu->RunCommand("campaign"));
    auto* cities = Menu<PKWMenuCitySelect>();
    EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_CITY);
    EXPECT_TRUE(RunUntilEnabled(cities));
    return cities;
  }

  // On from the city list: the first city's enabled mission list, or null.
  PKWMenuMissionSelect* OpenMissions(PMain* main) {
    PKWMenuCitySelect* cities = OpenCities(main);
    if (cities == nullptr) {
      return nullptr;
    }
    cities->SetSelectedNode(City(0));
    cities->OnNext();
    auto* missions = Menu<PKWMenuMissionSelect>();
    return RunUntilEnabled(missions) ? missions : nullptr;
  }

  TextsFake m_texts;
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
};

TEST_F(FrontEndSelectTest, TwoUnlockedCitiesListThreeTheLockedOneBlankWithItsHintInTheTextsOrder) {
  MakeCatalogue(2, 2);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PKWMenuCitySelect* cities = OpenCities(main);
  ASSERT_NE(cities, nullptr);
  ASSERT_EQ(cities->GetCities().GetCount(), 3);
  PMenuItemGridScroller* grid = cities->GetBrowser();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetNumEntries(), 3);
  EXPECT_STREQ(grid->GetEntry(0)->text.c_str(), "c0 0/6");
  EXPECT_STREQ(grid->GetEntry(2)->text.c_str(), " ");
  auto* globe = dynamic_cast<PMainEarthDisplay*>(main->GetEarthDisplay());
  ASSERT_NE(globe, nullptr);
  EXPECT_EQ(globe->GetCityList(), &cities->GetCities());

  // The locked city's hint names the city before it and its missions, in the text's order;
  // a stray "%" reads nothing.
  const struct {
    const char* text;
    const char* expected;
  } hints[] = {{"Earn %d stars in %s first", "Earn 2 stars in c1 first"},
               {"%s: %d stars to go", "c1: 2 stars to go"},
               {"100%% of %n %s", "100%% of %n c1"}};
  for (const auto& hint : hints) {
    m_texts.texts["/global/citySelectMenu/cityHighlightLocked"] = hint.text;
    cities->SetSelectedNode(City(2));
    EXPECT_STREQ(cities->GetSelectedText(City(2)), hint.expected) << hint.text;
  }
  m_texts.texts["/global/citySelectMenu/cityHighlightLockedWithoutComment"] = "Locked";
  City(1)->SetMissionsToUnlockNext(-1);
  m_texts.texts["/global/citySelectMenu/cityHighlightLockedCompletePrevious"] = "Finish %s";
  EXPECT_STREQ(cities->GetSelectedText(City(2)), "Finish c1");
  EXPECT_STREQ(cities->GetSelectedText(City(3)), "Locked") << "its previous city is locked";

  // Confirming the locked city does nothing; an unlocked one turns the globe and opens its
  // missions.
  cities->OnNext();
  EXPECT_EQ(cities->GetStateIndex(), PMenuCharacter::ENABLED);
  EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_CITY);
  cities->SetSelectedNode(City(1));
  EXPECT_EQ(globe->GetSelectedCity(), City(1));
  EXPECT_STREQ(cities->GetSelectedText(City(1)), "Fly to c1");
  cities->OnNext();
  EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_MISSION);
  auto* missions = Menu<PKWMenuMissionSelect>();
  ASSERT_NE(missions, nullptr);
  EXPECT_EQ(missions->GetCity(), City(1));
  EXPECT_STREQ(missions->GetTitle(), "c1: 0 of 6");
}

TEST_F(FrontEndSelectTest, TheMissionListBorrowsTheBloomAndGivesItBackExactly) {
  MakeCatalogue(1, 1);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PObject parent;
  auto* bloom = static_cast<PBloom*>(PBloom::CreateNamed("levelBloom"));
  bloom->SetParentGroup(&parent);
  bloom->SetNodeState(PNode::kInitialized);
  bloom->ActivateNow();
  ASSERT_EQ(PBloom::GetCurrent(), bloom);
  const float before[5] = {0.1234567f, 0.7654321f, 1.9999999f, 0.3333333f, 0.9876543f};
  float* values[5] = {&bloom->m_baseIntensity, &bloom->m_baseSaturation, &bloom->m_intensity,
                      &bloom->m_saturation, &bloom->m_threshold};
  for (int i = 0; i < 5; ++i) {
    *values[i] = before[i];
  }
  PKWMenuMissionSelect* missions = OpenMissions(main);
  ASSERT_NE(missions, nullptr);
  auto* cities = Menu<PKWMenuCitySelect>();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(*values[i], PKWMenuMissionSelect::kBloom[i]) << i;
  }
  // The locked mission does nothing; its entry names the stars it needs.
  POstrelMission* locked = City(0)->GetMissions()[1];
  EXPECT_STREQ(missions->GetNodeText(locked), "5 stars");
  missions->PCementMenuNodeBrowser::SetSelectedNode(locked);
  missions->OnNext();
  EXPECT_EQ(missions->GetStateIndex(), PMenuCharacter::ENABLED);
  // Back to the cities: the bloom is as it was, to the bit.
  missions->OnBack();
  EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_CITY);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(*values[i], before[i]) << i;
  }
  ASSERT_TRUE(RunUntilEnabled(cities));
  // Again into the list and out through the loading screen with the first mission.
  cities->SetSelectedNode(City(0));
  cities->OnNext();
  ASSERT_TRUE(RunUntilEnabled(missions));
  missions->PCementMenuNodeBrowser::SetSelectedNode(City(0)->GetMissions()[0]);
  missions->OnNext();
  EXPECT_TRUE(main->HasPendingState());
  ASSERT_FALSE(m_loading.calls.empty());
  EXPECT_EQ(m_loading.calls.back(), "in loading");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(*values[i], before[i]) << i;
  }
  bloom->FinalCleanup();
  delete bloom;
}

// Signed in, or not yet (the desktop signs in on the way), the mission list's leaderboards
// show and close back to the mission list; a player signed out (who said no) stays in the
// mission list.
TEST_F(FrontEndSelectTest, BackFromTheLeaderboardsKeepsTheMissionListsEntry) {
  MakeCatalogue(1, 0);
  City(0)->GetMissions()[1]->SetNumStarsToUnlock(0);
  enum ESignIn { kSignedIn, kNotYet, kSignedOut };
  for (const ESignIn signIn : {kSignedIn, kNotYet, kSignedOut}) {
    SCOPED_TRACE(signIn == kSignedIn ? "signed in" : signIn == kNotYet ? "not yet" : "signed out");
    PMain* main = Load();
    ASSERT_NE(main, nullptr);
    GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
    PSocialHelper::SetSocialAvailable(true);
    if (signIn != kNotYet) {
      PSocialHelper::SetSignedIn(signIn == kSignedIn, true);
    }
    PKWMenuMissionSelect* missions = OpenMissions(main);
    ASSERT_NE(missions, nullptr);
    PMenuItemGridScroller* grid = missions->GetBrowser();
    ASSERT_NE(grid, nullptr);
    grid->SelectEntry(1);
    missions->PCementMenuNodeBrowser::SetSelectedNode(City(0)->GetMissions()[1]);
    missions->ShowLeaderboards();
    EXPECT_EQ(missions->GetLeaderboardMission(), City(0)->GetMissions()[1]);
    auto* boards = Menu<PMenuLeaderboards>();
    ASSERT_NE(boards, nullptr);
    if (signIn == kSignedOut) {
      EXPECT_TRUE(RunUntilEnabled(missions));
      EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_MISSION);
      EXPECT_NE(boards->GetStateIndex(), PMenuCharacter::ENABLED);
    } else {
      ASSERT_TRUE(RunUntilEnabled(boards)) << main->GetStateIndex();
      EXPECT_EQ(main->GetStateIndex(), PMain::LEADERBOARDS);
      EXPECT_TRUE(PSocialHelper::IsSignedIn());
      // Whatever the list's grid shows meanwhile, the mission list gives its entry back.
      grid->SelectEntry(0);
      boards->Close();
      ASSERT_TRUE(RunUntilEnabled(missions)) << main->GetStateIndex();
      EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_MISSION);
      EXPECT_EQ(grid->GetSelectedEntry(), 1);
    }
    PSocialHelper::ResetState();
    GetControllerMaster()->Reset();
  }
}

TEST_F(FrontEndSelectTest, ASwipeShorterThanATenthNeitherPagesNorSelects) {
  MakeCatalogue(6, 1);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PKWMenuCitySelect* cities = OpenCities(main);
  ASSERT_NE(cities, nullptr);
  PMenuItemGridScroller* grid = cities->GetBrowser();
  ASSERT_EQ(grid->GetNumEntries(), 7);
  const int row = grid->GetScrollRow();
  PNode* selected = cities->GetSelectedNode();
  for (float d : {0.05f, -0.05f, 0.1f, -0.1f}) {
    cities->Swipe(d);
    m_level->FrameMove(0.05f);
    EXPECT_EQ(grid->GetScrollRow(), row) << d;
    EXPECT_EQ(cities->GetSelectedNode(), selected) << d;
  }
  cities->Swipe(-0.5f);
  for (int i = 0; i < 20; ++i) {
    m_level->FrameMove(0.05f);
  }
  EXPECT_NE(grid->GetScrollRow(), row) << "a long swipe pages";
}

}  // namespace
