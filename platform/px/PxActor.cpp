/*
 * Runs a PhysX-style rigid body interface on Bullet. An actor owns one btRigidBody and its shapes;
 * a shape turns a geometry into a Bullet shape and holds references on its material and mesh.
 * Changes to the shape list, a geometry, a local pose or the mass frame end in RebuildCollision,
 * which places the shapes in the body frame and hands the result to the body and the scene. Around
 * a step, BeforeStep passes gathered forces to Bullet, UpdateSleep runs the wake counter and
 * AfterStep reads pose, velocity and sleep state back. Global counters record material and filter
 * changes.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/px/PxBullet.h"
#include "platform/px/PxJoint.h"

// A quaternion and its negative are the same rotation, so a w of -1 counts as identity too.
// Callers use this to skip a transform product and, in RebuildCollision, to do without a compound.
bool PxIsIdentity(const PxTransform& t) {
  const float e = 1e-6f;
  return std::fabs(t.p.x) < e && std::fabs(t.p.y) < e && std::fabs(t.p.z) < e &&
         std::fabs(t.q.x) < e && std::fabs(t.q.y) < e && std::fabs(t.q.z) < e &&
         std::fabs(std::fabs(t.q.w) - 1.0f) < e;
}

// The object is deleted when the count goes from 1 to 0; a call at count 0 does nothing. After
// giving back its reference a caller must not touch the object.
void PxShared::release() {
  if (m_refs > 0 && --m_refs == 0) {
    delete this;
  }
}

namespace {
// A change stamp, not a number of materials: it moves on with each change and wraps around, so
// compare it for being different, not for being larger.
std::atomic<PxU32> g_materialChanges{0};
// How many materials have a static friction that differs from the dynamic one. The constructor,
// the destructor and both friction setters keep it exact by adjusting it just when that comparison
// flips.
std::atomic<int> g_slidingMaterials{0};
// Moved by whatever can alter how pairs are filtered: filter data, contact offset, shape flags, a
// rebuilt collision shape or a switch to or from kinematic.
std::atomic<PxU32> g_filterChanges{0};
}  // namespace

PxU32 MaterialChanges() { return g_materialChanges.load(std::memory_order_acquire); }
int SlidingMaterials() { return g_slidingMaterials.load(std::memory_order_acquire); }
void CountMaterialChange() { g_materialChanges.fetch_add(1, std::memory_order_acq_rel); }
PxU32 FilterChanges() { return g_filterChanges.load(std::memory_order_acquire); }
void CountFilterChange() { g_filterChanges.fetch_add(1, std::memory_order_acq_rel); }

PxMaterial::PxMaterial(float staticFriction, float dynamicFriction, float restitution)
    : m_static(staticFriction), m_dynamic(dynamicFriction), m_restitution(restitution) {
  if (m_static != m_dynamic) {
    g_slidingMaterials.fetch_add(1, std::memory_order_acq_rel);
  }
}

PxMaterial::~PxMaterial() {
  if (m_static != m_dynamic) {
    g_slidingMaterials.fetch_sub(1, std::memory_order_acq_rel);
  }
}

// The count of sliding materials changes when equal turns to unequal or back. With both frictions
// at 0.5, setting static to 0.6 adds 1; setting it to 0.7 after that adds nothing; setting it back
// to 0.5 subtracts 1.
void PxMaterial::setStaticFriction(float v) {
  const bool before = m_static != m_dynamic;
  m_static = v;
  const bool after = m_static != m_dynamic;
  if (before != after) {
    g_slidingMaterials.fetch_add(after ? 1 : -1, std::memory_order_acq_rel);
  }
  CountMaterialChange();
}

void PxMaterial::setDynamicFriction(float v) {
  const bool before = m_static != m_dynamic;
  m_dynamic = v;
  const bool after = m_static != m_dynamic;
  if (before != after) {
    g_slidingMaterials.fetch_add(after ? 1 : -1, std::memory_order_acq_rel);
  }
  CountMaterialChange();
}

void PxMaterial::setRestitution(float v) {
  m_restitution = v;
  CountMaterialChange();
}

// The values are for density 1, so the mass is the volume. A covariance with diagonal (1, 2, 3)
// has trace 6 and gives the inertia diagonal (5, 4, 3); the other entries just change sign.
void PxConvexMesh::getMassInformation(float& mass, float inertia[9], PxVec3& centre) const {
  mass = m_volume;
  centre = m_centre;
  // m_inertia holds the covariance about the centre; inertia = trace * E - covariance.
  float trace = m_inertia[0] + m_inertia[4] + m_inertia[8];
  for (int i = 0; i < 9; ++i) {
    inertia[i] = -m_inertia[i];
  }
  inertia[0] += trace;
  inertia[4] += trace;
  inertia[8] += trace;
}

PxConvexMesh::~PxConvexMesh() = default;

PxTriangleMesh::~PxTriangleMesh() {
  delete m_shape;
  delete m_array;
}

// ---- shapes ----

PxShape::PxShape(PxRigidActor& actor, PxMaterial& material, const PxTransform& localPose)
    : m_actor(&actor), m_material(&material), m_localPose(localPose) {
  material.acquireReference();
}

PxShape::~PxShape() {
  FreeGeometry();
  if (m_material) {
    m_material->release();
  }
}

namespace {

// Boxes, spheres and capsules of one size share one Bullet shape, which Bullet only reads: a
// pile of like bodies reads one shape in its contacts, not one for each body. The key is the
// geometry type and the bits of its sizes; the last shape that lets go deletes it.
struct SharedKey {
  PxGeometryType::Enum type;
  std::uint32_t bits[3];
  // Compares bit patterns, not numbers, which gives a strict order for whatever the floats hold.
  // 0.0 and -0.0 are therefore different keys, and the order says nothing about which shape is
  // larger.
  bool operator<(const SharedKey& o) const {
    if (type != o.type) {
      return type < o.type;
    }
    return std::memcmp(bits, o.bits, sizeof(bits)) < 0;
  }
};

struct SharedShape {
  btCollisionShape* shape;
  std::size_t users;
};

// Guards the map and the user counts in it. Both AcquireShared and ReleaseShared hold it for their
// whole run, so a shape cannot be deleted between being found and being counted.
std::mutex g_sharedLock;
std::map<SharedKey, SharedShape>& SharedShapes() {
  // Made on first use and left alive until the process ends, so a shape destroyed during static
  // destruction still finds the map.
  static auto* shapes = new std::map<SharedKey, SharedShape>();
  return *shapes;
}

SharedKey KeyOf(PxGeometryType::Enum type, const PxVec3& size) {
  SharedKey key{type, {}};
  const float values[3] = {size.x, size.y, size.z};
  std::memcpy(key.bits, values, sizeof(key.bits));
  return key;
}

// A new map entry starts with zero users, so the first caller builds the Bullet shape and later
// ones just raise the count. The size is packed as Build does it: half extents for a box, the
// radius in x for a sphere, radius and half height in x and y for a capsule.
btCollisionShape* AcquireShared(PxGeometryType::Enum type, const PxVec3& size) {
  std::lock_guard<std::mutex> lock(g_sharedLock);
  SharedShape& entry = SharedShapes()[KeyOf(type, size)];
  if (entry.users++ == 0) {
    switch (type) {
      case PxGeometryType::eBOX:
        entry.shape = new btBoxShape(ToBt(size));
        break;
      case PxGeometryType::eSPHERE:
        entry.shape = new btSphereShape(size.x);
        break;
      default:
        // Bullet wants the full distance between the centres of the caps, with the capsule lying
        // along x: radius 0.5 and half height 1 become btCapsuleShapeX(0.5, 2).
        entry.shape = new btCapsuleShapeX(size.x, 2.0f * size.y);
        break;
    }
  }
  return entry.shape;
}

// The size must match the one given to AcquireShared bit for bit, otherwise its entry is not found
// and its count stays up.
void ReleaseShared(PxGeometryType::Enum type, const PxVec3& size) {
  std::lock_guard<std::mutex> lock(g_sharedLock);
  auto it = SharedShapes().find(KeyOf(type, size));
  if (it != SharedShapes().end() && --it->second.users == 0) {
    delete it->second.shape;
    SharedShapes().erase(it);
  }
}

bool IsShared(PxGeometryType::Enum type) {
  return type == PxGeometryType::eBOX || type == PxGeometryType::eSPHERE ||
         type == PxGeometryType::eCAPSULE;
}

}  // namespace

// A shared shape is given back by its key, so m_type and m_box must still describe m_bt when this
// runs. The mesh references go after the Bullet shape that was built on them. The pointers are
// cleared, so a second call does nothing.
void PxShape::FreeGeometry() {
  if (m_bt && IsShared(m_type)) {
    ReleaseShared(m_type, m_box);
  } else {
    delete m_bt;
  }
  m_bt = nullptr;
  if (m_convex) {
    m_convex->release();
    m_convex = nullptr;
  }
  if (m_triangles) {
    m_triangles->release();
    m_triangles = nullptr;
  }
}

// Overwrites the shape and mesh pointers without releasing them, so the caller must have saved or
// cleared them. An invalid geometry leaves the switch before a member is written, and setGeometry
// relies on this: on failure it puts back the pointers but not m_box or m_scale.
bool PxShape::Build(const PxGeometry& geometry) {
  btCollisionShape* shape = nullptr;
  switch (geometry.getType()) {
    case PxGeometryType::eBOX: {
      const auto& g = static_cast<const PxBoxGeometry&>(geometry);
      if (!g.isValid()) {
        break;
      }
      m_box = g.halfExtents;
      shape = AcquireShared(PxGeometryType::eBOX, m_box);
      break;
    }
    case PxGeometryType::eSPHERE: {
      const auto& g = static_cast<const PxSphereGeometry&>(geometry);
      if (!g.isValid()) {
        break;
      }
      m_box = PxVec3(g.radius, 0, 0);
      shape = AcquireShared(PxGeometryType::eSPHERE, m_box);
      break;
    }
    case PxGeometryType::eCAPSULE: {
      const auto& g = static_cast<const PxCapsuleGeometry&>(geometry);
      if (!g.isValid()) {
        break;
      }
      m_box = PxVec3(g.radius, g.halfHeight, 0);
      shape = AcquireShared(PxGeometryType::eCAPSULE, m_box);
      break;
    }
    case PxGeometryType::ePLANE:
      // The plane passes through the shape's origin with its normal along +x; the local pose and
      // the actor's pose place and turn it.
      shape = new btStaticPlaneShape(btVector3(1, 0, 0), 0);
      break;
    case PxGeometryType::eCONVEXMESH: {
      const auto& g = static_cast<const PxConvexMeshGeometry&>(geometry);
      if (!g.convexMesh) {
        break;
      }
      auto* hull =
          new btConvexHullShape(&g.convexMesh->getVertices()->x,
                                static_cast<int>(g.convexMesh->getNbVertices()), sizeof(PxVec3));
      hull->setLocalScaling(ToBt(g.scale.scale));
      // Bullet puts the margin around the hull's points. Its default of 0.04 would make small
      // bodies rest visibly apart, so a thinner one is set.
      hull->setMargin(0.005f);
      shape = hull;
      m_scale = g.scale;
      m_convex = g.convexMesh;
      m_convex->acquireReference();
      break;
    }
    case PxGeometryType::eTRIANGLEMESH: {
      const auto& g = static_cast<const PxTriangleMeshGeometry&>(geometry);
      if (!g.triangleMesh) {
        break;
      }
      // The mesh's own tree is used as it is by each shape made from it; this wrapper adds the
      // shape's scale. It points to the tree without owning it, so the mesh reference taken below
      // has to last as long as the wrapper.
      shape =
          new btScaledBvhTriangleMeshShape(g.triangleMesh->getBulletShape(), ToBt(g.scale.scale));
      m_scale = g.scale;
      m_triangles = g.triangleMesh;
      m_triangles->acquireReference();
      break;
    }
    default:
      break;
  }
  if (!shape) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createShape: invalid geometry");
    return false;
  }
  // A shared Bullet shape can serve many PxShapes at once, so it cannot point back to one of them.
  if (!IsShared(geometry.getType())) {
    shape->setUserPointer(this);
  }
  m_bt = shape;
  m_type = geometry.getType();
  return true;
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const {
  if (m_type != PxGeometryType::eBOX) {
    return false;
  }
  out = PxBoxGeometry(m_box);
  return true;
}

bool PxShape::getSphereGeometry(PxSphereGeometry& out) const {
  if (m_type != PxGeometryType::eSPHERE) {
    return false;
  }
  out = PxSphereGeometry(m_box.x);
  return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& out) const {
  if (m_type != PxGeometryType::eCAPSULE) {
    return false;
  }
  out = PxCapsuleGeometry(m_box.x, m_box.y);
  return true;
}

// Writes out even when the answer is false, unlike the other getters, which leave it alone on a
// type mismatch.
bool PxShape::getPlaneGeometry(PxPlaneGeometry& out) const {
  out = PxPlaneGeometry();
  return m_type == PxGeometryType::ePLANE;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& out) const {
  if (m_type != PxGeometryType::eCONVEXMESH) {
    return false;
  }
  out = PxConvexMeshGeometry(m_convex, m_scale);
  return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const {
  if (m_type != PxGeometryType::eTRIANGLEMESH) {
    return false;
  }
  out = PxTriangleMeshGeometry(m_triangles, m_scale);
  return true;
}

// The type is fixed for the life of the shape. The new geometry is built while the old one still
// exists, so a failure can put the old pointers back and leave the shape as it was.
bool PxShape::setGeometry(const PxGeometry& geometry) {
  if (geometry.getType() != m_type) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setGeometry: the geometry type cannot change");
    return false;
  }
  btCollisionShape* old = m_bt;
  const PxVec3 oldSize = m_box;
  PxConvexMesh* oldConvex = m_convex;
  PxTriangleMesh* oldTriangles = m_triangles;
  m_bt = nullptr;
  m_convex = nullptr;
  m_triangles = nullptr;
  if (!Build(geometry)) {
    m_bt = old;
    m_convex = oldConvex;
    m_triangles = oldTriangles;
    return false;
  }
  // The body, and its compound if it has one, still point to the old Bullet shape until this call
  // moves them to the new one. Freeing the old shape earlier would leave them with a dangling
  // pointer.
  m_actor->RebuildCollision();
  if (IsShared(m_type)) {
    // m_box already holds the new size, so the old entry is found by the saved one. When both
    // sizes are equal, Build has raised the count of that same entry, and this takes it back down
    // without deleting the shape.
    ReleaseShared(m_type, oldSize);
  } else {
    delete old;
  }
  if (oldConvex) {
    oldConvex->release();
  }
  if (oldTriangles) {
    oldTriangles->release();
  }
  return true;
}

void PxShape::setLocalPose(const PxTransform& pose) {
  m_localPose = pose;
  m_actor->RebuildCollision();
}

void PxShape::setSimulationFilterData(const PxFilterData& data) {
  // Sending the same data again moves no counter and causes no refiltering.
  if (data == m_simFilter) {
    return;
  }
  m_simFilter = data;
  CountFilterChange();
  if (PxSceneImpl* scene = m_actor->GetSceneImpl()) {
    scene->resetFiltering(*m_actor);
  }
}

void PxShape::setContactOffset(float offset) {
  m_contactOffset = offset;
  CountFilterChange();
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value) {
  setFlags(value ? (m_flags | flag) : (m_flags & ~static_cast<PxU32>(flag)));
}

// A shape that would be both solid and a trigger is refused and keeps its former flags. With
// setFlag, turning a solid shape into a trigger therefore means clearing the simulation flag first
// and setting the trigger flag second.
void PxShape::setFlags(PxU32 flags) {
  if ((flags & PxShapeFlag::eSIMULATION_SHAPE) && (flags & PxShapeFlag::eTRIGGER_SHAPE)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "setFlag: a shape cannot be a simulation shape and a trigger");
    return;
  }
  PxU32 pairBits = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
  bool refilter = (flags & pairBits) != (m_flags & pairBits);
  if (flags != m_flags) {
    CountFilterChange();
  }
  // Stored before the refilter, because SetTriggerResponse reads the flags of the actor's shapes,
  // this one included. Changes to flags other than the simulation and trigger bits move the
  // counter and go no further.
  m_flags = flags;
  if (refilter) {
    m_actor->SetTriggerResponse();
    if (PxSceneImpl* scene = m_actor->GetSceneImpl()) {
      scene->resetFiltering(*m_actor);
    }
  }
}

PxU32 PxShape::getMaterials(PxMaterial** buffer, PxU32 size) const {
  if (!buffer || size == 0) {
    return 0;
  }
  buffer[0] = m_material;
  return 1;
}

// A shape has one material: entries after the first are not looked at.
void PxShape::setMaterials(PxMaterial* const* materials, PxU32 count) {
  if (!materials || count == 0 || !materials[0]) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setMaterials: no material");
    return;
  }
  // The new reference is taken before the old one is given back. If both are the same material and
  // this shape holds its last reference, releasing first would delete it.
  materials[0]->acquireReference();
  m_material->release();
  m_material = materials[0];
  m_actor->SyncOnlyMaterial();
  CountMaterialChange();
}

// The actor takes the shape off its list and deletes it, so the pointer is dead once this returns.
void PxShape::release() { m_actor->RemoveShape(this); }

namespace {
void SetDiagonal(float m[9], float a, float b, float c) {
  for (int i = 0; i < 9; ++i) {
    m[i] = 0.0f;
  }
  m[0] = a;
  m[4] = b;
  m[8] = c;
}
}  // namespace

// Gives mass, centre and inertia about that centre in the shape's own axes; the local pose is not
// applied here but by ComputeMass. Planes and triangle meshes have no volume: they report zero and
// false.
bool PxShape::GetMassProperties(float density, float& mass, PxVec3& centre,
                                float inertia[9]) const {
  centre = PxVec3();
  switch (m_type) {
    case PxGeometryType::eBOX: {
      float x = m_box.x, y = m_box.y, z = m_box.z;
      // The sizes are half extents, hence the factor 8 and the division by 3 instead of 12. Half
      // extents (1, 2, 3) at density 1 give mass 48 and an inertia about x of 48 / 3 * (4 + 9) =
      // 208.
      mass = density * 8.0f * x * y * z;
      SetDiagonal(inertia, mass / 3.0f * (y * y + z * z), mass / 3.0f * (x * x + z * z),
                  mass / 3.0f * (x * x + y * y));
      return true;
    }
    case PxGeometryType::eSPHERE: {
      float r = m_box.x;
      mass = density * 4.0f / 3.0f * static_cast<float>(M_PI) * r * r * r;
      float i = 0.4f * mass * r * r;
      SetDiagonal(inertia, i, i, i);
      return true;
    }
    case PxGeometryType::eCAPSULE: {
      float r = m_box.x;
      float h = 2.0f * m_box.y;
      float pi = static_cast<float>(M_PI);
      float cylinder = density * pi * r * r * h;
      float caps = density * 4.0f / 3.0f * pi * r * r * r;
      mass = cylinder + caps;
      // The capsule lies along x, and its two caps together weigh one sphere. Across the axis each
      // cap sits h / 2 away from the middle; h * h / 4 + 3 * h * r / 8 is what that shift adds per
      // unit of mass. With r = 1 and h = 2 the caps' factor is 0.4 + 1 + 0.75 = 2.15.
      float ix = cylinder * r * r * 0.5f + caps * 0.4f * r * r;
      float iy = cylinder * (h * h / 12.0f + r * r * 0.25f) +
                 caps * (0.4f * r * r + h * h * 0.25f + 3.0f * h * r / 8.0f);
      SetDiagonal(inertia, ix, iy, iy);
      return true;
    }
    case PxGeometryType::eCONVEXMESH: {
      float unitMass;
      float unitInertia[9];
      m_convex->getMassInformation(unitMass, unitInertia, centre);
      // Scale the covariance: C' = det(S) S C S, inertia' = trace(C') E - C'.
      PxVec3 s = m_scale.scale;
      float det = s.x * s.y * s.z;
      float sv[3] = {s.x, s.y, s.z};
      // Turns the inertia back into the covariance, which scales simply. The trace of an inertia
      // is twice that of its covariance, hence the half: a diagonal (5, 4, 3) sums to 12, half is
      // 6, and 6 minus each entry gives back (1, 2, 3).
      float trace = (unitInertia[0] + unitInertia[4] + unitInertia[8]) * 0.5f;
      float cov[9];
      for (int i = 0; i < 9; ++i) {
        cov[i] = -unitInertia[i];
      }
      cov[0] += trace;
      cov[4] += trace;
      cov[8] += trace;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          // The absolute determinant keeps the mass positive for a mirroring scale. With scale (2,
          // 1, 1) the xx entry grows by 2 * 2 * 2 = 8 while the volume grows by 2.
          cov[r * 3 + c] *= std::fabs(det) * sv[r] * sv[c] * density;
        }
      }
      float t = cov[0] + cov[4] + cov[8];
      for (int i = 0; i < 9; ++i) {
        inertia[i] = -cov[i];
      }
      inertia[0] += t;
      inertia[4] += t;
      inertia[8] += t;
      mass = unitMass * std::fabs(det) * density;
      centre = PxVec3(centre.x * s.x, centre.y * s.y, centre.z * s.z);
      return mass > 0.0f;
    }
    default:
      mass = 0.0f;
      SetDiagonal(inertia, 0, 0, 0);
      return false;
  }
}

// ---- actors ----

PxRigidActor::PxRigidActor(PxActorType::Enum type, const PxTransform& pose)
    : m_actorType(type), m_pose(pose) {
  // Serves as the body's collision shape while the actor has no shapes, so the body has one from
  // the start.
  m_empty = new btEmptyShape();
  // Bullet treats a body of mass 0 as static.
  float mass = type == PxActorType::eRIGID_STATIC ? 0.0f : 1.0f;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, m_empty,
                                                btVector3(mass, mass, mass));
  info.m_friction = 0.5f;
  info.m_restitution = 0.0f;
  m_body = new btRigidBody(info);
  m_body->setUserPointer(this);
  // New contact points take the materials' friction and restitution (the scene's callback).
  m_body->setCollisionFlags(m_body->getCollisionFlags() |
                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  // With thresholds of zero no speed is slow enough for Bullet's own sleep test; UpdateSleep
  // decides when a body is ready to sleep.
  m_body->setSleepingThresholds(0.0f, 0.0f);
  m_body->setDamping(0.0f, 0.0f);
  PushBodyPose();
}

PxRigidActor::~PxRigidActor() {
  // The body leaves the scene while it and its shapes are still whole; the joints are told next,
  // before the body they may refer to is deleted.
  if (m_scene) {
    m_scene->removeActor(*this);
  }
  // Loops over a copy, so the loop stays valid if a joint takes itself off m_joints through
  // RemoveJointRef.
  const std::vector<PxJoint*> joints = m_joints;
  for (PxJoint* joint : joints) {
    joint->ActorGone(this);
  }
  for (PxShape* shape : m_shapes) {
    delete shape;
  }
  delete m_body;
  delete m_compound;
  delete m_empty;
}

PxScene* PxRigidActor::getScene() const { return m_scene; }

void PxRigidActor::release() { delete this; }

void PxRigidActor::RemoveJointRef(PxJoint* joint) {
  m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), joint), m_joints.end());
}

// Bullet's body frame is the mass frame, so the body goes to actor pose times m_cmass and PullPose
// takes the inverse back off. An unrotated actor at (10, 0, 0) with its centre of mass at (0, 1,
// 0) has its body at (10, 1, 0).
void PxRigidActor::PushBodyPose() {
  btTransform t = ToBt(PxIsIdentity(m_cmass) ? m_pose : m_pose * m_cmass);
  m_body->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the difference between these two transforms.
  // Setting both makes this a jump without velocity; BeforeStep sets just the world transform, so
  // that a target does produce one.
  m_body->setInterpolationWorldTransform(t);
  // The broadphase box follows at once instead of waiting for the next step. This is left out
  // while the scene simulates and for a body that has no broadphase entry.
  if (m_scene && !m_scene->IsSimulating() && m_body->getBroadphaseHandle() != nullptr) {
    m_scene->World().updateSingleAabb(m_body);
  }
}

void PxRigidActor::PullPose() {
  PxTransform body = ToPx(m_body->getWorldTransform());
  m_pose = PxIsIdentity(m_cmass) ? body : body * m_cmass.getInverse();
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake) {
  if (!PxFinite(pose)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setGlobalPose: the pose is not finite");
    return;
  }
  m_pose = pose;
  PushBodyPose();
  if (autowake && m_actorType == PxActorType::eRIGID_DYNAMIC) {
    static_cast<PxRigidDynamic*>(this)->WakeForChange();
  }
}

// The shape joins the list after Build has succeeded. On failure, deleting it gives its material
// reference back, and the actor has not changed.
PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material,
                                   const PxTransform& localPose) {
  auto* shape = new PxShape(*this, material, localPose);
  if (!shape->Build(geometry)) {
    delete shape;
    return nullptr;
  }
  m_shapes.push_back(shape);
  RebuildCollision();
  return shape;
}

void PxRigidActor::RemoveShape(PxShape* shape) {
  auto it = std::find(m_shapes.begin(), m_shapes.end(), shape);
  if (it == m_shapes.end()) {
    return;
  }
  m_shapes.erase(it);
  if (m_scene) {
    m_scene->ForgetShape(shape);
  }
  // The shape is already off the list, so the rebuild gives the body a collision shape without it.
  // Deleting it before this would leave the body or its compound pointing to freed memory.
  RebuildCollision();
  delete shape;
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const {
  PxU32 n = 0;
  for (PxU32 i = start; i < m_shapes.size() && n < size; ++i) {
    buffer[n++] = m_shapes[i];
  }
  return n;
}

void PxRigidActor::setActorFlag(PxActorFlag::Enum flag, bool value) {
  m_actorFlags = value ? (m_actorFlags | flag) : (m_actorFlags & ~static_cast<PxU32>(flag));
  if (flag == PxActorFlag::eDISABLE_GRAVITY && m_actorType == PxActorType::eRIGID_DYNAMIC) {
    int flags = m_body->getFlags();
    if (value) {
      // The flag stops the world from giving the body its gravity later on; the gravity already
      // stored in the body has to be zeroed separately.
      m_body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
      m_body->setGravity(btVector3(0, 0, 0));
    } else {
      m_body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
      m_body->setGravity(m_scene ? ToBt(m_scene->getGravity()) : btVector3(0, 0, 0));
    }
  }
}

// Bullet switches contact response for a whole body, not for one shape. It goes off when there is
// a trigger and no simulation shape; shapes with neither flag do not count. A trigger next to a
// solid shape therefore leaves the response on, as does an actor without flagged shapes.
void PxRigidActor::SetTriggerResponse() {
  bool any = false;
  bool solid = false;
  for (PxShape* shape : m_shapes) {
    if (shape->getFlags() & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) {
      any = true;
      solid = solid || (shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE);
    }
  }
  int flags = m_body->getCollisionFlags();
  if (any && !solid) {
    m_body->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  } else {
    m_body->setCollisionFlags(flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
}

void PxRigidActor::RebuildCollision() {
  CountFilterChange();
  SyncOnlyMaterial();
  if (m_actorType == PxActorType::eRIGID_STATIC) {
    // A static actor's body frame sits on its only shape, so that shape needs no compound.
    m_cmass = m_shapes.size() == 1 ? m_shapes[0]->getLocalPose() : PxTransform();
  }
  // Child poses are relative to the body frame. A shape at (0, 3, 0) on an actor with its centre
  // of mass at (0, 1, 0) and no rotation gets the child pose (0, 2, 0).
  PxTransform inverse = m_cmass.getInverse();
  for (PxShape* shape : m_shapes) {
    shape->SetChildPose(PxIsIdentity(m_cmass) ? shape->getLocalPose()
                                              : inverse * shape->getLocalPose());
  }
  // Three cases: no shapes leave the empty shape, one shape sitting exactly on the body frame is
  // used directly, and the rest go into a new compound. The direct case saves Bullet a level of
  // indirection in each contact test.
  btCollisionShape* use = m_empty;
  btCompoundShape* old = m_compound;
  m_compound = nullptr;
  if (m_shapes.size() == 1 && PxIsIdentity(m_shapes[0]->GetChildPose())) {
    use = m_shapes[0]->GetBulletShape();
  } else if (!m_shapes.empty()) {
    m_compound = new btCompoundShape(true, static_cast<int>(m_shapes.size()));
    for (PxShape* shape : m_shapes) {
      m_compound->addChildShape(ToBt(shape->GetChildPose()), shape->GetBulletShape());
    }
    use = m_compound;
  }
  SetTriggerResponse();
  if (m_scene) {
    m_body->setCollisionShape(use);
    m_scene->Reinsert(*this);
  } else {
    m_body->setCollisionShape(use);
  }
  // The body pointed to the old compound until setCollisionShape above, so it can be freed no
  // earlier. Its child shapes belong to the PxShapes and live on.
  delete old;
  // The mass frame may have changed while the actor pose did not, so the body transform is worked
  // out again; otherwise the next PullPose would move the actor.
  PushBodyPose();
  // The joints' frames are held in the body frame, which may have moved.
  const std::vector<PxJoint*> joints = m_joints;
  for (PxJoint* joint : joints) {
    joint->Refresh();
  }
}

void PxRigidActor::PrefetchRecord() const {
  // A prefetch never faults: a static actor's shorter record is fetched as far as a dynamic's.
  const char* record = reinterpret_cast<const char*>(this);
  for (std::size_t at = 0; at < sizeof(PxRigidDynamic); at += 64) {
    __builtin_prefetch(record + at);
  }
}

void PxRigidActor::PrefetchBody() const { PxPrefetchBody(*m_body); }

PxRigidStatic::PxRigidStatic(const PxTransform& pose)
    : PxRigidActor(PxActorType::eRIGID_STATIC, pose) {}

PxRigidBody::PxRigidBody(const PxTransform& pose)
    : PxRigidActor(PxActorType::eRIGID_DYNAMIC, pose) {}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose) {
  if (!PxFinite(pose)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setCMassLocalPose: the pose is not finite");
    return;
  }
  // Poses are multiplied with this frame and with its inverse, which gives true rotations just for
  // a quaternion of unit length.
  m_cmass = PxTransform(pose.p, pose.q.getNormalized());
  RebuildCollision();
}

void PxRigidBody::setMass(float mass) {
  // Written as a negated comparison so that NaN is refused as well. Zero is accepted; the body
  // then moves as mass 1.
  if (!(mass >= 0.0f) || !PxFinite(mass)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setMass: the mass must be finite and not negative");
    return;
  }
  m_mass = mass;
  ApplyMassToBody();
}

// A component of zero is accepted: Bullet gives that axis an inverse inertia of 0, so torque does
// not turn the body about it.
void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& inertia) {
  if (!(inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f) || !PxFinite(inertia)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setMassSpaceInertiaTensor: negative inertia");
    return;
  }
  m_inertia = inertia;
  ApplyMassToBody();
}

// Writes m_mass and m_inertia to Bullet. A kinematic body gets mass 0 there while both members
// keep their values, so leaving kinematic mode brings the former mass back.
void PxRigidBody::ApplyMassToBody() {
  int flags = m_body->getCollisionFlags();
  if (m_kinematic) {
    // setMassProps marks a body of zero mass as static. The flags are therefore written after it,
    // with static cleared and kinematic set.
    m_body->setMassProps(0.0f, btVector3(0, 0, 0));
    m_body->setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    // A zero mass would make Bullet treat the body as static: it moves as mass 1.
    float mass = m_mass > 0.0f ? m_mass : 1.0f;
    m_body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    m_body->setMassProps(mass, ToBt(m_inertia));
  }
  // The world inertia is derived from the values just set and from the orientation; addTorque
  // reads it between steps, so it cannot wait for the next one.
  m_body->updateInertiaTensor();
}

void PxRigidBody::setLinearVelocity(const PxVec3& v, bool autowake) {
  if (!PxFinite(v)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setLinearVelocity: the velocity is not finite");
    return;
  }
  m_linVel = v;
  m_body->setLinearVelocity(ToBt(v));
  // A zero velocity gives a sleeping body no reason to wake.
  if (autowake && !v.isZero()) {
    static_cast<PxRigidDynamic*>(this)->WakeForChange();
  }
}

void PxRigidBody::setAngularVelocity(const PxVec3& v, bool autowake) {
  if (!PxFinite(v)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setAngularVelocity: the velocity is not finite");
    return;
  }
  m_angVel = v;
  m_body->setAngularVelocity(ToBt(v));
  if (autowake && !v.isZero()) {
    static_cast<PxRigidDynamic*>(this)->WakeForChange();
  }
}

// Nothing reaches Bullet here: the four modes are reduced to two sums, an acceleration and a
// velocity change, which BeforeStep applies. With mass 2, a force of 10 adds 5 to the acceleration
// and an impulse of 10 adds 5 to the velocity change.
void PxRigidBody::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) {
  if (!PxFinite(force)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "addForce: the force is not finite");
    return;
  }
  auto* dynamic = static_cast<PxRigidDynamic*>(this);
  // A force on a sleeping body that may not be woken is dropped, not kept for later.
  if (m_kinematic || (dynamic->isSleeping() && !autowake)) {
    return;
  }
  float inverseMass = m_mass > 0.0f ? 1.0f / m_mass : 1.0f;
  switch (mode) {
    case PxForceMode::eFORCE:
      m_forceAcc += force * inverseMass;
      break;
    case PxForceMode::eACCELERATION:
      m_forceAcc += force;
      break;
    case PxForceMode::eIMPULSE:
      m_velChange += force * inverseMass;
      break;
    case PxForceMode::eVELOCITY_CHANGE:
      m_velChange += force;
      break;
  }
  m_velocityDirty = true;
  if (autowake) {
    dynamic->WakeForChange();
  }
}

void PxRigidBody::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) {
  if (!PxFinite(torque)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "addTorque: the torque is not finite");
    return;
  }
  auto* dynamic = static_cast<PxRigidDynamic*>(this);
  if (m_kinematic || (dynamic->isSleeping() && !autowake)) {
    return;
  }
  // Torques in the world frame become angular accelerations through the world inertia.
  btVector3 t = ToBt(torque);
  btVector3 angular = (mode == PxForceMode::eFORCE || mode == PxForceMode::eIMPULSE)
                          ? m_body->getInvInertiaTensorWorld() * t
                          : t;
  if (mode == PxForceMode::eFORCE || mode == PxForceMode::eACCELERATION) {
    m_torqueAcc += ToPx(angular);
  } else {
    m_angVelChange += ToPx(angular);
  }
  m_velocityDirty = true;
  if (autowake) {
    dynamic->WakeForChange();
  }
}

// Forces and accelerations share one sum, as do impulses and velocity changes, so clearing one
// mode also drops what its partner added.
void PxRigidBody::clearForce(PxForceMode::Enum mode) {
  if (mode == PxForceMode::eFORCE || mode == PxForceMode::eACCELERATION) {
    m_forceAcc = PxVec3();
  } else {
    m_velChange = PxVec3();
  }
}

void PxRigidBody::clearTorque(PxForceMode::Enum mode) {
  if (mode == PxForceMode::eFORCE || mode == PxForceMode::eACCELERATION) {
    m_torqueAcc = PxVec3();
  } else {
    m_angVelChange = PxVec3();
  }
}

// The base constructor made the body with mass and inertia 1; this replaces them with the values
// of m_mass and m_inertia.
PxRigidDynamic::PxRigidDynamic(const PxTransform& pose) : PxRigidBody(pose) { ApplyMassToBody(); }

void PxRigidDynamic::setKinematicTarget(const PxTransform& target) {
  if (!m_kinematic) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "setKinematicTarget: the actor must be kinematic");
    return;
  }
  if (!PxFinite(target)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setKinematicTarget: the target is not finite");
    return;
  }
  // The actor does not move yet: BeforeStep hands the target to Bullet and AfterStep clears it. If
  // several targets are set before a step, the last one counts.
  m_target = target;
  m_hasTarget = true;
  wakeUp();
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const {
  if (!m_kinematic || !m_hasTarget) {
    return false;
  }
  target = m_target;
  return true;
}

void PxRigidDynamic::setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) {
  if (flag != PxRigidDynamicFlag::eKINEMATIC || value == m_kinematic) {
    return;
  }
  m_kinematic = value;
  CountFilterChange();
  // Drops a target from an earlier kinematic spell, so it cannot move the actor after a later
  // switch.
  m_hasTarget = false;
  if (value) {
    m_linVel = m_angVel = PxVec3();
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
  }
  ApplyMassToBody();
  PushBodyPose();
  if (m_scene) {
    // Bullet looks at the static and kinematic flags when a body enters the world, so the switch
    // calls for putting it in anew.
    m_scene->Reinsert(*this);
  }
  wakeUp();
}

void PxRigidDynamic::setLinearDamping(float d) {
  m_linDamping = d < 0.0f ? 0.0f : d;
  // Forgets the step length that the stored damping was worked out for, so the next ApplyDamping
  // computes it again.
  m_dampingDt = 0.0f;
}

void PxRigidDynamic::setAngularDamping(float d) {
  m_angDamping = d < 0.0f ? 0.0f : d;
  m_dampingDt = 0.0f;
}

void PxRigidDynamic::ApplyDamping(float dt) {
  if (dt == m_dampingDt) {
    return;
  }
  m_dampingDt = dt;
  // Velocity scales by 1 - c dt per step; Bullet scales by (1 - d)^dt.
  auto bullet = [dt](float c) {
    // For c = 0.5 and dt = 0.02 a step keeps 0.99 of the velocity. Bullet's damping becomes 1 -
    // 0.99^50, about 0.395, and its own (1 - 0.395)^0.02 gives 0.99 again. If c * dt reaches 1,
    // nothing is kept and the damping is 1.
    float keep = 1.0f - c * dt;
    if (keep <= 0.0f) {
      return 1.0f;
    }
    return 1.0f - std::pow(keep, 1.0f / dt);
  };
  m_body->setDamping(bullet(m_linDamping), bullet(m_angDamping));
}

// Sets the actor's flags and Bullet's activation state together. If m_bulletSleeping stayed true,
// UpdateSleep would take the body for one woken by a touch and could raise the counter asked for
// here.
void PxRigidDynamic::wakeUp(float wakeCounterValue) {
  m_sleeping = false;
  m_bulletSleeping = false;
  m_wakeCounter = wakeCounterValue;
  m_body->forceActivationState(ACTIVE_TAG);
  m_body->setDeactivationTime(0.0f);
}

// An awake body with at least kWakeCounterReset left is not touched, so a longer time set through
// wakeUp stands.
void PxRigidDynamic::WakeForChange() {
  if (m_sleeping || m_wakeCounter < kWakeCounterReset) {
    wakeUp();
  }
}

void PxRigidDynamic::putToSleep() {
  m_sleeping = true;
  m_bulletSleeping = true;
  m_wakeCounter = 0.0f;
  m_linVel = m_angVel = PxVec3();
  // Forces gathered but not yet applied are thrown away, so they do not kick the body when it
  // wakes later.
  m_forceAcc = m_torqueAcc = m_velChange = m_angVelChange = PxVec3();
  m_body->setLinearVelocity(btVector3(0, 0, 0));
  m_body->setAngularVelocity(btVector3(0, 0, 0));
  m_body->clearForces();
  m_body->forceActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::BeforeStep(float dt) {
  m_awakeAtStart = !m_sleeping;
  if (m_kinematic) {
    if (m_hasTarget) {
      // Bullet takes the body's velocity from the move over the step.
      m_body->setWorldTransform(ToBt(PxIsIdentity(m_cmass) ? m_target : m_target * m_cmass));
      // Bullet works out no velocity for a kinematic body that sleeps, so one with a target is
      // made active for the step.
      m_body->forceActivationState(ACTIVE_TAG);
      m_wakeCounter = kWakeCounterReset;
    }
    return;
  }
  ApplyDamping(dt);
  if (m_sleeping || !m_velocityDirty) {
    m_velocityDirty = false;
    return;
  }
  m_velocityDirty = false;
  // Velocity changes go in whole before the step. Accelerations go in as forces and torques, which
  // Bullet integrates over the step's length.
  btVector3 v = m_body->getLinearVelocity() + ToBt(m_velChange);
  btVector3 w = m_body->getAngularVelocity() + ToBt(m_angVelChange);
  m_body->setLinearVelocity(v);
  m_body->setAngularVelocity(w);
  float mass = m_mass > 0.0f ? m_mass : 1.0f;
  m_body->applyCentralForce(ToBt(m_forceAcc) * mass);
  btVector3 alpha = ToBt(m_torqueAcc);
  if (!alpha.isZero()) {
    // World inertia times the angular acceleration.
    const btMatrix3x3& basis = m_body->getWorldTransform().getBasis();
    // Multiplying with the matrix on the right takes the vector from world to body axes. Dividing
    // by the inverse inertia then multiplies by the inertia: an acceleration of 3 on an axis with
    // inverse inertia 0.5 needs torque 6. An axis with inverse inertia 0 gets no torque, which
    // also avoids a division by zero.
    btVector3 local = alpha * basis;
    btVector3 inv = m_body->getInvInertiaDiagLocal();
    btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                     inv.z() > 0 ? local.z() / inv.z() : 0);
    m_body->applyTorque(basis * scaled);
  }
  // Gathered forces act for one step; a lasting force has to be added again before each.
  m_forceAcc = m_torqueAcc = m_velChange = m_angVelChange = PxVec3();
}

void PxRigidDynamic::AfterStep() {
  if (m_kinematic && m_hasTarget) {
    // Takes the target itself, not the body's transform, so no rounding from the way through the
    // mass frame creeps into the pose.
    m_pose = m_target;
    m_hasTarget = false;
  } else {
    PullPose();
  }
  m_sleeping = m_body->getActivationState() == ISLAND_SLEEPING;
  if (m_sleeping || m_kinematic) {
    m_linVel = m_angVel = PxVec3();
  } else {
    m_linVel = ToPx(m_body->getLinearVelocity());
    m_angVel = ToPx(m_body->getAngularVelocity());
  }
}

void PxRigidDynamic::UpdateSleep(float dt) {
  if (m_kinematic) {
    // A kinematic body runs on the counter alone: it stays active while time is left and is then
    // put to sleep directly, whatever its island does.
    if (m_body->getActivationState() == ACTIVE_TAG && m_wakeCounter > 0.0f) {
      m_wakeCounter -= dt;
    }
    m_body->setActivationState(m_wakeCounter > 0.0f ? ACTIVE_TAG : ISLAND_SLEEPING);
    return;
  }
  if (m_body->getActivationState() == ISLAND_SLEEPING) {
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
    m_bulletSleeping = true;
    m_wakeCounter = 0.0f;
    return;
  }
  if (m_bulletSleeping) {
    // Woken by a touching body.
    m_bulletSleeping = false;
    m_wakeCounter = std::max(m_wakeCounter, kWakeCounterReset);
  }
  const btVector3& v = m_body->getLinearVelocity();
  // Spin in body axes, where the inertia is diagonal. Dividing by the inverse inertia below sums
  // inertia times squared spin for each axis; axes that cannot turn are left out.
  btVector3 w = m_body->getAngularVelocity() * m_body->getWorldTransform().getBasis();
  btVector3 inv = m_body->getInvInertiaDiagLocal();
  float rotational = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (inv[i] > 0.0f) {
      rotational += w[i] * w[i] / inv[i];
    }
  }
  float mass = m_mass > 0.0f ? m_mass : 1.0f;
  // Kinetic energy per unit of mass, so light and heavy bodies moving alike fall asleep alike.
  // Mass 2 at speed 0.1 without spin gives 0.5 * 0.01 = 0.005.
  float energy = 0.5f * (v.length2() + rotational / mass);
  // A calm body counts down towards 0. One above the threshold is raised to kWakeCounterReset, but
  // a longer time still running is not cut short.
  if (energy < m_sleepThreshold) {
    m_wakeCounter = std::max(0.0f, m_wakeCounter - dt);
  } else if (m_wakeCounter < kWakeCounterReset) {
    m_wakeCounter = kWakeCounterReset;
  }
  // A body ready to sleep sleeps with its island, once every body of the island is ready.
  m_body->setActivationState(m_wakeCounter > 0.0f ? ACTIVE_TAG : WANTS_DEACTIVATION);
}

// ---- mass helpers ----

namespace {

// Sums the shapes' masses, centres and inertias in the actor frame and splits the result into a
// mass frame and a diagonal inertia. Shapes without mass are skipped; if none has any, the answer
// is false and the outputs are not written.
bool ComputeMass(PxRigidBody& body, float density, const PxVec3* massLocalPose, float& mass,
                 PxTransform& frame, PxVec3& diagonal) {
  PxU32 n = body.getNbShapes();
  std::vector<PxShape*> shapes(n);
  body.getShapes(shapes.data(), n);
  struct Part {
    float mass;
    PxVec3 centre;  // actor frame
    btMatrix3x3 inertia;
  };
  std::vector<Part> parts;
  float total = 0.0f;
  PxVec3 weighted;
  for (PxShape* shape : shapes) {
    float m;
    PxVec3 c;
    float in[9];
    if (!shape->GetMassProperties(density, m, c, in) || !(m > 0.0f)) {
      continue;
    }
    PxTransform pose = shape->getLocalPose();
    btMatrix3x3 r(ToBt(pose.q));
    btMatrix3x3 local(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]);
    Part part{m, pose.transform(c), r * local * r.transpose()};
    parts.push_back(part);
    total += m;
    weighted += part.centre * m;
  }
  if (!(total > 0.0f)) {
    return false;
  }
  // A centre given by the caller replaces the weighted one, and the inertia below is then taken
  // about that point.
  PxVec3 com = massLocalPose ? *massLocalPose : weighted * (1.0f / total);
  btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (const Part& part : parts) {
    // Moves each part's inertia from its own centre to the common one by the parallel axis rule. A
    // part of mass 3 at offset (2, 0, 0) adds nothing about x and 3 * 4 = 12 about y and z.
    btVector3 d = ToBt(part.centre - com);
    btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                      d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                      d.dot(d) - d.z() * d.z());
    for (int i = 0; i < 3; ++i) {
      sum[i] += part.inertia[i] + shift[i] * part.mass;
    }
  }
  btMatrix3x3 rot;
  rot.setIdentity();
  // Turns sum into a diagonal matrix and rot into the axes it belongs to: the axes become the
  // rotation of the mass frame, the diagonal the moments in that frame.
  sum.diagonalize(rot, 1e-7f, 24);
  btQuaternion q;
  rot.getRotation(q);
  mass = total;
  frame = PxTransform(com, ToPx(q).getNormalized());
  diagonal = PxVec3(sum[0][0], sum[1][1], sum[2][2]);
  return true;
}

}  // namespace

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, float density,
                                          const PxVec3* massLocalPose) {
  float mass;
  PxTransform frame;
  PxVec3 diagonal;
  // The density is tested first, written so that NaN fails too. On failure the body keeps its
  // mass, inertia and mass frame.
  if (!(density > 0.0f) || !ComputeMass(body, density, massLocalPose, mass, frame, diagonal)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "computeMassAndInertia: the shapes give no mass at density %g",
              static_cast<double>(density));
    return false;
  }
  body.setMass(mass);
  body.setMassSpaceInertiaTensor(diagonal);
  body.setCMassLocalPose(frame);
  return true;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, float mass,
                                             const PxVec3* massLocalPose) {
  if (!(mass > 0.0f)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "setMassAndUpdateInertia: mass must be positive");
    return false;
  }
  float unitMass;
  PxTransform frame;
  PxVec3 diagonal;
  if (!ComputeMass(body, 1.0f, massLocalPose, unitMass, frame, diagonal)) {
    // No shape with volume: the mass at the given centre with unit inertia per mass unit.
    body.setMass(mass);
    body.setMassSpaceInertiaTensor(PxVec3(mass, mass, mass));
    body.setCMassLocalPose(PxTransform(massLocalPose ? *massLocalPose : PxVec3()));
    return true;
  }
  // Inertia grows in proportion to mass, so the result for density 1 is just scaled. Shapes with a
  // volume of 8 and a wanted mass of 4 give a factor of 0.5; the mass frame does not depend on it.
  float scale = mass / unitMass;
  body.setMass(mass);
  body.setMassSpaceInertiaTensor(diagonal * scale);
  body.setCMassLocalPose(frame);
  return true;
}
