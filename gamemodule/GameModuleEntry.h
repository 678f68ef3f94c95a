#pragma once
#include "core/PEntry.h"

// The entry point of gamemodule: the layers each loaded level gets from the game state.
const SEntry& GameModuleEntry();
