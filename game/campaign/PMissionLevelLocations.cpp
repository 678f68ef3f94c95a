/*
 * Specialises the mission state machine for three kinds of level: puzzle, action and survival,
 * with survival built on action. Each location adds its own states to the base's and mirrors state
 * changes onto the place-items gameplay it found at InitOnce. In an action level, control moves
 * between placing items and steering one, and per-frame code notices when steering has ended. A
 * state change can trigger another before it returns, so the action and survival handlers note the
 * state first, call their base, and stop if the state has moved on. Survival adds a run over a
 * city's missions, with its own results and restart.
 */
#include "game/campaign/PMissionLevelLocations.h"

#include <cmath>

#include "core/PSystem.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionResults.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMenuSurvivalMissionResults.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/world/GameplayView.h"
#include "game/world/PActionItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gamemodule/PMenuCharacter.h"
#include "gamemodule/POptions.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PPuzzleLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "PuzzleLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PPuzzleLevelLocation);

PNODE_DESCRIPTION(PActionLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "ActionLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PActionLevelLocation);

PNODE_DESCRIPTION(PSurvivalLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "SurvivalLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PSurvivalLevelLocation);

namespace {

constexpr const char* kGameplayName = "placeItemsGameplay";

// The action location constructed last. Its destructor clears the pointer only while it still
// names that object, so destroying an older location does not drop a newer one.
PActionLevelLocation* g_action = nullptr;

float PulseTime() { return GetTimeSeconds(); }
// The time source of the building highlight's pulse; SetClock replaces it, and a null argument
// brings PulseTime back.
float (*g_pulseClock)() = &PulseTime;

int LocationPlayMode() {
  POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? manager->GetPlayMode() : 0;
}

bool LocationTouchInput() { return GetSettings()->GetUseTouchInput() != 0; }

PController* LocationController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// Accepts null, so callers can pass the result of GetMenu() directly even when the level lacks
// that menu.
void EnableLocationMenu(PMenuCharacter* menu, bool enable) {
  if (menu == nullptr) {
    return;
  }
  if (enable) {
    menu->Enable();
  } else {
    menu->Disable();
  }
}

// The first item controller among the behaviours of the item's entity.
PItemController* ControllerOfItem(PDNode* item) {
  // The event's sender is taken as one behaviour of the item, and the controller is looked for
  // among all the behaviours of the same entity. Null when the sender is no behaviour or has no
  // entity.
  auto* behaviour = item != nullptr && item->IsOfType(PBehaviour::s_typeId)
                        ? static_cast<PBehaviour*>(item)
                        : nullptr;
  PDNode* entity = behaviour != nullptr ? behaviour->GetEntity() : nullptr;
  if (entity == nullptr || !entity->IsOfType(PEntity::s_typeId)) {
    return nullptr;
  }
  for (PBehaviour* other : static_cast<PEntity*>(entity)->GetBehaviours()) {
    if (other != nullptr && other->IsOfType(PItemController::s_typeId)) {
      return static_cast<PItemController*>(other);
    }
  }
  return nullptr;
}

// The first start-item controller below the node, depth first.
PItemController* FindStartController(PDNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  // The node itself is tested first, then its behaviours if it is an entity, then its children. A
  // start controller on an entity therefore wins over one on that entity's children.
  if (node->IsOfType(PItemController::s_typeId) &&
      static_cast<PItemController*>(node)->GetIsStartItem() != 0) {
    return static_cast<PItemController*>(node);
  }
  if (node->IsOfType(PEntity::s_typeId)) {
    for (PBehaviour* behaviour : static_cast<PEntity*>(node)->GetBehaviours()) {
      if (PItemController* found = FindStartController(behaviour)) {
        return found;
      }
    }
  }
  for (PDNode* child : node->GetChildren()) {
    if (PItemController* found = FindStartController(child)) {
      return found;
    }
  }
  return nullptr;
}

void SaveLocationProfile() {
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->SaveCurrentProfile();
  }
}

}  // namespace

// Looks below the group first, then among the group's dependencies, then in the whole current
// level. The type is checked once at the end: a node with the right name but another type ends the
// search with null instead of moving on to the next place.
PPlaceItemsGameplay* FindPlaceItemsGameplay(PDNode* group) {
  PDNode* node = group != nullptr ? group->GetChildByName(kGameplayName) : nullptr;
  if (node == nullptr) {
    if (auto* asGroup = dynamic_cast<PGroup*>(group)) {
      node = asGroup->GetDependencyNodeByName(kGameplayName);
    }
  }
  if (node == nullptr) {
    if (PLevel* level = GetCurrentLevel()) {
      node = level->GetDNodeByName(kGameplayName);
    }
  }
  return node != nullptr && node->IsOfType(PPlaceItemsGameplay::s_typeId)
             ? static_cast<PPlaceItemsGameplay*>(node)
             : nullptr;
}

// ---- The puzzle level location ----

PPuzzleLevelLocation::PPuzzleLevelLocation() {
  // The base constructor has already added its own states, so the order of AddState calls has to
  // agree with the value of GAMEPLAY_RUNNING.
  AddState("PPuzzleLevelLocation::GAMEPLAY_RUNNING");
  AddTransitions(GAMEPLAY_START, {GAMEPLAY_RUNNING});
  AddTransitions(GAMEPLAY_PAUSED, {GAMEPLAY_RUNNING});
  AddTransitions(GAMEPLAY_RUNNING, {GAMEPLAY_PAUSED, COMPLETION_CUTSCENE, MISSION_FAILED});
}

PNode* PPuzzleLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PMissionLevelLocation>(*this, target);
}

