/*
 * Moves 4-byte values, vectors and size-prefixed blocks between memory and one open file. Writes
 * end in WriteRaw, which hands them to the m_writes buffer, while reads end in ReadRaw, which
 * calls the file functions directly and counts m_position up toward m_size. An Open call must come
 * first, and a written file needs Close, since the last bytes may still be in the buffer.
 */
#include "core/PFileWriter.h"

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PVector.h"
#include "core/SFileFunctions.h"

bool PFileWriter::Open(const PString& name, const char* mode) {
  SFileFunctions* files = GetFileFunctions();
  m_fileName = name;
  m_size = 0;
  m_position = 0;
  m_file = files->open(name.c_str(), mode);
  // Only a "w" mode gives the buffer a file, so a write to a file opened for reading fails there.
  m_writes.Reset(mode[0] == 'w' ? m_file : nullptr);
  if (m_file == nullptr) {
    return false;
  }
  if (mode[0] == 'r') {
    int start = files->tell(m_file);
    int end = files->seek(m_file, 0, 2);
    files->seek(m_file, start, 0);
    // The result of the seek to the end serves as the end position; a negative one leaves the size
    // 0, and every non-empty read is then refused.
    m_size = end > start ? std::uint32_t(end - start) : 0;
  }
  return true;
}

bool PFileWriter::OpenWrite(PString name) { return Open(name, "wb"); }

bool PFileWriter::OpenRead(PString name) { return Open(name, "rb"); }

bool PFileWriter::Close() {
  if (m_file == nullptr) {
    return false;
  }
  // The flush needs the file still open, so it comes before close.
  const bool written = m_writes.Flush();
  GetFileFunctions()->close(m_file);
  m_file = nullptr;
  m_writes.Reset(nullptr);
  return written;
}

bool PFileWriter::WriteRaw(const void* data, std::uint32_t n) {
  if (m_file == nullptr || n > std::uint32_t(INT32_MAX)) {
    return false;
  }
  return m_writes.Write(data, n);
}

bool PFileWriter::ReadRaw(void* data, std::uint32_t n) {
  // A request larger than the rest is refused whole, without moving the position: with 3 bytes
  // left, ReadInt fails and the 3 stay unread.
  if (m_file == nullptr || n > BytesLeft()) {
    return false;
  }
  if (n == 0) {
    return true;
  }
  int got = GetFileFunctions()->read(data, int(n), 1, m_file);
  // A short read still counts, since those bytes have been consumed.
  if (got > 0) {
    m_position += std::uint32_t(got);
  }
  return got == int(n);
}

bool PFileWriter::WriteInt(std::int32_t value) { return WriteRaw(&value, 4); }

bool PFileWriter::WriteInt(float value) { return WriteRaw(&value, 4); }

bool PFileWriter::WriteVec3(const PVec3& v) {
  return WriteInt(v.x) && WriteInt(v.y) && WriteInt(v.z);
}

bool PFileWriter::WriteVec4(const PVec4& v) {
  return WriteInt(v.x) && WriteInt(v.y) && WriteInt(v.z) && WriteInt(v.w);
}

bool PFileWriter::WriteBlock(const void* data, std::int32_t size) {
  if (size < 0) {
    return false;
  }
  // A size of 3 puts 7 bytes in the file. When the size cannot be written, the data is not
  // attempted.
  return WriteInt(size) && WriteRaw(data, std::uint32_t(size));
}

bool PFileWriter::ReadInt(std::int32_t& target) {
  std::int32_t value;
  if (!ReadRaw(&value, 4)) {
    return false;
  }
  target = value;
  return true;
}

bool PFileWriter::ReadInt(float& target) {
  float value;
  if (!ReadRaw(&value, 4)) {
    return false;
  }
  target = value;
  return true;
}

bool PFileWriter::ReadVec3(PVec3& target) {
  PVec3 v;
  // Read as one piece, which matches WriteVec3 only while PVec3 is exactly three floats in the
  // order x, y, z.
  if (!ReadRaw(&v, sizeof v)) {
    return false;
  }
  target = v;
  return true;
}

bool PFileWriter::ReadVec4(PVec4& target) {
  PVec4 v;
  if (!ReadRaw(&v, sizeof v)) {
    return false;
  }
  target = v;
  return true;
}

bool PFileWriter::ReadBlock(void*& outData, std::int32_t& ioSize) {
  outData = nullptr;
  if (!ReadInt(ioSize)) {
    return false;
  }
  if (ioSize < 1) {
    return true;
  }
  // Checked before the allocation, so a damaged size cannot request a huge block. ioSize keeps the
  // stored size even though the call fails.
  if (std::uint32_t(ioSize) > BytesLeft()) {
    CLogFile::Printf(g_pLogFile, 1, "File %s: block of %d bytes runs past the end",
                     m_fileName.c_str(), int(ioSize));
    return false;
  }
  void* block = PHeapManager::Alloc(std::size_t(ioSize), PHEAP_ARRAYS);
  if (block == nullptr) {
    return false;
  }
  if (!ReadRaw(block, std::uint32_t(ioSize))) {
    PHeapManager::Free(block);
    return false;
  }
  outData = block;
  return true;
}
