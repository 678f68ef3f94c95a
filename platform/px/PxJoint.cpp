// Joints over Bullet constraints: the fixed joint a fully locked six-degree-of-freedom
// constraint, the distance joint (its default distances 0 to 0) a point-to-point constraint,
// the D6 joint a six-degree-of-freedom constraint whose axes follow the motions. Each
// constraint carries joint feedback; the break check after each step reads the force and
// torque the solver applied. Every change of a joint in a scene is made under the scene's
// step lock, so it waits for a step being computed.
#include "platform/px/PxJoint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/px/PxBullet.h"

namespace {

// The break check uses a strict greater-than, so no finite force or torque exceeds this limit.
constexpr float kNeverBreaks = std::numeric_limits<float>::max();

// Bullet puts a body's origin at its centre of mass, while joint frames are given relative to the
// actor, so the mass pose is divided out. With the centre of mass at (0, 1, 0) and no rotation, a
// frame at (0, 3, 0) becomes (0, 2, 0). A missing actor's frame is already in world space and
// passes unchanged.
btTransform BodyFrame(const PxRigidActor* actor, const PxTransform& frame) {
  if (actor == nullptr) {
    return ToBt(frame);
  }
  const PxTransform cmass = actor->GetCMassPose();
  return ToBt(PxIsIdentity(cmass) ? frame : cmass.getInverse() * frame);
}

// A quaternion turning +X onto the unit vector.
PxQuat RotationFromX(const PxVec3& axis) {
  btVector3 to = ToBt(axis);
  // An axis this short (length under about 1e-6) has no usable direction to normalise, so the
  // identity is returned.
  if (to.length2() < 1e-12f) {
    return PxQuat();
  }
  to.normalize();
  const btVector3 from(1.0f, 0.0f, 0.0f);
  const float d = from.dot(to);
  // Opposite vectors leave the turning axis undetermined; any axis perpendicular to X would do,
  // and Z is taken.
  if (d < -0.999999f) {
    return PxQuat(0.0f, 0.0f, 1.0f, 0.0f);  // half a turn about Z
  }
  return ToPx(shortestArcQuat(from, to));
}

}  // namespace

// ---- joint ----

PxJoint::PxJoint(PxJointType::Enum type, PxRigidActor* actor0, const PxTransform& frame0,
                 PxRigidActor* actor1, const PxTransform& frame1)
    : m_type(type),
      m_actors{actor0, actor1},
      m_frames{frame0, frame1},
      m_breakForce(kNeverBreaks),
      m_breakTorque(kNeverBreaks) {
  // The joint owns the feedback object and keeps it across rebuilds, while constraints only borrow
  // the pointer. No constraint is made here: MakeConstraint is pure virtual and the derived part
  // does not exist yet, so CreateJoint calls Refresh after construction.
  m_feedback = new btJointFeedback();
  for (PxRigidActor* actor : m_actors) {
    if (actor != nullptr) {
      actor->AddJointRef(this);
    }
  }
}

// Deleting the constraint does not take it out of the Bullet world; release does that first,
// through RemoveConstraint, while it holds the step lock.
PxJoint::~PxJoint() {
  delete m_constraint;
  delete m_feedback;
}

// Picks the scene that holds the constraint, or else the first scene found among the actors; with
// neither, fn runs without a lock. The mutex is not recursive, so fn must not reach Locked again:
// inside it call RebuildLocked, not Refresh.
template <typename Fn>
void PxJoint::Locked(Fn fn) {
  PxSceneImpl* scene = m_world;
  for (int i = 0; i < 2 && scene == nullptr; ++i) {
    scene = m_actors[i] != nullptr ? m_actors[i]->GetSceneImpl() : nullptr;
  }
  if (scene == nullptr) {
    fn();
    return;
  }
  std::lock_guard<std::mutex> lock(scene->StepLock());
  fn();
}

void PxJoint::getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const {
  actor0 = m_actors[0];
  actor1 = m_actors[1];
}

