/*
 * Swaps the intact child of a destructible object for its loose pieces, in two phases. SetWhich
 * only records the selection, notifies and queues this node on the parent group's post-physics
 * list; FrameMovePhysics later changes the shown child and places the pieces. InitOnce has to find
 * the children by name before PostInitOnce can look for the actor or controller inside the intact
 * one. Health events lead to the debris through OnEvent, while ePrePhysicsReset leads back by
 * running both phases in a row. FinalCleanup undoes the listening and the queueing.
 */
#include "physics/level/PDebrisSwitch.h"

#include <cstring>

#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxJoint.h"
#include "platform/px/PxPhysics.h"
#include "scene/nodes/PGroup.h"

namespace {

// Health at or below this counts as used up, so a rounding remainder such as 0.0000005 still
// breaks the object while 0.00001 does not.
constexpr float kDestroyed = 0.000001f;
constexpr int kDebrisGroup = 6;

// Read at the moment pieces take over velocities, so a later change does not reach pieces already
// released.
bool g_debrisGravity = true;

// The comparison is case-sensitive and looks at the start only: "debris_wall" matches "debris",
// "Debris" does not, and a null name matches nothing.
bool StartsWith(const char* name, const char* prefix) {
  return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Rotation and position as a matrix (no scale).
PMatrix PoseMatrix(const PQuat& rotation, const PVec3& position) {
  PMatrix m;
  QuatToMatrix(rotation, m);
  m.GetPos() = position;
  return m;
}

// Every actor below the object, depth first.
template <typename Fn>
void ForEachActorBelow(PObject& root, Fn fn) {
  for (int i = 0; i < root.GetNumChildObjects(); ++i) {
    PObject* child = root.GetChildObject(i);
    if (child == nullptr) {
      continue;
    }
    if (child->IsOfType(PPxActor::s_typeId)) {
      fn(*static_cast<PPxActor*>(child));
    }
    // Descends below actors too, so an actor nested under another actor is also visited.
    ForEachActorBelow(*child, fn);
  }
}

}  // namespace

PNODE_DESCRIPTION(PDebrisSwitch) {
  using C = PDebrisSwitch;
  static void SetAuto(C & c, int v) { c.SetAutoSwitchOnTouchForce(v); }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::m_autoSwitchOnTouchForce, &SetAuto>("AutoSwitchOnTouchForce").Listed(0),
      Script::Action<&SetAuto>("SetAutoSwitchOnTouchForce"),
      Script::Method<&C::m_autoSwitchOnTouchForce>("GetAutoSwitchOnTouchForce"),
  };
  static constexpr PClassDescription kDescription{.typeName = "DebrisSwitch", .rows = kRows};
};
PNODE_DEFINE(PDebrisSwitch);

void PDebrisSwitch::SetDebrisGravity(bool on) { g_debrisGravity = on; }

bool PDebrisSwitch::GetDebrisGravity() { return g_debrisGravity; }

void PDebrisSwitch::LeavePostPhysicsList() {
  if (!m_onPostPhysicsList) {
    return;
  }
  PDNode* group = GetParentGroup();
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    static_cast<PGroup*>(group)->RemovePostPhysicsNode(this);
  }
  // Cleared even when the parent is no longer a PGroup, so that a later SetWhich can queue the
  // node again.
  m_onPostPhysicsList = false;
}

// m_healthListening mirrors the registration, so repeated calls with the same value neither
// register twice nor deregister twice. Without an intact actor nothing changes.
void PDebrisSwitch::ListenToHealth(bool listen) {
  PPxActor* actor = m_intactActor.Get();
  if (actor == nullptr || listen == m_healthListening) {
    return;
  }
  if (listen) {
    actor->RegisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
  } else {
    actor->DeregisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
  }
  m_healthListening = listen;
}

void PDebrisSwitch::InitOnce(PDNode* group) {
  PObjSwitch::InitOnce(group);
  m_intactIndex = -1;
  m_debrisIndex = -1;
  m_debrisChild.Reset();
  for (int i = 0; i < GetNumChildObjects(); ++i) {
    PObject* child = GetChildObject(i);
    if (child == nullptr) {
      continue;
    }
    if (StartsWith(child->GetName(), "intact")) {
      // The loop does not stop at a match, so the last one wins: children "intact_a", "debris",
      // "intact_b" give an intact index of 2. With no match the index stays -1, which SetWhich
      // rejects.
      m_intactIndex = i;
    }
    if (StartsWith(child->GetName(), "debris")) {
      m_debrisIndex = i;
      m_debrisChild = child;
    }
  }
  if (PObject* debris = m_debrisChild.Get()) {
    ForEachActorBelow(*debris, [](PPxActor& piece) {
      // Pieces that are static or already have a group of their own keep their settings.
      if (piece.GetGroup() == 0 && piece.GetStatic() == 0) {
        piece.SetInitialTouchForceThreshold(0.0f);
        piece.m_playCollisionSound = 0;
        piece.SetGroup(kDebrisGroup, true);
      }
    });
  }
  // Calls the base version on purpose: the override would queue a post-physics pass. Setting
  // m_shownIndex to the same index tells FrameMovePhysics that nothing is left to swap.
  PObjSwitch::SetWhich(m_intactIndex);
  m_shownIndex = m_intactIndex;
  if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
    // Kept so that FinalCleanup deregisters from this same node even if another level has become
    // current by then.
    m_listenedPhysics = physics;
  }
}

