/*
 * Offers the process-wide level renderer as the provider of ILevelRender. The provider function,
 * the list of live methods and the provider row are tied together in one constant entry, which
 * SceneRenderEntry hands out by reference.
 */
#include "scene/render/SceneRenderEntry.h"

#include "scene/level/ILevelRender.h"
#include "scene/render/PLevelRenderer.h"

namespace {
ILevelRender& LevelRenderProvider() { return GetLevelRenderer(); }

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kLevelRenderLive[] = {
    KORVANTA_LIVE(ILevelRender, RenderFrame),
    KORVANTA_LIVE(ILevelRender, RenderTargets),
    KORVANTA_LIVE(ILevelRender, RenderScene),
    KORVANTA_LIVE(ILevelRender, RenderDebugOverlay),
};

const SProviderRow kProviders[] = {
    ProviderRow<ILevelRender, &LevelRenderProvider>("ILevelRender", kLevelRenderLive),
};

const SEntry kEntry{"scene_render", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneRenderEntry() { return kEntry; }
