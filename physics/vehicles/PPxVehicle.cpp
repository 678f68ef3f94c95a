/*
 * Runs one car on a PhysX four-wheel drive, built from a body actor and the wheels that registered
 * with it. Wheels must register before PostInitOnce, because the body is found through them and
 * CreateDrive needs two per axle. FrameMove gathers controls from the driver, the pad or scripts,
 * and FrameMovePhysics samples the velocity and passes the controls to the drive. Both passes
 * share m_acceleration, m_brakePedal and m_steer, while torques derived from the controls are
 * written under a scene lock. Body contact events move the state from normal through damaged to
 * destroyed, and ResetPhysics returns it to normal.
 */
#include "physics/vehicles/PPxVehicle.h"

#include <algorithm>
#include <cmath>

#include "audio/nodes/PSound3DNode.h"
#include "core/PMath.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehicleSupport.h"
#include "platform/px/PxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

using vehicles::Add;
using vehicles::kDebrisGroup;
using vehicles::Scale;
using vehicles::Sub;

namespace {

// Given to the body in PostInitOnce only when its own group is still 0.
constexpr int kBodyGroup = 9;
// Seconds a damaged car lasts before FrameMove destroys it without a further hit.
constexpr float kDamagedTimeout = 8.0f;
// Seconds after entering kDamaged in which another hard hit still counts as part of the same
// crash.
constexpr float kDoubleHitWindow = 0.25f;
// Seconds during which further contacts throw no collision event, so a scraping body does not
// flood the listeners.
constexpr float kCrashCooldown = 0.25f;
// A contact's damage must exceed this to be reported as a collision.
constexpr float kCrashDamage = 100.0f;
constexpr int kAccelerateButton = 19;
constexpr int kForwardButton = 4;
constexpr int kBackwardButton = 5;
// Applied with eACCELERATION, as is kAirLift, so the effect does not depend on the car's mass.
constexpr float kAirYaw = 2.5f;
constexpr float kAirLift = 5.0f;

// Shared by every vehicle. When off, UpdateEngineSound sets the volume to 0, and the signal
// effect, the wheelie effect and the human start sound are skipped.
bool g_vehicleEffects = true;

// Null without a controller master or an active controller, so callers check the result before
// reading buttons.
PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

}  // namespace

bool GetVehicleEffectsOn() { return g_vehicleEffects; }
void SetVehicleEffectsOn(bool on) { g_vehicleEffects = on; }

