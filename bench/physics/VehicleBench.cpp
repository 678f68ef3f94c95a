// 100 cars at full throttle on flat ground, 600 steps of 1/60 s: the physics layer's drive model
// (suspension ray casts, drive update, step) against the same bodies driven by bare Bullet's
// raycast vehicle. Process CPU time on both sides.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/px/PxPhysics.h"
#include "platform/px/PxVehicle.h"
#include "support/PxBenchCallbacks.h"
#include "support/Ratio.h"
#include "tests/platform/px/PxTestCar.h"

namespace {

// Both benchmarks follow the same course in each iteration: build a fresh world, put the cars
// where Place says, give them full drive once, run kSteps steps, then tear everything down. World
// set-up and tear-down therefore count in the measured time on both sides. The layer side calls
// ray casts, drive update and simulation itself in every step, while the Bullet side registers its
// vehicles as world actions and makes one call per step. ThePhysics and the layer's dispatcher
// outlive the iterations; worlds, bodies and vehicles do not.
constexpr int kCars = 100;
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60.0f;

// The function-local statics are built on the first call. The allocator and error callback are
// static as well because the foundation keeps using them for as long as the physics object exists.
PxPhysics& ThePhysics() {
  static BenchAllocator allocator;
  static QuietErrors errors;
  static PxPhysics* physics = [] {
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    return PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }();
  return *physics;
}

// Cars in a 10 x 10 grid, 6 m apart.
PxVec3 Place(int i) { return PxVec3(float(i % 10) * 6.0f, 0.76f, float(i / 10) * 8.0f); }

void BM_LayerVehicles(benchmark::State& state) {
  PxPhysics& physics = ThePhysics();
  for (auto _ : state) {
    PxSceneDesc desc(physics.getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = PxDefaultSimulationFilterShader;
    // Static inside the loop, so the first iteration creates the dispatcher and later scenes reuse
    // it. It has to outlive each scene that is given it.
    static PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(1, nullptr);
    desc.cpuDispatcher = dispatcher;
    PxScene* scene = physics.createScene(desc);
    PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.1f);
    PxRigidStatic* ground = physics.createRigidStatic(PxTransform());
    // A PhysX plane faces +X in its own space; the quarter turn about Z carries that normal to +Y,
    // which makes it level ground.
    PxShape* plane =
        ground->createShape(PxPlaneGeometry(), *material,
                            PxTransform(PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 1.5707964f)));
    plane->setQueryFilterData(PxFilterData(1, 0, 0, PX_VEHICLE_DRIVABLE_SURFACE));
    scene->addActor(*ground);
    std::vector<PxVehicleDrive4W*> cars;
    for (int i = 0; i < kCars; ++i) {
      PxRigidDynamic* body = physics.createRigidDynamic(PxTransform(Place(i)));
      PxShape* shape = body->createShape(PxBoxGeometry(0.9f, 0.3f, 2.0f), *material);
      shape->setQueryFilterData(PxFilterData(1 << 9, 0, 0, PX_VEHICLE_UNDRIVABLE_SURFACE));
      scene->addActor(*body);
      PxVehicleDrive4W* car = pxtest::BuildTestCar(body);
      // Current and target gear are set to the same value, so the car starts in first with no
      // shift pending.
      car->setCurrentGear(PxVehicleGearsData::eFIRST);
      car->setTargetGear(PxVehicleGearsData::eFIRST);
      car->setAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL, 1.0f);
      cars.push_back(car);
    }
    for (int s = 0; s < kSteps; ++s) {
      // The order matters: the drive update works from this step's ray hits, simulate then moves
      // the bodies, and fetchResults(true) blocks until the step is done, so the snapshot and the
      // next ray casts see finished poses.
      PxVehicleSuspensionRaycasts(*scene, kCars, cars.data());
      PxVehicleUpdates(kDt, scene->getGravity(), nullptr, kCars, cars.data());
      scene->simulate(kDt);
      scene->fetchResults(true);
      PxVehicleSnapshotWheelStates(kCars, cars.data());
    }
    benchmark::DoNotOptimize(cars.back()->computeForwardSpeed());
    for (PxVehicleDrive4W* car : cars) {
      // The body is fetched before the car is freed, because the car is the way to reach it.
      PxRigidDynamic* body = car->getRigidDynamicActor();
      car->free();
      body->release();
    }
    ground->release();
    scene->release();
    material->release();
  }
}

