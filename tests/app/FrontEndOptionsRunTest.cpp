// The front end's options and credits in the running game, in the test's own process, headless,
// on a fixed step: a fresh user skips the intro, types a profile name, opens the options from
// the main menu, steps one value and confirms it (the player's "options.xml" holds it), then
// the main menu's credits button leads to the level "credits" with its roll, and back from
// there to the front end; the main menu's leaderboards show the first mission's boards and
// give the main menu back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "app/QuitFlag.h"
#include "game/frontend/PFrontEndMenus.h"
#include "game/frontend/PKWMenuOptions.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/POptions.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "FrontEndRunSteps.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

using frontendrun::MenuReady;
using frontendrun::Press;
using frontendrun::PushText;

constexpr int kTurnLimit = 3000;

struct SRun : gamerun::SSteps {
  std::string optionsFile;
  std::string savedOptions;
  std::string modelQuality;  // the option's value after the confirm
  int creditsLines = -1;
  std::vector<std::string> creditsKeys;  // the first line of each column
  bool backInMain = false;
  std::string scoreBoard;  // the score board's name for the main menu's leaderboards
  bool leaderboardsClosed = false;
};
SRun g_run;

PMain* Main() {
  auto* main = dynamic_cast<PMain*>(GetLevelLocation());
  return main != nullptr && main->GetActive() ? main : nullptr;
}

bool InState(PMain* main, int state) { return main != nullptr && main->GetStateIndex() == state; }

