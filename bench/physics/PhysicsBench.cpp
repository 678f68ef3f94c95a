// Boxes falling into a pile in steps of 1/60 s, through the physics layer (its split step
// handed to a dispatcher of one worker; this caller waits for each step at once, so after a
// scene's first step the layer runs them on the caller and wakes no worker) against the same
// scene on bare Bullet, at a small size (125 boxes, 600 steps), where the layer's fixed cost
// per step shows, and a large one (4,096 boxes, 150 steps). Process CPU time on both sides.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/px/PxPhysics.h"
#include "physics/BulletPile.h"
#include "support/PxBenchCallbacks.h"
#include "support/Ratio.h"

namespace {

constexpr int kSmall = 125;
constexpr int kLarge = 4096;
constexpr float kDt = 1.0f / 60.0f;

int Steps(int boxes) { return boxes <= kSmall ? 600 : 150; }

struct Layer {
  PxPhysics* physics;
  PxDefaultCpuDispatcher* dispatcher;
};

// Made first, so that both sides use the same allocator for Bullet's blocks.
Layer& TheLayer() {
  static BenchAllocator allocator;
  static QuietErrors errors;
  static Layer layer = [] {
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    return Layer{physics, PxDefaultCpuDispatcherCreate(1, nullptr)};
  }();
  return layer;
}

void BM_PhysicsLayerPile(benchmark::State& state) {
  Layer& layer = TheLayer();
  const int count = int(state.range(0));
  for (auto _ : state) {
    benchpile::RunLayerPile(*layer.physics, layer.dispatcher, count, Steps(count), kDt);
  }
}

void BM_BareBulletPile(benchmark::State& state) {
  TheLayer();
  btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
  const int count = int(state.range(0));
  for (auto _ : state) {
    benchpile::RunBareBulletPile(plane, btVector3(0, 0, 0), count, Steps(count), kDt);
  }
}

BENCHMARK(BM_PhysicsLayerPile)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
BENCHMARK(BM_BareBulletPile)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
KORVANTA_RATIO("physics_vs_bullet", "BM_PhysicsLayerPile/125/iterations:2/process_time",
               "BM_BareBulletPile/125/iterations:2/process_time");
KORVANTA_RATIO("physics_vs_bullet_4096", "BM_PhysicsLayerPile/4096/iterations:2/process_time",
               "BM_BareBulletPile/4096/iterations:2/process_time");

}  // namespace