// The rotation is normalised because the pose maths inverts a quaternion by its conjugate, which
// is right only at unit length. The frames are handed to a constraint when it is made, hence the
// rebuild.
void PxJoint::setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) {
  const int i = actor == PxJointActorIndex::eACTOR1 ? 1 : 0;
  Locked([&] {
    m_frames[i] = PxTransform(pose.p, pose.q.getNormalized());
    RebuildLocked();
  });
}

PxTransform PxJoint::getLocalPose(PxJointActorIndex::Enum actor) const {
  return m_frames[actor == PxJointActorIndex::eACTOR1 ? 1 : 0];
}

void PxJoint::setBreakForce(float force, float torque) {
  // The negated comparisons also refuse NaN, for which every ordered comparison is false.
  if (!(force >= 0.0f) || !(torque >= 0.0f)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setBreakForce: force and torque must be >= 0");
    return;
  }
  // No rebuild is needed, because CheckBreak reads both limits afresh on each call.
  Locked([&] {
    m_breakForce = force;
    m_breakTorque = torque;
  });
}

void PxJoint::getBreakForce(float& force, float& torque) const {
  force = m_breakForce;
  torque = m_breakTorque;
}

void PxJoint::setConstraintFlag(PxConstraintFlag::Enum flag, bool value) {
  if (flag == PxConstraintFlag::eBROKEN) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "setConstraintFlag: eBROKEN cannot be set");
    return;
  }
  Locked([&] {
    const PxU32 old = m_flags.load();
    const PxU32 now = value ? (old | flag) : (old & ~static_cast<PxU32>(flag));
    m_flags.store(now);
    // Bullet takes the collision choice when a constraint is added, so a real change means adding
    // it anew; the other flags are only stored.
    if (flag == PxConstraintFlag::eCOLLISION_ENABLED && now != old) {
      RebuildLocked();
    }
  });
}

// One actor in a scene is enough for an answer here; RebuildLocked checks separately that the
// other actor is in the same scene.
PxScene* PxJoint::getScene() const {
  for (PxRigidActor* actor : m_actors) {
    if (actor != nullptr && actor->GetSceneImpl() != nullptr) {
      return actor->GetSceneImpl();
    }
  }
  return nullptr;
}

// The constraint goes first, under the lock, then the actors' references, and the object last. The
// pointer is dead once this returns.
void PxJoint::release() {
  Locked([&] {
    if (m_world != nullptr) {
      m_world->ForgetJoint(this);
    }
    RemoveConstraint();
  });
  for (PxRigidActor* actor : m_actors) {
    if (actor != nullptr) {
      actor->RemoveJointRef(this);
    }
  }
  delete this;
}

// The caller holds the step lock if the joint has a scene. The world keeps a raw pointer to the
// constraint, so it must be removed there before the delete. m_constraint and m_world are set and
// cleared together, so a null pair means the joint is not being simulated.
void PxJoint::RemoveConstraint() {
  if (m_constraint == nullptr) {
    return;
  }
  if (m_world != nullptr) {
    m_world->World().removeConstraint(m_constraint);
  }
  delete m_constraint;
  m_constraint = nullptr;
  m_world = nullptr;
}

