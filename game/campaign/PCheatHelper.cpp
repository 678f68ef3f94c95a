/*
 * Keeps one global pointer to the helper constructed last; destroying an older helper leaves a
 * newer one's registration in place.
 */
#include "game/campaign/PCheatHelper.h"

namespace {
PCheatHelper* g_cheats = nullptr;
}  // namespace

PCheatHelper* GetCheatHelper() { return g_cheats; }

PCheatHelper::PCheatHelper() { g_cheats = this; }

PCheatHelper::~PCheatHelper() {
  if (g_cheats == this) {
    g_cheats = nullptr;
  }
}

const char* PCheatHelper::GetCheatName(int cheat) {
  return cheat >= 0 && cheat < kCheatCount ? kCheatNames[cheat] : nullptr;
}
