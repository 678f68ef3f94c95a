#include "render/shaders/RenderShadersEntry.h"

#include "render/device/IShaderLibrary.h"
#include "render/shaders/CShaderMaster.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IShaderLibrary, &ShaderLibraryProvider>("IShaderLibrary"),
};

const SEntry kEntry{"render_shaders", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderShadersEntry() { return kEntry; }