// Always drops the old constraint, then makes a new one only if the joint is unbroken and every
// present actor is in the same scene. Otherwise the joint stays inactive until a later rebuild
// finds those conditions met. Runs inside Locked.
void PxJoint::RebuildLocked() {
  RemoveConstraint();
  if (m_flags.load() & PxConstraintFlag::eBROKEN) {
    return;
  }
  PxSceneImpl* scene = static_cast<PxSceneImpl*>(getScene());
  if (scene == nullptr) {
    return;
  }
  for (PxRigidActor* actor : m_actors) {
    if (actor != nullptr && actor->GetSceneImpl() != scene) {
      return;  // waits until both actors are in the scene
    }
  }
  // A missing actor is replaced by the scene's fixed body, which sits at the world origin, so that
  // side's frame can be used as world coordinates.
  btRigidBody& a = m_actors[0] != nullptr ? *m_actors[0]->GetBody() : scene->FixedBody();
  btRigidBody& b = m_actors[1] != nullptr ? *m_actors[1]->GetBody() : scene->FixedBody();
  m_constraint = MakeConstraint(a, b, BodyFrame(m_actors[0], m_frames[0]),
                                BodyFrame(m_actors[1], m_frames[1]));
  // The user pointer leads CheckJointBreaks from the constraint back to this joint, and the solver
  // writes its applied forces into m_feedback for CheckBreak to read.
  m_constraint->setUserConstraintPtr(this);
  m_constraint->enableFeedback(true);
  m_constraint->setJointFeedback(m_feedback);
  const bool collide = (m_flags.load() & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
  // The second argument turns collisions between the linked bodies off, so the flag is negated.
  scene->World().addConstraint(m_constraint, !collide);
  m_world = scene;
}

void PxJoint::Refresh() {
  Locked([&] { RebuildLocked(); });
}

// Clearing the slot alone would make the joint look attached to the world, and the next rebuild
// would pin the remaining actor there; eBROKEN stops that. The joint object and the other actor's
// reference to it last until release.
void PxJoint::ActorGone(PxRigidActor* actor) {
  Locked([&] {
    if (m_world != nullptr) {
      m_world->ForgetJoint(this);
    }
    RemoveConstraint();
    for (PxRigidActor*& slot : m_actors) {
      if (slot == actor) {
        slot = nullptr;
      }
    }
    m_flags.store(m_flags.load() | PxConstraintFlag::eBROKEN);
  });
  actor->RemoveJointRef(this);
}

// Runs with the step lock already held, so it calls RemoveConstraint directly instead of going
// through Locked.
bool PxJoint::CheckBreak() {
  if (m_constraint == nullptr || (m_flags.load() & PxConstraintFlag::eBROKEN)) {
    return false;
  }
  // Measured on the first actor's side (the second's when the first is the world), about
  // the joint frame's origin.
  const bool onA = m_actors[0] != nullptr;
  const btRigidBody& body = onA ? m_constraint->getRigidBodyA() : m_constraint->getRigidBodyB();
  const btVector3 force = onA ? m_feedback->m_appliedForceBodyA : m_feedback->m_appliedForceBodyB;
  const btVector3 torqueAtCentre =
      onA ? m_feedback->m_appliedTorqueBodyA : m_feedback->m_appliedTorqueBodyB;
  const btVector3 anchor = body.getWorldTransform() *
                           BodyFrame(m_actors[onA ? 0 : 1], m_frames[onA ? 0 : 1]).getOrigin();
  // Bullet reports torque about the centre of mass; subtracting lever arm x force moves it to the
  // anchor. With the anchor 2 along X from the centre and a force of (0, 10, 0), a reported torque
  // of (0, 0, 20) becomes zero: the pull alone caused it.
  const btVector3 torque = torqueAtCentre - (anchor - body.getCenterOfMassPosition()).cross(force);
  m_measuredForce = ToPx(force);
  m_measuredTorque = ToPx(torque);
  // A value equal to its limit holds, and so does a NaN measurement, since neither compares
  // greater.
  if (!(force.length() > m_breakForce) && !(torque.length() > m_breakTorque)) {
    return false;
  }
  m_flags.store(m_flags.load() | PxConstraintFlag::eBROKEN);
  RemoveConstraint();
  // A body at rest on this joint could stay asleep after losing its support, so moving actors are
  // woken. The type test also makes the downcast valid.
  for (PxRigidActor* actor : m_actors) {
    if (actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC &&
        !actor->IsKinematic()) {
      static_cast<PxRigidDynamic*>(actor)->WakeForChange();
    }
  }
  return true;
}

void PxJoint::GetMeasuredForce(PxVec3& force, PxVec3& torque) const {
  force = m_measuredForce;
  torque = m_measuredTorque;
}

// ---- kinds ----

PxFixedJoint::PxFixedJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                           const PxTransform& frame1)
    : PxJoint(PxJointType::eFIXED, actor0, frame0, actor1, frame1) {}

btTypedConstraint* PxFixedJoint::MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                const btTransform& fa, const btTransform& fb) {
  return new btFixedConstraint(a, b, fa, fb);
}

