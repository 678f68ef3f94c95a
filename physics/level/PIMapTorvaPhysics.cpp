/*
 * Carries animated values into joints and debris switches. The creator at the end picks a map by
 * the target's type id. BindAttribute stores a value pointer under its attribute name, trying the
 * derived class first and handing unknown names to the base class. Apply then writes the bound
 * values into the target through the node factory, the derived class's before the base class's. A
 * name that was not bound stays null and is skipped, so the target keeps its own setting.
 */
#include "physics/level/PIMapTorvaPhysics.h"

#include <strings.h>

#include "anim/PValuePtr.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/typenames/PTypeLists.h"

namespace {

// Indexed by PIMapPxJoint::Slot together with kJointBool and m_slots, so a new slot needs its
// entry at the same position in both tables.
constexpr const char* kJointAttributes[PIMapPxJoint::kSlotCount] = {"Enabled",
                                                                    "Breakable",
                                                                    "EnableCollisions",
                                                                    "BreakableMaxForce",
                                                                    "BreakableMaxTorque",
                                                                    "GlueWithinOwnCharacterOnly",
                                                                    "ConnectAlways2DynamicActors"};
// The two false entries are the maximum force and torque, which are written as floats. The flag
// also decides how the value is read, so a wrong entry would read a float's bits as an int.
constexpr bool kJointBool[PIMapPxJoint::kSlotCount] = {true, true, true, false, false, true, true};

bool Is(const char* name, const char* attribute) {
  return name != nullptr && strcasecmp(name, attribute) == 0;
}

// The bound value into the target's attribute of that name, as a bool (0 or 1) or a float.
void Write(PNode* target, const char* attribute, PValuePtr* value, bool isBool) {
  // A null value means that the attribute was not bound, which lets callers pass their pointers
  // unchecked.
  if (target == nullptr || value == nullptr) {
    return;
  }
  if (isBool) {
    // Bound bools are stored as ints. They are reduced to 0 or 1, so 5 is written as 1, and a null
    // address counts as 0.
    const void* address = value->GetValueAddress();
    const int flag = address != nullptr && *static_cast<const int*>(address) != 0 ? 1 : 0;
    GetNodeFactory()->SetAttribute(target, attribute, &flag);
  } else {
    const float number = value->GetFloat();
    GetNodeFactory()->SetAttribute(target, attribute, &number);
  }
}

}  // namespace

PNODE_DESCRIPTION(PIMapPxJoint) {
  static constexpr PClassDescription kDescription{.typeName = "IMapPxJoint", .importMap = true};
};
PNODE_DEFINE(PIMapPxJoint);

PNODE_DESCRIPTION(PIMapPxFixedJoint) {
  static constexpr PClassDescription kDescription{.typeName = "IMapPxFixedJoint",
                                                  .importMap = true};
};
PNODE_DEFINE(PIMapPxFixedJoint);

PNODE_DESCRIPTION(PIMapPxDistanceJoint) {
  static constexpr PClassDescription kDescription{.typeName = "IMapPxDistanceJoint",
                                                  .importMap = true};
};
PNODE_DEFINE(PIMapPxDistanceJoint);

PNODE_DESCRIPTION(PIMapPxD6Joint) {
  static constexpr PClassDescription kDescription{.typeName = "IMapPxD6Joint", .importMap = true};
};
PNODE_DEFINE(PIMapPxD6Joint);

PNODE_DESCRIPTION(PIMapDebrisSwitch) {
  static constexpr PClassDescription kDescription{.typeName = "IMapDebrisSwitch",
                                                  .importMap = true};
};
PNODE_DEFINE(PIMapDebrisSwitch);

// ---- joints ----

bool PIMapPxJoint::BindJointAttribute(const char* name, PValuePtr* value) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (Is(name, kJointAttributes[i])) {
      // Binding a name again replaces the earlier pointer. The pointer is kept rather than the
      // number, so Apply reads the value as it is at that moment.
      m_slots[i] = value;
      return true;
    }
  }
  return false;
}

void PIMapPxJoint::BindAttribute(const char* name, PValuePtr* value) {
  if (!BindJointAttribute(name, value)) {
    PIMapBehaviour::BindAttribute(name, value);
  }
}

