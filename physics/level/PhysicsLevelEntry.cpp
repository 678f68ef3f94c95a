#include "physics/level/PhysicsLevelEntry.h"

#include "physics/level/PLevelPhysicsServices.h"
#include "scene/nodes/IGroupPhysics.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kGroupPhysicsLive[] = {
    KORVANTA_LIVE(IGroupPhysics, QueueGroup),
    KORVANTA_LIVE(IGroupPhysics, RemoveGroup),
};

const SProviderRow kProviders[] = {
    ProviderRow<IGroupPhysics, &GroupPhysicsProvider>("IGroupPhysics", kGroupPhysicsLive),
};

const SEntry kEntry{"physics_level", &NoClasses, kProviders};
}  // namespace

const SEntry& PhysicsLevelEntry() { return kEntry; }
