// Sweeps and controller moves from the main thread while the scene steps on its workers: the
// query waits for the step lock, so it never reads the world while Bullet changes it. A step
// no worker has taken up runs on the caller that waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/px/PxController.h"
#include "platform/px/PxTask.h"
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

// Overlaps and multiple sweeps with a cache shape from the main thread while each step runs on
// the workers: they wait for the step lock, so their answers are those of a whole step.
TEST(PxSweepThreadTest, OverlapsAndMultipleSweepsWaitForTheStepInFlight) {
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  pxtest::AddGround(*scene, *material);
  for (int i = 0; i < 24; ++i) {
    pxtest::AddBox(*scene, *material,
                   PxTransform(PxVec3(float(i % 6) * 1.2f, 0.5f + float(i / 6) * 1.1f, 0.0f)));
  }
  PxSceneQueryCache cache;
  PxSweepHit hits[100];
  PxShape* shapes[64];
  int swept = 0;
  int overlapped = 0;
  for (int step = 0; step < 30; ++step) {
    scene->simulate(1.0f / 60.0f);
    bool blocking = false;
    const PxI32 count = scene->sweepMultiple(
        PxSphereGeometry(0.3f), PxTransform(PxVec3(-3.0f, 0.5f, 0.0f)), PxVec3(1.0f, 0.0f, 0.0f),
        30.0f, PxSceneQueryFlag::eDISTANCE, hits, 100, blocking,
        PxSceneQueryFilterData(PxFilterData(), PxSceneQueryFilterFlag::eDYNAMIC), nullptr, &cache);
    if (count > 0) {
      cache.shape = hits[0].shape;
      swept += count;
    }
    overlapped += scene->overlapMultiple(PxBoxGeometry(4.0f, 3.0f, 1.0f),
                                         PxTransform(PxVec3(3.0f, 2.5f, 0.0f)), shapes, 64);
    scene->fetchResults(true);
  }
  EXPECT_GT(swept, 0);
  EXPECT_GT(overlapped, 0);
  pxtest::ReleaseScene(scene);
  material->release();
}

// Holds its worker from its start until it is let go.
class HoldingTask : public LightCpuTask {
 public:
  void run() override {
    started.set();
    letGo.wait();
  }
  void release() override {
    LightCpuTask::release();
    done.set();
  }
  const char* getName() const override { return "holding"; }
  Sync started, letGo, done;
};

class CountingTask : public LightCpuTask {
 public:
  void run() override { ++runs; }
  void release() override {
    LightCpuTask::release();
    done.set();
  }
  const char* getName() const override { return "counting"; }
  std::atomic<int> runs{0};
  Sync done;
};

// A task no worker has started comes back to the caller once; one a worker ran does not. A
// caller that waits for a step its worker has not taken up runs the step itself, so the
// fetch returns while the only worker is still busy.
TEST(PxSweepThreadTest, AWaitingCallerRunsAStepNoWorkerHasTakenUp) {
  pxtest::Physics();
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(1, nullptr);
  PxTaskManager manager(dispatcher);
  HoldingTask holder;
  holder.setContinuation(manager, nullptr);
  holder.removeReference();
  ASSERT_TRUE(holder.started.wait());

  CountingTask queued;
  queued.setContinuation(manager, nullptr);
  queued.removeReference();
  EXPECT_TRUE(dispatcher->reclaimTask(queued));
  EXPECT_FALSE(dispatcher->reclaimTask(queued)) << "taken back once";
  EXPECT_EQ(queued.runs, 0);

  PxScene* scene = pxtest::MakeScene();
  scene->getTaskManager()->setCpuDispatcher(dispatcher);
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  scene->simulate(1.0f / 60.0f);
  EXPECT_TRUE(scene->fetchResults(true));
  EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
  EXPECT_FALSE(holder.done.isSet()) << "the worker is still held";

  holder.letGo.set();
  ASSERT_TRUE(holder.done.wait());
  queued.setContinuation(manager, nullptr);
  queued.removeReference();
  ASSERT_TRUE(queued.done.wait());
  EXPECT_EQ(queued.runs, 1);
  EXPECT_FALSE(dispatcher->reclaimTask(queued)) << "a worker ran it";

  pxtest::ReleaseScene(scene);
  material->release();
  dispatcher->release();
}

// Notes the thread it ran on; hands in its follower, if it has one, from its worker.
class ChainTask : public LightCpuTask {
 public:
  void run() override {
    ranOn = std::this_thread::get_id();
    if (follower) {
      follower->setContinuation(*getTaskManager(), nullptr);
      follower->removeReference();
    }
  }
  void release() override {
    LightCpuTask::release();
    done.set();
  }
  const char* getName() const override { return "chain"; }
  ChainTask* follower = nullptr;
  std::thread::id ranOn;
  Sync done;
};

void WaitUntilIdle(PxDefaultCpuDispatcher& dispatcher, PxU32 workers) {
  while (dispatcher.getIdleWorkerCount() < workers) {
    std::this_thread::yield();
  }
}

// A task handed in from a worker while nothing else is queued runs on that worker after its
// own task, with no other worker woken; a task from outside wakes the worker that went idle
// last.
TEST(PxSweepThreadTest, AWorkerRunsTheTaskItHandsInAndTheLastIdleWorkerIsWokenFirst) {
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(2, nullptr);
  PxTaskManager manager(dispatcher);
  WaitUntilIdle(*dispatcher, 2);
  ChainTask first;
  ChainTask second;
  first.follower = &second;
  first.setContinuation(manager, nullptr);
  first.removeReference();
  ASSERT_TRUE(second.done.wait());
  EXPECT_EQ(second.ranOn, first.ranOn);
  WaitUntilIdle(*dispatcher, 2);
  EXPECT_EQ(dispatcher->getWakeCount(), 1u) << "only the first task woke a worker";

  ChainTask third;
  third.setContinuation(manager, nullptr);
  third.removeReference();
  ASSERT_TRUE(third.done.wait());
  EXPECT_EQ(third.ranOn, first.ranOn) << "its caches are the warmest";
  EXPECT_EQ(dispatcher->getWakeCount(), 2u);
  dispatcher->release();
}

}  // namespace
