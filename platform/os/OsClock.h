#pragma once
#include <cstdint>

// Counters and thread placement for the engine clock.

// High-resolution counter (CLOCK_MONOTONIC, nanoseconds) and its ticks per second.
int64_t OsQueryPerformanceCounter();
int64_t OsQueryPerformanceFrequency();

// Milliseconds since boot, suspend included (CLOCK_BOOTTIME); wraps like a 32-bit tick count.
uint32_t OsGetTickCount();

// Suspends the calling thread for ms milliseconds (0 yields).
void OsSleep(uint32_t ms);

// Identifier of the calling thread.
uintptr_t OsGetCurrentThread();

// The first 32 processors of the process's and of the system's affinity (bit n = processor n).
void OsGetProcessAffinityMasks(uint32_t* processMask, uint32_t* systemMask);

// Pins the calling thread (or the given one, an OsGetCurrentThread or pthread handle) to the
// processors of mask (within the first 32) that the process may run on. A mask with none of them
// leaves the thread on the process's whole affinity set, so a process started on a subset of
// the machine (taskset, a container's CPU limit) stays on it; false when the thread was not
// pinned.
bool OsSetThreadAffinityMask(uint32_t mask);
bool OsSetThreadAffinityMask(uintptr_t thread, uint32_t mask);

// Gives the calling thread back the process's whole affinity set, as read by the first call of
// OsGetProcessAffinityMasks (or now, when it has not been read).
void OsRestoreThreadAffinity();
