#include "scene/render/SceneRenderEntry.h"

#include "scene/level/ILevelRender.h"
#include "scene/render/PLevelRenderer.h"

namespace {
ILevelRender& LevelRenderProvider() { return GetLevelRenderer(); }

const SProviderRow kProviders[] = {
    ProviderRow<ILevelRender, &LevelRenderProvider>("ILevelRender"),
};

const SEntry kEntry{"scene_render", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneRenderEntry() { return kEntry; }
