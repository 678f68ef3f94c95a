/*
 * Replaces a file in strict order: WriteFileSafely creates a uniquely named temporary, WriteAll
 * fills it, and fsync, close and rename follow. A failed step skips the later ones except close.
 * The fault settings are plain globals that each write reads.
 */
#include "core/PSafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

std::atomic<unsigned> g_counter{0};
long g_failAtByte = -1;
bool (*g_beforeRename)(const char*) = nullptr;

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  std::size_t limit = size;
  if (g_failAtByte >= 0 && std::size_t(g_failAtByte) < size) {
    limit = std::size_t(g_failAtByte);
  }
  std::size_t done = 0;
  while (done < limit) {
    // write may take fewer bytes than asked, so the loop resumes at done.
    ssize_t n = ::write(fd, data + done, limit - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += std::size_t(n);
  }
  return limit == size;
}

}  // namespace

bool WriteFileSafely(const char* path, const void* data, std::size_t size) {
  if (path == nullptr || path[0] == '\0' || (size > 0 && data == nullptr)) {
    return false;
  }
  char temp[PATH_MAX + 32];
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    int made = std::snprintf(temp, sizeof temp, "%s.tmp%d_%u", path, int(::getpid()),
                             g_counter.fetch_add(1));
    if (made < 0 || std::size_t(made) >= sizeof temp) {
      return false;
    }
    // O_EXCL refuses a name already in use; the next attempt takes a new counter value.
    fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  // Flushing before the rename keeps path from naming data that is not yet on disk.
  ok = ok && ::fsync(fd) == 0;
  // Runs after a failed write too, so the descriptor is released.
  if (::close(fd) != 0) {
    ok = false;
  }
  if (ok && g_beforeRename != nullptr && !g_beforeRename(temp)) {
    return false;
  }
  if (ok && ::rename(temp, path) != 0) {
    ok = false;
  }
  if (!ok) {
    ::unlink(temp);
  }
  return ok;
}

void SetSafeFileFaults(long failAtByte, bool (*beforeRename)(const char* temporaryPath)) {
  g_failAtByte = failAtByte;
  g_beforeRename = beforeRename;
}