void PPuzzleLevelLocation::InitOnce(PDNode* group) {
  // Found before the base runs, so that overrides called during the base's InitOnce already have
  // the gameplay.
  m_gameplay = FindPlaceItemsGameplay(group);
  PMissionLevelLocation::InitOnce(group);
}

void PPuzzleLevelLocation::PrepareMission(POstrelMission* mission) {
  PMissionLevelLocation::PrepareMission(mission);
  if (PPlaceItemsGameplay* gameplay = m_gameplay.Get()) {
    gameplay->CollectItems();
  }
}

bool PPuzzleLevelLocation::IsArmyCountdownActive() {
  PPlaceItemsGameplay* gameplay = m_gameplay.Get();
  // The army's time runs during the chain reaction alone; without a gameplay node there is no
  // countdown.
  return gameplay != nullptr && gameplay->GetStateIndex() == PPlaceItemsPuzzle::CHAINREACTION;
}

void PPuzzleLevelLocation::OnStateChanged() {
  PMissionLevelLocation::OnStateChanged();
  // Both states are read after the base has run, so they describe the state it left behind, not
  // necessarily the one that caused this call.
  const int prev = GetPreviousStateIndex();
  const int now = GetStateIndex();
  PPlaceItemsGameplay* gameplay = m_gameplay.Get();
  // Resuming lifts the pause here, while the GAMEPLAY_RUNNING case below skips its own work when
  // coming from a pause. Setting CHAINREACTION there again would start the gameplay's state anew
  // instead of continuing it.
  if (prev == GAMEPLAY_PAUSED && now == GAMEPLAY_RUNNING && gameplay != nullptr) {
    gameplay->SetPaused(false);
  }
  switch (now) {
    case BRIEFING:
      if (gameplay != nullptr) {
        gameplay->SetStateIndex(PPlaceItemsGameplay::INACTIVE);
      }
      break;
    case GAMEPLAY_START:
      // GAMEPLAY_START is a passing state: the puzzle needs no placement phase, so it goes
      // straight on to running.
      SetStateIndex(GAMEPLAY_RUNNING);
      break;
    case GAMEPLAY_RUNNING:
      if (prev != GAMEPLAY_PAUSED && gameplay != nullptr) {
        gameplay->SetStateIndex(PPlaceItemsPuzzle::CHAINREACTION);
      }
      break;
    case GAMEPLAY_PAUSED:
      if (gameplay != nullptr) {
        gameplay->SetPaused(true);
      }
      break;
    case MISSION_COMPLETED:
      if (gameplay != nullptr) {
        gameplay->SetStateIndex(PPlaceItemsGameplay::COMPLETED);
      }
      break;
    case MISSION_FAILED:
      if (gameplay != nullptr) {
        gameplay->SetStateIndex(PPlaceItemsGameplay::FAILED);
      }
      break;
    case RESULTS:
      if (gameplay != nullptr) {
        gameplay->SetStateIndex(PPlaceItemsGameplay::ENDED);
      }
      break;
    default:
      break;
  }
}

// ---- The action level location ----

