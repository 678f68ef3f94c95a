/*
 * Holds vehicles for a limited time after their body enters a trigger actor, forces their controls
 * step by step, then gives back the saved values. OnEvent turns the physics' enter event into
 * AddVehicle, which tests the vehicle, saves its controls in a TriggeredVehicle and puts that into
 * m_records. FrameMovePhysics then runs UpdateRecord on the records with time left and
 * DeleteRecord on the others. The vehicle's GetDriverTrigger mark tells who holds it. InitOnce
 * must find the trigger actor before activation, because OnActivate registers on it.
 */
#include "physics/vehicles/PDriverTrigger.h"

#include <algorithm>
#include <cmath>

#include "anim/play/PAniPlayer.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehicleSupport.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// Upward speed from this value on gets no impulse in UpdateRecord, so a vehicle already rising
// fast is not thrown higher still: at 9.9 it is pushed, at 10 it is not.
constexpr float kJumpRiseLimit = 10.0f;

PPxVehicle* FirstVehicleOf(PDNode* group) {
  PDNode* node = group != nullptr ? group->GetChildOfType(PPxVehicle::s_typeId, 0) : nullptr;
  return node != nullptr ? static_cast<PPxVehicle*>(node) : nullptr;
}

// Either sign is enough: the vehicle's own flag counts even without a driver, and a human driver
// counts even when the flag is 0.
bool IsHuman(PPxVehicle& v) {
  return v.m_humanControlled != 0 || (v.GetDriver() != nullptr && v.GetDriver()->IsHumanDriver());
}

// Null covers three cases: no driver, a driver without a node, and a driver node of another type.
PPathDriver* PathDriverOf(PPxVehicle& v) {
  IPxVehicleDriver* driver = v.GetDriver();
  PDNode* node = driver != nullptr ? driver->GetDriverNode() : nullptr;
  return node != nullptr && node->IsOfType(PPathDriver::s_typeId) ? static_cast<PPathDriver*>(node)
                                                                  : nullptr;
}

}  // namespace

PNode* TriggeredVehicle::GetNode() { return vehicle.Get(); }

