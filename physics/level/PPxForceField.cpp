/*
 * Implements force fields as state machines, among them an explosion whose trigger sphere grows
 * over time. The shared base turns a state change into Activate or Deactivate, at once when the
 * scene may be modified and otherwise in the next post-physics call. For the explosion, a trigger
 * sets ACTIVE, Activate fixes the centre, and FrameMovePhysics starts, grows and ends the blast.
 * Trigger events from the sphere reach OnEvent, which gives each actor one hit and lists the
 * movable ones; FrameMove then pushes the listed actors every frame until they leave, are hidden
 * or the blast stops.
 */
#include "physics/level/PPxForceField.h"

#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "core/PRandom.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxParams.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PShape.h"

namespace {

// The blast begins at this radius, and Strength uses it as the distance at which the full force
// applies.
constexpr float kStartRadius = 0.001f;
// Lower limit for the radius handed to the sphere's shape; m_currentRadius itself may be smaller.
constexpr float kSmallestSphere = 0.01f;
// Weight of a unit noise vector added to a unit direction, so the noise bends a push by less than
// 6 degrees.
constexpr float kNoise = 0.1f;
constexpr float kPushFactor = 3.0f;

// A zero vector comes back as zero instead of being divided by its length, so callers need no
// check for an actor exactly at the centre.
PVec3 Normalised(const PVec3& v) {
  const float length = Vec3Length(v);
  return length > 0.0f ? PVec3{v.x / length, v.y / length, v.z / length} : PVec3{0.0f, 0.0f, 0.0f};
}

}  // namespace

