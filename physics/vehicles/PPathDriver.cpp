/*
 * Drives a vehicle along the curves of vehicle paths: picks a curve, steers at a point ahead on
 * it, controls the throttle and brakes when something enters the crash trigger. PostInitOnce
 * gathers the curves and takes the wheel; UpdateVehicle then does one step of choosing, steering
 * and advancing. OnEvent keeps m_blockers current, and UpdateVehicle turns that list into the
 * driving or blocked state, on which OnStateChanged acts. Positions on a curve are fractions of
 * its length: m_p0 belongs to the front axle, m_pacing to a moving pace point that the speed is
 * matched against.
 */
#include "physics/vehicles/PPathDriver.h"

#include <algorithm>
#include <cmath>

#include "core/PMath.h"
#include "core/PRandom.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/vehicles/PVehiclePath.h"
#include "physics/vehicles/PVehicleSupport.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PCurveCollision.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

using vehicles::Add;
using vehicles::kDebrisGroup;
using vehicles::Scale;
using vehicles::Sub;

namespace {

// Seconds after a path change during which TryChangePath refuses another, an open path is kept
// however far off the axle is, and the crash trigger stays close.
constexpr float kSwerveTime = 2.0f;
constexpr float kFullBrakeTime = 0.2f;
// OnStateChanged also starts m_blockedTime at this value, so the first check after being blocked
// runs at once, and a signal given there resets the wait.
constexpr float kHonkAfter = 15.5f;
constexpr float kSampleTime = 0.2f;

float DistanceSquared(const PVec3& a, const PVec3& b) { return Vec3LengthSquared(Sub(a, b)); }
float Frac(float v) { return v - std::floor(v); }

// Starts with the node itself, so a character is its own answer, unlike CharRefOf, which starts
// with the group above the node.
PCharacter* CharacterOf(PDNode* node) {
  for (PDNode* n = node; n != nullptr; n = n->GetParent()) {
    if (n->IsOfType(PCharacter::s_typeId)) {
      return static_cast<PCharacter*>(n);
    }
  }
  return nullptr;
}

// The first vehicle among the character's nodes, or null.
PPxVehicle* VehicleOfCharacter(PCharacter* character) {
  PDNode* node =
      character != nullptr ? character->GetChildOfType(PPxVehicle::s_typeId, 0) : nullptr;
  return node != nullptr ? static_cast<PPxVehicle*>(node) : nullptr;
}

}  // namespace

