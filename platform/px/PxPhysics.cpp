/*
 * Creates the process's single physics object and, through it, scenes, actors, materials and
 * collision meshes. Invalid versions, scene descriptions, poses and mesh streams are reported and
 * answered with null. Mesh creation decodes a cooked stream first: a convex mesh then has its hull
 * recomputed and its mass properties integrated, while a triangle mesh is wrapped in Bullet's own
 * structures. Creating the physics object also routes Bullet's allocations through the layer's
 * allocator, so it has to come before other Bullet use.
 */
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/px/PxBullet.h"
#include "platform/px/PxCookedMesh.h"

namespace {
// Set by PxCreateBasePhysics and cleared by the destructor, so a new object can be created after a
// release.
PxPhysics* g_physics = nullptr;

void* BulletAlloc(size_t size, int alignment) {
  return pxint::AllocateAligned(size, static_cast<std::size_t>(alignment), "Bullet");
}

void BulletFree(void* block) { pxint::Deallocate(block); }

// Volume, centroid and covariance (about the centroid) of a closed hull of triangles.
bool HullMass(const std::vector<PxVec3>& points, const std::vector<int>& triangles, float& volume,
              PxVec3& centre, float covariance[9]) {
  // Measuring from a hull point keeps the products small for hulls far from the origin. It needs a
  // non-empty list, so the caller checks the point count first.
  const PxVec3 ref = points[0];
  double v = 0.0;
  double c[3] = {0, 0, 0};
  double cov[9] = {};
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    PxVec3 a = points[triangles[t]] - ref;
    PxVec3 b = points[triangles[t + 1]] - ref;
    PxVec3 d = points[triangles[t + 2]] - ref;
    // Six times the signed volume of the tetrahedron, positive when the face winds
    // counter-clockwise seen from outside. Unit axes for a, b, d give det 1 and volume 1/6.
    double det = a.dot(b.cross(d));
    v += det / 6.0;
    PxVec3 sum = a + b + d;
    // The tetrahedron's centroid is sum / 4 because ref is the zero corner; weighted by det / 6
    // that makes det / 24.
    c[0] += det / 24.0 * sum.x;
    c[1] += det / 24.0 * sum.y;
    c[2] += det / 24.0 * sum.z;
    // Covariance of the tetrahedron (ref, a, b, d): det/120 * A [[2,1,1],[1,2,1],[1,1,2]] A^T.
    double m[3][3] = {{a.x, b.x, d.x}, {a.y, b.y, d.y}, {a.z, b.z, d.z}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) {
          for (int l = 0; l < 3; ++l) {
            s += m[i][k] * (k == l ? 2.0 : 1.0) * m[j][l];
          }
        }
        cov[i * 3 + j] += det / 120.0 * s;
      }
    }
  }
  // Written as a negated test so that NaN fails along with flat and inward-wound hulls. The
  // outputs are untouched on failure.
  if (!(v > 1e-9)) {
    return false;
  }
  double g[3] = {c[0] / v, c[1] / v, c[2] / v};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Parallel axis shift from ref to the centroid. For the unit tetrahedron the first entry is
      // 1/60 - 1/6 * 1/16 = 1/160.
      covariance[i * 3 + j] = static_cast<float>(cov[i * 3 + j] - v * g[i] * g[j]);
    }
  }
  volume = static_cast<float>(v);
  centre =
      PxVec3(static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])) + ref;
  return true;
}
}  // namespace

PxPhysics::PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
    : m_foundation(&foundation), m_scale(scale) {}

PxPhysics::~PxPhysics() {
  // The constructor is public, so an instance other than the registered one must not clear the
  // pointer.
  if (g_physics == this) {
    g_physics = nullptr;
  }
}

void PxPhysics::release() { delete this; }

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation,
                               const PxTolerancesScale& scale, bool, void*) {
  if (version != PX_PHYSICS_VERSION) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: wrong version 0x%x",
              static_cast<unsigned>(version));
    return nullptr;
  }
  if (g_physics) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxCreatePhysics: the physics object exists");
    return nullptr;
  }
  // Bullet's blocks come from the foundation's allocator too.
  static bool hooked = false;
  // The flag outlives the physics object: the hooks are installed once, even when the object is
  // released and created again.
  if (!hooked) {
    btAlignedAllocSetCustomAligned(BulletAlloc, BulletFree);
    hooked = true;
  }
  g_physics = new PxPhysics(foundation, scale);
  return g_physics;
}

