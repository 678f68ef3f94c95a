/*
 * Publishes the library's single provider, the resource master, through a constant entry that
 * GfxEntry returns by reference. No classes are registered here. The live table lists the
 * interface methods the provider answers itself, and ProviderRow ties it to the name
 * "IResourceMaster".
 */
#include "gfx/GfxEntry.h"

#include "engine/IResourceMaster.h"
#include "gfx/PRessourceMaster.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kResourceMasterLive[] = {
    KORVANTA_LIVE(IResourceMaster, Node),
    KORVANTA_LIVE(IResourceMaster, SetInitialised),
    KORVANTA_LIVE(IResourceMaster, FinalCleanup),
    KORVANTA_LIVE(IResourceMaster, LanguageCode),
    KORVANTA_LIVE(IResourceMaster, DefaultLanguageCode),
    KORVANTA_LIVE(IResourceMaster, KnowsLanguage),
    KORVANTA_LIVE(IResourceMaster, IsTextKeyExisting),
    KORVANTA_LIVE(IResourceMaster, GetText),
    KORVANTA_LIVE(IResourceMaster, VisitChildTexts),
};

const SProviderRow kProviders[] = {
    ProviderRow<IResourceMaster, &ResourceMasterProvider>("IResourceMaster", kResourceMasterLive),
};

const SEntry kEntry{"gfx", &NoClasses, kProviders};
}  // namespace

// The entry has static storage, so the reference may be kept.
const SEntry& GfxEntry() { return kEntry; }
