// 10,000 segments cast into a generated city world through the collision master against a
// brute-force pass over the same triangles, at 1,600, 4,900 and 102,400 sectors (40, 70 and 320
// blocks a side, the argument; 12 triangles a sector). The brute force runs at the two smaller
// sizes only. The worlds and their trees are made outside the timing.
#include <benchmark/benchmark.h>

#include <map>

#include "scene/query/CityWorld.h"
#include "scene/query/PCollisionMaster.h"
#include "support/Ratio.h"

namespace {

constexpr int kRays = 10000;

class CitySource : public PNullCollisionWorldSource {
 public:
  explicit CitySource(int blocks) : city(blocks), segments(CitySegments(blocks, kRays, 5)) {}
  RpWorld* GetCollisionRpWorld() override { return city.world; }
  CityWorld city;
  std::vector<std::pair<PVec3, PVec3>> segments;
};

// The city of that many blocks a side, installed as the collision world.
CitySource& TheCity(int blocks) {
  static std::map<int, CitySource*> cities;
  CitySource*& source = cities[blocks];
  if (source == nullptr) {
    source = new CitySource(blocks);
  }
  InstallCollisionWorldSource(source);
  return *source;
}

void BM_WorldRayMaster(benchmark::State& state) {
  const CitySource& city = TheCity(int(state.range(0)));
  PCollisionMaster* master = GetCollisionMaster();
  // The trees are built on first use: once before the timing.
  for (const auto& [from, to] : city.segments) {
    master->HitsWorld(from, to);
  }
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [from, to] : city.segments) {
      PCollisionRayInfo info;
      PCollisionHit hit;
      PVec3 point;
      PVec3 normal;
      hits += master->RayCastWorld(from, to, point, normal, info, hit);
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_WorldRayMaster)->Arg(40)->Arg(70)->Arg(320)->Unit(benchmark::kMillisecond);

void BM_WorldRayBrute(benchmark::State& state) {
  const CitySource& source = TheCity(int(state.range(0)));
  collide::CollisionFaces faces;
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [from, to] : source.segments) {
      float t = 0.0f;
      hits += source.city.BruteNearest(from, to, t, faces) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_WorldRayBrute)->Arg(40)->Arg(70)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KORVANTA_RATIO("world_ray_vs_brute", "BM_WorldRayMaster/40", "BM_WorldRayBrute/40/iterations:1");
KORVANTA_RATIO("world_ray_vs_brute_4900", "BM_WorldRayMaster/70",
               "BM_WorldRayBrute/70/iterations:1");
KORVANTA_GROWTH("world_ray", "BM_WorldRayMaster/40", "BM_WorldRayMaster/320", 64);
