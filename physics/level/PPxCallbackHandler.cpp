/*
 * The scene's simulation callbacks filter what PhysX reports and append a pooled record plus the
 * raw flags to pending lists, and Dispatch later walks those lists and throws events at both nodes
 * of each record. The length of a pending list doubles as the index of the next free pool record,
 * so clearing the list is what makes its records reusable. Callbacks and Dispatch share these
 * lists without a lock and must not overlap in time. Broken joints are held as bare pointers, with
 * the owner node looked up at dispatch.
 */
#include "physics/level/PPxCallbackHandler.h"

#include <algorithm>

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/IPxHitEffects.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"
#include "platform/px/PxJoint.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PObject.h"

// Its attribute callbacks end the chain: not even the behaviour's ScriptClassName is known.
PNODE_DESCRIPTION(PPxCallbackHandler) {
  static constexpr PClassDescription kDescription{.typeName = "PxCallbackHandler",
                                                  .chain = kChainEnd};
};
PNODE_DEFINE(PPxCallbackHandler);

namespace {

// A starting size, not a limit: the 129th record of a step is allocated and joins the pool.
constexpr int kPoolSize = 128;

PDNode* NodeOf(const PxRigidActor* actor) {
  if (actor == nullptr || actor->userData == nullptr) {
    return nullptr;
  }
  // The user data is a void pointer, so it must hold the address of a PNode: the type test below
  // already reads through it.
  PNode* node = static_cast<PNode*>(actor->userData);
  return node->IsOfType(PDNode::s_typeId) ? static_cast<PDNode*>(node) : nullptr;
}

IPxObject* HandlerPxObject(PDNode* node) {
  if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return nullptr;
  }
  return static_cast<PObject*>(node)->AsPxObject();
}

// Nodes that are not a PObject have no visibility to ask for and count as visible.
bool TriggerVisible(PDNode* node) {
  return !node->IsOfType(PObject::s_typeId) || static_cast<PObject*>(node)->GetVisible() != 0;
}

// The n-th record of a step: the pool's n-th, cleared, or a new one appended.
PPxParams* Take(std::vector<PPxParams*>& pool, std::size_t n) {
  // With 3 records pending, n is 3 and the fourth pool entry is handed out.
  if (n < pool.size()) {
    pool[n]->Clear();
    return pool[n];
  }
  auto* record = new PPxParams;
  record->Clear();
  // The pool owns the record from here on, and stays this large for later steps.
  pool.push_back(record);
  return record;
}

}  // namespace

PPxCallbackHandler::PPxCallbackHandler() {
  m_triggers.reserve(kPoolSize);
  m_contacts.reserve(kPoolSize);
  for (int i = 0; i < kPoolSize; ++i) {
    m_triggerPool.push_back(new PPxParams);
    m_contactPool.push_back(new PPxParams);
  }
}

PPxCallbackHandler::~PPxCallbackHandler() {
  // The pending lists point at these same records without owning them, so deleting through the
  // pools frees each record once.
  for (PPxParams* record : m_triggerPool) {
    delete record;
  }
  for (PPxParams* record : m_contactPool) {
    delete record;
  }
}

bool PPxCallbackHandler::Ignoring() const {
  return m_physics == nullptr || m_physics->IsCleanedUp();
}

PPxParams* PPxCallbackHandler::TakeContactRecord() {
  // The record counts as taken once the caller pushes it to m_contacts; two calls without a push
  // between them return the same record.
  return Take(m_contactPool, m_contacts.size());
}

PPxParams* PPxCallbackHandler::TakeTriggerRecord() {
  return Take(m_triggerPool, m_triggers.size());
}

void PPxCallbackHandler::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) {
  if (Ignoring()) {
    return;
  }
  // The owners are looked at after the step, on the main thread: a joint node lets go of its
  // SDK joint (its user data cleared) before it goes.
  for (PxU32 i = 0; i < count; ++i) {
    auto* joint = static_cast<PxJoint*>(constraints[i].constraint);
    // Each joint is kept once, so one Dispatch does not release it twice. The pointer is compared
    // and stored here, not read through.
    if (joint != nullptr &&
        std::find(m_brokenJoints.begin(), m_brokenJoints.end(), joint) == m_brokenJoints.end()) {
      m_brokenJoints.push_back(joint);
    }
  }
}

void PPxCallbackHandler::onWake(PxRigidActor**, PxU32) {}

void PPxCallbackHandler::onSleep(PxRigidActor**, PxU32) {}

