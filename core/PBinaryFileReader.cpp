/*
 * Decodes tokens from a read-ahead chunk: typed reads take a type byte, then a payload through
 * ReadRaw, which calls Refill when the chunk is used up. Open must come first, since it sets the
 * size and empties the chunk. The position counts bytes handed out, not bytes fetched, so
 * BytesLeft can bound a length before it is used. After StopReading no bytes are left, so later
 * reads give zero or empty text.
 */
#include "core/PBinaryFileReader.h"

#include <cmath>
#include <cstring>

#include "core/CLogFile.h"
#include "core/SFileFunctions.h"

std::uint32_t PBinaryFileReader::s_largestFileSize = 0;

PBinaryFileReader& PBinaryFileReader::GetGlobal() {
  static PBinaryFileReader reader;
  return reader;
}

bool PBinaryFileReader::Open(const char* name) {
  m_fileName = name;
  m_size = 0;
  m_position = 0;
  m_chunkAt = 0;
  m_chunkEnd = 0;
  m_file = name ? m_files->open(name, "rb") : nullptr;
  if (m_file == nullptr) {
    return false;
  }
  // The result of seek serves as the end position; the second seek goes back so that the first
  // Refill starts where the file was opened.
  int start = m_files->tell(m_file);
  int end = m_files->seek(m_file, 0, 2);
  m_files->seek(m_file, start, 0);
  m_size = end > start ? std::uint32_t(end - start) : 0;
  if (m_size > s_largestFileSize) {
    s_largestFileSize = m_size;
  }
  return true;
}

void PBinaryFileReader::Reject(const char* what) {
  // Only the first failure is logged, because StopReading clears the flag tested here.
  if (m_good) {
    CLogFile::Printf(g_pLogFile, 1, "Token file %s: %s runs past the end", m_fileName.c_str(),
                     what);
  }
  StopReading();
}

void PBinaryFileReader::StopReading() {
  m_position = m_size;
  // Bytes already fetched are dropped too, or the chunk would still hold data past the new
  // position.
  m_chunkAt = m_chunkEnd;
  m_good = false;
}

// The end of the file before a type byte is the normal end; anything else cut off is logged.
bool PBinaryFileReader::ReadRaw(void* buffer, std::uint32_t n) {
  if (m_file == nullptr) {
    m_good = false;
    return false;
  }
  // Tested before anything is copied: with 3 bytes left, a 4-byte value is refused whole.
  if (n > BytesLeft()) {
    Reject("a value");
    return false;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < n) {
    if (m_chunkAt == m_chunkEnd && !Refill()) {
      Reject("a read");
      return false;
    }
    // A value may straddle two chunks: with 2 bytes in the chunk and 4 wanted, the first pass
    // copies 2 and the next takes 2 after a Refill.
    std::uint32_t part = m_chunkEnd - m_chunkAt;
    if (part > n - done) {
      part = n - done;
    }
    std::memcpy(out + done, m_chunk.data() + m_chunkAt, part);
    m_chunkAt += part;
    done += part;
  }
  m_position += n;
  return true;
}

// Goes through the chunk rather than seeking, so chunk and file stay in step. The caller has
// checked n against BytesLeft and reports a failure itself.
bool PBinaryFileReader::SkipRaw(std::uint32_t n) {
  std::uint32_t done = 0;
  while (done < n) {
    if (m_chunkAt == m_chunkEnd && !Refill()) {
      return false;
    }
    std::uint32_t part = m_chunkEnd - m_chunkAt;
    if (part > n - done) {
      part = n - done;
    }
    m_chunkAt += part;
    done += part;
  }
  m_position += n;
  return true;
}

bool PBinaryFileReader::Refill() {
  const std::uint32_t left = BytesLeft();
  if (left == 0) {
    return false;
  }
  if (m_chunk.size() < kChunkSize) {
    m_chunk.resize(kChunkSize);
  }
  const std::uint32_t want = left < kChunkSize ? left : kChunkSize;
  const int got = m_files->read(m_chunk.data(), int(want), 1, m_file);
  m_chunkAt = 0;
  m_chunkEnd = got > 0 ? std::uint32_t(got) : 0;
  return m_chunkEnd > 0;
}

bool PBinaryFileReader::ReadTypeByte(std::uint8_t& type) {
  if (m_file != nullptr && BytesLeft() > 0) {
    return ReadRaw(&type, 1);
  }
  m_good = false;
  return false;
}

