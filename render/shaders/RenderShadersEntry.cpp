/*
 * Publishes the shader library as a provider: RenderShadersEntry returns one constant entry, whose
 * single row joins the IShaderLibrary name, the function that yields the hooks object and the list
 * of live methods.
 */
#include "render/shaders/RenderShadersEntry.h"

#include "render/device/IShaderLibrary.h"
#include "render/shaders/CShaderMaster.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kShaderLibraryLive[] = {
    KORVANTA_LIVE(IShaderLibrary, StartShaders),
    KORVANTA_LIVE(IShaderLibrary, ShadowSettingChanged),
    KORVANTA_LIVE(IShaderLibrary, UnbindPrograms),
    KORVANTA_LIVE(IShaderLibrary, RebindPrograms),
    KORVANTA_LIVE(IShaderLibrary, VertexProgramBound),
    KORVANTA_LIVE(IShaderLibrary, CameraMatricesChanged),
    KORVANTA_LIVE(IShaderLibrary, WorldMatricesChanged),
    KORVANTA_LIVE(IShaderLibrary, ShutdownShaders),
    KORVANTA_LIVE(IShaderLibrary, CurrentVertexProgram),
    KORVANTA_LIVE(IShaderLibrary, CurrentFragmentProgram),
    KORVANTA_LIVE(IShaderLibrary, ShaderAttribArray),
    KORVANTA_LIVE(IShaderLibrary, ShaderAttribPointer),
    KORVANTA_LIVE(IShaderLibrary, ShaderTextureMatrix),
    KORVANTA_LIVE(IShaderLibrary, SetMatrixParameter),
};

// The live list names the same fourteen methods that ShaderMasterHooks overrides, so a hook added
// or removed there needs the same change in the list.
const SProviderRow kProviders[] = {
    ProviderRow<IShaderLibrary, &ShaderLibraryProvider>("IShaderLibrary", kShaderLibraryLive),
};

const SEntry kEntry{"render_shaders", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderShadersEntry() { return kEntry; }
