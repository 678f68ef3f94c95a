/*
 * Lists the campaign's missions in a grid and switches to the one picked. Entering TRANSITION_IN
 * fills the grid from the mission manager, and a pick reported to EventIn leaves its name in
 * m_chosen and starts a transition to MISSION_SELECTED. OnStateChanged then reads m_chosen and
 * makes the switch, so the name must be stored before the transition starts. Leaving without a new
 * mission goes back to the pause menu.
 */
#include "game/campaign/PMenuMissionSelection.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PMenuMissionSelection) {
  static constexpr PClassDescription kDescription{.typeName = "MenuMissionSelection",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuMissionSelection);

PMenuMissionSelection::PMenuMissionSelection() {
  AddState("PMenuMissionSelection::MISSION_SELECTED");
}

PNode* PMenuMissionSelection::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuMissionSelection::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  m_scroller = dynamic_cast<PMenuItemGridScroller*>(FindMenuItem(this, group, "buttons"));
}

void PMenuMissionSelection::ReturnToPauseMenu() {
  PMissionLevelLocation* location = CurrentMissionLocation();
  if (PMenuCharacter* pause =
          location != nullptr ? location->GetMenu(PMissionLevelLocation::kPauseMenu) : nullptr) {
    pause->Enable();
  }
}

void PMenuMissionSelection::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "menu_exit") == 0) {
    Disable();
    ReturnToPauseMenu();
  } else if (name != nullptr && std::strcmp(name, "scrollitem_selected") == 0 &&
             m_scroller.Get() != nullptr) {
    const char* entry = m_scroller.Get()->GetSelectedEntryName();
    // The locked entry is not a mission name, so picking it does nothing here.
    if (entry != nullptr && std::strcmp(entry, kLockedEntry) != 0) {
      m_chosen = entry;
      POstrelMissionManager* manager = GetMissionManager();
      POstrelMission* current = manager != nullptr ? manager->GetCurrentMission() : nullptr;
      // Picking the mission already running only closes the list, so it does not start again.
      if (current != nullptr && std::strcmp(current->GetName(), entry) == 0) {
        Disable();
      } else {
        SetStateWithTransition(MISSION_SELECTED, "loading");
      }
    }
  }
  PMenuCharacter::EventIn(name, sender);
}

void PMenuMissionSelection::FillList() {
  PMenuItemGridScroller* scroller = m_scroller.Get();
  POstrelMissionManager* manager = GetMissionManager();
  if (scroller == nullptr) {
    return;
  }
  // The grid is emptied before the manager is consulted, so without a manager the list shows empty
  // rather than stale.
  scroller->ResetEntries();
  if (manager != nullptr) {
    for (POstrelMission* mission : manager->GetMissions()) {
      PString key;
      key.Format("/global/missions/%s/name", mission->GetName());
      const char* label = GetRessourceMaster()->GetText(key.c_str(), 0);
      // The entry name is the mission's own name, which EventIn compares and SetCurrMissionByName
      // receives; only the label is localised, falling back to that name when the text is missing
      // or empty.
      scroller->AddEntry(mission->GetName(),
                         label != nullptr && label[0] != '\0' ? label : mission->GetName(), "",
                         0.0f, 0.0f, 1.0f, 1.0f, 1);
    }
  }
  scroller->RefreshItems();
}

void PMenuMissionSelection::FrameMove(float dt) {
  if (GetStateIndex() == ENABLED && TakeButtonPress(kBackButton)) {
    Disable();
    ReturnToPauseMenu();
  }
  PMenuCharacter::FrameMove(dt);
}

void PMenuMissionSelection::OnStateChanged() {
  // Read before the base runs, so the switch below acts on the state entered even if the base
  // moves on to another.
  const int entered = GetStateIndex();
  PMenuCharacter::OnStateChanged();
  if (!GetActive()) {
    return;
  }
  switch (entered) {
    case TRANSITION_IN:
      FillList();
      break;
    case MISSION_SELECTED:
      if (POstrelMissionManager* manager = GetMissionManager()) {
        manager->SetCurrMissionByName(m_chosen.c_str());
      }
      // Goes straight to DISABLED, because passing through TRANSITION_OUT would open the pause
      // menu over the new mission.
      SetStateIndex(DISABLED);
      if (PMenuHelper* helper = GetLevelMenuHelper()) {
        helper->SwitchToMenu(nullptr, 0);
      }
      break;
    case TRANSITION_OUT:
      ReturnToPauseMenu();
      break;
    default:
      break;
  }
}
