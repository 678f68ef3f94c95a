/*
 * Ties one simulated wheel of a four-wheel PhysX drive to its scene object and effects.
 * Initialisation finds the vehicle and wheel object by name, derives the drive index from the
 * object's position and registers with the vehicle. Settings live in the wheel's own fields, and
 * two update methods write them into the drive; without a drive they return early, so values set
 * before then stay in the fields. Poses travel the other way, from the drive to the wheel object,
 * on a physics event. Oil affects both the tyre type and the skid effect.
 */
#include "physics/vehicles/PPxWheel.h"

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PVehicleSupport.h"
#include "platform/px/PxVehicle.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr int kWheelShapeGroup = 21;
// Replaces the attribute's stiffness once the vehicle is built, see OnVehicleBuilt.
constexpr float kBuiltStiffness = 40000.0f;

}  // namespace

PNODE_DESCRIPTION(PPxWheel) {
  using C = PPxWheel;
  // Rows that name a setter push the new value into the drive as well; rows that name the bare
  // field, such as SuspensionOffset, change the field alone.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_longitudinalStiffness, &C::SetLongitudinalStiffness>(
          "LongitudinalStiffness")
          .Listed(1),
      Attr::String<&C::m_vehicleName, &C::m_vehicleName>("VehicleName").Listed(2),
      Attr::String<&C::m_wheelObjectName, &C::m_wheelObjectName>("WheelObjectName").Listed(3),
      Attr::Int<&C::m_tyreType, &C::SetTyreType>("TyreType").Listed(4),
      Attr::Float<&C::m_maxCompression, &C::SetMaxCompression>("MaxCompression").Listed(5),
      Attr::Float<&C::m_maxDroop, &C::SetMaxDroop>("MaxDroop").Listed(6),
      Attr::Float<&C::m_springStrength, &C::SetSpringStrength>("SpringStrength").Listed(7),
      Attr::Float<&C::m_springDamperRate, &C::SetSpringDamperRate>("SpringDamperRate").Listed(8),
      Attr::Float<&C::m_suspensionOffset, &C::m_suspensionOffset>("SuspensionOffset").Listed(9),
      Script::Method<&C::GetOily>("GetOily"),
      Script::Action<&C::SetOily>("SetOily"),
      Script::Method<&C::m_vehicleName>("GetVehicleName"),
      Script::Action<&C::m_vehicleName>("SetVehicleName"),
      Script::Method<&C::m_wheelObjectName>("GetWheelObjectName"),
      Script::Action<&C::m_wheelObjectName>("SetWheelObjectName"),
      Script::Method<&C::m_maxCompression>("GetMaxCompression"),
      Script::Action<&C::SetMaxCompression>("SetMaxCompression"),
      Script::Method<&C::m_maxDroop>("GetMaxDroop"),
      Script::Action<&C::SetMaxDroop>("SetMaxDroop"),
      Script::Method<&C::m_springStrength>("GetSpringStrength"),
      Script::Action<&C::SetSpringStrength>("SetSpringStrength"),
      Script::Method<&C::m_springDamperRate>("GetSpringDamperRate"),
      Script::Action<&C::SetSpringDamperRate>("SetSpringDamperRate"),
      Script::Method<&C::m_suspensionOffset>("GetSuspensionOffset"),
      Script::Action<&C::m_suspensionOffset>("SetSuspensionOffset"),
      Script::Method<&C::GetWheelObject>("GetWheelObject"),
      Script::Action<&C::SetTyreType>("SetTyreType"),
      Script::Method<&C::m_tyreType>("GetTyreType"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxWheel", .rows = kRows};
};
PNODE_DEFINE(PPxWheel);

PPxWheel::PPxWheel() { SetFrameMoveMode(kFrameMoveFirst2); }

// Zero counts as front and as left. For example, (-0.8, 0, -1.2) is rear and right, giving 2 + 1 =
// 3, while (0.8, 0, 1.2) gives 0. UpdateTyre relies on this order when it takes indices from 2 up
// as rear wheels.
int PPxWheel::IndexOfPosition(const PVec3& p) {
  const bool front = p.z >= 0.0f;
  const bool left = p.x >= 0.0f;
  return (front ? 0 : 2) + (left ? 0 : 1);
}