PNODE_DESCRIPTION(PDriverTrigger) {
  using C = PDriverTrigger;
  // The path driver looks up "SetBrakePedal" by name on the trigger that holds its vehicle and
  // reads the result as an int. That name, and the int behind m_setBrakePedal, must stay as they
  // are, or the path driver would release a pedal the trigger presses. Both exploded-wheel names
  // call the same method.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::m_numTriggerTimes, &C::m_numTriggerTimes>("NumTriggerTimes").Listed(2),
      Attr::Bool<&C::m_setSteerAngle, &C::m_setSteerAngle>("SetSteerAngle").Listed(3),
      Attr::Float<&C::m_steerAngle, &C::m_steerAngle>("SteerAngle").Listed(4),
      Attr::Float<&C::m_disableDriverTime, &C::m_disableDriverTime>("DisableDriverTime").Listed(5),
      Attr::Bool<&C::m_setAcceleration, &C::m_setAcceleration>("SetAcceleration").Listed(6),
      Attr::Float<&C::m_acceleration, &C::m_acceleration>("Acceleration").Listed(7),
      Attr::Bool<&C::m_setBrakePedal, &C::m_setBrakePedal>("SetBrakePedal").Listed(8),
      Attr::Float<&C::m_brakePedal, &C::m_brakePedal>("BrakePedal").Listed(9),
      Attr::Bool<&C::m_setMotorForceMultiplier, &C::m_setMotorForceMultiplier>(
          "SetMotorForceMultiplier")
          .Listed(10),
      Attr::Float<&C::m_motorForceMultiplier, &C::m_motorForceMultiplier>("MotorForceMultiplier")
          .Listed(11),
      Attr::Float<&C::m_wheelsOilyFactor, &C::m_wheelsOilyFactor>("WheelsOilyFactor").Listed(12),
      Attr::Float<&C::m_jumpFactor, &C::m_jumpFactor>("JumpFactor").Listed(13),
      Attr::Bool<&C::m_triggerWhenDrivingInZDirection, &C::m_triggerWhenDrivingInZDirection>(
          "TriggerWhenDrivingInZDirection")
          .Listed(14),
      Attr::String<&C::m_triggerName, &C::m_triggerName>("TriggerName").Listed(15),
      Attr::String<&C::m_triggerEndState, &C::m_triggerEndState>("TriggerEndState").Listed(16),
      Attr::Bool<&C::m_disableDriver, &C::m_disableDriver>("DisableDriver").Listed(17),
      Attr::Float<&C::m_minVehicleVelocity, &C::m_minVehicleVelocity>("MinVehicleVelocity")
          .Listed(18),
      Attr::Bool<&C::m_canEffectHuman, &C::m_canEffectHuman>("CanEffectHuman").Listed(19),
      Attr::Bool<&C::m_onlyEffectsDriven, &C::m_onlyEffectsDriven>("OnlyEffectsDriven").Listed(20),
      Script::Action<&C::AddVehicle>("AddVehicle"),
      Script::Method<&C::m_setSteerAngle>("GetSetSteerAngle"),
      Script::Action<&C::m_setSteerAngle>("SetSetSteerAngle"),
      Script::Method<&C::m_steerAngle>("GetSteerAngle"),
      Script::Action<&C::m_steerAngle>("SetSteerAngle"),
      Script::Method<&C::m_disableDriverTime>("GetDisableDriverTime"),
      Script::Action<&C::m_disableDriverTime>("SetDisableDriverTime"),
      Script::Method<&C::m_setAcceleration>("GetSetAcceleration"),
      Script::Action<&C::m_setAcceleration>("SetSetAcceleration"),
      Script::Method<&C::m_acceleration>("GetAcceleration"),
      Script::Action<&C::m_acceleration>("SetAcceleration"),
      Script::Method<&C::m_setBrakePedal>("GetSetBrakePedal"),
      Script::Action<&C::m_setBrakePedal>("SetSetBrakePedal"),
      Script::Method<&C::m_brakePedal>("GetBrakePedal"),
      Script::Action<&C::m_brakePedal>("SetBrakePedal"),
      Script::Method<&C::m_setMotorForceMultiplier>("GetSetMotorForceMultiplier"),
      Script::Action<&C::m_setMotorForceMultiplier>("SetSetMotorForceMultiplier"),
      Script::Method<&C::m_motorForceMultiplier>("GetMotorForceMultiplier"),
      Script::Action<&C::m_motorForceMultiplier>("SetMotorForceMultiplier"),
      Script::Method<&C::m_wheelsOilyFactor>("GetWheelsOilyFactor"),
      Script::Action<&C::m_wheelsOilyFactor>("SetWheelsOilyFactor"),
      Script::Method<&C::m_jumpFactor>("GetJumpFactor"),
      Script::Action<&C::m_jumpFactor>("SetJumpFactor"),
      Script::Method<&C::m_triggerName>("GetTriggerName"),
      Script::Action<&C::m_triggerName>("SetTriggerName"),
      Script::Method<&C::m_triggerWhenDrivingInZDirection>("GetTriggerWhenDrivingInZDirection"),
      Script::Action<&C::m_triggerWhenDrivingInZDirection>("SetTriggerWhenDrivingInZDirection"),
      Script::Method<&C::m_numTriggerTimes>("GetNumTriggerTimes"),
      Script::Action<&C::m_numTriggerTimes>("SetNumTriggerTimes"),
      Script::Method<&C::m_triggerEndState>("GetTriggerEndState"),
      Script::Action<&C::m_triggerEndState>("SetTriggerEndState"),
      Script::Method<&C::m_disableDriver>("GetDisableDriver"),
      Script::Action<&C::m_disableDriver>("SetDisableDriver"),
      Script::Method<&C::m_minVehicleVelocity>("GetMinVehicleVelocity"),
      Script::Action<&C::m_minVehicleVelocity>("SetMinVehicleVelocity"),
      Script::Method<&C::m_canEffectHuman>("GetCanEffectHuman"),
      Script::Action<&C::m_canEffectHuman>("SetCanEffectHuman"),
      Script::Method<&C::m_onlyEffectsDriven>("GetOnlyEffectsDriven"),
      Script::Action<&C::m_onlyEffectsDriven>("SetOnlyEffectsDriven"),
      Script::Method<&C::GetLastExplodedWheel, PObject>("GetLastExplodedWheel"),
      Script::Method<&C::GetLastExplodedWheel, PObject>("GetLastExplodedWheelObject"),
      Script::Method<&C::GetLastEnteredVehicle>("GetLastEnteredVehicle"),
  };
  static constexpr PClassDescription kDescription{.typeName = "DriverTrigger", .rows = kRows};
};
PNODE_DEFINE(PDriverTrigger);

