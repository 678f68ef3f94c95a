#pragma once
#include <cstdint>

#include "core/PFileWriteBuffer.h"
#include "core/PString.h"

struct PVec3;
struct PVec4;
struct tagXF;

// Small binary files of 32-bit values and length-prefixed blocks, read and written through
// the engine's file functions. Every transfer reports whether all its bytes went through
// (writes are gathered into one write per PFileWriteBuffer::kSize bytes, so a write that
// failed may show only at a later one or at Close); reads are bounded by the bytes left in
// the file. Destruction does not close the file.
class PFileWriter {
 public:
  PFileWriter() = default;
  virtual ~PFileWriter() = default;
  PFileWriter(const PFileWriter&) = delete;
  PFileWriter& operator=(const PFileWriter&) = delete;

  // "wb" (created or truncated); "rb". True when the file opened.
  bool OpenWrite(PString name);
  bool OpenRead(PString name);
  // Writes what is still buffered and closes the file: false when a write since the open
  // failed, so the file is not complete.
  bool Close();

  bool WriteInt(std::int32_t value);
  bool WriteInt(float value);
  bool WriteVec3(const PVec3& v);
  bool WriteVec4(const PVec4& v);
  // int32 size, then size bytes.
  bool WriteBlock(const void* data, std::int32_t size);

  // Fixed-size reads leave their target unchanged when the bytes are not there.
  bool ReadInt(std::int32_t& target);
  bool ReadInt(float& target);
  bool ReadVec3(PVec3& target);
  bool ReadVec4(PVec4& target);
  // Reads the stored size into ioSize; a size below 1 gives null data (true). Otherwise a
  // block of that many bytes from the array heap (the caller frees it with
  // PHeapManager::Free) holding the bytes; a size beyond the bytes left gives null and false.
  bool ReadBlock(void*& outData, std::int32_t& ioSize);

  tagXF* GetFile() const { return m_file; }
  // The name the file was opened by.
  const char* GetFileName() const { return m_fileName.c_str(); }
  // Read files: the bytes not read yet.
  std::uint32_t GetBytesLeft() const { return BytesLeft(); }

 private:
  bool Open(const PString& name, const char* mode);
  bool WriteRaw(const void* data, std::uint32_t n);
  bool ReadRaw(void* data, std::uint32_t n);
  std::uint32_t BytesLeft() const { return m_position < m_size ? m_size - m_position : 0; }

  tagXF* m_file = nullptr;
  PString m_fileName;
  // Read files: the size at open and the read position.
  std::uint32_t m_size = 0;
  std::uint32_t m_position = 0;
  PFileWriteBuffer m_writes;
};
