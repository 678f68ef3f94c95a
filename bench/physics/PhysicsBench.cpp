// 1,000 boxes falling into a pile, 600 steps of 1/60 s: through the physics layer (its split
// step on one worker) against the same scene on bare Bullet. Process CPU time on both sides.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/px/PxPhysics.h"
#include "physics/BulletPile.h"
#include "support/PxBenchCallbacks.h"
#include "support/Ratio.h"

namespace {

using benchpile::kSide;  // 10 x 10 x 10 boxes
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60.0f;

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

using benchpile::Place;

void BM_PhysicsLayerPile(benchmark::State& state) {
  Layer& layer = TheLayer();
  for (auto _ : state) {
    PxSceneDesc desc(layer.physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
    desc.filterShader = PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = layer.dispatcher;
    PxScene* scene = layer.physics->createScene(desc);
    PxMaterial* material = layer.physics->createMaterial(0.5f, 0.5f, 0.5f);
    PxRigidStatic* ground = layer.physics->createRigidStatic(PxTransform());
    ground->createShape(PxPlaneGeometry(), *material,
                        PxTransform(PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 1.5707964f)));
    scene->addActor(*ground);
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      PxRigidDynamic* box = layer.physics->createRigidDynamic(PxTransform(Place(i)));
      box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
      PxRigidBodyExt::updateMassAndInertia(*box, 20.0f);
      scene->addActor(*box);
      boxes.push_back(box);
    }
    for (int s = 0; s < kSteps; ++s) {
      scene->simulate(kDt);
      scene->fetchResults(true);
      PxU32 moved = 0;
      benchmark::DoNotOptimize(scene->getActiveTransforms(moved));
    }
    benchmark::DoNotOptimize(boxes.back()->getGlobalPose());
    for (PxRigidDynamic* box : boxes) {
      box->release();
    }
    ground->release();
    scene->release();
    material->release();
  }
}

void BM_BareBulletPile(benchmark::State& state) {
  TheLayer();
  btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
  for (auto _ : state) {
    benchpile::RunBareBulletPile(plane, btVector3(0, 0, 0), kSide * kSide * kSide, kSteps, kDt);
  }
}

BENCHMARK(BM_PhysicsLayerPile)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
BENCHMARK(BM_BareBulletPile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);
KORVANTA_RATIO("physics_vs_bullet", "BM_PhysicsLayerPile/iterations:2/process_time",
               "BM_BareBulletPile/iterations:2/process_time");

}  // namespace