void PDebrisSwitch::PostInitOnce(PDNode* group) {
  PObjSwitch::PostInitOnce(group);
  PObject* intact = m_intactIndex >= 0 ? GetChildObject(m_intactIndex) : nullptr;
  if (intact != nullptr) {
    for (int i = 0; i < intact->GetNumChildObjects(); ++i) {
      PObject* child = intact->GetChildObject(i);
      if (child != nullptr && child->IsOfType(PPxActor::s_typeId)) {
        m_intactActor = static_cast<PPxActor*>(child);
        m_referenceObject = child;
        break;
      }
    }
  }
  PDNode* owner = GetParentGroup();
  // The controller is tried only when no actor was found. It is a behaviour of the owning group,
  // not a child object, hence the lookup by the names of the intact child's objects.
  if (intact != nullptr && m_intactActor.Get() == nullptr && owner != nullptr &&
      owner->IsOfType(PGroup::s_typeId)) {
    for (int i = 0; i < intact->GetNumChildObjects(); ++i) {
      PObject* child = intact->GetChildObject(i);
      PBehaviour* node = child != nullptr
                             ? static_cast<PGroup*>(owner)->GetBehaviourByName(child->GetName())
                             : nullptr;
      if (node != nullptr && node->IsOfType(PPxController::s_typeId)) {
        auto* controller = static_cast<PPxController*>(node);
        m_intactController = controller;
        m_referenceObject = controller->GetSizeObject();
        break;
      }
    }
  }
  // The actor, controller and reference object are set by now, so a switch asked for by game code
  // can still place the pieces; only the listeners below are left out.
  if (PlayingEditorLevel()) {
    return;
  }
  PPxActor* actor = m_intactActor.Get();
  if (m_autoSwitchOnTouchForce != 0 && actor != nullptr) {
    ListenToHealth(true);
  }
  if (actor != nullptr) {
    for (int i = 0; i < actor->GetJointCount(); ++i) {
      if (PPxJoint* joint = actor->GetJoint(i)) {
        joint->RegisterEventIdListener(ePhysicsEvent::eJointBroken, this);
        m_listenedJoints.Add(joint);
      }
    }
  }
}

void PDebrisSwitch::SetAutoSwitchOnTouchForce(int value) {
  m_autoSwitchOnTouchForce = value != 0 ? 1 : 0;
  // Before initialisation only the flag is stored; PostInitOnce then registers according to it.
  if (IsInitialized() && !PlayingEditorLevel()) {
    ListenToHealth(m_autoSwitchOnTouchForce != 0);
  }
}

void PDebrisSwitch::SetWhich(int index) {
  if (index == m_which || index < 0 || index >= GetNumChildObjects()) {
    return;
  }
  m_which = index;
  NotifySwitched();
  // The flag keeps several selections before one pass from queueing the node more than once.
  if (!m_onPostPhysicsList) {
    PDNode* group = GetParentGroup();
    if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
      static_cast<PGroup*>(group)->AddPostPhysicsNode(this);
      m_onPostPhysicsList = true;
    }
  }
}

