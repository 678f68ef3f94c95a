#pragma once
#include "core/PEntry.h"

// The entry point of gfx_effects: the physics' hit-effect player and the crash animations' effect triggers.
const SEntry& GfxEffectsEntry();
