#pragma once

// The physics classes in registration order, registered after the engine's (PTypeLists.h).
// Data only: the physics registration binds the classes it builds to these positions.
inline constexpr const char* kPhysicsTypeNames[] = {
    "PPxMaterialParams",
    "PPxMaterialHitParams",
    "PPxDamageTypeParams",
    "PPxActorDamageParams",
    "PPxActor",
    "PPxShape",
    "PPxParams",
    "PPxController",
    "PPxJoint",
    "PPxFixedJoint",
    "PPxDistanceJoint",
    "PPxD6Joint",
    "PPxForceField",
    "PPxBasicForceField",
    "PPxExplosion",
    "PPxMagnetField",
    "PPxVehicle",
    "PPxWheel",
    "PPxFluid",
    "PPxFluidEmitter",
    "PPxCallbackHandler",
    "PLevelApex",
    "PLevelPhysics",
    "PDebrisSwitch",
    "PActorHealthSwitch",
    "PActorHealthAttributeSetter",
    "PVehiclePath",
    "PPathDriver",
    "PDriverTrigger",
    "PPxTouchMagnet",
};
static_assert(sizeof(kPhysicsTypeNames) / sizeof(kPhysicsTypeNames[0]) == 30);

// The physics import maps, registered after the engine's import maps.
inline constexpr const char* kPhysicsImportMapTypeNames[] = {
    "PIMapPxJoint",   "PIMapPxFixedJoint", "PIMapPxDistanceJoint",
    "PIMapPxD6Joint", "PIMapDebrisSwitch",
};
static_assert(sizeof(kPhysicsImportMapTypeNames) / sizeof(kPhysicsImportMapTypeNames[0]) == 5);
