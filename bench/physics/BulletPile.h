#pragma once
// The pile the physics benchmarks drop: boxes of 1 m on a 10 x 10 grid in layers, stepped
// through the physics layer and, as the baseline, on a bare Bullet world.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/px/PxPhysics.h"

namespace benchpile {

constexpr int kSide = 10;  // 10 x 10 per layer

// Where box i starts: layers 1.2 m apart, each shifted a little.
inline PxVec3 Place(int i) {
  int x = i % kSide;
  int z = (i / kSide) % kSide;
  int y = i / (kSide * kSide);
  return PxVec3(1.1f * x - 5.0f + 0.05f * y, 3.0f + 1.2f * y, 1.1f * z - 5.0f);
}

// Where box i starts in a heap on one spot: all within a few centimetres of each other, so
// that every box overlaps every other one at the start.
inline PxVec3 OnOneSpot(int i) {
  return PxVec3(0.01f * float(i % 7), 3.0f + 0.01f * float(i % 5), 0.01f * float(i % 3));
}

using Placement = PxVec3 (*)(int);

// A bare Bullet world with the layer's gravity and contacts, and a static ground of the given
// shape at groundAt: Bullet multiplies the two coefficients, so each side takes the square root
// of 0.5; no bounce below 2 m/s.
struct BareWorld {
  static constexpr float kCoefficient = 0.70710678f;
  BareWorld(btCollisionShape& groundShape, const btVector3& groundAt)
      : dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config),
        ground(GroundInfo(groundShape, groundAt)) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
    ground.setFriction(kCoefficient);
    ground.setRestitution(kCoefficient);
    world.addRigidBody(&ground);
  }
  ~BareWorld() { world.removeRigidBody(&ground); }
  static btRigidBody::btRigidBodyConstructionInfo GroundInfo(btCollisionShape& shape,
                                                             const btVector3& at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &shape);
    info.m_startWorldTransform.setOrigin(at);
    return info;
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btRigidBody ground;
};

// count boxes of mass 20 fall onto the ground shape at groundAt for steps substeps of dt, on
// bare Bullet with the layer's contacts.
inline void RunBareBulletPile(btCollisionShape& groundShape, const btVector3& groundAt, int count,
                              int steps, float dt, Placement place = Place) {
  BareWorld bare(groundShape, groundAt);
  btDiscreteDynamicsWorld& world = bare.world;
  const float coefficient = BareWorld::kCoefficient;
  btBoxShape cube(btVector3(0.5f, 0.5f, 0.5f));
  btVector3 inertia;
  cube.calculateLocalInertia(20.0f, inertia);
  std::vector<btRigidBody*> boxes;
  for (int i = 0; i < count; ++i) {
    PxVec3 p = place(i);
    btRigidBody::btRigidBodyConstructionInfo info(20.0f, nullptr, &cube, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
    info.m_friction = coefficient;
    info.m_restitution = coefficient;
    auto* body = new btRigidBody(info);
    world.addRigidBody(body);
    boxes.push_back(body);
  }
  for (int s = 0; s < steps; ++s) {
    world.stepSimulation(dt, 1, dt);
  }
  benchmark::DoNotOptimize(boxes.back()->getWorldTransform());
  for (btRigidBody* body : boxes) {
    world.removeRigidBody(body);
    delete body;
  }
}

// The same pile through the layer: count boxes of mass 20 on a ground plane, steps substeps of
// dt, the split step handed to the dispatcher; the scene is released at the end.
inline void RunLayerPile(PxPhysics& physics, PxDefaultCpuDispatcher* dispatcher, int count,
                         int steps, float dt, Placement place = Place) {
  PxSceneDesc desc(physics.getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  desc.filterShader = PxDefaultSimulationFilterShader;
  desc.cpuDispatcher = dispatcher;
  PxScene* scene = physics.createScene(desc);
  PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.5f);
  PxRigidStatic* ground = physics.createRigidStatic(PxTransform());
  ground->createShape(PxPlaneGeometry(), *material,
                      PxTransform(PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 1.5707964f)));
  scene->addActor(*ground);
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < count; ++i) {
    PxRigidDynamic* box = physics.createRigidDynamic(PxTransform(place(i)));
    box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    PxRigidBodyExt::updateMassAndInertia(*box, 20.0f);
    scene->addActor(*box);
    boxes.push_back(box);
  }
  for (int s = 0; s < steps; ++s) {
    scene->simulate(dt);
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

}  // namespace benchpile
