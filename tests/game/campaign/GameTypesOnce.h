#pragma once
#include "game/campaign/OstrelTypes.h"

// Every module's classes, the game's too, once per test program.
inline void RegisterGameTypesOnce() {
  static const bool registered = (RegisterGameTypes(), true);
  (void)registered;
}
