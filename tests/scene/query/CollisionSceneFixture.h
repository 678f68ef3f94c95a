#pragma once
// Scene objects for the collision group and char-ref cast tests: meshes of hand-given
// triangles on their own frames, and char refs whose world box is set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PMatrix.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwWorldFixture.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

// Rotation about y by yaw, uniform scale, then the translation.
inline PMatrix Placement(const PVec3& position, float yaw = 0.0f, float scale = 1.0f) {
  PMatrix m;
  MatrixRotationY(m, yaw);
  for (int i = 0; i < 12; ++i) {
    if (i % 4 != 3) {
      m.m[i] *= scale;
    }
  }
  m.m[12] = position.x;
  m.m[13] = position.y;
  m.m[14] = position.z;
  return m;
}

// The mesh object's triangles: corners in the object's space.
struct MeshData {
  std::vector<PVec3> vertices;
  std::vector<Tri> triangles;
};

// The square (0..size in x and z) at y = 0 facing up.
inline MeshData Floor(float size) {
  return {{{0, 0, 0}, {size, 0, 0}, {0, 0, size}, {size, 0, size}}, {{0, 2, 1}, {1, 2, 3}}};
}

// The square (-1..1 in y and z) in the plane x = 0 facing +x.
inline MeshData WallFacingX() {
  return {{{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 1}}, {{0, 1, 2}, {1, 3, 2}}};
}

// Fills an object (with a new frame at placement) with a mesh of those triangles; the
// atomic's collision bit as given. The mesh box is the box around the vertices.
inline PMesh* FillMeshObject(PObject& object, const MeshData& data, const PMatrix& placement,
                             bool collisionBit = true) {
  object.CreateFrame();
  object.SetLocalMatrix(placement);
  RpGeometry* geometry = RpGeometry::Create(int32_t(data.vertices.size()),
                                            int32_t(data.triangles.size()), kGeometryPositions);
  float* p = geometry->GetMorphTarget(0)->GetVertices();
  PBoundingBox box;
  box.SetPoint(data.vertices.front());
  for (size_t v = 0; v < data.vertices.size(); ++v) {
    p[3 * v] = data.vertices[v].x;
    p[3 * v + 1] = data.vertices[v].y;
    p[3 * v + 2] = data.vertices[v].z;
    box.AddPoint(data.vertices[v]);
  }
  for (size_t t = 0; t < data.triangles.size(); ++t) {
    for (int c = 0; c < 3; ++c) {
      geometry->GetTriangles()[t].vertIndex[c] = data.triangles[t][c];
    }
    geometry->GetTriangles()[t].matIndex = 0;
  }
  geometry->GetMorphTarget(0)->CalcBoundingSphere();
  RpAtomic* atomic = RpAtomic::Create();
  RpAtomic::SetGeometry(atomic, geometry);
  RpGeometry::Release(geometry);
  RpAtomic::SetFlags(atomic, collisionBit ? RpAtomic::kFlagCollision : 0);
  PMesh* mesh = PMesh::CreateNamed("mesh");
  mesh->SetAtomic(atomic);
  object.SetShape(mesh);
  box.UpdateSphere();
  mesh->GetBox() = box;
  object.SetWorldBoxDirty();
  return mesh;
}

// A char ref stand-in: an object on its own frame whose world box is set by hand.
class BoxCharRef : public PObject {
 public:
  BoxCharRef(const PVec3& min, const PVec3& max, const PVec3& position = PVec3{}) {
    CreateFrame();
    SetLocalMatrix(Placement(position));
    m_box.Set(min, max);
    m_box.UpdateSphere();
  }
  PBoundingBox* GetWorldBoundingBox() override { return &m_box; }

 private:
  PBoundingBox m_box;
};

// Registers the engine's classes, so that meshes and curves can be made.
class CollisionSceneTest : public ::testing::Test {
 protected:
  CollisionSceneTest() {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

inline void ExpectVec(const PVec3& got, const PVec3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}
