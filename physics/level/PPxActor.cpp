/*
 * Ties a scene object to a PhysX rigid body built from its own shape and those of its child
 * objects. CreateActor builds the body during initialisation; later setters store a value, then
 * apply it at once if the level physics allows scene changes, or queue the actor with its
 * character until ApplyDeferredChanges runs. Kinematic and trigger actors push their node's pose
 * to the body, while a simulated body's pose can be written back to the object that follows it.
 * The touch force threshold and the remaining joints together give the health that contacts and
 * lost joints reduce.
 */
#include "physics/level/PPxActor.h"

#include <cmath>
#include <cstring>

#include "core/PRandom.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeFactory.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PRouteEvent.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "platform/px/PxPhysics.h"
#include "render/rw/RpUserDataArray.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"

namespace {

// Contact damage lowers a threshold to this value and no further. GetHealth reads it as 0, yet
// tests for a threshold above 0 still pass.
constexpr float kThresholdFloor = 0.000001f;
// The two marks for word3 of the query filter share no bits, so a query can test for either one.
constexpr int kDrivable = int(0xFFFF0000u);
constexpr int kNonDrivable = 0x0000FFFF;
// A shape is marked drivable when its collision group collides with this one.
constexpr int kVehicleGroup = 9;
// Size of the stack buffer in SetShapesSimulation, which reads at most this many shapes of a body.
constexpr int kMaxSimulationShapes = 20;
constexpr float kDebugPointSize = 0.1f;  // the marker of an awake body, in metres

// Copies the components as they are, so the rotation must already be a unit quaternion, as PhysX
// requires of a pose.
PxTransform ToPx(const PVec3& position, const PQuat& rotation) {
  return PxTransform(PxVec3(position.x, position.y, position.z),
                     PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
}

// The rotation of a matrix as a unit quaternion (any sign).
PQuat UnitRotation(const PMatrix& matrix) {
  // The scale is divided out of a copy, row by row, because a scaled matrix would give a wrong
  // quaternion: a row of (0, 2, 0) has length 2 and becomes (0, 1, 0). A row of zeros is left
  // alone to avoid dividing by 0.
  PMatrix axes = matrix;
  for (int row = 0; row < 3; ++row) {
    float* r = &axes.m[row * 4];
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0f) {
      r[0] /= length;
      r[1] /= length;
      r[2] /= length;
    }
  }
  PQuat q;
  QuatFromMatrix(q, axes);
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (length > 0.0f) {
    q = PQuat{q.x / length, q.y / length, q.z / length, q.w / length};
  } else {
    // A quaternion of length 0 cannot be normalised, so the identity stands in for it.
    q = PQuat{0.0f, 0.0f, 0.0f, 1.0f};
  }
  return q;
}

// With no current level the answer is false, so CreateActor goes on to its own check for level
// physics.
bool ActorInMainLevel() {
  PLevel* level = GetCurrentLevel();
  return level != nullptr && std::strcmp(level->GetName(), "main") == 0;
}

}  // namespace

