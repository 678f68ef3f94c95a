#pragma once
#include <atomic>
#include <cstdint>

// The clock of the media streaming threads, in 100-nanosecond units. A streaming thread
// attaches while it runs and waits on the clock between its passes; Wake interrupts every
// waiter whose flag is set. The process-wide clock is the steady system clock unless a test
// installs its own.
class MediaClock {
 public:
  static constexpr int64_t kForever = INT64_MAX;

  virtual ~MediaClock() = default;
  virtual int64_t Now() = 0;
  // Blocks until Now() reaches until or wake is set (checked under the clock's lock).
  virtual void WaitUntil(int64_t until, const std::atomic<bool>& wake) = 0;
  // Wakes every waiter so that it re-reads its flag; the caller sets the flag first.
  virtual void Wake() = 0;
  // A streaming thread starts (called before the thread is created) or ends (by the thread).
  virtual void Attach() {}
  virtual void Detach() {}
};

// The steady system clock.
class MediaSystemClock final : public MediaClock {
 public:
  int64_t Now() override;
  void WaitUntil(int64_t until, const std::atomic<bool>& wake) override;
  void Wake() override;
};

// The installed clock; never null.
MediaClock& GetMediaClock();
// Installs a clock (null: the system clock). Only while no graph runs.
void SetMediaClock(MediaClock* clock);
