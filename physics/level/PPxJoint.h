#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/IPxNodes.h"

class PLevelPhysics;
class POCharRef;
class PPxActor;
class PSharedCharacterServer;
class PxJoint;
class PxRigidActor;
struct PxTransform;

// A joint that glues or links the physics actors of a character. It sits in the character
// beside an object of its own name, the joint object: a small mesh that marks where the joint
// is, or a curve whose ends touch the two parts (nail fastening). When the character's physics
// comes up (and after every reset) it finds up to two actors there, makes an SDK joint between
// them (none on the side that found nothing: the world) and makes it breakable by force and
// torque, except while the level settles. A break, a reset or the character going out of view
// let go of the SDK joint. Each actor counts its joints; its structural health follows them.
// This class builds no SDK joint itself; the fixed, distance and D6 kinds do.
class PPxJoint : public IPxJoint {
  PNODE_CLASS(PPxJoint, IPxJoint)

 public:
  ~PPxJoint() override;
  PNode* Clone(PNode* target) override;
  // Stops listening to the level physics and lets go of the SDK joint and the actors.
  void FinalCleanup() override;
  // Listens to the level physics for ePhysicsResetJoints, eRelaxEnd and ePrePhysicsReset.
  void InitOnce(PDNode* group) override;
  // Joins the character's joint list; the joint object is found and hidden (shown, half
  // transparent, while a level-editor level is played).
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override {}
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void RefreshJoint() override { RebuildIfVisible(); }
  // The physics broke the joint: released through the level physics' deferred list.
  void BreakRelease() override;

  // Rebuild when initialised, enabled and the character reference (outside a character:
  // the parent group) is visible.
  virtual void RebuildIfVisible();
  // Lets go of the SDK joint (see Release); the actor argument is not used.
  virtual void ReleaseJoint(PPxActor* actor);
  virtual void SetNailFasteningType(int type) { m_nailFasteningType = type; }
  // The break limits: x100 of the attributes while breakable and the level is not relaxing,
  // else never.
  void UpdateBreakForce();

  // Releases the SDK joint, then, when enabled, finds the actors and makes a new one; the
  // behaviour's active flag follows Enabled.
  void Rebuild();
  // Finds the actors (cached pair, nail fastening or box search) and attaches to them.
  void Connect();
  // Makes the SDK joint between the actors found (nothing without one).
  void CreatePhysicsJoint();
  // The world position of the joint frame of actor 0 (the frame itself without actor 0).
  PVec3 GetWorldAnchor();
  // Plays the server's effect at the world anchor with the joint object's rotation; the char
  // ref it started, null without a server, a built joint or a free effect.
  POCharRef* PlayFXOnPosition(PSharedCharacterServer* server);

  // The joint holds these two actors from now on (no search), anchored at its joint object
  // (at the first actor without one); rebuilt at once when built, else attached to them.
  void SetActorPair(PPxActor* first, PPxActor* second);
  void SetEnabled(int enabled);
  void SetBreakable(int breakable);
  void SetBreakableMaxForce(float force);
  void SetBreakableMaxTorque(float torque);
  void SetEnableCollisions(int enable);
  int GetEnableCollisions() const { return m_enableCollisions; }

  PxJoint* GetPxJoint() const { return m_joint; }
  PPxActor* GetPxActor0() const;
  PPxActor* GetPxActor1() const;
  PObject* GetJointObject() const { return m_jointObject.Get(); }
  const PVec3& GetWorldAnchor0() const { return m_worldAnchor0; }
  const PVec3& GetWorldAnchor1() const { return m_worldAnchor1; }
  const PVec3& GetLocalAnchor0() const { return m_localAnchor0; }
  const PVec3& GetLocalAnchor1() const { return m_localAnchor1; }

  int m_enabled = 1;
  int m_breakable = 1;
  float m_breakableMaxForce = 2000.0f;
  float m_breakableMaxTorque = 100.0f;
  int m_glueWithinOwnCharacterOnly = 1;
  int m_connectAlways2DynamicActors = 0;
  int m_enableCollisions = 0;
  int m_nailFasteningType = 1;

 protected:
  // The kind's SDK joint between the two actors' SDK actors (either may be null) with the
  // local frames.
  virtual PxJoint* MakeJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                             const PxTransform& frame1) {
    return nullptr;
  }
  // After the common part of CreatePhysicsJoint.
  virtual void AfterCreate() {}
  // The joint's own attributes onto a joint of its kind (Clone).
  void CopyJointInto(PPxJoint& target);
  PLevelPhysics* GetLevelPhysics() const;
  // Whether the actor may be glued (GlueWithinOwnCharacterOnly) and lies in the joint's group.
  bool InOwnGroup(const PPxActor* actor);
  void BoxSearch();
  void NailFastening(PObject& curveOwner);
  void Detach();
  void Release(bool deferred);

  PxJoint* m_joint = nullptr;
  PNodeHandle<PObject> m_jointObject;
  PNodeHandle<PPxActor> m_actor0;
  PNodeHandle<PPxActor> m_actor1;
  PNodeHandle<PPxActor> m_cachedActor0;
  PNodeHandle<PPxActor> m_cachedActor1;
  bool m_hasCachedPair = false;
  PVec3 m_localAnchor0{0.0f, 0.0f, 0.0f};
  PVec3 m_localAnchor1{0.0f, 0.0f, 0.0f};
  PVec3 m_worldAnchor0{0.0f, 0.0f, 0.0f};
  PVec3 m_worldAnchor1{0.0f, 0.0f, 0.0f};
  PNodeHandle<PLevelPhysics> m_listenedPhysics;
};

// A joint that holds its two actors rigidly together.
class PPxFixedJoint : public PPxJoint {
  PNODE_CLASS(PPxFixedJoint, PPxJoint)

 public:
  PNode* Clone(PNode* target) override;

 protected:
  PxJoint* MakeJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                     const PxTransform& frame1) override;
};

// A joint that keeps its anchors together with the SDK's default distances; always nail
// fastening type 3 (one anchor at each end of the curve). Length is kept for the attribute
// tables only: captured before initialisation and restored at every rebuild.
class PPxDistanceJoint : public PPxJoint {
  PNODE_CLASS(PPxDistanceJoint, PPxJoint)

 public:
  PPxDistanceJoint() { m_nailFasteningType = 3; }
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;
  // Draws a debug line between the two world anchors.
  void FrameMove(float dt) override;
  void RebuildIfVisible() override;
  void SetNailFasteningType(int type) override { m_nailFasteningType = 3; }
  void SetLength(float length) { m_length = length; }

  float m_length = 0.0f;

 protected:
  PxJoint* MakeJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                     const PxTransform& frame1) override;

 private:
  float m_capturedLength = 0.0f;
};

// A six-degree-of-freedom joint whose six motions (0 locked, 1 limited, 2 free) follow the
// attributes; a live joint takes a new motion at once.
class PPxD6Joint : public PPxJoint {
  PNODE_CLASS(PPxD6Joint, PPxJoint)

 public:
  // Axis order of the SDK: X, Y, Z, twist, swing 1, swing 2.
  enum { kX, kY, kZ, kTwist, kSwing1, kSwing2, kAxes };

  PNode* Clone(PNode* target) override;
  void SetMotion(int axis, int motion);
  int GetMotion(int axis) const { return axis >= 0 && axis < kAxes ? m_motions[axis] : 0; }

  int m_motions[kAxes] = {};

 protected:
  PxJoint* MakeJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                     const PxTransform& frame1) override;
  void AfterCreate() override;
};