// Each row ties an attribute or script name to a way of reading and a way of writing. Where a
// write needs more than storing the value, the row names one of the functions below, which also
// schedules an update or calls the actor's own setter.
PNODE_DESCRIPTION(PPxActor) {
  using C = PPxActor;
  static int Sleep(C & c) { return c.GetSleep(); }
  static void SetSleepRow(C & c, int v) { c.SetSleep(v); }
  static int Kinematic(C & c) { return c.GetKinematic(); }
  static void SetKinematicRow(C & c, int v) { c.SetKinematic(v); }
  // The attribute reads the stored flag, while the script method GetStatic uses ActorStatic and so
  // sees the value the editor may override.
  static int Static(C & c) { return c.PObject::GetStatic(); }
  static int ActorStatic(C & c) { return c.GetStatic(); }
  static void SetStaticRow(C & c, int v) { c.SetStatic(v); }
  static int TransformCharRef(C & c) { return c.m_transformCharRef; }
  static void SetTransformCharRefRow(C & c, int v) { c.SetTransformCharRef(v); }
  static int Hidden(C & c) { return c.m_hidden; }
  static void SetHiddenRow(C & c, int v) { c.SetHidden(v); }
  template <auto Member>
  static void Scheduled(C & c, float v) {
    // Writing the value already held schedules nothing, which spares the body a full pass of
    // flags, mass and filters.
    if (c.*Member != v) {
      c.*Member = v;
      c.ScheduleUpdate();
    }
  }
  template <auto Member>
  static void ScheduledBool(C & c, int v) {
    // Any non-zero input is stored as 1, so writing 2 over a stored 1 counts as no change.
    const int value = v != 0 ? 1 : 0;
    if (c.*Member != value) {
      c.*Member = value;
      c.ScheduleUpdate();
    }
  }
  // Friction and restitution take the material path, which rewrites three coefficients and leaves
  // mass, flags and filters alone.
  template <auto Member>
  static void MaterialValue(C & c, float v) {
    if (c.*Member != v) {
      c.*Member = v;
      c.ScheduleMaterialUpdate();
    }
  }
  // The true makes the new group replace the groups of the actor's shapes as well.
  static void SetGroupRow(C & c, int v) { c.SetGroup(v, true); }
  static float Threshold(C & c) { return c.m_touchForceThreshold; }
  static void SetThresholdRow(C & c, float v) { c.SetTouchForceThreshold(v); }
  // Unlike the checked setters above, this schedules an update even when the value stays the same.
  static void SetSkinWidthRow(C & c, float v) {
    c.m_skinWidth = v;
    c.ScheduleUpdate();
  }
  // Zero and Ignore let a name be read and written without effect: SleepDamping reads as 0, and
  // writes to it or to Density are dropped.
  static float Zero(C&) { return 0.0f; }
  static void Ignore(C&, float) {}
  static void SetCMassRow(C & c, PVec3 v) { c.SetCMassOffset(v); }
  static const char* DamageType(C & c) { return c.GetDamageTypeName(); }
  static void SetDamageTypeRow(C & c, const char* v) { c.SetDamageType(v); }
  // The own shape's values; without a PPxShape as own shape: 0, and sets do nothing.
  static int ShapeKind(C & c) {
    return c.GetOwnShape() != nullptr ? c.GetOwnShape()->GetKind() : 0;
  }
  static void SetShapeKind(C & c, int v) {
    if (PPxShape* shape = c.GetOwnShape()) {
      shape->SetKind(v);
    }
  }
  static int Collect(C & c) {
    return c.GetOwnShape() != nullptr ? c.GetOwnShape()->GetCollectShapes() : 0;
  }
  static void SetCollect(C & c, int v) {
    if (PPxShape* shape = c.GetOwnShape()) {
      shape->SetCollectShapes(v);
    }
  }
  static float Mass(C & c) {
    return c.GetOwnShape() != nullptr ? c.GetOwnShape()->GetMass() : 0.0f;
  }
  static void SetMass(C & c, float v) {
    if (PPxShape* shape = c.GetOwnShape()) {
      shape->SetMass(v);
    }
  }
  static float Density(C & c) {
    return c.GetOwnShape() != nullptr ? c.GetOwnShape()->GetDensity() : 0.0f;
  }
  static float Initial(C & c) { return c.m_initialTouchForceThreshold; }
  static void SetInitial(C & c, float v) { c.SetInitialTouchForceThreshold(v); }

  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::m_surfaceType, &C::m_surfaceType>("PxSurfaceType").Listed(0),
      Attr::Bool<&TransformCharRef, &SetTransformCharRefRow>("TransformCharRef").Listed(1),
      Attr::Bool<&C::m_gravityEnabled, &ScheduledBool<&C::m_gravityEnabled>>("GravityEnabled")
          .Listed(2),
      Attr::Bool<&C::m_collisionEnabled, &ScheduledBool<&C::m_collisionEnabled>>("CollisionEnabled")
          .Listed(3),
      Attr::Bool<&C::m_triggerShape, &C::m_triggerShape>("TriggerShape").Listed(4),
      Attr::Bool<&Sleep, &SetSleepRow>("Sleep").Listed(5),
      Attr::Bool<&C::m_freezeAll, &C::m_freezeAll>("FreezeAll").Listed(6),
      Attr::Bool<&Kinematic, &SetKinematicRow>("Kinematic").Listed(7),
      Attr::Bool<&C::m_triggerReactsToStatic, &C::m_triggerReactsToStatic>("TriggerReactsToStatic")
          .Listed(8),
      Attr::Bool<&Static, &SetStaticRow>("Static").Listed(9),
      Attr::Bool<&Hidden, &SetHiddenRow>("Hidden").Listed(10),
      Attr::Float<&C::m_massTotal, &Scheduled<&C::m_massTotal>>("MassTotal").Listed(11),
      Attr::Float<&C::m_densityFactor, &Scheduled<&C::m_densityFactor>>("DensityFactor").Listed(12),
      Attr::Float<&C::m_linearDamping, &Scheduled<&C::m_linearDamping>>("LinearDamping").Listed(13),
      Attr::Float<&C::m_angularDamping, &Scheduled<&C::m_angularDamping>>("AngularDamping")
          .Listed(14),
      Attr::Int<&C::m_group, &SetGroupRow>("Group").Listed(15),
      Attr::Float<&C::m_restitution, &MaterialValue<&C::m_restitution>>("Restitution").Listed(16),
      Attr::Float<&C::m_staticFriction, &MaterialValue<&C::m_staticFriction>>("StaticFriction")
          .Listed(17),
      Attr::Float<&C::m_dynamicFriction, &MaterialValue<&C::m_dynamicFriction>>("DynamicFriction")
          .Listed(18),
      Attr::Float<&Threshold, &SetThresholdRow>("TouchForceThreshold").Listed(19),
      Attr::Float<&C::m_maxTouchForcePerContact, &C::m_maxTouchForcePerContact>(
          "MaxTouchForcePerContact")
          .Listed(20),
      Attr::Float<&C::m_skinWidth, &SetSkinWidthRow>("SkinWidth").Listed(21),
      Attr::Float<&C::m_sleepEnergyThreshold, &C::m_sleepEnergyThreshold>("SleepEnergyThreshold")
          .Listed(22),
      Attr::Float<&Zero, &Ignore>("SleepDamping").Listed(23),
      Attr::Vec3<&C::m_cmassOffset, &SetCMassRow>("CMassOffset").Listed(24),
      Attr::Bool<&C::m_playCollisionSound, &C::m_playCollisionSound>("PlayCollisionSound")
          .Listed(25),
      Attr::String<&DamageType, &SetDamageTypeRow>("DamageType").Listed(26),
      Attr::Int<&ShapeKind, &SetShapeKind>("PxShape"),
      Attr::Bool<&Collect, &SetCollect>("CollectShapes"),
      Attr::Float<&Mass, &SetMass>("Mass"),
      Attr::Float<&Density, &Ignore>("Density"),
      Attr::Float<&Initial, &SetInitial>("InitialTouchForceThreshold"),
      // Script methods.
      Script::Method<&ShapeKind>("GetPxShape"),
      Script::Action<&SetShapeKind>("SetPxShape"),
      Script::Method<&C::m_gravityEnabled>("GetGravityEnabled"),
      Script::Action<&C::SetGravityEnabled>("SetGravityEnabled"),
      Script::Action<&C::SetCMassOffset>("SetCMassOffset"),
      Script::Method<&C::m_cmassOffset>("GetCMassOffset"),
      Script::Method<&C::m_collisionEnabled>("GetCollisionEnabled"),
      Script::Action<&ScheduledBool<&C::m_collisionEnabled>>("SetCollisionEnabled"),
      Script::Method<&C::m_triggerShape>("GetTriggerShape"),
      Script::Action<&C::m_triggerShape>("SetTriggerShape"),
      Script::Method<&C::GetSleep>("GetSleep"),
      Script::Action<&C::SetSleep>("SetSleep"),
      Script::Action<&C::ForceSleep>("ForceSleep"),
      Script::Method<&TransformCharRef>("GetTransformCharRef"),
      Script::Action<&SetTransformCharRefRow>("SetTransformCharRef"),
      Script::Method<&C::m_linearDamping>("GetLinearDamping"),
      Script::Action<&Scheduled<&C::m_linearDamping>>("SetLinearDamping"),
      Script::Method<&C::m_angularDamping>("GetAngularDamping"),
      Script::Action<&Scheduled<&C::m_angularDamping>>("SetAngularDamping"),
      Script::Method<&Mass>("GetMass"),
      Script::Action<&SetMass>("SetMass"),
      Script::Method<&Density>("GetDensity"),
      Script::Action<&Ignore>("SetDensity"),
      Script::Method<&C::m_massTotal>("GetMassTotal"),
      Script::Action<&Scheduled<&C::m_massTotal>>("SetMassTotal"),
      Script::Method<&C::m_densityFactor>("GetDensityFactor"),
      Script::Action<&Scheduled<&C::m_densityFactor>>("SetDensityFactor"),
      Script::Method<&C::m_group>("GetGroup"),
      Script::Action<&SetGroupRow>("SetGroup"),
      Script::Method<&C::m_initialMass>("GetInitialMass"),
      Script::Method<&C::m_freezeAll>("GetFreezeAll"),
      Script::Action<&C::m_freezeAll>("SetFreezeAll"),
      Script::Method<&Kinematic>("GetKinematic"),
      Script::Action<&SetKinematicRow>("SetKinematic"),
      Script::Method<&C::m_triggerReactsToStatic>("GetTriggerReactsToStatic"),
      Script::Action<&C::m_triggerReactsToStatic>("SetTriggerReactsToStatic"),
      Script::Method<&Hidden>("GetHidden"),
      Script::Action<&SetHiddenRow>("SetHidden"),
      Script::Method<&Collect>("GetCollectShapes"),
      Script::Action<&SetCollect>("SetCollectShapes"),
      Script::Method<&C::m_staticFriction>("GetStaticFriction"),
      Script::Action<&MaterialValue<&C::m_staticFriction>>("SetStaticFriction"),
      Script::Method<&C::m_dynamicFriction>("GetDynamicFriction"),
      Script::Action<&MaterialValue<&C::m_dynamicFriction>>("SetDynamicFriction"),
      Script::Method<&C::m_restitution>("GetRestitution"),
      Script::Action<&MaterialValue<&C::m_restitution>>("SetRestitution"),
      Script::Action<&SetThresholdRow>("SetTouchForceThreshold"),
      Script::Method<&Threshold>("GetTouchForceThreshold"),
      Script::Action<&C::m_maxTouchForcePerContact>("SetMaxTouchForcePerContact"),
      Script::Method<&C::m_maxTouchForcePerContact>("GetMaxTouchForcePerContact"),
      Script::Action<&SetInitial>("SetInitialTouchForceThreshold"),
      Script::Method<&Initial>("GetInitialTouchForceThreshold"),
      Script::Action<&SetSkinWidthRow>("SetSkinWidth"),
      Script::Method<&C::m_skinWidth>("GetSkinWidth"),
      Script::Method<&C::m_sleepEnergyThreshold>("GetSleepEnergyThreshold"),
      Script::Action<&C::m_sleepEnergyThreshold>("SetSleepEnergyThreshold"),
      Script::Method<&Zero>("GetSleepDamping"),
      Script::Action<&Ignore>("SetSleepDamping"),
      Script::Method<&C::m_playCollisionSound>("GetPlayCollisionSound"),
      Script::Action<&C::m_playCollisionSound>("SetPlayCollisionSound"),
      Script::Method<&C::m_surfaceType>("GetPxSurfaceType"),
      Script::Action<&C::m_surfaceType>("SetPxSurfaceType"),
      Script::Method<&DamageType>("GetDamageType"),
      Script::Action<&SetDamageTypeRow>("SetDamageType"),
      Script::Action<&C::m_initialPosition>("SetInitialPosition"),
      Script::Method<&C::m_initialPosition>("GetInitialPosition"),
      Script::Action<&C::m_initialQuaternion>("SetInitialQuaternion"),
      Script::Method<&C::m_initialQuaternion>("GetInitialQuaternion"),
      Script::Method<&ActorStatic>("GetStatic"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxActor", .rows = kRows, .chain = kChainTo<PObject>};
};
PNODE_DEFINE(PPxActor);

// ---- lookups ----

PCharacter* PPxActor::GetCharacter() const {
  // The cast is needed because the parent lookup is not const. The result is null when the parent
  // is missing or is another kind of group, so callers have to test it.
  PDNode* group = const_cast<PPxActor*>(this)->GetParentGroup();
  return group != nullptr && group->IsOfType(PCharacter::s_typeId) ? static_cast<PCharacter*>(group)
                                                                   : nullptr;
}

// A shape of another type counts as no shape, so the cast is made only after the type check.
PPxShape* PPxActor::GetOwnShape() const {
  PShape* shape = GetShape();
  return shape != nullptr && shape->IsOfType(PPxShape::s_typeId) ? static_cast<PPxShape*>(shape)
                                                                 : nullptr;
}

PLevelPhysics* PPxActor::GetLevelPhysics() const {
  // The current level's (the one loading while its actors are made), else the main group's.
  return GetCurrentLevelPhysics();
}

bool PPxActor::EditorFlag() const { return PlayingEditorLevel(); }

// In the editor, unless binaries are being created, the stored flag counts only when distribution
// data is built. A stored 1 with both settings at 0 therefore reads as 0, and CreateActor makes a
// dynamic body.
int PPxActor::GetStatic() {
  if (EditorFlag() && GetSettings()->GetCreateBinaries() == 0) {
    return GetSettings()->GetBuildDistributionData() != 0 ? PObject::GetStatic() : 0;
  }
  return PObject::GetStatic();
}

// Under the same editor condition the stored flag is ignored and the answer is the opposite of
// GetStatic, so bodies that are not static there are moved by their nodes instead of simulated.
int PPxActor::GetKinematic() {
  if (EditorFlag() && GetSettings()->GetCreateBinaries() == 0) {
    return GetStatic() != 0 ? 0 : 1;
  }
  return m_kinematic;
}

// The base class adds its bounds first. The shape boxes follow only for a visible, kinematic actor
// that is not a trigger, each moved into the world by its owner's matrix.
void PPxActor::CollectBounds(PBoundingBox* box) {
  IPxObject::CollectBounds(box);
  if (box == nullptr || GetVisible() == 0 || GetKinematic() == 0 || m_triggerShape != 0) {
    return;
  }
  for (PPxShape* shape : m_shapes) {
    PObject* object = shape != nullptr ? shape->GetOwnerObject() : nullptr;
    if (object != nullptr) {
      box->MergeTransformed(object->GetWorldMatrix(), *shape->GetLocalBoundingBox());
    }
  }
}

// Marks the origin of an awake, simulated body. Sleeping, kinematic, trigger and vehicle bodies
// are skipped, and the result tells whether a point was drawn.
int PPxActor::DrawDebug() {
  if (m_dynamic == nullptr || m_dynamic->isSleeping() || GetKinematic() != 0 ||
      m_triggerShape != 0 || m_vehicle != nullptr) {
    return 0;
  }
  const PxVec3 at = m_dynamic->getGlobalPose().p;
  const float position[3] = {at.x, at.y, at.z};
  GetDebugMaster()->DrawPoint(position, kDebugPointSize, 1.0f, 1.0f, 0.0f);
  return 1;
}

bool PPxActor::IsEffectivelyVisible() { return IsPxObjectShown(*this); }

bool PPxActor::IsInScreenGroupOfCharacter() {
  PCharacter* character = GetCharacter();
  // When there is a character, its char ref alone decides; a missing char ref means false and does
  // not fall through to the parent group.
  if (character != nullptr) {
    POCharRef* charRef = character->GetCharRef();
    return charRef != nullptr && charRef->IsInScreenGroup();
  }
  PDNode* group = GetParentGroup();
  return group != nullptr && group->IsInScreenGroup();
}

bool PPxActor::Listens(int eventId) const { return HasEventIdListeners(eventId); }

int PPxActor::ReadUserData(RpUserDataArray* array, const char* name) {
  // The base class gets the first try, and a name it accepts is not looked up as an attribute
  // here.
  if (IPxObject::ReadUserData(array, name) != 0) {
    return 1;
  }
  if (array == nullptr || name == nullptr || RpUserDataArray::GetCount(array) < 1) {
    return 0;
  }
  PNodeFactory* factory = GetNodeFactory();
  const int type = factory->GetAttributeType(this, name);
  const int format = RpUserDataArray::GetFormat(array);
  // The stored format has to match the attribute's type, as SetAttribute receives an untyped
  // pointer. Only element 0 of the array is used.
  if ((type == ATTRTYPE_INT || type == ATTRTYPE_BOOL) && format == RpUserDataArray::kFormatInt) {
    const int value = RpUserDataArray::GetInt(array, 0);
    factory->SetAttribute(this, name, &value);
  } else if (type == ATTRTYPE_FLOAT && format == RpUserDataArray::kFormatFloat) {
    const float value = RpUserDataArray::GetFloat(array, 0);
    factory->SetAttribute(this, name, &value);
  } else if (type != 1000) {
    // Reached when type and format disagree, except for type 1000, which is passed over without a
    // message.
    PENGINE_ERROR("actor '%s': user data '%s' does not fit the attribute's type; ignored",
                  GetName(), name);
  }
  // The result is 0 even after an attribute was set above; 1 comes only from the base class.
  return 0;
}

// ---- creation ----

PPxActor* PPxActor::FromPxShape(const PxShape* shape) {
  // The pointer is read back as PNode because CreateActor stored it as PNode. It is null for
  // bodies whose node has been cleared by FinalCleanup.
  auto* node = shape != nullptr ? static_cast<PNode*>(shape->getActor().userData) : nullptr;
  return node != nullptr && node->IsOfType(s_typeId) ? static_cast<PPxActor*>(node) : nullptr;
}

PPxActor::~PPxActor() {
  // FinalCleanup leaves m_actor null, so this releases the body only of an actor destroyed without
  // that call.
  if (m_actor != nullptr) {
    m_actor->userData = nullptr;
    m_actor->release();
    m_actor = nullptr;
  }
}

void PPxActor::InitOnce(PDNode* group) {
  IPxObject::InitOnce(group);
  PCharacter* character = GetCharacter();
  // An update still marked as queued is handed to the character again, because
  // ApplyDeferredChanges has not yet cleared the mark.
  if (m_queued && character != nullptr) {
    character->QueueActorUpdate(this);
  }
  if (character != nullptr) {
    character->AddActor(this);
  }
  CreateActor();
  // Static bodies are not pushed from their node each frame, so they are kept off the post-physics
  // list here.
  if (GetVisible() != 0 && GetStatic() == 0 && m_actor != nullptr) {
    UpdatePostPhysicsMembership();
  }
  // Null means that no lookup has found an entry so far, so the default one is taken.
  if (m_damageType == nullptr) {
    SetDamageType("Default");
  }
  // The current threshold becomes the full value, so its share of the health starts at 1. The call
  // also starts listening for contacts when the threshold is above 0.
  SetInitialTouchForceThreshold(m_touchForceThreshold);
}

void PPxActor::PostInitOnce(PDNode* group) {
  UpdateHiddenState();
  IPxObject::PostInitOnce(group);
}

void PPxActor::CreateActor() {
  // Actors of a screen group get no body: their pose is stored for clones and they are hidden.
  // Clone makes its copy visible again.
  if (IsInScreenGroupOfCharacter()) {
    CaptureInitialTransform();
    SetVisible(0);
    return;
  }
  // Leaving here keeps m_actor null, a state the other methods test for before they touch the
  // body.
  if (!GetSettings()->GetEnablePhysics() || ActorInMainLevel()) {
    return;
  }
  PxPhysics* physics = PxGetPhysics();
  PLevelPhysics* level = GetLevelPhysics();
  if (physics == nullptr || level == nullptr) {
    return;
  }
  PPxShape* own = GetOwnShape();
  // Exactly one of m_static and m_dynamic is filled, and m_actor points to the same body so that
  // shared code need not know the kind. The choice is made once, when the body is created.
  if (GetStatic() != 0) {
    m_static = physics->createRigidStatic(GetPhysicsPose());
    m_actor = m_static;
  } else {
    // The pose given here is provisional: BindFollowObject sets the real one further down when the
    // own shape is not a plane.
    m_dynamic = physics->createRigidDynamic(PxTransform());
    m_actor = m_dynamic;
  }
  if (m_actor == nullptr) {
    return;
  }
  // Has to run before the shapes are created, so that the actor passed to CreatePhysicsShapes
  // already has its material.
  SetupMaterial();
  std::vector<PxShape*> built;
  float mass = 0.0f;
  m_shapes.clear();
  // Child shapes are built before the own shape. Code that asks the body for its first shape, such
  // as CaptureSphereRadius, depends on this order.
  for (PObject* child : GetChildObjects()) {
    PShape* shape = child != nullptr ? child->GetShape() : nullptr;
    if (shape == nullptr || !shape->IsOfType(PPxShape::s_typeId)) {
      continue;
    }
    auto* px = static_cast<PPxShape*>(shape);
    px->CreatePhysicsShapes(built, *this);
    m_shapes.push_back(px);
    mass += px->GetMass();
  }
  if (own != nullptr) {
    own->CreatePhysicsShapes(built, *this);
    m_shapes.push_back(own);
    mass += own->GetMass();
  }
  // Without shapes the new body is not added to the scene and gets no node pointer.
  if (built.empty()) {
    return;
  }
  // An initial mass of 0 means not yet measured. Shapes of mass 2 and 3 give 5 for both fields,
  // and MassParameters then treats m_massTotal as a fixed mass of 5.
  if (m_initialMass == 0.0f) {
    m_initialMass = mass;
    m_massTotal = mass;
  }
  // Group 0 means that none was chosen. The character's default comes first, with -1 standing for
  // no default; then triggers take 5 and static actors 4. The stored static flag is read here, so
  // the editor's override does not change the group.
  if (m_group == 0) {
    PCharacter* character = GetCharacter();
    PCharInfoDNode* info = character != nullptr ? character->GetCharInfo() : nullptr;
    if (info != nullptr && info->GetDefaultActorGroup() != -1) {
      m_group = info->GetDefaultActorGroup();
    } else if (m_triggerShape != 0) {
      m_group = 5;
    } else if (PObject::GetStatic() != 0) {
      m_group = 4;
    }
  }
  // Only shapes with a negative group inherit the actor's; a group set on the shape itself is
  // kept.
  for (PPxShape* shape : m_shapes) {
    if (shape->GetGroup() < 0) {
      shape->SetGroup(m_group);
    }
  }
  if (GetStatic() == 0) {
    PrepareBody();
  }
  // An actor read from a model starts where its frame puts it; one whose initial pose a
  // clone or game code gave keeps that.
  const PVec3& p = m_initialPosition;
  const PQuat& q = m_initialQuaternion;
  // The exact comparison finds the untouched defaults, zero position and identity rotation. Any
  // other pose is kept even when m_initialTransformGiven is false.
  if (!m_initialTransformGiven && p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && q.x == 0.0f &&
      q.y == 0.0f && q.z == 0.0f && q.w == 1.0f) {
    CaptureInitialTransform();
  }
  // A plane is not bound to a follow object, and while m_followObject is null ApplyPhysicsPose
  // ignores the poses it is given.
  if (own != nullptr && own->GetKind() != PPxShape::kPlane) {
    BindFollowObject();
  }
  if (m_triggerShape != 0 && own != nullptr) {
    own->SetVisible(0);
  }
  // The contact flags in the shape filters depend on who listens, so the actor watches its own
  // listener changes and OnEvent schedules an update when they matter.
  RegisterEventIdListener(eEventEvent::eEventListenerAdded, this);
  RegisterEventIdListener(eEventEvent::eEventListenerRemoved, this);
  // The cast fixes which base address is stored: FromPxShape turns the void pointer back into a
  // PNode, and with several bases another address could be wrong.
  m_actor->userData = static_cast<PNode*>(this);
  // Flags, mass and filters are in place before the body joins the scene, so its first step
  // already uses them.
  ApplyProperties();
  // Comes after ApplyProperties because the mass update in there also writes the centre-of-mass
  // pose.
  SetCMassOffset(m_cmassOffset);
  level->AddActor(*m_actor);
  CaptureSphereRadius();
  // This radius is the fixed reference for later scaling; m_sphereRadius can change afterwards.
  m_initialSphereRadius = m_sphereRadius;
}

void PPxActor::PrepareBody() {
  if (m_dynamic == nullptr) {
    return;
  }
  m_dynamic->setLinearVelocity(PxVec3(), true);
  m_dynamic->setAngularVelocity(PxVec3(), true);
  // UpdateMass skips editor bodies whose mass parameter is 0, so a body without mass gets a value
  // here.
  if (EditorFlag() && m_dynamic->getMass() == 0.0f) {
    m_dynamic->setMass(1.0f);
    PxRigidBodyExt::updateMassAndInertia(*m_dynamic, 0.0f);
  }
}

void PPxActor::CaptureSphereRadius() {
  // The radius stays 0 when the first shape is not a sphere. As the initial radius, 0 makes
  // ApplyDeferredChanges use a scale factor of 1.
  m_sphereRadius = 0.0f;
  if (m_actor == nullptr || m_actor->getNbShapes() == 0) {
    return;
  }
  PxShape* first = nullptr;
  m_actor->getShapes(&first, 1, 0);
  PxSphereGeometry sphere;
  if (first != nullptr && first->getSphereGeometry(sphere)) {
    m_sphereRadius = sphere.radius;
  }
}

void PPxActor::SetupMaterial() {
  m_material = nullptr;
  PLevelPhysics* level = GetLevelPhysics();
  if (level == nullptr) {
    return;
  }
  // Surface type 0 means that the actor uses its own coefficients instead of an entry of the
  // material list.
  if (m_surfaceType != 0) {
    // Index 0 and the count itself are both out of range: with 10 entries the valid types are 1 to
    // 9.
    if (m_surfaceType > 0 && m_surfaceType < level->GetMaterialCount()) {
      m_materialParams = level->GetMaterialParams(m_surfaceType);
    } else {
      m_materialParams = nullptr;
      PENGINE_ERROR("actor '%s': surface type %d is outside the material list (%d entries)",
                    GetName(), m_surfaceType, level->GetMaterialCount());
    }
    if (m_materialParams != nullptr) {
      // The entry's values overwrite the actor's, so attribute reads and a later UpdateMaterial
      // agree with the material in use.
      m_restitution = m_materialParams->m_restitution;
      m_staticFriction = m_materialParams->m_staticFriction;
      m_dynamicFriction = m_materialParams->m_dynamicFriction;
      m_material = m_materialParams->GetMaterial();
      // The entry creates its material on first use; actors that come later find it through
      // GetMaterial.
      if (m_material == nullptr) {
        m_material = m_materialParams->CreateMaterial(*level);
      }
    }
  }
  // The fallback covers surface type 0, a type out of range and an entry whose material could not
  // be created.
  if (m_material == nullptr) {
    m_material = level->GetMaterial(m_staticFriction, m_dynamicFriction, m_restitution);
  }
}

// ---- poses ----

PxTransform PPxActor::GetPhysicsPose() {
  // Until BindFollowObject has run there may be no follow object, and the actor's own node
  // supplies the pose, as when a static body is created.
  PObject* follow = m_followObject != nullptr ? m_followObject : this;
  const PMatrix& world = follow->GetWorldMatrix();
  // The scale is dropped here because a PhysX pose holds only position and rotation.
  // ApplyPhysicsPose puts it back on the way out.
  return ToPx(world.GetPos(), UnitRotation(world));
}

void PPxActor::DetachFromParent() {
  // A copy is needed, not a reference: leaving the parent can change the world matrix. Writing the
  // old one as the local matrix keeps the object where it was.
  const PMatrix world = GetWorldMatrix();
  SetFollowParent(0);
  SetLocalMatrix(world);
}

void PPxActor::BindFollowObject() {
  PCharacter* character = GetCharacter();
  // With m_transformCharRef set, the body moves the character's char ref, and with it the whole
  // character, rather than only this object.
  if (m_transformCharRef != 0 && character != nullptr && character->GetCharRef() != nullptr) {
    m_followObject = character->GetCharRef();
  } else {
    m_followObject = this;
  }
  if (m_transformCharRef == 0 && m_initialTransformGiven) {
    SetQuaternion(m_initialQuaternion);
    SetPosition(m_initialPosition);
  }
  // The object that follows the body gets the initial pose first, so that GetPhysicsPose below
  // reads it and node and body start together.
  m_followObject->SetQuaternion(m_initialQuaternion);
  m_followObject->SetPosition(m_initialPosition);
  // A simulated body reports world poses, so its object must not add a parent's transform to them.
  // Static, trigger and kinematic actors stay attached and move with their parent.
  if (m_transformCharRef == 0 && GetStatic() == 0 && m_triggerShape == 0 && GetKinematic() == 0) {
    DetachFromParent();
  }
  if (m_dynamic != nullptr) {
    m_dynamic->setGlobalPose(GetPhysicsPose(), true);
  }
}

void PPxActor::CaptureInitialTransform() {
  // The char ref case stores a world pose, the other a pose relative to the parent. ResetPhysics
  // relies on this difference when it restores them.
  if (m_transformCharRef != 0) {
    const PMatrix& world = GetWorldMatrix();
    m_initialQuaternion = UnitRotation(world);
    m_initialPosition = world.GetPos();
  } else {
    m_initialQuaternion = GetQuaternion();
    m_initialPosition = GetPosition();
  }
}

void PPxActor::PushPoseToPhysics() {
  if (m_dynamic == nullptr) {
    return;
  }
  const PMatrix& world = GetWorldMatrix();
  const PxTransform pose = ToPx(world.GetPos(), UnitRotation(world));
  // A kinematic target lets PhysX sweep the body there during the next step and push what it
  // meets, while setGlobalPose jumps. Triggers that are not kinematic take the jump.
  if (GetKinematic() != 0) {
    m_dynamic->setKinematicTarget(pose);
  } else {
    m_dynamic->setGlobalPose(pose, true);
  }
}

void PPxActor::TeleportToNode() {
  if (m_actor == nullptr) {
    return;
  }
  const PMatrix& world = GetWorldMatrix();
  const PxTransform pose = ToPx(world.GetPos(), UnitRotation(world));
  m_actor->setGlobalPose(pose, true);
  // The target is moved too; one left from an earlier frame would carry the kinematic body back in
  // the next step.
  if (m_dynamic != nullptr && GetKinematic() != 0) {
    m_dynamic->setKinematicTarget(pose);
  }
}

void PPxActor::PullPoseFromPhysics() {
  if (m_actor == nullptr) {
    return;
  }
  const PxTransform pose = m_actor->getGlobalPose();
  ApplyPhysicsPose(PVec3{pose.p.x, pose.p.y, pose.p.z},
                   PQuat{pose.q.x, pose.q.y, pose.q.z, pose.q.w});
}

void PPxActor::ApplyPhysicsPose(const PVec3& position, const PQuat& rotation) {
  if (m_followObject == nullptr) {
    return;
  }
  PMatrix matrix;
  QuatToMatrix(rotation, matrix);
  // The incoming pose has no scale, so each row is multiplied again: with scale.x at 2 the row (1,
  // 0, 0) becomes (2, 0, 0). The scale is this actor's, even when the char ref is the one that
  // follows.
  const PVec3& scale = GetScale();
  for (int i = 0; i < 3; ++i) {
    matrix.m[i] *= scale.x;
    matrix.m[4 + i] *= scale.y;
    matrix.m[8 + i] *= scale.z;
  }
  matrix.GetPos() = position;
  // The world pose can be written as a local matrix because a simulated object was detached from
  // its parent beforehand.
  m_followObject->SetLocalMatrix(matrix);
  if (PCharacter* character = GetCharacter()) {
    character->SetBoundingBoxDirty();
  }
}

// Three things call for work each frame: a kinematic body, a trigger, and a forced sleep state
// that has time left.
bool PPxActor::NeedsPostPhysics() const {
  return const_cast<PPxActor*>(this)->GetKinematic() != 0 || m_triggerShape != 0 ||
         m_forcedSleepTime > 0.0f;
}

void PPxActor::UpdatePostPhysicsMembership() {
  PCharacter* character = GetCharacter();
  // An actor that no longer needs the list is left as it is. Callers that end the need, such as
  // SetKinematic and FrameMovePhysics, remove it themselves.
  if (character == nullptr || !NeedsPostPhysics()) {
    return;
  }
  if (GetVisible() != 0) {
    character->AddPostPhysicsActor(this);
  } else {
    character->RemovePostPhysicsActor(this);
  }
  character->OnUpdateListsChanged();
}

void PPxActor::FrameMovePhysics(float dt) {
  if (GetKinematic() != 0 || m_triggerShape != 0) {
    PushPoseToPhysics();
  }
  // The forced state is applied again on every call until its time is used up. ForceSleep(0, 1.0f)
  // with steps of 0.25 holds for four calls; the fourth reaches 0 and takes the actor off the list
  // unless it is kinematic or a trigger.
  if (m_forcedSleepTime > 0.0f) {
    SetSleep(m_forcedSleepValue);
    m_forcedSleepTime -= dt;
    if (m_forcedSleepTime <= 0.0f && !NeedsPostPhysics()) {
      if (PCharacter* character = GetCharacter()) {
        character->RemovePostPhysicsActor(this);
        character->OnUpdateListsChanged();
      }
    }
  }
}

// ---- scheduling ----

void PPxActor::QueueDeferred() {
  // The flag keeps an actor from entering the character's queue twice. Without a character nothing
  // is queued, but the dirty flags set by the callers remain.
  if (m_queued) {
    return;
  }
  PCharacter* character = GetCharacter();
  if (character == nullptr) {
    return;
  }
  m_queued = true;
  character->QueueActorUpdate(this);
  character->OnUpdateListsChanged();
}

void PPxActor::ScheduleUpdate() {
  // Marked before the choice below: ApplyProperties clears the mark, and on the queued path it
  // tells ApplyDeferredChanges what to do.
  m_propertiesDirty = true;
  PLevelPhysics* level = GetLevelPhysics();
  // The scene may be changed only while the level physics permits it, so a change requested during
  // a step waits in the queue.
  if (m_actor != nullptr && level != nullptr && level->CanModifyScene()) {
    ApplyProperties();
  } else {
    QueueDeferred();
  }
}

void PPxActor::ScheduleMaterialUpdate() {
  // Before there is a body the stored coefficients are enough, since SetupMaterial reads them when
  // the body is created.
  if (m_actor == nullptr) {
    return;
  }
  PLevelPhysics* level = GetLevelPhysics();
  if (level != nullptr && level->CanModifyScene()) {
    UpdateMaterial();
  } else {
    m_materialDirty = true;
    QueueDeferred();
  }
}

void PPxActor::ApplyDeferredChanges() {
  if (!m_queued) {
    return;
  }
  // Cleared before the work is done, so a change made while applying can queue the actor again.
  m_queued = false;
  if (m_actor == nullptr) {
    return;
  }
  if (m_propertiesDirty) {
    ApplyProperties();
  }
  if (m_materialDirty) {
    UpdateMaterial();
  }
  if (!m_radiusChanged) {
    return;
  }
  m_radiusChanged = false;
  PxShape* first = nullptr;
  PxSphereGeometry sphere;
  // Only a first shape that is a sphere can take the new radius; for other shapes the request ends
  // here.
  if (m_actor->getNbShapes() == 0 || m_actor->getShapes(&first, 1, 0) == 0 ||
      !first->getSphereGeometry(sphere)) {
    return;
  }
  first->setGeometry(PxSphereGeometry(m_sphereRadius));
  // The factor is relative to the radius at creation and multiplies the base scale, so repeated
  // changes do not build up. An initial radius of 0.5 and a new one of 1.0 give 2, and a base
  // scale of 1 becomes 2.
  const float factor = m_initialSphereRadius > 0.0f ? m_sphereRadius / m_initialSphereRadius : 1.0f;
  auto scaled = [factor](PObject& object) {
    const PVec3& base = object.GetBaseScale();
    object.SetScale(PVec3{base.x * factor, base.y * factor, base.z * factor});
  };
  // When the body moves the char ref, the child objects carry the size; otherwise the actor's own
  // object does.
  if (m_transformCharRef != 0) {
    for (PObject* child : GetChildObjects()) {
      if (child != nullptr) {
        scaled(*child);
      }
    }
  } else {
    scaled(*this);
  }
  // With a total of 0 the mass comes from density and volume, so a new radius changes it. A fixed
  // total needs no update.
  if (m_massTotal == 0.0f) {
    float density = 0.0f;
    float mass = 0.0f;
    MassParameters(density, mass);
    UpdateMass(density, mass);
  }
}

// ---- properties ----

void PPxActor::SetShapesSimulation(bool on) {
  if (m_actor == nullptr) {
    return;
  }
  PxShape* shapes[kMaxSimulationShapes] = {};
  const PxU32 n = m_actor->getShapes(shapes, kMaxSimulationShapes, 0);
  for (PxU32 i = 0; i < n; ++i) {
    const PxGeometryType::Enum type = shapes[i]->getGeometryType();
    // The layer has no height fields; planes and triangle meshes are the flat kinds.
    const bool flat = type == PxGeometryType::ePLANE || type == PxGeometryType::eTRIANGLEMESH;
    if (flat) {
      // PhysX does not simulate planes and triangle meshes on moving bodies, so the flag is turned
      // off there whatever was asked for. On a static body these shapes are left unchanged.
      if (m_dynamic != nullptr) {
        shapes[i]->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
      }
      continue;
    }
    shapes[i]->setFlag(PxShapeFlag::eSIMULATION_SHAPE, on);
  }
}

void PPxActor::MassParameters(float& density, float& mass) const {
  // A positive total is a fixed mass, 0 asks for density 1, and a negative total uses the density
  // factor. A total of 5 gives density 0 and mass 5; a total of -1 with factor 3 gives density 3
  // and mass 0.
  if (m_massTotal > 0.0f) {
    density = 0.0f;
    mass = m_massTotal;
  } else if (m_massTotal == 0.0f) {
    density = 1.0f;
    mass = 0.0f;
  } else {
    density = m_densityFactor > 0.0f ? m_densityFactor : 1.0f;
    mass = 0.0f;
  }
}

void PPxActor::UpdateMass(float, float mass) {
  // A vehicle's body takes its mass from the vehicle's build.
  if (m_vehicle != nullptr || (EditorFlag() && mass == 0.0f)) {
    return;
  }
  if (m_dynamic == nullptr) {
    return;
  }
  const PxVec3 offset(m_cmassOffset.x, m_cmassOffset.y, m_cmassOffset.z);
  if (mass > 0.0f) {
    PxRigidBodyExt::setMassAndUpdateInertia(*m_dynamic, mass, &offset);
    return;
  }
  PPxShape* own = GetOwnShape();
  // Without a fixed mass the own shape's density is used, or 20 when it has none. The density
  // parameter is unnamed and plays no part.
  const float density = own != nullptr && own->GetDensity() > 0.0f ? own->GetDensity() : 20.0f;
  // The calculation fails when the shapes give no usable mass; a mass of 1 then keeps the body
  // valid for the solver.
  if (!PxRigidBodyExt::updateMassAndInertia(*m_dynamic, density, &offset)) {
    PxRigidBodyExt::setMassAndUpdateInertia(*m_dynamic, 1.0f, &offset);
  }
}

void PPxActor::ApplyProperties() {
  // Cleared even without a body, because CreateActor calls this method again once there is one.
  m_propertiesDirty = false;
  if (m_actor == nullptr) {
    return;
  }
  const bool active = IsEffectivelyVisible();
  if (!active) {
    SetShapesSimulation(false);
    // A hidden body without joints is made kinematic, moved far up and put to sleep. One with
    // joints stays in place, since moving it would pull at the bodies it is joined to.
    if (m_dynamic != nullptr && m_joints.GetCount() == 0) {
      m_dynamic->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
      // Random x and z between -100 and 100 spread the hidden bodies out, so they do not all lie
      // at one point.
      const float x = RandomFloat(-100.0f, 100.0f);
      const float z = RandomFloat(-100.0f, 100.0f);
      // The false leaves the body asleep during the move.
      m_dynamic->setGlobalPose(PxTransform(PxVec3(x, 1000.0f, z)), false);
      m_dynamic->putToSleep();
    }
  } else {
    // PhysX does not allow a shape to be both simulated and a trigger, so simulation is turned off
    // here before ApplyShapeFilters sets the trigger flag.
    SetShapesSimulation(m_collisionEnabled != 0 && m_triggerShape == 0);
    if (m_dynamic != nullptr) {
      // Also undoes the kinematic flag that a hidden body was given above.
      m_dynamic->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, GetKinematic() != 0);
    }
  }
  if (m_dynamic != nullptr) {
    m_dynamic->setSleepThreshold(m_sleepEnergyThreshold);
    // The PhysX flag is the reverse of the attribute: it is set when gravity is off.
    m_dynamic->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, m_gravityEnabled == 0);
    if (active) {
      m_dynamic->setLinearDamping(m_linearDamping);
      m_dynamic->setAngularDamping(m_angularDamping);
    }
    float density = 0.0f;
    float mass = 0.0f;
    MassParameters(density, mass);
    UpdateMass(density, mass);
    m_dynamic->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, false);
  }
  m_actor->setActorFlag(PxActorFlag::eVISUALIZATION, active);
  ApplyShapeFilters(active);
}

