/*
 * Describes the particle module as a table: no classes, and two providers, one for the workers and
 * one for graphics, the latter with its own install and remove functions.
 */
#include "gfx/particles/GfxParticlesEntry.h"

#include "engine/IGraphics.h"
#include "gfx/particles/PParticleServices.h"
#include "gfx/queues/IParticleWorkers.h"

namespace {
void InstallGraphicsProvider() { PInstalled<IGraphics>::Install(&GraphicsProvider()); }
void RemoveGraphicsProvider() {
  // The workers stop while the graphics provider is still installed, so work being finished can
  // still reach it.
  StopParticleWorkers();
  PInstalled<IGraphics>::Install(nullptr);
}

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kParticleWorkersLive[] = {
    KORVANTA_LIVE(IParticleWorkers, WaitForWorkers),
};

const SProviderRow kProviders[] = {
    ProviderRow<IParticleWorkers, &ParticleWorkersProvider>("IParticleWorkers",
                                                            kParticleWorkersLive),
    {"IGraphics", &PInstalled<IGraphics>::IsDefault, &InstallGraphicsProvider,
     &RemoveGraphicsProvider},
};

const SEntry kEntry{"gfx_particles", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxParticlesEntry() { return kEntry; }
