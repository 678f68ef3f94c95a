/*
 * Reads the system clocks, sleeps, and places threads on processors. The placement functions share
 * the affinity set that ReadProcessSet stores under a once flag; each of them goes through
 * call_once first, so the set is complete before it is read and stays fixed afterwards. Pinning
 * intersects the requested mask with that set, and restoring applies the set whole.
 */
#include "platform/os/OsClock.h"

#include "platform/os/OsProcessor.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

int64_t ReadClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::once_flag g_affinityOnce;
// Affinity of the thread that makes the first call, since sched_getaffinity with 0 asks about the
// caller. Meaningful only while g_processSetValid is true.
cpu_set_t g_processSet;
bool g_processSetValid = false;

// Read once, at the first use, before any thread of the process pinned itself.
void ReadProcessSet() {
  CPU_ZERO(&g_processSet);
  g_processSetValid =
      sched_getaffinity(0, sizeof g_processSet, &g_processSet) == 0 && CPU_COUNT(&g_processSet) > 0;
}

// Processors 0 and 2 give 5. The result is 0 when the set holds only processors from 32 up.
uint32_t LowMask(const cpu_set_t& set) {
  uint32_t mask = 0;
  for (int i = 0; i < 32; ++i) {
    if (CPU_ISSET(i, &set)) {
      mask |= 1u << i;
    }
  }
  return mask;
}

}  // namespace

int64_t OsQueryPerformanceCounter() { return ReadClock(CLOCK_MONOTONIC); }

int64_t OsQueryPerformanceFrequency() { return 1000000000; }

// The cast keeps the low 32 bits, so the count restarts after about 49.7 days; unsigned
// subtraction of two readings still gives the right distance across one restart.
uint32_t OsGetTickCount() { return static_cast<uint32_t>(ReadClock(CLOCK_BOOTTIME) / 1000000); }

void OsSleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  // Nanoseconds must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // An interrupting signal makes nanosleep store the time left in ts, so the next round sleeps
  // only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

std::vector<int> OsGetProcessProcessors() {
  std::call_once(g_affinityOnce, ReadProcessSet);
  std::vector<int> cpus;
  if (g_processSetValid) {
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &g_processSet)) {
        cpus.push_back(i);
      }
    }
    return cpus;
  }
  // Without a known affinity set, processors are numbered from 0 up to the online count, and a
  // failed query counts as one.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  for (long i = 0; i < (online < 1 ? 1 : online); ++i) {
    cpus.push_back(int(i));
  }
  return cpus;
}

uintptr_t OsGetCurrentThread() { return static_cast<uintptr_t>(pthread_self()); }

void OsGetProcessAffinityMasks(uint32_t* processMask, uint32_t* systemMask) {
  std::call_once(g_affinityOnce, ReadProcessSet);
  if (processMask) {
    *processMask = g_processSetValid ? LowMask(g_processSet) : 1u;
  }
  if (systemMask) {
    // Four processors give 0xF. From 32 up the full mask is used, because shifting a 32-bit value
    // by 32 is undefined.
    long count = sysconf(_SC_NPROCESSORS_CONF);
    if (count < 1) {
      count = 1;
    }
    *systemMask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  }
}

bool OsSetThreadAffinityMask(uint32_t mask) {
  return OsSetThreadAffinityMask(static_cast<uintptr_t>(pthread_self()), mask);
}

// With the process on processors 2 and 3, mask 6 (1 and 2) pins the thread to 2 alone.
bool OsSetThreadAffinityMask(uintptr_t thread, uint32_t mask) {
  std::call_once(g_affinityOnce, ReadProcessSet);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 32; ++i) {
    if ((mask & (1u << i)) != 0 && (!g_processSetValid || CPU_ISSET(i, &g_processSet))) {
      CPU_SET(i, &set);
    }
  }
  const auto handle = static_cast<pthread_t>(thread);
  if (CPU_COUNT(&set) == 0) {
    // Undoes an earlier pin, yet the result stays false because the requested mask was not
    // applied.
    if (g_processSetValid) {
      pthread_setaffinity_np(handle, sizeof g_processSet, &g_processSet);
    }
    return false;
  }
  return pthread_setaffinity_np(handle, sizeof set, &set) == 0;
}

void OsRestoreThreadAffinity() {
  std::call_once(g_affinityOnce, ReadProcessSet);
  if (g_processSetValid) {
    pthread_setaffinity_np(pthread_self(), sizeof g_processSet, &g_processSet);
  }
}
