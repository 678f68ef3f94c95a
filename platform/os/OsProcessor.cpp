#include "platform/os/OsProcessor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The first line of a small sysfs file, without the line end; empty when unreadable.
std::string ReadLine(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) {
    return {};
  }
  buf[n] = 0;
  buf[strcspn(buf, "\r\n")] = 0;
  return buf;
}

bool IsCpuEntry(const char* name) {
  if (std::strncmp(name, "cpu", 3) != 0 || !name[3]) {
    return false;
  }
  for (const char* p = name + 3; *p; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

int OsGetPhysicalCoreCount(const char* cpuRoot) {
  std::string root = cpuRoot ? cpuRoot : "/sys/devices/system/cpu";
  DIR* dir = opendir(root.c_str());
  if (!dir) {
    return 0;
  }
  std::set<std::string> cores;
  while (dirent* entry = readdir(dir)) {
    if (!IsCpuEntry(entry->d_name)) {
      continue;
    }
    std::string topology = root + "/" + entry->d_name + "/topology/";
    std::string siblings = ReadLine(topology + "core_cpus_list");
    if (siblings.empty()) {
      siblings = ReadLine(topology + "thread_siblings_list");
    }
    if (!siblings.empty()) {
      cores.insert(siblings);
    }
  }
  closedir(dir);
  return static_cast<int>(cores.size());
}

int OsGetLogicalProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int>(n);
}
