#include "gfx/particles/sim/PParticleWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "gfx/particles/sim/PParticleEmitterCore.h"

namespace {

struct Worker {
  std::thread thread;
  std::vector<PParticleEmitterCore*> jobs;
  bool busy = false;  // under the pool's mutex
};

// The pool: the mutex orders every hand-over of the job lists between the main thread and
// the workers; go wakes the workers for a new generation, done wakes the waiting main thread.
struct Pool {
  std::mutex mutex;
  std::condition_variable go;
  std::condition_variable done;
  std::uint64_t generation = 0;
  // The generation when the workers were started: a worker that starts late still sees the
  // first kick.
  std::uint64_t startGeneration = 0;
  bool stopping = false;
  bool running = false;
  int lastCount = -1;
  std::vector<Worker> workers;
  std::atomic<std::uint32_t> updates{0};
  PParticleWorkers::ThreadStarter starter = nullptr;
};

Pool& GetPool() {
  static Pool pool;
  return pool;
}

bool StartThread(std::thread& thread, void (*body)(int), int index) {
  thread = std::thread(body, index);
  return thread.joinable();
}

void WorkerBody(int index) {
  Pool& pool = GetPool();
  std::uint64_t seen = 0;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    seen = pool.startGeneration;
  }
  for (;;) {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.go.wait(lock, [&] { return pool.stopping || pool.generation != seen; });
    if (pool.stopping) {
      return;
    }
    seen = pool.generation;
    Worker& worker = pool.workers[std::size_t(index)];
    lock.unlock();
    // The list is the main thread's again only after busy is cleared under the mutex.
    const std::size_t count = worker.jobs.size();
    for (std::size_t i = 0; i < count; ++i) {
      PParticleEmitterCore* emitter = worker.jobs[i];
      if (emitter != nullptr) {
        emitter->Update(emitter->GetQueuedStep());
      }
    }
    worker.jobs.clear();
    lock.lock();
    worker.busy = false;
    lock.unlock();
    pool.done.notify_all();
  }
}

bool AnyBusyLocked(const Pool& pool) {
  return std::any_of(pool.workers.begin(), pool.workers.end(),
                     [](const Worker& w) { return w.busy; });
}

void StopLocked(Pool& pool, std::unique_lock<std::mutex>& lock) {
  pool.done.wait(lock, [&] { return !AnyBusyLocked(pool); });
  pool.stopping = true;
  lock.unlock();
  pool.go.notify_all();
  for (Worker& worker : pool.workers) {
    if (worker.thread.joinable()) {
      worker.thread.join();
    }
  }
  lock.lock();
  pool.workers.clear();
  pool.stopping = false;
  pool.running = false;
}

}  // namespace

int PParticleWorkers::SetMultiThreaded(bool on, int count) {
  Pool& pool = GetPool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (on && !pool.running) {
    const int n = std::clamp(count, 1, kMaxWorkers);
    pool.lastCount = n;
    pool.startGeneration = pool.generation;
    // Every slot exists before the first thread runs: a worker finds its slot by index.
    pool.workers.clear();
    pool.workers.reserve(std::size_t(n));
    ThreadStarter start = pool.starter != nullptr ? pool.starter : &StartThread;
    int failed = 0;
    for (int i = 0; i < n; ++i) {
      pool.workers.emplace_back();
      pool.workers.back().jobs.reserve(kJobReserve);
    }
    std::vector<std::thread> threads(static_cast<std::size_t>(n));
    std::vector<bool> started(static_cast<std::size_t>(n), false);
    lock.unlock();
    int live = 0;
    for (int i = 0; i < n; ++i) {
      // A worker is numbered by the live workers before it, so the slots stay dense.
      if (start(threads[std::size_t(i)], &WorkerBody, live)) {
        started[std::size_t(i)] = true;
        ++live;
      } else {
        ++failed;
      }
    }
    lock.lock();
    int slot = 0;
    for (int i = 0; i < n; ++i) {
      if (started[std::size_t(i)]) {
        pool.workers[std::size_t(slot++)].thread = std::move(threads[std::size_t(i)]);
      }
    }
    if (live == 0) {
      pool.workers.clear();
      return failed;
    }
    // The slots of the threads that could not be made go; no live worker indexes them.
    pool.workers.erase(pool.workers.begin() + live, pool.workers.end());
    pool.lastCount = live;
    pool.running = true;
    return failed;
  }
  if (!on && pool.running) {
    StopLocked(pool, lock);
  }
  return 0;
}

bool PParticleWorkers::IsRunning() {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.running;
}

int PParticleWorkers::GetWorkerCount() {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.lastCount;
}

void PParticleWorkers::Kick() {
  Pool& pool = GetPool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.running) {
      return;
    }
    for (Worker& worker : pool.workers) {
      worker.busy = true;
    }
    ++pool.generation;
  }
  pool.go.notify_all();
}

void PParticleWorkers::Wait() {
  Pool& pool = GetPool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (!pool.running) {
    return;
  }
  pool.done.wait(lock, [&] { return !AnyBusyLocked(pool); });
}

bool PParticleWorkers::AnyBusy() {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return AnyBusyLocked(pool);
}

int PParticleWorkers::GetQueuedJobCount() {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  int total = 0;
  for (const Worker& worker : pool.workers) {
    total += int(worker.jobs.size());
  }
  return total;
}

int PParticleWorkers::GetJobCount(int index) {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (index < 0 || index >= int(pool.workers.size())) {
    return 0;
  }
  return int(pool.workers[std::size_t(index)].jobs.size());
}

bool PParticleWorkers::Queue(PParticleEmitterCore* emitter) {
  Pool& pool = GetPool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (!pool.running || pool.workers.empty()) {
    return false;
  }
  // Queued only between a wait and a kick; a caller that skipped the wait waits here.
  pool.done.wait(lock, [&] { return !AnyBusyLocked(pool); });
  std::size_t queued = 0;
  for (const Worker& worker : pool.workers) {
    queued += worker.jobs.size();
  }
  pool.workers[queued % pool.workers.size()].jobs.push_back(emitter);
  return true;
}

void PParticleWorkers::Forget(PParticleEmitterCore* emitter) {
  Pool& pool = GetPool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.done.wait(lock, [&] { return !AnyBusyLocked(pool); });
  for (Worker& worker : pool.workers) {
    std::replace(worker.jobs.begin(), worker.jobs.end(), emitter,
                 static_cast<PParticleEmitterCore*>(nullptr));
  }
}

void PParticleWorkers::CountUpdate() { GetPool().updates.fetch_add(1, std::memory_order_relaxed); }

std::uint32_t PParticleWorkers::TakeUpdateCount() {
  return GetPool().updates.exchange(0, std::memory_order_relaxed);
}

void PParticleWorkers::SetThreadStarter(ThreadStarter starter) {
  Pool& pool = GetPool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  pool.starter = starter;
}

void PParticleWorkers::Reset() {
  Pool& pool = GetPool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (pool.running) {
    StopLocked(pool, lock);
  }
  pool.lastCount = -1;
  pool.updates.store(0);
}
