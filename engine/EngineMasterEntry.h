#pragma once
#include "core/PEntry.h"

// The entry point of engine_master: the loading screen of the state machines.
const SEntry& EngineMasterEntry();
