#pragma once
#include "core/PEntry.h"

// The entry point of scene_level: the main group, its current level, the module functions' script services and the level's group list.
const SEntry& SceneLevelEntry();
