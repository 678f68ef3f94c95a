// 10,000 segments cast into a generated city world through the collision master against a
// brute-force pass over the same triangles. The world and its trees are made outside the timing.
#include <benchmark/benchmark.h>

#include "scene/query/CityWorld.h"
#include "scene/query/PCollisionMaster.h"
#include "support/Ratio.h"

namespace {

constexpr int kBlocks = 40;  // 1,600 sectors, 19,200 triangles
constexpr int kRays = 10000;

class CitySource : public PNullCollisionWorldSource {
 public:
  RpWorld* GetCollisionRpWorld() override { return city.world; }
  CityWorld city{kBlocks};
};

CitySource& TheCity() {
  static CitySource* source = [] {
    auto* s = new CitySource;
    InstallCollisionWorldSource(s);
    return s;
  }();
  return *source;
}

const std::vector<std::pair<PVec3, PVec3>>& Segments() {
  static const auto segments = CitySegments(kBlocks, kRays, 5);
  return segments;
}

void BM_WorldRayMaster(benchmark::State& state) {
  TheCity();
  PCollisionMaster* master = GetCollisionMaster();
  // The trees are built on first use: once before the timing.
  for (const auto& [from, to] : Segments()) {
    master->HitsWorld(from, to);
  }
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [from, to] : Segments()) {
      PCollisionRayInfo info;
      PCollisionHit hit;
      PVec3 point;
      PVec3 normal;
      hits += master->RayCastWorld(from, to, point, normal, info, hit);
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_WorldRayMaster)->Unit(benchmark::kMillisecond);

void BM_WorldRayBrute(benchmark::State& state) {
  const CityWorld& city = TheCity().city;
  collide::CollisionFaces faces;
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [from, to] : Segments()) {
      float t = 0.0f;
      hits += city.BruteNearest(from, to, t, faces) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_WorldRayBrute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KORVANTA_RATIO("world_ray_vs_brute", "BM_WorldRayMaster", "BM_WorldRayBrute/iterations:1");
