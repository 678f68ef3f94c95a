#include "render/text/RenderTextEntry.h"

#include "platform/glyphs/GlyphSystem.h"
#include "render/device/IFontManager.h"
#include "render/text/FontManager.h"
#include "render/text/FreeTypePort.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IFontManager, &FontManagerProvider>("IFontManager"),
    // The glyph kit's own hook (the platform layer has no installed-interface template).
    {"IGlyphSystem", &GlyphSystemIsDefault, [] { InstallGlyphSystem(&FreeTypePortProvider()); },
     [] { InstallGlyphSystem(nullptr); }},
};

const SEntry kEntry{"render_text", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderTextEntry() { return kEntry; }