PActionLevelLocation::PActionLevelLocation() {
  AddState("PActionLevelLocation::ACTION_PLACEMENT");
  AddState("PActionLevelLocation::CONTROL_ITEM");
  // The start leads to either state: CONTROL_ITEM when the mission layer has a start controller,
  // else ACTION_PLACEMENT. A pause must allow both as well, since it returns to whichever it
  // interrupted.
  AddTransitions(GAMEPLAY_START, {ACTION_PLACEMENT, CONTROL_ITEM});
  AddTransitions(GAMEPLAY_PAUSED, {ACTION_PLACEMENT, CONTROL_ITEM});
  AddTransitions(ACTION_PLACEMENT, {GAMEPLAY_PAUSED, COMPLETION_CUTSCENE, MISSION_FAILED,
                                    CONTROL_ITEM, BRIEFING, INTRO_CUTSCENE});
  AddTransitions(CONTROL_ITEM, {ACTION_PLACEMENT, BRIEFING, GAMEPLAY_PAUSED, COMPLETION_CUTSCENE,
                                MISSION_FAILED, INTRO_CUTSCENE});
  g_action = this;
}

PActionLevelLocation::~PActionLevelLocation() {
  if (g_action == this) {
    g_action = nullptr;
  }
  // The settings registration is held from the first InitOnce until destruction, whereas the
  // options registration ends in FinalCleanup. Without this the settings would keep a pointer to a
  // destroyed listener.
  if (m_listensToSettings) {
    GetSettings()->DeregisterEventIdListener(eSettingsEvent::eInputControlsChanged, this);
  }
}

PActionLevelLocation* PActionLevelLocation::GetGlobal() { return g_action; }

void PActionLevelLocation::SetClock(float (*now)()) {
  g_pulseClock = now != nullptr ? now : &PulseTime;
}

PNode* PActionLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PMissionLevelLocation>(*this, target);
}

PItemController* PActionLevelLocation::GetStartController() const {
  return m_startController.Get();
}

PItemController* PActionLevelLocation::GetControlledController() const {
  return m_controlled.Get();
}

PPlaceItemsGameplay* PPuzzleLevelLocation::GetPlaceItemsGameplay() const {
  return m_gameplay.Get();
}

PPlaceItemsAction* PActionLevelLocation::GetPlaceItemsGameplay() const {
  PPlaceItemsGameplay* gameplay = m_gameplay.Get();
  return gameplay != nullptr && gameplay->IsOfType(PPlaceItemsAction::s_typeId)
             ? static_cast<PPlaceItemsAction*>(gameplay)
             : nullptr;
}

PLevelPhysics* PActionLevelLocation::LevelPhysics() const {
  return GetLevelPhysicsOf(GetCurrentLevel());
}

// Runs at InitOnce and again whenever the input controls change. The previous item menu leaves the
// list before the new one is chosen, and the IndexOf checks keep a menu from being listed twice,
// so the show and hide loops handle each menu once.
void PActionLevelLocation::ChooseHudItemMenu() {
  if (PMenuCharacter* old = m_hudItem.Get()) {
    m_hudMenus.Remove(old);
  }
  if (LocationTouchInput()) {
    m_hudItem = GetMenuCharacterByType(PTypeIdOf("PHUDItemTouch"));
    if (PMenuCharacter* touch = GetMenuCharacterByType(PTypeIdOf("PHUDTouch"));
        touch != nullptr && m_hudMenus.IndexOf(touch) < 0) {
      m_hudMenus.Add(touch);
    }
  } else {
    m_hudItem = GetMenuCharacterByType(PTypeIdOf("PHUDItem"));
  }
  if (PMenuCharacter* item = m_hudItem.Get(); item != nullptr && m_hudMenus.IndexOf(item) < 0) {
    m_hudMenus.Add(item);
  }
}

void PActionLevelLocation::InitOnce(PDNode* group) {
  m_gameplay = FindPlaceItemsGameplay(group);
  ChooseHudItemMenu();
  // The flag keeps a repeated InitOnce from registering twice, and tells the destructor whether
  // there is a registration to remove.
  if (!m_listensToSettings) {
    GetSettings()->RegisterEventIdListener(eSettingsEvent::eInputControlsChanged, this);
    m_listensToSettings = true;
  }
  PMissionLevelLocation::InitOnce(group);
}

void PActionLevelLocation::PostInitOnce(PDNode* group) {
  PMissionLevelLocation::PostInitOnce(group);
  // In the mobile editor mode the custom level menu becomes the store target; entering
  // INTRO_CUTSCENE then opens it.
  if (LocationPlayMode() == POstrelMissionManager::kPlayEditorMobile) {
    SetStoreTarget(GetMenu(kCustomItemLevelMenu));
  }
  if (POptionsMaster* options = GetOptionsMaster()) {
    options->RegisterEventIdListener(eOptionsEvent::eStaticLODChanged, this);
    m_optionsMaster = options;
  }
}

