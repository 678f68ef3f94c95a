#include "physics/vehicles/PhysicsVehiclesEntry.h"

#include "physics/vehicles/IVehicleGame.h"

namespace {
// The game's side of the path drivers: its dialog HUD and missions are not built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IVehicleGame>("IVehicleGame"),
};

const SEntry kEntry{"physics_vehicles", &NoClasses, {}, kAwaited};
}  // namespace

const SEntry& PhysicsVehiclesEntry() { return kEntry; }
