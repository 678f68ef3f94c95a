/*
 * Collects actors that come into contact with a magnet actor while the magnet is switched on.
 * InitOnce finds the magnet actor by name in the parent group, and the state decides whether its
 * contact events are listened to. OnEvent takes the two actors of a contact, tests both with
 * CanMagnetise and hands them to Magnetise, which records them in a map and changes their
 * collision group. Actors are held through handles, so one that has gone reads as null and its
 * entry is skipped.
 */
#include "physics/level/PPxTouchMagnet.h"

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "scene/nodes/PGroup.h"

namespace {

// Null for a null node or one of another type; the type test is what makes the static cast valid.
PPxActor* AsActor(PDNode* node) {
  return node != nullptr && node->IsOfType(PPxActor::s_typeId) ? static_cast<PPxActor*>(node)
                                                               : nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PPxTouchMagnet) {
  using C = PPxTouchMagnet;
  // The on flag goes through its setter, so a change from an attribute or a script also switches
  // the state. The other rows bind straight to their fields.
  static void SetMagnetOnRow(C & c, int v) { c.SetMagnetOn(v); }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::m_magnetOn, &SetMagnetOnRow>("MagnetOn").Listed(2),
      Attr::Float<&C::m_forceMagnitude, &C::m_forceMagnitude>("ForceMagnitude").Listed(3),
      Attr::String<&C::m_magnetActorName, &C::m_magnetActorName>("MagnetActorName").Listed(4),
      Attr::Float<&C::m_forceRadius, &C::m_forceRadius>("ForceRadius").Listed(5),
      Attr::Bool<&C::m_stickWhenDemagnetised, &C::m_stickWhenDemagnetised>("StickWhenDemagnetised")
          .Listed(6),
      Script::Method<&C::m_magnetOn>("GetMagnetOn"),
      Script::Action<&SetMagnetOnRow>("SetMagnetOn"),
      Script::Method<&C::m_forceMagnitude>("GetForceMagnitude"),
      Script::Action<&C::m_forceMagnitude>("SetForceMagnitude"),
      Script::Method<&C::m_magnetActorName>("GetMagnetActorName"),
      Script::Action<&C::m_magnetActorName>("SetMagnetActorName"),
      Script::Method<&C::m_stickWhenDemagnetised>("GetStickWhenDemagnetised"),
      Script::Action<&C::m_stickWhenDemagnetised>("SetStickWhenDemagnetised"),
      Script::Method<&C::m_magnetisedGroup>("GetMagnetisedGroup"),
      Script::Action<&C::m_magnetisedGroup>("SetMagnetisedGroup"),
      Script::Method<&C::m_maxMagnetisedObjects>("GetMaxMagnetisedObjects"),
      Script::Action<&C::m_maxMagnetisedObjects>("SetMaxMagnetisedObjects"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxTouchMagnet", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxTouchMagnet);

// The states are added in the order of the State enum, whose values are used as state indices.
PPxTouchMagnet::PPxTouchMagnet() {
  AddState("PPxTouchMagnet::UNMAGNETISED");
  AddState("PPxTouchMagnet::MAGNETISED");
}

PPxTouchMagnet::~PPxTouchMagnet() { StopListening(); }

PNode* PPxTouchMagnet::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PPxTouchMagnet& from, PPxTouchMagnet& to) {
    to.SetMagnetOn(from.m_magnetOn);
    to.m_forceMagnitude = from.m_forceMagnitude;
    to.m_magnetActorName = from.m_magnetActorName;
    to.m_stickWhenDemagnetised = from.m_stickWhenDemagnetised;
    to.m_maxMagnetisedObjects = from.m_maxMagnetisedObjects;
  });
}

void PPxTouchMagnet::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  PGroup* parent = GetParentPGroup(this);
  if (parent != nullptr) {
    parent->AddPostPhysicsNode(this);
    m_magnetActor = AsActor(parent->GetObjectByName(m_magnetActorName.c_str()));
  }
  // Kept because SetMagnetOn overwrites the flag, and ResetPhysics needs the value from the start.
  m_initialMagnetOn = m_magnetOn;
  SetActive(true);
  SetStateIndex(m_magnetOn != 0 ? kMagnetised : kUnmagnetised);
}