namespace {

// The char ref of the character that holds the node, or null.
POCharRef* CharRefOf(PDNode* node) {
  // The nearest character decides, even when its char ref is null; characters further out are not
  // tried.
  for (PDNode* group = node != nullptr ? node->GetParentGroup() : nullptr; group != nullptr;
       group = group->GetParentGroup()) {
    if (group->IsOfType(PCharacter::s_typeId)) {
      return static_cast<PCharacter*>(group)->GetCharRef();
    }
  }
  return nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PPathDriver) {
  using C = PPathDriver;
  // m_brakeForce is open to scripts but is not a listed attribute. A value set by script lasts
  // only until UpdateVehicle gets to its end, where m_blockedBrakeForce or 0 replaces it.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_minStopActorSize, &C::m_minStopActorSize>("MinStopActorSize").Listed(2),
      Attr::Float<&C::m_pathVelocityMultiplier, &C::m_pathVelocityMultiplier>(
          "PathVelocityMultiplier")
          .Listed(3),
      Attr::Bool<&C::m_swerveWhenBreaking, &C::m_swerveWhenBreaking>("SwerveWhenBreaking")
          .Listed(4),
      Attr::Float<&C::m_blockedBrakeForce, &C::m_blockedBrakeForce>("BlockedBrakeForce").Listed(5),
      Attr::Float<&C::m_crashTriggerDistMultiplier, &C::m_crashTriggerDistMultiplier>(
          "CrashTriggerDistMultiplier")
          .Listed(6),
      Attr::Bool<&C::m_ignoreDebris, &C::m_ignoreDebris>("IgnoreDebris").Listed(7),
      Script::Method<&C::m_minStopActorSize>("GetMinStopActorSize"),
      Script::Action<&C::m_minStopActorSize>("SetMinStopActorSize"),
      Script::Method<&C::m_pathVelocityMultiplier>("GetPathVelocityMultiplier"),
      Script::Action<&C::m_pathVelocityMultiplier>("SetPathVelocityMultiplier"),
      Script::Method<&C::m_swerveWhenBreaking>("GetSwerveWhenBreaking"),
      Script::Action<&C::m_swerveWhenBreaking>("SetSwerveWhenBreaking"),
      Script::Method<&C::m_blockedBrakeForce>("GetBlockedBrakeForce"),
      Script::Action<&C::m_blockedBrakeForce>("SetBlockedBrakeForce"),
      Script::Method<&C::m_crashTriggerDistMultiplier>("GetCrashTriggerDistMultiplier"),
      Script::Action<&C::m_crashTriggerDistMultiplier>("SetCrashTriggerDistMultiplier"),
      Script::Method<&C::m_ignoreDebris>("GetIgnoreDebris"),
      Script::Action<&C::m_ignoreDebris>("SetIgnoreDebris"),
      Script::Method<&C::m_brakeForce>("GetBreakPedalForce"),
      Script::Action<&C::m_brakeForce>("SetBreakPedalForce"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PathDriver", .rows = kRows};
};
PNODE_DEFINE(PPathDriver);

PPathDriver::PPathDriver() {
  AddState("PPathDriver::INIT");
  AddState("PPathDriver::DRIVING");
  AddState("PPathDriver::BLOCKED");
  AddState("PPathDriver::PARCING");
}

// ---- curves ----

bool PPathDriver::Nearest(const CurveEntry& entry, const PVec3& point, float& parameter,
                          float& distanceSquared) {
  PCurveHit hit;
  hit.bestDistanceSquared = 1e12f;
  PCurveCollision().TestCurve(nullptr, entry.object, hit, point, -1);
  // On a miss both outputs keep their old values. Callers either test the result or accept what
  // was there before, as UpdateVehicle does with m_p0.
  if (hit.transformed == 0) {
    return false;
  }
  parameter = hit.distanceRatio;
  distanceSquared = DistanceSquared(point, PointAt(entry, parameter));
  return true;
}

PVec3 PPathDriver::PointAt(const CurveEntry& entry, float parameter) {
  PVec3 out{0, 0, 0};
  entry.curve->GetWorldPointAtDistance(out, parameter * entry.curve->GetLength());
  return out;
}

// The pointer leads into m_curves, so it must not be kept across a change of that list, such as
// AddCurve makes. The same holds for FindNearestCurve.
const PPathDriver::CurveEntry* PPathDriver::EntryOf(const PVehiclePath* path) const {
  for (const CurveEntry& entry : m_curves) {
    if (entry.path == path) {
      return &entry;
    }
  }
  return nullptr;
}

const PPathDriver::CurveEntry* PPathDriver::FindNearestCurve(const PVec3& point,
                                                             const CurveEntry* except) {
  const CurveEntry* best = nullptr;
  float bestDistance = 1e12f;
  for (const CurveEntry& entry : m_curves) {
    float t = 0.0f;
    float d = 0.0f;
    if (&entry != except && Nearest(entry, point, t, d) && d < bestDistance) {
      bestDistance = d;
      best = &entry;
    }
  }
  return best;
}

void PPathDriver::AddCurve(PVehiclePath* path) {
  // A curve with fewer than two points gives no way to drive. The duplicate test lets SetPath
  // offer a path that CollectCurves has already found.
  if (path == nullptr || path->GetCurve() == nullptr || path->GetCurve()->GetPointCount() <= 1 ||
      EntryOf(path) != nullptr) {
    return;
  }
  m_curves.push_back({path->GetCurve(), path->GetCurveObject(), path});
}

void PPathDriver::CollectCurves(PDNode* root) {
  if (root == nullptr) {
    return;
  }
  if (root->IsOfType(PVehiclePath::s_typeId)) {
    AddCurve(static_cast<PVehiclePath*>(root));
  }
  for (int i = 0; i < root->GetNumChildren(); ++i) {
    CollectCurves(root->GetChild(i));
  }
}

// ---- set-up ----

void PPathDriver::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  if (group == nullptr) {
    return;
  }
  PDNode* vehicle = group->GetChildOfType(PPxVehicle::s_typeId, 0);
  m_vehicle = vehicle != nullptr ? static_cast<PPxVehicle*>(vehicle) : nullptr;
  PDNode* trigger = group->GetChildByName("triggerCrashCheck");
  m_crashTrigger = trigger != nullptr && trigger->IsOfType(PObject::s_typeId)
                       ? static_cast<PObject*>(trigger)
                       : nullptr;
  if (m_crashTrigger != nullptr) {
    m_crashTrigger->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerEntered, this);
    m_crashTrigger->RegisterEventIdListener(ePhysicsEvent::ePhysicsTriggerLeft, this);
    m_crashRest = m_crashTrigger->GetPosition();
    // The trigger's level distance from its parent's origin, scaled, becomes its distance along
    // the curve. A rest position of (0, 1, 6) with a multiplier of 1.5 gives 9; the height is left
    // out.
    m_crashDistance = std::sqrt(m_crashRest.x * m_crashRest.x + m_crashRest.z * m_crashRest.z) *
                      m_crashTriggerDistMultiplier;
  }
  if (m_vehicle == nullptr) {
    return;
  }
  m_vehicle->SetDriver(this);
  if (m_vehicle->GetBody() != nullptr) {
    m_startPosition = m_vehicle->GetBody()->GetWorldPositionValue();
    SetActive(true);
  }
  PLevel* level = nullptr;
  if (auto* pgroup = dynamic_cast<PGroup*>(group)) {
    level = pgroup->GetLevel();
  }
  // A character's level is the one its char ref stands in.
  auto* character = dynamic_cast<PCharacter*>(group);
  POCharRef* ref = character != nullptr ? character->GetCharRef() : nullptr;
  if (level == nullptr && ref != nullptr) {
    PGroup* owner = ref->GetOwnerGroup();
    level =
        owner != nullptr && owner->GetLevel() != nullptr ? owner->GetLevel() : GetCurrentLevel();
  }
  if (level != nullptr) {
    for (int i = 0; i < level->GetGroupCount(); ++i) {
      PDNode* layer = level->GetGroup(i);
      if (layer != nullptr && !layer->IsInScreenGroup()) {
        CollectCurves(layer);
      }
    }
  } else {
    // Without a level, the driver knows just the paths inside its own group.
    CollectCurves(group);
  }
  SetStateIndex(kDriving);
  // A vehicle that starts without throttle waits parked until UpdateVehicle sees its acceleration
  // rise above 0.
  if (m_vehicle->m_acceleration <= 0.0f) {
    SetStateIndex(kParking);
  }
}

