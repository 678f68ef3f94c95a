/*
 * Supplies what file and memory streams share: opening and closing, the sticky error flag, and
 * typed transfers built on the virtual Read and Write. Integers and strings go through WriteBytes
 * and ReadBytes, which turn a short transfer into the error flag, so a record reader can make
 * several calls and test HasError afterwards. The free functions at the end wrap the same calls
 * with a null test.
 */
#include "render/rw/RwStream.h"

#include <cstring>

#include "core/CLogFile.h"
#include "render/rw/RwFileStream.h"
#include "render/rw/RwMemoryStream.h"

std::uint32_t RwStream::Write(const void*, std::uint32_t) { return 0; }
std::uint32_t RwStream::Read(void*, std::uint32_t) { return 0; }
bool RwStream::Skip(std::uint32_t) { return false; }
std::uint32_t RwStream::GetSize() const { return 0; }
std::uint32_t RwStream::BytesLeft() const { return 0; }
void* RwStream::GetTarget() const { return nullptr; }

void RwStream::SetError(const char* reason) {
  if (!m_error && reason != nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "Rw stream %s: %s", LogName(), reason);
  }
  m_error = true;
}

// Scans back to the last dot and gives up at a separator, so a dot in a folder name does not
// count: "models/car.dff" becomes "models/car.dfx", while "a.dff/car" stays as it is.
PString RwStream::MapFileName(const char* name) {
  PString mapped(name);
  int length = mapped.GetLength();
  if (length <= 4) {
    return mapped;
  }
  const char* text = mapped.c_str();
  int dot = -1;
  for (int i = length - 1; i >= 0; --i) {
    if (text[i] == '/' || text[i] == '\\') {
      break;
    }
    if (text[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot < 0 || std::strcmp(text + dot + 1, "dff") != 0) {
    return mapped;
  }
  mapped.Truncate(dot);
  mapped += ".dfx";
  return mapped;
}

RwStream* RwStream::Open(int kind, int mode, const void* target) {
  if (target == nullptr) {
    return nullptr;
  }
  if (kind == kKindFile) {
    PString name = MapFileName(static_cast<const char*>(target));
    RwFileStream* stream = new RwFileStream(name.c_str(), mode);
    // The constructor cannot return a failure, so a missing file record is the sign that the open
    // failed.
    if (stream->GetFile() == nullptr) {
      delete stream;
      return nullptr;
    }
    return stream;
  }
  if (kind == kKindMemory) {
    // Append mode exists for files only.
    if (mode != kModeRead && mode != kModeWrite) {
      return nullptr;
    }
    auto* block = static_cast<RwMemoryBlock*>(const_cast<void*>(target));
    auto* stream = new RwMemoryStream(block, mode);
    // A write stream without its first block, or a read stream over a missing block.
    if (block->data == nullptr && (mode == kModeWrite || block->size > 0)) {
      delete stream;
      return nullptr;
    }
    return stream;
  }
  return nullptr;
}

int RwStream::Close(RwStream* stream) {
  if (stream == nullptr) {
    return 0;
  }
  // The flush must come before the delete because its result is the return value. The stream is
  // gone after a failed flush too.
  const bool flushed = stream->Flush();
  delete stream;
  return flushed ? 1 : 0;
}

int RwStream::ValidateHeader(RwStream* stream) { return stream != nullptr ? 1 : 0; }

int RwStream::ValidateHeader(RwStream* stream, std::int32_t, std::int32_t) {
  return ValidateHeader(stream);
}

bool RwStream::WriteBytes(const void* buffer, std::uint32_t length) {
  if (Write(buffer, length) == length) {
    return true;
  }
  SetError("short write");
  return false;
}

bool RwStream::ReadBytes(void* buffer, std::uint32_t length) {
  if (Read(buffer, length) == length) {
    return true;
  }
  SetError("read past the end");
  return false;
}

bool RwStream::WriteInt32(std::int32_t value) {
  // Lowest byte first on every machine: 0x01020304 goes out as 04 03 02 01.
  unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return WriteBytes(bytes, 4);
}

// A stored 0 and a failed read look alike; only HasError tells them apart.
std::int32_t RwStream::ReadInt32() {
  unsigned char bytes[4];
  if (!ReadBytes(bytes, 4)) {
    return 0;
  }
  // The bytes are widened to unsigned before the shift, so a top byte of 0x80 or more does not run
  // into the sign bit of an int.
  return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                   std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

bool RwStream::WriteString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length > size_t(INT32_MAX)) {
    SetError("string too long to write");
    return false;
  }
  if (!WriteInt32(std::int32_t(length))) {
    return false;
  }
  return length == 0 || WriteBytes(text, std::uint32_t(length));
}

bool RwStream::ReadLength(std::int32_t& length, std::uint32_t unit) {
  length = ReadInt32();
  if (HasError()) {
    return false;
  }
  // The product is formed in 64 bits: a count of 0x10000000 with unit 16 gives 0x100000000, which
  // would wrap to 0 in 32 bits and pass the test.
  if (length < 0 || std::uint64_t(length) * unit > BytesLeft()) {
    SetError("stored length or count runs past the end");
    return false;
  }
  return true;
}

bool RwStream::ReadString(PString& string) {
  std::int32_t length = ReadInt32();
  if (HasError()) {
    return false;
  }
  // A negative length counts as an empty string here, where ReadLength would raise the error.
  if (length < 1) {
    if (!string.IsEmpty()) {
      string = "";
    }
    return true;
  }
  // Tested before Reserve, so that a damaged length does not ask for a huge buffer.
  if (std::uint32_t(length) > BytesLeft()) {
    SetError("string length runs past the end");
    string = "";
    return false;
  }
  string.Reserve(length);
  char* data = string.GetData();
  if (!ReadBytes(data, std::uint32_t(length))) {
    string = "";
    return false;
  }
  // ReadBytes filled the buffer behind the string's back, so the terminator and the length have to
  // be set by hand.
  data[length] = '\0';
  string.UpdateLength();
  return true;
}

// The terminator is not stored: "car" takes 3 + 4 = 7 bytes.
std::int32_t RwStream::StringSize(const char* text) {
  return std::int32_t(text ? std::strlen(text) : 0) + 4;
}

std::uint32_t RwStreamWrite(RwStream* stream, const void* buffer, std::uint32_t length) {
  return stream ? stream->Write(buffer, length) : 0;
}

std::uint32_t RwStreamRead(RwStream* stream, void* buffer, std::uint32_t length) {
  return stream ? stream->Read(buffer, length) : 0;
}

bool RwStreamSkip(RwStream* stream, std::uint32_t count) { return stream && stream->Skip(count); }

RwStream* RwStreamWriteChain(RwStream* stream, const void* buffer, std::uint32_t length) {
  return stream && stream->WriteBytes(buffer, length) ? stream : nullptr;
}

RwStream* RwStreamReadChain(RwStream* stream, void* buffer, std::uint32_t length) {
  return stream && stream->ReadBytes(buffer, length) ? stream : nullptr;
}

RwStream* RwStreamSkipChain(RwStream* stream, std::uint32_t count) {
  return stream && stream->Skip(count) ? stream : nullptr;
}
