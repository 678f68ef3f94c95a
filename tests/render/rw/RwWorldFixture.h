#pragma once
// Hand-built world sectors for the world, octree and collision tests.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/PMatrix.h"
#include "core/PVector.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"

using Tri = std::array<uint16_t, 3>;

// A sector with that box and no geometry; one reference.
inline RpWorldSector* BoxSector(const PVec3& lower, const PVec3& upper) {
  RpWorldSector* sector = RpWorldSector::Create();
  *RpWorldSector::GetBoundingBox(sector) = RwBBox{upper, lower};
  return sector;
}

// A sector of one box centred on centre with edge size; one reference.
inline RpWorldSector* CubeSector(const PVec3& centre, float size) {
  const float h = size * 0.5f;
  return BoxSector(PVec3{centre.x - h, centre.y - h, centre.z - h},
                   PVec3{centre.x + h, centre.y + h, centre.z + h});
}

// A sector whose geometry holds those vertices and triangles (material word material), with
// its box around the vertices; one reference.
inline RpWorldSector* MeshSector(const std::vector<PVec3>& vertices, const std::vector<Tri>& tris,
                                 uint16_t material = 0) {
  RpWorldSector* sector = RpWorldSector::Create();
  RpWorldSector::CreateGeometry(sector, int32_t(vertices.size()), int32_t(tris.size()),
                                kGeometryPositions);
  RpGeometry* g = RpWorldSector::GetGeometry(sector);
  float* p = g->GetMorphTarget(0)->GetVertices();
  for (size_t v = 0; v < vertices.size(); ++v) {
    p[3 * v] = vertices[v].x;
    p[3 * v + 1] = vertices[v].y;
    p[3 * v + 2] = vertices[v].z;
  }
  for (size_t t = 0; t < tris.size(); ++t) {
    for (int c = 0; c < 3; ++c) {
      g->GetTriangles()[t].vertIndex[c] = tris[t][c];
    }
    g->GetTriangles()[t].matIndex = material;
  }
  g->GetMorphTarget(0)->CalcBoundingSphere();
  *RpWorldSector::GetBoundingBox(sector) = RpWorldSector::CalcBoundingBox(sector);
  return sector;
}

// The square floor (x0..x1, z0..z1) at height y as two triangles facing up.
inline RpWorldSector* FloorSector(float x0, float x1, float z0, float z1, float y) {
  return MeshSector({{x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}}, {{0, 2, 1}, {1, 2, 3}});
}

// A world read from a record; null when the record is refused (the stream's error then set).
inline RpWorld* ReadWorldRecord(const std::vector<uint8_t>& bytes) {
  RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  RpWorld* world = RpWorld::StreamReadNew(stream);
  EXPECT_EQ(world == nullptr, stream->HasError());
  RwStream::Close(stream);
  return world;
}

// The world of those sectors (their references taken over) and one material, collision word as
// given, written and read back, so that it has its octree and, with collision, its trees.
inline RpWorld* ReadBackWorld(const std::vector<RpWorldSector*>& sectors, bool collision = true) {
  RpWorld* made = RpWorld::Create();
  for (RpWorldSector* sector : sectors) {
    RpWorld::AddWorldSector(made, sector);
    RpWorldSector::Release(sector);
  }
  RpMaterial* material = RpMaterial::Create();
  RpWorld::AddMaterial(made, material);
  RpMaterial::Release(material);
  if (collision) {
    RpWorld::SetCollision(made);
  }
  const std::vector<uint8_t> bytes = WriteRecord(*made);
  RpWorld::Release(made);
  return ReadWorldRecord(bytes);
}

inline float Uniform(std::mt19937& rng, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// A perspective camera on its own frame at eye, looking along +z turned by yaw (radians) about
// y, with its planes up to date.
struct TestCamera {
  TestCamera(const PVec3& eye, float yaw, float farClip) {
    camera = RwCamera::Create();
    frame = RwFrame::Create();
    PMatrix& m = frame->GetModelling();
    MatrixRotationY(m, yaw);
    m.m[12] = eye.x;
    m.m[13] = eye.y;
    m.m[14] = eye.z;
    RwCamera::SetFarClipPlane(camera, farClip);
    RwShape::SetFrame(camera, frame);
    RwFrame::UpdateObjects(frame);
  }
  ~TestCamera() {
    RwShape::SetFrame(camera, nullptr);
    RwFrame::Destroy(frame);
    RwCamera::Release(camera);
  }
  TestCamera(const TestCamera&) = delete;
  TestCamera& operator=(const TestCamera&) = delete;

  RwCamera* camera;
  RwFrame* frame;
};