void PPxActor::AddContactReportFlags(unsigned& word1, unsigned& word2) {
  // The words ask for contact reports only where someone listens. Listeners for contact start and
  // end, with a threshold above 0, give 4 + 256 + 16 = 276. Bit 4 serves both contact start and
  // the threshold event.
  if (Listens(ePhysicsEvent::ePhysicsContactStarted)) {
    word1 |= 4;
    if (m_routeEventListener || m_touchForceThreshold > 0.0f) {
      word1 |= 256;
    }
  }
  if (Listens(ePhysicsEvent::eStartTouchForceThreshold)) {
    word1 |= 4;
  }
  if (Listens(ePhysicsEvent::ePhysicsContactEnded)) {
    word1 |= 16;
  }
  // Surface type 0 never sets this bit, whatever the sound flag says.
  if (m_playCollisionSound != 0 && m_surfaceType != 0) {
    word2 |= 1;
  }
}

void PPxActor::ApplyShapeFilters(bool active) {
  PLevelPhysics* level = GetLevelPhysics();
  for (PPxShape* shape : m_shapes) {
    PxShape* px = shape != nullptr ? shape->GetPxShape() : nullptr;
    if (px == nullptr) {
      continue;
    }
    // The group is used as a shift count below, so a value outside 0 to 31 is replaced by 0.
    const int group = shape->GetGroup() >= 0 && shape->GetGroup() < 32 ? shape->GetGroup() : 0;
    unsigned word1 = 0;
    unsigned word2 = 0;
    unsigned word3 = 0;
    if (m_triggerShape != 0) {
      // The trigger flag follows visibility, so a hidden trigger stops detecting and, with word1
      // left at 0, asks for no reports.
      px->setFlag(PxShapeFlag::eTRIGGER_SHAPE, active);
      word3 = unsigned(kNonDrivable);
      if (active) {
        if (Listens(ePhysicsEvent::ePhysicsTriggerEntered)) {
          word1 |= 4;
        }
        if (Listens(ePhysicsEvent::ePhysicsTriggerLeft)) {
          word1 |= 16;
        }
        if (Listens(ePhysicsEvent::ePhysicsTriggerStay)) {
          word1 |= 8;
        }
        if (m_triggerReactsToStatic != 0) {
          word2 |= 1;
        }
      }
    } else {
      // Shapes of a built vehicle are marked non-drivable whatever group they are in; this test
      // has to come before the group test.
      if (m_vehicleBuilt) {
        word3 = unsigned(kNonDrivable);
      } else if (active && level != nullptr && level->GroupsCollide(group, kVehicleGroup) != 0) {
        // Needs a visible actor, level physics and a group that collides with the vehicle group.
        // If one of these is missing, the shape is non-drivable.
        word3 = unsigned(kDrivable);
      } else {
        word3 = unsigned(kNonDrivable);
      }
      if (active) {
        AddContactReportFlags(word1, word2);
      }
    }
    PxFilterData simulation;
    // The simulation filter holds the group's number and the query filter its bit, so one query
    // can select several groups by mask: group 9 is stored as 9 here and as 512 there.
    simulation.word0 = PxU32(group);
    simulation.word1 = word1;
    simulation.word2 = word2;
    px->setSimulationFilterData(simulation);
    PxFilterData query;
    query.word0 = 1u << group;
    query.word3 = word3;
    px->setQueryFilterData(query);
    // Turning collision off, or hiding the actor, also takes the shape out of raycasts and other
    // scene queries.
    px->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, active && m_collisionEnabled != 0);
  }
}

