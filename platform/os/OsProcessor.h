#pragma once
#include <vector>

// The processors this process may run on (its CPU affinity set), lowest first; every online
// processor when the set cannot be read.
std::vector<int> OsGetProcessProcessors();

// Number of physical processor cores among the processors cpus (those this process may run on
// when null), from the CPU topology under cpuRoot ("/sys/devices/system/cpu" unless given): one
// per distinct set of hardware threads sharing a core. 0 when the topology cannot be read.
int OsGetPhysicalCoreCount(const char* cpuRoot = nullptr, const std::vector<int>* cpus = nullptr);

// Number of logical processors this process may run on (at least 1): a process started on a
// subset of the machine sizes its worker pools by that subset.
int OsGetLogicalProcessorCount();