PNODE_DESCRIPTION(PPxForceField) {
  static constexpr PClassDescription kDescription{.typeName = "PxForceField",
                                                  .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxForceField);

PNODE_DESCRIPTION(PPxBasicForceField) {
  using C = PPxBasicForceField;
  // These rows store straight into the fields, so unlike the explosion's force rows they tell
  // nobody of a change.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::m_coordinates, &C::m_coordinates>("Coordinates").Listed(2),
      Attr::Vec3<&C::m_constantForce, &C::m_constantForce>("ConstantForce").Listed(3),
      Attr::Vec3<&C::m_positionTarget, &C::m_positionTarget>("PositionTarget").Listed(4),
      Attr::Vec3<&C::m_radialForce, &C::m_radialForce>("RadialForce").Listed(5),
      Attr::Vec3<&C::m_noise, &C::m_noise>("Noise").Listed(6),
      Attr::Vec3<&C::m_velocityTarget, &C::m_velocityTarget>("VelocityTarget").Listed(7),
      Script::Method<&C::m_coordinates>("GetCoordinates"),
      Script::Action<&C::m_coordinates>("SetCoordinates"),
      Script::Method<&C::m_constantForce>("GetConstantForce"),
      Script::Action<&C::m_constantForce>("SetConstantForce"),
      Script::Method<&C::m_positionTarget>("GetPositionTarget"),
      Script::Action<&C::m_positionTarget>("SetPositionTarget"),
      Script::Method<&C::m_radialForce>("GetRadialForce"),
      Script::Action<&C::m_radialForce>("SetRadialForce"),
      Script::Method<&C::m_noise>("GetNoise"),
      Script::Action<&C::m_noise>("SetNoise"),
      Script::Method<&C::m_velocityTarget>("GetVelocityTarget"),
      Script::Action<&C::m_velocityTarget>("SetVelocityTarget"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxBasicForceField", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxBasicForceField);

PNODE_DESCRIPTION(PPxMagnetField) {
  using C = PPxMagnetField;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::m_magnetOn, &C::m_magnetOn>("MagnetOn").Listed(2),
      Attr::Float<&C::m_forceMagnitude, &C::m_forceMagnitude>("ForceMagnitude").Listed(3),
      Script::Method<&C::m_magnetOn>("GetMagnetOn"),
      Script::Action<&C::m_magnetOn>("SetMagnetOn"),
      Script::Method<&C::m_forceMagnitude>("GetForceMagnitude"),
      Script::Action<&C::m_forceMagnitude>("SetForceMagnitude"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxMagnetField", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxMagnetField);

PNODE_DESCRIPTION(PPxExplosion) {
  using C = PPxExplosion;
  // Force, velocity target and noise go through their setters because a change must also call
  // ParametersChanged; a row bound to the field would skip that.
  static void SetForceRow(C & c, float v) { c.SetForce(v); }
  static void SetVelocityTargetRow(C & c, float v) { c.SetVelocityTarget(v); }
  static void SetNoiseRow(C & c, float v) { c.SetNoise(v); }
  // Goes through SetTrigger because setting the flag can start the blast. While a level loads, the
  // node is not yet initialized and the flag is only stored.
  static void SetTriggerRow(C & c, int v) { c.SetTrigger(v); }
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_radius, &C::m_radius>("Radius").Listed(2),
      Attr::Float<&C::m_duration, &C::m_duration>("Duration").Listed(3),
      Attr::Float<&C::m_touchForce, &C::m_touchForce>("TouchForce").Listed(4),
      Attr::Float<&C::m_force, &SetForceRow>("Force").Listed(5),
      Attr::Float<&C::m_velocityTarget, &SetVelocityTargetRow>("VelocityTarget").Listed(6),
      Attr::Float<&C::m_noise, &SetNoiseRow>("Noise").Listed(7),
      Attr::Float<&C::m_pressureWaveThickness, &C::m_pressureWaveThickness>("PressureWaveThickness")
          .Listed(8),
      Attr::Bool<&C::m_trigger, &SetTriggerRow>("Trigger").Listed(9),
      Attr::String<&C::m_transformName, &C::m_transformName>("TransformName").Listed(10),
      Attr::Bool<&C::m_useForceField, &C::m_useForceField>("UseForceField").Listed(11),
      Script::Method<&C::m_elapsed>("GetExplosionTime"),
      Script::Method<&C::m_duration>("GetDuration"),
      Script::Action<&C::m_duration>("SetDuration"),
      Script::Method<&C::m_pressureWaveThickness>("GetPressureWaveThickness"),
      Script::Action<&C::m_pressureWaveThickness>("SetPressureWaveThickness"),
      Script::Method<&C::m_force>("GetForce"),
      Script::Action<&SetForceRow>("SetForce"),
      Script::Method<&C::m_radius>("GetRadius"),
      Script::Action<&C::m_radius>("SetRadius"),
      Script::Method<&C::m_velocityTarget>("GetVelocityTarget"),
      Script::Action<&SetVelocityTargetRow>("SetVelocityTarget"),
      Script::Method<&C::m_touchForce>("GetTouchForce"),
      Script::Action<&C::m_touchForce>("SetTouchForce"),
      Script::Method<&C::m_noise>("GetNoise"),
      Script::Action<&SetNoiseRow>("SetNoise"),
      Script::Action<&SetTriggerRow>("SetTrigger"),
      Script::Method<&C::m_trigger>("GetTrigger"),
      Script::Method<&C::m_currentRadius>("GetActualRadius"),
      Script::Action<&C::m_currentRadius>("SetActualRadius"),
      Script::Action<&C::m_transformName>("SetTransformName"),
      Script::Method<&C::m_transformName>("GetTransformName"),
      Script::Method<&C::m_useForceField>("GetUseForceField"),
      Script::Action<&C::m_useForceField>("SetUseForceField"),
      Script::Method<&C::GetTriggerSphere>("GetTriggerSphere"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxExplosion", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxExplosion);

// ---- force field ----

PPxForceField::PPxForceField() {
  // The order of these calls has to match kInit, kInactive and kActive, which the state index is
  // compared with.
  AddState("PPxForceField::INIT");
  AddState("PPxForceField::INACTIVE");
  AddState("PPxForceField::ACTIVE");
}

PLevelPhysics* PPxForceField::GetLevelPhysics() const { return GetCurrentLevelPhysics(); }

// Looks the name up in the node's parent group. The answer is null without a group, for a null
// name, for an unknown name and for a node that is not a PObject, so callers can store the result
// without a type check.
PObject* PPxForceField::FindObject(const char* name) const {
  PGroup* group = GetParentPGroup(const_cast<PPxForceField*>(this));
  PDNode* node = group != nullptr && name != nullptr ? group->GetObjectByName(name) : nullptr;
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

// ApplyField is virtual and runs at the end, so a subclass must have found the objects it uses
// before it calls this method.
void PPxForceField::InitOnce(PDNode* group) {
  IPxStateMachine::InitOnce(group);
  SetActive(true);
  ApplyField();
}

void PPxForceField::ResetPhysics() { SetStateIndex(kInactive); }

// Acts on the state at the time of the call, not on the one that queued it: if ACTIVE and then
// INACTIVE are set while the scene is locked, only Deactivate runs. INIT runs neither. The flag is
// cleared first, so a state change made inside Activate or Deactivate can queue itself again.
void PPxForceField::RunStateChange() {
  m_pending = false;
  if (GetStateIndex() == kActive) {
    Activate();
  } else if (GetStateIndex() == kInactive) {
    Deactivate();
  }
}

void PPxForceField::FrameMovePhysics(float dt) {
  if (m_pending) {
    RunStateChange();
  }
}

void PPxForceField::OnStateChanged() {
  // Code run by the base call may delete this node. The handle detects that, and no member may be
  // touched afterwards.
  PNodeHandle<PPxForceField> self(this);
  IPxStateMachine::OnStateChanged();
  if (self.Get() == nullptr) {
    return;
  }
  PLevelPhysics* level = GetLevelPhysics();
  // Without a level there is no scene to wait for, so the change runs at once.
  if (level == nullptr || level->CanModifyScene()) {
    RunStateChange();
  } else {
    m_pending = true;
  }
}

// ---- plain and magnet fields ----

PNode* PPxBasicForceField::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

PNode* PPxMagnetField::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PPxMagnetField::InitOnce(PDNode* group) {
  // The magnet is the object that bears the same name as the field itself.
  m_magnet = FindObject(GetName());
  if (PObject* magnet = m_magnet.Get()) {
    if (PShape* shape = magnet->GetShape()) {
      shape->SetRenderWireframe(1);
    }
  }
  if (PGroup* parent = GetParentPGroup(this)) {
    // Puts the node on the group's post-physics list, through which a state change left pending is
    // run; FinalCleanup takes it off again.
    parent->AddPostPhysicsNode(this);
  }
  // Comes last because the base ends with ApplyField, which reads m_magnet.
  PPxForceField::InitOnce(group);
}

void PPxMagnetField::FinalCleanup() {
  if (PGroup* parent = GetParentPGroup(this)) {
    parent->RemovePostPhysicsNode(this);
  }
  m_magnet.Reset();
  PPxForceField::FinalCleanup();
}

void PPxMagnetField::ApplyField() {
  if (PObject* magnet = m_magnet.Get()) {
    PVec3 position;
    magnet->GetWorldPosition(position);
    (void)position;
  }
}

// ---- explosion ----

// Moved by its group every frame whether or not its character is in view: the push on the
// actors inside must not wait for the blast to be seen.
PPxExplosion::PPxExplosion() { SetFrameMoveMode(kFrameMoveFirst2); }

// Takes this node off the sphere's listener lists, which would otherwise keep a pointer to a
// destroyed listener.
PPxExplosion::~PPxExplosion() { Listen(false); }

PNode* PPxExplosion::Clone(PNode* target) {
  // Written out by hand because some values need their setters, which call ParametersChanged on
  // the copy. The trigger is copied last: on an initialized target it may start the blast, and the
  // other values must be in place by then. Running state such as the centre and elapsed time is
  // not copied.
  return CloneWithValues(*this, target, [](PPxExplosion& from, PPxExplosion& to) {
    to.m_radius = from.m_radius;
    to.m_duration = from.m_duration;
    to.SetForce(from.m_force);
    to.SetVelocityTarget(from.m_velocityTarget);
    to.m_touchForce = from.m_touchForce;
    to.SetNoise(from.m_noise);
    to.m_transformName = from.m_transformName;
    to.m_pressureWaveThickness = from.m_pressureWaveThickness;
    to.m_useForceField = from.m_useForceField;
    to.SetTrigger(from.m_trigger);
  });
}

void PPxExplosion::SetForce(float value) {
  m_force = value;
  ParametersChanged();
}

void PPxExplosion::SetVelocityTarget(float value) {
  m_velocityTarget = value;
  ParametersChanged();
}

void PPxExplosion::SetNoise(float value) {
  m_noise = value;
  ParametersChanged();
}

// Only a change from 0 to non-zero starts a blast. Any non-zero value counts as 1, so 5 after 1 is
// no change, and setting 0 merely rearms the trigger without stopping a running blast. Before
// initialization the flag is stored and nothing starts.
void PPxExplosion::SetTrigger(int value) {
  const int flag = value != 0 ? 1 : 0;
  if (flag == m_trigger) {
    return;
  }
  m_trigger = flag;
  if (flag != 0 && IsInitialized()) {
    SetStateIndex(kActive);
  }
}

void PPxExplosion::InitOnce(PDNode* group) {
  PPxForceField::InitOnce(group);
  // The base leaves the node active; the explosion has to wait for its trigger.
  SetStateIndex(kInactive);
  m_transform = FindObject(m_transformName.c_str());
  if (PGroup* parent = GetParentPGroup(this)) {
    parent->AddPostPhysicsNode(this);
  }
  PObject* sphere = FindObject("triggerSphere");
  // Only a PPxActor can serve as the trigger sphere. An object of another type is still hidden
  // below, but the blast then runs without hits.
  m_sphere = sphere != nullptr && sphere->IsOfType(PPxActor::s_typeId)
                 ? static_cast<PPxActor*>(sphere)
                 : nullptr;
  if (sphere != nullptr) {
    sphere->SetVisible(0);
  }
}

void PPxExplosion::PostInitOnce(PDNode* group) {
  PPxForceField::PostInitOnce(group);
  PPxActor* sphere = m_sphere.Get();
  if (sphere == nullptr || !GetSettings()->GetEnablePhysics()) {
    return;
  }
  const char* type = sphere->GetDamageTypeName();
  // Only a missing, empty or "Default" damage type is replaced, so a type chosen in the level is
  // kept.
  if (type == nullptr || type[0] == '\0' || std::strcmp(type, "Default") == 0) {
    sphere->SetDamageType("Explosion");
  }
  sphere->m_triggerReactsToStatic = 1;
  // The code places the sphere itself while it grows, so it must not be moved by forces.
  sphere->SetKinematic(1);
}

void PPxExplosion::FinalCleanup() {
  // Has to come before m_sphere is reset, since Listen needs the sphere to deregister from it.
  Listen(false);
  m_touched.Clear();
  m_pushed.Clear();
  m_running = false;
  PPxForceField::FinalCleanup();
  SetStateIndex(kInit);
  m_sphere.Reset();
  m_transform.Reset();
  if (PGroup* parent = GetParentPGroup(this)) {
    parent->RemovePostPhysicsNode(this);
  }
}

void PPxExplosion::ResetPhysics() { PPxForceField::ResetPhysics(); }

void PPxExplosion::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "trigger") == 0) {
    // Clearing the flag first makes the second call a change from 0 to 1, so the event works even
    // when the flag was left at 1 by an earlier blast. If the state is still ACTIVE,
    // FrameMovePhysics sees no new state and the growth goes on without restarting.
    SetTrigger(0);
    SetTrigger(1);
    return;
  }
  PPxForceField::EventIn(name, sender);
}

// Reads the centre once, so the blast stays where it began even if the transform object moves on.
// Without a transform object the previous centre is kept. Growth does not begin here but in the
// next FrameMovePhysics.
void PPxExplosion::Activate() {
  if (PObject* transform = m_transform.Get()) {
    transform->GetWorldPosition(m_centre);
  }
  if (PPxActor* sphere = m_sphere.Get()) {
    sphere->SetWorldPosition(m_centre);
  }
  ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eExplosionTriggered, this, nullptr);
}

void PPxExplosion::Listen(bool on) {
  PPxActor* sphere = m_sphere.Get();
  if (on == m_listening || sphere == nullptr) {
    // Without a sphere this records false even for a request to listen, so a later call with a
    // sphere still registers.
    m_listening = on && sphere != nullptr;
    return;
  }
  m_listening = on;
  if (on) {
    sphere->RegisterEventListener(this);
    sphere->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    sphere->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerLeft, this);
  } else {
    // Must undo each of the three registrations above.
    sphere->DeregisterEventListener(this);
    sphere->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    sphere->DeregisterEventIdListener(ePhysicsEvent::ePhysicsTriggerLeft, this);
  }
}

// Both lists are emptied before Listen, so the first entry event of the new blast finds no actors
// left from the last one and each can be hit again.
void PPxExplosion::Start() {
  m_elapsed = 0.0f;
  m_running = true;
  m_touched.Clear();
  m_pushed.Clear();
  m_currentRadius = kStartRadius;
  if (PPxActor* sphere = m_sphere.Get()) {
    sphere->SetVisible(1);
    sphere->PushPoseToPhysics();
  }
  Listen(true);
}

void PPxExplosion::Stop() {
  // The first change to INACTIVE after loading arrives here with no blast running and must leave
  // everything as it is.
  if (!m_running) {
    return;
  }
  m_currentRadius = kStartRadius;
  m_running = false;
  m_touched.Clear();
  m_pushed.Clear();
  if (PPxActor* sphere = m_sphere.Get()) {
    sphere->SetVisible(0);
  }
  // Listening ends before the sphere shrinks, so actors dropped by the shrinking are not reported
  // back here.
  Listen(false);
  UpdateSphere();
}

void PPxExplosion::UpdateSphere() {
  PPxActor* sphere = m_sphere.Get();
  if (sphere == nullptr) {
    return;
  }
  sphere->SetSphereRadius(m_currentRadius > kSmallestSphere ? m_currentRadius : kSmallestSphere);
  sphere->QueueDeferred();
  sphere->SetWorldPosition(m_centre);
  sphere->PushPoseToPhysics();
}

void PPxExplosion::FrameMovePhysics(float dt) {
  // The base runs a pending Activate first, so the centre is set before Start uses it.
  PPxForceField::FrameMovePhysics(dt);
  const int state = GetStateIndex();
  // Start and Stop hang on this comparison rather than on Activate and Deactivate, so they run in
  // the post-physics call, once per change of state.
  if (state != m_lastState) {
    if (state == kActive) {
      Start();
    } else if (state == kInactive) {
      Stop();
    }
    m_lastState = state;
  }
  if (!m_running) {
    return;
  }
  // The end is checked before time advances, so the full radius lasts one step. With duration 0.5,
  // radius 10 and steps of 0.2, the radius goes 4, 8, 10; the next call sets INACTIVE, and the one
  // after that runs Stop. A duration of 0 ends before any growth.
  if (m_elapsed >= m_duration) {
    m_elapsed = m_duration;
    SetStateIndex(kInactive);
    return;
  }
  m_elapsed = m_elapsed + dt < m_duration ? m_elapsed + dt : m_duration;
  m_currentRadius = m_duration > 0.0f ? (m_elapsed / m_duration) * m_radius : m_radius;
  UpdateSphere();
}

// Falls linearly from f near the centre to half of f at m_radius and stays at half beyond it. With
// radius 10 and f 100, a distance of 5 gives about 75.
float PPxExplosion::Strength(float r, float f) const {
  return RemapClamped(r, m_radius, kStartRadius, f * 0.5f, f);
}

// Handles one body reaching the sphere. Actors and controllers both get the contact event, but
// only actors are listed, freed from joints or pushed.
void PPxExplosion::OnEntered(PPxParams& trigger) {
  PLevelPhysics* level = GetLevelPhysics();
  if (level == nullptr) {
    return;
  }
  PDNode* entering = trigger.GetNodeA();
  PPxActor* sphere = m_sphere.Get();
  if (entering == nullptr || sphere == nullptr) {
    return;
  }
  PPxActor* actor =
      entering->IsOfType(PPxActor::s_typeId) ? static_cast<PPxActor*>(entering) : nullptr;
  PVec3 position{0.0f, 0.0f, 0.0f};
  if (actor != nullptr) {
    PDNode* other = trigger.GetNodeB();
    // m_touched is not reduced when an actor leaves, so coming back during the same blast brings
    // no second hit. Controllers are not recorded and count at every entry.
    if (other == nullptr || !other->IsOfType(PPxActor::s_typeId) || m_touched.Contains(actor)) {
      return;
    }
    m_touched.Add(actor);
    // Listed before the damage factor is known, so an actor with factor 0 gets no hit but is still
    // pushed by FrameMove.
    if (actor->GetKinematic() == 0 && actor->GetStatic() == 0) {
      m_pushed.Add(actor);
    }
    actor->GetWorldPosition(position);
  } else if (entering->IsOfType(PPxController::s_typeId)) {
    position = static_cast<PPxController*>(entering)->GetObjectPosition();
  } else {
    return;
  }
  const PVec3 d{position.x - m_centre.x, position.y - m_centre.y, position.z - m_centre.z};
  const float r = Vec3Length(d);
  // A negative touch force means that the general force is used; 0 is a valid value of its own.
  const float f = m_touchForce >= 0.0f ? m_touchForce : m_force;
  PPxParams record;
  record.Clear();
  record.SetNodes(entering, sphere);
  record.SetForce(Strength(r, f));
  const float factor = record.GetDamageFactor(entering, *level);
  // Written as a negation so that a NaN factor is turned away as well.
  if (!(factor > 0.0f)) {
    return;
  }
  if (actor != nullptr) {
    actor->DetachJoints(false);  // the breakable ones
  }
  if (actor != nullptr && m_useForceField == 0 && actor->GetStatic() == 0 &&
      actor->GetKinematic() == 0) {
    // Uses m_force even when a touch force is set. With force 100, an actor at the full radius and
    // factor 0.5, the push is 50 * 0.5 = 25.
    const float push = Strength(r, m_force) * factor;
    const PVec3 n = Normalised(d);
    actor->AddForce(PVec3{n.x * push, n.y * push, n.z * push}, PxForceMode::eFORCE);
  }
  // The record is a local variable, so a pointer to it is valid only until this method returns.
  entering->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, this,
                         &record);
}

void PPxExplosion::OnLeft(PPxParams& trigger) {
  PDNode* leaving = trigger.GetNodeA();
  PDNode* other = trigger.GetNodeB();
  if (leaving != nullptr && other != nullptr && leaving->IsOfType(PPxActor::s_typeId) &&
      other->IsOfType(PPxActor::s_typeId)) {
    // Ends the pushes of FrameMove for this actor; its entry in m_touched stays.
    m_pushed.Remove(static_cast<PPxActor*>(leaving));
  }
}

int PPxExplosion::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == ePhysicsEvent::ePhysicsTriggerEntered ||
      eventId == ePhysicsEvent::ePhysicsTriggerLeft) {
    PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
    PPxActor* sphere = m_sphere.Get();
    // Only pairs whose second node is this explosion's own sphere are taken; other trigger events
    // go on to the base.
    if (sphere != nullptr && node != nullptr && node->IsOfType(PPxParams::s_typeId) &&
        static_cast<PPxParams*>(node)->GetNodeB() == sphere) {
      if (eventId == ePhysicsEvent::ePhysicsTriggerEntered) {
        OnEntered(static_cast<PPxParams&>(*node));
      } else {
        OnLeft(static_cast<PPxParams&>(*node));
      }
      return 1;
    }
  }
  return PPxForceField::OnEvent(groupId, eventId, sender, parameter);
}

