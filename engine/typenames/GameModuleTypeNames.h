#pragma once

// The game-module classes in registration order, registered after the physics classes
// (PTypeLists.h). Data only: the game-module registration binds its classes to these
// positions.
// The module holds 20 ids; the last two are reserved ("Unknown": found by no name, create
// nothing) until their classes are known, so the later modules keep their ids.
inline constexpr const char* kGameModuleTypeNames[] = {
    "POptionDef",      "POptionCategory",         "POptionsMaster",    "PGameState",
    "PLevelLocation",  "PModelCharacter",         "PMenuCharacter",    "PTileAnimator",
    "PMusicFile",      "PModelAniMixer",          "PSGData",           "PSGProfile",
    "PSGPreferences",  "PSGGlobalUnlock",         "PSGUnlockedObject", "PPxModelController",
    "PIdleAnimPlayer", "PCameraKeyboardSwitcher", "Unknown",           "Unknown",
};
static_assert(sizeof(kGameModuleTypeNames) / sizeof(kGameModuleTypeNames[0]) == 20);
