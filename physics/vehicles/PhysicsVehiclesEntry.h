#pragma once
#include "core/PEntry.h"

// The entry point of physics_vehicles: it provides nothing; its path drivers await the game's
// swerve permission and tutorial dialog.
const SEntry& PhysicsVehiclesEntry();
