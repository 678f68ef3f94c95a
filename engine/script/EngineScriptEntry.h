#pragma once
#include "core/PEntry.h"

// The entry point of engine_script: the interpreter as the engine's script host.
const SEntry& EngineScriptEntry();
