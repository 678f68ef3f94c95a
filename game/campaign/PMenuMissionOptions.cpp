/*
 * Turns the pause menu's button events into actions on the mission location, the front end and the
 * profile. Showing the menu adapts the buttons to the kind of play, including the events some of
 * them send; EventIn acts on those while the menu is enabled. Leaving takes two steps: a question
 * whose yes answer comes back as another event, then a transition to QUIT_GAME, where
 * OnStateChanged resets the mission and level. Menu, location and controller lookups may come back
 * empty, and the affected step is then skipped.
 */
#include "game/campaign/PMenuMissionOptions.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "game/campaign/CementLevelRecords.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PLevelLocation.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemButton.h"

PNODE_DESCRIPTION(PMenuMissionOptions) {
  static constexpr PClassDescription kDescription{.typeName = "MenuMissionOptions",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuMissionOptions);

namespace {

void SaveProfile() {
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->SaveCurrentProfile();
  }
}

}  // namespace

// The added state must get the index that QUIT_GAME names, 4, directly after the base's states 0
// to 3; a further base state would break Quit and OnStateChanged.
PMenuMissionOptions::PMenuMissionOptions() { AddState("PMenuMissionOptions::QUIT_GAME"); }

PNode* PMenuMissionOptions::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuMissionOptions::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PMissionLevelLocation* location = CurrentMissionLocation();
  m_options =
      location != nullptr ? location->GetMenu(PMissionLevelLocation::kOptionsMenu) : nullptr;
}

void PMenuMissionOptions::SetupButtons() {
  PMenuItem* zone = FindMenuItem(this, nullptr, "btnSelectZone");
  PMenuItem* store = FindMenuItem(this, nullptr, "btnStore");
  PMenuItem* restart = FindMenuItem(this, nullptr, "btnRestart");
  PNode* record = CurrentLevelRecord();
  const int mode = CurrentPlayMode();
  // The mobile editor mode is tested first, so a current level record does not change the buttons
  // there.
  if (mode == POstrelMissionManager::kPlayEditorMobile) {
    if (zone != nullptr) {
      zone->SetTextKey("/global/pauseMenu/selectZoneEditMode");
    }
  } else if (record != nullptr) {
    if (zone != nullptr) {
      zone->SetTextKey("/global/pauseMenu/returnToCement");
      // Any menu item can carry the new text, but only a button has a pressed event to redirect;
      // EventIn handles return_to_cement.
      if (auto* button = dynamic_cast<PMenuItemButton*>(zone)) {
        button->SetPressedEvent("return_to_cement");
      }
      if (IsWorkshopLevel(record)) {
        zone->SetEnabled(0);
      }
    }
    if (store != nullptr) {
      store->SetVisible(0);
    }
  } else if (store != nullptr) {
    POstrelGameState* state = GetOstrelGameState();
    store->SetVisible(state != nullptr && state->GetEnableBlackCowMarket() != 0 ? 1 : 0);
  }
  // Separate from the choice above: in survival the restart button ends the run, whatever was set
  // for zone and store.
  if (mode == POstrelMissionManager::kPlaySurvival && restart != nullptr) {
    restart->SetTextKey("/global/pauseMenu/endSurvival");
    if (auto* button = dynamic_cast<PMenuItemButton*>(restart)) {
      button->SetPressedEvent("end_survival");
    }
  }
}

// Does not call Disable, since EventIn takes the yes event only in the ENABLED state. The
// quit_cancel event has no branch there and just goes to the base.
void PMenuMissionOptions::AskToQuit(const char* yesEvent) {
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowDialogMenu("/global/quitDialog/title", "/global/quitDialog/text", this, yesEvent,
                           "quit_cancel", GetMenu(), "/global/menu_hint/ok",
                           "/global/menu_hint/yes", "/global/menu_hint/no");
  }
}

void PMenuMissionOptions::Quit() { SetStateWithTransition(QUIT_GAME, "loading"); }

