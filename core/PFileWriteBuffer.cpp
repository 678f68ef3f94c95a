/*
 * Small writes collect in a heap buffer and leave through the engine's write function. Write
 * copies or flushes, and both Write and Flush end in Send, which sets the m_failed flag that only
 * Reset clears.
 */
#include "core/PFileWriteBuffer.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/SFileFunctions.h"

void PFileWriteBuffer::Reset(tagXF* file) {
  m_file = file;
  m_used = 0;
  m_failed = false;
}

bool PFileWriteBuffer::Send(const void* data, std::uint32_t n) {
  if (n == 0) {
    return true;
  }
  if (m_file == nullptr || n > std::uint32_t(INT_MAX) ||
      GetFileFunctions()->write(data, int(n), 1, m_file) != int(n)) {
    m_failed = true;
  }
  return !m_failed;
}

bool PFileWriteBuffer::Write(const void* data, std::uint32_t n) {
  if (m_failed || m_file == nullptr) {
    m_failed = true;
    return false;
  }
  if (n == 0) {
    return true;
  }
  // The subtraction cannot wrap: m_used is below kSize between calls, because a copy that fills
  // the buffer is flushed at once.
  if (n <= kSize - m_used && m_data == nullptr) {
    m_data.reset(new (std::nothrow) std::uint8_t[kSize]);
  }
  if (m_data != nullptr && n <= kSize - m_used) {
    std::memcpy(m_data.get() + m_used, data, n);
    m_used += n;
    return m_used < kSize || Flush();
  }
  if (!Flush()) {
    return false;
  }
  // The flush has just emptied the buffer, so the new bytes start at offset 0.
  if (m_data != nullptr && n < kSize) {
    std::memcpy(m_data.get(), data, n);
    m_used = n;
    return true;
  }
  return Send(data, n);
}

bool PFileWriteBuffer::Flush() {
  const std::uint32_t n = m_used;
  m_used = 0;
  return !m_failed && (n == 0 || Send(m_data.get(), n));
}