void PActionLevelLocation::FinalCleanup() {
  // The options master is held through a handle, so if it went away first the handle gives null
  // and the deregistration is skipped.
  if (auto* options = static_cast<POptionsMaster*>(m_optionsMaster.Get())) {
    options->DeregisterEventIdListener(eOptionsEvent::eStaticLODChanged, this);
  }
  m_optionsMaster = nullptr;
  PMissionLevelLocation::FinalCleanup();
}

void PActionLevelLocation::SaveCustomItemLevel() {
  PNode* level = m_customItemLevel.Get();
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  // Saves when there is a custom level, an inventory and a non-zero auto-start value. With
  // auto-start 0 the placed items are not written back to the level.
  if (level != nullptr && GetAutoStartValue() != 0 && inventory != nullptr) {
    inventory->SavePlaceItems(level);
    SaveLocationProfile();
  }
}

void PActionLevelLocation::SetCustomItemLevel(PNode* level) {
  if (level == m_customItemLevel.Get()) {
    return;
  }
  // The outgoing level is saved while the member still refers to it; after the assignment the
  // placed items would be written into the new level.
  SaveCustomItemLevel();
  m_customItemLevel = level;
  if (level != nullptr) {
    // The items are not placed here but in the next FrameMovePhysics of the mobile editor mode.
    // The relax hold is set to 1 meanwhile and goes back to the auto-start value once they are
    // placed.
    m_applyLevel = true;
    if (PLevelPhysics* physics = LevelPhysics()) {
      physics->SetRelaxHold(1);
    }
  }
}

void PActionLevelLocation::RestartWithCustomItemLevelMenu() {
  // The target has to be set before the restart, because entering INTRO_CUTSCENE consumes it.
  SetStoreTarget(GetMenu(kCustomItemLevelMenu));
  RestartMission();
}

void PActionLevelLocation::RestartMission() {
  SaveCustomItemLevel();
  m_highlightPulse = true;
  PMissionLevelLocation::RestartMission();
  if (PPlaceItemsAction* gameplay = GetPlaceItemsGameplay()) {
    gameplay->HideFadeInObjects();
  }
}

bool PActionLevelLocation::CanOpenStore() {
  const int state = GetStateIndex();
  return (state == ACTION_PLACEMENT || state == CONTROL_ITEM) &&
         PMissionLevelLocation::CanOpenStore();
}

void PActionLevelLocation::SetAutoStartValue(int value, bool restart) {
  if (value != GetAutoStartValue()) {
    // Saves under the old value, since SaveCustomItemLevel reads the current one. Going from 1 to
    // 0 therefore still stores the items, while going from 0 to 1 stores nothing at this point; a
    // restart below calls the save again under the new value.
    SaveCustomItemLevel();
    PMissionLevelLocation::SetAutoStartValue(value);
    // During placement a changed value forces a restart even when the caller did not ask for one.
    // In other states the caller's wish stands.
    if (GetStateIndex() == ACTION_PLACEMENT) {
      restart = true;
    }
  }
  if (restart) {
    RestartMission();
  }
  if (PLevelPhysics* physics = LevelPhysics()) {
    physics->SetRelaxHold(value);
  }
}

bool PActionLevelLocation::IsArmyCountdownActive() {
  const int state = GetStateIndex();
  return !IsCountdownSuppressed() && (state == ACTION_PLACEMENT || state == CONTROL_ITEM);
}

void PActionLevelLocation::PrepareMission(POstrelMission* mission) {
  PMissionLevelLocation::PrepareMission(mission);
  // Searched after the base has prepared the mission, because the search starts at the mission
  // layer. Null when the layer has no start item, and GAMEPLAY_START then begins with placement.
  m_startController = FindStartController(GetMissionLayer());
}

void PActionLevelLocation::OnArmyArrived() {
  PMissionLevelLocation::OnArmyArrived();
  if (GetStateIndex() == CONTROL_ITEM) {
    if (PItemController* controller = m_controlled.Get()) {
      // The player is taken off the controlled item. The state is not changed here: FrameMove sees
      // that the controller no longer controls and returns to ACTION_PLACEMENT.
      controller->Leave();
    }
  }
}

