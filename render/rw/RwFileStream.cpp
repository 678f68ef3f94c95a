/*
 * Reads or writes one open file in order, by way of the engine's file functions. A read stream
 * measures the file when it is opened and keeps its own position, so that reads and skips are held
 * to the bytes left. A write stream passes its bytes through m_writes, which must be flushed
 * before the file is closed.
 */
#include "render/rw/RwFileStream.h"

#include <climits>

#include "core/SFileFunctions.h"

namespace {

const char* ModeText(int mode) {
  switch (mode) {
    case RwStream::kModeRead:
      return "rb";
    case RwStream::kModeWrite:
      return "wb";
    case RwStream::kModeAppend:
      return "wb+";
    default:
      return nullptr;
  }
}

}  // namespace

RwFileStream::RwFileStream(const char* name, int mode) : m_mode(mode) {
  SetName(name);
  const char* text = ModeText(mode);
  if (text == nullptr || name == nullptr) {
    return;
  }
  SFileFunctions* files = GetFileFunctions();
  m_file = files->open(name, text);
  if (m_file == nullptr || mode != kModeRead) {
    m_writes.Reset(m_file);
    return;
  }
  // The size is the offset reached by a seek to the end (origin 2); the second seek puts the file
  // back where it was.
  int start = files->tell(m_file);
  int end = files->seek(m_file, 0, 2);
  files->seek(m_file, start, 0);
  m_size = end > start ? std::uint32_t(end) : 0;
  m_position = start > 0 ? std::uint32_t(start) : 0;
}

RwFileStream::~RwFileStream() {
  if (m_file != nullptr) {
    Flush();
    GetFileFunctions()->close(m_file);
  }
}

bool RwFileStream::Flush() {
  if (m_file == nullptr || m_mode == kModeRead) {
    return true;
  }
  if (!m_writes.Flush()) {
    SetError("short write");
    return false;
  }
  return true;
}

std::uint32_t RwFileStream::Write(const void* buffer, std::uint32_t length) {
  if (m_file == nullptr || m_mode == kModeRead || length > std::uint32_t(INT_MAX)) {
    SetError("write to a stream not open for writing");
    return 0;
  }
  // Zero bytes give 0 with no error set, so a result of 0 alone does not mean failure.
  if (length == 0) {
    return 0;
  }
  if (!m_writes.Write(buffer, length)) {
    SetError("short write");
    return 0;
  }
  return length;
}

std::uint32_t RwFileStream::Read(void* buffer, std::uint32_t length) {
  if (m_file == nullptr || m_mode != kModeRead) {
    SetError("read from a stream not open for reading");
    return 0;
  }
  // A request that is too long sets the error but still delivers what there is: with 10 bytes in
  // the file and position 8, a read of 4 asks the file for 2.
  std::uint32_t wanted = length;
  if (wanted > BytesLeft()) {
    wanted = BytesLeft();
    SetError("read past the end");
  }
  if (wanted == 0) {
    return 0;
  }
  int got = GetFileFunctions()->read(buffer, int(wanted), 1, m_file);
  std::uint32_t n = got > 0 ? std::uint32_t(got) : 0;
  if (n != length) {
    SetError("read past the end");
  }
  m_position += n;
  return n;
}

bool RwFileStream::Skip(std::uint32_t count) {
  // Unlike a read, a skip that is too long moves nothing.
  if (m_file == nullptr || m_mode != kModeRead || count > BytesLeft()) {
    SetError("skip past the end");
    return false;
  }
  if (count == 0) {
    return true;
  }
  GetFileFunctions()->seek(m_file, int(count), 1);
  m_position += count;
  return true;
}

std::uint32_t RwFileStream::BytesLeft() const {
  if (m_file == nullptr || m_mode != kModeRead || m_position >= m_size) {
    return 0;
  }
  return m_size - m_position;
}
