#pragma once
#include "core/PEntry.h"
#include "registry/RegisterTypes.h"

// The entry point of the game (Ostrel): its classes in their list order and their script set,
// after the editor's.
const SEntry& GameMasterEntry();

// The game's classes built so far, in the order of its list.
PModuleClasses GetOstrelClasses();
