#include "platform/px/PxTask.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>

void LightCpuTask::setContinuation(PxTaskManager& taskManager, BaseTask* continuation) {
  m_taskManager = &taskManager;
  m_continuation.store(continuation);
  if (continuation) {
    continuation->addReference();
  }
  m_refCount.store(1);
}

void LightCpuTask::addReference() { m_refCount.fetch_add(1); }

void LightCpuTask::removeReference() {
  if (m_refCount.fetch_sub(1) == 1 && m_taskManager) {
    m_taskManager->dispatch(*this);
  }
}

void LightCpuTask::release() {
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

PxDefaultCpuDispatcher::PxDefaultCpuDispatcher(PxU32 workerCount, const PxU32* affinityMasks) {
  if (workerCount == 0) {
    workerCount = 1;
  }
  m_workers.reserve(workerCount);
  for (PxU32 i = 0; i < workerCount; ++i) {
    m_workers.emplace_back([this] { WorkerMain(); });
    PxU32 mask = affinityMasks ? affinityMasks[i] : 0;
    if (mask != 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu = 0; cpu < 32; ++cpu) {
        if (mask & (1u << cpu)) {
          CPU_SET(cpu, &set);
        }
      }
      // A mask this machine cannot honour leaves the worker unpinned.
      pthread_setaffinity_np(m_workers.back().native_handle(), sizeof(set), &set);
    }
  }
}

PxDefaultCpuDispatcher::~PxDefaultCpuDispatcher() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& worker : m_workers) {
    worker.join();
  }
}

void PxDefaultCpuDispatcher::release() { delete this; }

void PxDefaultCpuDispatcher::submitTask(BaseTask& task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(&task);
  }
  m_wake.notify_one();
}

bool PxDefaultCpuDispatcher::reclaimTask(BaseTask& task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if (*it == &task) {
      m_queue.erase(it);
      return true;
    }
  }
  return false;
}

void PxDefaultCpuDispatcher::WorkerMain() {
  for (;;) {
    BaseTask* task = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) {
        return;
      }
      task = m_queue.front();
      m_queue.pop_front();
    }
    task->run();
    task->release();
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
