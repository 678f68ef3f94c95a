/*
 * Lets the player create, delete and pick item layouts kept in the current profile, and starts the
 * picked one for play or editing. Picking a layout hands it to the action level location at once.
 * "play" and "edit" therefore only check that the location holds a layout, note the mode and
 * disable the menu; entering DISABLED then passes the mode to the location as its auto-start
 * value. Layout names follow the list positions and also serve to find a layout's row, so they are
 * given afresh after a deletion.
 */
#include "game/campaign/PMissionMenus.h"
#include "game/frontend/PMenuCustomItemLevelSelect.h"

#include <cstring>

#include "core/PString.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PLevel.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PMenuCustomItemLevelSelect) {
  static constexpr PClassDescription kDescription{.typeName = "MenuCustomItemLevelSelect",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuCustomItemLevelSelect);

namespace {

// The instance constructed last, or null once that one is destroyed.
PMenuCustomItemLevelSelect* g_current = nullptr;

// Null without a level location and also when the location is of another type, so callers check
// the result.
PActionLevelLocation* ActionLocation() {
  return dynamic_cast<PActionLevelLocation*>(GetLevelLocation());
}

void MarkPhysicsForReset() {
  if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel())) {
    physics->RequestReset();
  }
}

}  // namespace

PMenuCustomItemLevelSelect::PMenuCustomItemLevelSelect() {
  // QUIT_GAME is a fixed number, so the state added here has to land on exactly that index, after
  // the base's states.
  AddState("PMenuCustomItemLevelSelect::QUIT_GAME");
  g_current = this;
}

PMenuCustomItemLevelSelect::~PMenuCustomItemLevelSelect() {
  // An older instance destroyed late must not clear the pointer to a newer one.
  if (g_current == this) {
    g_current = nullptr;
  }
}

PMenuCustomItemLevelSelect* PMenuCustomItemLevelSelect::GetCurrent() { return g_current; }

PNode* PMenuCustomItemLevelSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

// Names come from the position alone: when the second of three layouts is removed, the former
// "Level 3" moves to index 1 and becomes "Level 2". This keeps the names unique.
void PMenuCustomItemLevelSelect::NameLevels() {
  PKWProfile* profile = GetCurrentProfile();
  if (profile == nullptr) {
    return;
  }
  PBaseArray<PCustomItemLevel>& levels = profile->GetCustomItemLevels();
  for (int i = 0; i < levels.GetCount(); ++i) {
    PString name;
    name.AppendFormat("Level %d", i + 1);
    levels.GetAt(i)->SetName(name.c_str());
  }
}

void PMenuCustomItemLevelSelect::InitOnce(PDNode* group) {
  PCementMenuNodeBrowser::InitOnce(group);
  NameLevels();
}

void PMenuCustomItemLevelSelect::BeginRefill() {
  m_listed.Clear();
  if (PKWProfile* profile = GetCurrentProfile()) {
    for (PCustomItemLevel* level : profile->GetCustomItemLevels()) {
      m_listed.Add(level);
    }
  }
  SetNodeList(&m_listed);
}

// With touch input the row highlight is moved by hand, the old row being released before the new
// one is looked up. A null node clears the highlight but leaves the location's current layout in
// place, so a caller that destroys the layout has to clear that itself.
void PMenuCustomItemLevelSelect::SetSelectedNode(PNode* node) {
  PMenuItemGridScroller* grid = GetBrowser();
  if (GetSettings()->GetUseTouchInput() != 0 && grid != nullptr) {
    if (PMenuItem* previous = m_selectedRow.Get()) {
      previous->SetHighlighted(0);
    }
    // The row is found by the entry's name, so two layouts with the same name could not be told
    // apart here.
    m_selectedRow = node != nullptr ? grid->GetItemOfEntryName(node->GetName()) : nullptr;
    if (PMenuItem* row = m_selectedRow.Get()) {
      row->SetHighlighted(1);
    }
  }
  PCementMenuNodeBrowser::SetSelectedNode(node);
  if (node != nullptr) {
    if (PActionLevelLocation* location = ActionLocation()) {
      location->SetCustomItemLevel(node);
    }
    MarkPhysicsForReset();
  }
}

