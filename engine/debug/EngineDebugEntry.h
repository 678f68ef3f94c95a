#pragma once
#include "core/PEntry.h"

// The entry point of engine_debug: the debug master and the masters the module "torva" hands out.
const SEntry& EngineDebugEntry();
