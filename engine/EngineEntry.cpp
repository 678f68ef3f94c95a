#include "engine/EngineEntry.h"

#include "engine/PRwEngine.h"
#include "engine/PSettings.h"
#include "render/rw/IRwEngine.h"
#include "services/save/IPlatformTarget.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IRwEngine, &RwEngineProvider>("IRwEngine"),
    ProviderRow<IPlatformTarget, &PlatformTargetProvider>("IPlatformTarget"),
};

const SEntry kEntry{"engine", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineEntry() { return kEntry; }
