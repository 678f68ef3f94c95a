#pragma once
#include <atomic>

#include "platform/px/PxPhysics.h"

// Joints between two rigid actors (or one actor and the world): fixed, distance and
// six-degree-of-freedom joints, breakable by force and torque. Each joint holds a local
// frame in each actor's frame; a missing actor stands for the world frame. The joint takes
// part in the simulation of its actors' scene once one of them is in a scene. After every
// step the force and torque the joint applied (measured at the joint frame of its first
// actor) are compared with its break force and torque; a joint that exceeds either breaks:
// it stops acting, reads eBROKEN and is reported to the scene's event callback
// (onConstraintBreak, external reference = the joint's userData) at the next fetch.
// Changes may be made at any time: they wait for the step being computed, if any.

class btTransform;
class btTypedConstraint;
struct btJointFeedback;

struct PxJointActorIndex {
  enum Enum { eACTOR0 = 0, eACTOR1 = 1 };
};

struct PxConstraintFlag {
  enum Enum {
    eBROKEN = 1 << 0,
    eCOLLISION_ENABLED = 1 << 3,
    eVISUALIZATION = 1 << 4,
  };
};

struct PxJointType {
  enum Enum { eD6 = 0, eDISTANCE = 1, eFIXED = 2 };
};

// The six degrees of freedom of a D6 joint in its first actor's joint frame: the three
// translations, the twist about X and the two swings about Y and Z.
struct PxD6Axis {
  enum Enum { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5, eCOUNT = 6 };
};

// Locked, limited (between the layer's default limits, below) or free.
struct PxD6Motion {
  enum Enum { eLOCKED = 0, eLIMITED = 1, eFREE = 2 };
};

// The limits a limited D6 axis works against: translations within +-kLinear, the twist
// within +-kTwist and each swing within +-kSwing (radians).
struct PxD6DefaultLimits {
  static constexpr float kLinear = 1.0e6f;
  static constexpr float kTwist = 1.5707964f;
  static constexpr float kSwing = 1.56f;
};

struct PxDistanceJointFlag {
  enum Enum { eMAX_DISTANCE_ENABLED = 1 << 1, eMIN_DISTANCE_ENABLED = 1 << 2 };
};

class PxJoint : public PxAllocated {
 public:
  virtual ~PxJoint();

  PxJointType::Enum getConcreteType() const { return m_type; }
  void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const;
  // The joint frame in the actor's frame (the world frame for a missing actor).
  void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose);
  PxTransform getLocalPose(PxJointActorIndex::Enum actor) const;
  // A joint breaks when its force exceeds force or its torque exceeds torque; the largest
  // float never breaks (the default). Negative or NaN values are refused (reported).
  void setBreakForce(float force, float torque);
  void getBreakForce(float& force, float& torque) const;
  // eCOLLISION_ENABLED: the two actors collide with each other (off by default);
  // eVISUALIZATION: drawn by debug visualisation (on by default). eBROKEN cannot be set.
  void setConstraintFlag(PxConstraintFlag::Enum flag, bool value);
  PxU32 getConstraintFlags() const { return m_flags.load(); }
  // The scene of the joint's actors, or null.
  PxScene* getScene() const;
  // Removes the joint from the simulation and deletes it.
  void release();

  // The owner's object (set and read from any thread).
  std::atomic<void*> userData{nullptr};

  // Layer internals.
  // The actor goes (released or removed from its scene): the joint forgets it, stops acting
  // and reads broken, without a report.
  void ActorGone(PxRigidActor* actor);
  // The actor entered a scene or changed its body (mass frame, kind): the joint's part of
  // the simulation is made anew.
  void Refresh();
  // After a step (step lock held): breaks the joint when its measured force or torque
  // exceeds the limits; true when it broke in this call.
  bool CheckBreak();
  // The force and torque of the last step, as the break check measured them.
  void GetMeasuredForce(PxVec3& force, PxVec3& torque) const;

 protected:
  PxJoint(PxJointType::Enum type, PxRigidActor* actor0, const PxTransform& frame0,
          PxRigidActor* actor1, const PxTransform& frame1);
  // The kind's constraint between the two bodies with the frames in their body frames.
  virtual btTypedConstraint* MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                            const btTransform& fb) = 0;
  // Runs fn with the scene's step lock held when the joint has a scene.
  template <typename Fn>
  void Locked(Fn fn);
  void RebuildLocked();
  void RemoveConstraint();

  PxJointType::Enum m_type;
  PxRigidActor* m_actors[2];
  PxTransform m_frames[2];
  float m_breakForce;
  float m_breakTorque;
  std::atomic<PxU32> m_flags{PxConstraintFlag::eVISUALIZATION};
  btTypedConstraint* m_constraint = nullptr;
  btJointFeedback* m_feedback = nullptr;
  PxSceneImpl* m_world = nullptr;  // the scene whose world holds the constraint
  PxVec3 m_measuredForce;
  PxVec3 m_measuredTorque;
};

class PxFixedJoint : public PxJoint {
 public:
  PxFixedJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
               const PxTransform& frame1);

 protected:
  btTypedConstraint* MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                    const btTransform& fb) override;
};

// The distances between the two joint frames' origins are kept within [min, max] where the
// flags enable them; the layer's distance joints keep their defaults, max 0 enabled and min
// 0: the origins are held together and the rotation is free.
class PxDistanceJoint : public PxJoint {
 public:
  PxDistanceJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                  const PxTransform& frame1);
  float getMinDistance() const { return 0.0f; }
  float getMaxDistance() const { return 0.0f; }
  PxU32 getDistanceJointFlags() const { return PxDistanceJointFlag::eMAX_DISTANCE_ENABLED; }

 protected:
  btTypedConstraint* MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                    const btTransform& fb) override;
};

class PxD6Joint : public PxJoint {
 public:
  // Every axis locked.
  PxD6Joint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
            const PxTransform& frame1);
  // Out-of-range axes or motions are refused (reported).
  void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion);
  PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const;

 protected:
  btTypedConstraint* MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                    const btTransform& fb) override;

 private:
  void ApplyMotions(btTypedConstraint& constraint) const;
  PxD6Motion::Enum m_motions[PxD6Axis::eCOUNT] = {};
};

// Joints of the extensions: null (reported) when both actors are missing, when an actor is
// given twice, or when the actors are in different scenes.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                 const PxTransform& localFrame0, PxRigidActor* actor1,
                                 const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);

// Both joint frames become the world frame at wsAnchor whose X axis is wsAxis (a unit
// vector), each expressed in its actor's current frame.
void PxSetJointGlobalFrame(PxJoint& joint, const PxVec3* wsAnchor, const PxVec3* wsAxis);
