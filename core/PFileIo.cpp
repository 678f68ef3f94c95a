/*
 * Passes descriptor, buffer and count straight to the platform layer and returns its result.
 */
#include "core/PFileIo.h"

#include "platform/os/OsFiles.h"

size_t ReadFully(int fd, void* buffer, size_t count, bool* failed) {
  return OsReadFully(fd, buffer, count, failed);
}

size_t WriteFully(int fd, const void* buffer, size_t count) {
  return OsWriteFully(fd, buffer, count);
}