void PPxCallbackHandler::onContact(const PxContactPairHeader& header, const PxContactPair* pairs,
                                   PxU32 count) {
  // The empty report has to be turned away because pairs[0] is read below; IsRelaxing is reached
  // only with a level physics set.
  if (Ignoring() || count == 0 || m_physics->IsRelaxing()) {
    return;
  }
  // A deleted actor must not be read, so this test comes before NodeOf looks at the user data.
  if (header.flags &
      (PxContactPairHeaderFlag::eDELETED_ACTOR_0 | PxContactPairHeaderFlag::eDELETED_ACTOR_1)) {
    return;
  }
  PDNode* a = NodeOf(header.actors[0]);
  PDNode* b = NodeOf(header.actors[1]);
  if (a == nullptr || b == nullptr) {
    return;
  }
  PPxParams* record = TakeContactRecord();
  record->SetNodes(a, b);
  // The first shape pair stands for the whole actor pair: a report with three pairs yields one
  // record.
  const PxU16 events = pairs[0].events;
  record->FillFromContact(&pairs[0], (events & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0);
  m_contacts.push_back({record, events});
}

void PPxCallbackHandler::onTrigger(PxTriggerPair* pairs, PxU32 count) {
  if (Ignoring()) {
    return;
  }
  for (PxU32 i = 0; i < count; ++i) {
    const PxTriggerPair& pair = pairs[i];
    if (pair.triggerShape == nullptr || pair.otherShape == nullptr) {
      continue;
    }
    PDNode* trigger = NodeOf(&pair.triggerShape->getActor());
    PDNode* other = NodeOf(&pair.otherShape->getActor());
    // This holds for every status, so a trigger hidden while something is inside it reports no
    // leaving either.
    if (trigger == nullptr || other == nullptr || !TriggerVisible(trigger)) {
      continue;
    }
    // The two rules inside apply to nodes with a physics object; other nodes go straight to the
    // record.
    if (HandlerPxObject(other) != nullptr) {
      if (pair.otherShape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) {
        continue;
      }
      // The trigger's filter word 2 bit 0: it reacts to static actors.
      const bool reactsToStatic = (pair.triggerShape->getSimulationFilterData().word2 & 1u) != 0;
      if (pair.otherShape->getActor().getType() == PxActorType::eRIGID_STATIC && !reactsToStatic) {
        continue;
      }
    }
    PPxParams* record = TakeTriggerRecord();
    // Node A is the visitor and node B the trigger, an order Dispatch relies on.
    record->SetNodes(other, trigger);
    m_triggers.push_back({record, int(pair.status)});
  }
}

void PPxCallbackHandler::Dispatch() {
  if (m_physics == nullptr || m_physics->IsCleanedUp()) {
    return;
  }
  const int group = ePhysicsEvent::kGroupId;
  // Listeners run inside this loop, so they must not add to or clear m_triggers.
  for (const STriggerEvent& t : m_triggers) {
    int id = 0;
    switch (t.status) {
      case PxPairFlag::eNOTIFY_TOUCH_FOUND:
        id = ePhysicsEvent::ePhysicsTriggerEntered;
        break;
      case PxPairFlag::eNOTIFY_TOUCH_PERSISTS:
        id = ePhysicsEvent::ePhysicsTriggerStay;
        break;
      case PxPairFlag::eNOTIFY_TOUCH_LOST:
        id = ePhysicsEvent::ePhysicsTriggerLeft;
        break;
      default:
        // Continues the for loop, not the switch: an unknown status throws nothing.
        continue;
    }
    t.params->GetNodeB()->ThrowEventId(group, id, this, t.params);
    t.params->GetNodeA()->ThrowEventId(group, id, this, t.params);
  }
  m_triggers.clear();
  for (const SContactEvent& c : m_contacts) {
    // Touch found wins when both flags are set: events of 20 (4 + 16) count as a start. Pairs with
    // neither flag are passed over.
    if (c.events & PxPairFlag::eNOTIFY_TOUCH_FOUND) {
      c.params->GetNodeA()->ThrowEventId(group, ePhysicsEvent::ePhysicsContactStarted, this,
                                         c.params);
      c.params->GetNodeB()->ThrowEventId(group, ePhysicsEvent::ePhysicsContactStarted, this,
                                         c.params);
      PlayHitEffect(*c.params);
    } else if (c.events & PxPairFlag::eNOTIFY_TOUCH_LOST) {
      c.params->GetNodeA()->ThrowEventId(group, ePhysicsEvent::ePhysicsContactEnded, this,
                                         c.params);
      c.params->GetNodeB()->ThrowEventId(group, ePhysicsEvent::ePhysicsContactEnded, this,
                                         c.params);
    }
  }
  m_contacts.clear();
  // A break may release other joints: the list is taken first.
  std::vector<PxJoint*> broken;
  // Breaks reported while the loop below runs land in the emptied member list and wait for the
  // next Dispatch.
  broken.swap(m_brokenJoints);
  for (PxJoint* joint : broken) {
    auto* node = static_cast<PNode*>(joint->userData.load());
    if (node != nullptr && node->IsOfType(IPxJoint::s_typeId)) {
      static_cast<IPxJoint*>(node)->BreakRelease();
    }
  }
}

bool PPxCallbackHandler::PlayHitEffect(PPxParams& record) {
  IPxObject* a = HandlerPxObject(record.GetNodeA());
  IPxObject* b = HandlerPxObject(record.GetNodeB());
  // Written as a negated comparison so that a NaN force is refused along with weak hits.
  if (a == nullptr || b == nullptr || !(record.GetForce() >= 1.0f)) {
    return false;
  }
  if (!a->GetPlayCollisionSound() || !b->GetPlayCollisionSound() || a->GetSurfaceType() == 0 ||
      b->GetSurfaceType() == 0) {
    return false;
  }
  PPxMaterialHitParams* entry =
      m_physics->GetMaterialHitParams(a->GetSurfaceType(), b->GetSurfaceType());
  // The timer belongs to the surface pair, not to the two objects: of two such contacts in one
  // Dispatch the first plays and resets it, and the second stays silent yet still returns true.
  if (entry != nullptr && entry->GetEffectServer() != nullptr && entry->m_effectTimer > 0.2f) {
    PxHitEffects().PlayEffectAtPose(entry->GetEffectServer(), record.GetContactPoint(),
                                    record.GetContactOrientation());
    entry->m_effectTimer = 0.0f;
  }
  return true;
}

void PPxCallbackHandler::ResetPhysics() {
  m_triggers.clear();
  m_contacts.clear();
  m_brokenJoints.clear();
}
