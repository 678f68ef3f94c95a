// The mission's help, spacebuck store and custom item level select in the running game: the
// game's application object run in this process, headless, started in the mission m1 on a
// fixed step. The first placement of the first mission shows the help, which Return closes;
// the pause menu's "help" opens it with its page counter; F1 opens the black-cow market's
// store, whose basket
// buys barrels for the profile and the inventory or gives the spacebucks back when the store closes without
// buying. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PKWMenuSpacebuckStore.h"
#include "game/frontend/PMenuCustomItemLevelSelect.h"
#include "game/frontend/PMenuHelp.h"
#include "game/world/IOstrelInventory.h"
#include "game/world/PActionItem.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelInventory.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 900;
constexpr const char* kMission = "m1";
constexpr int kBalance = 5000000;

using L = PMissionLevelLocation;

struct SRun : gamerun::SSteps {
  bool firstHelpPaused = false;
  std::string firstHelpControls;
  bool firstHelpPaging = true;
  int stateAfterHelp = -1;
  std::string pageCounter;
  int browserPages = -1;  // the dialog HUD's browsable dialogs
  bool storeListed = false;
  int basketAfterAdd = 0;
  int balanceAfterAdd = 0;
  float creditsAfterCount = 0.0f;
  std::string creditsText;
  int barrelsBefore = 0;
  int barrelsAfter = 0;
  int profileBarrels = 0;
  int balanceAfterBuy = 0;
  int balanceAfterCancel = 0;
  int stateAfterStore = -1;
  // The custom item levels.
  std::vector<std::string> layoutsMade;
  std::vector<std::string> layoutsLeft;
  bool layoutCurrent = false;
  bool layoutMenuClosed = false;
};
SRun g_run;
bool g_layouts = false;  // the run of the custom item levels

PActionLevelLocation* Location() { return PActionLevelLocation::GetGlobal(); }

template <class Menu>
Menu* MenuOf(L::MenuSlot slot) {
  PActionLevelLocation* location = Location();
  return location != nullptr ? static_cast<Menu*>(location->GetMenu(slot)) : nullptr;
}

bool Shown(PMenuCharacter* menu) {
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

// A press of the menu's button with that command, as the menu system hands it over.
void Press(PDNode* menu, const char* command) {
  PStringEventParameter parameter(command);
  menu->OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &parameter);
}

void Tap(SDL_Keycode key, int waited, int at) {
  if (waited == at) {
    gamerun::Key(key, true);
  } else if (waited == at + 2) {
    gamerun::Key(key, false);
  }
}

int Barrels() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PInventoryItem* slot =
      inventory != nullptr ? inventory->GetSlot(PActionItem::kExplosiveBarrel) : nullptr;
  return slot != nullptr ? slot->GetStock().GetCount() : -1;
}

std::vector<std::string> Layouts() {
  std::vector<std::string> names;
  if (PKWProfile* profile = GetCurrentProfile()) {
    for (PCustomItemLevel* level : profile->GetCustomItemLevels()) {
      names.emplace_back(level->GetName());
    }
  }
  return names;
}

// F1 (the store button) opens the store over the paused play: true once it is shown.
bool OpenStore(int waited, PKWMenuSpacebuckStore* store) {
  Tap(SDLK_F1, waited, 6);
  return waited > 8 && store != nullptr && Shown(store);
}

