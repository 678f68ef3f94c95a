#include <array>

#include "physics/PLevelPhysics.h"
#include "physics/PPxCallbackHandler.h"
#include "physics/PPxMaterialTables.h"
#include "physics/PPxParams.h"
#include "registry/RegisterTypes.h"

namespace {

template <class C>
constexpr auto Physics() {
  return PModuleClass<kPhysicsTypeList, C>();
}

// The physics classes built so far; the others keep their names and ids without callbacks.
const std::array kPhysicsClasses = {
    Physics<PPxMaterialParams>(),   Physics<PPxMaterialHitParams>(),
    Physics<PPxDamageTypeParams>(), Physics<PPxActorDamageParams>(),
    Physics<PPxParams>(),           Physics<PPxCallbackHandler>(),
    Physics<PLevelPhysics>(),
};

}  // namespace

PModuleClasses GetPhysicsClasses() {
  return {&kPhysicsTypeList, kPhysicsClasses.data(), int(kPhysicsClasses.size())};
}

void RegisterPhysicsTypes() { BindModuleClasses(GetPhysicsClasses()); }
