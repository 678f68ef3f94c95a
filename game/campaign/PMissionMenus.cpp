#include "game/campaign/PMissionMenus.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PLevelLocation.h"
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
  const_cast<PKeyButton*>(controller->GetButton(button))->previous = 1;
  return true;
}

PMenuItem* FindMenuItem(PMenuItem* root, const char* name) {
  if (root == nullptr || name == nullptr) {
    return nullptr;
  }
  if (std::strcmp(root->GetName(), name) == 0) {
    return root;
  }
  for (PMenuItem* child : root->GetMenuItems()) {
    if (PMenuItem* found = FindMenuItem(child, name)) {
      return found;
    }
  }
  return nullptr;
}

PNODE_PLAIN_DEFINE(PMenuSurvivalMissionResults, PMenuCharacter, "MenuSurvivalMissionResults");
