/*
 * Counts the processors and physical cores open to the process, taking the core layout from the
 * text files Linux keeps in sysfs. Both counts start from a list of processor numbers; the core
 * count then walks the "cpu<n>" folders and gathers the sibling list of each allowed processor in
 * a set, so hardware threads of one core collapse into one entry.
 */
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

// The processor number of a "cpu<n>" entry; -1 for any other name.
int CpuEntryNumber(const char* name) {
  if (std::strncmp(name, "cpu", 3) != 0 || !name[3]) {
    return -1;
  }
  int number = 0;
  for (const char* p = name + 3; *p; ++p) {
    // The bound is tested before the multiplication, so number never passes 10000009 and cannot
    // overflow.
    if (*p < '0' || *p > '9' || number > 1000000) {
      return -1;
    }
    number = number * 10 + (*p - '0');
  }
  return number;
}

}  // namespace

int OsGetPhysicalCoreCount(const char* cpuRoot, const std::vector<int>* cpus) {
  const std::vector<int> listed = cpus ? *cpus : OsGetProcessProcessors();
  const std::set<int> allowed(listed.begin(), listed.end());
  std::string root = cpuRoot ? cpuRoot : "/sys/devices/system/cpu";
  DIR* dir = opendir(root.c_str());
  if (!dir) {
    return 0;
  }
  std::set<std::string> cores;
  while (dirent* entry = readdir(dir)) {
    // Entries such as "cpufreq" or ".." give -1, which is no processor number.
    if (allowed.count(CpuEntryNumber(entry->d_name)) == 0) {
      continue;
    }
    std::string topology = root + "/" + entry->d_name + "/topology/";
    std::string siblings = ReadLine(topology + "core_cpus_list");
    if (siblings.empty()) {
      siblings = ReadLine(topology + "thread_siblings_list");
    }
    // Two threads of one core both read the same text, say "0,4", so the second insert changes
    // nothing.
    if (!siblings.empty()) {
      cores.insert(siblings);
    }
  }
  closedir(dir);
  return static_cast<int>(cores.size());
}

int OsGetLogicalProcessorCount() {
  const size_t n = OsGetProcessProcessors().size();
  return n < 1 ? 1 : static_cast<int>(n);
}