// Binds the car's fields to attributes and script calls. Rows that name a member write the field
// directly, while motor force, brake pedal and steer angle go through setters because the drive
// holds values derived from them. A new row for such a value needs its setter too, or the drive
// keeps the old torque.
PNODE_DESCRIPTION(PPxVehicle) {
  using C = PPxVehicle;
  // What scripts read as the steer angle: the clamped target of the steering.
  static float SteerTarget(C & c) { return c.m_steer.target; }
  // A locator object, else the body actor.
  template <auto Member>
  static PObject* Locator(C & c) {
    // dynamic_cast yields null both for a missing locator and for a node of another type, so
    // scripts get the body in either case.
    auto* object = dynamic_cast<PObject*>(c.*Member);
    return object != nullptr ? object : static_cast<PObject*>(c.m_body);
  }
  static constexpr PClassRow kRows[] = {
      Attr::String<&C::m_bodyActorName, &C::m_bodyActorName>("BodyActorName").Listed(2),
      Attr::Float<&C::m_motorForce, &C::SetMotorForce>("MotorForce").Listed(3),
      Attr::Float<&C::m_acceleration, &C::m_acceleration>("Acceleration").Listed(4),
      Attr::Float<&C::m_brakePedal, &C::SetBrakePedal>("BrakePedal").Listed(5),
      Attr::Bool<&C::m_humanControlled, &C::m_humanControlled>("HumanControlled").Listed(6),
      Attr::Float<&C::m_humanVehicleAcc, &C::m_humanVehicleAcc>("HumanVehicleAcc").Listed(7),
      Attr::Float<&C::m_humanSteerAngleMax, &C::m_humanSteerAngleMax>("HumanSteerAngleMax")
          .Listed(8),
      Attr::Float<&C::m_humanSteerAngleMin, &C::m_humanSteerAngleMin>("HumanSteerAngleMin")
          .Listed(9),
      Attr::Float<&C::m_humanSteerPower, &C::m_humanSteerPower>("HumanSteerPower").Listed(10),
      Attr::Float<&C::m_steerAngle, &C::SetSteerAngleAttribute>("SteerAngle").Listed(11),
      Attr::Float<&C::m_steeringMaxAngleRad, &C::m_steeringMaxAngleRad>("SteeringMaxAngleRad")
          .Listed(12),
      Attr::String<&C::m_engineSoundName, &C::m_engineSoundName>("EngineSoundName").Listed(13),
      Attr::Float<&C::m_oilEffectFactor, &C::m_oilEffectFactor>("OilEffectFactor").Listed(14),
      Attr::Bool<&C::m_destructableTyres, &C::m_destructableTyres>("DestructableTyres").Listed(15),
      Attr::Bool<&C::m_canBeControlled, &C::m_canBeControlled>("CanBeControlled").Listed(16),
      Attr::Float<&C::m_maximumVelocityMag, &C::m_maximumVelocityMag>("MaximumVelocityMag")
          .Listed(17),
      Attr::Float<&C::m_initialMotorForce, &C::m_initialMotorForce>("InitialMotorForce"),
      Attr::Float<&C::m_initialAcceleration, &C::m_initialAcceleration>("InitialAcceleration"),
      Attr::Float<&C::m_initialBrakePedal, &C::m_initialBrakePedal>("InitialBrakePedal"),
      Attr::Float<&C::m_humanCurrentMaxAngle, &C::m_humanCurrentMaxAngle>("HumanCurrentMaxAngle"),
      Attr::Float<&C::m_humanCurrentSteerAngle, &C::m_humanCurrentSteerAngle>(
          "HumanCurrentSteerAngle"),
      Script::Method<&C::m_bodyActorName>("GetBodyActorName"),
      Script::Action<&C::m_bodyActorName>("SetBodyActorName"),
      Script::Method<&C::GetBody>("GetBodyActor"),
      Script::Method<&Locator<&C::m_burnoutLocator>>("GetBurnoutLocator"),
      Script::Method<&Locator<&C::m_fireLocator>>("GetFireLocator"),
      Script::Method<&Locator<&C::m_carControlLocator>>("GetCarControlLocator"),
      Script::Method<&C::m_acceleration>("GetAcceleration"),
      Script::Action<&C::m_acceleration>("SetAcceleration"),
      Script::Method<&C::m_initialAcceleration>("GetInitialAcceleration"),
      Script::Action<&C::m_initialAcceleration>("SetInitialAcceleration"),
      Script::Method<&C::m_brakePedal>("GetBrakePedal"),
      Script::Action<&C::SetBrakePedal>("SetBrakePedal"),
      Script::Method<&C::m_initialBrakePedal>("GetInitialBrakePedal"),
      Script::Action<&C::m_initialBrakePedal>("SetInitialBrakePedal"),
      Script::Method<&SteerTarget>("GetSteerAngle"),
      Script::Action<&C::SetSteerAngle>("SetSteerAngle"),
      Script::Method<&C::m_steeringMaxAngleRad>("GetSteeringMaxAngleRad"),
      Script::Action<&C::m_steeringMaxAngleRad>("SetSteeringMaxAngleRad"),
      Script::Method<&C::m_humanControlled>("GetHumanControlled"),
      Script::Action<&C::m_humanControlled>("SetHumanControlled"),
      Script::Method<&C::m_engineSoundName>("GetEngineSoundName"),
      Script::Action<&C::m_engineSoundName>("SetEngineSoundName"),
      Script::Method<&C::m_oilEffectFactor>("GetOilEffectFactor"),
      Script::Action<&C::m_oilEffectFactor>("SetOilEffectFactor"),
      Script::Method<&C::m_destructableTyres>("GetDestructableTyres"),
      Script::Action<&C::m_destructableTyres>("SetDestructableTyres"),
      Script::Method<&C::m_canBeControlled>("GetCanBeControlled"),
      Script::Action<&C::m_canBeControlled>("SetCanBeControlled"),
      Script::Action<&C::SetMotorForce>("SetMotorForce"),
      Script::Method<&C::m_motorForce>("GetMotorForce"),
      Script::Action<&C::m_initialMotorForce>("SetInitialMotorForce"),
      Script::Method<&C::m_initialMotorForce>("GetInitialMotorForce"),
      Script::Method<&C::m_humanVehicleAcc>("GetHumanVehicleAcc"),
      Script::Action<&C::m_humanVehicleAcc>("SetHumanVehicleAcc"),
      Script::Method<&C::m_humanCurrentMaxAngle>("GetHumanCurrentMaxAngle"),
      Script::Action<&C::m_humanCurrentMaxAngle>("SetHumanCurrentMaxAngle"),
      Script::Method<&C::m_humanSteerAngleMin>("GetHumanSteerAngleMin"),
      Script::Action<&C::m_humanSteerAngleMin>("SetHumanSteerAngleMin"),
      Script::Method<&C::m_humanSteerAngleMax>("GetHumanSteerAngleMax"),
      Script::Action<&C::m_humanSteerAngleMax>("SetHumanSteerAngleMax"),
      Script::Method<&C::m_humanSteerPower>("GetHumanSteerPower"),
      Script::Action<&C::m_humanSteerPower>("SetHumanSteerPower"),
      Script::Method<&C::m_humanCurrentSteerAngle>("GetHumanCurrentSteerAngle"),
      Script::Action<&C::m_humanCurrentSteerAngle>("SetHumanCurrentSteerAngle"),
      Script::Method<&C::GetGluedWheel, PObject>("GetGluedWheel"),
      Script::Action<&C::SetGluedWheel>("SetGluedWheel"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxVehicle", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxVehicle);

// States are entered by index, so the order of the AddState calls has to match the state
// constants. The four null slots give RegisterWheel something to write into, as it rejects an
// index outside the array.
PPxVehicle::PPxVehicle() {
  AddState("PPxVehicle::INIT");
  AddState("PPxVehicle::NORMAL");
  AddState("PPxVehicle::DAMAGED");
  AddState("PPxVehicle::DESTROYED");
  SetFrameMoveMode(kFrameMoveFirst2);
  for (int i = 0; i < 4; ++i) {
    m_wheels.Add(nullptr);
  }
}

// The drive is taken out of the level physics before its memory is released, so the simulation is
// not left holding a freed vehicle. FinalCleanup leaves m_drive set, which makes this the place
// where a built drive is freed.
PPxVehicle::~PPxVehicle() {
  if (m_drive != nullptr) {
    if (PLevelPhysics* physics = GetLevelPhysics()) {
      physics->RemoveVehicle(m_drive);
    }
    m_drive->free();
    m_drive = nullptr;
  }
}

// Falls back to the main group's physics without a body, which is the case before a wheel
// registers and again after FinalCleanup.
PLevelPhysics* PPxVehicle::GetLevelPhysics() const {
  return m_body != nullptr ? m_body->GetLevelPhysics() : GetMainGroupLevelPhysics();
}

// Holds the scene lock for the lifetime of the object. The physics pointer is stored once, so the
// destructor unlocks the very scene that was locked, and without physics both ends do nothing.
PPxVehicle::DriveDataEdit::DriveDataEdit(const PPxVehicle& vehicle)
    : m_physics(vehicle.GetLevelPhysics()) {
  if (m_physics != nullptr) {
    m_physics->LockScene();
  }
}

PPxVehicle::DriveDataEdit::~DriveDataEdit() {
  if (m_physics != nullptr) {
    m_physics->UnlockScene();
  }
}

PPxWheel* PPxVehicle::GetWheel(int index) const {
  return index >= 0 && index < m_wheels.GetCount() ? m_wheels[index] : nullptr;
}

// Null when the body is missing or does not belong to a character, so the fade and visibility code
// tests the result.
PObject* PPxVehicle::GetCharRefRoot() const {
  PCharacter* character = m_body != nullptr ? m_body->GetCharacter() : nullptr;
  return character != nullptr ? static_cast<PObject*>(character->GetCharRef()) : nullptr;
}

// False also when there is no level physics. Code that touches the drive or the actor outside the
// step uses this as its guard.
bool PPxVehicle::StepInFlight() const {
  PLevelPhysics* physics = GetLevelPhysics();
  return physics != nullptr && physics->IsStepInFlight();
}

// Identity without a body, in which case the geometry helpers below return their local values
// unchanged.
PMatrix PPxVehicle::BodyMatrix() {
  PMatrix m;
  if (m_body == nullptr) {
    return MatrixIdentity(m);
  }
  return m_body->GetWorldMatrix();
}

// ---- build ----

void PPxVehicle::RegisterWheel(PPxWheel* wheel, int index) {
  // An index outside the four slots is ignored, but such a wheel can still lead to the body below.
  if (index >= 0 && index < m_wheels.GetCount()) {
    m_wheels[index] = wheel;
  }
  // The first wheel with a parent group that has a PPxActor child named "body" decides the body.
  // Later wheels skip the search, and PostInitOnce builds no car while m_body is null.
  if (m_body == nullptr && wheel != nullptr && wheel->GetParentGroup() != nullptr) {
    PDNode* found = wheel->GetParentGroup()->GetChildByName("body");
    if (found != nullptr && found->IsOfType(PPxActor::s_typeId)) {
      m_body = static_cast<PPxActor*>(found);
      m_body->SetVehicle(this);
    }
  }
}

// Looks up the optional effect servers, sounds and crash trigger by name. A missing node or one of
// another type leaves a null pointer, which the users of these members test. The drive waits for
// PostInitOnce.
void PPxVehicle::InitOnce(PDNode* group) {
  IPxStateMachine::InitOnce(group);
  SetStateIndex(kInit);
  auto* pgroup =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  PLevel* level = pgroup != nullptr ? pgroup->GetLevel() : nullptr;
  if (PGroup* layer = level != nullptr ? level->GetLayer("commonFXLayer", this) : nullptr) {
    // The type is checked before the static_cast, so a node of another type under this path counts
    // as absent.
    auto server = [&](const char* path) -> PSpecialFXCharServer* {
      PDNode* node = layer->FindNodeByPath(path);
      return node != nullptr && node->IsOfType(PSpecialFXCharServer::s_typeId)
                 ? static_cast<PSpecialFXCharServer*>(node)
                 : nullptr;
    };
    m_skidMarkFX = server("skidMarkFX|specialFXCharServer");
    m_glueWheelFX = server("glueWheelFX|specialFXCharServer");
    m_breakingTyresFX = server("breakingTiresFX|specialFXCharServer");
    m_carSignalFX = server("carSignalFX|specialFXCharServer");
    m_wheelieFX = server("wheelieFX|specialFXCharServer");
  }
  if (group != nullptr) {
    // The sound is not the named child itself but the shape of that object, hence the two type
    // checks.
    auto sound = [&](const char* name) -> PSound3DNode* {
      PDNode* node = group->GetChildByName(name);
      if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
        return nullptr;
      }
      PShape* shape = static_cast<PObject*>(node)->GetShape();
      return shape != nullptr && shape->IsOfType(PSound3DNode::s_typeId)
                 ? static_cast<PSound3DNode*>(shape)
                 : nullptr;
    };
    m_startHumanSound = sound("startHumanDriverSound");
    m_engineSound = sound("engineSound");
    // Kept so that SetDriver can return to the authored distance once the car has no driver.
    if (m_engineSound != nullptr) {
      m_initialSoundDistance = m_engineSound->GetMaxDistance();
    }
    m_crashCheck = group->GetChildByName("triggerCrashCheck");
  }
  // The trigger is shown only for a driver that is not human. SetDriver repeats this choice
  // whenever the driver changes.
  if (m_crashCheck != nullptr && m_crashCheck->IsOfType(PObject::s_typeId)) {
    static_cast<PObject*>(m_crashCheck)
        ->SetVisible(m_driver != nullptr && !m_driver->IsHumanDriver() ? 1 : 0);
  }
  m_steer = PSmoothDampValue(1e-6f, 0.5f, 0.01f, 1);
  m_steer.Reset(0.0f);
}

// Builds the drive and brings the car to kNormal. The order matters: the drive must exist before
// it is added to the physics and before torques are written, and the sounds and switches must be
// known before kNormal is entered, since OnStateChanged uses them.
void PPxVehicle::PostInitOnce(PDNode* group) {
  IPxStateMachine::PostInitOnce(group);
  // With physics disabled the car stays in kInit, without a drive and without listeners.
  if (!GetSettings()->GetEnablePhysics()) {
    return;
  }
  if (group != nullptr) {
    PDNode* explosion = group->GetChildByName("explosion");
    // The explosion type is found by name at run time, and an id of 0 means there is none to
    // compare with, so the child is ignored.
    const int explosionType = FindTypeId("PPxExplosion");
    m_explosion = explosion != nullptr && explosionType != 0 && explosion->IsOfType(explosionType)
                      ? explosion
                      : nullptr;
    PDNode* geo = group->GetChildByName("bodyGeoSwitch");
    PDNode* debris = group->GetChildByName("bodyDebrisSwitch");
    m_geoSwitch = geo != nullptr && geo->IsOfType(PObjSwitch::s_typeId)
                      ? static_cast<PObjSwitch*>(geo)
                      : nullptr;
    m_debrisSwitch = debris != nullptr && debris->IsOfType(PObjSwitch::s_typeId)
                         ? static_cast<PObjSwitch*>(debris)
                         : nullptr;
  }
  if (m_body == nullptr) {
    PENGINE_ERROR("PxVehicle %s: no actor \"body\"; the car is not built", GetName());
    return;
  }
  ListenOnBody(true);
  m_body->ReportContactPoints();
  if (m_body->GetGroup() == 0) {
    m_body->SetGroup(kBodyGroup, true);
  }
  // On failure the car is not added to the physics, not activated here and does not reach kNormal.
  if (!CreateDrive()) {
    return;
  }
  if (PLevelPhysics* physics = GetLevelPhysics()) {
    physics->AddVehicle(m_drive);
  }
  // The body is marked as built before the wheels are told, so a wheel reacting in OnVehicleBuilt
  // already finds the flag set.
  m_body->SetVehicleBuilt(true);
  for (PPxWheel* wheel : m_wheels) {
    if (wheel != nullptr) {
      wheel->OnVehicleBuilt();
    }
  }
  m_body->ScheduleUpdate();
  UpdateEngineTorque();
  // The values loaded so far become the ones that ResetPhysics and RestoreInitialControls go back
  // to.
  m_initialMotorForce = m_motorForce;
  m_initialAcceleration = m_acceleration;
  m_initialBrakePedal = m_brakePedal;
  // Brake torque scales with m_initialMotorForce, which was captured only after UpdateEngineTorque
  // ran, so it has to be computed again here.
  UpdateBrakeTorque();
  if (group != nullptr) {
    m_burnoutLocator = group->GetChildByName("burnout_FXLocator");
    m_carControlLocator = group->GetChildByName("carControl_Locator");
    m_fireLocator = group->GetChildByName("fire_FXLocator");
  }
  if (PLevelPhysics* physics = GetLevelPhysics()) {
    // Lets a physics reset reach OnEvent. FinalCleanup removes this registration.
    physics->RegisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
  }
  // Pitch starts at 1 and the audible distance at the authored one. UpdateEngineSound then moves
  // both towards their targets instead of jumping.
  m_enginePitch.SetRate(0.5f);
  m_enginePitch.SetValue(1.0f, 1);
  m_soundDistance.SetValue(m_initialSoundDistance, 1);
  m_soundDistance.SetRate(100.0f);
  SetActive(true);
  SetStateIndex(kNormal);
  // Outside mobile platforms the mirror billboard is hidden together with its children.
  if (!GetSettings()->IsMobilePlatform() && group != nullptr) {
    PDNode* mirror = group->GetChildByName("mirrorBillboardY");
    if (mirror != nullptr && mirror->IsOfType(PObject::s_typeId)) {
      static_cast<PObject*>(mirror)->SetVisibleIncludeChilds(0);
    }
  }
}

// m_listening makes repeated calls harmless, so each registration is matched by one removal. Call
// it with false while m_body is still set, because without a body it returns at once.
void PPxVehicle::ListenOnBody(bool on) {
  if (m_body == nullptr || on == m_listening) {
    return;
  }
  m_listening = on;
  if (on) {
    m_body->RegisterEventIdListener(ePhysicsEvent::eStartTouchForceThreshold, this);
    m_body->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  } else {
    m_body->DeregisterEventIdListener(ePhysicsEvent::eStartTouchForceThreshold, this);
    m_body->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
}

// Averages the wheel positions on each side of the body's origin into the two axle centres. Front
// wheels at (0.8, 0, 1.4) and (-0.8, 0, 1.4) give a front axle of (0, 0, 1.4). An axle without
// wheels becomes the origin, which avoids a division by zero.
void PPxVehicle::CollectWheelGeometry() {
  PVec3 front{0, 0, 0};
  PVec3 rear{0, 0, 0};
  int nFront = 0;
  int nRear = 0;
  for (PPxWheel* wheel : m_wheels) {
    if (wheel == nullptr) {
      continue;
    }
    const PVec3& p = wheel->GetWheelPosition();
    if (p.z > 0.0f) {
      front = Add(front, p);
      ++nFront;
    } else {
      rear = Add(rear, p);
      ++nRear;
    }
  }
  m_frontAxle = nFront > 0 ? Scale(front, 1.0f / float(nFront)) : PVec3{0, 0, 0};
  m_rearAxle = nRear > 0 ? Scale(rear, 1.0f / float(nRear)) : PVec3{0, 0, 0};
}

// Sorts the registered wheels into a front and a rear pair by the sign of z, whatever order they
// registered in. A third wheel on the same axle is left out of the pair.
void PPxVehicle::BuildWheelPairs() {
  m_frontPair = SWheelPair();
  m_rearPair = SWheelPair();
  for (PPxWheel* wheel : m_wheels) {
    if (wheel == nullptr) {
      continue;
    }
    SWheelPair& pair = wheel->GetWheelPosition().z >= 0.0f ? m_frontPair : m_rearPair;
    if (pair.first == nullptr) {
      pair.first = wheel;
    } else if (pair.second == nullptr) {
      pair.second = wheel;
    }
  }
  // After this the first wheel of a full pair has the larger x. CreateDrive relies on it for the
  // drive's wheel order and for axle widths that are not negative.
  for (SWheelPair* pair : {&m_frontPair, &m_rearPair}) {
    if (pair->first != nullptr && pair->second != nullptr &&
        pair->second->GetWheelPosition().x > pair->first->GetWheelPosition().x) {
      std::swap(pair->first, pair->second);
    }
  }
}

// Fills the PhysX wheel, chassis and drive data from the body and the wheels and sets up m_drive.
// It returns true at once if a drive already exists. On each failing path m_drive stays null,
// which the other methods take as "no car".
bool PPxVehicle::CreateDrive() {
  if (m_drive != nullptr) {
    return true;
  }
  PxRigidDynamic* actor = m_body != nullptr ? m_body->GetDynamicActor() : nullptr;
  if (actor == nullptr) {
    PENGINE_ERROR("PxVehicle %s: the body has no dynamic actor", GetName());
    return false;
  }
  PPxShape* bodyShape = m_body->GetOwnShape();
  const float m = bodyShape != nullptr ? bodyShape->GetMass() : 0.0f;
  CollectWheelGeometry();
  BuildWheelPairs();
  // A car needs two front and two rear wheels and a body of some length.
  PBoundingBox* box = m_body->GetLocalBoundingBox();
  const PVec3 bmin = box != nullptr ? box->GetMin() : PVec3{0, 0, 0};
  const PVec3 bmax = box != nullptr ? box->GetMax() : PVec3{0, 0, 0};
  const float dx = bmax.x - bmin.x;
  const float dy = bmax.y - bmin.y;
  const float dz = bmax.z - bmin.z;
  // BuildWheelPairs fills first before second, so testing second is enough to know that both
  // wheels are there.
  if (m_frontPair.second == nullptr || m_rearPair.second == nullptr) {
    PENGINE_ERROR("PxVehicle %s: needs two front and two rear wheels; the car is not built",
                  GetName());
    return false;
  }
  // Written as negated comparisons so that a NaN is refused along with zero and negative values.
  // The length is a divisor further down.
  if (!(dz > 0.0f) || !(m > 0.0f)) {
    PENGINE_ERROR("PxVehicle %s: the body needs a mass and a length; the car is not built",
                  GetName());
    return false;
  }
  PPxWheel* ordered[4] = {m_frontPair.first, m_frontPair.second, m_rearPair.first,
                          m_rearPair.second};
  PPxWheel* last = nullptr;
  // All four wheels get the mass of the last wheel registered, or 20 if that is zero.
  for (PPxWheel* wheel : m_wheels) {
    last = wheel != nullptr ? wheel : last;
  }
  float wheelMass = last != nullptr ? last->GetWheelShapeMass() : 0.0f;
  if (wheelMass == 0.0f) {
    wheelMass = 20.0f;
  }
  // c is the centre of the body's box, and o is the body's m_cmassOffset measured from there. The
  // load split, the chassis and the wheel offsets below all use o.
  const PVec3 c{(bmin.x + bmax.x) * 0.5f, (bmin.y + bmax.y) * 0.5f, (bmin.z + bmax.z) * 0.5f};
  const PVec3 o = Sub(m_body->m_cmassOffset, c);

  PxVehicleChassisData chassis;
  chassis.mMass = m;
  // Moments of inertia of a solid box, with the yaw term cut to 80 percent so that the car turns
  // more readily. A mass of 1200 with sides 2, 1.5 and 4 gives 1825 about x, 1600 about y and 625
  // about z.
  chassis.mMOI = PxVec3(m * (dy * dy + dz * dz) / 12.0f, 0.8f * m * (dx * dx + dz * dz) / 12.0f,
                        m * (dx * dx + dy * dy) / 12.0f);
  chassis.mCMOffset = PxVec3(o.x, o.y, o.z);
  // Rear share of the sprung mass from the centre of mass' place along the body, kept to the
  // chassis mass.
  const float rear = std::clamp(0.5f * m * (dz - 3.0f * o.z) / dz, 0.0f, m);

  // Scratch data: setup copies it into the drive, so it is freed on the success path and on the
  // failing one.
  PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(4);
  // Radius and width come from a single wheel, slot 0 if it is filled, and apply to all four.
  PPxWheel* wheel0 = m_wheels[0] != nullptr ? m_wheels[0] : ordered[0];
  const float radius = wheel0->GetRadius();
  const float width = wheel0->GetWidth();
  for (int i = 0; i < 4; ++i) {
    // Indices follow the PhysX 4W order: 0 and 1 are the front pair, 2 and 3 the rear pair. That
    // is why i < 2 selects steering, tyre type and load share, while the handbrake acts on the
    // rear only.
    PxVehicleWheelData wd;
    wd.mRadius = radius;
    wd.mWidth = width;
    wd.mMass = wheelMass;
    // Inertia of a solid cylinder about its axle; a wheel of mass 20 and radius 0.35 gives 1.225.
    wd.mMOI = 0.5f * wheelMass * radius * radius;
    wd.mDampingRate = 0.25f;
    // A starting value only. UpdateBrakeTorque replaces it as soon as PostInitOnce sets the
    // torques.
    wd.mMaxBrakeTorque = 1500.0f;
    wd.mMaxHandBrakeTorque = i < 2 ? 0.0f : 4000.0f;
    wd.mMaxSteer = i < 2 ? m_steeringMaxAngleRad : 0.0f;
    wd.mToeAngle = 0.0f;
    wheels->setWheelData(PxU32(i), wd);
    PxVehicleTireData td;
    td.mType = i < 2 ? 0 : 1;
    wheels->setTireData(PxU32(i), td);
    PPxWheel* own = m_wheels[i] != nullptr ? m_wheels[i] : ordered[i];
    PxVehicleSuspensionData sd;
    sd.mSpringStrength = own->m_springStrength;
    sd.mSpringDamperRate = own->m_springDamperRate;
    sd.mMaxCompression = own->m_maxCompression;
    sd.mMaxDroop = own->m_maxDroop;
    // Each axle's load is shared equally by its two wheels. With mass 1200, length 4 and o.z 0.4
    // the rear share is 0.5 * 1200 * (4 - 1.2) / 4 = 420, so the rear wheels carry 210 each and
    // the front ones 390. With o.z at 0 each wheel carries 300.
    sd.mSprungMass = i < 2 ? (m - rear) * 0.5f : rear * 0.5f;
    wheels->setSuspensionData(PxU32(i), sd);
    wheels->setSuspTravelDirection(PxU32(i), PxVec3(0, -1, 0));
    const PVec3& p = ordered[i]->GetWheelPosition();
    wheels->setWheelCentreOffset(PxU32(i), PxVec3(p.x - o.x, p.y - o.y, p.z - o.z));
    // Suspension and tyre forces act at the wheel's x and z, but at the height set by the wheel's
    // m_suspensionOffset. That height affects how far the body rolls and pitches under load.
    const PxVec3 point(p.x - o.x, own->m_suspensionOffset, p.z - o.z);
    wheels->setSuspForceAppPointOffset(PxU32(i), point);
    wheels->setTireForceAppPointOffset(PxU32(i), point);
  }
  PxVehicleDriveSimData4W drive;
  PxVehicleDifferential4WData diff;
  // Front-wheel drive: the engine torque goes to the front pair, split evenly between left and
  // right.
  diff.mType = PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_FRONTWD;
  diff.mFrontRearSplit = 0.45f;
  diff.mFrontLeftRightSplit = 0.5f;
  diff.mRearLeftRightSplit = 0.5f;
  diff.mCentreBias = diff.mFrontBias = diff.mRearBias = 1.3f;
  drive.setDiffData(diff);
  PxVehicleEngineData engine;
  // Also a starting value, which UpdateEngineTorque replaces with one derived from m_motorForce.
  engine.mPeakTorque = 350.0f;
  engine.mMaxOmega = 500000.0f;
  engine.mDampingRateFullThrottle = 0.15f;
  engine.mDampingRateZeroThrottleClutchEngaged = 2.0f;
  engine.mDampingRateZeroThrottleClutchDisengaged = 0.35f;
  drive.setEngineData(engine);
  PxVehicleGearsData gears;
  gears.mFinalRatio = 4.0f;
  gears.mSwitchTime = 0.5f;
  drive.setGearsData(gears);
  PxVehicleClutchData clutch;
  clutch.mStrength = 10.0f;
  drive.setClutchData(clutch);
  PxVehicleAckermannGeometryData ackermann;
  const PVec3& fl = ordered[0]->GetWheelPosition();
  const PVec3& fr = ordered[1]->GetWheelPosition();
  const PVec3& rl = ordered[2]->GetWheelPosition();
  const PVec3& rr = ordered[3]->GetWheelPosition();
  ackermann.mAccuracy = 1.0f;
  // The widths come out positive because BuildWheelPairs puts the wheel with the larger x first,
  // and the separation because the front wheels have the larger z.
  ackermann.mFrontWidth = fl.x - fr.x;
  ackermann.mRearWidth = rl.x - rr.x;
  ackermann.mAxleSeparation = fl.z - rl.z;
  drive.setAckermannGeometryData(ackermann);

  m_drive = PxVehicleDrive4W::allocate(4);
  // The 0 is the number of non-driven wheels beyond the four. If setup fails, the half-made drive
  // is freed and cleared so that later null checks hold.
  if (m_drive == nullptr || !m_drive->setup(PxGetPhysics(), actor, *wheels, drive, 0, chassis)) {
    if (m_drive != nullptr) {
      m_drive->free();
      m_drive = nullptr;
    }
    wheels->free();
    PENGINE_ERROR("PxVehicle %s: the drive could not be made", GetName());
    return false;
  }
  wheels->free();
  m_drive->setToRestState();
  return true;
}

// ---- frame ----

void PPxVehicle::FrameMove(float dt) {
  // The base class moves first. The switch below then works with the state that results, and the
  // state time is what limits kDamaged.
  IPxStateMachine::FrameMove(dt);
  // While the editor plays a level the car switches itself off and takes no controls.
  if (vehicles::PlayingEditorLevel()) {
    SetActive(false);
    return;
  }
  switch (GetStateIndex()) {
    case kNormal:
      DriveUpdate(dt);
      break;
    case kDamaged:
      // A damaged car is destroyed after 8 seconds at the latest. The break leaves only the
      // switch, so the cooldown and the engine sound are still updated in this frame.
      if (GetStateTime() > kDamagedTimeout) {
        SetStateIndex(kDestroyed);
        break;
      }
      // A human can go on driving a damaged car, while an AI driver is no longer updated.
      if (m_driver != nullptr && m_driver->IsHumanDriver()) {
        DriveUpdate(dt);
      }
      // Brakes a damaged car that rolls backwards and releases the pedal when it rolls forwards.
      // This is skipped on oil and while m_driverTrigger is set. The velocity is the one last
      // sampled by FrameMovePhysics.
      if (m_oilFactor <= 0.0f && m_driverTrigger == nullptr) {
        PVec3 forward = GetForwardAxis();
        m_brakePedal = Vec3Dot(m_linearVelocity, forward) < 0.0f ? 1.0f : 0.0f;
        UpdateBrakeTorque();
      }
      break;
    default:
      break;
  }
  if (m_crashCooldown > 0.0f) {
    m_crashCooldown -= dt;
  }
  UpdateEngineSound(dt);
}

// Picks this frame's throttle, then moves the steering one step. A human driver takes
// m_humanVehicleAcc. Otherwise the AI driver is updated, or with m_humanControlled set the pad
// steers and its buttons may override the throttle.
void PPxVehicle::DriveUpdate(float dt) {
  if (!StepInFlight()) {
    return;
  }
  float a = m_acceleration;
  if (m_driver != nullptr && m_driver->IsHumanDriver()) {
    // HumanSteer may write m_acceleration, but with a human driver that value is replaced by
    // m_humanVehicleAcc below.
    HumanSteer();
    a = m_humanVehicleAcc;
  } else {
    if (m_driver != nullptr && m_humanControlled == 0) {
      m_driver->UpdateVehicle(dt);
    }
    // Read again, since the driver's UpdateVehicle may have changed the throttle after a was first
    // set.
    a = m_acceleration;
    if (m_humanControlled != 0) {
      HumanSteer();
      PController* controller = ActiveController();
      if (controller != nullptr && controller->IsButtonDown(kForwardButton)) {
        a = 1.0f;
      } else if (controller != nullptr && controller->IsButtonDown(kBackwardButton)) {
        a = -1.0f;
      } else {
        a = m_acceleration;
      }
    }
  }
  m_acceleration = a;
  // The first argument is the frame's length in sixtieths of a second, capped at 1: a frame of
  // 1/120 s passes 0.5, one of 1/30 s passes 1.
  m_steer.Step(std::min(1.0f, dt * 60.0f), dt);
  ApplySteerInputs();
}

// Turns the stick into a steer angle. The axis is negated, and with the stick centred the angle
// goes back to zero by m_humanSteerPower per call, independent of dt. The max and min stop it from
// overshooting to the other side.
void PPxVehicle::HumanSteer() {
  PController* controller = ActiveController();
  float s = controller != nullptr ? -controller->GetAxis(PController::kSteer) : 0.0f;
  if (s != 0.0f) {
    m_humanCurrentSteerAngle = s * m_humanCurrentMaxAngle;
  } else if (m_humanCurrentSteerAngle > 0.0f) {
    m_humanCurrentSteerAngle = std::max(0.0f, m_humanCurrentSteerAngle - m_humanSteerPower);
  } else if (m_humanCurrentSteerAngle < 0.0f) {
    m_humanCurrentSteerAngle = std::min(0.0f, m_humanCurrentSteerAngle + m_humanSteerPower);
  }
  // Without touch input the accelerate button alone decides between full throttle and none. With
  // touch input m_acceleration is left as it is.
  if (!GetSettings()->GetUseTouchInput()) {
    m_acceleration =
        controller != nullptr && controller->IsButtonDown(kAccelerateButton) ? 1.0f : 0.0f;
  }
  // The faster the car, the smaller the largest angle: m_humanSteerAngleMax up to speed 5,
  // m_humanSteerAngleMin from 25 on. The angle above was scaled with the previous limit, so it is
  // clamped to the new one next.
  m_humanCurrentMaxAngle =
      vehicles::MapClamped(m_speed, 5.0f, 25.0f, m_humanSteerAngleMax, m_humanSteerAngleMin);
  m_humanCurrentSteerAngle =
      std::clamp(m_humanCurrentSteerAngle, -std::fabs(m_humanCurrentMaxAngle),
                 std::fabs(m_humanCurrentMaxAngle));
  SetSteerAngle(m_humanCurrentSteerAngle);
  // Tyres have no grip in the air, so steering turns the body directly with a yaw acceleration of
  // fixed size in the direction of the steer angle.
  if (IsInAir() && m_humanCurrentSteerAngle != 0.0f && m_body != nullptr) {
    float yaw = m_humanCurrentSteerAngle > 0.0f ? kAirYaw : -kAirYaw;
    m_body->AddTorque(PVec3{0.0f, yaw, 0.0f}, PxForceMode::eACCELERATION);
  }
}

// m_steerAngle keeps the requested angle, while the target is held within the wheels' limit. With
// a limit of 0.6, a request of 0.9 gives a target of 0.6, and from a value of 0 a minimum speed of
// 0.018.
void PPxVehicle::SetSteerAngle(float angle) {
  m_steerAngle = angle;
  const float limit = std::fabs(m_steeringMaxAngleRad);
  m_steer.target = std::clamp(angle, -limit, limit);
  m_steer.minimumSpeed = 0.03f * (m_steer.target - m_steer.value);
  // During a step the drive is not touched here. The value reaches it with the next
  // ApplySteerInputs from DriveUpdate or FrameMovePhysics.
  if (!StepInFlight()) {
    ApplySteerInputs();
  }
}

// PhysX takes left and right as two separate inputs that are not negative. Both are written each
// time so that the opposite side is cleared: 0.25 gives right 0.25 and left 0, -0.25 gives left
// 0.25 and right 0.
void PPxVehicle::ApplySteerInputs() {
  if (m_drive == nullptr) {
    return;
  }
  using C = PxVehicleDrive4WControl;
  const float v = m_steer.value;
  m_drive->setAnalogInput(C::eANALOG_INPUT_STEER_RIGHT, v > 0.0f ? v : 0.0f);
  m_drive->setAnalogInput(C::eANALOG_INPUT_STEER_LEFT, v > 0.0f ? 0.0f : -v);
}

// Skips the damping. lastTarget is set as well, so the next step sees no change of target to react
// to.
void PPxVehicle::SnapSteer() {
  m_steer.value = m_steer.lastTarget = m_steer.target;
  if (!StepInFlight()) {
    ApplySteerInputs();
  }
}

void PPxVehicle::SteerTowards(const PVec3& worldPoint) {
  // The direction is taken from the front axle and turned into the body's frame, so the heading is
  // relative to where the car points. Height is dropped, because a point above or below should not
  // alter the steering.
  PVec3 d = WorldToLocalDirection(Sub(worldPoint, GetFrontAxlePosition()));
  SetSteerAngle(-HeadingFromDirection(PVec3{d.x, 0.0f, d.z}));
}

// Samples the actor's velocities for the rest of the class, then hands the controls to the drive.
// An inactive car or one without an actor keeps its last samples.
void PPxVehicle::FrameMovePhysics(float dt) {
  if (!GetActive() || vehicles::PlayingEditorLevel() || m_body == nullptr) {
    return;
  }
  PxRigidDynamic* actor = m_body->GetDynamicActor();
  if (actor == nullptr) {
    return;
  }
  PxVec3 lin = actor->getLinearVelocity();
  PxVec3 ang = actor->getAngularVelocity();
  m_linearVelocity = PVec3{lin.x, lin.y, lin.z};
  m_speed = lin.magnitude();
  PxVec3 sum = lin + ang;
  // Compares a squared length, so the sum of both velocities has to be longer than about 0.001 to
  // count as moving.
  m_moving = sum.dot(sum) > 1.0000001e-6f ? 1 : 0;
  // A sleeping actor gets no inputs, so a resting car is not disturbed, and a destroyed one no
  // longer responds to its controls.
  if (GetStateIndex() != kDestroyed && !actor->isSleeping()) {
    ApplySteerInputs();
    ApplyDriveInputs();
  }
}

// Translates throttle and brake into damping, gear and analog inputs, then limits the speed. The
// sign of m_acceleration selects the gear, so this has to happen before braking clears the
// throttle.
void PPxVehicle::ApplyDriveInputs() {
  if (m_drive == nullptr || m_body == nullptr) {
    return;
  }
  PxRigidDynamic* actor = m_body->GetDynamicActor();
  if (actor == nullptr) {
    return;
  }
  const bool inAir = IsInAir();
  // In the air and on oil the car keeps its momentum, so the damping is removed. The upward push
  // is added in both cases, as long as m_airLift is set and the body has gravity.
  if (inAir || m_oilFactor > 0.0f) {
    actor->setLinearDamping(0.0f);
    if (m_airLift != 0 && m_body->m_gravityEnabled != 0) {
      m_body->AddForce(PVec3{0.0f, kAirLift, 0.0f}, PxForceMode::eACCELERATION);
    }
  } else {
    actor->setLinearDamping(0.3f);
  }
  // Reverse at once; from reverse or neutral back to first, never higher.
  if (m_acceleration < 0.0f) {
    m_drive->setCurrentGear(PxVehicleGearsData::eREVERSE);
    m_drive->setTargetGear(PxVehicleGearsData::eREVERSE);
  } else {
    PxU32 target = m_drive->getTargetGear();
    if (target == PxVehicleGearsData::eNEUTRAL || target == PxVehicleGearsData::eREVERSE) {
      m_drive->setCurrentGear(PxVehicleGearsData::eFIRST);
      m_drive->setTargetGear(PxVehicleGearsData::eFIRST);
    }
  }
  // Braking clears m_acceleration itself and not just the input, so the throttle stays at zero
  // until a driver, the pad or a script sets it again.
  if (m_brakePedal > 0.0f) {
    m_acceleration = 0.0f;
  }
  using C = PxVehicleDrive4WControl;
  // The direction is already in the gear, so the throttle is passed as a magnitude.
  m_drive->setAnalogInput(C::eANALOG_INPUT_ACCEL, std::fabs(m_acceleration));
  // Any positive pedal is full brake input. How hard the car brakes comes from the wheel torque
  // that UpdateBrakeTorque derives from the pedal.
  m_drive->setAnalogInput(C::eANALOG_INPUT_BRAKE, m_brakePedal > 0.0f ? 1.0f : 0.0f);
  m_maximumVelocityMag = kMaxVelocity;
  // Scaling the whole vector keeps the direction of travel: with a limit of 40, a speed of 50 is
  // multiplied by 0.8. A flying car is not limited, so its arc is not cut short.
  if (!inAir) {
    PxVec3 v = actor->getLinearVelocity();
    float speed = v.magnitude();
    if (speed > m_maximumVelocityMag && speed > 0.0f) {
      actor->setLinearVelocity(v * (m_maximumVelocityMag / speed));
    }
  }
}

// Peak torque is the motor force divided by 14, so 28000 gives 2000. It is held at 1 or more, so a
// motor force of zero still leaves the engine a positive torque.
void PPxVehicle::UpdateEngineTorque() {
  if (m_drive != nullptr) {
    // The enclosing block ends this lock before UpdateBrakeTorque below takes its own.
    const DriveDataEdit edit(*this);
    float peak = std::max(1.0f, m_motorForce / 14.0f);
    PxVehicleDriveSimData4W& data = m_drive->getDriveSimData();
    if (data.getEngineData().mPeakTorque != peak) {
      PxVehicleEngineData engine = data.getEngineData();
      engine.mPeakTorque = peak;
      data.setEngineData(engine);
    }
  }
  UpdateBrakeTorque();
}

// The torque is twice the pedal times the initial motor force: a pedal of 0.5 with 20000 gives
// 20000. Using the initial value keeps the brakes the same when scripts change the motor force.
void PPxVehicle::UpdateBrakeTorque() {
  if (m_drive == nullptr) {
    return;
  }
  const float t = 2.0f * m_brakePedal * m_initialMotorForce;
  const DriveDataEdit edit(*this);
  PxVehicleWheelsSimData& wheels = m_drive->getWheelsSimData();
  for (PxU32 i = 0; i < 4; ++i) {
    PxVehicleWheelData data = wheels.getWheelData(i);
    // Wheel data is written back only when the torque differs, as this runs on each pedal change
    // and even per frame for a damaged car.
    if (data.mMaxBrakeTorque != t) {
      data.mMaxBrakeTorque = t;
      wheels.setWheelData(i, data);
    }
  }
}

void PPxVehicle::SetBrakePedal(float value) {
  m_brakePedal = value;
  UpdateBrakeTorque();
}

void PPxVehicle::SetMotorForce(float value) {
  m_motorForce = value;
  UpdateEngineTorque();
}

// UpdateEngineTorque already refreshes the brakes, but with the old pedal, so they are updated
// again once the pedal is restored.
void PPxVehicle::RestoreInitialControls() {
  m_motorForce = m_initialMotorForce;
  UpdateEngineTorque();
  m_acceleration = m_initialAcceleration;
  m_brakePedal = m_initialBrakePedal;
  UpdateBrakeTorque();
}

// Volume follows the speed and is zero at 0.1 and below, where pitch and distance are left alone
// too. The pitch is altered only for a human driver.
void PPxVehicle::UpdateEngineSound(float dt) {
  if (m_engineSound == nullptr) {
    return;
  }
  float volume = vehicles::MapClamped(m_speed, 0.1f, 15.0f, 0.0f, 1.3f);
  if (volume > 0.0f) {
    if (m_driver != nullptr && m_driver->IsHumanDriver()) {
      // Steering, throttle, wheels in the air and oil all raise the pitch. Steering at half the
      // limit with full throttle gives 0.15 + 1 + 1 = 2.15. That is scaled by the motor force and
      // the sound's present frequency, then mapped to a pitch between 1 and 2.
      float p = std::fabs(m_steerAngle) / std::max(1e-6f, m_steeringMaxAngleRad) * 0.3f + 1.0f +
                m_acceleration + 0.3f * float(CountWheelsInAir());
      if (m_oilFactor > 0.0f) {
        p += 0.4f;
      }
      float k = vehicles::MapClamped(m_motorForce, 20000.0f, 50000.0f, 0.4f, 1.0f);
      float pitch = std::min(2.0f, vehicles::MapClamped(p * k * m_engineSound->GetFrequency(), 1.0f,
                                                        3.0f, 1.0f, 2.0f));
      // The damped value is approached over several frames, so a sudden throttle change does not
      // make the pitch jump.
      m_enginePitch.SetTarget(pitch);
      m_enginePitch.Update(dt);
      m_engineSound->SetFrequency(m_enginePitch.GetValue());
      volume = std::min(1.0f, 2.0f * volume);
    }
    // Moves towards the distance chosen in SetDriver.
    m_soundDistance.Update(dt);
    m_engineSound->SetMaxDistance(m_soundDistance.GetValue());
  }
  m_engineSound->SetVolume(g_vehicleEffects ? volume : 0.0f);
}

bool PPxVehicle::ParkedByDriver(IPxVehicleDriver* driver) const {
  return driver != nullptr && driver->IsParking() != 0;
}

// Reduces the argument to 0 or 1 and tells the level physics. A body contact or entering kDamaged
// clears it.
void PPxVehicle::SetParked(int parked) {
  m_parked = parked != 0 ? 1 : 0;
  if (PLevelPhysics* physics = GetLevelPhysics()) {
    physics->SetVehicleParked(m_drive, m_parked != 0);
  }
}

// Swaps the driver and adapts parking, tyres, sound and crash trigger to the new one. Null means
// the car has no driver.
void PPxVehicle::SetDriver(IPxVehicleDriver* driver) {
  if (driver == m_driver) {
    return;
  }
  IPxVehicleDriver* old = m_driver;
  // The new driver is in place before the old one is told, so code run from OnVehicleReleased
  // already sees the change.
  m_driver = driver;
  if (old != nullptr) {
    old->OnVehicleReleased(this);
  }
  SetParked(ParkedByDriver(driver) ? 1 : 0);
  if (driver != nullptr && driver->IsHumanDriver()) {
    SetHumanTyres(1);
    // Human steering continues from the present wheel angle, so taking over the car does not jerk
    // the wheels.
    m_acceleration = m_humanVehicleAcc;
    m_humanCurrentMaxAngle = m_humanSteerAngleMax;
    m_humanCurrentSteerAngle = m_steerAngle;
    if (g_vehicleEffects) {
      PlayWheelieEffect();
      if (m_startHumanSound != nullptr) {
        // Stopped first so that the sound starts from the beginning even if it is still playing.
        m_startHumanSound->SetPlay(0);
        m_startHumanSound->SetPlay(1);
      }
    }
    // A human-driven car is heard from further away. The authored distance returns once the car
    // has no driver; an AI driver leaves the target as it was.
    m_soundDistance.SetTarget(400.0f);
  } else if (driver != nullptr) {
    SetHumanTyres(0);
  } else if (m_engineSound != nullptr) {
    m_soundDistance.SetTarget(m_initialSoundDistance);
  }
  if (m_engineSound != nullptr) {
    m_engineSound->SetVolume(2.0f);
  }
  if (m_crashCheck != nullptr && m_crashCheck->IsOfType(PObject::s_typeId)) {
    static_cast<PObject*>(m_crashCheck)
        ->SetVisible(driver != nullptr && !driver->IsHumanDriver() ? 1 : 0);
  }
}

// The car's own m_oilEffectFactor scales the value before it is compared and stored, so a factor
// of 0 makes the car ignore oil. Wheels are told only when the result changes.
void PPxVehicle::SetOilFactor(float value) {
  const float factor = m_oilEffectFactor * value;
  if (factor == m_oilFactor) {
    return;
  }
  m_oilFactor = factor;
  for (PPxWheel* wheel : m_wheels) {
    if (wheel != nullptr) {
      wheel->SetOily(factor);
    }
  }
}

// Wheels re-evaluate their tyre type only on a real change. m_humanTyres is stored first, so that
// it is current while they do.
void PPxVehicle::SetHumanTyres(int human) {
  const int flag = human != 0 ? 1 : 0;
  if (flag == m_humanTyres) {
    return;
  }
  m_humanTyres = flag;
  for (PPxWheel* wheel : m_wheels) {
    if (wheel != nullptr) {
      wheel->UpdateTyreType();
    }
  }
}

bool PPxVehicle::IsInAir() const { return m_drive != nullptr && m_drive->isInAir(); }

// The index follows the drive's order, 0 and 1 front, 2 and 3 rear, and not the order in which the
// wheels registered. Without a drive no wheel is in the air.
bool PPxVehicle::IsWheelInAir(int index) const {
  return m_drive != nullptr && m_drive->isInAir(PxU32(index));
}

int PPxVehicle::CountWheelsInAir() const {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    n += IsWheelInAir(i) ? 1 : 0;
  }
  return n;
}

// ---- events and states ----

int PPxVehicle::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // Handles the physics group alone; other groups go to the base class. A result of 1 from the
  // touch and contact cases ends the handling here, while a reset is also passed on to the base.
  if (groupId != ePhysicsEvent::kGroupId) {
    return IPxStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  switch (eventId) {
    case ePhysicsEvent::ePrePhysicsReset: {
      SetStateIndex(kNormal);
      if (PObject* root = GetCharRefRoot()) {
        root->SetVisibleIncludeChilds(1);
      }
      return IPxStateMachine::OnEvent(groupId, eventId, sender, parameter);
    }
    case ePhysicsEvent::eStartTouchForceThreshold:
      if (m_body == nullptr) {
        return 1;
      }
      // The first hard hit damages the car and a later one destroys it. A hit within 0.25 s of the
      // first only halves the force threshold, so one crash does not count twice but the next blow
      // needs less force. With a threshold of 1000, hits at 0, 0.1 and 0.5 s give damaged, a
      // threshold of 500, then destroyed.
      if (GetStateIndex() == kNormal) {
        SetStateIndex(kDamaged);
        m_body->SetTouchForceThreshold(m_body->GetInitialTouchForceThreshold());
      } else if (GetStateIndex() == kDamaged) {
        if (GetStateTime() < kDoubleHitWindow) {
          m_body->SetTouchForceThreshold(0.5f * m_body->GetInitialTouchForceThreshold());
        } else {
          SetStateIndex(kDestroyed);
        }
      }
      return 1;
    case ePhysicsEvent::ePhysicsContactStarted: {
      // Any contact wakes the car from parking, however light it is.
      SetParked(0);
      auto* params = dynamic_cast<PPxParams*>(parameter);
      PLevelPhysics* physics = GetLevelPhysics();
      // Damage stays 0 when the parameter, the physics or the body is missing, which can never
      // pass the kCrashDamage test.
      const float damage = params != nullptr && physics != nullptr && m_body != nullptr
                               ? params->GetDamage(m_body, *physics)
                               : 0.0f;
      const int state = GetStateIndex();
      auto* root = dynamic_cast<POCharRef*>(GetCharRefRoot());
      const bool fading = root != nullptr && root->GetFadeAwayFactor() > 0.0f;
      // Only an intact or damaged car that is not fading out reports a collision, and not again
      // until the cooldown has run down in FrameMove.
      if ((state == kNormal || state == kDamaged) && m_crashCooldown <= 0.0f && !fading &&
          damage > kCrashDamage) {
        ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eVehicleBodyCollision, this,
                     parameter);
        m_crashCooldown = kCrashCooldown;
        if (m_driver != nullptr && m_driver->IsHumanDriver()) {
          if (PController* controller = ActiveController()) {
            // Stronger crashes shake the pad for longer, from 0.05 s at damage 100 up to 0.25 s at
            // 100000.
            float seconds = vehicles::MapClamped(damage, 100.0f, 100000.0f, 0.05f, 0.25f);
            controller->Vibrate(1, 0, seconds);
          }
        }
      }
      return 1;
    }
    default:
      return IPxStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
}

// Either switch may be absent, in which case only the other one changes.
void PPxVehicle::SetSwitches(const char* geometry, const char* debris) {
  if (m_geoSwitch != nullptr) {
    m_geoSwitch->SetWhichByName(geometry);
  }
  if (m_debrisSwitch != nullptr) {
    m_debrisSwitch->SetWhichByName(debris);
  }
}

// Applies what each state looks and sounds like. kInit has no effects of its own.
void PPxVehicle::OnStateChanged() {
  IPxStateMachine::OnStateChanged();
  switch (GetStateIndex()) {
    case kNormal: {
      // The actor must not be changed while PhysX is simulating, so the wake-up is skipped during
      // a step.
      if (m_body != nullptr && m_body->GetDynamicActor() != nullptr && !StepInFlight()) {
        m_body->GetDynamicActor()->wakeUp(0.4f);
      }
      SetSwitches("intact", "intact");
      if (auto* root = dynamic_cast<POCharRef*>(GetCharRefRoot())) {
        root->SetFadeAwayFactor(0.0f);
      }
      m_gluedWheel = nullptr;
      if (!vehicles::PlayingEditorLevel() && m_engineSound != nullptr) {
        m_engineSound->SetPlay(1);
      }
      SetOilFactor(0.0f);
      break;
    }
    case kDamaged:
      // The throttle is cut and the car unparked, so the wreck can be pushed. The engine sound
      // keeps playing until kDestroyed.
      m_acceleration = 0.0f;
      SetParked(0);
      SetSwitches("wrecked", "intact");
      break;
    case kDestroyed: {
      if (m_engineSound != nullptr) {
        m_engineSound->SetPlay(0);
      }
      SetSwitches("empty", "debris");
      for (PPxWheel* wheel : m_wheels) {
        if (wheel != nullptr) {
          wheel->StopEffects();
        }
      }
      if (m_explosion != nullptr) {
        // Writing 0 before 1 gives the explosion a change to react to even if the trigger was
        // still set from an earlier use.
        int off = 0;
        int on = 1;
        m_explosion->SetAttribute("Trigger", &off);
        m_explosion->SetAttribute("Trigger", &on);
      }
      m_gluedWheel = nullptr;
      break;
    }
    default:
      break;
  }
}

// Puts the car back to its state after PostInitOnce: initial controls, straight wheels, no oil,
// visible wheel objects. It stays parked only if the present driver is parking.
void PPxVehicle::ResetPhysics() {
  SetParked(ParkedByDriver(m_driver) ? 1 : 0);
  SetStateIndex(kNormal);
  m_acceleration = 0.0f;
  m_steer.Reset(0.0f);
  m_crashCooldown = 0.0f;
  m_motorForce = m_initialMotorForce;
  UpdateEngineTorque();
  m_acceleration = m_initialAcceleration;
  m_brakePedal = m_initialBrakePedal;
  // Needed after the pedal is restored, because the update inside UpdateEngineTorque still used
  // the old one.
  UpdateBrakeTorque();
  m_humanCurrentSteerAngle = 0.0f;
  if (m_debrisSwitch != nullptr) {
    m_debrisSwitch->SetWhich(0);
  }
  SetActive(true);
  if (m_drive != nullptr) {
    // Clears the drive's internal motion, such as wheel spin and engine speed, which would
    // otherwise carry over into the restarted level.
    m_drive->setToRestState();
  }
  if (m_humanTyres != 0) {
    SetHumanTyres(0);
  }
  if (m_oilFactor != 0.0f) {
    SetOilFactor(0.0f);
  }
  for (PPxWheel* wheel : m_wheels) {
    if (wheel != nullptr && wheel->GetWheelObject() != nullptr) {
      wheel->GetWheelObject()->SetVisibleIncludeChilds(1);
    }
  }
  m_airLift = 1;
  if (auto* root = dynamic_cast<POCharRef*>(GetCharRefRoot())) {
    root->SetFadeAwayFactor(0.0f);
  }
}

// The car is on its group's post-physics list only while active. OnDeactivate and FinalCleanup
// take it off again.
void PPxVehicle::OnActivate() {
  IPxStateMachine::OnActivate();
  if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
    group->AddPostPhysicsNode(this);
  }
}

void PPxVehicle::OnDeactivate() {
  IPxStateMachine::OnDeactivate();
  if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
    group->RemovePostPhysicsNode(this);
  }
}

