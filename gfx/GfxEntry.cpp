#include "gfx/GfxEntry.h"

#include "engine/IResourceMaster.h"
#include "gfx/PRessourceMaster.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IResourceMaster, &ResourceMasterProvider>("IResourceMaster"),
};

const SEntry kEntry{"gfx", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxEntry() { return kEntry; }
