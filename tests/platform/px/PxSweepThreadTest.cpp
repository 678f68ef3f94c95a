// Sweeps and controller moves from the main thread while the scene steps on its workers: the
// query waits for the step lock, so it never reads the world while Bullet changes it.
#include <gtest/gtest.h>

#include "platform/px/PxController.h"
#include "platform/px/PxTestWorld.h"

namespace {

TEST(PxSweepThreadTest, SweepsAndMovesWaitForTheStepInFlight) {
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.5f);
  pxtest::AddGround(*scene, *material);
  for (int i = 0; i < 8; ++i) {
    pxtest::AddBox(*scene, *material, PxTransform(PxVec3(float(i) * 1.5f, 2.0f + float(i), 0.0f)));
  }
  PxControllerManager* manager = PxCreateControllerManager(*PxGetFoundation());
  PxCapsuleControllerDesc desc;
  desc.radius = 0.4f;
  desc.height = 1.0f;
  desc.material = material;
  desc.position = PxExtendedVec3(0.0, 3.0, 4.0);
  PxController* controller = manager->createController(pxtest::Physics(), scene, desc);
  ASSERT_NE(controller, nullptr);
  scene->addActor(*controller->getActor());
  int hits = 0;
  for (int step = 0; step < 30; ++step) {
    scene->simulate(1.0f / 60.0f);
    PxSweepHit hit;
    hits += scene->sweepSingle(PxSphereGeometry(0.3f), PxTransform(PxVec3(-3.0f, 0.5f, 0.0f)),
                               PxVec3(1.0f, 0.0f, 0.0f), 30.0f, 0, hit)
                ? 1
                : 0;
    scene->fetchResults(true);
    controller->move(PxVec3(0.0f, -0.1f, 0.0f), 0.0f, 1.0f / 60.0f, PxControllerFilters());
  }
  EXPECT_GT(hits, 0);
  EXPECT_LT(float(controller->getPosition().y), 3.0f);
  manager->release();
  pxtest::ReleaseScene(scene);
  material->release();
}

}  // namespace