// The records are owned through raw pointers, so they are freed here. The vehicles are not
// touched: giving controls back is the work of OnDeactivate and ResetPhysics, which go through
// DeleteRecord.
PDriverTrigger::~PDriverTrigger() {
  for (TriggeredVehicle* record : m_records) {
    delete record;
  }
}

void PDriverTrigger::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  if (m_triggerName.GetLength() > 0 && group != nullptr) {
    PDNode* node = group->GetChildByName(m_triggerName.c_str());
    // A child of the right name but another type leaves the actor null. CanAffect then refuses
    // every vehicle, so the trigger stays idle.
    m_triggerActor = node != nullptr && node->IsOfType(PPxActor::s_typeId)
                         ? static_cast<PPxActor*>(node)
                         : nullptr;
  }
  // Kept because AddVehicle counts m_numTriggerTimes down; ResetPhysics puts this value back.
  m_initialNumTriggerTimes = m_numTriggerTimes;
  SetActive(true);
}

void PDriverTrigger::OnActivate() {
  PStateMachine::OnActivate();
  // m_listening pairs registering with deregistering: a second activation does not add the
  // listener twice, and FinalCleanup does not remove it again after OnDeactivate.
  if (m_triggerActor != nullptr && !m_listening) {
    m_triggerActor->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    m_listening = true;
  }
  if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
    group->AddPostPhysicsNode(this);
  }
}

void PDriverTrigger::OnDeactivate() {
  PStateMachine::OnDeactivate();
  if (m_triggerActor != nullptr && m_listening) {
    m_triggerActor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  m_listening = false;
  // Vehicles still held get their controls back now, since the trigger is about to leave the
  // post-physics list whose steps run their time down. DeleteRecord erases from m_records, which
  // is what ends the loop.
  while (!m_records.empty()) {
    DeleteRecord(m_records.back(), true);
  }
  if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
    group->RemovePostPhysicsNode(this);
  }
}

TriggeredVehicle* PDriverTrigger::FindRecord(PPxVehicle* vehicle) const {
  for (TriggeredVehicle* record : m_records) {
    if (record->vehicle.Get() == vehicle) {
      return record;
    }
  }
  return nullptr;
}

// Records are appended, so the last one is the newest. A vehicle counts only while it is held:
// once its record is deleted, an older one or null is returned.
PPxVehicle* PDriverTrigger::GetLastEnteredVehicle() const {
  return m_records.empty() ? nullptr : m_records.back()->vehicle.Get();
}