// Notes the path without putting the vehicle on the path's own list. m_firstPath keeps the first
// path given and is not changed by later ones.
void PPathDriver::SetPath(PVehiclePath* path) {
  m_path = path;
  if (m_firstPath == nullptr) {
    m_firstPath = path;
  }
  AddCurve(path);
}

void PPathDriver::OnVehicleReleased(PPxVehicle* vehicle) {
  if (vehicle == m_vehicle && m_path != nullptr) {
    m_path->RemoveVehicle(vehicle, 0);
    m_path = nullptr;
  }
}

PVec3 PPathDriver::GetTravelDirection() {
  PVec3 d = Sub(m_target, m_previousTarget);
  // Targets less than 0.001 apart give no usable direction, and normalizing them would blow up
  // rounding noise. The vehicle's forward axis stands in, or +Z without a vehicle.
  if (Vec3LengthSquared(d) < 1e-6f) {
    return m_vehicle != nullptr ? m_vehicle->GetForwardAxis() : PVec3{0, 0, 1};
  }
  return Vec3Normalize(d, d);
}

// ---- driving ----

void PPathDriver::UpdateVehicle(float dt) {
  if (m_vehicle == nullptr) {
    return;
  }
  if (GetStateIndex() == kParking) {
    // OnStateChanged sets the throttle to 0 on parking, so a value above 0 means that something
    // else wants the vehicle to move.
    if (m_vehicle->m_acceleration > 0.0f) {
      SetStateIndex(kDriving);
    }
    return;
  }
  // Saved before m_target is renewed, since GetTravelDirection works from the difference between
  // the two.
  m_previousTarget = m_target;
  const PVec3 front = m_vehicle->GetFrontAxlePosition();
  m_swerveTimer -= dt;
  const bool swerving = m_swerveTimer > 0.0f;
  const CurveEntry* current = EntryOf(m_path);
  const CurveEntry* chosen = nullptr;
  bool search = true;
  if (current != nullptr && m_path->IsClosed()) {
    float t = 0.0f;
    float d = 0.0f;
    // A closed path is kept while the front axle is within its width plus 1 of the curve. Nearest
    // returns a squared distance, hence the root. Further off, the search below runs over all
    // curves, this one included.
    if (Nearest(*current, front, t, d) && std::sqrt(d) < m_path->m_pathWidth + 1.0f) {
      chosen = current;
      search = false;
    }
  } else if (current != nullptr && m_path->IsAtEnd(m_vehicle)) {
    PVehiclePath* leaving = m_path;
    const int removed = leaving->RemoveVehicle(m_vehicle, 1);
    m_path = nullptr;
    if (removed == 0) {
      return;  // kept for respawning
    }
    // The finished path is left out, or the vehicle standing at its end would pick it again. If
    // there is no other curve, chosen stays null and the vehicle parks.
    chosen = FindNearestCurve(front, current);
    search = false;
  } else if (current != nullptr) {
    // m_p0 still holds the last step's position here. An open path is kept while that point is
    // within 2 units of the front axle, 4 being the square.
    if (swerving || DistanceSquared(PointAt(*current, m_p0), front) <= 4.0f) {
      chosen = current;
      search = false;
    }
  }
  if (search) {
    chosen = FindNearestCurve(front, nullptr);
  }
  if (chosen != nullptr) {
    Nearest(*chosen, front, m_p0, m_p0DistanceSquared);
  }

  const PVec3 lookAhead = m_vehicle->GetLookAheadPoint();
  PVehiclePath* path = nullptr;
  if (chosen != nullptr) {
    path = chosen->path;
    const float length = std::max(chosen->curve->GetLength(), 1e-3f);
    // Turns the look-ahead distance into a fraction of the curve. With 5 units ahead on a curve of
    // 100 and a multiplier of 1 the step is 0.05; from speed 20 on, the factor 1.5 makes it 0.075,
    // so a fast vehicle aims further ahead.
    float step = Vec3Length(Sub(lookAhead, front)) / length * m_pathVelocityMultiplier;
    if (m_path != nullptr) {
      float g = vehicles::MapClamped(m_vehicle->GetSpeed(), 15.0f, 20.0f, 1.0f, 1.5f);
      // Doubles the step over the last 7.5 units of a closed curve, which on a length of 100 means
      // from 0.925 on.
      if (m_path->IsClosed() && m_p0 > 1.0f - 7.5f / length) {
        g *= 2.0f;
      }
      step *= g;
    }
    const float u = Frac(m_p0 + step);
    m_target = PointAt(*chosen, u);
    PVec3 d = Sub(m_target, PointAt(*chosen, m_p0));
    if (Vec3LengthSquared(d) > 0.0f) {
      Vec3Normalize(d, d);
      // Moves the target at right angles to the direction of travel, so vehicles on one path do
      // not all follow the same line. Heading along (0, 0, 1) with an offset of 1.5, the target
      // shifts by -1.5 in x.
      m_target.x += -d.z * m_lateralOffset;
      m_target.z += d.x * m_lateralOffset;
    }
  } else {
    SetStateIndex(kParking);
  }
  // A blocked vehicle keeps the steering it had.
  if (GetStateIndex() != kBlocked) {
    m_vehicle->SteerTowards(m_target);
  }
  if (GetSettings()->GetPausePhysics() != 0 || path == nullptr) {
    return;
  }
  // Runs before AdvanceAlongPath, which may switch m_path, so the trigger is placed along the path
  // held until now.
  MoveCrashTrigger();
  AdvanceAlongPath(path, lookAhead, dt);
  // Handles of nodes that are gone must leave the list first, or a deleted blocker would hold the
  // vehicle for good.
  m_blockers.erase(std::remove_if(m_blockers.begin(), m_blockers.end(),
                                  [](const auto& h) { return h.Get() == nullptr; }),
                   m_blockers.end());
  if (!m_blockers.empty()) {
    m_brakeForce = m_blockedBrakeForce;
    SetStateIndex(kBlocked);
  } else {
    m_brakeForce = 0.0f;
    SetStateIndex(kDriving);
  }
}

