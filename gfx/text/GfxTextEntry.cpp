#include "gfx/text/GfxTextEntry.h"

#include "engine/ILoadingScreenScene.h"
#include "gfx/text/PLoadingScreenScene.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<ILoadingScreenScene, &LoadingScreenSceneProvider>("ILoadingScreenScene"),
};

const SEntry kEntry{"gfx_text", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxTextEntry() { return kEntry; }