void PIMapPxJoint::ApplyJoint() {
  PNode* joint = GetTarget();
  if (joint == nullptr) {
    return;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    PValuePtr* value = m_slots[i];
    if (value == nullptr) {
      continue;
    }
    if (i == kEnabled) {
      // An unchanged value leaves the joint alone (no rebuild every frame).
      const auto* current =
          static_cast<const int*>(GetNodeFactory()->GetAttribute(joint, kJointAttributes[i]));
      const void* address = value->GetValueAddress();
      const int flag = address != nullptr && *static_cast<const int*>(address) != 0 ? 1 : 0;
      // Both sides are reduced to 0 or 1 first, so a stored 1 and an animated 2 count as equal. If
      // the joint's current value cannot be read, the write goes ahead.
      if (current != nullptr && (*current != 0 ? 1 : 0) == flag) {
        continue;
      }
    }
    Write(joint, kJointAttributes[i], value, kJointBool[i]);
  }
}

void PIMapPxJoint::Apply(float dt) {
  ApplyJoint();
  PIMapBehaviour::Apply(dt);
}

void PIMapPxDistanceJoint::BindAttribute(const char* name, PValuePtr* value) {
  if (Is(name, "Length")) {
    m_length = value;
    return;
  }
  PIMapPxJoint::BindAttribute(name, value);
}

void PIMapPxDistanceJoint::Apply(float dt) {
  // Written before the joint attributes, so the new length is already set when "Enabled" is
  // written in the base class.
  Write(GetTarget(), "Length", m_length, false);
  PIMapPxJoint::Apply(dt);
}

void PIMapPxD6Joint::BindAttribute(const char* name, PValuePtr* value) {
  if (Is(name, "SolverExtrapolationFactor")) {
    m_extrapolation = value;
    return;
  }
  if (Is(name, "UseAccelerationSpring")) {
    m_accelerationSpring = value;
    return;
  }
  PIMapPxJoint::BindAttribute(name, value);
}

void PIMapPxD6Joint::Apply(float dt) {
  // Both names are taken out in BindAttribute above and so do not reach the base class; they have
  // to be written here.
  Write(GetTarget(), "SolverExtrapolationFactor", m_extrapolation, false);
  Write(GetTarget(), "UseAccelerationSpring", m_accelerationSpring, true);
  PIMapPxJoint::Apply(dt);
}

// ---- debris switch ----

void PIMapDebrisSwitch::BindAttribute(const char* name, PValuePtr* value) {
  if (Is(name, "AutoSwitchOnTouchForce")) {
    m_autoSwitch = value;
    return;
  }
  PIMapObjSwitch::BindAttribute(name, value);
}

void PIMapDebrisSwitch::Apply(float dt) {
  // Unlike a joint's "Enabled", this is written on every Apply, also when unchanged. The switch
  // copes because its ListenToHealth ignores a repeated value.
  Write(GetTarget(), "AutoSwitchOnTouchForce", m_autoSwitch, true);
  PIMapObjSwitch::Apply(dt);
}

// ---- creator ----

PIMap* PIMapCreatorTorvaPhysics::CreateMap(int typeId) {
  // The ids are compared for equality, so a derived joint type is not caught by its base type's
  // branch and needs one of its own.
  if (typeId == PTypeIdOf("PPxJoint")) {
    return PIMapPxJoint::CreateNamed("");
  }
  if (typeId == PTypeIdOf("PPxFixedJoint")) {
    return PIMapPxFixedJoint::CreateNamed("");
  }
  if (typeId == PTypeIdOf("PPxDistanceJoint")) {
    return PIMapPxDistanceJoint::CreateNamed("");
  }
  if (typeId == PTypeIdOf("PPxD6Joint")) {
    return PIMapPxD6Joint::CreateNamed("");
  }
  if (typeId == PTypeIdOf("PDebrisSwitch")) {
    return PIMapDebrisSwitch::CreateNamed("");
  }
  return nullptr;
}

PIMapCreatorTorvaPhysics& GetPhysicsMapCreator() {
  // Built on the first call and the same object from then on.
  static PIMapCreatorTorvaPhysics creator;
  return creator;
}
