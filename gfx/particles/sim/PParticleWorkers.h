#pragma once
#include <cstdint>
#include <thread>

class PParticleEmitterCore;

// The process's particle worker threads. Between a kick and the next wait each worker runs
// the emitter updates queued on its job list; the main thread queues emitters (round robin by
// queueing order) only while no worker is busy. Start, stop, queue, kick and wait belong to
// the main thread.
class PParticleWorkers {
 public:
  static constexpr int kMaxWorkers = 32;
  static constexpr int kJobReserve = 4096;
  // Starts worker index on thread; false when the thread could not be made.
  using ThreadStarter = bool (*)(std::thread& thread, void (*body)(int), int index);

  // On while not running: count workers (clamped to 1..32) are started; a worker whose thread
  // cannot be made is left out, and with none at all the workers stay off. Off while running:
  // waits for the workers, ends and joins them and empties their job lists. Other cases do
  // nothing. Returns the number of threads that could not be made.
  static int SetMultiThreaded(bool on, int count);
  static bool IsRunning();
  // The workers of the last start; -1 before the first (a stop keeps it).
  static int GetWorkerCount();
  // Every worker busy; they start on their lists.
  static void Kick();
  // Blocks until no worker is busy (nothing when not running).
  static void Wait();
  static bool AnyBusy();
  // The entries of every job list.
  static int GetQueuedJobCount();
  static int GetJobCount(int worker);
  // Appends the emitter to list (queued jobs) mod workers. Not running: false, nothing queued.
  static bool Queue(PParticleEmitterCore* emitter);
  // Waits for the workers, then every queued entry of the emitter becomes null (skipped).
  static void Forget(PParticleEmitterCore* emitter);

  // Emitter updates since the last take, on any thread.
  static void CountUpdate();
  static std::uint32_t TakeUpdateCount();

  // Tests: how threads are made (null: std::thread).
  static void SetThreadStarter(ThreadStarter starter);
  // Tests: stops the workers and forgets the last count.
  static void Reset();
};
