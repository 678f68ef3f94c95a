#pragma once
#include "core/PEntry.h"

// The entry point of scene_world: the level's contents provider with the views it answers beside them; removing it resets it.
const SEntry& SceneWorldEntry();