void PPxActor::UpdateMaterial() {
  m_materialDirty = false;
  // Clearing the flag first means that a missing material drops the request instead of keeping it
  // pending.
  if (m_actor == nullptr || m_material == nullptr) {
    return;
  }
  // This writes into the material object itself, so shapes that share it change as well.
  m_material->setDynamicFriction(m_dynamicFriction);
  m_material->setStaticFriction(m_staticFriction);
  m_material->setRestitution(m_restitution);
}

// ---- attribute operations ----

void PPxActor::SetGroup(int group, bool toShapes) {
  // The limits come from the 32-bit query word, where every group has its own bit.
  if (group < 0 || group > 31) {
    PENGINE_ERROR("actor '%s': collision group %d is outside 0..31; ignored", GetName(), group);
    return;
  }
  // An equal value returns before the shapes are touched, so groups set on single shapes survive.
  if (group == m_group) {
    return;
  }
  m_group = group;
  if (toShapes) {
    for (PPxShape* shape : m_shapes) {
      shape->SetGroup(group);
    }
  }
  ScheduleUpdate();
}

void PPxActor::SetHidden(int hidden) {
  // A trigger is stored as hidden even when asked to show, so SetHidden(0) on it gives 1.
  const int value = (hidden != 0 || m_triggerShape != 0) ? 1 : 0;
  if (value != m_hidden) {
    m_hidden = value;
    UpdateHiddenState();
  }
}

