#include "gfx/text/GfxTextEntry.h"

#include "engine/ILoadingScreenScene.h"
#include "gfx/text/PLoadingScreenScene.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kLoadingScreenSceneLive[] = {
    KORVANTA_LIVE(ILoadingScreenScene, CreateObject),
    KORVANTA_LIVE(ILoadingScreenScene, CreateCamera),
    KORVANTA_LIVE(ILoadingScreenScene, AttachCamera),
    KORVANTA_LIVE(ILoadingScreenScene, SetCameraPosition),
    KORVANTA_LIVE(ILoadingScreenScene, SetCameraTarget),
    KORVANTA_LIVE(ILoadingScreenScene, SetViewWindow),
    KORVANTA_LIVE(ILoadingScreenScene, GetViewWindow),
    KORVANTA_LIVE(ILoadingScreenScene, BeginRender),
    KORVANTA_LIVE(ILoadingScreenScene, EndRender),
    KORVANTA_LIVE(ILoadingScreenScene, ScreenToWorld),
    KORVANTA_LIVE(ILoadingScreenScene, DeleteObject),
    KORVANTA_LIVE(ILoadingScreenScene, CreateText),
    KORVANTA_LIVE(ILoadingScreenScene, SetText),
    KORVANTA_LIVE(ILoadingScreenScene, SetObjectPosition),
    KORVANTA_LIVE(ILoadingScreenScene, TextDrop),
    KORVANTA_LIVE(ILoadingScreenScene, DrawText),
    KORVANTA_LIVE(ILoadingScreenScene, DeleteText),
};

const SProviderRow kProviders[] = {
    ProviderRow<ILoadingScreenScene, &LoadingScreenSceneProvider>("ILoadingScreenScene",
                                                                  kLoadingScreenSceneLive),
};

const SEntry kEntry{"gfx_text", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxTextEntry() { return kEntry; }
