/*
 * Waits on the steady clock behind a process-wide clock pointer that can be swapped and that falls
 * back to the built-in clock when null is installed.
 */
#include "platform/media/MediaClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_systemMutex;
std::condition_variable g_systemWake;
MediaSystemClock g_systemClock;
std::atomic<MediaClock*> g_clock{&g_systemClock};
}  // namespace

int64_t MediaSystemClock::Now() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

void MediaSystemClock::WaitUntil(int64_t until, const std::atomic<bool>& wake) {
  std::unique_lock<std::mutex> lock(g_systemMutex);
  // Wake takes the same mutex, so a flag set just after this test cannot have its notification
  // lost; a spurious wakeup only repeats the test.
  while (!wake.load() && Now() < until) {
    if (until == kForever) {
      g_systemWake.wait(lock);
    } else {
      const auto left = std::chrono::nanoseconds((until - Now()) * 100);
      g_systemWake.wait_for(lock, left);
    }
  }
}

void MediaSystemClock::Wake() {
  std::lock_guard<std::mutex> lock(g_systemMutex);
  g_systemWake.notify_all();
}

MediaClock& GetMediaClock() { return *g_clock.load(); }

void SetMediaClock(MediaClock* clock) { g_clock.store(clock != nullptr ? clock : &g_systemClock); }