void PPxActor::SetTransformCharRef(int flag) {
  const int value = flag != 0 ? 1 : 0;
  if (value == m_transformCharRef) {
    return;
  }
  m_transformCharRef = value;
  // Before initialisation the flag alone is enough, because BindFollowObject reads it when the
  // body is created.
  if (!IsInitialized()) {
    return;
  }
  PCharacter* character = GetCharacter();
  if (character == nullptr) {
    return;
  }
  if (value != 0) {
    // Cleared only if this actor holds the role; another actor may have taken it in the meantime.
    character->SetTransformActor(this);
  } else if (character->GetTransformActor() == this) {
    character->SetTransformActor(nullptr);
  }
}

void PPxActor::SetCMassOffset(const PVec3& offset) {
  m_cmassOffset = offset;
  // Goes straight to the body without scheduling. Without a dynamic body the stored offset waits
  // for CreateActor.
  if (m_dynamic != nullptr) {
    m_dynamic->setCMassLocalPose(PxTransform(PxVec3(offset.x, offset.y, offset.z)));
  }
}

void PPxActor::SetDamageType(const char* name) {
  PLevelPhysics* level = GetLevelPhysics();
  PPxActorDamageParams* found = level != nullptr ? level->GetDamageParams(name) : nullptr;
  // A name the level does not know falls back to the default entry, and the stored name then
  // becomes that entry's name.
  if (found == nullptr && level != nullptr) {
    found = level->GetDamageParams("Default");
  }
  m_damageType = found;
  // Without an entry the requested name is kept as text, with "Default" in place of a null or
  // empty one.
  m_damageTypeName =
      found != nullptr ? found->GetName() : (name != nullptr && name[0] != '\0' ? name : "Default");
}

