/*
 * Builds the constant entry record of gfx_effects. The record offers two interfaces, IPxHitEffects
 * and IFullInstanceEffects, through the provider functions of PEffectServers.cpp and lists the
 * methods each provider answers itself.
 */
#include "gfx/effects/GfxEffectsEntry.h"

#include "anim/play/IFullInstanceEffects.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/IPxHitEffects.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kPxHitEffectsLive[] = {
    KORVANTA_LIVE(IPxHitEffects, PlayEffectAtPose),
    KORVANTA_LIVE(IPxHitEffects, PlayEffectAtPoseForRef),
};

constexpr SLiveMethod kFullInstanceEffectsLive[] = {
    KORVANTA_LIVE(IFullInstanceEffects, AsEffectTrigger),
    KORVANTA_LIVE(IFullInstanceEffects, PulseTrigger),
    KORVANTA_LIVE(IFullInstanceEffects, GetSquaredRange),
    KORVANTA_LIVE(IFullInstanceEffects, StopEffectsForObject),
};

// The interface, provider function and live table of a row belong together, so change them as one.
const SProviderRow kProviders[] = {
    ProviderRow<IPxHitEffects, &PxHitEffectsProvider>("IPxHitEffects", kPxHitEffectsLive),
    ProviderRow<IFullInstanceEffects, &FullInstanceEffectsProvider>("IFullInstanceEffects",
                                                                    kFullInstanceEffectsLive),
};

const SEntry kEntry{"gfx_effects", &NoClasses, kProviders};
}  // namespace

// The record has static storage, so the reference stays valid.
const SEntry& GfxEffectsEntry() { return kEntry; }
