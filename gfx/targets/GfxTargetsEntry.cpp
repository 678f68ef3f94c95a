/*
 * Describes the gfx_targets entry as constant tables: the interfaces it provides, the function
 * that answers for each, and the methods of each listed as live. The method tables feed the
 * provider rows, and the rows feed the single SEntry. The accessor returns a reference to that
 * static object, so callers hold no ownership.
 */
#include "gfx/targets/GfxTargetsEntry.h"

#include "gfx/IMaterialScene.h"
#include "gfx/camera/IShadowMapTargets.h"
#include "gfx/targets/PRenderTarget.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kShadowMapTargetsLive[] = {
    KORVANTA_LIVE(IShadowMapTargets, GetTarget),   KORVANTA_LIVE(IShadowMapTargets, CreateTarget),
    KORVANTA_LIVE(IShadowMapTargets, FindLight),   KORVANTA_LIVE(IShadowMapTargets, AddLight),
    KORVANTA_LIVE(IShadowMapTargets, RemoveLight),
};

constexpr SLiveMethod kMaterialSceneLive[] = {
    KORVANTA_LIVE(IMaterialScene, ShapeObjectGroup),
    KORVANTA_LIVE(IMaterialScene, ShapeDestBlending),
    KORVANTA_LIVE(IMaterialScene, ShapeAtomic),
    KORVANTA_LIVE(IMaterialScene, AddMaterialToGroup),
    KORVANTA_LIVE(IMaterialScene, GroupCharacter),
    KORVANTA_LIVE(IMaterialScene, CreateMirrorTarget),
    KORVANTA_LIVE(IMaterialScene, AttachCanvasTarget),
};

// A row ties together an interface type, its provider function, its name string and its live
// table, so all four must belong together.
const SProviderRow kProviders[] = {
    ProviderRow<IShadowMapTargets, &ShadowMapTargetsProvider>("IShadowMapTargets",
                                                              kShadowMapTargetsLive),
    ProviderRow<IMaterialScene, &MaterialSceneProvider>("IMaterialScene", kMaterialSceneLive),
};

const SEntry kEntry{"gfx_targets", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxTargetsEntry() { return kEntry; }