const char* PPxActor::GetDamageTypeName() { return m_damageTypeName.c_str(); }

void PPxActor::SetKinematic(int kinematic) {
  const int value = kinematic != 0 ? 1 : 0;
  // Read before m_kinematic changes, as the answer depends on it; the comparison below needs the
  // old state.
  const bool before = NeedsPostPhysics();
  const int effective = GetKinematic();
  const int stored = m_kinematic;
  // The value is stored on trial to see whether the effective state changes. Where the editor rule
  // in GetKinematic ignores the field, it does not, and the old value is put back.
  m_kinematic = value;
  if (GetKinematic() == effective) {
    m_kinematic = stored;
    return;
  }
  if (IsInitialized()) {
    if (value != 0) {
      // Copied before the actor follows its parent again, because that can move it; the old world
      // position is then restored.
      const PMatrix world = GetWorldMatrix();
      SetFollowParent(1);
      SetWorldPosition(world.GetPos());
    } else if (m_transformCharRef == 0 && GetStatic() == 0 && m_triggerShape == 0) {
      DetachFromParent();
    }
    // Removed directly, since UpdatePostPhysicsMembership returns early for an actor that no
    // longer needs the list.
    if (GetVisible() != 0 && value == 0) {
      if (PCharacter* character = GetCharacter()) {
        character->RemovePostPhysicsActor(this);
      }
    }
    if (before != NeedsPostPhysics()) {
      UpdatePostPhysicsMembership();
    }
  }
  ScheduleUpdate();
}

// Static actors and those without a body report 0, as they have no dynamic body that could sleep.
int PPxActor::GetSleep() const { return m_dynamic != nullptr && m_dynamic->isSleeping() ? 1 : 0; }

void PPxActor::SetSleep(int sleep) {
  if (m_dynamic == nullptr) {
    return;
  }
  // Acts only when the state differs, so repeated calls from FrameMovePhysics do not renew the
  // wake counter of a body that is already awake.
  if (sleep != 0 && !m_dynamic->isSleeping()) {
    m_dynamic->putToSleep();
  } else if (sleep == 0 && m_dynamic->isSleeping()) {
    m_dynamic->wakeUp(0.4f);
  }
}

void PPxActor::ForceSleep(int sleep, float seconds) {
  // Has to be read before the time below is set, because time left over is one of the reasons to
  // be on the list.
  const bool before = NeedsPostPhysics();
  SetSleep(sleep);
  // A time of 0 or less applies the state once and holds nothing.
  m_forcedSleepTime = seconds;
  m_forcedSleepValue = sleep;
  if (before != NeedsPostPhysics()) {
    UpdatePostPhysicsMembership();
  }
}

