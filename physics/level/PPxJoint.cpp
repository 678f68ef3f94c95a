#include "physics/level/PPxJoint.h"

#include <cstring>
#include <limits>

#include "core/PMatrix.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/debug/PDebugMaster.h"
#include "gfx/PMaterial.h"
#include "physics/level/IPxHitEffects.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxJoint.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/curves/PCurve.h"
#include "scene/nodes/PGroup.h"

namespace {

// Every collision group but 5 (triggers) and 6 (debris).
constexpr PxU32 kBoxSearchGroups = 0xFFFFFF9Fu;
constexpr int kBoxSearchHits = 3;
constexpr int kNailHits = 10;
constexpr float kNailProbeRadius = 0.0001f;
// A flat joint object still searches a thin box.
constexpr float kMinHalfExtent = 0.001f;

PPxActor* ActorOfShape(PxShape* shape) {
  if (shape == nullptr) {
    return nullptr;
  }
  auto* node = static_cast<PNode*>(shape->getActor().userData);
  return node != nullptr && node->IsOfType(PPxActor::s_typeId) ? static_cast<PPxActor*>(node)
                                                               : nullptr;
}

PxVec3 ToPx(const PVec3& v) { return PxVec3(v.x, v.y, v.z); }

}  // namespace

PNODE_DESCRIPTION(PPxJoint) {
  using C = PPxJoint;
  static void SetEnabledRow(C & c, int v) { c.SetEnabled(v); }
  static void SetBreakableRow(C & c, int v) { c.SetBreakable(v); }
  static void SetCollisionsRow(C & c, int v) { c.SetEnableCollisions(v); }
  static int Collisions(C & c) { return c.GetEnableCollisions(); }
  static void SetForceRow(C & c, float v) { c.SetBreakableMaxForce(v); }
  static void SetTorqueRow(C & c, float v) { c.SetBreakableMaxTorque(v); }
  static void SetNailRow(C & c, int v) { c.SetNailFasteningType(v); }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::m_enabled, &SetEnabledRow>("Enabled").Listed(1),
      Attr::Bool<&C::m_breakable, &SetBreakableRow>("Breakable").Listed(2),
      Attr::Bool<&Collisions, &SetCollisionsRow>("EnableCollisions").Listed(3),
      Attr::Float<&C::m_breakableMaxForce, &SetForceRow>("BreakableMaxForce").Listed(4),
      Attr::Float<&C::m_breakableMaxTorque, &SetTorqueRow>("BreakableMaxTorque").Listed(5),
      Attr::Bool<&C::m_glueWithinOwnCharacterOnly, &C::m_glueWithinOwnCharacterOnly>(
          "GlueWithinOwnCharacterOnly")
          .Listed(6),
      Attr::Bool<&C::m_connectAlways2DynamicActors, &C::m_connectAlways2DynamicActors>(
          "ConnectAlways2DynamicActors")
          .Listed(7),
      Attr::Int<&C::m_nailFasteningType, &SetNailRow>("NailFasteningType").Listed(8),
      Script::Method<&C::m_breakable>("GetBreakable"),
      Script::Action<&SetBreakableRow>("SetBreakable"),
      Script::Method<&C::m_breakableMaxForce>("GetBreakableMaxForce"),
      Script::Action<&SetForceRow>("SetBreakableMaxForce"),
      Script::Method<&C::m_breakableMaxTorque>("GetBreakableMaxTorque"),
      Script::Action<&SetTorqueRow>("SetBreakableMaxTorque"),
      Script::Method<&C::m_glueWithinOwnCharacterOnly>("GetGlueWithinOwnCharacterOnly"),
      Script::Action<&C::m_glueWithinOwnCharacterOnly>("SetGlueWithinOwnCharacterOnly"),
      Script::Method<&C::m_enabled>("GetEnabled"),
      Script::Action<&SetEnabledRow>("SetEnabled"),
      Script::Method<&C::m_connectAlways2DynamicActors>("GetConnectAlways2DynamicActors"),
      Script::Action<&C::m_connectAlways2DynamicActors>("SetConnectAlways2DynamicActors"),
      Script::Method<&C::m_nailFasteningType>("GetNailFasteningType"),
      Script::Action<&SetNailRow>("SetNailFasteningType"),
      Script::Method<&Collisions>("GetEnableCollisions"),
      Script::Action<&SetCollisionsRow>("SetEnableCollisions"),
      Script::Method<&C::GetPxActor0>("GetPxActor0"),
      Script::Method<&C::GetPxActor1>("GetPxActor1"),
      Script::Method<&C::PlayFXOnPosition>("PlayFXOnPosition"),
  };
  // The interface between the joint and the behaviour takes no part in the chain.
  static constexpr PClassDescription kDescription{
      .typeName = "PxJoint", .rows = kRows, .chain = kChainTo<PBehaviour>};
};
PNODE_DEFINE(PPxJoint);

