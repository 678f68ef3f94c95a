#pragma once
#include "registry/RegisterWithGame.h"

// The game's built classes in the order of the game's type-name list.
PModuleClasses GetOstrelClasses();
// Every module's classes, the game's among them: the program's start-up registration.
void RegisterGameTypes();