void PActionLevelLocation::SetBuildingHighlight(float value) {
  // The value is kept even without a points HUD, because FrameMove continues its fade from it.
  m_highlight = value;
  auto* points = static_cast<PMenuPointsHUD*>(GetMenu(kPointsHUD));
  for (int i = 0; points != nullptr && i < points->GetBuildingCount(); ++i) {
    gameplayview::SetBuildingHighlight(points->GetBuildingAt(i), value);
  }
}

void PActionLevelLocation::ShowHudMenus() {
  for (PMenuCharacter* menu : m_hudMenus) {
    EnableLocationMenu(menu, true);
  }
}

void PActionLevelLocation::HideHudMenus() {
  for (PMenuCharacter* menu : m_hudMenus) {
    EnableLocationMenu(menu, false);
  }
}

void PActionLevelLocation::FrameMove(float dt) {
  PMissionLevelLocation::FrameMove(dt);
  if (m_highlightPulse) {
    // The sine scaled by 0.2 around 0.7 swings between 0.5 and 0.9, one full swing taking about
    // 3.1 seconds of the clock.
    SetBuildingHighlight(std::sin(2.0f * g_pulseClock()) * 0.2f + 0.7f);
  } else if (m_highlight < 1.0f) {
    // With the pulse off, the highlight climbs by 2 per second and stops at 1. From 0.5 with steps
    // of 0.1 seconds it goes 0.7, 0.9, 1.0, after which the outer test skips the work.
    const float next = m_highlight + 2.0f * dt;
    SetBuildingHighlight(next < 1.0f ? next : 1.0f);
  }
  const int state = GetStateIndex();
  if (state == ACTION_PLACEMENT) {
    PController* controller = LocationController();
    POstrelInventory* inventory = POstrelInventory::GetGlobal();
    // The inventory keys work when the settings allow them and neither blocking button is held. If
    // both direction buttons were pressed in the same frame, the previous one wins.
    if (GetSettings()->GetAllowInventoryKeys() != 0 && controller != nullptr &&
        inventory != nullptr && controller->IsButtonDown(kBrowseBlockA) == 0 &&
        controller->IsButtonDown(kBrowseBlockB) == 0) {
      if (controller->WasButtonPressed(kPreviousOption) != 0) {
        inventory->SelectNextOption(-1);
      } else if (controller->WasButtonPressed(kNextOption) != 0) {
        inventory->SelectNextOption(1);
      }
    }
  } else if (state == CONTROL_ITEM) {
    PItemController* controller = m_controlled.Get();
    if (controller == nullptr || !controller->IsControlling()) {
      if (PPlaceItemsGameplay* gameplay = m_gameplay.Get()) {
        gameplayview::TakeOverCurrentCamera(gameplay->GetCamera());
      }
      // Cleared before the state change: OnStateChanged resets a controller it still finds when
      // leaving CONTROL_ITEM, and this one has already ended its control by itself.
      m_controlled = nullptr;
      SetStateIndex(ACTION_PLACEMENT);
    }
  }
}

void PActionLevelLocation::FrameMovePhysics(float dt) {
  PMissionLevelLocation::FrameMovePhysics(dt);
  PPlaceItemsGameplay* gameplay = m_gameplay.Get();
  // Entering GAMEPLAY_PAUSED hides the HUD menus but leaves the gameplay itself running until this
  // step, after the base's physics work. The state test makes the call happen once per pause, or
  // again if something moved the gameplay out of PAUSED.
  if (GetStateIndex() == GAMEPLAY_PAUSED && gameplay != nullptr &&
      gameplay->GetStateIndex() != PPlaceItemsGameplay::PAUSED) {
    gameplay->SetPaused(true);
  }
  if (LocationPlayMode() == POstrelMissionManager::kPlayEditorMobile && m_applyLevel) {
    if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
      inventory->PlaceItems(m_customItemLevel.Get());
    }
    // Cleared even when there was no inventory, so one request gives one attempt.
    m_applyLevel = false;
    if (PLevelPhysics* physics = LevelPhysics()) {
      physics->SetRelaxHold(GetAutoStartValue());
    }
  }
}

