#pragma once
// What the physics-record fuzz target and its seed writer share: every class registered in
// the game's order, so that type ids agree, and the process's physics object, which shape
// records with cooked meshes need.
#include "physics/PPxGlue.h"
#include "registry/RegisterTypes.h"

// Registers every node class and creates the physics object once.
inline void PrepareFuzzPhysics() {
  static const bool prepared = [] {
    RegisterAllTypes();
    if (PxGetPhysics() == nullptr) {
      PxFoundation* foundation = PxGetFoundation();
      if (foundation == nullptr) {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetPxAllocator(), GetPxErrorCallback());
      }
      PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    }
    return true;
  }();
  (void)prepared;
}
