#pragma once
#include "registry/RegisterTypes.h"

// The game's classes in the order of the game's type-name list, and the import map of its
// float setter by char-ref index.
PModuleClasses GetOstrelClasses();
PModuleClasses GetOstrelImportMaps();

// Binds the game's classes to their ids (fifth, after the level editor's: the game master's
// entry runs it), then the game's import map, then adds the game's script set.
void RegisterOstrelTypes();
