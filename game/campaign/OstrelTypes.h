#pragma once
#include "registry/RegisterTypes.h"

// The game's built classes in the order of the game's type-name list; the game's entry point
// registers them after the level editor's.
PModuleClasses GetOstrelClasses();
