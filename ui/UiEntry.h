#pragma once
#include "core/PEntry.h"

// The entry point of ui: the text master.
const SEntry& UiEntry();