int PActionLevelLocation::OnEvent(int groupId, int eventId, PDNode* sender,
                                  PEventParameter* parameter) {
  if (groupId == eOptionsEvent::kGroupId && eventId == eOptionsEvent::eStaticLODChanged) {
    if (PPlaceItemsAction* gameplay = GetPlaceItemsGameplay()) {
      gameplay->HideFadeInObjects();
    }
    return 1;
  }
  if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eItemUsed) {
    // An item used while another is being controlled does not replace it. An item without a
    // controller leaves the state alone, but in each case the event counts as handled.
    if (GetStateIndex() != CONTROL_ITEM) {
      m_controlled = ControllerOfItem(sender);
      if (m_controlled.Get() != nullptr) {
        SetStateIndex(CONTROL_ITEM);
      }
    }
    return 1;
  }
  if (groupId == eSettingsEvent::kGroupId && eventId == eSettingsEvent::eInputControlsChanged) {
    // Not returned as handled: the base gets this event too, unlike the two above.
    ChooseHudItemMenu();
  }
  return PMissionLevelLocation::OnEvent(groupId, eventId, sender, parameter);
}

void PActionLevelLocation::SetApplyLevelFromCustomLevel() {
  if (LocationPlayMode() != POstrelMissionManager::kPlayEditorMobile) {
    return;
  }
  // Asks for the custom level's items to be placed again. Called on the intro and on a start
  // without a start controller, so a restarted mission gets its items back.
  m_applyLevel = m_customItemLevel.Get() != nullptr;
  if (m_applyLevel) {
    if (PLevelPhysics* physics = LevelPhysics()) {
      physics->SetRelaxHold(1);
    }
  }
}

void PActionLevelLocation::ShowFirstHelp() {
  POstrelMission* mission = GetMission();
  PKWProfile* profile = GetCurrentProfile();
  // The help appears for a first mission without a score. A missing profile counts as no score,
  // and m_firstHelp limits it to one time per location.
  if (!m_firstHelp || mission == nullptr || !mission->IsFirstMission() ||
      (profile != nullptr && profile->GetMissionScore(mission) > 0)) {
    return;
  }
  m_firstHelp = false;
  // Without a help menu there is nothing to show, and the placement goes on unpaused.
  if (PMenuCharacter* help = GetMenu(kHelpMenu)) {
    help->Enable();
    SetStateIndex(GAMEPLAY_PAUSED);
  }
}

