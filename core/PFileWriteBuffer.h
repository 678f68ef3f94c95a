#pragma once
#include <cstdint>
#include <memory>

struct tagXF;

// Bytes for a file open for writing through the engine's file functions, gathered and handed
// on in one write per kSize bytes: a write that does not fit sends the buffered bytes first,
// and one of kSize bytes or more goes straight through after them. A failed write is sticky:
// every later Write and Flush answers false and the bytes are lost, so the file is not trusted.
class PFileWriteBuffer {
 public:
  static constexpr std::uint32_t kSize = 64 * 1024;

  PFileWriteBuffer() = default;
  PFileWriteBuffer(const PFileWriteBuffer&) = delete;
  PFileWriteBuffer& operator=(const PFileWriteBuffer&) = delete;

  // Starts over on file (null: nothing is written); bytes still buffered are dropped.
  void Reset(tagXF* file);
  // True when the bytes are buffered or written.
  bool Write(const void* data, std::uint32_t n);
  // Writes what is buffered; true when it all went through and no write failed before.
  bool Flush();
  bool Failed() const { return m_failed; }

 private:
  bool Send(const void* data, std::uint32_t n);

  tagXF* m_file = nullptr;
  // Made at the first write that can wait; without memory writes go straight through.
  std::unique_ptr<std::uint8_t[]> m_data;
  std::uint32_t m_used = 0;
  bool m_failed = false;
};
