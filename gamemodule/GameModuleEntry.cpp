#include "gamemodule/GameModuleEntry.h"

#include "gamemodule/PLevelGameHooks.h"
#include "scene/level/ILevelGameHooks.h"

namespace {
ILevelGameHooks& LevelGameHooksProvider() { return GetGameLevelHooks(); }

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kLevelGameHooksLive[] = {
    KORVANTA_LIVE(ILevelGameHooks, LoadLevelLayers),
};

const SProviderRow kProviders[] = {
    ProviderRow<ILevelGameHooks, &LevelGameHooksProvider>("ILevelGameHooks", kLevelGameHooksLive),
};

const SEntry kEntry{"gamemodule", &NoClasses, kProviders};
}  // namespace

const SEntry& GameModuleEntry() { return kEntry; }
