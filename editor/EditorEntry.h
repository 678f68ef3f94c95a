#pragma once
#include "core/PEntry.h"
#include "registry/RegisterTypes.h"

// The entry point of the level editor: its classes built so far in its list order, their
// script set and its import-map creator, after the game module's.
const SEntry& EditorEntry();

// The editor module's classes built so far (the menu, HUD and node browser bases).
PModuleClasses GetCementClasses();
// The editor module's import-map creator: no editor class has an input map.
PIMapCreato& GetCementMapCreator();