PxDistanceJoint::PxDistanceJoint(PxRigidActor* actor0, const PxTransform& frame0,
                                 PxRigidActor* actor1, const PxTransform& frame1)
    : PxJoint(PxJointType::eDISTANCE, actor0, frame0, actor1, frame1) {}

btTypedConstraint* PxDistanceJoint::MakeConstraint(btRigidBody& a, btRigidBody& b,
                                                   const btTransform& fa, const btTransform& fb) {
  // Only the frames' origins are used, so their rotations have no effect on this joint.
  return new btPoint2PointConstraint(a, b, fa.getOrigin(), fb.getOrigin());
}

PxD6Joint::PxD6Joint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                     const PxTransform& frame1)
    : PxJoint(PxJointType::eD6, actor0, frame0, actor1, frame1) {}

btTypedConstraint* PxD6Joint::MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                             const btTransform& fb) {
  // Applying the stored motions here lets a setMotion made before the joint had a constraint take
  // effect, and carries the motions through every rebuild.
  auto* constraint = new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
  ApplyMotions(*constraint);
  return constraint;
}

// The cast relies on MakeConstraint creating exactly this constraint type. Axes 0 to 2 are
// translations and 3 to 5 rotations, the same numbering setLimit uses; a limited eSWING1, for
// example, becomes setLimit(4, -1.56, 1.56).
void PxD6Joint::ApplyMotions(btTypedConstraint& constraint) const {
  auto& d6 = static_cast<btGeneric6DofSpring2Constraint&>(constraint);
  for (int axis = 0; axis < PxD6Axis::eCOUNT; ++axis) {
    float extent = axis < 3 ? PxD6DefaultLimits::kLinear
                            : (axis == PxD6Axis::eTWIST ? PxD6DefaultLimits::kTwist
                                                        : PxD6DefaultLimits::kSwing);
    switch (m_motions[axis]) {
      case PxD6Motion::eLOCKED:
        d6.setLimit(axis, 0.0f, 0.0f);
        break;
      case PxD6Motion::eLIMITED:
        d6.setLimit(axis, -extent, extent);
        break;
      case PxD6Motion::eFREE:
        d6.setLimit(axis, 1.0f, -1.0f);  // lower above upper: free
        break;
    }
  }
}

void PxD6Joint::setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) {
  // Checked before anything is stored, because axis indexes m_motions directly.
  if (axis < 0 || axis >= PxD6Axis::eCOUNT || motion < PxD6Motion::eLOCKED ||
      motion > PxD6Motion::eFREE) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setMotion: no such axis or motion");
    return;
  }
  Locked([&] {
    m_motions[axis] = motion;
    // Limits can be changed on a live constraint, so no rebuild is needed; without one the motion
    // waits for MakeConstraint.
    if (m_constraint != nullptr) {
      ApplyMotions(*m_constraint);
    }
  });
}

PxD6Motion::Enum PxD6Joint::getMotion(PxD6Axis::Enum axis) const {
  // An axis out of range reads as locked, without a report, instead of indexing past the array.
  if (axis < 0 || axis >= PxD6Axis::eCOUNT) {
    return PxD6Motion::eLOCKED;
  }
  return m_motions[axis];
}

// ---- creation ----

namespace {

// The null test comes first, since two missing actors would otherwise be reported as the same
// actor given twice. Actors not yet in a scene are accepted.
bool JointActorsValid(PxRigidActor* actor0, PxRigidActor* actor1) {
  if (actor0 == nullptr && actor1 == nullptr) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "joint: at least one actor is needed");
    return false;
  }
  if (actor0 == actor1) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "joint: the two actors must differ");
    return false;
  }
  if (actor0 != nullptr && actor1 != nullptr && actor0->GetSceneImpl() != nullptr &&
      actor1->GetSceneImpl() != nullptr && actor0->GetSceneImpl() != actor1->GetSceneImpl()) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "joint: the actors are in different scenes");
    return false;
  }
  return true;
}

