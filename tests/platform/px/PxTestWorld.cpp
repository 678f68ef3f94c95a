#include "platform/px/PxTestWorld.h"

#include <cmath>

namespace pxtest {

PxTestErrors& Errors() {
  static PxTestErrors errors;
  return errors;
}

PxPhysics& Physics() {
  static PxTestAllocator allocator;
  static PxPhysics* physics = [] {
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, Errors());
    return PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }();
  return *physics;
}

PxDefaultCpuDispatcher& Dispatcher() {
  Physics();
  static PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(2, nullptr);
  return *dispatcher;
}

PxScene* MakeScene(bool withDispatcher) {
  PxSceneDesc desc(Physics().getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  desc.filterShader = PxDefaultSimulationFilterShader;
  desc.cpuDispatcher = &Dispatcher();
  PxScene* scene = Physics().createScene(desc);
  if (!withDispatcher) {
    scene->getTaskManager()->setCpuDispatcher(nullptr);
  }
  return scene;
}

void ReleaseScene(PxScene* scene) {
  PxU32 types = PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
  std::vector<PxRigidActor*> actors(scene->getNbActors(types));
  scene->getActors(types, actors.data(), static_cast<PxU32>(actors.size()));
  for (PxRigidActor* actor : actors) {
    actor->release();
  }
  scene->release();
}

void Step(PxScene& scene, float dt) {
  scene.simulate(dt);
  scene.fetchResults(true);
}

PxRigidStatic* AddGround(PxScene& scene, PxMaterial& material) {
  PxRigidStatic* ground = Physics().createRigidStatic(PxTransform());
  ground->createShape(PxPlaneGeometry(), material,
                      PxTransform(PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 1.5707964f)));
  scene.addActor(*ground);
  return ground;
}

PxRigidDynamic* AddBox(PxScene& scene, PxMaterial& material, const PxTransform& pose, float half) {
  PxRigidDynamic* box = Physics().createRigidDynamic(pose);
  box->createShape(PxBoxGeometry(half, half, half), material);
  PxRigidBodyExt::updateMassAndInertia(*box, 20.0f);
  scene.addActor(*box);
  return box;
}

}  // namespace pxtest
