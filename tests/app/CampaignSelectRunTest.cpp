// The campaign switch in the running game, in the test's own process, headless, on a fixed
// step: a fresh user skips the intro, makes a profile, and from the main menu's "Campaigns"
// reaches the campaign select; highlighting a campaign pops its info up and types it; choosing
// it returns to the main menu with the campaign current and stored in the profile's file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMenuCampaignSelect.h"
#include "game/frontend/PTextPopups.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

// LeakSanitizer looks this hook up by its unmangled name, so it needs C linkage and has to stay
// outside the anonymous namespace.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 1500;

// The turn hook fills these fields while the game runs and the test body checks them after RunGame
// returns. Names and texts are copied into strings, so the checks hold no pointer into the game's
// objects.
struct SRun : gamerun::SSteps {
  std::vector<int> states;  // PMain's states in the order they were seen
  bool toolTipShown = false;
  std::string typed;    // the tooltip's text while it typed
  std::string chosen;   // the campaign chosen
  std::string current;  // the catalogue's campaign back in the main menu
  std::string profileFile;
  int campaigns = 0;
  // Stays false both when the button is missing and when it exists but is hidden.
  bool switchShown = false;
};
// Global because TurnClock is handed over as a plain function and has no argument through which to
// receive the run.
SRun g_run;

// Null while the current location is of another type or is not active.
PMain* Main() {
  auto* main = dynamic_cast<PMain*>(GetLevelLocation());
  return main != nullptr && main->GetActive() ? main : nullptr;
}

// The state index alone is not enough to act on: the state's menu runs its own states, and a step
// waits until that menu is ENABLED as well.
bool Ready(PMain* main, int state, PMenuCharacter* menu) {
  return main != nullptr && main->GetStateIndex() == state && menu != nullptr &&
         menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

// Gives null for a null main and when the location has no menu of this type, so steps can call it
// on any turn.
PMenuCampaignSelect* CampaignMenu(PMain* main) {
  PLevelLocation* location = main;
  return location != nullptr ? dynamic_cast<PMenuCampaignSelect*>(
                                   location->GetMenuCharacterByType(PMenuCampaignSelect::s_typeId))
                             : nullptr;
}

// Presses the named item of the current menu as the keyboard does.
bool Press(const char* name) {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  PMenuItem* container = menu != nullptr ? menu->GetItemContainer() : nullptr;
  // The null test sits in the loop condition, so a missing helper, menu or container falls through
  // to the false below. The first item with the name decides the result, even if it refuses the
  // press.
  for (int i = 0; container != nullptr && i < container->GetSize(); ++i) {
    PMenuItem* item = container->Get(i);
    if (item != nullptr && std::strcmp(item->GetName(), name) == 0) {
      return item->SimulatePress() != 0;
    }
  }
  return false;
}

// The list's entry button of the last campaign.
PMenuItem* LastEntry(PMenuCampaignSelect* menu) {
  PMenuItemGridScroller* grid = menu->GetBrowser();
  PBaseArray<PNode>* list = menu->GetNodeList();
  if (grid == nullptr || list == nullptr || list->IsEmpty()) {
    return nullptr;
  }
  // The grid is searched by node name, which ties the button to the last node of the campaign list
  // rather than to a position on screen.
  return grid->GetItemOfEntryName((*list)[list->GetCount() - 1]->GetName());
}

// Runs one step of the script per turn. A step waits for its condition, acts once and calls Next;
// a step that waits too long calls Fail with its own message.
void AfterTurn() {
  ++g_run.turn;
  // The turn is counted before this return, so the clock keeps advancing while the game closes,
  // but no further state or step is recorded.
  if (IsQuitRequested()) {
    return;
  }
  PMain* main = Main();
  // Stores changes, not turns: ten turns in one state add one entry, while coming back to an
  // earlier state adds it again.
  if (main != nullptr && (g_run.states.empty() || g_run.states.back() != main->GetStateIndex())) {
    g_run.states.push_back(main->GetStateIndex());
  }
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0:  // a click skips the intro
      if (main != nullptr && main->GetStateIndex() == PMain::INTRO_CUTSCENE && waited > 20) {
        gamerun::Mouse(true);
        g_run.Next();
      }
      break;
    case 1:
      // The release comes one turn after the press, so the two do not fall into the same turn.
      gamerun::Mouse(false);
      g_run.Next();
      break;
    case 2:  // a new profile, named by the typed text and Return
      // Press is tried only once the menu is ready, and a refused press is tried again next turn
      // until the wait runs out.
      if (Ready(main, PMain::SELECT_PROFILE, main->GetProfileMenu()) && Press("btnNewProfile")) {
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("no profile list after the intro");
      }
      break;
    case 3:
      if (Ready(main, PMain::CREATE_PROFILE, main->GetNewProfileMenu())) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event was zeroed and the copy stops one byte short, so the text stays terminated.
        std::strncpy(event.text.text, "Tess", sizeof event.text.text - 1);
        SDL_PushEvent(&event);
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("no name entry");
      }
      break;
    case 4:
      // Return goes down on the second turn after the text was queued and up on the third. If the
      // step began at turn 100, that is 102 and 103, and the script moves on at 104.
      if (waited == 2 || waited == 3) {
        gamerun::ScanKey(SDL_SCANCODE_RETURN, waited == 2);
      } else if (waited > 3) {
        g_run.Next();
      }
      break;
    case 5:  // the main menu's campaign switch
      if (Ready(main, PMain::MAIN_MENU, main->GetMainMenu())) {
        POstrelMissionManager* missions = GetMissionManager();
        // Read here, while the mission manager exists, because the test needs the count after the
        // game has ended.
        g_run.campaigns = missions != nullptr ? missions->GetCampaigns().GetCount() : 0;
        PCharacter* character = main->GetMainMenu()->GetCharacter();
        auto* button =
            character != nullptr
                ? dynamic_cast<PMenuItem*>(character->GetDependencyNodeByName("btnChangeCampaign"))
                : nullptr;
        g_run.switchShown = button != nullptr && button->GetVisible() != 0;
        if (!g_run.switchShown) {
          // One campaign: the switch is not offered.
          RequestQuit();
          // No case has this number, so the script does nothing more.
          g_run.step = 99;
          break;
        }
        if (!Press("btnChangeCampaign")) {
          g_run.Fail("no \"btnChangeCampaign\" in the main menu");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("no main menu after the name entry");
      }
      break;
    case 6:  // the campaign select: the last campaign highlighted
      if (Ready(main, PMain::CHANGE_CAMPAIGN, CampaignMenu(main))) {
        PMenuItem* entry = LastEntry(CampaignMenu(main));
        if (entry == nullptr) {
          g_run.Fail("the campaign select lists no campaign");
          break;
        }
        PMenu* menu = CampaignMenu(main)->GetMenu();
        if (menu != nullptr) {
          menu->SetCurrentItem(entry);
        }
        entry->SetHighlighted(1);
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"changeCampaign\" did not open the campaign select");
      }
      break;
    case 7: {  // its info pops up and types; then the entry is chosen
      PMenuCampaignSelect* menu = CampaignMenu(main);
      PAnimatedTextToolTip* tip = menu != nullptr ? menu->GetToolTip() : nullptr;
      if (tip == nullptr) {
        g_run.Fail("the campaign select has no tooltip");
        break;
      }
      PTextPopup& popup = tip->GetPopup();
      // Waiting for five typed characters shows that the text is being typed, not merely that the
      // popup opened.
      if (tip->GetStateIndex() == PAnimatedTextToolTip::DISPLAYED &&
          popup.GetCharRef() != nullptr && popup.GetCharRef()->GetVisible() != 0 &&
          popup.GetInfoText() != nullptr && popup.GetTypedCount() >= 5) {
        g_run.toolTipShown = true;
        g_run.typed = popup.GetInfoText()->GetText();
        PNode* selected = menu->GetSelectedNode();
        // Taken before the press below, which leaves this menu.
        g_run.chosen = selected != nullptr ? selected->GetName() : "";
        PMenuItem* entry = LastEntry(menu);
        if (entry == nullptr || entry->SimulatePress() == 0) {
          g_run.Fail("the campaign's entry did not take the press");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the highlighted campaign's info did not pop up");
      }
      break;
    }
    case 8:  // back in the main menu with the campaign
      if (Ready(main, PMain::MAIN_MENU, main->GetMainMenu())) {
        POstrelMissionManager* missions = GetMissionManager();
        POstrelCampaign* campaign = missions != nullptr ? missions->GetCurrentCampaign() : nullptr;
        g_run.current = campaign != nullptr ? campaign->GetName() : "";
        PKWProfileManager* profiles = GetProfileManager();
        PKWProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
        if (profile != nullptr) {
          // No separator is added, so the save folder has to end with one.
          g_run.profileFile = std::string(profiles->GetSaveFolder()) + profile->GetName() + ".xml";
        }
        RequestQuit();
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("choosing a campaign did not return to the main menu");
      }
      break;
    default:
      break;
  }
}

