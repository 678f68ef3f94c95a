/*
 * Binds the physics and vehicle classes, and the import maps for joints and the debris switch, to
 * the physics name lists. Classes and maps each have their own table, Get function and Register
 * function, so the caller decides when either set is bound. The tables hold function pointers
 * produced by PModuleClass.
 */
#include <array>

#include "physics/level/PActorHealthSwitch.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PIMapTorvaPhysics.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxTouchMagnet.h"
#include "physics/level/PPxFluid.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "physics/level/PPxCallbackHandler.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehiclePath.h"
#include "registry/RegisterTypes.h"

namespace {

// Fixes the class list for the table below; auto keeps whatever pointer type PModuleClass returns,
// which must be the same for each entry.
template <class C>
constexpr auto Physics() {
  return PModuleClass<kPhysicsTypeList, C>();
}

// The physics classes built so far; the others keep their names and ids without callbacks.
const std::array kPhysicsClasses = {
    Physics<PPxMaterialParams>(),
    Physics<PPxMaterialHitParams>(),
    Physics<PPxDamageTypeParams>(),
    Physics<PPxActorDamageParams>(),
    Physics<PPxActor>(),
    Physics<PPxShape>(),
    Physics<PPxParams>(),
    Physics<PPxJoint>(),
    Physics<PPxFixedJoint>(),
    Physics<PPxDistanceJoint>(),
    Physics<PPxD6Joint>(),
    Physics<PPxVehicle>(),
    Physics<PPxWheel>(),
    Physics<PPxController>(),
    Physics<PPxForceField>(),
    Physics<PPxBasicForceField>(),
    Physics<PPxExplosion>(),
    Physics<PPxMagnetField>(),
    Physics<PPxCallbackHandler>(),
    Physics<PLevelPhysics>(),
    Physics<PPxFluid>(),
    Physics<PPxFluidEmitter>(),
    Physics<PLevelApex>(),
    Physics<PDebrisSwitch>(),
    Physics<PActorHealthSwitch>(),
    Physics<PActorHealthAttributeSetter>(),
    Physics<PVehiclePath>(),
    Physics<PPathDriver>(),
    Physics<PDriverTrigger>(),
    Physics<PPxTouchMagnet>(),
};

// Uses the physics import-map list, so a map must not be entered through Physics.
template <class C>
constexpr auto PhysicsMap() {
  return PModuleClass<kPhysicsImportMapTypeList, C>();
}

// Five maps for thirty classes: the other physics classes have no map entry in this table.
const std::array kPhysicsImportMaps = {
    PhysicsMap<PIMapPxJoint>(),         PhysicsMap<PIMapPxFixedJoint>(),
    PhysicsMap<PIMapPxDistanceJoint>(), PhysicsMap<PIMapPxD6Joint>(),
    PhysicsMap<PIMapDebrisSwitch>(),
};

}  // namespace

PModuleClasses GetPhysicsImportMaps() {
  return {&kPhysicsImportMapTypeList, kPhysicsImportMaps.data(), int(kPhysicsImportMaps.size())};
}

// A separate call from RegisterPhysicsTypes, so running one does not bind the other's table.
void RegisterPhysicsImportMapTypes() { BindModuleClasses(GetPhysicsImportMaps()); }

PModuleClasses GetPhysicsClasses() {
  return {&kPhysicsTypeList, kPhysicsClasses.data(), int(kPhysicsClasses.size())};
}

void RegisterPhysicsTypes() { BindModuleClasses(GetPhysicsClasses()); }