float PPxWheel::GetWheelShapeMass() const {
  return m_wheelShape != nullptr ? m_wheelShape->GetMass() : 0.0f;
}

void PPxWheel::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  if (group == nullptr) {
    return;
  }
  // Both names are looked up through the group, and the type is checked before each static_cast,
  // so a node of another type under that name counts as not found.
  PDNode* vehicle = group->GetChildByName(m_vehicleName.c_str());
  m_vehicle = vehicle != nullptr && vehicle->IsOfType(PPxVehicle::s_typeId)
                  ? static_cast<PPxVehicle*>(vehicle)
                  : nullptr;
  PDNode* object = group->GetChildByName(m_wheelObjectName.c_str());
  m_wheelObject = object != nullptr && object->IsOfType(PObject::s_typeId)
                      ? static_cast<PObject*>(object)
                      : nullptr;
  // Without a wheel object there is no position to derive an index from. A new wheel then keeps
  // index -1 and is not registered, and the update methods return early on the negative index.
  if (m_wheelObject == nullptr) {
    return;
  }
  if (!vehicles::PlayingEditorLevel()) {
    // UpdatePose writes a world-space pose, so outside the editor level the object must not take
    // on its parent's motion as well.
    m_wheelObject->SetFollowParent(0);
  }
  PShape* shape = m_wheelObject->GetShape();
  m_wheelShape = shape != nullptr && shape->IsOfType(PPxShape::s_typeId)
                     ? static_cast<PPxShape*>(shape)
                     : nullptr;
  if (m_wheelShape != nullptr) {
    m_wheelShape->SetGroup(kWheelShapeGroup);
    m_wheelShape->SetIgnoreHiddenActor(1);
  }
  // The position has to be read before the simulation starts moving the object, since the index
  // and GetWheelPosition both rest on it.
  m_position = m_wheelObject->GetPosition();
  m_index = IndexOfPosition(m_position);
  if (m_vehicle != nullptr) {
    m_vehicle->RegisterWheel(this, m_index);
  }
  // Remembers the configured type, because oil and the driver kind overwrite m_tyreType later;
  // ResetPhysics returns to this value.
  m_initialTyreType = m_tyreType;
}

void PPxWheel::PostInitOnce(PDNode* group) {
  if (m_vehicle == nullptr) {
    return;
  }
  PBehaviour::PostInitOnce(group);
  // Builds one effect trigger aimed at the wheel object and puts it into the group. The server and
  // the wheel object may each be null, in which case that link is left out.
  auto makeTrigger = [&](const char* name, PSpecialFXCharServer* server) {
    auto* trigger = new PSpecialFXTrigger;
    trigger->SetName(name);
    if (server != nullptr) {
      trigger->SetServer(server);
    }
    if (m_wheelObject != nullptr) {
      trigger->AddObject(m_wheelObject);
    }
    if (group != nullptr) {
      group->AddChild(trigger);
    }
    return trigger;
  };
  m_skidTrigger = makeTrigger("wheelSkidMarkFXTrigger", m_vehicle->GetSkidMarkServer());
  m_glueTrigger = makeTrigger("wheelGlueWheelFXTrigger", m_vehicle->GetGlueWheelServer());
  // The flag keeps the wheel from registering twice, and tells FinalCleanup whether there is a
  // registration to undo.
  if (PLevelPhysics* physics = m_vehicle->GetLevelPhysics(); physics != nullptr && !m_listening) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePostUpdateActiveTransforms, this);
    m_listening = true;
  }
}

// The loaded or default stiffness does not survive the build: the field is set to 40000 and pushed
// with the tyre type. A later SetLongitudinalStiffness still overrides it.
void PPxWheel::OnVehicleBuilt() {
  m_longitudinalStiffness = kBuiltStiffness;
  UpdateTyre();
}