void PPxExplosion::FrameMove(float dt) {
  PPxForceField::FrameMove(dt);
  if (!m_running || GetSettings()->GetPausePhysics() != 0) {
    return;
  }
  // Runs backwards because RemoveAt shifts the entries behind the removed one.
  for (int i = m_pushed.GetCount() - 1; i >= 0; --i) {
    PPxActor* actor = m_pushed.Get(i);
    if (actor == nullptr) {
      continue;
    }
    if (!actor->IsEffectivelyVisible()) {
      // A hidden actor is dropped for the rest of the blast: it remains in m_touched, so it is not
      // listed again when it reappears.
      m_pushed.RemoveAt(i);
      continue;
    }
    const float a = RandomFloat(0.0f, 1.0f);
    const float b = RandomFloat(0.0f, 1.0f);
    const float c = RandomFloat(0.0f, 1.0f);
    const PVec3 noise = Normalised(PVec3{a, b, c});
    PVec3 at;
    actor->GetWorldPosition(at);
    const PVec3 away = Normalised(PVec3{at.x - m_centre.x, at.y - m_centre.y, at.z - m_centre.z});
    // For an actor exactly at the centre, away is zero and the noise alone gives the direction.
    PVec3 dir = Normalised(
        PVec3{away.x + noise.x * kNoise, away.y + noise.y * kNoise, away.z + noise.z * kNoise});
    // Mirrors a downward push upward, so bodies below the centre are lifted too: (0.6, -0.8, 0)
    // becomes (0.6, 0.8, 0).
    if (dir.y < 0.0f) {
      dir.y = -dir.y;
    }
    // Neither distance nor damage factor weakens this push: a force of 100 gives 300 in every
    // frame.
    const float push = m_force * kPushFactor;
    actor->AddForce(PVec3{dir.x * push, dir.y * push, dir.z * push}, PxForceMode::eFORCE);
    // The random numbers are reused unnormalised as a spin; eACCELERATION makes it independent of
    // the body's inertia.
    actor->AddTorque(PVec3{a, b, c}, PxForceMode::eACCELERATION);
  }
}
