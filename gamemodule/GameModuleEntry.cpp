#include "gamemodule/GameModuleEntry.h"

#include "gamemodule/PLevelGameHooks.h"
#include "scene/level/ILevelGameHooks.h"

namespace {
ILevelGameHooks& LevelGameHooksProvider() { return GetGameLevelHooks(); }

const SProviderRow kProviders[] = {
    ProviderRow<ILevelGameHooks, &LevelGameHooksProvider>("ILevelGameHooks"),
};

const SEntry kEntry{"gamemodule", &NoClasses, kProviders};
}  // namespace

const SEntry& GameModuleEntry() { return kEntry; }
