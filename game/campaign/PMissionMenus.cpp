/*
 * Null-tolerant lookups that lead from the global level location, mission manager and controller
 * master to what a menu needs. Each step is tested before it is followed, so a missing link ends
 * in null, false or the campaign mode. The mission helpers build on each other: the level record
 * comes through the current mission.
 */
#include "game/campaign/PMissionMenus.h"

#include "engine/PNodeDescription.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItem.h"

PMissionLevelLocation* CurrentMissionLocation() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr ? location->GetMissionLevelLocation() : nullptr;
}

POstrelMission* CurrentMission() {
  POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? manager->GetCurrentMission() : nullptr;
}

PNode* CurrentLevelRecord() {
  POstrelMission* mission = CurrentMission();
  return mission != nullptr ? mission->GetLevelRecord() : nullptr;
}

// With no manager the answer is kPlayCampaign, so callers get a valid mode.
int CurrentPlayMode() {
  POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? manager->GetPlayMode() : POstrelMissionManager::kPlayCampaign;
}

bool TakeButtonPress(int button) {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr || controller->WasButtonPressed(button) == 0) {
    return false;
  }
  // The write goes into the controller's own button state, so the press is consumed for other
  // readers too.
  const_cast<PKeyButton*>(controller->GetButton(button))->previous = 1;
  return true;
}

PMenuItem* FindMenuItem(const PMenuCharacter* menu, PDNode* group, const char* name) {
  PNode* node = group != nullptr ? group->GetNodeByName(name) : nullptr;
  // The group wins; the menu's character is searched only when the group is null or lacks the
  // name.
  if (node == nullptr && menu != nullptr && menu->GetCharacter() != nullptr) {
    node = menu->GetCharacter()->GetNodeByName(name);
  }
  // A node of another type also gives null.
  return dynamic_cast<PMenuItem*>(node);
}