void StoreSteps(int waited) {
  PActionLevelLocation* location = Location();
  auto* help = MenuOf<PMenuHelp>(L::kHelpMenu);
  auto* store = MenuOf<PKWMenuSpacebuckStore>(L::kStoreMenu);
  PKWProfile* profile = GetCurrentProfile();
  const int state = location != nullptr ? location->GetStateIndex() : -1;
  switch (g_run.step) {
    case 0:  // the briefing signed; the first placement shows the help over the paused play
      if (Shown(help)) {
        g_run.firstHelpPaused = state == L::GAMEPLAY_PAUSED;
        g_run.firstHelpControls = help->GetShownControls();
        g_run.firstHelpPaging = help->IsPagingVisible();
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the first placement showed no help");
      } else {
        gamerun::TapReturnEvery20(waited);
      }
      break;
    case 1:  // Return closes it: the placement goes on
      Tap(SDLK_RETURN, waited, 2);
      if (waited > 4 && state == PActionLevelLocation::ACTION_PLACEMENT && !help->IsEnabled()) {
        g_run.stateAfterHelp = state;
        g_run.Next();
      } else if (waited > 120) {
        g_run.Fail("Return left the help open");
      }
      break;
    case 2: {  // Escape pauses; the pause menu's "help" opens the help with its page counter
      auto* pause = MenuOf<PMenuCharacter>(L::kPauseMenu);
      Tap(SDLK_ESCAPE, waited, 2);
      if (waited > 4 && Shown(pause)) {
        pause->EventIn("help", nullptr);
        g_run.Next();
      } else if (waited > 120) {
        g_run.Fail("Escape showed no pause menu");
      }
      break;
    }
    case 3:  // "continue" gives the play back
      if (Shown(help)) {
        P3DText* counter = nullptr;
        if (auto* object =
                dynamic_cast<PObject*>(help->GetCharacter()->GetObjectByName("txtBrowser"))) {
          counter = dynamic_cast<P3DText*>(object->GetShape());
        }
        g_run.pageCounter =
            counter != nullptr && counter->GetText() != nullptr ? counter->GetText() : "<none>";
        PDialogHUD* dialogs = PDialogHUD::GetCurrent();
        g_run.browserPages = dialogs != nullptr ? dialogs->GetPageCount() : -1;
        Press(help, "continue");
        g_run.Next();
      } else if (waited > 120) {
        g_run.Fail("the help's controls never showed");
      }
      break;
    case 4:  // back in the placement, F1 opens the store over the paused play
      if (state != PActionLevelLocation::ACTION_PLACEMENT && waited < 4) {
        g_run.stepTurn = g_run.turn;  // the help still closing
        break;
      }
      if (waited == 4 && profile != nullptr) {
        // A player with spacebucks, for whom the black-cow market is open.
        profile->SetSpacebucks(kBalance);
        profile->AddUnlockedExtra(PKWProfile::kBlackCowMarketUnlocked);
        g_run.barrelsBefore = Barrels();
      }
      if (OpenStore(waited, store)) {
        g_run.storeListed =
            store->GetNodeList() != nullptr && store->GetNodeList()->GetCount() == 4;
        Press(store, "addItem");  // the first row, highlighted as the store opened
        g_run.basketAfterAdd = int(store->GetBasket().size());
        g_run.balanceAfterAdd = profile != nullptr ? profile->GetSpacebucks() : -1;
        g_run.Next();
      } else if (waited > 200) {
        g_run.Fail("no store opened");
      }
      break;
    case 5:  // the account counts down to the balance; "buy" spawns the barrels and closes
      if (waited == 40) {
        g_run.creditsAfterCount = store->GetShownCredits();
        P3DText* credits = store->GetCreditsText();
        g_run.creditsText = credits != nullptr && credits->GetText() ? credits->GetText() : "";
        Press(store, "buy");
      } else if (waited > 40 && state == PActionLevelLocation::ACTION_PLACEMENT) {
        g_run.barrelsAfter = Barrels();
        g_run.profileBarrels =
            profile != nullptr ? profile->FindOrAddItem("PlaceableExplosiveBarrel")->GetQuantity()
                               : -1;
        g_run.balanceAfterBuy = profile != nullptr ? profile->GetSpacebucks() : -1;
        g_run.Next();
      } else if (waited > 200) {
        g_run.Fail("the store did not close after buying");
      }
      break;
    case 6:  // again, the basket filled, then cancelled: the spacebucks come back
      if (OpenStore(waited, store)) {
        Press(store, "addItem");
        Press(store, "cancel");
        g_run.Next();
      } else if (waited > 200) {
        g_run.Fail("the store did not open the second time");
      }
      break;
    case 7:
      if (state == PActionLevelLocation::ACTION_PLACEMENT && !store->IsEnabled()) {
        g_run.balanceAfterCancel = profile != nullptr ? profile->GetSpacebucks() : -1;
        g_run.stateAfterStore = state;
        g_run.Next();
        RequestQuit();
      } else if (waited > 200) {
        g_run.Fail("the store did not close on cancel");
      }
      break;
    default:
      break;
  }
}

