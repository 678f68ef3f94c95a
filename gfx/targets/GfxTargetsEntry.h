#pragma once
#include "core/PEntry.h"

// The entry point of gfx_targets: the lights' shadow-map target and the materials' mirror and canvas targets.
const SEntry& GfxTargetsEntry();
