// The front end in the running game, in the test's own process, headless, on a fixed step: a
// fresh user starts in "main", skips the intro with a click, goes from the profile list to the
// name entry, types a name and Return, reaches the main menu with the new profile current and
// saved, and quits through the quit question; another holds on the profile list and reads its
// last frame. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "app/QuitFlag.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PEarthDisplays.h"
#include "game/frontend/PKWMenuOptions.h"
#include "game/frontend/PMainMenus.h"
#include "game/frontend/PSelectMenus.h"
#include "game/frontend/PTextPopups.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/POptions.h"
#include "render/device/CPNGImage.h"
#include "scene/chars/PCharacter.h"
#include "FrontEndRunSteps.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

using frontendrun::MenuReady;
using frontendrun::Press;
using frontendrun::PushText;

constexpr int kTurnLimit = 1500;
constexpr int kProfileTurnLimit = 600;
constexpr const char* kTypedName = "1Vo rek7";
// The leading digit becomes "_", the blank "_".
constexpr const char* kExpectedName = "_Vo_rek7";

struct SRun : gamerun::SSteps {
  std::vector<int> states;  // PMain's states in the order they were seen
  bool introPlayed = false;
  bool holdAtProfiles = false;  // stays on the profile list to the turn limit
  int profilesTurn = -1;        // the turn the profile list was first ready
  float profileCut = -1.0f;     // the camera blend's time into SELECT_PROFILE
  std::string profileName;
  std::string profileFile;
  std::string lastProfile;
  bool quitByAnswer = false;
  // From the main menu on through the campaign's city and mission lists into the mission.
  bool toMission = false;
  std::string globeCity;     // the city the globe turned to in the mission list
  std::string missionLevel;  // the level that runs after START_MISSION
  std::string savedOptions;  // the options file after the options were confirmed
  int cityInfoState = -1;    // the city info panel's state while the city list shows
};
SRun g_run;

PMain* Main() {
  auto* main = dynamic_cast<PMain*>(GetLevelLocation());
  return main != nullptr && main->GetActive() ? main : nullptr;
}

// Confirms entry index of the current menu's list "browser", as a click on it does.
bool PressEntry(int index) {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  PMenuItem* container = menu != nullptr ? menu->GetItemContainer() : nullptr;
  for (int i = 0; container != nullptr && i < container->GetSize(); ++i) {
    auto* grid = dynamic_cast<PMenuItemGridScroller*>(container->Get(i));
    PMenuItem* item = grid != nullptr ? grid->GetItemOfEntryIndex(index) : nullptr;
    if (item != nullptr) {
      item->SetHighlighted(1);
      return item->SimulatePress() != 0;
    }
  }
  return false;
}

template <class T>
T* MenuOf(PMain* main) {
  return main != nullptr ? dynamic_cast<T*>(main->GetMenuCharacterByType(T::s_typeId)) : nullptr;
}

