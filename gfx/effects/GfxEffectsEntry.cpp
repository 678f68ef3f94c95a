#include "gfx/effects/GfxEffectsEntry.h"

#include "anim/play/IFullInstanceEffects.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/IPxHitEffects.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IPxHitEffects, &PxHitEffectsProvider>("IPxHitEffects"),
    ProviderRow<IFullInstanceEffects, &FullInstanceEffectsProvider>("IFullInstanceEffects"),
};

const SEntry kEntry{"gfx_effects", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxEffectsEntry() { return kEntry; }