PxPhysics* PxGetPhysics() { return g_physics; }

PxScene* PxPhysics::createScene(const PxSceneDesc& desc) {
  if (!desc.isValid()) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "createScene: the description needs a filter shader and a CPU dispatcher");
    return nullptr;
  }
  return new PxSceneImpl(*this, desc);
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose) {
  if (!PxFinite(pose)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createRigidStatic: the pose is not finite");
    return nullptr;
  }
  return new PxRigidStatic(pose);
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose) {
  if (!PxFinite(pose)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createRigidDynamic: the pose is not finite");
    return nullptr;
  }
  return new PxRigidDynamic(pose);
}

PxMaterial* PxPhysics::createMaterial(float staticFriction, float dynamicFriction,
                                      float restitution) {
  return new PxMaterial(staticFriction, dynamicFriction, restitution);
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream) {
  PxCookedMeshData data;
  std::string why;
  if (!PxReadCookedMesh(stream, PxCookedMeshKind::eCONVEX, data, why)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createConvexMesh: bad cooked stream: %s",
              why.c_str());
    return nullptr;
  }
  btConvexHullComputer hull;
  // The hull is rebuilt from the vertices alone, so interior points drop out. The two zeros are
  // shrink and its clamp, leaving the surface where it is.
  hull.compute(&data.vertices[0].x, sizeof(PxVec3), static_cast<int>(data.vertices.size()), 0.0f,
               0.0f);
  std::vector<PxVec3> points;
  for (int i = 0; i < hull.vertices.size(); ++i) {
    points.push_back(ToPx(hull.vertices[i]));
  }
  std::vector<int> triangles;
  // Each face is split into a fan around its first vertex, keeping the winding HullMass depends
  // on. A face 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
  for (int f = 0; f < hull.faces.size(); ++f) {
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    int a = first->getSourceVertex();
    const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
    int b = edge->getSourceVertex();
    for (edge = edge->getNextEdgeOfFace(); edge != first; edge = edge->getNextEdgeOfFace()) {
      int c = edge->getSourceVertex();
      triangles.insert(triangles.end(), {a, b, c});
      b = c;
    }
  }
  auto* mesh = new PxConvexMesh();
  // HullMass stores the covariance about the centroid in m_inertia, not an inertia tensor.
  if (points.size() < 4 ||
      !HullMass(points, triangles, mesh->m_volume, mesh->m_centre, mesh->m_inertia)) {
    delete mesh;
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "createConvexMesh: bad cooked stream: the points enclose no volume");
    return nullptr;
  }
  mesh->m_vertices = std::move(points);
  return mesh;
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream) {
  PxCookedMeshData data;
  std::string why;
  if (!PxReadCookedMesh(stream, PxCookedMeshKind::eTRIANGLE, data, why)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createTriangleMesh: bad cooked stream: %s",
              why.c_str());
    return nullptr;
  }
  auto* mesh = new PxTriangleMesh();
  mesh->m_vertices = std::move(data.vertices);
  mesh->m_indices.assign(data.indices.begin(), data.indices.end());
  // Bullet keeps pointers into both vectors instead of copying, so they must be filled before this
  // and never resized afterwards. 36 indices make 12 triangles.
  mesh->m_array = new btTriangleIndexVertexArray(
      static_cast<int>(mesh->m_indices.size() / 3), mesh->m_indices.data(), 3 * sizeof(int),
      static_cast<int>(mesh->m_vertices.size()), &mesh->m_vertices[0].x, sizeof(PxVec3));
  // The shape refers to m_array, which must outlive it; true selects quantized bounds for the
  // tree.
  mesh->m_shape = new btBvhTriangleMeshShape(mesh->m_array, true);
  return mesh;
}

// Stores the address, once per handler, so a handler must be removed before it is destroyed.
void PvdConnectionManager::addHandler(PvdConnectionHandler& handler) {
  if (std::find(m_handlers.begin(), m_handlers.end(), &handler) == m_handlers.end()) {
    m_handlers.push_back(&handler);
  }
}

void PvdConnectionManager::removeHandler(PvdConnectionHandler& handler) {
  m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), &handler), m_handlers.end());
}

void PvdConnectionManager::notifyDisconnected() {
  // Iterating over a copy lets a callback add or remove handlers without invalidating the loop.
  std::vector<PvdConnectionHandler*> handlers = m_handlers;
  for (PvdConnectionHandler* handler : handlers) {
    handler->onPvdDisconnected(m_connection);
  }
}
