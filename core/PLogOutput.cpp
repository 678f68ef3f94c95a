/*
 * Builds the log file paths inside a per-user temporary folder and does the low-level opening and
 * writing. Both paths go through InLogFolder, which creates and checks the folder again on each
 * call; an empty path means the folder was refused. OpenLogFile answers an empty path with -1, and
 * a descriptor it returns is the caller's to close after WriteLogBytes.
 */
#include "core/PLogOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/OsShellFolders.h"

namespace {

PString InLogFolder(const char* name) {
  PString folder = GetUserLogFolder();
  // Appending to an empty folder would give a bare file name, which opens in the current
  // directory.
  if (folder.IsEmpty()) {
    return folder;
  }
  folder += name;
  return folder;
}

}  // namespace

PString GetUserLogFolder() {
  std::string base = OsGetTempFolder();
  if (base.empty() || !OsCreateFolders(base)) {
    return PString();
  }
  if (base.back() != '/') {
    base += '/';
  }
  std::string folder = base + "korvanta-" + std::to_string(static_cast<unsigned long>(getuid()));
  // EEXIST is not a failure here: the checks below decide whether the existing folder is usable.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return PString();
  }

  // The checks run on a descriptor, so owner, type and mode all belong to the one folder opened.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return PString();
  }
  struct stat st {};
  bool safe = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
  // Any group or other bit counts: 0755 & 077 = 055, so the mode is cut to 0700.
  if (safe && (st.st_mode & 077) != 0) {
    safe = fchmod(fd, 0700) == 0;
  }
  close(fd);
  if (!safe) {
    return PString();
  }
  folder += '/';
  return PString(folder.c_str());
}

PString GetLogFilePath() { return InLogFolder(kLogFileName); }

PString GetMemoryLogPath() { return InLogFolder(kMemoryLogFileName); }

int OpenLogFile(const char* path, int flags) {
  if (path == nullptr || path[0] == '\0') {
    return -1;
  }
  // Non-blocking, so that a pipe planted at the name cannot stall the open.
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteLogBytes(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // write may take only part of the data, so p and size advance by what was accepted.
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Zero also ends the loop, which would otherwise spin without progress.
    if (n <= 0) {
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool IsRegularLogFile(const char* path) {
  struct stat st {};
  return path != nullptr && lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void OutputDebugText(const char* text) {
  if (text == nullptr) {
    return;
  }
  std::fputs(text, stderr);
  std::fflush(stderr);
}