void PDebrisSwitch::FrameMovePhysics(float dt) {
  // Compares with what is shown, not with the last request: with intact 0 and debris 1,
  // SetWhich(1) followed by SetWhich(0) before the pass leaves both at 0 and nothing is swapped.
  if (m_which != m_shownIndex && m_which >= 0) {
    // The intact body's velocities as the step left them, before hiding it parks the body.
    PPxActor* intact = m_intactActor.Get();
    PxRigidDynamic* body = GetIntactBody();
    const bool haveVelocities = body != nullptr;
    const PxVec3 linear = haveVelocities ? body->getLinearVelocity() : PxVec3();
    const PxVec3 angular = haveVelocities ? body->getAngularVelocity() : PxVec3();
    ShowChild(m_shownIndex, 0);
    ShowChild(m_which, 1);
    m_shownIndex = m_which;
    PObject* debris = m_debrisChild.Get();
    if (debris != nullptr && GetChildObject(m_which) == debris) {
      PMatrix base;
      MatrixIdentity(base);
      // The base is the intact actor's starting pose. With a controller, or an actor that has a
      // transform char ref, it stays the identity and the pieces are placed directly relative to
      // the reference object.
      if (intact != nullptr && intact->GetTransformCharRef() == 0) {
        base = PoseMatrix(intact->m_initialQuaternion, intact->m_initialPosition);
      }
      PMatrix inverseBase;
      MatrixInvertAffine(inverseBase, base);
      const PMatrix debrisLocal = PoseMatrix(debris->GetQuaternion(), debris->GetPosition());
      PObject* reference = m_referenceObject.Get();
      for (int i = 0; i < debris->GetNumChildObjects(); ++i) {
        PObject* child = debris->GetChildObject(i);
        if (child == nullptr || !child->IsOfType(PPxActor::s_typeId)) {
          continue;
        }
        auto* piece = static_cast<PPxActor*>(child);
        if (piece->GetStatic() != 0) {
          continue;
        }
        piece->ForceSleep(0, 1.0f);
        // Without a reference object there is nowhere to put the pieces: they stay.
        if (reference != nullptr) {
          // Starts from the initial pose, not the current one, so a second break after a reset
          // uses the same layout. With translations along x only: piece at 11, debris at 0, intact
          // start at 10 and intact now at 50 give 11, then 1, then 51.
          PMatrix pose = PoseMatrix(piece->m_initialQuaternion, piece->m_initialPosition);
          MatrixMultiply4x4(debrisLocal, pose, pose);
          MatrixMultiply4x4(inverseBase, pose, pose);
          MatrixMultiply4x4(reference->GetWorldMatrix(), pose, pose);
          piece->SetLocalMatrix(pose);
        }
        piece->StopMotion();
        PxRigidDynamic* pieceBody = piece->GetDynamicActor();
        // Hidden pieces and pieces without a dynamic body take over no velocities, and their
        // gravity setting is left alone.
        if (haveVelocities && pieceBody != nullptr && piece->IsEffectivelyVisible()) {
          pieceBody->setLinearVelocity(linear, true);
          pieceBody->setAngularVelocity(angular, true);
          piece->SetGravityEnabled(g_debrisGravity ? 1 : 0);
        }
        piece->PushPoseToPhysics();
      }
      // Thrown once, after the last piece is placed, so listeners find the pieces in their new
      // poses.
      ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eDebrisSwitched, this, nullptr);
    }
  }
  LeavePostPhysicsList();
}

void PDebrisSwitch::ResetPhysics() {
  // Also cancels a switch to debris that is still pending, since the selection returns to the
  // shown index before the pass runs. The direct call below avoids waiting for the next step.
  SetWhich(m_intactIndex);
  FrameMovePhysics(0.0f);
}

int PDebrisSwitch::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePrePhysicsReset) {
    ResetPhysics();
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eActorHealthChanged) {
    PFloatEventParameter* health = parameter != nullptr ? parameter->AsFloatParameter() : nullptr;
    // An event without a float value is ignored. If no debris child was found the index is -1 and
    // SetWhich does nothing.
    if (health != nullptr && health->GetValue() <= kDestroyed &&
        GetNodeState() != PNode::kCleanedUp) {
      SetWhich(m_debrisIndex);
    }
    return 1;
  }
  return PObjSwitch::OnEvent(groupId, eventId, sender, parameter);
}

void PDebrisSwitch::FinalCleanup() {
  PObjSwitch::FinalCleanup();
  if (PLevelPhysics* physics = m_listenedPhysics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
  }
  m_listenedPhysics.Reset();
  ListenToHealth(false);
  for (int i = 0; i < m_listenedJoints.GetCount(); ++i) {
    if (PPxJoint* joint = m_listenedJoints[i]) {
      joint->DeregisterEventIdListener(ePhysicsEvent::eJointBroken, this);
    }
  }
  m_listenedJoints.Clear();
  LeavePostPhysicsList();
}

PNode* PDebrisSwitch::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PObjSwitch::Clone(target);
  if (target->IsOfType(PDebrisSwitch::s_typeId)) {
    // Goes through the setter so that an already initialised target also updates its listening.
    // Child indices and handles are not copied here; InitOnce and PostInitOnce find them in the
    // clone.
    static_cast<PDebrisSwitch*>(target)->SetAutoSwitchOnTouchForce(m_autoSwitchOnTouchForce);
  }
  return target;
}

PPxActor* PDebrisSwitch::GetIntactActor() const { return m_intactActor.Get(); }

PPxController* PDebrisSwitch::GetIntactController() const { return m_intactController.Get(); }

PxRigidDynamic* PDebrisSwitch::GetIntactBody() const {
  // An intact actor settles the answer even when it has no dynamic body: the controller is then
  // not asked.
  if (PPxActor* actor = m_intactActor.Get()) {
    return actor->GetDynamicActor();
  }
  PPxController* controller = m_intactController.Get();
  PxController* px = controller != nullptr ? controller->GetController() : nullptr;
  return px != nullptr ? px->getActor() : nullptr;
}