void PBinaryFileReader::ReadTokenBody(int n) {
  char* buffer = m_tokens[n];
  buffer[0] = '\0';
  std::int32_t length = 0;
  // A zero or negative length yields empty text and leaves the good flag as it was.
  if (!ReadRaw(&length, 4) || length <= 0) {
    return;
  }
  if (std::uint32_t(length) > BytesLeft()) {
    Reject("a token's text");
    return;
  }
  // One byte is kept for the terminator: a text of 1200 characters keeps 999 and leaves 201 to
  // skip.
  std::uint32_t kept = length < kTokenBufferSize ? std::uint32_t(length) : kTokenBufferSize - 1;
  if (!ReadRaw(buffer, kept)) {
    buffer[0] = '\0';
    return;
  }
  buffer[kept] = '\0';
  std::uint32_t rest = std::uint32_t(length) - kept;
  if (rest > 0) {
    CLogFile::Printf(g_pLogFile, 1,
                     "Token file %s: a text of %d characters is cut to %u: '%.40s...'",
                     m_fileName.c_str(), int(length), unsigned(kept), buffer);
    // The cut part must still be consumed, or the next type byte would be taken from the middle of
    // this text.
    if (!SkipRaw(rest)) {
      Reject("a read");
    }
  }
}

void PBinaryFileReader::ReadToken(int n) {
  if (n < 0 || n >= kTokenBuffers) {
    return;
  }
  std::uint8_t type = 0;
  if (!ReadTypeByte(type)) {
    m_tokens[n][0] = '\0';
    return;
  }
  ReadTokenBody(n);
}

int PBinaryFileReader::NextNode() {
  int result = PFileReader::NextNode();
  // Consuming the "{" here puts the caller inside the block, at the depth 1 that SkipToBlockEnd
  // counts from.
  if (result == kNodeDef) {
    ReadWord();
  }
  return result;
}

const char* PBinaryFileReader::ReadString() {
  ReadToken(kTokenPlain);
  const char* token = m_tokens[kTokenPlain];
  // A closing brace is consumed and given as empty text. The returned pointer is into the
  // kTokenPlain buffer, which the next ReadString or SkipBlock overwrites.
  return std::strcmp(token, "}") == 0 ? "" : token;
}

float PBinaryFileReader::ReadFloat() {
  std::uint8_t type = 0;
  float value = 0.0f;
  if (!ReadTypeByte(type) || !ReadRaw(&value, 4)) {
    return 0.0f;
  }
  // A value that is not a finite number is never handed on: the file is refused from there.
  if (!std::isfinite(value)) {
    CLogFile::Printf(g_pLogFile, 1,
                     "Token file %s: a float that is not a finite number (refused, the file is "
                     "read no further)",
                     m_fileName.c_str());
    StopReading();
    return 0.0f;
  }
  return value;
}

std::int32_t PBinaryFileReader::ReadInt() {
  std::uint8_t type = 0;
  std::int32_t value = 0;
  if (!ReadTypeByte(type) || !ReadRaw(&value, 4)) {
    return 0;
  }
  return value;
}

PVec3 PBinaryFileReader::ReadVec3() {
  PVec3 v;
  // Separate statements fix the order of the reads as x, y, z.
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  return v;
}

PQuat PBinaryFileReader::ReadRotation() {
  PVec3 axis = ReadVec3();
  float angle = ReadFloat();
  PQuat q;
  return QuatFromAxisAngle(q, axis, angle);
}

std::int32_t PBinaryFileReader::ReadBool() { return ReadInt(); }

const char* PBinaryFileReader::ReadWord() {
  ReadToken(kTokenDefName);
  return m_tokens[kTokenDefName];
}

const char* PBinaryFileReader::ReadText() {
  ReadToken(kTokenText);
  return m_tokens[kTokenText];
}

// Tracing "{ { } }" from depth 0: the depth goes to 1, 2 and 1, and the last "}" is met at 1 and
// ends the skip.
void PBinaryFileReader::SkipBlock(int depth) {
  for (;;) {
    std::uint8_t type = 0;
    if (!ReadTypeByte(type)) {
      return;
    }
    if (type == 'i' || type == 'f') {
      // The payload has to be read off, or its bytes would be taken for type bytes.
      std::uint8_t drop[4];
      if (!ReadRaw(drop, 4)) {
        return;
      }
    } else if (type == 's') {
      ReadTokenBody(kTokenPlain);
      if (!m_good) {
        return;
      }
      const char* token = m_tokens[kTokenPlain];
      if (std::strcmp(token, "{") == 0) {
        ++depth;
      } else if (std::strcmp(token, "}") == 0) {
        if (depth == 1) {
          return;
        }
        --depth;
      }
    }
  }
}
