/*
 * Drives a character through a PhysX character controller. InitOnce finds an object that gives the
 * size and one that gives the place, then creates the controller; each physics frame builds a
 * velocity from damping, input and gravity, sweeps the controller along it and then updates the
 * position object. The controller's position is its centre while this class works with the
 * object's position, and m_verticalOffset converts between the two. Shape changes that cannot be
 * made during a step wait behind m_collisionDirty. Hits from the SDK and from the class's own
 * overlap probe both leave through ThrowHit.
 */
#include "physics/level/PPxController.h"

#include <cmath>
#include <cstdio>

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

namespace {

// Shapes past the twentieth would keep their old flags and filter data.
constexpr int kMaxFilteredShapes = 20;
constexpr int kControllerSurfaceType = 3;
// Bit 19 is 0x00080000, and taking it out of all ones leaves this value.
constexpr PxU32 kProbeMask = 0xFFF7FFFFu;  // every group but the controllers' 19
constexpr int kPlatformWithoutProbe = 4;
constexpr float kDegrees = 3.14159265f / 180.0f;

float Length(const PVec3& v) { return Vec3Length(v); }
PVec3 Sub(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Add(const PVec3& a, const PVec3& b) { return PVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
PVec3 Scale(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }

PObject* AsObject(PDNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PPxController) {
  using C = PPxController;
  // Step offset goes through the setter so that a live controller follows at once; the other rows
  // write plain fields.
  static void SetStepOffsetRow(C & c, float v) { c.SetStepOffset(v); }
  // Attribute indices in their enumerated order; script pairs in the order of the rows.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::m_shapeKind, &C::m_shapeKind>("PxControllerShape").Listed(2),
      Attr::Float<&C::m_damping, &C::m_damping>("Damping").Listed(3),
      Attr::Float<&C::m_maxVelocity, &C::m_maxVelocity>("MaxVelocity").Listed(4),
      Attr::Float<&C::m_minVelocity, &C::m_minVelocity>("MinVelocity").Listed(5),
      Attr::Float<&C::m_stepOffset, &SetStepOffsetRow>("StepOffset").Listed(6),
      Attr::Float<&C::m_slopeLimit, &C::m_slopeLimit>("SlopeLimit").Listed(7),
      Attr::Bool<&C::m_gravityEnabled, &C::m_gravityEnabled>("GravityEnabled").Listed(8),
      Attr::Float<&C::m_gravityMultiplier, &C::m_gravityMultiplier>("GravityMultipler").Listed(9),
      Attr::Bool<&C::m_pushOnContact, &C::m_pushOnContact>("PushOnContact").Listed(10),
      Attr::Bool<&C::m_hidden, &C::m_hidden>("Hidden").Listed(11),
      Script::Method<&C::m_shapeKind>("GetPxControllerShape"),
      Script::Action<&C::m_shapeKind>("SetPxControllerShape"),
      Script::Method<&C::m_damping>("GetDamping"),
      Script::Action<&C::m_damping>("SetDamping"),
      Script::Method<&C::m_maxVelocity>("GetMaxVelocity"),
      Script::Action<&C::m_maxVelocity>("SetMaxVelocity"),
      Script::Method<&C::m_minVelocity>("GetMinVelocity"),
      Script::Action<&C::m_minVelocity>("SetMinVelocity"),
      Script::Method<&C::m_gravityEnabled>("GetGravityEnabled"),
      Script::Action<&C::m_gravityEnabled>("SetGravityEnabled"),
      Script::Method<&C::m_stepOffset>("GetStepOffset"),
      Script::Action<&SetStepOffsetRow>("SetStepOffset"),
      Script::Method<&C::m_slopeLimit>("GetSlopeLimit"),
      Script::Action<&C::m_slopeLimit>("SetSlopeLimit"),
      Script::Method<&C::m_pushOnContact>("GetPushOnContact"),
      Script::Action<&C::m_pushOnContact>("SetPushOnContact"),
      Script::Method<&C::m_gravityMultiplier>("GetGravityMultipler"),
      Script::Action<&C::m_gravityMultiplier>("SetGravityMultipler"),
      Script::Method<&C::m_hidden>("GetHidden"),
      Script::Action<&C::m_hidden>("SetHidden"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxController", .rows = kRows, .chain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PPxController);

// ---- filter ----

PxSceneQueryHitType::Enum PPxControllerFilterCallback::preFilter(const PxFilterData&,
                                                                 PxShape* shape, PxU32&) {
  // A shape's query word 0 is tested as a set of group bits. A shape whose word is 0 belongs to no
  // group and is left out of the sweep.
  return shape != nullptr && (shape->getQueryFilterData().word0 & kBlockingGroups) != 0
             ? PxSceneQueryHitType::eTOUCH
             : PxSceneQueryHitType::eNONE;
}

PxSceneQueryHitType::Enum PPxControllerFilterCallback::postFilter(const PxFilterData&,
                                                                  const PxSweepHit&) {
  // FrameMovePhysics requests pre-filtering only, so there is nothing left to decide here.
  return PxSceneQueryHitType::eTOUCH;
}

// ---- creation ----

PPxController::PPxController() {
  AddState("PPxController::INACTIVE");
  AddState("PPxController::DYNAMIC");
}

PPxController::~PPxController() {
  // FinalCleanup clears the pointer, so this covers a node destroyed without that call.
  if (m_controller != nullptr) {
    m_controller->release();
    m_controller = nullptr;
  }
}

PLevelPhysics* PPxController::GetLevelPhysics() const { return GetCurrentLevelPhysics(); }

void PPxController::InitOnce(PDNode* group) {
  IPxStateMachine::InitOnce(group);
  PDNode* parent = GetParentGroup();
  if (parent == nullptr || !parent->IsOfType(PGroup::s_typeId)) {
    return;
  }
  // The size object is the one in the parent group that bears this node's own name.
  m_sizeObject = AsObject(static_cast<PGroup*>(parent)->GetObjectByName(GetName()));
  if (m_sizeObject == nullptr) {
    return;
  }
  // Done before the returns below, so the object is hidden even where no controller gets created.
  if (m_hidden != 0) {
    m_sizeObject->SetVisible(0);
  }
  POCharRef* charRef = parent->IsOfType(PCharacter::s_typeId)
                           ? static_cast<PCharacter*>(parent)->GetCharRef()
                           : nullptr;
  if (charRef != nullptr ? charRef->IsInScreenGroup() : parent->IsInScreenGroup()) {
    return;
  }
  // Only a PCharacter parent supplies a position object; with any other parent the node stops here
  // and has no controller.
  m_positionObject = charRef;
  if (m_positionObject == nullptr || !GetSettings()->GetEnablePhysics()) {
    return;
  }
  CreateController();
  // The node takes part in the post-physics pass only while the position object is visible; the
  // listener registered below lets OnEvent keep that in step.
  if (m_positionObject->GetVisible() != 0) {
    static_cast<PGroup*>(parent)->AddPostPhysicsNode(this);
  }
  m_positionObject->RegisterEventIdListener(eObjectEvent::eVisibilityChanged, this);
  SetStateIndex(kInactive);
}

void PPxController::CreateController() {
  PLevelPhysics* level = GetLevelPhysics();
  // Any other shape kind leaves the node without a controller, which the other methods have to
  // tolerate. Both objects must be set before this call.
  if (level == nullptr || (m_shapeKind != kCapsule && m_shapeKind != kBox)) {
    return;
  }
  PxCapsuleControllerDesc capsule;
  PxBoxControllerDesc box;
  PxControllerDesc* desc = nullptr;
  if (m_shapeKind == kCapsule) {
    const PBoundingBox* local = m_sizeObject->GetLocalBoundingBox();
    const PVec3 e = Sub(local->GetMax(), local->GetMin());
    // Half the average of the two widths. For bounds of 0.6 x 1.8 x 0.6 this is 1.2 * 0.25 = 0.3.
    const float r = (e.z + e.x) * 0.25f;
    capsule.radius = r;
    // PhysX counts only the straight part between the two half spheres as height: 1.8 - 0.6 = 1.2
    // in the same example. Bounds no taller than they are wide would make it zero or negative.
    capsule.height = e.y - 2.0f * r;
    capsule.contactOffset = 0.01f;
    // Half the full height plus the contact offset, 0.9 + 0.01 = 0.91 in the example, lifts the
    // centre so that the capsule starts just clear of the ground.
    m_verticalOffset = e.y * 0.5f + 0.01f;
    m_horizontalRadius = r;
    desc = &capsule;
  } else {
    const PBoundingBox* world = m_sizeObject->GetWorldBoundingBox();
    const PVec3 e = Sub(world->GetMax(), world->GetMin());
    box.halfHeight = e.y * 0.5f;
    // The side extent runs along z and the forward extent along x.
    box.halfSideExtent = e.z * 0.5f;
    box.halfForwardExtent = e.x * 0.5f;
    m_verticalOffset = world->GetCentre().y;
    m_horizontalRadius = (box.halfForwardExtent + box.halfSideExtent) * 0.5f;
    desc = &box;
  }
  const PVec3 at = m_positionObject->GetWorldPositionValue();
  // The sum is made in double, the precision of PxExtendedVec3, so a far-off position loses less.
  desc->position = PxExtendedVec3(at.x, double(at.y) + m_verticalOffset, at.z);
  desc->stepOffset = m_stepOffset;
  // The SDK expects the cosine of the steepest walkable angle, so 60 degrees becomes 0.5 and a
  // larger angle gives a smaller number.
  desc->slopeLimit = std::cos(m_slopeLimit * kDegrees);
  desc->userData = this;
  desc->callback = this;
  PPxMaterialParams* material = level->GetMaterialParams(kControllerSurfaceType);
  desc->material = material != nullptr ? material->CreateMaterial(*level) : nullptr;
  // A controller cannot be created without a material, so an absent table entry or a failed
  // creation falls back to middling friction and restitution.
  if (desc->material == nullptr) {
    desc->material = level->GetMaterial(0.5f, 0.5f, 0.5f);
  }
  m_controller = level->CreateController(*desc);
  if (m_controller == nullptr) {
    return;
  }
  PxRigidDynamic* actor = m_controller->getActor();
  // The SDK keeps the pointer given to setName and does not copy the text, so the string lives in
  // a member as long as the actor may use it.
  m_actorName.Format("%s_%s", m_positionObject->GetName(), GetName());
  actor->setName(m_actorName.c_str());
  actor->userData = this;
  level->AddActor(*actor);
  ApplyCollisionFilter();
  // Controllers do not block one another during a move.
  m_controller->setInteraction(PxCCTInteractionMode::eEXCLUDE);
  m_controller->setStepOffset(m_stepOffset);
}

void PPxController::ApplyCollisionFilter() {
  if (m_controller == nullptr || m_controller->getActor() == nullptr) {
    return;
  }
  PLevelPhysics* level = GetLevelPhysics();
  if (level != nullptr && !level->CanModifyScene()) {
    // The shapes cannot be changed during a step; FrameMovePhysics sees the flag and tries again.
    m_collisionDirty = true;
    return;
  }
  PxShape* shapes[kMaxFilteredShapes];
  const PxU32 count = m_controller->getActor()->getShapes(shapes, kMaxFilteredShapes);
  for (PxU32 i = 0; i < count; ++i) {
    const PxGeometryType::Enum type = shapes[i]->getGeometryType();
    if (type == PxGeometryType::ePLANE || type == PxGeometryType::eTRIANGLEMESH) {
      // Planes and triangle meshes are kept out of the simulation, and their query flag and filter
      // data stay as they were.
      shapes[i]->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
      continue;
    }
    shapes[i]->setFlag(PxShapeFlag::eSIMULATION_SHAPE, m_collisionEnabled);
    shapes[i]->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, m_collisionEnabled);
    // The simulation word holds the group as a number, as the filter shader expects. Words 1 and 2
    // stay zero: no notifications of its own and no part in hit effects.
    shapes[i]->setSimulationFilterData(PxFilterData(PxU32(m_collisionGroup), 0, 0, 0));
    // The query word holds the group as a bit: group 19 becomes 0x00080000, the very bit
    // kProbeMask leaves out. The mask keeps the shift below 32.
    shapes[i]->setQueryFilterData(PxFilterData(1u << (m_collisionGroup & 31), 0, 0, 0));
  }
}

void PPxController::FinalCleanup() {
  if (m_sizeObject != nullptr) {
    if (PDNode* parent = GetParentGroup();
        parent != nullptr && parent->IsOfType(PGroup::s_typeId)) {
      static_cast<PGroup*>(parent)->RemovePostPhysicsNode(this);
    }
  }
  if (m_positionObject != nullptr) {
    // Must come before the pointer is dropped, or the object would go on listing this node as a
    // listener.
    m_positionObject->DeregisterEventIdListener(eObjectEvent::eVisibilityChanged, this);
    m_positionObject = nullptr;
  }
  if (m_controller != nullptr) {
    PLevelPhysics* level = GetLevelPhysics();
    // Taking the actor out of the controller lets the level release it in its own way. Without a
    // level the actor stays with the controller and goes with it.
    if (PxRigidDynamic* actor = level != nullptr ? m_controller->takeActor() : nullptr) {
      // Reports that still name the actor then find no node instead of one being torn down.
      actor->userData = nullptr;
      level->ReleaseActor(actor);
    }
    m_controller->release();
    m_controller = nullptr;
  }
  m_sizeObject = nullptr;
  IPxStateMachine::FinalCleanup();
}

void PPxController::ResetPhysics() {
  if (m_hidden != 0 && m_sizeObject != nullptr) {
    m_sizeObject->SetVisible(0);
  }
}

// ---- settings ----

void PPxController::SetStepOffset(float offset) {
  m_stepOffset = offset;
  if (m_controller != nullptr) {
    m_controller->setStepOffset(offset);
  }
}

void PPxController::SetCollisionEnabled(bool enabled) {
  if (enabled != m_collisionEnabled) {
    m_collisionEnabled = enabled;
    // Only marks the change, so this may be called during a step; SetCollisionGroup tries to apply
    // its change at once.
    m_collisionDirty = true;
  }
}

void PPxController::SetCollisionGroup(int group) {
  m_collisionGroup = group;
  ApplyCollisionFilter();
}

void PPxController::SetInputVelocity(float x, float y, float z) {
  m_inputVelocity = PVec3{x, y, z};
  // Any non-zero input starts an inactive controller; zero input does not stop a running one.
  if (!IsDynamic() && (x != 0.0f || y != 0.0f || z != 0.0f)) {
    SetStateIndex(kDynamic);
  }
}

bool PPxController::IsDriven() const {
  return m_inputVelocity.x != 0.0f || m_inputVelocity.y != 0.0f || m_inputVelocity.z != 0.0f;
}

PVec3 PPxController::GetObjectPosition() const {
  if (m_controller == nullptr) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  const PxExtendedVec3& p = m_controller->getPosition();
  // Takes off the offset that CreateController added, giving the place of the object and not the
  // controller's centre.
  return PVec3{float(p.x), float(p.y) - m_verticalOffset, float(p.z)};
}

PVec3 PPxController::SyncToPositionObject() {
  if (m_controller == nullptr || m_positionObject == nullptr) {
    return GetObjectPosition();
  }
  const PMatrix& world = m_positionObject->GetWorldMatrix();
  const PVec3 at = world.GetPos();
  PQuat q;
  QuatFromMatrix(q, world);
  // A pose needs a unit quaternion, and one derived from a matrix can be slightly off.
  const PxTransform pose(PxVec3(at.x, at.y, at.z), PxQuat(q.x, q.y, q.z, q.w).getNormalized());
  PLevelPhysics* level = GetLevelPhysics();
  // The actor's pose is only set between steps; during one its target takes the place.
  const bool now = level == nullptr || level->CanModifyScene();
  PxRigidDynamic* actor = now ? m_controller->getActor() : nullptr;
  if (actor != nullptr) {
    actor->setGlobalPose(pose, true);
  }
  m_controller->setPosition(PxExtendedVec3(at.x, double(at.y) + m_verticalOffset, at.z), now);
  if (actor != nullptr) {
    // setPosition moves the actor too, so the pose with its rotation is written once more.
    actor->setGlobalPose(pose, true);
  }
  // Keeps the jump from being measured as speed: 10 units in a frame of 0.02 s would otherwise
  // read as 500 per second.
  m_previousPosition = at;
  const PxExtendedVec3& p = m_controller->getPosition();
  return PVec3{float(p.x), float(p.y), float(p.z)};
}

// ---- movement ----

void PPxController::FrameMovePhysics(float dt) {
  if (m_collisionDirty) {
    // Cleared before the call because ApplyCollisionFilter sets the flag again when the scene is
    // still locked; the other order would lose the request.
    m_collisionDirty = false;
    ApplyCollisionFilter();
  }
  if (IsMoving() == 0 || m_controller == nullptr) {
    m_retreatVelocity = PVec3{0.0f, 0.0f, 0.0f};
    return;
  }
  const PVec3 position = GetObjectPosition();
  // The way really covered since the last frame, so a wall that stopped the sweep shows up here.
  const PVec3 measured = Sub(position, m_previousPosition);
  if (dt > 0.0f) {
    // When measuring, the real speed replaces the wanted one, and speed lost against an obstacle
    // does not build up. The first frame has no earlier position to compare with.
    if (m_hasPrevious && m_measureVelocity) {
      m_velocity = Scale(measured, 1.0f / dt);
    }
    // The velocity that would undo the last move within one frame; it needs the old
    // m_previousPosition, which is overwritten below.
    m_retreatVelocity = Scale(Sub(m_previousPosition, position), 1.0f / dt);
  } else {
    // No time passed: nothing to measure a velocity from.
    m_retreatVelocity = PVec3{0.0f, 0.0f, 0.0f};
  }
  m_previousPosition = position;
  // Damping is the share of speed left after one second, whatever the frame rate: 0.25 over half a
  // second leaves 0.5, and two steps of a quarter second leave the same.
  m_velocity = Scale(m_velocity, std::pow(m_damping, dt));
  // Input acts as an acceleration: 10 over 0.02 s adds 0.2 to the velocity.
  m_velocity = Add(m_velocity, Scale(m_inputVelocity, dt));
  const float speed = Length(m_velocity);
  if (speed > m_maxVelocity && speed > 0.0f) {
    // Scaling the whole vector keeps its direction. The test for a positive speed guards the
    // division when the maximum is negative.
    m_velocity = Scale(m_velocity, m_maxVelocity / speed);
  }
  const bool noInput = !IsDriven();
  // Without input, slow drift is brought to a full stop instead of fading out endlessly.
  if (Length(m_velocity) < m_minVelocity && noInput && m_hasPrevious) {
    m_velocity = PVec3{0.0f, 0.0f, 0.0f};
  }
  // The shortest travel the sweep still carries out. With input it is zero, so that even a very
  // slow start moves the controller.
  float minDistance = noInput && m_hasPrevious ? m_minVelocity : 0.0f;
  // Gravity comes after the speed limits, so neither the maximum nor the stop at low speed applies
  // to it.
  if (m_gravityEnabled != 0) {
    PLevelPhysics* level = GetLevelPhysics();
    const PxVec3 g = level != nullptr ? level->GetGravity() : PxVec3(0.0f, -9.81f, 0.0f);
    m_velocity = Add(m_velocity, Scale(PVec3{g.x, g.y, g.z}, m_gravityMultiplier));
  }
  // A mask component of 0 holds the controller on that axis while m_velocity keeps its value.
  const PVec3 displacement{m_movementMask.x * m_velocity.x * dt,
                           m_movementMask.y * m_velocity.y * dt,
                           m_movementMask.z * m_velocity.z * dt};
  if (m_hasPrevious && m_measureVelocity && std::fabs(measured.y) > 0.001f) {
    // After vertical movement the limit drops to this frame's vertical step, so a short fall is
    // not swallowed: with a limit of 0.1 and a step of -0.04 it becomes 0.04.
    minDistance = std::fmin(minDistance, std::fabs(displacement.y));
  }
  const bool moves = displacement.x != 0.0f || displacement.y != 0.0f || displacement.z != 0.0f;
  // A negative m_minVelocity makes minDistance negative when there is no input, and then no move
  // takes place.
  if (m_controller->userData == this && minDistance >= 0.0f && moves) {
    PxControllerFilters filters;
    filters.filterCallback = &m_filter;
    // Without ePREFILTER the SDK would not ask m_filter, and every static and dynamic shape would
    // count.
    filters.filterFlags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC |
                          PxSceneQueryFilterFlag::ePREFILTER;
    m_controller->move(PxVec3(displacement.x, displacement.y, displacement.z), minDistance, dt,
                       filters);
  }
  m_hasPrevious = true;
  if (m_positionObject != nullptr) {
    // Comes after the move, so the object sees the controller's new position; the zero says that
    // no time passes for it.
    m_positionObject->FrameMovePhysics(0.0f);
  }
}

void PPxController::OnStateChanged() {
  // Only the change from rest to movement resets the motion; a change between two moving states
  // keeps the speed.
  if (IsMoving() != 0 && WasMoving() == 0) {
    m_inputVelocity = PVec3{0.0f, 0.0f, 0.0f};
    m_velocity = m_startVelocity;
    // The first frame must not measure from a position left over from an earlier run.
    m_hasPrevious = false;
  }
  if (IsMoving() != 0) {
    // The probe costs a scene query each frame, so it runs only when something listens for its
    // events. The choice is made at a state change; a listener added later counts from the next
    // one.
    m_probeContacts =
        m_pushOnContact == 0 && (HasEventIdListeners(ePhysicsEvent::eControllerHitShape) ||
                                 HasEventIdListeners(ePhysicsEvent::eControllerHitController));
  }
  IPxStateMachine::OnStateChanged();
}

// ---- contacts ----

void PPxController::ThrowHit(int eventId, PDNode* other) {
  // The record lives on the stack, so listeners must not keep its address. The other node may be
  // null.
  PPxParams record;
  record.Clear();
  record.SetNodes(this, other);
  ThrowEventId(ePhysicsEvent::kGroupId, eventId, this, &record);
}

void PPxController::onShapeHit(const PxControllerShapeHit& hit) {
  if (hit.shape == nullptr) {
    return;
  }
  // An actor without user data still throws the event, with a null second node.
  ThrowHit(ePhysicsEvent::eControllerHitShape,
           static_cast<PDNode*>(hit.shape->getActor().userData));
}

void PPxController::onControllerHit(const PxControllersHit& hit) {
  PxRigidDynamic* actor = hit.other != nullptr ? hit.other->getActor() : nullptr;
  ThrowHit(ePhysicsEvent::eControllerHitController,
           actor != nullptr ? static_cast<PDNode*>(actor->userData) : nullptr);
}

void PPxController::FrameMove(float dt) {
  IPxStateMachine::FrameMove(dt);
  if (GetSettings()->GetGamePause() != 0 ||
      GetSettings()->GetPlatformTarget() == kPlatformWithoutProbe) {
    return;
  }
  if (m_probeContacts) {
    ProbeContacts();
  }
}

void PPxController::ProbeContacts() {
  PxRigidDynamic* actor = m_controller != nullptr ? m_controller->getActor() : nullptr;
  PxScene* scene = actor != nullptr ? actor->getScene() : nullptr;
  if (scene == nullptr || actor->getNbShapes() == 0) {
    return;
  }
  PxShape* first = nullptr;
  // Only the first shape is probed, though the actor may have more.
  actor->getShapes(&first, 1);
  PxCapsuleGeometry capsule;
  // Combines the actor's pose with the shape's offset inside it to place the probe in the world.
  const PxTransform pose = actor->getGlobalPose() * first->getLocalPose();
  PxShape* hit = nullptr;
  const PxSceneQueryFilterData filter(
      PxFilterData(kProbeMask, 0, 0, 0),
      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PxI32 found = 0;
  if (first->getCapsuleGeometry(capsule)) {
    found = scene->overlapMultiple(capsule, pose, &hit, 1, filter);
  } else {
    // Anything but a capsule is probed with a tiny sphere at the shape's centre, so only something
    // covering that point is found.
    found = scene->overlapMultiple(PxSphereGeometry(0.001f), pose, &hit, 1, filter);
  }
  // There is room for one hit. PhysX answers a full buffer with a negative count while the slot is
  // filled, so only zero means nothing was found.
  if (found == 0 || hit == nullptr) {
    return;
  }
  auto* node = static_cast<PNode*>(hit->getActor().userData);
  if (node == nullptr) {
    return;
  }
  // Hits on nodes of other types are dropped, unlike those from the SDK callbacks, which are
  // passed on whatever their type.
  if (node->IsOfType(PPxActor::s_typeId)) {
    ThrowHit(ePhysicsEvent::eControllerHitShape, static_cast<PDNode*>(node));
  } else if (node->IsOfType(s_typeId)) {
    ThrowHit(ePhysicsEvent::eControllerHitController, static_cast<PDNode*>(node));
  }
}

int PPxController::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The sender is compared as well, so a visibility change of some other object goes on to the
  // base class.
  if (eventId == eObjectEvent::eVisibilityChanged && sender == m_positionObject &&
      m_positionObject != nullptr) {
    PDNode* parent = GetParentGroup();
    if (parent != nullptr && parent->IsOfType(PGroup::s_typeId)) {
      auto* group = static_cast<PGroup*>(parent);
      if (m_positionObject->GetVisible() != 0) {
        group->AddPostPhysicsNode(this);
      } else {
        group->RemovePostPhysicsNode(this);
      }
    }
    return 1;
  }
  return IPxStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

PNode* PPxController::Clone(PNode* target) {
  // The controller and the two objects are not copied: the clone gets its own in InitOnce, and a
  // shared controller would be released twice.
  return CloneWithValues(*this, target, [](PPxController& from, PPxController& to) {
    to.m_shapeKind = from.m_shapeKind;
    to.m_damping = from.m_damping;
    to.m_maxVelocity = from.m_maxVelocity;
    // Through the setter, so that a target which already has a controller takes the value over
    // too.
    to.SetStepOffset(from.m_stepOffset);
    to.m_hasPrevious = from.m_hasPrevious;
    to.m_measureVelocity = from.m_measureVelocity;
    to.m_gravityEnabled = from.m_gravityEnabled;
    to.m_horizontalRadius = from.m_horizontalRadius;
    to.m_collisionEnabled = from.m_collisionEnabled;
    to.m_minVelocity = from.m_minVelocity;
    to.m_pushOnContact = from.m_pushOnContact;
    to.m_gravityMultiplier = from.m_gravityMultiplier;
    to.m_hidden = from.m_hidden;
  });
}
