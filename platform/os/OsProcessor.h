#pragma once

// Number of physical processor cores, from the CPU topology under cpuRoot
// ("/sys/devices/system/cpu" unless given): one per distinct set of hardware threads
// sharing a core. 0 when the topology cannot be read.
int OsGetPhysicalCoreCount(const char* cpuRoot = nullptr);

// Number of logical processors online (at least 1).
int OsGetLogicalProcessorCount();