PNODE_DESCRIPTION(PPxFixedJoint) {
  static constexpr PClassDescription kDescription{.typeName = "PxFixedJoint"};
};
PNODE_DEFINE(PPxFixedJoint);

PNODE_DESCRIPTION(PPxDistanceJoint) {
  using C = PPxDistanceJoint;
  static void SetLengthRow(C & c, float v) { c.SetLength(v); }
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_length, &SetLengthRow>("Length").Listed(9),
      Script::Method<&C::m_length>("GetLength"),
      Script::Action<&SetLengthRow>("SetLength"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxDistanceJoint", .rows = kRows};
};
PNODE_DEFINE(PPxDistanceJoint);

PNODE_DESCRIPTION(PPxD6Joint) {
  using C = PPxD6Joint;
  template <int Axis>
  static int Motion(C & c) {
    return c.GetMotion(Axis);
  }
  template <int Axis>
  static void SetMotionRow(C & c, int v) {
    c.SetMotion(Axis, v);
  }
  static float One(C&) { return 1.0f; }
  static int Zero(C&) { return 0; }
  static void IgnoreFloat(C&, float) {}
  static void IgnoreInt(C&, int) {}
  static constexpr PClassRow kRows[] = {
      Attr::Int<&Motion<C::kTwist>, &SetMotionRow<C::kTwist>>("TwistMotion").Listed(9),
      Attr::Int<&Motion<C::kSwing1>, &SetMotionRow<C::kSwing1>>("Swing1Motion").Listed(10),
      Attr::Int<&Motion<C::kSwing2>, &SetMotionRow<C::kSwing2>>("Swing2Motion").Listed(11),
      Attr::Int<&Motion<C::kX>, &SetMotionRow<C::kX>>("XMotion").Listed(12),
      Attr::Int<&Motion<C::kY>, &SetMotionRow<C::kY>>("YMotion").Listed(13),
      Attr::Int<&Motion<C::kZ>, &SetMotionRow<C::kZ>>("ZMotion").Listed(14),
      Attr::Float<&One, &IgnoreFloat>("SolverExtrapolationFactor").Listed(15),
      Attr::Int<&Zero, &IgnoreInt>("UseAccelerationSpring").Listed(16),
      Attr::Int<&Zero, &IgnoreInt>("ProjectionMode").Listed(17),
      Script::Method<&Motion<C::kTwist>>("GetTwistMotion"),
      Script::Action<&SetMotionRow<C::kTwist>>("SetTwistMotion"),
      Script::Method<&Motion<C::kSwing1>>("GetSwing1Motion"),
      Script::Action<&SetMotionRow<C::kSwing1>>("SetSwing1Motion"),
      Script::Method<&Motion<C::kSwing2>>("GetSwing2Motion"),
      Script::Action<&SetMotionRow<C::kSwing2>>("SetSwing2Motion"),
      Script::Method<&Motion<C::kX>>("GetXMotion"),
      Script::Action<&SetMotionRow<C::kX>>("SetXMotion"),
      Script::Method<&Motion<C::kY>>("GetYMotion"),
      Script::Action<&SetMotionRow<C::kY>>("SetYMotion"),
      Script::Method<&Motion<C::kZ>>("GetZMotion"),
      Script::Action<&SetMotionRow<C::kZ>>("SetZMotion"),
      Script::Method<&One>("GetSolverExtrapolationFactor"),
      Script::Action<&IgnoreFloat>("SetSolverExtrapolationFactor"),
      Script::Method<&Zero>("GetUseAccelerationSpring"),
      Script::Action<&IgnoreInt>("SetUseAccelerationSpring"),
      Script::Method<&Zero>("GetProjectionMode"),
      Script::Action<&IgnoreInt>("SetProjectionMode"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxD6Joint", .rows = kRows};
};
PNODE_DEFINE(PPxD6Joint);

// ---- joint ----

PPxJoint::~PPxJoint() {
  if (m_joint != nullptr) {
    m_joint->userData = nullptr;
    m_joint->release();
    m_joint = nullptr;
  }
}

PLevelPhysics* PPxJoint::GetLevelPhysics() const { return GetCurrentLevelPhysics(); }

void PPxJoint::InitOnce(PDNode* group) {
  IPxJoint::InitOnce(group);
  if (PLevelPhysics* physics = GetLevelPhysics()) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsResetJoints, this);
    physics->RegisterEventIdListener(ePhysicsEvent::eRelaxEnd, this);
    physics->RegisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
    m_listenedPhysics = physics;
  }
}

void PPxJoint::PostInitOnce(PDNode* group) {
  PDNode* parent = GetParentGroup();
  if (parent != nullptr && parent->IsOfType(PCharacter::s_typeId)) {
    static_cast<PCharacter*>(parent)->AddJoint(this);
  }
  if (parent != nullptr && parent->IsOfType(PGroup::s_typeId)) {
    PDNode* found = static_cast<PGroup*>(parent)->GetObjectByName(GetName());
    if (found != nullptr && found->IsOfType(PObject::s_typeId)) {
      auto* object = static_cast<PObject*>(found);
      m_jointObject = object;
      if (PlayingEditorLevel()) {
        object->SetVisible(1);
        PShape* shape = object->GetShape();
        if (shape != nullptr && shape->GetMainMaterial() != nullptr) {
          shape->GetMainMaterial()->SetTransparency(0.5f);
        }
      } else {
        object->SetVisible(0);
      }
    }
  }
  IPxJoint::PostInitOnce(group);
}

void PPxJoint::FinalCleanup() {
  IPxJoint::FinalCleanup();
  if (PLevelPhysics* physics = m_listenedPhysics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsResetJoints, this);
    physics->DeregisterEventIdListener(ePhysicsEvent::eRelaxEnd, this);
    physics->DeregisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
  }
  m_listenedPhysics.Reset();
  ReleaseJoint(nullptr);
  Detach();
}