template <class J>
J* CreateJoint(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
               const PxTransform& frame1) {
  if (!JointActorsValid(actor0, actor1)) {
    return nullptr;
  }
  auto* joint = new J(actor0, PxTransform(frame0.p, frame0.q.getNormalized()), actor1,
                      PxTransform(frame1.p, frame1.q.getNormalized()));
  // With the object complete, the virtual MakeConstraint can be reached. If the actors are not yet
  // in a scene this adds nothing, and the joint waits for a later Refresh.
  joint->Refresh();
  return joint;
}

}  // namespace

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1) {
  return CreateJoint<PxFixedJoint>(actor0, localFrame0, actor1, localFrame1);
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1) {
  return CreateJoint<PxDistanceJoint>(actor0, localFrame0, actor1, localFrame1);
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1) {
  return CreateJoint<PxD6Joint>(actor0, localFrame0, actor1, localFrame1);
}

// A null anchor means the world origin and a null axis leaves the frame unrotated. For an
// unrotated actor at (5, 0, 0), an anchor at (7, 0, 0) gives the local position (2, 0, 0); a
// missing actor takes the world frame itself.
void PxSetJointGlobalFrame(PxJoint& joint, const PxVec3* wsAnchor, const PxVec3* wsAxis) {
  const PxTransform world(wsAnchor != nullptr ? *wsAnchor : PxVec3(),
                          wsAxis != nullptr ? RotationFromX(*wsAxis) : PxQuat());
  PxRigidActor* actors[2];
  joint.getActors(actors[0], actors[1]);
  for (int i = 0; i < 2; ++i) {
    const PxTransform local =
        actors[i] != nullptr ? actors[i]->getGlobalPose().getInverse() * world : world;
    joint.setLocalPose(i == 0 ? PxJointActorIndex::eACTOR0 : PxJointActorIndex::eACTOR1, local);
  }
}

// ---- scene side ----

btRigidBody& PxSceneImpl::FixedBody() {
  // Made on first use and then shared by this scene's joints that lack an actor. Zero mass makes
  // Bullet treat it as immovable.
  if (m_fixedBody == nullptr) {
    m_fixedBody = new btRigidBody(0.0f, nullptr, nullptr);
  }
  return *m_fixedBody;
}

void PxSceneImpl::CheckJointBreaks() {
  // Breaking removes a constraint: gather first.
  m_breakCheck.clear();
  for (int i = 0; i < m_world->getNumConstraints(); ++i) {
    if (auto* joint = static_cast<PxJoint*>(m_world->getConstraint(i)->getUserConstraintPtr())) {
      m_breakCheck.push_back(joint);
    }
  }
  for (PxJoint* joint : m_breakCheck) {
    if (joint->CheckBreak()) {
      // The external reference is copied at the moment of the break, so a later change of userData
      // does not alter the report.
      PxConstraintInfo info;
      info.constraint = joint;
      info.externalReference = joint->userData.load();
      info.type = joint->getConcreteType();
      m_reportBreaks.push_back(info);
    }
  }
}

// Needs the step lock, because CheckJointBreaks and DeliverBreaks change the same list.
void PxSceneImpl::ForgetJoint(const PxJoint* joint) {
  m_reportBreaks.erase(
      std::remove_if(m_reportBreaks.begin(), m_reportBreaks.end(),
                     [joint](const PxConstraintInfo& info) { return info.constraint == joint; }),
      m_reportBreaks.end());
}

// The list is swapped out under the step lock but delivered after it is released: a callback that
// changes a joint takes that same lock and would otherwise deadlock. Breaks found meanwhile gather
// in m_reportBreaks for the next delivery.
void PxSceneImpl::DeliverBreaks() {
  {
    std::lock_guard<std::mutex> lock(m_stepLock);
    m_deliverBreaks.swap(m_reportBreaks);
    m_reportBreaks.clear();
  }
  // Without a callback the collected breaks are simply dropped by the clear below.
  if (m_callback != nullptr && !m_deliverBreaks.empty()) {
    m_callback->onConstraintBreak(m_deliverBreaks.data(),
                                  static_cast<PxU32>(m_deliverBreaks.size()));
  }
  m_deliverBreaks.clear();
}
