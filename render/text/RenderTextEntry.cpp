#include "render/text/RenderTextEntry.h"

#include "render/device/IFontManager.h"
#include "render/text/FontManager.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IFontManager, &FontManagerProvider>("IFontManager"),
};

const SEntry kEntry{"render_text", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderTextEntry() { return kEntry; }
