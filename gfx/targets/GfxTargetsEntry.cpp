#include "gfx/targets/GfxTargetsEntry.h"

#include "gfx/IMaterialScene.h"
#include "gfx/camera/IShadowMapTargets.h"
#include "gfx/targets/PRenderTarget.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IShadowMapTargets, &ShadowMapTargetsProvider>("IShadowMapTargets"),
    ProviderRow<IMaterialScene, &MaterialSceneProvider>("IMaterialScene"),
};

const SEntry kEntry{"gfx_targets", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxTargetsEntry() { return kEntry; }