void BM_BulletRaycastVehicles(benchmark::State& state) {
  ThePhysics();
  for (auto _ : state) {
    // Locals are destroyed in reverse order, so the world goes before the solver, broadphase,
    // dispatcher and configuration it points to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btStaticPlaneShape planeShape(btVector3(0, 1, 0), 0);
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &planeShape));
    world.addRigidBody(&ground);
    // Half extents, as on the layer side: the chassis is 1.8 x 0.6 x 4 m. One shape and one
    // inertia serve all the bodies.
    btBoxShape box(btVector3(0.9f, 0.3f, 2.0f));
    btVector3 inertia;
    box.calculateLocalInertia(pxtest::kCarMass, inertia);
    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 35.0f;
    tuning.m_suspensionDamping = 4.0f;
    tuning.m_suspensionCompression = 4.0f;
    tuning.m_maxSuspensionTravelCm = 40.0f;
    tuning.m_frictionSlip = 4.0f;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    const btVector3 offsets[4] = {
        {0.8f, -0.4f, 1.3f}, {-0.8f, -0.4f, 1.3f}, {0.8f, -0.4f, -1.3f}, {-0.8f, -0.4f, -1.3f}};
    for (int i = 0; i < kCars; ++i) {
      const PxVec3 at = Place(i);
      states.push_back(std::make_unique<btDefaultMotionState>(
          btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z))));
      bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(
          pxtest::kCarMass, states.back().get(), &box, inertia)));
      // Without this Bullet could put a slow car to sleep, and its steps would then cost less.
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
      vehicles.push_back(
          std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
      btRaycastVehicle& vehicle = *vehicles.back();
      vehicle.setCoordinateSystem(0, 1, 2);
      for (int w = 0; w < 4; ++w) {
        // A body at y = 0.76 has its wheel mounts at 0.36. The ray is rest length plus radius, 0.3
        // + 0.35 = 0.65 m, so it reaches the ground from the first step with the suspension
        // pressed to about 0.01 m.
        vehicle.addWheel(offsets[w], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f, tuning,
                         w < 2);
      }
      world.addAction(&vehicle);
      // Wheels 0 and 1 are the front pair (z = +1.3). The force stays on the wheel until it is set
      // again, so one call lasts the whole run.
      vehicle.applyEngineForce(4000.0f, 0);
      vehicle.applyEngineForce(4000.0f, 1);
    }
    for (int s = 0; s < kSteps; ++s) {
      // With zero substeps allowed, Bullet takes the given time as one single step rather than
      // accumulating and interpolating.
      world.stepSimulation(kDt, 0, kDt);
    }
    benchmark::DoNotOptimize(vehicles.back()->getCurrentSpeedKmHour());
    // The world holds plain pointers, and the vectors, declared after it, are destroyed first;
    // vehicles and bodies must leave it before that.
    for (int i = 0; i < kCars; ++i) {
      world.removeAction(vehicles[std::size_t(i)].get());
      world.removeRigidBody(bodies[std::size_t(i)].get());
    }
    world.removeRigidBody(&ground);
  }
}

BENCHMARK(BM_LayerVehicles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);
BENCHMARK(BM_BulletRaycastVehicles)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
// The names must match the registered ones, including the suffixes that Iterations and
// MeasureProcessCPUTime add.
KORVANTA_RATIO("vehicles_vs_raycast_vehicle", "BM_LayerVehicles/iterations:2/process_time",
               "BM_BulletRaycastVehicles/iterations:2/process_time");

}  // namespace