int PPxJoint::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  bool handled = false;
  if (groupId == ePhysicsEvent::kGroupId) {
    switch (eventId) {
      case ePhysicsEvent::eRelaxEnd:
        UpdateBreakForce();
        break;
      case ePhysicsEvent::ePhysicsResetJoints:
        RebuildIfVisible();
        handled = true;
        break;
      case ePhysicsEvent::ePrePhysicsReset:
        ReleaseJoint(nullptr);
        break;
      default:
        break;
    }
  }
  const int result = IPxJoint::OnEvent(groupId, eventId, sender, parameter);
  return handled ? 1 : result;
}

void PPxJoint::RebuildIfVisible() {
  if (!IsInitialized() || m_enabled == 0) {
    return;
  }
  PDNode* parent = GetParentGroup();
  if (parent != nullptr && parent->IsOfType(PCharacter::s_typeId)) {
    POCharRef* charRef = static_cast<PCharacter*>(parent)->GetCharRef();
    if (charRef != nullptr && charRef->GetVisible() == 0) {
      return;
    }
  } else if (parent != nullptr && parent->IsOfType(PObject::s_typeId) &&
             static_cast<PObject*>(parent)->GetVisible() == 0) {
    return;
  }
  Rebuild();
}

void PPxJoint::Rebuild() {
  ReleaseJoint(nullptr);
  if (m_enabled != 0) {
    Connect();
    CreatePhysicsJoint();
  }
  SetActive(m_enabled != 0);
}

