/*
 * Rebuilds the process's command line as one text from the argument bytes in /proc, and reads the
 * working folder. Both readers return an empty string on failure, never a partial result.
 */
#include "platform/os/OsCommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

std::string OsJoinCommandLine(const char* const* argv, int argc) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (i > 0) {
      line += ' ';
    }
    const bool quote = *arg == 0 || std::strchr(arg, ' ') != nullptr;
    if (quote) {
      line += '"';
    }
    line += arg;
    if (quote) {
      line += '"';
    }
  }
  return line;
}

std::string OsGetCommandLine() {
  const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::string();
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      close(fd);
      return std::string();
    }
    if (n == 0) {
      break;
    }
    // Appends by length, since the bytes contain the NULs that separate arguments.
    bytes.append(buffer, size_t(n));
  }
  close(fd);
  // NUL-separated arguments, each terminated.
  std::vector<const char*> argv;
  // The pointers refer into bytes, which must not change until the join is done. For "ab", NUL,
  // "c", NUL, start goes 0, 3, 5 and ends.
  for (size_t start = 0; start < bytes.size();) {
    argv.push_back(bytes.c_str() + start);
    start += std::strlen(bytes.c_str() + start) + 1;
  }
  return OsJoinCommandLine(argv.data(), int(argv.size()));
}

std::string OsGetWorkingFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      break;
    }
    // Only a buffer that is too small is worth a retry; doubling from 4096 stops at 1 MiB.
    if (errno != ERANGE || buffer.size() >= (size_t(1) << 20)) {
      return std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
  std::string folder = buffer.data();
  // The root folder "/" keeps its only character.
  if (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}
