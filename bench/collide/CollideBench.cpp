// 10,000 rays against a 100,352-triangle height field: nearest hit through the collision tree
// against the brute-force pass over every triangle. The tree is built once, outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/collide/CollideModel.h"
#include "platform/collide/CollideQueries.h"
#include "support/Ratio.h"

namespace {

// The highest vertex index is 225 x 225 - 1 = 50,624, which fits the 16-bit indices; a side above
// 256 would overflow them.
constexpr int kSide = 225;  // 225 x 225 vertices, 2 x 224 x 224 triangles
constexpr int kRays = 10000;

struct Scene {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  collide::MeshInterface mesh;
  collide::Model model;
  std::vector<collide::Ray> rays;
};

Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        // The height stays within 3.3 of zero, which the choice of ray ends below relies on.
        const float h = 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + bump(rng);
        s.vertices.insert(s.vertices.end(), {static_cast<float>(x), h, static_cast<float>(z)});
      }
    }
    for (int z = 0; z + 1 < kSide; ++z) {
      for (int x = 0; x + 1 < kSide; ++x) {
        const auto v = static_cast<uint16_t>(z * kSide + x);
        const auto n = static_cast<uint16_t>(kSide);
        // Each grid cell gives two triangles wound the same way, with normals pointing up (+y).
        // Cell 0 gives 0, 225, 1 and 1, 225, 226. The winding matters because the tree query
        // culls, and the rays come from above.
        s.indices.insert(s.indices.end(),
                         {v, static_cast<uint16_t>(v + n), static_cast<uint16_t>(v + 1)});
        s.indices.insert(s.indices.end(),
                         {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + n),
                          static_cast<uint16_t>(v + n + 1)});
      }
    }
    s.mesh.triangleCount = static_cast<uint32_t>(s.indices.size() / 3);
    s.mesh.vertexCount = static_cast<uint32_t>(s.vertices.size() / 3);
    // The mesh borrows the vectors' buffers, so adding vertices or indices after this point could
    // leave it with dangling pointers.
    s.mesh.indices = s.indices.data();
    s.mesh.vertices = s.vertices.data();
    collide::BuildSettings settings;
    settings.mesh = &s.mesh;
    settings.splitRules = collide::kSplitLargestSpread;
    s.model.Build(settings);
    std::uniform_real_distribution<float> at(0.0f, kSide - 1.0f);
    std::uniform_real_distribution<float> height(5.0f, 20.0f);
    for (int i = 0; i < kRays; ++i) {
      // A ray starts at least 5 above zero and aims at a point 5 below it, both over the grid, so
      // it has to cross the surface. The length is therefore at least 10 and the division below is
      // never by zero.
      const collide::Point from{at(rng), height(rng), at(rng)};
      const collide::Point to{at(rng), -5.0f, at(rng)};
      collide::Point d{to.x - from.x, to.y - from.y, to.z - from.z};
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      s.rays.push_back(collide::Ray{from, {d.x / len, d.y / len, d.z / len}});
    }
    return s;
  }();
  return scene;
}

void BM_RayTree(benchmark::State& state) {
  Scene& s = TheScene();
  // The collider and its result list are set up once and reused for every ray, which keeps their
  // construction out of the timing.
  collide::RayCollider ray;
  collide::CollisionFaces faces;
  ray.SetDestination(&faces);
  ray.SetClosestHit(true);
  ray.SetCulling(true);
  for (auto _ : state) {
    size_t hits = 0;
    for (const collide::Ray& r : s.rays) {
      ray.Collide(r, s.model);
      hits += faces.size();
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_RayTree)->Unit(benchmark::kMillisecond);

void BM_RayBrute(benchmark::State& state) {
  Scene& s = TheScene();
  collide::CollisionFaces faces;
  for (auto _ : state) {
    size_t hits = 0;
    for (const collide::Ray& r : s.rays) {
      // The limit is close to the largest float, so it leaves the ray practically unbounded.
      collide::BruteRay(s.mesh, r, 3.4e38f, true, true, faces);
      hits += faces.size();
    }
    benchmark::DoNotOptimize(hits);
  }
}
// A single pass is already 10,000 x 100,352, about a billion ray and triangle pairs, so it runs
// just once.
BENCHMARK(BM_RayBrute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Only the brute-force name carries an iteration suffix, since only that side fixes its count.
KORVANTA_RATIO("ray_tree_vs_brute", "BM_RayTree", "BM_RayBrute/iterations:1");