void PPathDriver::MoveCrashTrigger() {
  const CurveEntry* current = EntryOf(m_path);
  if (current == nullptr || m_crashTrigger == nullptr) {
    return;
  }
  const bool swerving = m_swerveTimer > 0.0f;
  // The trigger stays where it met the blocker. Moved on, it could leave a blocker behind that
  // still stands in the way.
  if (!m_blockers.empty() && !swerving) {
    return;
  }
  // A crash distance of 6 grows with speed up to 16 at speed 25 and above, leaving room to brake;
  // while swerving it is 3. The trigger sits on the curve rather than straight ahead of the
  // vehicle, so it follows bends.
  const float a = swerving ? m_crashDistance * 0.5f
                           : vehicles::MapClamped(m_vehicle->GetSpeed(), 0.0f, 25.0f,
                                                  m_crashDistance, m_crashDistance + 10.0f);
  const float length = std::max(current->curve->GetLength(), 1e-3f);
  m_crashTrigger->SetWorldPosition(PointAt(*current, Frac(m_p0 + a / length)));
}

void PPathDriver::AdvanceAlongPath(PVehiclePath* path, const PVec3& lookAhead, float dt) {
  const float v = path->m_pathVelocity * m_pathVelocityMultiplier;
  if (GetStateIndex() == kBlocked) {
    if (m_swerveTimer <= 0.0f && AllBlockersAreDebris() && TryChangePath()) {
      SetStateIndex(kDriving);
      return;
    }
    if (m_brakeForce > 0.0f) {
      // Presses the pedal gradually: with a force of 0.8 it stands at 0.4 after 0.1 seconds and at
      // the full 0.8 from 0.2 seconds on.
      m_vehicle->m_brakePedal =
          std::min(m_brakeForce, m_brakeForce / kFullBrakeTime * GetStateTime());
      m_vehicle->UpdateBrakeTorque();
      m_vehicle->m_acceleration = 0.0f;
    }
    // Swerving (SwerveWhenBreaking) waits for a mission's permission: without one, a blocked car
    // keeps its steering.
    m_blockedTime += dt;
    CheckBlockers();
    return;
  }
  // Driving.
  // A driver trigger holding the vehicle may set the brake pedal itself.
  PDNode* holder = m_vehicle->GetDriverTrigger();
  // The holder is known here just as a node, so its setting is read by attribute name. A holder
  // without that attribute counts as not braking, and the pedal is released.
  const void* setsBrake = holder != nullptr ? holder->GetAttribute("SetBrakePedal") : nullptr;
  const bool triggerBrakes = setsBrake != nullptr && *static_cast<const int*>(setsBrake) != 0;
  if (!triggerBrakes) {
    m_vehicle->m_brakePedal = 0.0f;
    m_vehicle->UpdateBrakeTorque();
  }
  const CurveEntry* entry = EntryOf(path);
  const float length = entry != nullptr ? std::max(entry->curve->GetLength(), 1e-3f) : 1.0f;
  if (path == m_path) {
    // The pace point gains a quarter of the path speed per second, so from rest it needs four
    // seconds to reach it. On a closed path it wraps round; on an open one it stops at the end.
    m_pacingSpeed = std::min(v, m_pacingSpeed + 0.25f * v * dt);
    m_pacing += dt * m_pacingSpeed / length;
    m_pacing = path->IsClosed() ? Frac(m_pacing) : std::min(m_pacing, 1.0f);
  } else {
    // The old path may refuse to let the vehicle go. While it still lists the vehicle, the switch
    // is put off, so that the vehicle is not on two lists.
    if (m_path != nullptr && m_path->RemoveVehicle(m_vehicle, 1) == 0 &&
        m_path->ContainsVehicle(m_vehicle)) {
      return;
    }
    m_path = path;
    if (m_firstPath == nullptr) {
      m_firstPath = path;
    }
    path->AddVehicle(m_vehicle);
    float d = 0.0f;
    if (entry != nullptr) {
      // The pace starts at the look-ahead point, a little in front of the vehicle, so a fresh path
      // does not begin with the vehicle ahead of its pace and slowing down.
      Nearest(*entry, lookAhead, m_pacing, d);
    }
    m_lateralOffset = RandomFloat(-path->m_pathWidth * 0.5f, path->m_pathWidth * 0.5f);
  }
  // Compares the pace with the nearest turn of the curve: with m_p0 at 0.98 and m_pacing at 0.01,
  // the pace counts as 1.01, not as almost a lap behind.
  float tc = WrapNearest(m_pacing, m_p0, 0.0f, 1.0f);
  tc = std::clamp(tc, m_p0 - 3.0f / length, m_p0 + 3.0f / length);
  const float gap = (tc - m_p0) * length;
  // The gap is in units, limited to 3 either way. A vehicle 2 units ahead of its pace wants a
  // speed lower by 1; one that is behind gets no extra speed.
  float wanted = v + (gap < 0.0f ? 0.5f * gap : 0.0f);
  float r = std::min(
      1.0f, std::fabs(m_vehicle->m_steerAngle / std::max(1e-6f, m_vehicle->m_steeringMaxAngleRad)));
  // Steering slows the vehicle by up to 60 percent. A steering share of 0.1 leaves 94 percent of
  // the speed; 0.3 is raised to 0.5 and leaves 70 percent; full lock leaves 40.
  if (r > 0.2f && r <= 0.5f) {
    r = 0.5f;
  }
  const float desired = wanted * (1.0f - 0.6f * r);
  const float speed = m_vehicle->GetSpeed();
  // Acceleration is averaged over at least 0.2 seconds, because the difference between two single
  // steps is too noisy to control the throttle by.
  if (m_sampleTimer >= kSampleTime) {
    m_measuredAcceleration = (speed - m_previousSample) / m_sampleTimer;
    m_sampleTimer = 0.0f;
    m_previousSample = speed;
  }
  m_sampleTimer += dt;
  const float e = desired - speed;
  const float a = 0.5f * e;
  const float diff = a - m_measuredAcceleration;
  const bool signsDiffer = (m_measuredAcceleration >= 0.0f) != (e >= 0.0f);
  // Small errors are left alone so the throttle does not hunt. With a desired speed of 12, a speed
  // of 6 and no measured acceleration, e is 6, a is 3 and diff is 3, above 2, so the throttle
  // rises by the limit of 0.1 per second.
  if (std::fabs(diff) > 2.0f ||
      (signsDiffer && 0.3f * a < std::fabs(diff) && (e < 0.0f || e > 1.0f))) {
    float k = std::clamp(0.1f * diff, -0.1f, 0.1f) * dt;
    // Near the wanted speed the throttle is no longer raised, though it may still fall, and within
    // 3 units changes are halved. Both hold back overshoot.
    if (k > 0.0f && e < 1.5f) {
      k = 0.0f;
    } else if (std::fabs(e) < 3.0f) {
      k *= 0.5f;
    }
    m_vehicle->m_acceleration = std::clamp(m_vehicle->m_acceleration + k, 0.0f, 1.0f);
  }
}

