#pragma once
#include "core/PEntry.h"

// The entry point of engine: the Rw object layer's engine services and the settings' platform target.
const SEntry& EngineEntry();