// Undoes PostInitOnce. The steps that go through the body, the listeners and the level physics,
// have to come before m_body is cleared.
void PPxVehicle::FinalCleanup() {
  // Read before the base cleanup runs, which may change the active flag.
  const bool active = GetActive();
  IPxStateMachine::FinalCleanup();
  SetStateIndex(kInit);
  ListenOnBody(false);
  if (active) {
    if (auto* group = dynamic_cast<PGroup*>(GetParentGroup())) {
      group->RemovePostPhysicsNode(this);
    }
  }
  if (PLevelPhysics* physics = GetLevelPhysics()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
    // The drive leaves the simulation here but keeps its memory until the destructor.
    if (m_drive != nullptr) {
      physics->RemoveVehicle(m_drive);
    }
  }
  if (m_body != nullptr) {
    m_body->SetVehicle(nullptr);
  }
  m_body = nullptr;
  // The slots are emptied but not removed, so wheels can register by index again.
  for (int i = 0; i < m_wheels.GetCount(); ++i) {
    m_wheels[i] = nullptr;
  }
}

// Copies the authored settings into the target, or into a new node if none is given. Body, wheels,
// driver and drive are not copied, since the clone finds or builds its own during initialisation.
PNode* PPxVehicle::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  IPxStateMachine::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& to = static_cast<PPxVehicle&>(*target);
    to.m_bodyActorName = m_bodyActorName;
    // Goes through the setter, as does the brake pedal, so that a target which already has a drive
    // gets matching torques.
    to.SetMotorForce(m_motorForce);
    to.m_acceleration = m_acceleration;
    to.SetBrakePedal(m_brakePedal);
    to.m_humanControlled = m_humanControlled;
    to.m_humanVehicleAcc = m_humanVehicleAcc;
    to.m_humanSteerAngleMax = m_humanSteerAngleMax;
    to.m_humanSteerAngleMin = m_humanSteerAngleMin;
    to.m_humanSteerPower = m_humanSteerPower;
    to.SetSteerAngle(m_steerAngle);
    to.m_steeringMaxAngleRad = m_steeringMaxAngleRad;
    to.m_engineSoundName = m_engineSoundName;
    to.m_oilEffectFactor = m_oilEffectFactor;
    to.m_destructableTyres = m_destructableTyres;
    to.m_canBeControlled = m_canBeControlled;
  }
  return target;
}