// ---- blockers ----

bool PPathDriver::IsBlocker(PDNode* node) {
  // A node that is not a physics actor cannot be tested further and is taken as a blocker. OnEvent
  // filters out null before it asks.
  if (node == nullptr || !node->IsOfType(PPxActor::s_typeId)) {
    return true;
  }
  auto* actor = static_cast<PPxActor*>(node);
  PCharacter* own = m_vehicle != nullptr && m_vehicle->GetBody() != nullptr
                        ? m_vehicle->GetBody()->GetCharacter()
                        : nullptr;
  // The vehicle's own parts may lie in the crash trigger and must not stop it.
  if (own != nullptr && actor->GetCharacter() == own) {
    return false;
  }
  if (actor->GetVehicle() != nullptr) {
    return true;
  }
  // From here on only loose debris can block; other actors that belong to no vehicle are ignored.
  if (actor->GetGroup() != kDebrisGroup || m_ignoreDebris != 0 || actor->GetStatic() != 0 ||
      actor->GetTriggerShape() != 0) {
    return false;
  }
  PBoundingBox* box = actor->GetLocalBoundingBox();
  if (box == nullptr) {
    return false;
  }
  const float dx = box->GetMax().x - box->GetMin().x;
  const float dy = box->GetMax().y - box->GetMin().y;
  const float dz = box->GetMax().z - box->GetMin().z;
  // The largest face of the box decides: a plank of 2 by 0.5 by 1 has faces of 1, 2 and 0.5, so it
  // blocks when m_minStopActorSize is 2 or less.
  const float largest = std::max({dx * dy, dx * dz, dy * dz});
  return largest >= m_minStopActorSize;
}