void PPxTouchMagnet::StopListening() {
  if (PPxActor* magnet = m_magnetActor.Get()) {
    magnet->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
  for (auto& [key, record] : m_magnetised) {
    if (PPxActor* actor = record.actor.Get()) {
      actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
    }
  }
}

void PPxTouchMagnet::FinalCleanup() {
  // Must come before the map is cleared and the magnet handle reset, since both are needed to find
  // the actors to deregister from.
  StopListening();
  m_magnetised.clear();
  if (PGroup* parent = GetParentPGroup(this)) {
    parent->RemovePostPhysicsNode(this);
  }
  m_magnetActor.Reset();
  PStateMachine::FinalCleanup();
}

void PPxTouchMagnet::ResetPhysics() {
  SetMagnetOn(0);
  SetMagnetOn(m_initialMagnetOn);
}

void PPxTouchMagnet::SetMagnetOn(int value) {
  m_magnetOn = value != 0 ? 1 : 0;
  // Before InitOnce only the flag is stored; InitOnce then picks the state from it, once the
  // magnet actor has been looked up.
  if (IsInitialized()) {
    SetStateIndex(m_magnetOn != 0 ? kMagnetised : kUnmagnetised);
  }
}

void PPxTouchMagnet::OnStateChanged() {
  // The handle shows whether this node survived the base class's handling; no member may be
  // touched if it did not.
  PNodeHandle<PPxTouchMagnet> self(this);
  PStateMachine::OnStateChanged();
  if (self.Get() == nullptr) {
    return;
  }
  PPxActor* magnet = m_magnetActor.Get();
  if (magnet == nullptr) {
    return;
  }
  if (GetStateIndex() == kUnmagnetised) {
    // Only the magnet actor's listener goes here. Those on picked-up actors stay, and OnEvent
    // ignores their contacts while the state is not kMagnetised.
    magnet->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  } else if (GetStateIndex() == kMagnetised) {
    magnet->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
    PLevelPhysics* level = GetCurrentLevelPhysics();
    // Lets the magnet's group collide with the chosen group, as contacts between them are what
    // start a pick-up.
    if (m_magnetisedGroup != -1 && level != nullptr) {
      level->SetGroupsCollide(magnet->GetGroup(), m_magnetisedGroup, true);
    }
  }
}

// Without a chosen group (-1) the surface type decides. With one, group 7 passes too, because
// Magnetise moves actors there: an actor from chosen group 3 is in 7 afterwards and must still
// pass.
bool PPxTouchMagnet::PassesGroupFilter(PPxActor& actor) const {
  if (m_magnetisedGroup == -1) {
    return actor.GetSurfaceType() == 4 || actor.GetSurfaceType() == 5;
  }
  return actor.GetGroup() == m_magnetisedGroup || actor.GetGroup() == kMagnetisedActorGroup;
}

bool PPxTouchMagnet::CanMagnetise(PPxActor& actor) {
  PPxActor* magnet = m_magnetActor.Get();
  // The magnet is one side of its own contacts, so it passes without the visibility, static,
  // kinematic and group tests that could reject it.
  if (&actor == magnet) {
    return true;
  }
  if (magnet == nullptr || !actor.IsEffectivelyVisible() || actor.GetStatic() != 0 ||
      actor.GetKinematic() != 0 || !PassesGroupFilter(actor)) {
    return false;
  }
  PVec3 a;
  PVec3 b;
  actor.GetWorldPosition(a);
  magnet->GetWorldPosition(b);
  const PVec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
  // Measured between the actors' world positions, not their surfaces, with the limit included. At
  // radius 5, an offset of (3, 4, 0) has length 5 and passes, while a large actor can touch the
  // magnet and still be too far away.
  return Vec3Length(d) <= m_forceRadius;
}

const SMagnetizedActor* PPxTouchMagnet::FindMagnetised(PPxActor* actor) const {
  auto found = m_magnetised.find(actor);
  // An entry whose actor is gone (its address maybe reused) does not count.
  return found != m_magnetised.end() && found->second.actor.Get() == actor ? &found->second
                                                                           : nullptr;
}

bool PPxTouchMagnet::IsMagnetised(PPxActor* actor) const {
  return actor != nullptr && FindMagnetised(actor) != nullptr;
}

// Counts entries whose actor still exists. The magnet is registered along with what it touches, so
// a first contact with one crate gives 2.
int PPxTouchMagnet::GetMagnetisedCount() const {
  int n = 0;
  for (const auto& [key, record] : m_magnetised) {
    n += record.actor.Get() != nullptr ? 1 : 0;
  }
  return n;
}

void PPxTouchMagnet::Magnetise(PPxActor& actor) {
  // A second registration would store group 7 as the previous group and lose the real one.
  if (IsMagnetised(&actor)) {
    return;
  }
  SMagnetizedActor record;
  record.actor = &actor;
  record.previousGroup = actor.GetGroup();
  actor.SetGroup(kMagnetisedActorGroup, true);
  // Assignment replaces an entry left under the same address by an actor that has gone.
  m_magnetised[&actor] = record;
  // Listening to the picked-up actor is what lets a pick-up spread from actor to actor; a value
  // other than -1 leaves only the magnet's own contacts. The magnet is left out because
  // OnStateChanged registers it.
  if (&actor != m_magnetActor.Get() && m_maxMagnetisedObjects == -1) {
    actor.RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
}

int PPxTouchMagnet::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId != ePhysicsEvent::ePhysicsContactStarted) {
    return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
  if (GetStateIndex() != kMagnetised || node == nullptr || !node->IsOfType(PPxParams::s_typeId)) {
    return 0;
  }
  auto* record = static_cast<PPxParams*>(node);
  PPxActor* x = AsActor(record->GetNodeB());
  PPxActor* y = AsActor(record->GetNodeA());
  if (x == nullptr || y == nullptr) {
    return 0;
  }
  PDNode* own = GetParentGroup();
  // Contacts between two actors of the magnet's own group are ignored; one outside actor is enough
  // to go on.
  if (x->GetParentGroup() == own && y->GetParentGroup() == own) {
    return 0;
  }
  // Both sides must pass before either is registered. This also bounds the spread: at radius 5, a
  // crate 6 away that touches a picked-up crate 4 away is refused.
  if (!CanMagnetise(*x) || !CanMagnetise(*y)) {
    return 0;
  }
  Magnetise(*x);
  Magnetise(*y);
  return 1;
}

void PPxTouchMagnet::FrameMovePhysics(float) {
  PPxActor* magnet = m_magnetActor.Get();
  if (magnet == nullptr) {
    return;
  }
  PVec3 at;
  magnet->GetWorldPosition(at);
  for (auto& [key, record] : m_magnetised) {
    PPxActor* actor = record.actor.Get();
    // Tested again on each call, since an actor may have been hidden, made static or kinematic, or
    // moved to another group after its pick-up.
    if (actor != nullptr && actor->IsEffectivelyVisible() && actor->GetStatic() == 0 &&
        actor->GetKinematic() == 0 && PassesGroupFilter(*actor)) {
      actor->GetWorldPosition(at);
    }
  }
}