// ---- geometry and effects ----

PVec3 PPxVehicle::GetForwardAxis() {
  // The body's local z axis points forward. It is transformed as a vector, so the body's position
  // does not enter into it.
  PMatrix m = BodyMatrix();
  PVec3 out;
  return Vec3TransformVector(out, PVec3{0, 0, 1}, m);
}

PVec3 PPxVehicle::GetFrontAxlePosition() {
  // Transformed as a point, so unlike the forward axis it includes the body's position.
  PMatrix m = BodyMatrix();
  PVec3 out;
  return Vec3TransformPoint(out, m_frontAxle, m);
}

PVec3 PPxVehicle::GetRearAxlePosition() {
  PMatrix m = BodyMatrix();
  PVec3 out;
  return Vec3TransformPoint(out, m_rearAxle, m);
}

PVec3 PPxVehicle::GetLookAheadPoint() {
  PMatrix m = BodyMatrix();
  // The point lies 1.6 axle distances ahead of the front axle, so longer cars look further ahead.
  // Axles at z 1.4 and -1.4 are 2.8 apart, which puts the point at local z 1.4 + 4.48 = 5.88.
  const float axle = Vec3Length(Sub(m_frontAxle, m_rearAxle));
  PVec3 local = Add(m_frontAxle, PVec3{0.0f, 0.0f, 1.6f * axle});
  PVec3 out;
  return Vec3TransformPoint(out, local, m);
}

// Uses the full affine inverse, so a scaled body matrix is undone as well as a rotated one.
PVec3 PPxVehicle::WorldToLocalDirection(const PVec3& v) {
  PMatrix m = BodyMatrix();
  PMatrix inverse;
  MatrixInvertAffine(inverse, m);
  PVec3 out;
  return Vec3TransformVector(out, v, inverse);
}

// Does nothing while effects are off or when the level has no such effect server.
void PPxVehicle::PlayCarSignalEffect() {
  if (g_vehicleEffects && m_carSignalFX != nullptr && m_body != nullptr) {
    m_carSignalFX->PlayEffect(m_body, 1);
  }
}

void PPxVehicle::PlayWheelieEffect() {
  if (g_vehicleEffects && m_wheelieFX != nullptr && m_body != nullptr) {
    m_wheelieFX->PlayEffect(m_body, 1);
  }
}
