#pragma once
// A generated city for the segment-query tests and benchmark: a grid of blocks, each one
// world sector holding its ground and a box building (outward faces, no floor), and the same
// triangles in one flat mesh for brute-force passes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/collide/CollideModel.h"
#include "platform/collide/CollideQueries.h"
#include "render/rw/RwWorldFixture.h"

struct CityWorld {
  RpWorld* world = nullptr;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  collide::MeshInterface mesh;

  CityWorld(const CityWorld&) = delete;
  CityWorld& operator=(const CityWorld&) = delete;
  // blocks x blocks blocks of size 20, buildings of random size and height.
  explicit CityWorld(int blocks, unsigned seed = 3) {
    std::mt19937 rng(seed);
    std::vector<RpWorldSector*> sectors;
    for (int bz = 0; bz < blocks; ++bz) {
      for (int bx = 0; bx < blocks; ++bx) {
        const float x0 = bx * 20.0f;
        const float z0 = bz * 20.0f;
        const float w = Uniform(rng, 4, 7);
        const float h = Uniform(rng, 5, 40);
        const float cx = x0 + 10;
        const float cz = z0 + 10;
        std::vector<PVec3> v = {{x0, 0, z0},           {x0 + 20, 0, z0},    {x0, 0, z0 + 20},
                                {x0 + 20, 0, z0 + 20}, {cx - w, 0, cz - w}, {cx + w, 0, cz - w},
                                {cx - w, 0, cz + w},   {cx + w, 0, cz + w}, {cx - w, h, cz - w},
                                {cx + w, h, cz - w},   {cx - w, h, cz + w}, {cx + w, h, cz + w}};
        // Ground, roof, then the four walls facing -z, +z, -x, +x.
        std::vector<Tri> t = {{0, 2, 1}, {1, 2, 3},  {8, 10, 9}, {9, 10, 11},
                              {4, 8, 5}, {5, 8, 9},  {6, 7, 10}, {7, 11, 10},
                              {4, 6, 8}, {6, 10, 8}, {5, 9, 7},  {7, 9, 11}};
        const auto base = uint16_t(vertices.size() / 3);
        for (const PVec3& p : v) {
          vertices.insert(vertices.end(), {p.x, p.y, p.z});
        }
        for (const Tri& tri : t) {
          for (const uint16_t c : tri) {
            indices.push_back(uint16_t(base + c));
          }
        }
        sectors.push_back(MeshSector(v, t));
      }
    }
    world = ReadBackWorld(sectors);
    mesh.triangleCount = uint32_t(indices.size() / 3);
    mesh.vertexCount = uint32_t(vertices.size() / 3);
    mesh.indices = indices.data();
    mesh.vertices = vertices.data();
  }
  ~CityWorld() { RpWorld::Release(world); }

  // The nearest front-facing hit of the segment over every triangle, as a fraction; false when
  // none.
  bool BruteNearest(const PVec3& from, const PVec3& to, float& fraction,
                    collide::CollisionFaces& faces) const {
    PVec3 d;
    Vec3Sub(d, to, from);
    const float length = Vec3Length(d);
    Vec3Scale(d, d, 1.0f / length);
    collide::BruteRay(mesh, collide::Ray{{from.x, from.y, from.z}, {d.x, d.y, d.z}}, length, true,
                      true, faces);
    if (faces.empty()) {
      return false;
    }
    fraction = faces.front().distance / length;
    return true;
  }
};

// Segments from street and roof height in random directions, 60 long.
inline std::vector<std::pair<PVec3, PVec3>> CitySegments(int blocks, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::pair<PVec3, PVec3>> out;
  const float size = blocks * 20.0f;
  for (int i = 0; i < count; ++i) {
    const PVec3 from{Uniform(rng, 0, size), Uniform(rng, 1, 45), Uniform(rng, 0, size)};
    PVec3 d{Uniform(rng, -1, 1), Uniform(rng, -1, 0.3f), Uniform(rng, -1, 1)};
    Vec3Normalize(d, d);
    Vec3Scale(d, d, 60.0f);
    PVec3 to;
    Vec3Add(to, from, d);
    out.emplace_back(from, to);
  }
  return out;
}