void PActionLevelLocation::OnStateChanged() {
  const int prev = GetPreviousStateIndex();
  const int now = GetStateIndex();
  // Leaving control for anything but a pause resets the controller and forgets it. A pause keeps
  // it, so that resuming continues with the same item.
  if (prev == CONTROL_ITEM && now != GAMEPLAY_PAUSED) {
    if (PItemController* controller = m_controlled.Get()) {
      controller->SetStateIndex(0);
    }
    m_controlled = nullptr;
  }
  PMissionLevelLocation::OnStateChanged();
  if (GetStateIndex() != now) {
    return;  // the base moved on; that change did its own work
  }
  PPlaceItemsGameplay* gameplay = m_gameplay.Get();
  PMenuCharacter* context = GetMenu(kContextHUD);
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  // Coming back from a pause must not repeat the entry work. For CONTROL_ITEM it would begin
  // control a second time and overwrite m_reselect with the selection that was already cleared,
  // losing the option to restore.
  if (prev != GAMEPLAY_PAUSED) {
    switch (now) {
      case INTRO_CUTSCENE:
        if (PPlaceItemsAction* action = GetPlaceItemsGameplay()) {
          action->HideFadeInObjects();
        }
        if (LocationPlayMode() == POstrelMissionManager::kPlayEditorMobile &&
            GetStoreTarget() != nullptr && GetStoreTarget() == GetMenu(kCustomItemLevelMenu)) {
          GetStoreTarget()->Enable();
          // Cleared after opening, so a later intro does not open the menu again unless the target
          // has been set anew.
          SetStoreTarget(nullptr);
        }
        SetApplyLevelFromCustomLevel();
        break;
      case BRIEFING:
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::INACTIVE);
        }
        EnableLocationMenu(context, false);
        m_highlightPulse = true;
        break;
      case GAMEPLAY_START:
        m_highlightPulse = false;
        if (gameplay != nullptr) {
          gameplay->CollectItems();
          gameplayview::ResetCamera(gameplay->GetCamera());
          gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
        }
        if (PItemController* start = m_startController.Get()) {
          // Set before the state change, because the CONTROL_ITEM case runs inside SetStateIndex
          // and reads it.
          m_controlled = start;
          SetStateIndex(CONTROL_ITEM);
        } else {
          SetApplyLevelFromCustomLevel();
          SetStateIndex(ACTION_PLACEMENT);
        }
        return;
      case ACTION_PLACEMENT:
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
        }
        EnableLocationMenu(context, true);
        // The help pauses first; the HUD menus then come on, so they are there when it closes.
        ShowFirstHelp();
        if (prev == CONTROL_ITEM && inventory != nullptr) {
          // The option selected before the item was controlled comes back. It is null when nothing
          // was selected, or when control was refused before a selection was stored, and the
          // inventory then keeps its own.
          if (m_reselect != nullptr) {
            inventory->SetSelectedOption(m_reselect);
          }
          m_reselect = nullptr;
        }
        ShowHudMenus();
        break;
      case CONTROL_ITEM: {
        PItemController* controller = m_controlled.Get();
        if (controller != nullptr) {
          controller->BeginControl();
        }
        // Control can fail to begin. Placement is then entered from within this call, and its own
        // OnStateChanged does the clean-up, so nothing more may run here.
        if (controller == nullptr || !controller->IsControlling()) {
          SetStateIndex(ACTION_PLACEMENT);
          return;
        }
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::INACTIVE);
        }
        EnableLocationMenu(GetMenu(kPointsHUD), true);
        if (PMenuCharacter* place = GetMenu(kPlaceItemsHUD)) {
          place->SetStateIndex(0);
        }
        if (inventory != nullptr) {
          // Remembered before it is cleared; ACTION_PLACEMENT restores it when control ends.
          m_reselect = inventory->GetSelectedOption();
          inventory->SetSelectedOption(nullptr);
        }
        break;
      }
      case GAMEPLAY_PAUSED:
        HideHudMenus();
        break;
      case COMPLETION_CUTSCENE:
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::COMPLETED);
        }
        EnableLocationMenu(context, false);
        break;
      case MISSION_FAILED:
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::FAILED);
        }
        EnableLocationMenu(context, false);
        break;
      case RESULTS:
        if (PLevelPhysics* physics = LevelPhysics()) {
          physics->SetPause(1);
        }
        GetSettings()->SetGamePause(1);
        if (gameplay != nullptr) {
          gameplay->SetStateIndex(PPlaceItemsGameplay::ENDED);
        }
        break;
      default:
        break;
    }
  }
  // A pause ended before the post-physics step paused the gameplay leaves it where it is (a
  // restore would take it back to what came before placing); only the game's pause is undone.
  if (prev == GAMEPLAY_PAUSED && (now == ACTION_PLACEMENT || now == CONTROL_ITEM) &&
      gameplay != nullptr) {
    if (gameplay->GetStateIndex() == PPlaceItemsGameplay::PAUSED) {
      gameplay->SetPaused(false);
    } else {
      GetSettings()->SetGamePause(0);
    }
  }
}

// ---- Survival ----

PSurvivalLevelLocation::PSurvivalLevelLocation() {
  AddState("PSurvivalLevelLocation::RESTART_CITY");
  AddState("PSurvivalLevelLocation::SURVIVAL_RESULTS");
  // Survival results can follow a failure or be reached straight from the pause, then lead on to
  // the rewards, the end dialog or the leaderboards.
  AddTransitions(GAMEPLAY_PAUSED, {SURVIVAL_RESULTS});
  AddTransitions(MISSION_END_DIALOG, {RESTART_CITY});
  AddTransitions(MISSION_FAILED, {SURVIVAL_RESULTS});
  AddTransitions(SURVIVAL_RESULTS, {MISSION_REWARD, MISSION_END_DIALOG, LEADERBOARDS});
}

PNode* PSurvivalLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PActionLevelLocation>(*this, target);
}

PMenuSurvivalMissionResults* PSurvivalLevelLocation::GetSurvivalResultsMenu() const {
  return static_cast<PMenuSurvivalMissionResults*>(m_survivalResults.Get());
}

void PSurvivalLevelLocation::PostInitOnce(PDNode* group) {
  PActionLevelLocation::PostInitOnce(group);
  m_survivalResults = GetMenuCharacterByType(PMenuSurvivalMissionResults::s_typeId);
}