void PPxJoint::Detach() {
  PPxActor* a0 = m_actor0.Get();
  PPxActor* a1 = m_actor1.Get();
  m_actor0.Reset();
  m_actor1.Reset();
  if (a0 != nullptr) {
    a0->RemoveJoint(this);
  }
  if (a1 != nullptr) {
    a1->RemoveJoint(this);
  }
}

bool PPxJoint::InOwnGroup(const PPxActor* actor) {
  return actor != nullptr && const_cast<PPxActor*>(actor)->GetParentGroup() == GetParentGroup();
}

void PPxJoint::Connect() {
  Detach();
  PObject* object = m_jointObject.Get();
  if (m_hasCachedPair) {
    m_actor0 = m_cachedActor0.Get();
    m_actor1 = m_cachedActor1.Get();
  } else if (object != nullptr && object->GetShape() != nullptr &&
             object->GetShape()->IsOfType(PCurve::s_typeId)) {
    NailFastening(*object);
  } else if (object != nullptr) {
    BoxSearch();
  } else {
    return;
  }
  PPxActor* a0 = m_actor0.Get();
  PPxActor* a1 = m_actor1.Get();
  if (a0 != nullptr) {
    Vec3InverseTransformPoint(m_localAnchor0, a0->GetWorldMatrix(), m_worldAnchor0);
  } else {
    m_localAnchor0 = m_worldAnchor0;
  }
  if (a1 != nullptr) {
    Vec3InverseTransformPoint(m_localAnchor1, a1->GetWorldMatrix(), m_worldAnchor1);
  } else {
    m_localAnchor1 = m_worldAnchor1;
  }
  // Actor 0 is always the one whose name sorts first.
  if (a0 != nullptr && a1 != nullptr && std::strcmp(a0->GetName(), a1->GetName()) > 0) {
    std::swap(a0, a1);
    std::swap(m_localAnchor0, m_localAnchor1);
    std::swap(m_worldAnchor0, m_worldAnchor1);
  }
  if (a1 == a0) {
    a1 = nullptr;
  }
  m_actor0 = a0;
  m_actor1 = a1;
  if (a0 != nullptr) {
    a0->AddJoint(this);
  }
  if (a1 != nullptr) {
    a1->AddJoint(this);
  }
  m_cachedActor0 = a0;
  m_cachedActor1 = a1;
  m_hasCachedPair = true;
}

void PPxJoint::BoxSearch() {
  PObject* object = m_jointObject.Get();
  PLevelPhysics* physics = GetLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  m_worldAnchor0 = m_worldAnchor1 = object->GetWorldPositionValue();
  PBoundingBox* box = object->GetWorldBoundingBox();
  if (scene == nullptr || box == nullptr) {
    return;
  }
  const PVec3& lo = box->GetMin();
  const PVec3& hi = box->GetMax();
  auto half = [](float a, float b) {
    const float h = 0.5f * (b - a);
    return h > kMinHalfExtent ? h : kMinHalfExtent;
  };
  const PxBoxGeometry geometry(half(lo.x, hi.x), half(lo.y, hi.y), half(lo.z, hi.z));
  const PxTransform pose(PxVec3(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)));
  PxShape* hits[kBoxSearchHits] = {};
  const PxSceneQueryFilterData filter(PxFilterData(kBoxSearchGroups, 0, 0, 0),
                                      PxSceneQueryFilterFlag::eDYNAMIC);
  PxI32 count = scene->overlapMultiple(geometry, pose, hits, kBoxSearchHits, filter);
  if (count < 0 || count > kBoxSearchHits) {
    count = kBoxSearchHits;
  }
  const bool ownOnly = m_glueWithinOwnCharacterOnly != 0;
  PPxActor* a0 = nullptr;
  PPxActor* a1 = nullptr;
  for (PxI32 i = 0; i < count; ++i) {
    PPxActor* candidate = ActorOfShape(hits[i]);
    if (candidate == nullptr || (ownOnly && !InOwnGroup(candidate))) {
      continue;
    }
    if (a0 == nullptr) {
      a0 = candidate;
    } else if (a1 == nullptr) {
      a1 = candidate;
    } else if (!ownOnly) {
      const bool own0 = InOwnGroup(a0);
      const bool own1 = InOwnGroup(a1);
      const bool ownCandidate = InOwnGroup(candidate);
      if (own0 && !ownCandidate) {
        a1 = candidate;
      } else if ((own1 && !ownCandidate) || (!own0 && !own1)) {
        a0 = candidate;
      }
    }
  }
  m_actor0 = a0;
  m_actor1 = a1;
}