// Only starts the transition; the work of leaving is done when OnStateChanged sees QUIT_GAME.
void PMenuCustomItemLevelSelect::OnBack() { SetStateWithTransition(QUIT_GAME, "loading"); }

void PMenuCustomItemLevelSelect::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  PActionLevelLocation* location = ActionLocation();
  switch (GetStateIndex()) {
    case TRANSITION_IN:
      m_play = FindMenuItem(this, nullptr, "btnPlay");
      m_edit = FindMenuItem(this, nullptr, "btnEdit");
      MarkPhysicsForReset();
      if (location != nullptr) {
        // The location's in-game menu is closed so that it is not open together with this one.
        if (PMenuCharacter* own = location->GetMenu(PMissionLevelLocation::kInGameMenu)) {
          own->Disable();
        }
      }
      break;
    case DISABLED:
      // A mode is set only by "play" (passes 0) or "edit" (passes 1). With kNone the menu was
      // closed in another way and the location is left alone. The reset below keeps an old choice
      // from acting at the next close.
      if (location != nullptr && m_mode != kNone) {
        location->SetAutoStartValue(m_mode == kEdit ? 1 : 0, true);
      }
      m_mode = kNone;
      break;
    case QUIT_GAME:
      // The front end's start state is stored before the switch to level "main" is asked for.
      PMain::SetNextStartState(kMainMenuState);
      if (POstrelMissionManager* missions = GetMissionManager()) {
        missions->SetCurrMission(nullptr);
      }
      if (POstrelGameState* state = GetOstrelGameState()) {
        state->SetCurrentLevelByName("main");
      }
      break;
    default:
      break;
  }
}

void PMenuCustomItemLevelSelect::CreateLevel() {
  PKWProfile* profile = GetCurrentProfile();
  if (profile == nullptr) {
    return;
  }
  PString name;
  // The number comes from m_listed, not from the profile, so both must be in step: with two
  // layouts listed the new one is "Level 3", which matches its place at the end.
  name.AppendFormat("Level %d", m_listed.GetCount() + 1);
  profile->GetCustomItemLevels().Add(PCustomItemLevel::CreateNamed(name.c_str()));
  Refill();
}

// The selection must not be null, which OnEvent checks. The cast relies on BeginRefill listing
// only custom item levels. The profile, the location and the selection all let go of the layout
// before it is deleted, and the list is refilled afterwards.
void PMenuCustomItemLevelSelect::DeleteSelected() {
  PKWProfile* profile = GetCurrentProfile();
  auto* level = static_cast<PCustomItemLevel*>(GetSelectedNode());
  if (profile == nullptr) {
    return;
  }
  profile->GetCustomItemLevels().Remove(level);
  NameLevels();
  if (PActionLevelLocation* location = ActionLocation()) {
    location->SetCustomItemLevel(nullptr);
  }
  SetSelectedNode(nullptr);
  delete level;
  Refill();
}

int PMenuCustomItemLevelSelect::OnEvent(int groupId, int eventId, PDNode* sender,
                                        PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    const char* command = text != nullptr ? text->GetText() : "";
    const bool play = std::strcmp(command, "play") == 0;
    if (play || std::strcmp(command, "edit") == 0) {
      PActionLevelLocation* location = ActionLocation();
      // Without a current layout the command is still consumed, but the menu stays open.
      if (location != nullptr && location->GetCustomItemLevel() != nullptr) {
        m_mode = play ? kPlay : kEdit;
        Disable();
      }
      return 1;
    }
    if (std::strcmp(command, "create") == 0) {
      CreateLevel();
      return 1;
    }
    // The comparison is case-sensitive, with a capital D. Unlike the other commands, this one goes
    // on to the base's handler after the deletion.
    if (std::strcmp(command, "Delete") == 0 && GetSelectedNode() != nullptr) {
      DeleteSelected();
    }
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}
