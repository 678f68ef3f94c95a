/*
 * Turns physics trigger events and the end of a character's walk into mission events. The parking
 * garage and the street notifier register on the trigger actors of the character they watch and
 * keep a list of what is inside for each trigger; the garage reports its total, while the notifier
 * adds a countdown in FrameMove before it calls the street empty. The mover sends a model
 * controller to the end of a curve and polls it until it stops. PostInitOnce sets each of them up,
 * ResetPhysics returns it to its starting condition, and FinalCleanup takes it off the lists it
 * joined.
 */
#include "game/world/PStreetWatchers.h"

#include <algorithm>

#include "core/PMath.h"
#include "engine/IGameState.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/WorldQueries.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PCurve.h"
#include "scene/nodes/PGroup.h"

using namespace gameworld;

namespace {

// The character the behaviour watches: its entity's char ref's, else its group.
PCharacter* WatchedCharacter(PBehaviour* behaviour, PDNode* group) {
  POCharRef* charRef = OwnCharRef(behaviour, group);
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  return character != nullptr ? character : As<PCharacter>(group);
}

// The character's trigger actors.
std::vector<PPxActor*> TriggerActors(PCharacter* character) {
  std::vector<PPxActor*> triggers;
  if (character == nullptr) {
    return triggers;
  }
  for (IPxObject* object : character->GetActors()) {
    PPxActor* actor = As<PPxActor>(object);
    if (actor != nullptr && actor->GetTriggerShape() != 0) {
      triggers.push_back(actor);
    }
  }
  return triggers;
}

// The trigger event's two actors: the other (node A) and the trigger (node B); false when
// either node is not an actor.
bool TriggerPair(PEventParameter* parameter, PPxActor*& other, PPxActor*& trigger) {
  PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
  // The type is checked before the static_cast because the parameter may carry another kind of
  // node. On false one of the two pointers may still be set, so callers use them only on true.
  auto* params = node != nullptr && node->IsOfType(PPxParams::s_typeId)
                     ? static_cast<PPxParams*>(node)
                     : nullptr;
  other = params != nullptr ? As<PPxActor>(params->GetNodeA()) : nullptr;
  trigger = params != nullptr ? As<PPxActor>(params->GetNodeB()) : nullptr;
  return other != nullptr && trigger != nullptr;
}

bool IsTriggerEvent(int groupId, int eventId) {
  return groupId == ePhysicsEvent::kGroupId && (eventId == ePhysicsEvent::ePhysicsTriggerEntered ||
                                                eventId == ePhysicsEvent::ePhysicsTriggerStay ||
                                                eventId == ePhysicsEvent::ePhysicsTriggerLeft);
}

template <class T>
bool Lists(const std::vector<PNodeHandle<T>>& list, const T* node) {
  // The node must not be null, since an empty handle also reads null and would match it; the
  // callers check first.
  return std::any_of(list.begin(), list.end(),
                     [node](const PNodeHandle<T>& each) { return each.Get() == node; });
}

}  // namespace

// A gap anywhere in the chain from actor to character to char ref gives null, which is how the
// garage and the notifier tell vehicles from other actors.
PPxVehicle* VehicleOfActor(PPxActor* actor) {
  PCharacter* character = actor != nullptr ? actor->GetCharacter() : nullptr;
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  return charRef != nullptr ? FirstBehaviourOf<PPxVehicle>(charRef) : nullptr;
}

// --- parking garage ---

PNODE_DESCRIPTION(PParkingGarage) {
  static constexpr PClassDescription kDescription{.typeName = "ParkingGarage", .scratchGets = true};
};
PNODE_DEFINE(PParkingGarage);

PNode* PParkingGarage::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PParkingGarage::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  // Only entries are registered for, so a vehicle that drives out again stays counted until
  // ResetPhysics.
  for (PPxActor* actor : TriggerActors(WatchedCharacter(this, group))) {
    actor->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    m_triggers.push_back({actor, {}});
  }
}

void PParkingGarage::FinalCleanup() {
  for (STrigger& trigger : m_triggers) {
    if (PPxActor* actor = trigger.actor.Get()) {
      actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    }
  }
  m_triggers.clear();
  PStateMachine::FinalCleanup();
}

