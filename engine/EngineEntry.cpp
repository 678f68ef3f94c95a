#include "engine/EngineEntry.h"

#include "engine/IGameStats.h"
#include "engine/PRwEngine.h"
#include "engine/PSettings.h"
#include "render/rw/IRwEngine.h"
#include "services/save/IPlatformTarget.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IRwEngine, &RwEngineProvider>("IRwEngine"),
    ProviderRow<IPlatformTarget, &PlatformTargetProvider>("IPlatformTarget"),
};

// The game's statistics: the game's social helper is not built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IGameStats>("IGameStats"),
};

const SEntry kEntry{"engine", &NoClasses, kProviders, kAwaited};
}  // namespace

const SEntry& EngineEntry() { return kEntry; }
