#pragma once
#include <cstddef>

#include "core/SFileFunctions.h"

namespace testenv {
// While alive, counts the calls of the file functions' write and the bytes they carry, and
// fails every call from the failFrom-th on (counted from 0; never by default), putting the
// table's entry back at the end.
class CountedFileWrites {
 public:
  explicit CountedFileWrites(int failFrom = -1)
      : m_saved(GetFileFunctions()->write), m_failFrom(failFrom) {
    s_active = this;
    GetFileFunctions()->write = &Counted;
  }
  ~CountedFileWrites() {
    GetFileFunctions()->write = m_saved;
    s_active = nullptr;
  }
  CountedFileWrites(const CountedFileWrites&) = delete;
  CountedFileWrites& operator=(const CountedFileWrites&) = delete;

  int Calls() const { return m_calls; }
  std::size_t Bytes() const { return m_bytes; }

 private:
  static int Counted(const void* buffer, int size, int count, tagXF* file) {
    CountedFileWrites& self = *s_active;
    const int call = self.m_calls++;
    if (self.m_failFrom >= 0 && call >= self.m_failFrom) {
      return 0;
    }
    const int written = self.m_saved(buffer, size, count, file);
    self.m_bytes += written > 0 ? std::size_t(written) : 0;
    return written;
  }

  static inline CountedFileWrites* s_active = nullptr;
  int (*m_saved)(const void*, int, int, tagXF*);
  int m_failFrom;
  int m_calls = 0;
  std::size_t m_bytes = 0;
};
}  // namespace testenv