void PPxJoint::NailFastening(PObject& curveOwner) {
  auto* curve = static_cast<PCurve*>(curveOwner.GetShape());
  PVec3 start{0.0f, 0.0f, 0.0f};
  PVec3 end{0.0f, 0.0f, 0.0f};
  PVec3 middle{0.0f, 0.0f, 0.0f};
  const float length = curve->GetLength();
  curve->GetWorldPointAtDistance(start, 0.0f);
  curve->GetWorldPointAtDistance(end, length);
  curve->GetWorldPointAtDistance(middle, 0.5f * length);
  PLevelPhysics* physics = GetLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  PPxActor* found[2] = {nullptr, nullptr};
  int collected = 0;
  const bool ownOnly = m_glueWithinOwnCharacterOnly != 0;
  if (scene != nullptr) {
    const PxSceneQueryFilterData filter(PxFilterData(), PxSceneQueryFilterFlag::eDYNAMIC);
    for (const PVec3& probe : {start, end}) {
      PxShape* hits[kNailHits] = {};
      PxI32 count = scene->overlapMultiple(PxSphereGeometry(kNailProbeRadius),
                                           PxTransform(ToPx(probe)), hits, kNailHits, filter);
      if (count < 0 || count > kNailHits) {
        count = kNailHits;
      }
      for (PxI32 i = 0; i < count && collected < 2; ++i) {
        PPxActor* candidate = ActorOfShape(hits[i]);
        if (candidate == nullptr || (ownOnly && !InOwnGroup(candidate)) || candidate == found[0]) {
          continue;
        }
        found[collected++] = candidate;
      }
    }
  }
  m_actor0 = found[0];
  m_actor1 = found[1];
  switch (m_nailFasteningType) {
    case 0:
      m_worldAnchor0 = m_worldAnchor1 = start;
      break;
    case 1:
      m_worldAnchor0 = m_worldAnchor1 = end;
      break;
    case 2:
      m_worldAnchor0 = m_worldAnchor1 = middle;
      break;
    case 3:
      m_worldAnchor0 = start;
      m_worldAnchor1 = end;
      break;
    default:
      // Other types keep anchor 1 from an earlier connection.
      m_worldAnchor0 = end;
      break;
  }
}

void PPxJoint::CreatePhysicsJoint() {
  PPxActor* a0 = m_actor0.Get();
  PPxActor* a1 = m_actor1.Get();
  if (a0 == nullptr && a1 == nullptr) {
    return;
  }
  PxRigidActor* px0 = a0 != nullptr ? a0->GetPxActor() : nullptr;
  PxRigidActor* px1 = a1 != nullptr ? a1->GetPxActor() : nullptr;
  if ((px0 == nullptr && px1 == nullptr) || px0 == px1) {
    return;
  }
  m_joint =
      MakeJoint(px0, PxTransform(ToPx(m_localAnchor0)), px1, PxTransform(ToPx(m_localAnchor1)));
  if (m_joint == nullptr) {
    return;
  }
  m_joint->userData = this;
  UpdateBreakForce();
  m_joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_enableCollisions != 0);
  PVec3 centre = m_worldAnchor0;
  if (PObject* object = m_jointObject.Get()) {
    if (PBoundingBox* box = object->GetWorldBoundingBox()) {
      const PVec3& lo = box->GetMin();
      const PVec3& hi = box->GetMax();
      centre = PVec3{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
    }
  }
  const PxVec3 anchor = ToPx(centre);
  const PxVec3 axis(1.0f, 0.0f, 0.0f);
  PxSetJointGlobalFrame(*m_joint, &anchor, &axis);
  AfterCreate();
}