int PDriverTrigger::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The physics' callback handler throws the event from the trigger actor: the trigger is
  // the pair's node B, whoever the sender.
  auto* params =
      groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsTriggerEntered
          ? dynamic_cast<PPxParams*>(parameter)
          : nullptr;
  if (params != nullptr && m_triggerActor != nullptr && params->GetNodeB() == m_triggerActor) {
    PDNode* a = params->GetNodeA();
    if (a == nullptr || !a->IsOfType(PPxActor::s_typeId)) {
      return 1;
    }
    auto* entering = static_cast<PPxActor*>(a);
    // Static actors, other trigger shapes and debris stop here, yet the event still counts as
    // handled.
    if (entering->GetStatic() != 0 || entering->GetTriggerShape() != 0 ||
        entering->GetGroup() == vehicles::kDebrisGroup) {
      return 1;
    }
    PPxVehicle* vehicle = FirstVehicleOf(entering->GetCharacter());
    // The actor must be the vehicle's body itself. Another actor of the same character that
    // reaches the trigger is not an entry.
    if (vehicle != nullptr && vehicle->GetBody() == entering) {
      AddVehicle(vehicle);
    }
    return 1;
  }
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged &&
      sender != nullptr && sender->IsOfType(PPxVehicle::s_typeId) &&
      static_cast<PPxVehicle*>(sender)->GetStateIndex() == PPxVehicle::kDestroyed) {
    // A destroyed vehicle just has its time set to 0, and the next FrameMovePhysics deletes the
    // record. Deleting it here would change m_records in the middle of the loop.
    for (TriggeredVehicle* record : m_records) {
      if (record->vehicle.Get() == sender) {
        record->remaining = 0.0f;
      }
    }
    return 0;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

// Refuses a human's vehicle unless m_canEffectHuman is set, and a driverless one when
// m_onlyEffectsDriven is set. The collision flag doubles as the used-up mark: UseUp switches it
// off, so later vehicles fail here until ResetPhysics switches it on.
bool PDriverTrigger::CanAffect(PPxVehicle* v) {
  if (v == nullptr || (IsHuman(*v) && m_canEffectHuman == 0)) {
    return false;
  }
  return (v->GetDriver() != nullptr || m_onlyEffectsDriven == 0) && m_triggerActor != nullptr &&
         m_triggerActor->m_collisionEnabled != 0;
}

void PDriverTrigger::SetTriggerCollision(bool on) {
  if (m_triggerActor != nullptr && (m_triggerActor->m_collisionEnabled != 0) != on) {
    m_triggerActor->m_collisionEnabled = on ? 1 : 0;
    m_triggerActor->ScheduleUpdate();
  }
}

// The group's "itemAniPlayer" plays "used" if there is one; otherwise a character's root object is
// hidden. Vehicles already held stay in m_records and run out their time, since UpdateRecord does
// not look at the collision flag.
void PDriverTrigger::UseUp() {
  PDNode* group = GetParentGroup();
  PDNode* player = group != nullptr ? group->GetChildByName("itemAniPlayer") : nullptr;
  if (player != nullptr && player->IsOfType(PAniPlayer::s_typeId)) {
    static_cast<PAniPlayer*>(player)->PlayOnceBlendedDefault("used");
  } else if (auto* character = dynamic_cast<PCharacter*>(group)) {
    if (PObject* root = character->GetRootObject()) {
      root->SetVisible(0);
    }
  }
  SetTriggerCollision(false);
  m_enabled = 0;
}

void PDriverTrigger::AddVehicle(PPxVehicle* v) {
  // A vehicle has at most one record per trigger, so entering again while held neither restarts
  // the time nor saves the forced controls as if they were its own.
  if (!CanAffect(v) || FindRecord(v) != nullptr) {
    return;
  }
  // These refusals come before the count, so a vehicle that is too slow, or whose path driver is
  // parking, does not use up a trigger time. At the default of 0 neither test is made.
  if (m_minVehicleVelocity > 0.0f) {
    PPathDriver* driver = PathDriverOf(*v);
    if (v->GetSpeed() < m_minVehicleVelocity ||
        (driver != nullptr && driver->GetStateIndex() == PPathDriver::kParking)) {
      return;
    }
  }
  bool ok = true;
  if (m_triggerWhenDrivingInZDirection != 0 && m_triggerActor != nullptr) {
    const PMatrix& m = m_triggerActor->GetWorldMatrix();
    const PVec3 back{-m.GetAt().x, -m.GetAt().y, -m.GetAt().z};
    // The limit 0.5 is the cosine of 60 degrees. With unit axes, a vehicle heading within 60
    // degrees of the actor's negated At axis is refused: at 30 degrees the product is 0.87; at 90
    // degrees it is 0, which passes.
    ok = Vec3Dot(v->GetForwardAxis(), back) < 0.5f;
  }
  // The count is used up even when the vehicle is refused below.
  if (m_numTriggerTimes >= 0) {
    // A negative count means no limit. Starting from 2, the first vehicle leaves 1; the second
    // leaves 0 and calls UseUp, but ok is not cleared, so it can still be taken.
    if (m_numTriggerTimes == 0) {
      ok = false;
    } else if (--m_numTriggerTimes == 0) {
      UseUp();
    }
  }
  if ((m_setSteerAngle != 0 && v->m_destructableTyres == 0) || !ok) {
    return;
  }
  // Side: the steer's sign by where the trigger lies from the body.
  PVec3 a{1, 0, 0};
  PVec3 r = a;
  if (PPxActor* body = v->GetBody()) {
    const PMatrix& m = body->GetWorldMatrix();
    a = PVec3{m.m[0], m.m[1], m.m[2]};
    r = a;
    if (m_triggerActor != nullptr) {
      r = vehicles::Sub(m_triggerActor->GetWorldPositionValue(), body->GetWorldPositionValue());
    }
  }
  float steer = m_steerAngle;
  // Only the ground plane counts. With the body's X axis at (1, 0, 0) and the trigger at (-2, 0,
  // 5) from the body, the sum is -2, so a steer angle of 0.3 becomes -0.3. Without a body both
  // vectors are equal, the sum is 1 and the sign stays.
  if (a.x * r.x + a.z * r.z < 0.0f) {
    steer = -steer;
  }

  auto* record = new TriggeredVehicle;
  record->trigger = this;
  record->vehicle = v;
  record->remaining = m_disableDriverTime;
  PPathDriver* pathDriver = PathDriverOf(*v);
  record->pathDriver = pathDriver;
  record->savedAcceleration = v->m_acceleration;
  record->savedMotorForce = v->m_motorForce;
  record->savedBrakePedal = v->m_brakePedal;
  record->steer = steer;
  // Handed over from a trigger of the same name rather than held twice.
  auto* holder = dynamic_cast<PDriverTrigger*>(v->GetDriverTrigger());
  // Groups match by the text of their names, not by identity, and a missing group or name means no
  // handover.
  if (holder != nullptr && holder != this && holder->GetParentGroup() != nullptr &&
      GetParentGroup() != nullptr && holder->GetParentGroup()->GetName() != nullptr &&
      GetParentGroup()->GetName() != nullptr &&
      std::string(holder->GetParentGroup()->GetName()) == GetParentGroup()->GetName()) {
    while (TriggeredVehicle* old = holder->FindRecord(v)) {
      holder->DeleteRecord(old, true);
    }
  }
  v->SetParked(0);
  v->SetDriverTrigger(this);
  if (m_setSteerAngle != 0 || m_disableDriver != 0) {
    // An AI driver is taken off the vehicle; a path driver left in place would go on steering it
    // in UpdateVehicle. A human driver keeps the seat, and UpdateRecord writes its values over the
    // controls.
    if (v->GetDriver() != nullptr && !v->GetDriver()->IsHumanDriver()) {
      v->SetDriver(nullptr);
      v->RestoreInitialControls();
    }
    if (pathDriver != nullptr) {
      record->steer = 0.0f;
      m_setSteerAngle = 1;
      record->aim = 1;
      // Aims along a long line instead of holding a fixed angle: 10000 units in the path driver's
      // last travel direction. UpdateRecord steers back to this line in each step.
      record->aimDirection = vehicles::Scale(pathDriver->GetTravelDirection(), 10000.0f);
      record->aimOrigin = pathDriver->GetSteeringTarget();
    }
  } else if (m_jumpFactor > 0.0f) {
    // The jump needs time left after dt is taken off in the first UpdateRecord. A full second
    // allows for that even when m_disableDriverTime is 0.
    record->remaining = 1.0f;
  }
  v->RegisterEventGroupListener(eStateMachineEvent::kGroupId, this);
  m_records.push_back(record);
  // Thrown last, when the record is already in m_records, so a listener that asks for the last
  // entered vehicle gets this one.
  ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eDriverTriggered, this, record);
}

