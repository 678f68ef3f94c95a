#include "gfx/camera/GfxCameraEntry.h"

#include "engine/ICameraMaster.h"
#include "engine/debug/IDebugTextProjection.h"
#include "gfx/camera/PCameraMaster.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<ICameraMaster, &CameraMasterProvider>("ICameraMaster"),
    ProviderRow<IDebugTextProjection, &DebugTextProjectionProvider>("IDebugTextProjection"),
};

const SEntry kEntry{"gfx_camera", &NoClasses, kProviders};
}  // namespace

const SEntry& GfxCameraEntry() { return kEntry; }
