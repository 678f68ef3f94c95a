/*
 * Moves whole blocks through POSIX descriptors, replaces a file in one step and screens file
 * names. Both transfer loops carry on after short or interrupted calls, so a smaller count than
 * asked for means end of file or an error. OsWriteWholeFile builds on the write loop: the data
 * goes to a new file beside the target, which is renamed into place only after write and close
 * have succeeded.
 */
#include "platform/os/OsFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<unsigned> g_tempCounter{0};
void (*g_beforeRename)(const char*) = nullptr;
}  // namespace

size_t OsReadFully(int fd, void* buffer, size_t count, bool* failed) {
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Set on an error and never cleared, so the caller has to start it at false.
    if (n < 0) {
      *failed = true;
    }
    if (n <= 0) {
      break;
    }
    done += size_t(n);
  }
  return done;
}

size_t OsWriteFully(int fd, const void* buffer, size_t count) {
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += size_t(n);
  }
  return done;
}

void OsSetWholeFileBeforeRenameHook(void (*hook)(const char* temporaryPath)) {
  g_beforeRename = hook;
}

bool OsWriteWholeFile(const char* path, const void* buffer, int size) {
  if (path == nullptr || path[0] == '\0' || size < 0 || (size > 0 && buffer == nullptr)) {
    return false;
  }
  char temp[PATH_MAX + 32];
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    std::snprintf(temp, sizeof temp, "%s.tmp%d_%u", path, int(::getpid()), g_tempCounter++);
    // O_EXCL refuses a name already in use, and the next attempt takes a new counter value. Any
    // other error would not go away with a new name.
    fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  bool ok = size == 0 || OsWriteFully(fd, buffer, size_t(size)) == size_t(size);
  // close can still report a failed write, so its result decides about the rename too.
  if (::close(fd) != 0) {
    ok = false;
  }
  if (ok && g_beforeRename) {
    g_beforeRename(temp);
  }
  if (ok && ::rename(temp, path) != 0) {
    ok = false;
  }
  if (!ok) {
    ::unlink(temp);
  }
  return ok;
}

bool OsIsPlainFileName(const char* name) {
  if (name == nullptr) {
    return false;
  }
  // The scan stops at 260 bytes: a 259-byte name passes, a longer one gives n == 260 and is
  // refused.
  const size_t n = strnlen(name, 260);
  if (n == 0 || n >= 260 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < ' ' || c == 0x7F || c == '/' || c == '\\') {
      return false;
    }
  }
  return true;
}