void PPxWheel::UpdateSuspension() {
  PxVehicleDrive4W* drive = m_vehicle != nullptr ? m_vehicle->GetDrive() : nullptr;
  if (drive == nullptr || m_index < 0) {
    return;
  }
  // The edit object stays alive until the end of the scope, so it spans the read, the change and
  // the write of the drive data.
  const PPxVehicle::DriveDataEdit edit(*m_vehicle);
  PxVehicleWheelsSimData& wheels = drive->getWheelsSimData();
  // Read, change, write back: the fields not set here, such as the sprung mass, keep the values
  // the drive already has.
  PxVehicleSuspensionData data = wheels.getSuspensionData(PxU32(m_index));
  data.mMaxCompression = m_maxCompression;
  data.mMaxDroop = m_maxDroop;
  data.mSpringStrength = m_springStrength;
  data.mSpringDamperRate = m_springDamperRate;
  wheels.setSuspensionData(PxU32(m_index), data);
}

void PPxWheel::UpdateTyre() {
  PxVehicleDrive4W* drive = m_vehicle != nullptr ? m_vehicle->GetDrive() : nullptr;
  if (drive == nullptr || m_index < 0) {
    return;
  }
  const PPxVehicle::DriveDataEdit edit(*m_vehicle);
  PxVehicleWheelsSimData& wheels = drive->getWheelsSimData();
  PxVehicleTireData data = wheels.getTireData(PxU32(m_index));
  // Tyre types come in front and rear pairs. A wheel of type 2 is sent as 2 at index 0 or 1 and as
  // 3 at index 2 or 3; m_tyreType itself keeps the front number.
  data.mType = PxU32(m_tyreType + (m_index >= 2 ? 1 : 0));
  data.mLongitudinalStiffnessPerUnitGravity = m_longitudinalStiffness;
  wheels.setTireData(PxU32(m_index), data);
}

void PPxWheel::UpdateTyreType() {
  const bool human = m_vehicle != nullptr && m_vehicle->GetHumanTyres() != 0;
  const bool oily = m_oil > 0.0f;
  // Human tyres give 2 dry and 4 oily, others 0 dry and 6 oily. The values are even because
  // UpdateTyre adds 1 for rear wheels, so an oily rear wheel with human tyres ends up as 5.
  const int type = human ? (oily ? 4 : 2) : (oily ? 6 : 0);
  if (type != m_tyreType) {
    m_tyreType = type;
    UpdateTyre();
  }
}

// Any amount above zero counts as oily, so going from 0.5 to 0.2 leaves the tyre type as it is and
// the drive is not touched.
void PPxWheel::SetOily(float value) {
  if (value != m_oil) {
    m_oil = value;
    UpdateTyreType();
  }
}

void PPxWheel::SetTyreType(int type) {
  if (type != m_tyreType) {
    m_tyreType = type;
    UpdateTyre();
  }
}

void PPxWheel::SetLongitudinalStiffness(float value) {
  m_longitudinalStiffness = value;
  UpdateTyre();
}

void PPxWheel::SetMaxCompression(float value) {
  m_maxCompression = value;
  UpdateSuspension();
}

void PPxWheel::SetMaxDroop(float value) {
  m_maxDroop = value;
  UpdateSuspension();
}

void PPxWheel::SetSpringStrength(float value) {
  m_springStrength = value;
  UpdateSuspension();
}

void PPxWheel::SetSpringDamperRate(float value) {
  m_springDamperRate = value;
  UpdateSuspension();
}

// Measured on the world box, so the result follows the object's current orientation and scale. A
// box from y = 0.1 to y = 0.9 gives 0.4.
float PPxWheel::GetRadius() {
  PBoundingBox* box = m_wheelObject != nullptr ? m_wheelObject->GetWorldBoundingBox() : nullptr;
  return box != nullptr ? 0.5f * (box->GetMax().y - box->GetMin().y) : 0.0f;
}

// Takes the world x extent, which matches the wheel's width while its axle lies along world x.
float PPxWheel::GetWidth() {
  PBoundingBox* box = m_wheelObject != nullptr ? m_wheelObject->GetWorldBoundingBox() : nullptr;
  return box != nullptr ? box->GetMax().x - box->GetMin().x : 0.0f;
}

bool PPxWheel::IsGlued() const {
  return m_vehicle != nullptr && m_wheelObject != nullptr &&
         m_vehicle->GetGluedWheel() == m_wheelObject;
}