std::string KeyOfLine(PCharacter* character, const char* name) {
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  auto* text = object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
  return text != nullptr ? text->GetTextKey() : "";
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  PMain* main = Main();
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0:  // the intro; a click skips it
      if (InState(main, PMain::INTRO_CUTSCENE) && waited > 20) {
        gamerun::Mouse(true);
        g_run.Next();
      } else if (waited > 900) {
        g_run.Fail("the front end's intro did not play");
      }
      break;
    case 1:
      gamerun::Mouse(false);
      g_run.Next();
      break;
    case 2:  // a new profile from the list
      if (InState(main, PMain::SELECT_PROFILE) && MenuReady(main->GetProfileMenu())) {
        if (!Press("btnNewProfile")) {
          g_run.Fail("no \"btnNewProfile\" in the profile list");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the intro did not lead to the profile list");
      }
      break;
    case 3:  // its name typed, then Return
      if (InState(main, PMain::CREATE_PROFILE) && MenuReady(main->GetNewProfileMenu())) {
        PushText("Opti");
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
    case 5:  // the main menu: the options
      if (InState(main, PMain::MAIN_MENU) && MenuReady(main->GetMainMenu())) {
        if (!Press("btnOptions")) {
          g_run.Fail("no \"btnOptions\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the name entry did not lead to the main menu");
      }
      break;
    case 6: {  // the options: the sixth row's option one step up, then confirmed
      auto* options = main != nullptr ? dynamic_cast<PKWMenuOptions*>(
                                            main->GetMenuCharacterByType(PKWMenuOptions::s_typeId))
                                      : nullptr;
      if (InState(main, PMain::OPTIONS) && MenuReady(options)) {
        if (!Press("btnIncrease5")) {
          g_run.Fail("no \"btnIncrease5\" in the options");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"options\" did not open the options menu");
      }
      break;
    }
    case 7:
      if (waited == 2 && !Press("btnNext")) {
        g_run.Fail("no \"btnNext\" in the options");
      } else if (waited > 2) {
        g_run.Next();
      }
      break;
    case 8:  // back in the main menu: the file holds the value; then the credits
      if (InState(main, PMain::MAIN_MENU) && MenuReady(main->GetMainMenu())) {
        POptionsMaster* options = GetOptionsMaster();
        POptionDef* def = options != nullptr ? options->FindOptionDef("ModelQuality") : nullptr;
        g_run.modelQuality = def != nullptr ? def->GetValue() : "";
        g_run.optionsFile = POptionsMaster::GetOptionsPath().c_str();
        std::ifstream file(g_run.optionsFile);
        g_run.savedOptions.assign(std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>());
        if (!Press("btnCredits")) {
          g_run.Fail("no \"btnCredits\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the options' confirm did not return to the main menu");
      }
      break;
    case 9:  // the credits level with its roll; back leaves it
      if (gamerun::Running("credits")) {
        auto* roll = dynamic_cast<PMenuCredits*>(
            GetLevelLocation()->GetMenuCharacterByType(PMenuCredits::s_typeId));
        if (roll != nullptr && MenuReady(roll) && waited > 30) {
          g_run.creditsLines = roll->GetTextCount();
          for (const char* line : {"creditsLine00", "creditsLine03", "creditsLine10"}) {
            g_run.creditsKeys.push_back(KeyOfLine(roll->GetCharacter(), line));
          }
          gamerun::ScanKey(SDL_SCANCODE_ESCAPE, true);
          g_run.Next();
        }
      } else if (waited > 900) {
        g_run.Fail("the credits button did not lead to the level \"credits\"");
      }
      break;
    case 10:
      gamerun::ScanKey(SDL_SCANCODE_ESCAPE, false);
      g_run.Next();
      break;
    case 11:
      if (InState(main, PMain::MAIN_MENU) && MenuReady(main->GetMainMenu())) {
        g_run.backInMain = true;
        g_run.Next();
      } else if (waited > 900) {
        g_run.Fail("back in the credits did not return to the front end's main menu");
      }
      break;
    case 12: {  // the leaderboards (a first press may only sign in and give the menu back)
      auto* boards = main != nullptr
                         ? dynamic_cast<PMenuLeaderboards*>(
                               main->GetMenuCharacterByType(PMenuLeaderboards::s_typeId))
                         : nullptr;
      if (InState(main, PMain::LEADERBOARDS) && MenuReady(boards) && boards->GetBoard("score")) {
        g_run.scoreBoard = boards->GetBoard("score")->GetBoardName();
        if (!Press("btnContinue")) {
          g_run.Fail("no \"btnContinue\" in the leaderboards");
        }
        g_run.Next();
      } else if (InState(main, PMain::MAIN_MENU) && MenuReady(main->GetMainMenu()) &&
                 waited % 60 == 1) {
        if (waited > 200 || !Press("btnLeaderboards")) {
          g_run.Fail("the main menu's leaderboards did not open");
        }
      } else if (waited > 400) {
        g_run.Fail("the leaderboards did not show");
      }
      break;
    }
    case 13:
      if (InState(main, PMain::MAIN_MENU) && MenuReady(main->GetMainMenu())) {
        g_run.leaderboardsClosed = true;
        RequestQuit();
      } else if (waited > 300) {
        g_run.Fail("the leaderboards did not give the main menu back");
      }
      break;
    default:
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(FrontEndOptionsRun, AnOptionIsSavedTheCreditsShowAndTheLeaderboardsGiveTheMenuBack) {
  EXPECT_EQ(gamerun::RunGame({.level = "", .logLevel = nullptr}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();
  EXPECT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.modelQuality, "low") << "high stepped up wraps to the first value";
  EXPECT_NE(g_run.savedOptions.find("<ModelQuality>low</ModelQuality>"), std::string::npos)
      << g_run.optionsFile << ":\n"
      << g_run.savedOptions;
  EXPECT_EQ(g_run.creditsLines, 8);
  EXPECT_EQ(g_run.creditsKeys,
            (std::vector<std::string>{"/global/menuCredits/text00", "/global/menuCredits/text03",
                                      "/global/menuCredits/text04"}))
      << "numbered depth first from 00";
  EXPECT_TRUE(g_run.backInMain);
  EXPECT_EQ(g_run.scoreBoard, "northshore_m1") << "the campaign's first mission";
  EXPECT_TRUE(g_run.leaderboardsClosed);
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{});
}

}  // namespace
