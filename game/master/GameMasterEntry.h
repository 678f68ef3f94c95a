#pragma once
#include "core/PEntry.h"

// The entry point of the game (Ostrel): its classes in their list order and their script set,
// after the editor's.
const SEntry& GameMasterEntry();
