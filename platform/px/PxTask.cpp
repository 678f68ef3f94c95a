/*
 * Runs reference-counted tasks on a pool of worker threads or, without a dispatcher, on the
 * calling thread. The drop of a task's last reference sends it through the task manager into the
 * dispatcher's queue. A worker pops it, runs it and releases it, which drops one reference of its
 * continuation and so may queue that next. One mutex guards the queue, the idle list and the
 * workers' flags. Sync is a separate event for threads that wait on a result.
 */
#include "platform/px/PxTask.h"

#include "platform/os/OsClock.h"

#include <chrono>

void LightCpuTask::setContinuation(PxTaskManager& taskManager, BaseTask* continuation) {
  m_taskManager = &taskManager;
  m_continuation.store(continuation);
  if (continuation) {
    // A continuation with its own count of 1 and two tasks bound to it stands at 3, so it starts
    // only after both were released and its own reference was dropped.
    continuation->addReference();
  }
  m_refCount.store(1);
}

void LightCpuTask::addReference() { m_refCount.fetch_add(1); }

void LightCpuTask::removeReference() {
  // fetch_sub returns the count before the subtraction, so exactly one caller sees 1 and
  // dispatches.
  if (m_refCount.fetch_sub(1) == 1 && m_taskManager) {
    m_taskManager->dispatch(*this);
  }
}

void LightCpuTask::release() {
  // The exchange empties the pointer, so a second release cannot give the reference back twice.
  BaseTask* continuation = m_continuation.exchange(nullptr);
  if (continuation) {
    continuation->removeReference();
  }
}

void PxTaskManager::dispatch(BaseTask& task) {
  if (m_dispatcher) {
    m_dispatcher->submitTask(task);
    return;
  }
  task.run();
  task.release();
}

namespace {

// The dispatcher whose worker the calling thread is, if any.
thread_local const PxDefaultCpuDispatcher* t_workerOf = nullptr;

}  // namespace

void PxTaskManager::setClock(Clock clock) { m_clock = clock ? clock : &SteadyNow; }

PxU64 PxTaskManager::SteadyNow() {
  return static_cast<PxU64>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

PxDefaultCpuDispatcher::PxDefaultCpuDispatcher(PxU32 workerCount, const PxU32* affinityMasks) {
  if (workerCount == 0) {
    workerCount = 1;
  }
  m_workers.reserve(workerCount);
  m_idle.reserve(workerCount);
  for (PxU32 i = 0; i < workerCount; ++i) {
    // Each worker is allocated on its own, so the reference its thread holds stays valid as the
    // vector fills.
    m_workers.push_back(std::make_unique<Worker>());
    Worker& worker = *m_workers.back();
    worker.thread = std::thread([this, &worker] { WorkerMain(worker); });
    const PxU32 mask = affinityMasks ? affinityMasks[i] : 0;
    if (mask != 0) {
      // A mask outside the processors this process may run on leaves the worker unpinned.
      OsSetThreadAffinityMask(static_cast<uintptr_t>(worker.thread.native_handle()), mask);
    }
  }
}

PxDefaultCpuDispatcher::~PxDefaultCpuDispatcher() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    for (auto& worker : m_workers) {
      // The wait tests only woken, so a bare notification would not end it. The lock must be gone
      // before the joins, since exiting workers need it.
      worker->woken = true;
      worker->wake.notify_one();
    }
  }
  for (auto& worker : m_workers) {
    worker->thread.join();
  }
}

void PxDefaultCpuDispatcher::release() { delete this; }

void PxDefaultCpuDispatcher::submitTask(BaseTask& task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A worker that hands in the only task takes it up itself once its own task returns.
  const bool selfServed = t_workerOf == this && m_queue.empty();
  m_queue.push_back(&task);
  // With no idle worker the task is not lost: a busy one looks at the queue again before it waits.
  if (selfServed || m_idle.empty()) {
    return;
  }
  Worker* worker = m_idle.back();
  m_idle.pop_back();
  worker->woken = true;
  ++m_wakeCount;
  // Notified under the lock: the worker cannot go before the notification reached it.
  worker->wake.notify_one();
}

bool PxDefaultCpuDispatcher::reclaimTask(BaseTask& task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    // A started task has already left the queue and is not found.
    if (*it == &task) {
      m_queue.erase(it);
      return true;
    }
  }
  return false;
}

PxU32 PxDefaultCpuDispatcher::getWakeCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_wakeCount;
}

PxU32 PxDefaultCpuDispatcher::getIdleWorkerCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<PxU32>(m_idle.size());
}

void PxDefaultCpuDispatcher::WorkerMain(Worker& self) {
  t_workerOf = this;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    while (m_queue.empty() && !m_stopping) {
      self.woken = false;
      m_idle.push_back(&self);
      self.wake.wait(lock, [&self] { return self.woken; });
    }
    // Empty here means stopping, so queued tasks are drained before a worker exits.
    if (m_queue.empty()) {
      return;
    }
    BaseTask* task = m_queue.front();
    m_queue.pop_front();
    // Tasks run unlocked because they may call submitTask, which takes this same mutex.
    lock.unlock();
    task->run();
    task->release();
    lock.lock();
  }
}

PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 workerCount, PxU32* affinityMasks) {
  return new PxDefaultCpuDispatcher(workerCount, affinityMasks);
}

void Sync::set() {
  // Notified under the lock: once a waiter returns, the setter touches the event no more.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_set = true;
  m_cond.notify_all();
}

void Sync::reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_set = false;
}

bool Sync::isSet() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_set;
}

bool Sync::wait(PxU32 milliseconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (milliseconds == waitForever) {
    m_cond.wait(lock, [this] { return m_set; });
    return true;
  }
  return m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
}