void PMenuMissionOptions::EventIn(const char* name, PDNode* sender) {
  // A null name or a menu that is not enabled skips the commands, but the event still reaches the
  // base at the end.
  if (GetStateIndex() == ENABLED && name != nullptr) {
    PMissionLevelLocation* location = CurrentMissionLocation();
    auto is = [name](const char* command) { return std::strcmp(name, command) == 0; };
    if (is("menu_exit") || is("resume") || is("calibrate_move_controller")) {
      Disable();
    } else if (is("help")) {
      Disable();
      MissionFrontEnd().ShowHelpControls();
    } else if (is("options")) {
      Disable();
      if (PMenuCharacter* options = m_options.Get()) {
        options->Enable();
      }
    } else if (is("restart_mission")) {
      Disable();
      if (location != nullptr) {
        location->RestartMission();
      }
      MissionFrontEnd().CloseDialogs();
    } else if (is("quit_game")) {
      // Both quit commands ask the same question; the yes event alone remembers which way out was
      // chosen.
      AskToQuit("quit_confirm");
    } else if (is("select_zone")) {
      AskToQuit("quit_confirm_selectdistrict");
    } else if (is("quit_confirm")) {
      // The profile is saved before the transition starts. The front end is then told to start in
      // state 10 after a custom level and in state 4 otherwise.
      SaveProfile();
      MissionFrontEnd().SetMainMenuStartState(CurrentLevelRecord() != nullptr ? kCustomLevelMenu
                                                                              : kMainMenu);
      Quit();
    } else if (is("quit_confirm_selectdistrict")) {
      // In the mobile editor mode the action level location's zone selection answers it; it
      // lands with that location.
      if (CurrentPlayMode() != POstrelMissionManager::kPlayEditorMobile) {
        SaveProfile();
        if (location != nullptr) {
          location->SetMainMenuReturnState();
        }
        Quit();
      }
    } else if (is("select_mission")) {
      Disable();
      PLevelLocation* level = GetLevelLocation();
      if (PMenuCharacter* selection =
              level != nullptr ? level->GetMenuCharacterByType(PMenuMissionSelection::s_typeId)
                               : nullptr) {
        selection->Enable();
      }
    } else if (is("store")) {
      Disable();
      if (location != nullptr) {
        location->OpenStore();
      }
    } else if (is("return_to_cement")) {
      PControllerMaster* master = GetControllerMaster();
      if (PController* controller = master != nullptr ? master->GetActiveController() : nullptr) {
        // The return is signalled by setting button 76 on the active controller, not by a call to
        // the level; without a controller the menu only closes.
        controller->SetButton(kReturnToCementButton, 1);
      }
      Disable();
    } else if (is("end_survival")) {
      Disable();
      // State 16 exists only in a location with at least 17 states, so other locations are left as
      // they are.
      if (location != nullptr && location->GetNumStates() > kSurvivalResultsState) {
        location->SetStateIndex(kSurvivalResultsState);
      }
    }
  }
  PMenuCharacter::EventIn(name, sender);
}

void PMenuMissionOptions::FrameMove(float dt) {
  if (GetStateIndex() == ENABLED) {
    PControllerMaster* master = GetControllerMaster();
    PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
    if (controller != nullptr && (controller->WasButtonPressed(kBackButton) != 0 ||
                                  controller->WasButtonPressed(kCloseButton) != 0)) {
      // Marked as held already, so a later reader in this frame does not take the same back press
      // again.
      const_cast<PKeyButton*>(controller->GetButton(kBackButton))->previous = 1;
      Disable();
    }
  }
  PMenuCharacter::FrameMove(dt);
}

void PMenuMissionOptions::OnStateChanged() {
  // Read before the base runs, which may already move on; the buttons are then still set up for
  // the state entered.
  const int entered = GetStateIndex();
  PMenuCharacter::OnStateChanged();
  if (!GetActive()) {
    return;
  }
  switch (entered) {
    case TRANSITION_IN:
      SetupButtons();
      break;
    case QUIT_GAME:
      if (POstrelMissionManager* manager = GetMissionManager()) {
        manager->SetCurrMissionByIndex(-1);
      }
      if (POstrelGameState* state = GetOstrelGameState()) {
        state->SetCurrentLevelByName("main");
      }
      break;
    default:
      break;
  }
}