void PDriverTrigger::FrameMovePhysics(float dt) {
  // Runs backwards because DeleteRecord erases from m_records, and the indices still to come stay
  // valid. The human test is repeated in each step, so a vehicle that a human takes over while
  // held is released when m_canEffectHuman is 0.
  for (int i = int(m_records.size()) - 1; i >= 0; --i) {
    TriggeredVehicle* record = m_records[std::size_t(i)];
    PPxVehicle* v = record->vehicle.Get();
    if (v != nullptr && (!IsHuman(*v) || m_canEffectHuman != 0) && record->remaining > 0.0f) {
      UpdateRecord(*record, dt);
    } else {
      DeleteRecord(record, true);
    }
  }
}

void PDriverTrigger::UpdateRecord(TriggeredVehicle& record, float dt) {
  PPxVehicle* v = record.vehicle.Get();
  if (v == nullptr) {
    return;
  }
  record.remaining -= dt;
  if (record.remaining > 0.0f) {
    if (m_jumpFactor > 0.0f) {
      const PVec3& velocity = v->GetLinearVelocity();
      PPxActor* body = v->GetBody();
      PxRigidDynamic* actor = body != nullptr ? body->GetDynamicActor() : nullptr;
      if (velocity.y < kJumpRiseLimit && actor != nullptr) {
        const float m = body->GetOwnShape() != nullptr ? body->GetOwnShape()->GetMass() : 0.0f;
        // The mass in the impulse makes the throw alike for light and heavy vehicles. With mass
        // 1000 and m_jumpFactor 5 the upward impulse is 5500, a gain of 5.5 in speed if the
        // actor's own mass is also 1000. Moving level at 20, the vehicle gets 20 * 50 = 1000 more
        // along its motion.
        PxVec3 impulse(0.0f, m * m_jumpFactor * 1.1f, 0.0f);
        if (velocity.x != 0.0f || velocity.z != 0.0f) {
          impulse += PxVec3(velocity.x, 0.0f, velocity.z) * (m * 0.05f);
        }
        // At the middle of the axles: the impulse and its turn about the centre of mass.
        const PVec3 at = vehicles::Scale(
            vehicles::Add(v->GetFrontAxlePosition(), v->GetRearAxlePosition()), 0.5f);
        const PxTransform pose = actor->getGlobalPose();
        const PxVec3 com = pose.transform(actor->getCMassLocalPose().p);
        actor->addForce(impulse, PxForceMode::eIMPULSE, true);
        // An impulse at a point acts like the same impulse at the centre of mass plus this turn.
        // The lever must be the first factor of the cross product; swapped, the body would tip the
        // other way.
        actor->addTorque((PxVec3(at.x, at.y, at.z) - com).cross(impulse), PxForceMode::eIMPULSE,
                         true);
        v->SetAirLift(0);
      }
      // One throw is enough: with zero time the next FrameMovePhysics deletes the record. This
      // happens even when the impulse was skipped, and the settings below are still applied once.
      record.remaining = 0.0f;
    }
    if (m_wheelsOilyFactor > 0.0f) {
      v->SetOilFactor(m_wheelsOilyFactor);
    }
    if (m_setAcceleration != 0) {
      v->m_acceleration = m_acceleration;
    }
    if (m_setBrakePedal != 0) {
      v->SetBrakePedal(m_brakePedal);
    }
    if (m_setSteerAngle != 0) {
      if (record.aim != 0) {
        // The point of the aim segment nearest to the look-ahead point.
        const PVec3 p = v->GetLookAheadPoint();
        const PVec3& o = record.aimOrigin;
        const PVec3& d = record.aimDirection;
        const float dd = Vec3Dot(d, d);
        // With the origin at (0, 0, 0), a direction of (0, 0, 10000) and the look-ahead point at
        // (2, 0, 30), t is 300000 / 1e8 = 0.003 and the vehicle steers for (0, 0, 30). A direction
        // of zero length leaves t at 0, the origin itself.
        float t = dd > 0.0f ? Vec3Dot(vehicles::Sub(p, o), d) / dd : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        v->SteerTowards(vehicles::Add(o, vehicles::Scale(d, t)));
      } else {
        v->SetSteerAngle(record.steer);
      }
      v->SnapSteer();
    }
    if (m_setMotorForceMultiplier != 0) {
      // Multiplies the saved force, not the current one, so the factor does not build up: 1000
      // times 1.5 stays 1500 in each step.
      v->SetMotorForce(m_motorForceMultiplier * record.savedMotorForce);
    }
  } else if (m_triggerEndState.GetLength() > 0) {
    const int end = v->GetStateIndexByName(m_triggerEndState.c_str());
    // On the step where the time runs out the vehicle can only move forwards in its states: one
    // already at or past the end state is not set back.
    if (end >= 0 && v->GetStateIndex() < end) {
      v->SetStateIndex(end);
    }
  }
  v->SetDriverTrigger(record.remaining > 0.0f ? this : nullptr);
}