void PPxJoint::UpdateBreakForce() {
  if (m_joint == nullptr) {
    return;
  }
  PLevelPhysics* physics = GetLevelPhysics();
  const bool relaxing = physics != nullptr && physics->IsRelaxing();
  if (m_breakable != 0 && !relaxing) {
    m_joint->setBreakForce(m_breakableMaxForce * 100.0f, m_breakableMaxTorque * 100.0f);
  } else {
    const float never = std::numeric_limits<float>::max();
    m_joint->setBreakForce(never, never);
  }
}

void PPxJoint::Release(bool deferred) {
  if (m_joint == nullptr) {
    return;
  }
  PLevelPhysics* physics = GetLevelPhysics();
  const bool notice = physics != nullptr && physics->GetJointsResetNotice();
  if (!notice && MainGroupLevelInitialized()) {
    ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eJointBroken, this, nullptr);
  }
  PxJoint* joint = m_joint;
  m_joint = nullptr;
  if (joint != nullptr) {
    joint->userData = nullptr;
    if (physics != nullptr) {
      physics->QueueJointRelease(joint, deferred);
    } else {
      joint->release();
    }
  }
  Detach();
}

void PPxJoint::ReleaseJoint(PPxActor*) { Release(false); }

void PPxJoint::BreakRelease() { Release(true); }

POCharRef* PPxJoint::PlayFXOnPosition(PSharedCharacterServer* server) {
  if (server == nullptr || m_joint == nullptr) {
    return nullptr;
  }
  PObject* object = m_jointObject.Get();
  const PQuat rotation =
      object != nullptr ? object->GetQuaternion() : PQuat{0.0f, 0.0f, 0.0f, 1.0f};
  return PxHitEffects().PlayEffectAtPoseForRef(server, GetWorldAnchor(), rotation);
}

PVec3 PPxJoint::GetWorldAnchor() {
  if (m_joint == nullptr) {
    return m_worldAnchor0;
  }
  const PxTransform frame = m_joint->getLocalPose(PxJointActorIndex::eACTOR0);
  const PVec3 local{frame.p.x, frame.p.y, frame.p.z};
  PPxActor* a0 = m_actor0.Get();
  if (a0 == nullptr) {
    return local;
  }
  PVec3 out;
  Vec3TransformPoint(out, local, a0->GetWorldMatrix());
  return out;
}

void PPxJoint::SetActorPair(PPxActor* first, PPxActor* second) {
  m_cachedActor0 = first;
  m_cachedActor1 = second;
  m_hasCachedPair = true;
  PVec3 anchor{0.0f, 0.0f, 0.0f};
  if (PObject* object = m_jointObject.Get()) {
    anchor = object->GetWorldPositionValue();
  } else if (first != nullptr) {
    anchor = first->GetWorldPositionValue();
  }
  m_worldAnchor0 = m_worldAnchor1 = anchor;
  if (m_joint != nullptr) {
    RebuildIfVisible();
  } else {
    Connect();
  }
}

void PPxJoint::SetEnabled(int enabled) {
  const int value = enabled != 0 ? 1 : 0;
  if (value == m_enabled) {
    return;
  }
  m_enabled = value;
  Rebuild();
}

void PPxJoint::SetBreakable(int breakable) {
  m_breakable = breakable != 0 ? 1 : 0;
  UpdateBreakForce();
}

void PPxJoint::SetBreakableMaxForce(float force) {
  m_breakableMaxForce = force;
  UpdateBreakForce();
}

void PPxJoint::SetBreakableMaxTorque(float torque) {
  m_breakableMaxTorque = torque;
  UpdateBreakForce();
}

void PPxJoint::SetEnableCollisions(int enable) {
  m_enableCollisions = enable != 0 ? 1 : 0;
  if (m_joint != nullptr) {
    m_joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_enableCollisions != 0);
  }
}