void LayoutSteps(int waited) {
  PActionLevelLocation* location = Location();
  auto* menu = MenuOf<PMenuCustomItemLevelSelect>(L::kCustomItemLevelMenu);
  switch (g_run.step) {
    case 0:  // the mission opens on the player's item layouts
      if (Shown(menu)) {
        for (int i = 0; i < 3; ++i) {
          Press(menu, "create");
        }
        g_run.layoutsMade = Layouts();
        menu->SetSelectedNode(menu->FindNode("Level 2"));
        Press(menu, "Delete");
        g_run.layoutsLeft = Layouts();
        menu->SetSelectedNode(menu->FindNode("Level 1"));
        g_run.layoutCurrent = location->GetCustomItemLevel() == menu->FindNode("Level 1");
        Press(menu, "play");
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the layouts' menu never showed");
      }
      break;
    case 1:
      if (menu->GetStateIndex() == PMenuCharacter::DISABLED) {
        g_run.layoutMenuClosed = true;
        g_run.Next();
        RequestQuit();
      } else if (waited > 200) {
        g_run.Fail("\"play\" left the layouts' menu open");
      }
      break;
    default:
      break;
  }
}

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  if (g_run.turn == 1 && g_layouts) {
    // The touch editor's play mode, chosen before the mission's level comes up.
    if (POstrelGameState* state = GetOstrelGameState()) {
      state->GetMissionManager().SetPlayMode(POstrelMissionManager::kPlayEditorMobile);
    }
  }
  if (Location() == nullptr) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  if (g_layouts) {
    LayoutSteps(waited);
  } else {
    StoreSteps(waited);
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(MissionMenusRun, TheFirstHelpPausesAndTheStoreBuysOrGivesBack) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_TRUE(g_run.firstHelpPaused) << "the help pauses the play";
  EXPECT_EQ(g_run.firstHelpControls, PMenuHelp::kControlsPC);
  EXPECT_FALSE(g_run.firstHelpPaging) << "the first help has no paging: Return closes it";
  EXPECT_GT(g_run.browserPages, 0) << "the dialog list's browser dialogs";
  EXPECT_EQ(g_run.pageCounter, "1/" + std::to_string(g_run.browserPages + 1))
      << "the help and the browser's pages";
  EXPECT_TRUE(g_run.storeListed) << "the four offers of \"spacebuckStore\"";
  EXPECT_EQ(g_run.basketAfterAdd, 1);
  EXPECT_EQ(g_run.balanceAfterAdd, kBalance - 2000000) << "taken as it enters the basket";
  EXPECT_FLOAT_EQ(g_run.creditsAfterCount, float(kBalance - 2000000)) << "counted down";
  EXPECT_EQ(g_run.creditsText, "Account: $3.0M");
  EXPECT_EQ(g_run.profileBarrels, 2) << "the market keeps the two barrels in the profile";
  EXPECT_GE(g_run.barrelsAfter, 2) << "the inventory holds at least the profile's barrels";
  EXPECT_EQ(g_run.balanceAfterBuy, kBalance - 2000000);
  EXPECT_EQ(g_run.balanceAfterCancel, kBalance - 2000000) << "the cancelled basket given back";
  std::printf("PLAYTHROUGH m1 store barrels %d -> %d (profile %d) balance %d\n",
              g_run.barrelsBefore, g_run.barrelsAfter, g_run.profileBarrels, g_run.balanceAfterBuy);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