// Serves as the game's clock and drives the script: each read counts as one turn, so turn 3
// returns 3000000. Widening before the multiplication keeps turns above 2147 from overflowing an
// int.
int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(CampaignSelectRun, TheMainMenusCampaignsLeadToTheSelectWhoseChoiceTheProfileKeeps) {
  EXPECT_EQ(gamerun::RunGame({.level = "", .logLevel = nullptr}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();
  EXPECT_EQ(g_run.failure, "");
  ASSERT_GE(g_run.campaigns, 1);
  EXPECT_EQ(g_run.switchShown, g_run.campaigns > 1)
      << "the switch is offered with more than one campaign";
  if (g_run.campaigns == 1) {
    gamerun::ExpectCleanLog(g_run.engineProblems);
    return;
  }
  // Only the end of the path is compared, so the states before the main menu are left open.
  const std::vector<int> tail = {PMain::MAIN_MENU, PMain::CHANGE_CAMPAIGN, PMain::MAIN_MENU};
  ASSERT_GE(g_run.states.size(), tail.size());
  EXPECT_EQ(std::vector<int>(g_run.states.end() - 3, g_run.states.end()), tail);
  EXPECT_TRUE(g_run.toolTipShown);
  EXPECT_FALSE(g_run.typed.empty());
  // Without this check, two empty names would satisfy the comparison that follows.
  EXPECT_NE(g_run.chosen, "");
  EXPECT_EQ(g_run.current, g_run.chosen);
  std::ifstream file(g_run.profileFile);
  // A file that cannot be opened reads as an empty string, so the search below fails and prints
  // the path.
  const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(saved.find("<LastCampaign>" + g_run.chosen + "</LastCampaign>"), std::string::npos)
      << g_run.profileFile << ":\n"
      << saved;
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
