#pragma once
#include "core/PEntry.h"

// The entry point of gfx_text: the loading screen's scene.
const SEntry& GfxTextEntry();
