#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/px/PxTestWorld.h"

using pxtest::Physics;

namespace {

// Records the tasks handed to it; runs them when asked.
class RecordingDispatcher : public PxCpuDispatcher {
 public:
  void submitTask(BaseTask& task) override { submitted.push_back(&task); }
  PxU32 getWorkerCount() const override { return 1; }
  void RunAll() {
    std::vector<BaseTask*> tasks;
    tasks.swap(submitted);
    for (BaseTask* task : tasks) {
      task->run();
      task->release();
    }
  }
  std::vector<BaseTask*> submitted;
};

class CountingTask : public LightCpuTask {
 public:
  void run() override { ++runs; }
  // Signalled at release, the dispatcher's last touch of the task.
  void release() override {
    LightCpuTask::release();
    if (done) {
      done->set();
    }
  }
  const char* getName() const override { return "counting"; }
  std::atomic<int> runs{0};
  Sync* done = nullptr;
};

TEST(PxTask, HeldTaskRunsOnlyWhenItsCountReachesZero) {
  RecordingDispatcher dispatcher;
  PxTaskManager manager(&dispatcher);
  CountingTask task;
  CountingTask continuation;
  continuation.setContinuation(manager, nullptr);
  task.setContinuation(manager, &continuation);
  EXPECT_EQ(task.getReference(), 1);
  EXPECT_EQ(continuation.getReference(), 2) << "the task holds its continuation";
  task.addReference();
  task.removeReference();
  EXPECT_TRUE(dispatcher.submitted.empty()) << "still held";
  task.removeReference();
  ASSERT_EQ(dispatcher.submitted.size(), 1u);
  EXPECT_EQ(dispatcher.submitted[0], &task);
  dispatcher.RunAll();
  EXPECT_EQ(task.runs, 1);
  EXPECT_EQ(continuation.getReference(), 1) << "release gives the reference back";
  EXPECT_TRUE(dispatcher.submitted.empty());
  continuation.removeReference();
  dispatcher.RunAll();
  EXPECT_EQ(continuation.runs, 1);
}

TEST(PxTask, SyncSetResetWait) {
  Sync sync;
  EXPECT_FALSE(sync.isSet());
  EXPECT_FALSE(sync.wait(0));
  sync.set();
  EXPECT_TRUE(sync.wait(0));
  EXPECT_TRUE(sync.wait()) << "stays set for every waiter";
  sync.reset();
  EXPECT_FALSE(sync.wait(0));
  // Set on a worker: the blocking wait returns.
  CountingTask task;
  task.done = &sync;
  PxTaskManager manager(&pxtest::Dispatcher());
  task.setContinuation(manager, nullptr);
  task.removeReference();
  EXPECT_TRUE(sync.wait());
  EXPECT_EQ(task.runs, 1);
}

// The completion task of a step: fetches the results on the worker.
class FetchTask : public LightCpuTask {
 public:
  explicit FetchTask(PxScene& scene) : m_scene(scene) {}
  void run() override { fetched = m_scene.fetchResults(true); }
  void release() override {
    LightCpuTask::release();
    done.set();
  }
  const char* getName() const override { return "fetch"; }
  bool fetched = false;
  Sync done;

 private:
  PxScene& m_scene;
};

TEST(PxTask, StepCompletionWaitsForItsHolder) {
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  FetchTask completion(*scene);
  for (int step = 0; step < 3; ++step) {
    completion.done.reset();
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(1.0f / 60.0f, &completion);
    EXPECT_TRUE(scene->checkResults(true)) << "the step itself is computed";
    EXPECT_FALSE(completion.done.isSet()) << "held by its first reference";
    completion.removeReference();
    ASSERT_TRUE(completion.done.wait());
    EXPECT_TRUE(completion.fetched);
  }
  EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
  pxtest::ReleaseScene(scene);
  material->release();
}

}  // namespace