void PDriverTrigger::DeleteRecord(TriggeredVehicle* record, bool restore) {
  // Erased first, so that the FindRecord test further down sees just the remaining records.
  auto at = std::find(m_records.begin(), m_records.end(), record);
  if (at != m_records.end()) {
    m_records.erase(at);
  }
  PPxVehicle* v = record->vehicle.Get();
  if (v != nullptr && restore) {
    // A driver who took the seat meanwhile is kept; the saved one goes back only into an empty
    // seat.
    if (m_disableDriver != 0 && v->GetDriver() == nullptr) {
      v->SetDriver(record->pathDriver.Get());
    }
    if (m_setAcceleration != 0) {
      v->m_acceleration = record->savedAcceleration;
    }
    if (m_setBrakePedal != 0) {
      v->SetBrakePedal(record->savedBrakePedal);
    }
    if (m_setMotorForceMultiplier != 0) {
      v->SetMotorForce(record->savedMotorForce);
    }
    if (m_wheelsOilyFactor > 0.0f) {
      v->SetOilFactor(0.0f);
    }
  }
  if (v != nullptr) {
    // Another trigger may have marked the vehicle since, and its mark must survive.
    if (v->GetDriverTrigger() == this) {
      v->SetDriverTrigger(nullptr);
    }
    if (FindRecord(v) == nullptr) {
      v->DeregisterEventGroupListener(eStateMachineEvent::kGroupId, this);
    }
  }
  delete record;
}

