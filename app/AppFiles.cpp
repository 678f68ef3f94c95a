/*
 * Loads a small file whole into a string, checking its kind and size on the open descriptor before
 * reading.
 */
#include "app/AppFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/PFileIo.h"
#include "engine/PEngineLog.h"

bool ReadSmallFile(const char* path, long maxBytes, std::string& text) {
  text.clear();
  if (path == nullptr || path[0] == 0) {
    return false;
  }
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before fstat could
  // refuse it.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    PENGINE_ERROR("%s: not a regular file", path);
    return false;
  }
  if (info.st_size > maxBytes) {
    close(fd);
    PENGINE_ERROR("%s: %lld bytes, more than %ld", path, static_cast<long long>(info.st_size),
                  maxBytes);
    return false;
  }
  text.resize(size_t(info.st_size));
  bool failed = false;
  const size_t got = ReadFully(fd, text.data(), text.size(), &failed);
  close(fd);
  // A file that shrank after fstat gives fewer bytes than asked for, so the text is cut to what
  // was read.
  text.resize(got);
  if (failed) {
    PENGINE_ERROR("%s: read error", path);
    return false;
  }
  return true;
}
