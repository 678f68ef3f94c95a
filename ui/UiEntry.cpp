/*
 * Ties the text master interface to its provider and to the list of its live methods, and hands
 * both out as one constant entry named "ui".
 */
#include "ui/UiEntry.h"

#include "engine/ITextMaster.h"
#include "ui/PTextMaster.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kTextMasterLive[] = {
    KORVANTA_LIVE(ITextMaster, BuildFontsForAllLanguages),
    KORVANTA_LIVE(ITextMaster, LoadFonts),
    KORVANTA_LIVE(ITextMaster, PrepareFontsForTexts),
    KORVANTA_LIVE(ITextMaster, SetTextVariantSuffixes),
    KORVANTA_LIVE(ITextMaster, CleanupFonts),
    KORVANTA_LIVE(ITextMaster, IsReady),
};

const SProviderRow kProviders[] = {
    ProviderRow<ITextMaster, &TextMasterProvider>("ITextMaster", kTextMasterLive),
};

const SEntry kEntry{"ui", &NoClasses, kProviders};
}  // namespace

// The same constant comes back from each call, so callers may keep the reference.
const SEntry& UiEntry() { return kEntry; }