int PSurvivalLevelLocation::OnEvent(int groupId, int eventId, PDNode* sender,
                                    PEventParameter* parameter) {
  // Every change of points while the countdown runs gives the full time limit back. With a limit
  // of 60 seconds and 5 left, scoring sets it to 60 again. Once the remaining time is below zero,
  // points no longer help.
  if (groupId == eOstrelPointsEvent::kGroupId && eventId == eOstrelPointsEvent::ePointsChanged &&
      IsCountdownStarted() && IsGameplayRunning() && !IsArmyOverdue()) {
    POstrelMission* mission = GetMission();
    SetRemainingSeconds(mission != nullptr ? mission->GetMissionFailedTimeoutSecs()
                                           : POstrelMission::kDefaultTimeout);
    return 1;
  }
  // Closing the results screen collects the rewards. The state test matters because OnStateChanged
  // also disables that menu after leaving SURVIVAL_RESULTS, and that must not collect them a
  // second time.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eMenuCharacterDisabled &&
      GetStateIndex() == SURVIVAL_RESULTS && sender != nullptr && sender == GetMenu(kResultsMenu)) {
    CollectRewards();
    return 1;
  }
  return PActionLevelLocation::OnEvent(groupId, eventId, sender, parameter);
}

void PSurvivalLevelLocation::RestartMission() { SetStateWithTransition(RESTART_CITY, "loading"); }

void PSurvivalLevelLocation::SetMainMenuReturnState() {
  MissionFrontEnd().SetMainMenuStartState(kSelectCityState);
}

void PSurvivalLevelLocation::LeaveMission() {
  POstrelMission* next = NextMissionOfCity(GetMission());
  POstrelMissionManager* manager = GetMissionManager();
  // While the run goes on and the city has another mission, leaving continues with that one. An
  // ended run, or one without a next mission or manager, takes the usual way out.
  if (IsEnding() || next == nullptr || manager == nullptr) {
    PActionLevelLocation::LeaveMission();
    return;
  }
  manager->ContinueSurvivalRun(next);
}

void PSurvivalLevelLocation::ShowResults() {
  if (PMenuCharacter* results = m_survivalResults.Get()) {
    results->Enable();
  }
}

// Narrower than the base, which accepts any positive time: here it is true just for the last
// kSurvivalWarningTime seconds. The countdown is refilled by points, so the range can be entered
// many times in one mission.
bool PSurvivalLevelLocation::HasArmyTimeLeft() {
  const float remaining = GetRemainingSeconds();
  return remaining > 0.0f && remaining <= kSurvivalWarningTime;
}

void PSurvivalLevelLocation::EndMission() { SetStateIndex(SURVIVAL_RESULTS); }

void PSurvivalLevelLocation::ShowRunResults() {
  MarkEnded();
  auto* points = static_cast<PMenuPointsHUD*>(GetMenu(kPointsHUD));
  EnableLocationMenu(points, false);
  EnableLocationMenu(GetHudItemMenu(), false);
  SMissionResults results;
  // The points HUD holds the full results and can be read although it was just disabled. Without
  // it, the mission total the location kept is the one figure filled in.
  if (points != nullptr) {
    points->CopyResults(results);
  } else {
    results.gamePoints = GetMissionPoints();
  }
  // Without a results screen of this type nothing is shown, yet the game and the physics are still
  // paused below.
  if (auto* screen = dynamic_cast<PMenuMissionResults*>(GetMenu(kResultsMenu))) {
    screen->ShowResults(results);
    screen->Enable();
  }
  GetSettings()->SetGamePause(1);
  if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel())) {
    physics->SetPause(1);
  }
}

void PSurvivalLevelLocation::OnStateChanged() {
  // Taken before the base call, which may change the state again and so alter what both getters
  // return.
  const int prev = GetPreviousStateIndex();
  const int now = GetStateIndex();
  PActionLevelLocation::OnStateChanged();
  if (GetStateIndex() != now) {
    return;  // the base moved on; that change did its own work
  }
  if (prev == SURVIVAL_RESULTS) {
    EnableLocationMenu(GetMenu(kResultsMenu), false);
  }
  switch (now) {
    case RESTART_CITY: {
      POstrelMission* mission = GetMission();
      // A missing mission, or a city of another kind, passes null to the reset.
      ResetSurvivalRun(
          dynamic_cast<POstrelSurvivalCity*>(mission != nullptr ? mission->GetCity() : nullptr));
      break;
    }
    case BRIEFING:
      if (auto* points = static_cast<PMenuPointsHUD*>(GetMenu(kPointsHUD))) {
        // The points carried over from the run become the HUD's total at the briefing, so the new
        // mission counts on from them.
        points->SetTotal(GetSurvivalItemList().carriedPoints, true);
      }
      break;
    case SURVIVAL_RESULTS:
      ShowRunResults();
      break;
    default:
      break;
  }
}