// The lists are summed per trigger, so a vehicle that entered two triggers counts twice: lists of
// 2 and 1 give 3 even if they share a vehicle.
int PParkingGarage::GetTotal() const {
  int total = 0;
  for (const STrigger& trigger : m_triggers) {
    total += int(trigger.vehicles.size());
  }
  return total;
}

int PParkingGarage::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId != ePhysicsEvent::kGroupId || eventId != ePhysicsEvent::ePhysicsTriggerEntered) {
    return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  PPxActor* other = nullptr;
  PPxActor* actor = nullptr;
  if (!TriggerPair(parameter, other, actor)) {
    return 1;
  }
  for (STrigger& trigger : m_triggers) {
    if (trigger.actor.Get() == actor) {
      Entered(trigger, other);
      break;
    }
  }
  return 1;
}

// Several actors of one vehicle may enter; listing the vehicle rather than the actor makes it
// count once per trigger. It is added before GetTotal, so the HUD text and the event carry the new
// count.
void PParkingGarage::Entered(STrigger& trigger, PPxActor* other) {
  PPxVehicle* vehicle = VehicleOfActor(other);
  if (vehicle == nullptr || Lists(trigger.vehicles, vehicle)) {
    return;
  }
  trigger.vehicles.emplace_back(vehicle);
  const int total = GetTotal();
  PString text;
  text.Format("%d in garage", total);
  GameplayHUDs().SetMissionTargetCounter(text.c_str());
  PIntEventParameter count(total);
  ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCarInParkingGarage, this,
               &count);
}

// Keeps m_triggers and the registrations, so counting restarts from zero without another
// PostInitOnce.
void PParkingGarage::ResetPhysics() {
  PStateMachine::ResetPhysics();
  for (STrigger& trigger : m_triggers) {
    trigger.vehicles.clear();
  }
}

// --- empty-street notifier ---

PNODE_DESCRIPTION(PEmptyStreetNotifier) {
  using T = PEmptyStreetNotifier;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_emptyWaitTime, &T::m_emptyWaitTime>("EmptyWaitTime").Listed(0),
      Script::Method<&T::m_emptyWaitTime>("GetEmptyWaitTime"),
      Script::Action<&T::m_emptyWaitTime>("SetEmptyWaitTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EmptyStreetNotifier",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PEmptyStreetNotifier);

PEmptyStreetNotifier::PEmptyStreetNotifier() {
  AddState("PEmptyStreetNotifier::STREET_EMPTY");
  AddState("PEmptyStreetNotifier::STREET_NOT_EMPTY");
}

PNode* PEmptyStreetNotifier::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PEmptyStreetNotifier::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  for (PPxActor* actor : TriggerActors(WatchedCharacter(this, group))) {
    // Stay events are needed besides entries: once ResetPhysics has cleared the lists, they pick
    // up a vehicle that still stands in the trigger.
    for (int id : {ePhysicsEvent::ePhysicsTriggerEntered, ePhysicsEvent::ePhysicsTriggerStay,
                   ePhysicsEvent::ePhysicsTriggerLeft}) {
      actor->RegisterEventIdListener(id, this);
    }
    m_triggers.push_back({actor, {}});
  }
  // Starting as occupied means that even an empty street is reported only after the wait.
  SetStateIndex(STREET_NOT_EMPTY);
}

void PEmptyStreetNotifier::FinalCleanup() {
  for (STrigger& trigger : m_triggers) {
    if (PPxActor* actor = trigger.actor.Get()) {
      for (int id : {ePhysicsEvent::ePhysicsTriggerEntered, ePhysicsEvent::ePhysicsTriggerStay,
                     ePhysicsEvent::ePhysicsTriggerLeft}) {
        actor->DeregisterEventIdListener(id, this);
      }
    }
  }
  m_triggers.clear();
  PStateMachine::FinalCleanup();
}

void PEmptyStreetNotifier::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() == STREET_NOT_EMPTY) {
    m_waitTimer = m_emptyWaitTime;
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetNotEmpty, this,
                 nullptr);
  } else if (GetStateIndex() == STREET_EMPTY) {
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetEmpty, this, nullptr);
  }
}

