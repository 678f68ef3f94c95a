#pragma once
#include "core/PEntry.h"

// The entry point of registry: every module's type names, and the classes of the engine, the
// physics and the game module in their order (RegisterAllTypes).
const SEntry& RegistryEntry();