void PPxActor::AddForce(const PVec3& force, int mode) {
  PLevelPhysics* level = GetLevelPhysics();
  if (level != nullptr && m_dynamic != nullptr) {
    // The force goes through the level physics, not straight to the body. The mode is converted
    // unchecked, so it has to be a valid PxForceMode value.
    level->AddForce(m_dynamic, PxVec3(force.x, force.y, force.z), PxForceMode::Enum(mode));
  }
}

void PPxActor::AddTorque(const PVec3& torque, int mode) {
  PLevelPhysics* level = GetLevelPhysics();
  if (level != nullptr && m_dynamic != nullptr) {
    level->AddTorque(m_dynamic, PxVec3(torque.x, torque.y, torque.z), PxForceMode::Enum(mode));
  }
}

// ---- health ----

float PPxActor::GetHealth() {
  PLevelPhysics* level = GetLevelPhysics();
  // While the level is settling, health reads as full, so pushes between bodies coming to rest do
  // not count.
  if (level != nullptr && level->IsRelaxing()) {
    return 1.0f;
  }
  // Without an initial threshold there is no force to lose: ratio 1, never a quotient of 0;
  // the joints still count.
  float r = 1.0f;
  if (m_initialTouchForceThreshold > 0.0f) {
    // A threshold at the floor counts as 0: with an initial value of 10, a threshold of 4 gives
    // 0.4 and one at the floor gives 0.
    const float t = m_touchForceThreshold > kThresholdFloor ? m_touchForceThreshold : 0.0f;
    r = t / m_initialTouchForceThreshold;
  }
  // The smaller ratio wins. With 3 of 4 joints left the joint share is 0.75, so a threshold share
  // of 0.4 remains the health.
  if (m_initialJointCount != 0) {
    const float joints = float(m_joints.GetCount()) / float(m_initialJointCount);
    r = joints < r ? joints : r;
  }
  return r;
}

void PPxActor::SetTouchForceThreshold(float value) {
  if (value == m_touchForceThreshold) {
    return;
  }
  // Taken before the new threshold is stored; otherwise there would be no old health to compare
  // with.
  const float before = GetHealth();
  m_touchForceThreshold = value;
  // Thrown when the threshold falls to the floor or below. Further hits at the floor bring an
  // equal value, which returned above, so they throw no second event.
  if (value <= kThresholdFloor && m_initialTouchForceThreshold > kThresholdFloor) {
    ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eStartTouchForceThreshold, this, nullptr);
  }
  const float after = GetHealth();
  // The event carries the new health and is sent only when it changed; a threshold change hidden
  // by a lower joint share stays silent.
  if (after != before) {
    PFloatEventParameter health(after);
    ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eActorHealthChanged, this, &health);
  }
}

void PPxActor::SetInitialTouchForceThreshold(float value) {
  if (value != m_initialTouchForceThreshold) {
    // Stored before the current threshold, so that the health compared in the next call is based
    // on the new full value.
    m_initialTouchForceThreshold = value;
    SetTouchForceThreshold(value);
  }
  // Checking first avoids registering twice. With a threshold of 0 or less the actor stops
  // listening, as contacts could not lower it.
  const bool listening = HasEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  if (m_touchForceThreshold > 0.0f && !listening) {
    RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  } else if (!(m_touchForceThreshold > 0.0f) && listening) {
    DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
}

int PPxActor::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == ePhysicsEvent::ePhysicsContactStarted) {
    PLevelPhysics* level = GetLevelPhysics();
    // Contacts do nothing without a threshold above 0, and they are ignored while the level is
    // settling.
    if (!(m_touchForceThreshold > 0.0f) || level == nullptr || level->IsRelaxing()) {
      return 0;
    }
    PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
    // The contact details arrive as a PPxParams node; an event without one is taken as handled and
    // causes no damage.
    if (node == nullptr || !node->IsOfType(PPxParams::s_typeId)) {
      return 1;
    }
    auto* record = static_cast<PPxParams*>(node);
    float damage = record->GetDamage(this, *level);
    if (damage == 0.0f) {
      return 1;
    }
    // A limit of 0 or less means no limit. With a limit of 3, a hit of 8 counts as 3.
    if (m_maxTouchForcePerContact > 0.0f && damage > m_maxTouchForcePerContact) {
      damage = m_maxTouchForcePerContact;
    }
    // This actor may be either side of the recorded pair, so the other one has to be picked.
    PDNode* other = record->GetNodeA() == this ? record->GetNodeB() : record->GetNodeA();
    const bool otherIsActor = other != nullptr && other->IsOfType(PPxActor::s_typeId);
    // A partner that is not an actor counts only if the record's controller has PushOnContact
    // turned on. The type is checked first because the value is then read through an int pointer.
    if (!otherIsActor) {
      PDNode* controller = record->GetController();
      PNodeFactory* factory = GetNodeFactory();
      const int* push =
          controller != nullptr &&
                  factory->GetAttributeType(controller, "PushOnContact") == ATTRTYPE_BOOL
              ? static_cast<const int*>(factory->GetAttribute(controller, "PushOnContact"))
              : nullptr;
      if (push == nullptr || *push == 0) {
        return 1;
      }
    } else if (m_triggerReactsToStatic != 0 &&
               (GetStatic() != 0 || static_cast<PPxActor*>(other)->GetStatic() != 0)) {
      // With m_triggerReactsToStatic set, contact between two actors does no damage when either of
      // them is static.
      damage = 0.0f;
    }
    // A threshold of 5 and damage of 2 leave 3; damage of 8 would give -3 and is held at the
    // floor.
    float threshold = m_touchForceThreshold - damage;
    if (threshold < kThresholdFloor) {
      threshold = kThresholdFloor;
    }
    if (threshold != m_touchForceThreshold) {
      SetTouchForceThreshold(threshold);
    }
    return 1;
  }
  if (eventId == eEventEvent::eEventListenerAdded ||
      eventId == eEventEvent::eEventListenerRemoved) {
    PCharacter* character = GetCharacter();
    if (character == nullptr || character->GetCharRef() == nullptr) {
      return 0;
    }
    PIntEventParameter* id = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
    // The parameter names the event whose listener was added or removed; without one the id is 0.
    const int listened = id != nullptr ? id->GetValue() : 0;
    if (listened == ePhysicsEvent::eStartTouchForceThreshold ||
        listened == ePhysicsEvent::ePhysicsContactStarted ||
        listened == ePhysicsEvent::ePhysicsContactEnded) {
      // The route event mark is only ever set here, not taken back when the listener leaves. It
      // lets AddContactReportFlags ask for more detail even without a threshold.
      if (eventId == eEventEvent::eEventListenerAdded && sender != nullptr &&
          sender->IsOfType(PRouteEvent::s_typeId)) {
        m_routeEventListener = true;
      }
      // The filter words were computed from the old set of listeners, so they have to be rebuilt.
      ScheduleUpdate();
      return 1;
    }
    // Trigger events change the filters of triggers only; for other actors the event goes on
    // towards the base class.
    if (m_triggerShape != 0 && (listened == ePhysicsEvent::ePhysicsTriggerEntered ||
                                listened == ePhysicsEvent::ePhysicsTriggerLeft ||
                                listened == ePhysicsEvent::ePhysicsTriggerStay)) {
      ScheduleUpdate();
      return 1;
    }
    // The actor listens to its own listener changes: passed on, the event would come back to
    // it without end.
    if (sender == this) {
      return 0;
    }
  }
  return IPxObject::OnEvent(groupId, eventId, sender, parameter);
}

// ---- visibility, reset, clean-up ----

void PPxActor::SetVisible(int visible) {
  const int value = visible != 0 ? 1 : 0;
  if (value == GetVisible()) {
    return;
  }
  IPxObject::SetVisible(value);
  if (PPxShape* own = GetOwnShape()) {
    // This sets the plain visibility; UpdateHiddenState then hides the shape again if m_hidden is
    // set.
    own->SetVisible(value);
  }
  // Runs before ScheduleUpdate because it releases the joints of an actor being hidden, and
  // ApplyProperties moves a body away only when no joints are left.
  UpdateHiddenState();
  ScheduleUpdate();
  if (m_actor != nullptr && GetStatic() == 0) {
    UpdatePostPhysicsMembership();
  }
}

void PPxActor::UpdateHiddenState() {
  // An invisible actor gives up all its joints, including those that are not breakable.
  if (GetVisible() == 0 && m_joints.GetCount() > 0) {
    DetachJoints(true);
  }
  if (PPxShape* own = GetOwnShape()) {
    own->SetVisible(GetVisible() != 0 && m_hidden == 0 ? 1 : 0);
  }
  for (PObject* child : GetChildObjects()) {
    PShape* shape = child != nullptr ? child->GetShape() : nullptr;
    if (shape != nullptr && shape->IsOfType(PPxShape::s_typeId)) {
      static_cast<PPxShape*>(shape)->UpdateVisibility();
    }
  }
  // Forces still held by the level physics would otherwise act on a body that is no longer shown.
  if (IsInitialized() && !IsEffectivelyVisible() && m_dynamic != nullptr) {
    if (PLevelPhysics* level = GetLevelPhysics()) {
      level->RemoveForces(m_dynamic);
    }
  }
}

