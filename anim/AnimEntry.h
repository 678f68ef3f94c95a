#pragma once
#include "core/PEntry.h"

// The entry point of anim: the animation master.
const SEntry& AnimEntry();