// Handles that are gone or lead to something other than an actor give false, which keeps the
// vehicle on its path. An empty list gives true.
bool PPathDriver::AllBlockersAreDebris() {
  for (const auto& handle : m_blockers) {
    PDNode* node = handle.Get();
    if (node == nullptr || !node->IsOfType(PPxActor::s_typeId) ||
        static_cast<PPxActor*>(node)->GetGroup() != kDebrisGroup) {
      return false;
    }
  }
  return true;
}

int PPathDriver::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && sender == m_crashTrigger &&
      (eventId == ePhysicsEvent::ePhysicsTriggerEntered ||
       eventId == ePhysicsEvent::ePhysicsTriggerLeft)) {
    auto* params = dynamic_cast<PPxParams*>(parameter);
    PDNode* node = params != nullptr ? params->GetNodeA() : nullptr;
    auto listed = std::find_if(m_blockers.begin(), m_blockers.end(),
                               [&](const auto& h) { return h.Get() == node; });
    if (eventId == ePhysicsEvent::ePhysicsTriggerEntered) {
      if (node != nullptr && listed == m_blockers.end() && IsBlocker(node)) {
        m_blockers.emplace_back(node);
        // A blocker that hides leaves the list.
        if (POCharRef* ref = CharRefOf(node); ref != nullptr) {
          // Several blockers can share one char ref, and the driver listens to it just once.
          if (!ref->HasEventIdListener(eOCharRefEvent::eVisibilityChanged, this)) {
            ref->RegisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
          }
        }
      }
    } else if (listed != m_blockers.end()) {
      POCharRef* ref = CharRefOf(node);
      // Erased before ReleaseCharRef, which keeps the listener as long as the list still holds a
      // node of that char ref.
      m_blockers.erase(listed);
      ReleaseCharRef(ref);
    }
    return 1;
  }
  if (groupId == eOCharRefEvent::kGroupId && eventId == eOCharRefEvent::eVisibilityChanged &&
      sender != nullptr) {
    // A change of visibility drops all blockers of the sending char ref at once, so the listener
    // on it is no longer needed.
    m_blockers.erase(std::remove_if(m_blockers.begin(), m_blockers.end(),
                                    [&](const auto& h) {
                                      return h.Get() == nullptr ||
                                             static_cast<PDNode*>(CharRefOf(h.Get())) == sender;
                                    }),
                     m_blockers.end());
    sender->DeregisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PPathDriver::ReleaseCharRef(POCharRef* ref) {
  if (ref == nullptr) {
    return;
  }
  for (const auto& handle : m_blockers) {
    if (handle.Get() != nullptr && CharRefOf(handle.Get()) == ref) {
      return;
    }
  }
  ref->DeregisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
}

void PPathDriver::ClearBlockers() {
  std::vector<PNodeHandle<PDNode>> blockers;
  // Emptied before the release, because ReleaseCharRef would otherwise find the nodes still listed
  // and keep listening.
  blockers.swap(m_blockers);
  for (const auto& handle : blockers) {
    ReleaseCharRef(CharRefOf(handle.Get()));
  }
}

void PPathDriver::HonkAtBlockers() {
  // Signals only after the previous state has lasted more than 5 seconds and while still rolling,
  // so stop-and-go traffic stays quiet.
  if (GetPreviousStateTime() <= 5.0f || m_vehicle == nullptr || m_vehicle->GetSpeed() <= 0.5f) {
    return;
  }
  auto* root = dynamic_cast<POCharRef*>(m_vehicle->GetCharRefRoot());
  if (root != nullptr && root->GetFadeAwayFactor() > 0.0f) {
    return;
  }
  for (const auto& handle : m_blockers) {
    PDNode* node = handle.Get();
    if (node == nullptr || !node->IsOfType(PPxActor::s_typeId)) {
      continue;
    }
    auto* actor = static_cast<PPxActor*>(node);
    auto* other = dynamic_cast<PPxVehicle*>(actor->GetVehicle());
    // A vehicle ahead that moves at least half as fast is not honked at: at an own speed of 10,
    // one at 4 is, one at 6 is not. Blockers that are no vehicle always count.
    if (other == nullptr || other->GetSpeed() < 0.5f * m_vehicle->GetSpeed()) {
      m_vehicle->PlayCarSignalEffect();
      return;
    }
  }
}

void PPathDriver::CheckBlockers() {
  if (m_blockedTime < kHonkAfter || m_vehicle == nullptr) {
    return;
  }
  for (const auto& handle : m_blockers) {
    PDNode* node = handle.Get();
    if (node == nullptr) {
      continue;
    }
    PCharacter* character = CharacterOf(node);
    POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
    if (charRef != nullptr && charRef->GetVisible() == 0) {
      continue;
    }
    PPxVehicle* other = VehicleOfCharacter(character);
    // Ordinary vehicles in the normal state are waited for in silence; wrecks and other obstacles
    // get the signal. Only a signal resets m_blockedTime, so without one the check is repeated in
    // the following steps.
    if (other == nullptr || other->GetStateIndex() != PPxVehicle::kNormal) {
      m_vehicle->PlayCarSignalEffect();
      m_blockedTime = 0.0f;
      return;
    }
  }
}

bool PPathDriver::TryChangePath() {
  const CurveEntry* current = EntryOf(m_path);
  if (m_swerveTimer > 0.0f || current == nullptr || m_vehicle == nullptr) {
    return false;
  }
  const PVec3 front = m_vehicle->GetFrontAxlePosition();
  const CurveEntry* best = nullptr;
  // A squared distance: curves more than about 6.3 units from the front axle are out of reach.
  float bestDistance = 40.0f;
  for (const CurveEntry& entry : m_curves) {
    float t = 0.0f;
    float d = 0.0f;
    if (&entry == current || !Nearest(entry, front, t, d) || d >= bestDistance) {
      continue;
    }
    const float length = entry.curve->GetLength();
    PVec3 ahead{0, 0, 0};
    entry.curve->GetWorldPointAtDistance(ahead, std::min(t * length + 2.0f, length));
    // Tests the point 2 units further along the candidate, or its end. If that lies behind the
    // vehicle, the path would lead backwards and is passed over.
    if (m_vehicle->WorldToLocalDirection(Sub(ahead, front)).z >= 0.0f) {
      best = &entry;
      bestDistance = d;
    }
  }
  // m_path changes only after the old path has let the vehicle go; on a refusal everything stays
  // as it was.
  if (best == nullptr || m_path->RemoveVehicle(m_vehicle, 0) == 0) {
    return false;
  }
  m_path = best->path;
  if (m_firstPath == nullptr) {
    m_firstPath = m_path;
  }
  m_path->AddVehicle(m_vehicle);
  float d = 0.0f;
  Nearest(*best, m_vehicle->GetLookAheadPoint(), m_pacing, d);
  m_lateralOffset = RandomFloat(-m_path->m_pathWidth * 0.5f, m_path->m_pathWidth * 0.5f);
  m_swerveTimer = kSwerveTime;
  return true;
}

// ---- states ----

void PPathDriver::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (m_vehicle == nullptr) {
    return;
  }
  const int state = GetStateIndex();
  const int previous = GetPreviousStateIndex();
  m_vehicle->SetParked(state == kParking ? 1 : 0);
  switch (state) {
    case kDriving:
      if (previous == kParking) {
        m_vehicle->PlayWheelieEffect();
      }
      if (m_vehicle->m_acceleration > 0.0f) {
        // Remembers the last throttle above 0, because blocking sets it to 0 and the return from
        // blocked needs a value to start with.
        m_savedAcceleration = m_vehicle->m_acceleration;
      }
      if (previous == kBlocked && m_vehicle->GetStateIndex() == PPxVehicle::kNormal) {
        m_vehicle->m_brakePedal = 0.0f;
        m_vehicle->UpdateBrakeTorque();
        m_vehicle->RestoreInitialControls();
        if (m_vehicle->m_acceleration == 0.0f) {
          m_vehicle->m_acceleration = m_savedAcceleration;
        }
      }
      break;
    case kParking:
      m_vehicle->m_acceleration = 0.0f;
      m_vehicle->m_brakePedal = 1.0f;
      m_vehicle->UpdateBrakeTorque();
      break;
    case kBlocked:
      // Tries to drive round debris before signalling; when another path is found, the blocked
      // handling below is skipped.
      if (m_swerveTimer <= 0.0f && AllBlockersAreDebris() && TryChangePath()) {
        SetStateIndex(kDriving);
        return;
      }
      HonkAtBlockers();
      m_blockedTime = kHonkAfter;
      CheckBlockers();
      break;
    default:
      break;
  }
  if (m_crashTrigger != nullptr) {
    m_crashTrigger->SetVisible(state != kParking ? 1 : 0);
  }
}

void PPathDriver::ResetPhysics() {
  if (m_vehicle == nullptr) {
    return;
  }
  if (m_vehicle->GetBody() != nullptr) {
    m_startPosition = m_vehicle->GetBody()->GetWorldPositionValue();
  }
  // A driver trigger may have taken the driver off the vehicle, so it takes its seat again before
  // the state is set.
  m_vehicle->SetDriver(this);
  SetStateIndex(m_vehicle->m_initialAcceleration > 0.0f ? kDriving : kParking);
  if (m_path != nullptr && m_path->ContainsVehicle(m_vehicle)) {
    m_path->RemoveVehicle(m_vehicle, 0);
  }
  // Without a path, the next UpdateVehicle searches for the nearest curve from wherever the
  // vehicle now stands, and joining it sets the pace anew.
  m_path = nullptr;
  ClearBlockers();
  m_pacingSpeed = 0.0f;
  m_swerveTimer = 0.0f;
}

void PPathDriver::FinalCleanup() {
  // Done before the base class cleans up, so that no char ref keeps this driver as a listener.
  ClearBlockers();
  PStateMachine::FinalCleanup();
}

PNode* PPathDriver::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }
