/*
 * Publishes the texture list to the rest of the program as its IDeviceTextures provider, through
 * one static entry record.
 */
#include "render/device/RenderDeviceEntry.h"

#include "render/device/IDeviceTextures.h"
#include "render/device/TextureList.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IDeviceTextures, &TextureListProvider>("IDeviceTextures"),
};

const SEntry kEntry{"render_device", &NoClasses, kProviders};
}  // namespace

const SEntry& RenderDeviceEntry() { return kEntry; }