// An actor occupies the street only while it, its char ref and the char ref's parent group are
// visible. Hidden vehicles stay listed and count again once shown. A parent group that is missing
// or is not a PGroup cannot hide anything, so the vehicle counts.
bool PEmptyStreetNotifier::IsStreetEmpty() {
  for (STrigger& trigger : m_triggers) {
    for (PNodeHandle<PPxActor>& each : trigger.inside) {
      PPxActor* actor = each.Get();
      if (actor == nullptr || actor->GetVisible() == 0) {
        continue;
      }
      PCharacter* character = actor->GetCharacter();
      POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
      if (charRef == nullptr || charRef->GetVisible() == 0) {
        continue;
      }
      PDNode* group = charRef->GetParentGroup();
      auto* visibleGroup = As<PGroup>(group);
      if (group == nullptr || visibleGroup == nullptr || visibleGroup->GetVisible() != 0) {
        return false;
      }
    }
  }
  return true;
}

void PEmptyStreetNotifier::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (GetSettings()->GetPausePhysics() != 0 || GetStateIndex() != STREET_NOT_EMPTY) {
    return;
  }
  if (!IsStreetEmpty()) {
    // An occupied frame restores the full wait, so the street must stay empty without a break:
    // with a wait of 3 s and frames of 0.5 s, the sixth empty frame in a row brings the timer to
    // 0.
    m_waitTimer = m_emptyWaitTime;
    return;
  }
  m_waitTimer -= dt;
  if (m_waitTimer <= 0.0f) {
    SetStateIndex(STREET_EMPTY);
  }
}

// The lists hold actors, not vehicles, so a vehicle with two actors in the trigger is inside until
// both have left. Entries and stays are handled alike.
int PEmptyStreetNotifier::OnEvent(int groupId, int eventId, PDNode* sender,
                                  PEventParameter* parameter) {
  if (!IsTriggerEvent(groupId, eventId)) {
    return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  PPxActor* other = nullptr;
  PPxActor* actor = nullptr;
  if (!TriggerPair(parameter, other, actor)) {
    return 1;
  }
  auto at = std::find_if(m_triggers.begin(), m_triggers.end(),
                         [actor](const STrigger& each) { return each.actor.Get() == actor; });
  if (at == m_triggers.end()) {
    return 1;
  }
  std::vector<PNodeHandle<PPxActor>>& inside = at->inside;
  if (eventId == ePhysicsEvent::ePhysicsTriggerLeft) {
    auto listed =
        std::find_if(inside.begin(), inside.end(),
                     [other](const PNodeHandle<PPxActor>& each) { return each.Get() == other; });
    if (listed != inside.end()) {
      inside.erase(listed);
    }
    // The state stays STREET_NOT_EMPTY here; eStreetEmpty follows only if FrameMove finds the
    // street empty for the whole wait.
    if (GetStateIndex() == STREET_NOT_EMPTY && IsStreetEmpty()) {
      ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetEmptyWaiting, this,
                   nullptr);
    }
    return 1;
  }
  // Stay events come again for actors already listed; dropping them keeps eStreetNotEmpty from
  // being thrown repeatedly for the same one.
  if (VehicleOfActor(other) == nullptr || Lists(inside, other)) {
    return 1;
  }
  inside.emplace_back(other);
  // When the state is already right the event is thrown directly; from STREET_EMPTY the state
  // change throws it through OnStateChanged.
  if (GetStateIndex() == STREET_NOT_EMPTY) {
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetNotEmpty, this,
                 nullptr);
  } else {
    SetStateIndex(STREET_NOT_EMPTY);
  }
  return 1;
}

void PEmptyStreetNotifier::ResetPhysics() {
  PStateMachine::ResetPhysics();
  for (STrigger& trigger : m_triggers) {
    trigger.inside.clear();
  }
  // The check keeps a reset before initialisation from changing the state and throwing its event.
  if (IsInitialized()) {
    SetStateIndex(STREET_NOT_EMPTY);
  }
}

// --- char-ref mover ---

