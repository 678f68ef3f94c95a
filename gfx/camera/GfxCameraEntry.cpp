/*
 * Describes what the camera module offers to the rest of the engine, as constant tables reached
 * through one accessor. The entry leads to the provider rows, and each row ties an interface and
 * its name to a provider function and a list of live methods. No provider is called here; only
 * their addresses are stored.
 */
#include "gfx/camera/GfxCameraEntry.h"

#include "engine/ICameraMaster.h"
#include "engine/debug/IDebugTextProjection.h"
#include "gfx/camera/PCameraMaster.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kCameraMasterLive[] = {
    KORVANTA_LIVE(ICameraMaster, SetDefaults),
    KORVANTA_LIVE(ICameraMaster, CreateDefaultCamera),
    KORVANTA_LIVE(ICameraMaster, FinalCleanup),
    KORVANTA_LIVE(ICameraMaster, GetCurrentCamera),
    KORVANTA_LIVE(ICameraMaster, SetCurrentCamera),
    KORVANTA_LIVE(ICameraMaster, MakeDefaultCameraCurrent),
    // ClearSuppressed and CountDownRunningTimer stay on their defaults, which are their
    // behaviour.
    KORVANTA_LIVE(ICameraMaster, LookAtTarget),
    KORVANTA_LIVE(ICameraMaster, OrthoNormalizeFrames),
    KORVANTA_LIVE(ICameraMaster, ClearWithBackground),
    KORVANTA_LIVE(ICameraMaster, KeepBackgroundForPostEffects),
    KORVANTA_LIVE(ICameraMaster, BloomDebugMode),
    KORVANTA_LIVE(ICameraMaster, SetViewSize),
    KORVANTA_LIVE(ICameraMaster, GetDefaultCamera),
    KORVANTA_LIVE(ICameraMaster, SetCameraIsCurrent),
    KORVANTA_LIVE(ICameraMaster, SetCameraUseTargetPosition),
    KORVANTA_LIVE(ICameraMaster, RestoreRequestedCamera),
    KORVANTA_LIVE(ICameraMaster, SetDefaultCameraPose),
};

constexpr SLiveMethod kDebugTextProjectionLive[] = {
    KORVANTA_LIVE(IDebugTextProjection, WorldToScreen),
};

// The interface type, the name, the provider and the live list in a row must belong together. An
// interface is offered through this entry only if it has a row here.
const SProviderRow kProviders[] = {
    ProviderRow<ICameraMaster, &CameraMasterProvider>("ICameraMaster", kCameraMasterLive),
    ProviderRow<IDebugTextProjection, &DebugTextProjectionProvider>("IDebugTextProjection",
                                                                    kDebugTextProjectionLive),
};

const SEntry kEntry{"gfx_camera", &NoClasses, kProviders};
}  // namespace

// Every call returns the same object, which lives as long as the program.
const SEntry& GfxCameraEntry() { return kEntry; }