void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    return;
  }
  PMain* main = Main();
  if (main != nullptr && (g_run.states.empty() || g_run.states.back() != main->GetStateIndex())) {
    g_run.states.push_back(main->GetStateIndex());
  }
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0:  // the intro plays; a click skips it
      if (main != nullptr && main->GetStateIndex() == PMain::INTRO_CUTSCENE &&
          main->GetIntroPlayer() != nullptr && main->GetIntroPlayer()->GetPlay()) {
        g_run.introPlayed = true;
        if (waited > 20) {
          gamerun::Mouse(true);
          g_run.Next();
        }
      } else if (g_run.turn > 900) {
        g_run.Fail("the front end's intro did not play");
      }
      break;
    case 1:
      gamerun::Mouse(false);
      g_run.Next();
      break;
    case 2:  // the profile list over the globe: a new profile
      if (main != nullptr && main->GetStateIndex() == PMain::SELECT_PROFILE &&
          MenuReady(main->GetProfileMenu())) {
        if (g_run.profilesTurn < 0) {
          g_run.profilesTurn = g_run.turn;
        }
        if (g_run.holdAtProfiles) {
          break;
        }
        g_run.profileCut = main->GetLastBlendSeconds();
        if (!Press("btnNewProfile")) {
          g_run.Fail("no \"btnNewProfile\" in the profile list");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the intro did not lead to the profile list");
      }
      break;
    case 3:  // the name entry: the name typed, then Return
      if (main != nullptr && main->GetStateIndex() == PMain::CREATE_PROFILE &&
          MenuReady(main->GetNewProfileMenu())) {
        PushText(kTypedName);
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"newProfile\" did not open the name entry");
      }
      break;
    case 4:
      if (waited == 2) {
        gamerun::ScanKey(SDL_SCANCODE_RETURN, true);
      } else if (waited == 3) {
        gamerun::ScanKey(SDL_SCANCODE_RETURN, false);
        g_run.Next();
      }
      break;
    case 5:  // the main menu with the profile; then the quit question, answered yes
      if (g_run.toMission && main != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
          MenuReady(main->GetMainMenu())) {
        g_run.step = 20;
        g_run.stepTurn = g_run.turn;
      } else if (main != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
                 MenuReady(main->GetMainMenu())) {
        PKWProfileManager* profiles = GetProfileManager();
        PKWProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
        if (profile != nullptr) {
          g_run.profileName = profile->GetProfileName();
          g_run.profileFile = std::string(profiles->GetSaveFolder()) + profile->GetName() + ".xml";
        }
        POptionDef* last = GetOptionsMaster() != nullptr
                               ? GetOptionsMaster()->FindOptionDef("LastProfile")
                               : nullptr;
        g_run.lastProfile = last != nullptr ? last->GetValue() : "";
        if (!Press("btnQuit")) {
          g_run.Fail("no \"btnQuit\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the name entry did not lead to the main menu");
      }
      break;
    case 6:
      if (waited > 5 && GetLevelMenuHelper() != nullptr &&
          GetLevelMenuHelper()->GetCurrentMenu() != nullptr && Press("btn1")) {
        g_run.quitByAnswer = true;
        g_run.Next();
      } else if (waited > 200) {
        g_run.Fail("the quit question did not show");
      }
      break;
    case 20:  // the main menu's options
      if (main != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
          MenuReady(main->GetMainMenu())) {
        if (!Press("btnOptions")) {
          g_run.Fail("no \"btnOptions\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the name entry did not lead to the main menu");
      }
      break;
    case 21:  // the options: the sixth row's option one step up
      if (main != nullptr && main->GetStateIndex() == PMain::OPTIONS &&
          MenuReady(MenuOf<PKWMenuOptions>(main))) {
        if (!Press("btnIncrease5")) {
          g_run.Fail("no \"btnIncrease5\" in the options");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"btnOptions\" did not open the options menu");
      }
      break;
    case 22:  // confirmed
      if (waited == 2 && !Press("btnNext")) {
        g_run.Fail("no \"btnNext\" in the options");
      } else if (waited > 2) {
        g_run.Next();
      }
      break;
    case 23:  // back in the main menu: the player's options file holds the value
      if (main != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
          MenuReady(main->GetMainMenu())) {
        std::ifstream file(POptionsMaster::GetOptionsPath().c_str());
        g_run.savedOptions.assign(std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>());
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the options' confirm did not return to the main menu");
      }
      break;
    case 24:  // the main menu's campaign
      if (main != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
          MenuReady(main->GetMainMenu())) {
        if (!Press("btnCampaign")) {
          g_run.Fail("no \"btnCampaign\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the main menu did not come back");
      }
      break;
    case 25:  // the campaign's cities: the first one
      if (main != nullptr && main->GetStateIndex() == PMain::SELECT_CITY &&
          MenuReady(MenuOf<PKWMenuCitySelect>(main)) && waited > 5) {
        auto* info = dynamic_cast<PKWMenuCityInfo*>(MenuOf<PKWMenuCitySelect>(main)->GetCityInfo());
        g_run.cityInfoState = info != nullptr ? info->GetStateIndex() : -1;
        if (!PressEntry(0)) {
          g_run.Fail("the city list has no first entry");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"btnCampaign\" did not open the city list");
      }
      break;
    case 26:  // the city's missions, the globe turned to the city: the first mission
      if (main != nullptr && main->GetStateIndex() == PMain::SELECT_MISSION &&
          MenuReady(MenuOf<PKWMenuMissionSelect>(main)) && waited > 5) {
        auto* globe = dynamic_cast<PMainEarthDisplay*>(main->GetEarthDisplay());
        PNode* city = globe != nullptr ? globe->GetSelectedCity() : nullptr;
        g_run.globeCity = city != nullptr ? city->GetName() : "";
        if (!PressEntry(0)) {
          g_run.Fail("the mission list has no first entry");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the city did not open its mission list");
      }
      break;
    case 27:  // the mission's level runs
      if (gamerun::Level() != nullptr && main == nullptr && GetLevelLocation() != nullptr &&
          GetLevelLocation()->GetActive()) {
        g_run.missionLevel = gamerun::Level()->GetName();
        if (waited > 10) {
          RequestQuit();
          g_run.Next();
        }
      } else if (waited > 600) {
        g_run.Fail("the mission did not start");
      }
      break;
    default:
      if (g_run.toMission) {
        break;
      }
      if (waited > 100) {
        g_run.Fail("the yes of the quit question did not end the game");
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(FrontEndRun, AFreshUserSkipsTheIntroCreatesAProfileAndQuitsFromTheMainMenu) {
  // The game's own start: the front end.
  EXPECT_EQ(gamerun::RunGame({.level = "", .logLevel = nullptr}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  EXPECT_EQ(g_run.failure, "");
  EXPECT_TRUE(g_run.introPlayed);
  ASSERT_FALSE(g_run.states.empty());
  EXPECT_EQ(g_run.states.front(), PMain::INTRO_CUTSCENE) << "a first start plays the intro";
  const std::vector<int> expected = {PMain::INTRO_CUTSCENE, PMain::SELECT_PROFILE,
                                     PMain::CREATE_PROFILE, PMain::MAIN_MENU};
  EXPECT_EQ(g_run.states, expected);
  EXPECT_EQ(g_run.profileCut, 0.0f) << "the camera cuts into the profile list";
  EXPECT_EQ(g_run.profileName, kExpectedName);
  EXPECT_TRUE(std::filesystem::exists(g_run.profileFile)) << g_run.profileFile;
  EXPECT_EQ(g_run.lastProfile, kExpectedName) << "LastProfile names the new profile";
  EXPECT_TRUE(g_run.quitByAnswer);
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{});
}

// A fresh user's way from the main menu through the campaign's city and mission lists into the
// mission: the globe turns to the chosen city and the mission's level loads.
TEST(FrontEndRun, TheCampaignLeadsThroughTheCityAndMissionListsIntoTheMission) {
  g_run.toMission = true;
  EXPECT_EQ(gamerun::RunGame({.level = "", .logLevel = nullptr}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();
  EXPECT_EQ(g_run.failure, "");
  const std::vector<int> expected = {
      PMain::INTRO_CUTSCENE, PMain::SELECT_PROFILE, PMain::CREATE_PROFILE,
      PMain::MAIN_MENU,      PMain::OPTIONS,        PMain::MAIN_MENU,
      PMain::SELECT_CITY,    PMain::SELECT_MISSION, PMain::START_MISSION};
  EXPECT_EQ(g_run.states, expected);
  EXPECT_NE(g_run.savedOptions.find("<ModelQuality>low</ModelQuality>"), std::string::npos)
      << g_run.savedOptions;
  EXPECT_EQ(g_run.globeCity, "harbourTown");
  // The first city is unlocked: its info pops up beside the list.
  EXPECT_TRUE(g_run.cityInfoState == PKWMenuCityInfo::TRANSITION_IN ||
              g_run.cityInfoState == PKWMenuCityInfo::DISPLAYED)
      << g_run.cityInfoState;
  EXPECT_EQ(g_run.missionLevel, "m1");
  const std::string log = gamerun::RunLog();
  EXPECT_NE(log.find("-----Starting mission: 'm1' of type 1-----"), std::string::npos) << log;
  EXPECT_NE(log.find("---- Loading Level 'm1' ----"), std::string::npos) << log;
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{});
}

// The profile list's globe, a lit model, in the game's last frame before a dark sky: its middle
// is neither black nor the sky around it (a thick fog turned the lit models black).
TEST(FrontEndRun, TheProfileListsGlobeIsLitByTheLevelsLights) {
  const std::string dir = testenv::FreshDir();
  const std::string picture = dir + "/profiles.png";
  testenv::ScopedEnv lastFrame(CGameApp::kLastFrameVariable, picture.c_str());
  g_run.holdAtProfiles = true;
  EXPECT_EQ(gamerun::RunGame({.level = "", .logLevel = nullptr, .dir = dir}, kProfileTurnLimit,
                             &TurnClock, &g_run),
            0)
      << SDL_GetError();
  EXPECT_EQ(g_run.failure, "");
  ASSERT_GE(g_run.profilesTurn, 0) << "the profile list did not show";

  std::ifstream file(picture, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  CPNGImage png;
  ASSERT_EQ(png.ReadPNGMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            IMAGE_OK)
      << picture;
  const int width = png.GetWidth(), height = png.GetHeight();
  const auto at = [&](float x, float y) {
    const uint8_t* p =
        png.GetPixels() + (size_t(y * float(height)) * width + size_t(x * float(width))) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> sky = at(0.02f, 0.02f);
  EXPECT_LT(sky[0] + sky[1] + sky[2], 60) << "a dark sky";
  for (const float y : {0.45f, 0.55f}) {
    for (const float x : {0.25f, 0.3f}) {
      const std::vector<int> globe = at(x, y);
      EXPECT_GT(globe[0] + globe[1] + globe[2], 30) << x << "," << y << " is black";
      EXPECT_NE(globe, sky) << x << "," << y << " shows the sky";
    }
  }
}

}  // namespace
