#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/px/PxFoundation.h"

class PxTaskManager;

// A unit of work that a CPU dispatcher runs on one of its workers.
class BaseTask : public PxAllocated {
 public:
  virtual ~BaseTask() = default;
  // The work itself, on a worker thread.
  virtual void run() = 0;
  virtual const char* getName() const = 0;
  virtual void addReference() = 0;
  virtual void removeReference() = 0;
  virtual PxI32 getReference() const = 0;
  // Called by the dispatcher after run: hands the task's end on to its continuation.
  virtual void release() = 0;
  PxTaskManager* getTaskManager() const { return m_taskManager; }

 protected:
  PxTaskManager* m_taskManager = nullptr;
};

// A task with a reference count: it is handed to the dispatcher when the count falls to 0.
// While it lives its continuation holds one reference from it, given back at release.
class LightCpuTask : public BaseTask {
 public:
  // Binds the task to a task manager; count := 1; the continuation gains a reference.
  void setContinuation(PxTaskManager& taskManager, BaseTask* continuation);
  void addReference() override;
  void removeReference() override;
  PxI32 getReference() const override { return m_refCount.load(); }
  void release() override;
  BaseTask* getContinuation() const { return m_continuation.load(); }

 private:
  std::atomic<PxI32> m_refCount{0};
  std::atomic<BaseTask*> m_continuation{nullptr};
};

// Runs tasks. Tasks handed in run in the order they were handed in on any worker.
class PxCpuDispatcher {
 public:
  virtual ~PxCpuDispatcher() = default;
  virtual void submitTask(BaseTask& task) = 0;
  virtual PxU32 getWorkerCount() const = 0;
  // Takes back a task handed in that no worker has started, so that the caller can run it
  // itself; false when it started already (or the dispatcher cannot take tasks back).
  virtual bool reclaimTask(BaseTask& task) { return false; }
};

// The default dispatcher: a pool of worker threads over one queue. A task handed in wakes the
// worker that went idle last (its caches are the warmest), and none when a worker hands it in
// while nothing else waits in the queue: that worker runs it after its current task, so a task
// must not wait for one it hands in itself.
class PxDefaultCpuDispatcher : public PxCpuDispatcher, public PxAllocated {
 public:
  // affinityMasks may be null; a mask of 0 leaves a worker unpinned.
  PxDefaultCpuDispatcher(PxU32 workerCount, const PxU32* affinityMasks);
  ~PxDefaultCpuDispatcher() override;
  void submitTask(BaseTask& task) override;
  PxU32 getWorkerCount() const override { return static_cast<PxU32>(m_workers.size()); }
  bool reclaimTask(BaseTask& task) override;
  // Stops the workers after the queued tasks ran, and deletes the dispatcher.
  void release();
  // How many times a worker was woken for a task, and how many wait idle (tests, profiling).
  PxU32 getWakeCount();
  PxU32 getIdleWorkerCount();

 private:
  struct Worker {
    std::thread thread;
    std::condition_variable wake;
    bool woken = false;  // under m_mutex
  };
  void WorkerMain(Worker& self);

  std::vector<std::unique_ptr<Worker>> m_workers;
  std::mutex m_mutex;
  std::deque<BaseTask*> m_queue;
  std::vector<Worker*> m_idle;  // waiting workers, the last to go idle at the back
  PxU32 m_wakeCount = 0;
  bool m_stopping = false;
};

PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 workerCount, PxU32* affinityMasks);

// The link of tasks to their dispatcher.
class PxTaskManager : public PxAllocated {
 public:
  // Nanoseconds on a monotonic clock.
  using Clock = PxU64 (*)();

  explicit PxTaskManager(PxCpuDispatcher* dispatcher) : m_dispatcher(dispatcher) {}
  PxCpuDispatcher* getCpuDispatcher() const { return m_dispatcher; }
  void setCpuDispatcher(PxCpuDispatcher* dispatcher) { m_dispatcher = dispatcher; }
  // Hands the task to the dispatcher; without one the task runs at once on this thread.
  void dispatch(BaseTask& task);
  // The clock by which the scene judges whether waking a worker for its step pays (the
  // steady clock unless set; null restores it).
  void setClock(Clock clock);
  PxU64 now() const { return m_clock(); }

 private:
  static PxU64 SteadyNow();

  PxCpuDispatcher* m_dispatcher;
  Clock m_clock = &SteadyNow;
};

// A manual-reset event: set wakes every waiter and stays set until reset.
class Sync : public PxAllocated {
 public:
  static constexpr PxU32 waitForever = 0xFFFFFFFFu;

  void set();
  void reset();
  // Waits until set or until milliseconds passed; true when set.
  bool wait(PxU32 milliseconds = waitForever);
  bool isSet();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_set = false;
};
