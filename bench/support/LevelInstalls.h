#pragma once
#include "engine/game/PGameStateBase.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"

namespace benchsupport {
// Installs what the game installs at start-up for the main group and its levels: the current
// game state, the main group's services and the level's group list.
inline void InstallLevelServices() {
  InstallCurrentGameState();
  InstallMainGroupServices();
  InstallLevelGroupList();
}
}  // namespace benchsupport