PNODE_DESCRIPTION(PCharRefMover) {
  using T = PCharRefMover;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_curve, &T::m_curve>("Curve").Listed(0),
      Attr::Float<&T::m_velocity, &T::m_velocity>("Velocity").Listed(1),
      Script::Method<&T::m_curve>("GetCurve"),
      Script::Action<&T::m_curve>("SetCurve"),
      Script::Method<&T::m_velocity>("GetVelocity"),
      Script::Action<&T::m_velocity>("SetVelocity"),
      Script::Action<&T::StartMover>("StartMover"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharRefMover",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharRefMover);

PCharRefMover::PCharRefMover() {
  AddState("PCharRefMover::INACTIVE");
  AddState("PCharRefMover::MOVING");
}

PNode* PCharRefMover::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PPxModelController* PCharRefMover::GetController() const {
  return As<PPxModelController>(m_controller.Get());
}

void PCharRefMover::JoinPostPhysics(bool on) {
  JoinGroupPostPhysics(this, GetParentGroup(), on, m_postPhysics);
}

// The start position is recorded before any move, as the place ResetPhysics returns to. A missing
// curve or controller is stored as null and reported only when a move starts.
void PCharRefMover::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  PDNode* object =
      group != nullptr && !m_curve.IsEmpty() ? group->GetChildByName(m_curve.c_str()) : nullptr;
  auto* shaped = As<PObject>(object);
  m_curveShape = shaped != nullptr ? As<PCurve>(shaped->GetShape()) : nullptr;
  POCharRef* charRef = OwnCharRef(this, group);
  m_charRef = charRef;
  if (charRef != nullptr) {
    m_start = charRef->GetWorldPositionValue();
  }
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  m_controller =
      character != nullptr
          ? As<PPxModelController>(character->GetDependencyNodeByType(PPxModelController::s_typeId))
          : nullptr;
  SetStateIndex(INACTIVE);
}

void PCharRefMover::FinalCleanup() {
  // The group's list must not keep a mover that is going away; the call does nothing if the mover
  // is not on it.
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

// A move aims for the curve's last point in world space, read afresh at each start; the points
// before it are not used, and the way there is left to the controller. If anything needed is
// missing the state goes back to INACTIVE, so the mover does not wait for a path that was not
// started.
void PCharRefMover::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() == INACTIVE) {
    JoinPostPhysics(false);
    return;
  }
  auto* curve = As<PCurve>(m_curveShape.Get());
  PPxModelController* controller = GetController();
  if (curve == nullptr || controller == nullptr || curve->GetPointCount() == 0 ||
      !curve->GetWorldPoint(curve->GetPointCount() - 1, m_destination)) {
    // Warns once per mover, since StartMover can be called again and again. When both parts are
    // missing only the controller is named.
    if (!m_warned) {
      m_warned = true;
      PENGINE_WARNING("char-ref mover '%s': no %s; it does not move", GetName(),
                      controller == nullptr ? "model controller" : "curve");
    }
    SetStateIndex(INACTIVE);
    return;
  }
  controller->StartPathing(m_destination);
  JoinPostPhysics(true);
}

void PCharRefMover::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  PPxModelController* controller = GetController();
  if (GetStateIndex() != MOVING || controller == nullptr || controller->GetStateIndex() != 0) {
    return;
  }
  const PVec3 at = controller->GetObjectPosition();
  // Squared lengths are compared, which saves the root: a d of (3, 0, 4) gives 25. A controller
  // that stopped farther away also ends the move, but without eCharRefMoveFinished.
  const PVec3 d{at.x - m_destination.x, at.y - m_destination.y, at.z - m_destination.z};
  if (Vec3Dot(d, d) < kArrivalDistance * kArrivalDistance) {
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCharRefMoveFinished, this,
                 nullptr);
  }
  SetStateIndex(INACTIVE);
}

// Leaving MOVING also takes the mover off the group's post-physics list, through OnStateChanged.
void PCharRefMover::ResetPhysics() {
  PStateMachine::ResetPhysics();
  if (auto* charRef = As<PObject>(m_charRef.Get())) {
    charRef->SetWorldPosition(m_start);
  }
  if (IsInitialized()) {
    SetStateIndex(INACTIVE);
  }
}
