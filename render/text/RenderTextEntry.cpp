#include "render/text/RenderTextEntry.h"

#include "platform/glyphs/GlyphSystem.h"
#include "render/device/IFontManager.h"
#include "render/text/FontManager.h"
#include "render/text/FreeTypePort.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kFontManagerLive[] = {
    KORVANTA_LIVE(IFontManager, CreateFontList), KORVANTA_LIVE(IFontManager, FreeFontList),
    KORVANTA_LIVE(IFontManager, ResetFontUsage), KORVANTA_LIVE(IFontManager, DrawText),
    KORVANTA_LIVE(IFontManager, TextExtent),     KORVANTA_LIVE(IFontManager, WrapText),
};

const SProviderRow kProviders[] = {
    ProviderRow<IFontManager, &FontManagerProvider>("IFontManager", kFontManagerLive),
    // The glyph kit's own hook (the platform layer has no installed-interface template).
    {"IGlyphSystem", &GlyphSystemIsDefault, [] { InstallGlyphSystem(&FreeTypePortProvider()); },
     [] { InstallGlyphSystem(nullptr); }},
};

const SEntry kEntry{"render_text", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderTextEntry() { return kEntry; }
