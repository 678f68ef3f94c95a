#pragma once
#include "core/PEntry.h"

// The entry point of the game's front end: the providers of its in-game HUDs.
const SEntry& GameFrontEndEntry();
