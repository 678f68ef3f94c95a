// 1,000 boxes falling into a pile, 600 steps of 1/60 s: through the physics layer (its split
// step on one worker) against the same scene on bare Bullet. Process CPU time on both sides.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/px/PxPhysics.h"
#include "support/Ratio.h"

namespace {

constexpr int kSide = 10;  // 10 x 10 x 10 boxes
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60.0f;

class BenchAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char*, const char*, int) override {
    return std::aligned_alloc(16, (size + 15) & ~std::size_t{15});
  }
  void deallocate(void* ptr) override { std::free(ptr); }
};

class QuietErrors : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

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

PxVec3 Place(int i) {
  int x = i % kSide;
  int z = (i / kSide) % kSide;
  int y = i / (kSide * kSide);
  return PxVec3(1.1f * x - 5.0f + 0.05f * y, 3.0f + 1.2f * y, 1.1f * z - 5.0f);
}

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
  for (auto _ : state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    // The same contacts as the layer's: Bullet multiplies the two coefficients, so each side
    // takes the square root of 0.5; no bounce below 2 m/s.
    world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
    const float coefficient = 0.70710678f;
    btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
    ground.setFriction(coefficient);
    ground.setRestitution(coefficient);
    world.addRigidBody(&ground);
    btBoxShape cube(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    cube.calculateLocalInertia(20.0f, inertia);
    std::vector<btRigidBody*> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      PxVec3 p = Place(i);
      btRigidBody::btRigidBodyConstructionInfo info(20.0f, nullptr, &cube, inertia);
      info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
      info.m_friction = coefficient;
      info.m_restitution = coefficient;
      auto* body = new btRigidBody(info);
      world.addRigidBody(body);
      boxes.push_back(body);
    }
    for (int s = 0; s < kSteps; ++s) {
      world.stepSimulation(kDt, 1, kDt);
    }
    benchmark::DoNotOptimize(boxes.back()->getWorldTransform());
    for (btRigidBody* body : boxes) {
      world.removeRigidBody(body);
      delete body;
    }
    world.removeRigidBody(&ground);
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
