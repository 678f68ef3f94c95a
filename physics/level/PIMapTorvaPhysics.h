#pragma once
#include "anim/PIMap.h"
#include "anim/play/PIMapObject.h"

class PValuePtr;

// The input map of joints: animated "Enabled", "Breakable", "EnableCollisions",
// "BreakableMaxForce", "BreakableMaxTorque", "GlueWithinOwnCharacterOnly" and
// "ConnectAlways2DynamicActors" (names compared ignoring case) written, in that order, into the
// target joint through its attribute setters; "Enabled" only when it differs from the joint's.
// Other names go to the behaviour map ("Active").
class PIMapPxJoint : public PIMapBehaviour {
  PNODE_CLASS(PIMapPxJoint, PIMapBehaviour)

 public:
  enum Slot {
    kEnabled,
    kBreakable,
    kEnableCollisions,
    kBreakableMaxForce,
    kBreakableMaxTorque,
    kGlueWithinOwnCharacterOnly,
    kConnectAlways2DynamicActors,
    kSlotCount
  };
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;
  PValuePtr* GetBound(int slot) const { return m_slots[slot]; }

 protected:
  // The joint's own names: true when the name is one of them (then bound).
  bool BindJointAttribute(const char* name, PValuePtr* value);
  void ApplyJoint();

 private:
  PValuePtr* m_slots[kSlotCount] = {};
};

// The input map of fixed joints: the joint map's names and writes.
class PIMapPxFixedJoint : public PIMapPxJoint {
  PNODE_CLASS(PIMapPxFixedJoint, PIMapPxJoint)
};

// The input map of distance joints: "Length", then the joint map's part.
class PIMapPxDistanceJoint : public PIMapPxJoint {
  PNODE_CLASS(PIMapPxDistanceJoint, PIMapPxJoint)

 public:
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;
  PValuePtr* GetLength() const { return m_length; }

 private:
  PValuePtr* m_length = nullptr;
};

// The input map of D6 joints: "SolverExtrapolationFactor" and "UseAccelerationSpring" (which
// the joint ignores), then the joint map's part. Its motions are not animated.
class PIMapPxD6Joint : public PIMapPxJoint {
  PNODE_CLASS(PIMapPxD6Joint, PIMapPxJoint)

 public:
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;

 private:
  PValuePtr* m_extrapolation = nullptr;
  PValuePtr* m_accelerationSpring = nullptr;
};

// The input map of debris switches: "AutoSwitchOnTouchForce" (the switch registers or drops
// its listening), then the object switch map's part ("Which", "Position" and the others).
class PIMapDebrisSwitch : public PIMapObjSwitch {
  PNODE_CLASS(PIMapDebrisSwitch, PIMapObjSwitch)

 public:
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;
  PValuePtr* GetAutoSwitch() const { return m_autoSwitch; }

 private:
  PValuePtr* m_autoSwitch = nullptr;
};

// The physics module's map creator: the map of a joint, fixed, distance or D6 joint or debris
// switch, for exactly those type ids (tested in that order); null for any other.
class PIMapCreatorTorvaPhysics : public PIMapCreato {
 public:
  PIMap* CreateMap(int typeId) override;
};

// The creator registered with the input-mapper master at start-up.
PIMapCreatorTorvaPhysics& GetPhysicsMapCreator();
