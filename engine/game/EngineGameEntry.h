#pragma once
#include "core/PEntry.h"

// The entry point of engine_game: the current game state.
const SEntry& EngineGameEntry();
