#pragma once
#include "engine/game/EngineGameEntry.h"
#include "scene/level/SceneLevelEntry.h"

namespace benchsupport {
// Starts what the game starts for the main group and its levels: the current game state, the
// main group's services and the level's group list.
inline void InstallLevelServices() {
  const SEntry* const entries[] = {&EngineGameEntry(), &SceneLevelEntry()};
  StartEntries(entries);
}
}  // namespace benchsupport
