#pragma once
// The four classes through which the scene knows the physics module: each is an ordinary
// engine class whose added operations do nothing; the physics module derives its concrete
// classes from them and fills the operations in. Scene code asks AsPxObject or IsOfType
// and calls the operations without depending on the physics module. None adds a field or
// an attribute (each hides those of its base).
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

// A physics object (the physics actor).
class IPxObject : public PObject {
  PNODE_CLASS(IPxObject, PObject)

 public:
  IPxObject* AsPxObject() override { return this; }

  virtual void PushPoseToPhysics() {}
  virtual void PullPoseFromPhysics() {}
  virtual void StoreTransformPose() {}
  virtual void ApplyPendingPhysics() {}
  virtual int GetTransformCharRef() { return 0; }
  virtual void SetTransformCharRef(int flag) {}
  virtual void UpdateKinematic() {}
  virtual void RefreshPhysics() {}
  virtual int GetHidden() { return 0; }
  virtual int GetKinematic() { return 0; }
  // The current pose becomes the pose the object starts from.
  virtual void StoreStartPose() {}
  // The name of the object's damage parameters in the level's damage table ("": "Default").
  virtual const char* GetDamageTypeName() { return ""; }
  // Whether contacts of the object play hit effects, and its surface type (an index into the
  // level's physics materials; 0: none).
  virtual int GetPlayCollisionSound() { return 0; }
  virtual int GetSurfaceType() { return 0; }
  // The object's node takes the world pose the simulation gave its actor.
  virtual void ApplyPhysicsPose(const PVec3& position, const PQuat& rotation) {}
  // The object's body jumps to the node's current world pose.
  virtual void TeleportToNode() {}
  // The physics debug pass: 1 when the object handed a marker to the debug master.
  virtual int DrawDebug() { return 0; }
};

// A physics shape: a mesh that the physics shape class specialises.
class IPxShape : public PMesh {
  PNODE_CLASS(IPxShape, PMesh)
};

// A physics joint (a behaviour between two actors).
class IPxJoint : public PBehaviour {
  PNODE_CLASS(IPxJoint, PBehaviour)

 public:
  // Two operations that are empty in every joint class; they hold their slots.
  virtual void JointSlotFirst() {}
  virtual void JointSlotSecond() {}
  virtual void RefreshJoint() {}
  virtual void BreakJoint(const PVec3& point) {}
  // The physics broke the joint during the last step (main thread, after the step).
  virtual void BreakRelease() {}
};

// A physics state machine (vehicles, controllers, force fields, explosions, magnets).
class IPxStateMachine : public PStateMachine {
  PNODE_CLASS(IPxStateMachine, PStateMachine)

 public:
  // Empty in every class; it holds its slot.
  virtual void StateMachineSlot() {}
};