void PPxJoint::CopyJointInto(PPxJoint& to) {
  to.SetBreakable(m_breakable);
  to.SetBreakableMaxForce(m_breakableMaxForce);
  to.SetBreakableMaxTorque(m_breakableMaxTorque);
  to.m_glueWithinOwnCharacterOnly = m_glueWithinOwnCharacterOnly;
  to.m_connectAlways2DynamicActors = m_connectAlways2DynamicActors;
  to.SetEnableCollisions(m_enableCollisions);
  to.SetNailFasteningType(m_nailFasteningType);
}

PNode* PPxJoint::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  IPxJoint::Clone(target);
  if (target->IsOfType(PPxJoint::s_typeId)) {
    CopyJointInto(static_cast<PPxJoint&>(*target));
  }
  return target;
}

// ---- kinds ----

PNode* PPxFixedJoint::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PPxJoint::Clone(target);
}

PxJoint* PPxFixedJoint::MakeJoint(PxRigidActor* actor0, const PxTransform& frame0,
                                  PxRigidActor* actor1, const PxTransform& frame1) {
  PxPhysics* physics = PxGetPhysics();
  return physics != nullptr ? PxFixedJointCreate(*physics, actor0, frame0, actor1, frame1)
                            : nullptr;
}

PNode* PPxDistanceJoint::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PPxJoint::Clone(target);
  if (target->IsOfType(PPxDistanceJoint::s_typeId)) {
    static_cast<PPxDistanceJoint*>(target)->SetLength(m_length);
  }
  return target;
}

void PPxDistanceJoint::PreInitOnce(PDNode* group) {
  m_capturedLength = m_length;
  PPxJoint::PreInitOnce(group);
}

void PPxDistanceJoint::RebuildIfVisible() {
  m_length = m_capturedLength;
  PPxJoint::RebuildIfVisible();
}

void PPxDistanceJoint::FrameMove(float dt) {
  if (m_joint == nullptr) {
    return;
  }
  if (PDebugMaster* debug = GetDebugMaster()) {
    const float from[3] = {m_worldAnchor0.x, m_worldAnchor0.y, m_worldAnchor0.z};
    const float to[3] = {m_worldAnchor1.x, m_worldAnchor1.y, m_worldAnchor1.z};
    debug->DrawLine(from, to, 1.0f, 1.0f, 0.0f);
  }
}

PxJoint* PPxDistanceJoint::MakeJoint(PxRigidActor* actor0, const PxTransform& frame0,
                                     PxRigidActor* actor1, const PxTransform& frame1) {
  PxPhysics* physics = PxGetPhysics();
  return physics != nullptr ? PxDistanceJointCreate(*physics, actor0, frame0, actor1, frame1)
                            : nullptr;
}

PNode* PPxD6Joint::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PPxJoint::Clone(target);
  if (target->IsOfType(PPxD6Joint::s_typeId)) {
    for (int axis = 0; axis < kAxes; ++axis) {
      static_cast<PPxD6Joint*>(target)->SetMotion(axis, m_motions[axis]);
    }
  }
  return target;
}

void PPxD6Joint::SetMotion(int axis, int motion) {
  if (axis < 0 || axis >= kAxes) {
    return;
  }
  m_motions[axis] = motion;
  if (m_joint != nullptr && motion >= PxD6Motion::eLOCKED && motion <= PxD6Motion::eFREE) {
    static_cast<PxD6Joint*>(m_joint)->setMotion(PxD6Axis::Enum(axis), PxD6Motion::Enum(motion));
  }
}

PxJoint* PPxD6Joint::MakeJoint(PxRigidActor* actor0, const PxTransform& frame0,
                               PxRigidActor* actor1, const PxTransform& frame1) {
  PxPhysics* physics = PxGetPhysics();
  PxD6Joint* joint =
      physics != nullptr ? PxD6JointCreate(*physics, actor0, frame0, actor1, frame1) : nullptr;
  if (joint != nullptr) {
    joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, false);
  }
  return joint;
}

void PPxD6Joint::AfterCreate() {
  for (int axis = 0; axis < kAxes; ++axis) {
    SetMotion(axis, m_motions[axis]);
  }
}

PPxActor* PPxJoint::GetPxActor0() const { return m_actor0.Get(); }

PPxActor* PPxJoint::GetPxActor1() const { return m_actor1.Get(); }