void PPxWheel::UpdatePose() {
  PxVehicleDrive4W* drive = m_vehicle != nullptr ? m_vehicle->GetDrive() : nullptr;
  PPxActor* body = m_vehicle != nullptr ? m_vehicle->GetBody() : nullptr;
  if (drive == nullptr || body == nullptr || m_wheelObject == nullptr || m_index < 0 ||
      body->GetPxActor() == nullptr) {
    return;
  }
  // The drive gives the wheel pose relative to the body actor, so the body's global pose must
  // stand on the left of the product to yield a world pose.
  const PxTransform pose =
      body->GetPxActor()->getGlobalPose() * drive->getWheelState(PxU32(m_index)).localPose;
  m_wheelObject->SetRotationAndPosition(PQuat{pose.q.x, pose.q.y, pose.q.z, pose.q.w},
                                        PVec3{pose.p.x, pose.p.y, pose.p.z});
}

int PPxWheel::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePostUpdateActiveTransforms) {
    // Wheels of a destroyed vehicle are no longer driven by the simulation, but the event still
    // counts as handled.
    if (m_vehicle != nullptr && m_vehicle->GetStateIndex() != PPxVehicle::kDestroyed) {
      UpdatePose();
    }
    return 1;
  }
  return 0;
}

void PPxWheel::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (m_vehicle == nullptr || m_vehicle->GetStateIndex() == PPxVehicle::kDestroyed) {
    return;
  }
  const bool glued = IsGlued();
  if (m_skidTrigger != nullptr) {
    // Skid marks need oil, ground contact and a moving vehicle. A glued wheel shows the glue
    // effect instead, so the two are not asked to play together.
    const bool skid = m_oil > 0.0f && m_index >= 0 && !m_vehicle->IsWheelInAir(m_index) &&
                      m_vehicle->GetMoving() != 0 && !glued;
    // SetPlay is called on a change of state alone, so a running effect is not started again each
    // frame.
    if ((m_skidTrigger->IsPlaying() != 0) != skid) {
      m_skidTrigger->SetPlay(skid ? 1 : 0);
    }
  }
  if (m_glueTrigger != nullptr && (m_glueTrigger->IsPlaying() != 0) != glued) {
    m_glueTrigger->SetPlay(glued ? 1 : 0);
  }
}

void PPxWheel::StopEffects() {
  if (m_skidTrigger != nullptr) {
    m_skidTrigger->SetPlay(0);
  }
  if (m_glueTrigger != nullptr) {
    m_glueTrigger->SetPlay(0);
  }
}

// Clearing the oil first selects a type from the driver kind, which may differ from the configured
// one; the second step then restores the type saved in PreInitOnce. The order matters, as the
// reverse would leave the derived type in place.
void PPxWheel::ResetPhysics() {
  if (m_oil != 0.0f) {
    m_oil = 0.0f;
    UpdateTyreType();
  }
  if (m_tyreType != m_initialTyreType) {
    m_tyreType = m_initialTyreType;
    UpdateTyre();
  }
}

void PPxWheel::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // Deregistering goes through the vehicle, so it must happen before m_vehicle is cleared.
  if (m_listening && m_vehicle != nullptr) {
    if (PLevelPhysics* physics = m_vehicle->GetLevelPhysics()) {
      physics->DeregisterEventIdListener(ePhysicsEvent::ePostUpdateActiveTransforms, this);
    }
  }
  m_listening = false;
  m_vehicle = nullptr;
  m_wheelObject = nullptr;
}

// Copies settings, not runtime state: the vehicle, wheel object, index and oil are left alone, and
// the target finds its links by name in its own PreInitOnce. The setters also reach the drive if
// the target already has one.
PNode* PPxWheel::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PBehaviour::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& to = static_cast<PPxWheel&>(*target);
    to.SetLongitudinalStiffness(m_longitudinalStiffness);
    to.m_vehicleName = m_vehicleName;
    to.m_wheelObjectName = m_wheelObjectName;
    to.SetTyreType(m_tyreType);
    to.SetMaxCompression(m_maxCompression);
    to.SetMaxDroop(m_maxDroop);
    to.SetSpringStrength(m_springStrength);
    to.SetSpringDamperRate(m_springDamperRate);
    to.m_suspensionOffset = m_suspensionOffset;
  }
  return target;
}
