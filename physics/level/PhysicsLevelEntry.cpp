#include "physics/level/PhysicsLevelEntry.h"

#include "physics/level/PLevelPhysicsServices.h"
#include "scene/nodes/IGroupPhysics.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IGroupPhysics, &GroupPhysicsProvider>("IGroupPhysics"),
};

const SEntry kEntry{"physics_level", &NoClasses, kProviders};
}  // namespace

const SEntry& PhysicsLevelEntry() { return kEntry; }
