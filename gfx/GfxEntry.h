#pragma once
#include "core/PEntry.h"

// The entry point of gfx: the resource master.
const SEntry& GfxEntry();
