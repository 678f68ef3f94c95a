#pragma once
#include "core/PEntry.h"
#include "editor/EditorEntry.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"

// Every module's classes, the game's too, through the entries the game registers them by.
inline void RegisterFuzzGameClasses() {
  static const bool registered = [] {
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
    return true;
  }();
  (void)registered;
}
