#include "core/PFileIo.h"

#include <unistd.h>

#include <cerrno>

size_t ReadFully(int fd, void* buffer, size_t count, bool* failed) {
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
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

size_t WriteFully(int fd, const void* buffer, size_t count) {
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