void PPxActor::SetGravityEnabled(int enabled) {
  const int value = enabled != 0 ? 1 : 0;
  if (value != m_gravityEnabled) {
    m_gravityEnabled = value;
    ScheduleUpdate();
  }
}

void PPxActor::StopMotion() {
  // PhysX does not accept velocities for kinematic bodies, and hidden or static ones have no
  // motion to stop.
  if (m_dynamic == nullptr || !IsEffectivelyVisible() || GetKinematic() != 0 || GetStatic() != 0) {
    return;
  }
  m_dynamic->setLinearVelocity(PxVec3(), true);
  m_dynamic->setAngularVelocity(PxVec3(), true);
  // Forces already added for the next step are cleared too, as they would set the body moving
  // again.
  m_dynamic->clearForce();
  m_dynamic->clearTorque();
}

void PPxActor::ResetPhysics() {
  if (m_actor == nullptr) {
    return;
  }
  // Done before the cases below split, so static and kinematic actors get their health back as
  // well.
  SetTouchForceThreshold(m_initialTouchForceThreshold);
  const bool paused = GetSettings()->GetPausePhysics() != 0;
  if (GetStatic() != 0) {
    if (!paused) {
      // A static actor does not move, so refreshing its properties is enough; while physics is
      // paused even that is left out.
      ScheduleUpdate();
    }
    return;
  }
  // A kinematic actor is not sent to its initial pose: the body jumps to where the node is now,
  // and the target moves with it.
  if (GetKinematic() != 0) {
    if (m_dynamic != nullptr) {
      const PMatrix& world = GetWorldMatrix();
      const PxTransform pose = ToPx(world.GetPos(), UnitRotation(world));
      m_dynamic->setGlobalPose(pose, true);
      m_dynamic->setKinematicTarget(pose);
    }
  } else {
    if (m_transformCharRef != 0) {
      // The stored pose is a world pose in this case, so it goes to the body without passing
      // through a node.
      m_actor->setGlobalPose(ToPx(m_initialPosition, m_initialQuaternion), true);
    } else {
      // The stored pose is relative to the parent, so the actor has to follow the parent before it
      // is set. Once the body has taken the resulting world pose, a simulated actor is detached
      // again.
      SetFollowParent(1);
      SetQuaternion(m_initialQuaternion);
      SetPosition(m_initialPosition);
      m_actor->setGlobalPose(GetPhysicsPose(), true);
      if (m_triggerShape == 0) {
        DetachFromParent();
      }
    }
    if (!paused) {
      // Applied directly rather than scheduled, so that the kinematic flag is right before
      // StopMotion clears the velocities.
      ApplyProperties();
      StopMotion();
    }
  }
  // With the forced sleep ended, the actor is taken off the list and put back only if it is
  // kinematic or a trigger.
  m_forcedSleepTime = 0.0f;
  if (PCharacter* character = GetCharacter()) {
    character->RemovePostPhysicsActor(this);
  }
  UpdatePostPhysicsMembership();
}

void PPxActor::FinalCleanup() {
  IPxObject::FinalCleanup();
  // Joints go first because they still refer to the body that is released below.
  DetachJoints(true);
  if (m_actor == nullptr) {
    return;
  }
  if (PLevelPhysics* level = GetLevelPhysics()) {
    if (m_dynamic != nullptr) {
      level->RemoveForces(m_dynamic);
    }
    // The substeps of a step in flight read the actor's node under the scene lock.
    level->LockScene();
    m_actor->userData = nullptr;
    level->UnlockScene();
    // The level physics releases the body, since it may still be part of its scene; without level
    // physics the body is released directly.
    level->ReleaseActor(m_actor);
  } else {
    m_actor->userData = nullptr;
    m_actor->release();
  }
  DeregisterEventIdListener(eEventEvent::eEventListenerAdded, this);
  DeregisterEventIdListener(eEventEvent::eEventListenerRemoved, this);
  // Clearing the pointers tells the destructor that there is nothing left to release.
  m_actor = nullptr;
  m_static = nullptr;
  m_dynamic = nullptr;
}

PNode* PPxActor::Clone(PNode* target) {
  // Without a target, a new node with the same name is made; if that fails the result is null.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  IPxObject::Clone(target);
  // A target of another type keeps what the base class copied and gets none of the physics values.
  if (!target->IsOfType(s_typeId)) {
    return target;
  }
  auto& to = static_cast<PPxActor&>(*target);
  PPxShape* own = GetOwnShape();
  PPxShape* theirs = to.GetOwnShape();
  if (own != nullptr && theirs != nullptr) {
    // Kind, collect flag and mass are copied only when both actors have a physics shape of their
    // own.
    theirs->SetKind(own->GetKind());
    theirs->SetCollectShapes(own->GetCollectShapes());
    theirs->SetMass(own->GetMass());
  }
  to.m_surfaceType = m_surfaceType;
  to.SetTransformCharRef(m_transformCharRef);
  to.m_gravityEnabled = m_gravityEnabled;
  to.m_collisionEnabled = m_collisionEnabled;
  to.m_triggerShape = m_triggerShape;
  to.m_freezeAll = m_freezeAll;
  // The effective value is passed on, not the stored field, so in the editor the copy receives the
  // overridden state.
  to.SetKinematic(GetKinematic());
  to.m_triggerReactsToStatic = m_triggerReactsToStatic;
  to.SetStatic(GetStatic());
  to.SetHidden(m_hidden);
  to.m_massTotal = m_massTotal;
  to.m_densityFactor = m_densityFactor;
  to.m_linearDamping = m_linearDamping;
  to.m_angularDamping = m_angularDamping;
  to.SetGroup(m_group, true);
  to.m_restitution = m_restitution;
  to.m_staticFriction = m_staticFriction;
  to.m_dynamicFriction = m_dynamicFriction;
  to.SetTouchForceThreshold(m_touchForceThreshold);
  to.m_skinWidth = m_skinWidth;
  to.m_sleepEnergyThreshold = m_sleepEnergyThreshold;
  to.SetCMassOffset(m_cmassOffset);
  to.m_playCollisionSound = m_playCollisionSound;
  to.SetDamageType(m_damageTypeName.c_str());
  to.m_initialPosition = m_initialPosition;
  to.m_initialQuaternion = m_initialQuaternion;
  // Tells CreateActor that this pose was given on purpose, so it is kept even if it equals the
  // defaults.
  to.m_initialTransformGiven = true;
  // The original hid itself in CreateActor for being in a screen group; the copy is meant to be
  // seen.
  if (IsInScreenGroupOfCharacter()) {
    to.SetVisible(1);
  }
  return target;
}

// ---- joints ----

void PPxActor::AddJoint(PPxJoint* joint) {
  m_joints.Add(joint);
  // The initial count is the highest reached so far. Adding three joints and losing one gives a
  // share of 2/3; adding one again brings it back to 1 without raising the count.
  if (m_joints.GetCount() > m_initialJointCount) {
    m_initialJointCount = m_joints.GetCount();
  }
}

void PPxActor::RemoveJoint(PPxJoint* joint) {
  // Read before the joint leaves, because the share of remaining joints is part of the health.
  const float before = GetHealth();
  m_joints.Remove(joint);
  const float after = GetHealth();
  PLevelPhysics* level = GetLevelPhysics();
  // A sleeping body may have been held up by the lost joint, so it is kept awake for a while to
  // let it fall. This is left out in reset state 2 and while the scene may not be changed.
  if (level != nullptr && level->CanModifyScene() && m_dynamic != nullptr &&
      m_dynamic->isSleeping() && level->GetResetState() != 2) {
    ForceSleep(0, 1.0f);
  }
  // No health event is thrown before the main group's level is initialised, so joints lost during
  // loading are silent.
  if (after != before && MainGroupLevelInitialized()) {
    PFloatEventParameter health(after);
    ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eActorHealthChanged, this, &health);
  }
}

void PPxActor::DetachJoints(bool all) {
  // Runs from the end because releasing a joint can shorten the list.
  for (int i = m_joints.GetCount() - 1; i >= 0; --i) {
    if (i >= m_joints.GetCount()) {
      continue;  // releasing one joint let go of others
    }
    PPxJoint* joint = m_joints[i];
    // With all set to false, only breakable joints are released.
    if (joint != nullptr && (all || joint->m_breakable != 0)) {
      joint->ReleaseJoint(this);
    }
  }
  PLevelPhysics* level = GetLevelPhysics();
  // Wakes a sleeping body for the same reason as RemoveJoint, but here missing level physics does
  // not prevent it.
  if (IsInitialized() && m_dynamic != nullptr && m_dynamic->isSleeping() &&
      (level == nullptr || level->GetResetState() != 2)) {
    m_dynamic->wakeUp(0.4f);
    ForceSleep(0, 1.0f);
  }
}

int PPxActor::GetJointCount() const { return m_joints.GetCount(); }

PPxJoint* PPxActor::GetJoint(int i) const { return m_joints[i]; }

void PPxActor::SetVehicleBuilt(bool built) {
  if (built != m_vehicleBuilt) {
    m_vehicleBuilt = built;
    // The drivable mark in the shape filters depends on this flag, so the filters have to be
    // rebuilt.
    ScheduleUpdate();
  }
}
