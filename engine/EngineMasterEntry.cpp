/*
 * Puts the loading screen's provider in a constant table, reached through one entry returned by
 * reference.
 */
#include "engine/EngineMasterEntry.h"

#include "engine/ILoadingScreen.h"
#include "engine/PModuleLoadingScreen.h"

namespace {
// This row names no live methods, unlike those of engine's entry.
const SProviderRow kProviders[] = {
    ProviderRow<ILoadingScreen, &ModuleLoadingScreenProvider>("ILoadingScreen"),
};

const SEntry kEntry{"engine_master", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineMasterEntry() { return kEntry; }
