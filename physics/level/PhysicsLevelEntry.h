#pragma once
#include "core/PEntry.h"

// The entry point of physics_level: the groups' way to the level physics' post-physics lists.
const SEntry& PhysicsLevelEntry();