// Picks by position alone: of the wheels on the record's steer side, the one whose object is
// nearest to the point. A steer above 0 takes wheels with positive x; a steer of 0 or below takes
// the others, x of 0 included. Null when the vehicle is gone or that side has no wheel object.
PDNode* PDriverTrigger::FindExplodedWheel(TriggeredVehicle& record, const PVec3& point) {
  PPxVehicle* v = record.vehicle.Get();
  if (v == nullptr) {
    return nullptr;
  }
  PDNode* best = nullptr;
  float bestDistance = 0.0f;
  for (int i = 0; i < 4; ++i) {
    PPxWheel* wheel = v->GetWheel(i);
    PObject* object = wheel != nullptr ? wheel->GetWheelObject() : nullptr;
    if (object == nullptr) {
      continue;
    }
    const float x = wheel->GetWheelPosition().x;
    const bool sameSide = record.steer > 0.0f ? x > 0.0f : x <= 0.0f;
    if (!sameSide) {
      continue;
    }
    const float d = Vec3LengthSquared(vehicles::Sub(object->GetWorldPositionValue(), point));
    if (best == nullptr || d < bestDistance) {
      best = object;
      bestDistance = d;
    }
  }
  return best;
}

PDNode* PDriverTrigger::GetLastExplodedWheel() {
  if (m_records.empty()) {
    return nullptr;
  }
  const PVec3 at =
      m_triggerActor != nullptr ? m_triggerActor->GetWorldPositionValue() : PVec3{0, 0, 0};
  return FindExplodedWheel(*m_records.back(), at);
}

// Gives the held vehicles back first, then restores the count and the collision flag, so that
// CanAffect can pass again after a UseUp.
void PDriverTrigger::ResetPhysics() {
  while (!m_records.empty()) {
    DeleteRecord(m_records.back(), true);
  }
  m_numTriggerTimes = m_initialNumTriggerTimes;
  SetTriggerCollision(true);
  m_enabled = 1;
}

void PDriverTrigger::FinalCleanup() {
  // Records are dropped without restoring their vehicles.
  while (!m_records.empty()) {
    DeleteRecord(m_records.back(), false);
  }
  PStateMachine::FinalCleanup();
  if (m_triggerActor != nullptr && m_listening) {
    m_triggerActor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
  }
  m_listening = false;
  // With the actor forgotten, CanAffect refuses further vehicles and OnActivate registers nothing.
  m_triggerActor = nullptr;
}

PNode* PDriverTrigger::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }
