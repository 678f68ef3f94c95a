#include <gtest/gtest.h>

#include <algorithm>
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
  bool reclaimTask(BaseTask& task) override {
    auto it = std::find(submitted.begin(), submitted.end(), &task);
    if (it == submitted.end()) {
      return false;
    }
    submitted.erase(it);
    return true;
  }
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

PxU64 g_now = 0;
PxU64 TestNow() { return g_now; }

// A caller back for its step sooner than a worker's wake-up pays gets its next step parked:
// no task reaches the dispatcher until the caller waits for it (and runs it), polls, queries,
// or hands in a completion task. A caller that came back late, or whose step a worker took
// up, has the next step handed to the dispatcher at once.
TEST(PxTask, StepsOfACallerThatWaitsAtOnceAreParkedUntilTheyPay) {
  RecordingDispatcher dispatcher;
  PxScene* scene = pxtest::MakeScene();
  scene->getTaskManager()->setCpuDispatcher(&dispatcher);
  scene->getTaskManager()->setClock(&TestNow);
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  const float dt = 1.0f / 60.0f;
  const PxU64 late = 1000000;
  struct Row {
    const char* what;
    PxU64 gap;        // clock advance between simulate and the fetch, for the next row
    bool dispatched;  // the step reached the dispatcher at simulate
    int poll;  // 0 fetch at once, 1 poll first, 2 raycast first, 3 the worker runs it, 4 check first
  };
  const Row rows[] = {
      {"the first step goes to the workers", 0, true, 0},
      {"taken back at once: parked", late, false, 0},
      {"the caller came late for the last one", 0, true, 0},
      {"taken back at once again", 0, false, 1},
      {"a poll handed the last one over", 0, true, 3},
      {"a worker ran the last one", 0, true, 0},
      {"parked, then a query", 0, false, 2},
      {"the query's step was taken back at once", 0, false, 4},
      {"checked and fetched at once: still parked", 0, false, 0},
  };
  float y = 5.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    scene->simulate(dt);
    EXPECT_EQ(dispatcher.submitted.size(), row.dispatched ? 1u : 0u);
    g_now += row.gap;
    if (row.poll == 1) {
      EXPECT_FALSE(scene->fetchResults(false));
      EXPECT_EQ(dispatcher.submitted.size(), 1u) << "handed over by the poll";
      dispatcher.RunAll();
    } else if (row.poll == 2) {
      PxRaycastHit hit;
      scene->raycastSingle(PxVec3(0, 10, 0), PxVec3(0, -1, 0), 20.0f, 0, hit);
      EXPECT_EQ(dispatcher.submitted.size(), 1u) << "handed over by the query";
    } else if (row.poll == 3) {
      dispatcher.RunAll();
    } else if (row.poll == 4) {
      EXPECT_TRUE(scene->checkResults(true));
    }
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_TRUE(dispatcher.submitted.empty());
    EXPECT_LT(box->getGlobalPose().p.y, y) << "the step ran";
    y = box->getGlobalPose().p.y;
  }
  // Parked now; a completion task always reaches the dispatcher.
  scene->simulate(dt);
  EXPECT_TRUE(dispatcher.submitted.empty());
  scene->fetchResults(true);
  CountingTask completion;
  completion.setContinuation(*scene->getTaskManager(), nullptr);
  scene->simulate(dt, &completion);
  EXPECT_EQ(dispatcher.submitted.size(), 1u);
  completion.removeReference();
  dispatcher.RunAll();
  dispatcher.RunAll();
  EXPECT_EQ(completion.runs, 1);
  EXPECT_TRUE(scene->fetchResults(true));
  scene->getTaskManager()->setCpuDispatcher(&pxtest::Dispatcher());
  scene->getTaskManager()->setClock(nullptr);
  pxtest::ReleaseScene(scene);
  material->release();
}

}  // namespace
