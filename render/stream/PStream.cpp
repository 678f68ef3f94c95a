/*
 * Reads and writes binary data through an Rw stream over a file or a memory block, as
 * little-endian images, with strings stored as a length and their bytes. The Open functions choose
 * the mode and Close acts on it: a buffered write gathers in memory and reaches its file only
 * there. An error stays in m_error across calls, and Open clears it. Memory reads have shortcuts
 * through m_memoryReader that peek first and consume only what they accept, so the general path
 * can start from the same position. Node records open with a header whose size field counts the
 * header too.
 */
#include "render/stream/PStream.h"

#include <bit>
#include <cstring>
#include <new>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwStream.h"

static_assert(std::endian::native == std::endian::little,
              "streams copy little-endian memory images");

namespace {

constexpr std::int32_t kRecordIdHeaderSize = 8;

// Whether the n stored bytes are text's first n. Class names are short: word compares beat a
// library call.
bool SameBytes(const std::uint8_t* stored, const char* text, std::int32_t n) {
  // Eleven bytes take one word compare and three single ones. The words are copied out with memcpy
  // because stored may lie at an unaligned address.
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, stored + i, 8);
    std::memcpy(&b, text + i, 8);
    if (a != b) {
      return false;
    }
  }
  for (; i < n; ++i) {
    if (stored[i] != static_cast<std::uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

PStream::PStream()
    : m_readCount(0),
      m_mode(kClosed),
      m_writeCount(0),
      m_rw(nullptr),
      m_memoryReader(nullptr),
      m_writeNames(false),
      m_error(false) {}

// A stream still open is closed, so a buffered write reaches its file and nothing leaks.
PStream::~PStream() {
  if (m_rw != nullptr) {
    Close();
  }
}

void PStream::SetError(const char* reason) {
  // Only the first reason is logged; later ones are mostly consequences of it.
  if (!m_error) {
    CLogFile::Printf(g_pLogFile, 1, "Stream %s: %s",
                     m_fileName.IsEmpty() ? "memory" : m_fileName.c_str(), reason);
  }
  m_error = true;
  // The Rw stream is marked too, because Close asks it, not m_error, whether a buffered write lost
  // data.
  if (m_rw != nullptr) {
    m_rw->SetError(nullptr);
  }
}

int PStream::Open(int mode, int kind, int rwMode, const void* target) {
  // The stream must be closed before this, since m_rw is replaced without being closed. The mode
  // is set even when opening fails; Close then finds no Rw stream and resets it.
  m_mode = mode;
  m_error = false;
  if (rwMode == RwStream::kModeRead) {
    m_readCount = 0;
  } else {
    m_writeCount = 0;
  }
  m_rw = RwStream::Open(kind, rwMode, target);
  // Set only for reads from memory, where the cast matches the kind just opened. A null value
  // sends each shortcut to the general path.
  m_memoryReader = m_rw != nullptr && kind == RwStream::kKindMemory && rwMode == RwStream::kModeRead
                       ? static_cast<RwMemoryStream*>(m_rw)
                       : nullptr;
  return m_rw != nullptr ? 1 : 0;
}

int PStream::OpenRead(const char* name) {
  m_fileName = "";
  if (Open(kReadFile, RwStream::kKindFile, RwStream::kModeRead, name) == 0) {
    return 0;
  }
  m_fileName = name;
  return 1;
}

int PStream::OpenWrite(const char* name) {
  m_fileName = name;
  return Open(kWriteFile, RwStream::kKindFile, RwStream::kModeWrite, name);
}

int PStream::OpenBufferedWrite(const char* name) {
  // Close needs the name to create the file; until then nothing on disk is touched.
  m_fileName = name;
  m_memory = RwMemoryBlock{};
  return Open(kBufferedWrite, RwStream::kKindMemory, RwStream::kModeWrite, &m_memory);
}

int PStream::OpenReadMemory(const void* data, std::uint32_t size) {
  m_fileName = "";
  // The block stays the caller's: Close forgets the pointer without freeing it. The const is cast
  // away only because the same block type also serves writing.
  m_memory.data = static_cast<std::uint8_t*>(const_cast<void*>(data));
  m_memory.size = size;
  return Open(kReadMemory, RwStream::kKindMemory, RwStream::kModeRead, &m_memory);
}

int PStream::OpenWriteMemory() {
  m_fileName = "";
  m_memory = RwMemoryBlock{};
  return Open(kWriteMemory, RwStream::kKindMemory, RwStream::kModeWrite, &m_memory);
}

bool PStream::WriteBufferToFile() {
  RwStream* file = RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, m_fileName.c_str());
  if (file == nullptr) {
    return false;
  }
  // An empty buffer still produces an empty file.
  const bool ok = m_memory.size == 0 || file->WriteBytes(m_memory.data, m_memory.size);
  // Close stands first in the condition so that the file is closed even after a failed write.
  return RwStream::Close(file) == 1 && ok;
}

int PStream::Close() {
  if (m_rw == nullptr) {
    m_mode = kClosed;
    return 0;
  }
  // Asked before the Rw stream goes away, as the answer decides whether the buffer may replace the
  // file.
  bool lost = m_rw->HasError();
  int result = RwStream::Close(m_rw);
  m_rw = nullptr;
  m_memoryReader = nullptr;
  if (result == 0) {
    m_error = true;  // the file stream has logged the write it lost
  }
  if (m_mode == kBufferedWrite) {
    // A buffer that missed writes is not written over the file.
    if (lost) {
      SetError("the stream failed; the file is not written");
      result = 0;
    } else if (!WriteBufferToFile()) {
      SetError("cannot create or write the file");
      result = 0;
    }
  }
  // The block outlives the Rw stream and is freed only here, so whoever wants the bytes of a
  // kWriteMemory stream has to take them before Close.
  if (m_mode == kBufferedWrite || m_mode == kWriteMemory) {
    RwMemoryStream::Free(m_memory);
  } else if (m_mode == kReadMemory) {
    m_memory = RwMemoryBlock{};
  }
  m_mode = kClosed;
  return result;
}

std::uint32_t PStream::RwBytesLeft() const { return m_rw ? m_rw->BytesLeft() : 0; }

bool PStream::ReadExactChecked(void* buffer, std::uint32_t n) {
  // Counts the bytes asked for, so the counter moves on even when the read fails.
  m_readCount += n;
  if (m_rw == nullptr) {
    SetError("read from a closed stream");
    return false;
  }
  if (m_rw->ReadBytes(buffer, n)) {
    return true;
  }
  m_error = true;  // the Rw stream has logged it
  return false;
}

bool PStream::WriteExact(const void* buffer, std::uint32_t n) {
  m_writeCount += n;
  if (m_rw == nullptr) {
    SetError("write to a closed stream");
    return false;
  }
  // Zero bytes succeed without looking at the buffer, which lets WriteString pass a null text.
  if (n == 0 || m_rw->WriteBytes(buffer, n)) {
    return true;
  }
  m_error = true;
  return false;
}

bool PStream::ElementBytes(int count, std::uint32_t elementSize, std::uint32_t& bytes) {
  // The product is formed in 64 bits: 1,100,000,000 elements of 4 bytes would wrap to 105,032,704
  // in 32 bits, but here they exceed INT32_MAX and are refused. A negative count gives zero bytes
  // and no error.
  std::uint64_t n = count > 0 ? std::uint64_t(count) * elementSize : 0;
  if (n > std::uint64_t(INT32_MAX)) {
    SetError("element count too large");
    return false;
  }
  bytes = std::uint32_t(n);
  return true;
}

int PStream::ReadChecked(void* buffer, int n) {
  if (n <= 0) {
    return 0;
  }
  m_readCount += std::uint32_t(n);
  if (m_rw == nullptr) {
    SetError("read from a closed stream");
    return 0;
  }
  std::uint32_t got = m_rw->Read(buffer, std::uint32_t(n));
  // A short read marks the error but still returns the number of bytes that arrived.
  if (got != std::uint32_t(n)) {
    m_error = true;
  }
  return int(got);
}

int PStream::Write(const void* buffer, int n) {
  if (n < 0) {
    SetError("negative write size");
    return 0;
  }
  return WriteExact(buffer, std::uint32_t(n)) ? 1 : 0;
}

int PStream::WriteInt(std::int32_t value) { return WriteExact(&value, 4) ? 1 : 0; }

int PStream::WriteFloat(float value) { return WriteExact(&value, 4) ? 1 : 0; }

int PStream::ReadShorts(std::int16_t* buffer, int count) {
  std::uint32_t bytes = 0;
  if (!ElementBytes(count, 2, bytes)) {
    return 0;
  }
  return ReadExact(buffer, bytes) ? 1 : 0;
}

int PStream::WriteShorts(const std::int16_t* buffer, int count) {
  std::uint32_t bytes = 0;
  return ElementBytes(count, 2, bytes) && WriteExact(buffer, bytes) ? 1 : 0;
}

int PStream::ReadInts(std::int32_t* buffer, int count) {
  std::uint32_t bytes = 0;
  // Hands on the result of Read and gives 0 for an empty count, unlike ReadShorts, which reports
  // only 1 or 0.
  if (!ElementBytes(count, 4, bytes) || bytes == 0) {
    return 0;
  }
  return Read(buffer, int(bytes));
}

int PStream::WriteInts(const std::int32_t* buffer, int count) {
  std::uint32_t bytes = 0;
  return ElementBytes(count, 4, bytes) && WriteExact(buffer, bytes) ? 1 : 0;
}

int PStream::WriteUInts(const std::uint32_t* buffer, int count) {
  std::uint32_t bytes = 0;
  return ElementBytes(count, 4, bytes) && WriteExact(buffer, bytes) ? 1 : 0;
}

int PStream::WriteVec2s(const PVec2* buffer, int count) {
  static_assert(sizeof(PVec2) == 8, "vec2 layout");
  std::uint32_t bytes = 0;
  return ElementBytes(count, 8, bytes) && WriteExact(buffer, bytes) ? 1 : 0;
}

const PVec3* PStream::ReadVec3() {
  // One object serves every stream, so the caller has to copy the value before the next ReadVec3.
  // A failed read leaves the last good value in place; only m_error tells the difference. ReadVec4
  // and ReadQuat work the same way.
  static PVec3 shared{0.0f, 0.0f, 0.0f};
  PVec3 v;
  if (ReadExact(&v, sizeof v)) {
    shared = v;
  }
  return &shared;
}

const PVec4* PStream::ReadVec4() {
  static PVec4 shared{0.0f, 0.0f, 0.0f, 0.0f};
  PVec4 v;
  if (ReadExact(&v, sizeof v)) {
    shared = v;
  }
  return &shared;
}

const PQuat* PStream::ReadQuat() {
  static PQuat shared{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat q;
  if (ReadExact(&q, sizeof q)) {
    shared = q;
  }
  return &shared;
}

int PStream::WriteVec3(const PVec3& v) { return WriteExact(&v, sizeof v) ? 1 : 0; }

int PStream::WriteVec4(const PVec4& v) { return WriteExact(&v, sizeof v) ? 1 : 0; }

int PStream::WriteQuat(const PQuat& q) {
  // x, y, z, then w.
  bool ok = WriteExact(&q.x, 12);
  // The second write is tried even when the first failed, so the write counter moves by 16 in
  // either case.
  return WriteExact(&q.w, 4) && ok ? 1 : 0;
}

bool PStream::ReadStringLength(std::int32_t& length) {
  length = ReadInt();
  if (m_error) {
    return false;
  }
  // Checked before any buffer is allocated, so a damaged length cannot ask for more memory than
  // the stream has bytes. A negative length passes, and the callers here treat anything below 1 as
  // empty.
  if (length > 0 && std::uint32_t(length) > BytesLeft()) {
    SetError("string length runs past the end");
    return false;
  }
  return true;
}

char* PStream::ReadStringText(std::int32_t length, char* local, std::size_t localSize) {
  char* text = local;
  // With a local buffer of 256, texts up to 255 bytes stay in it, leaving room for the terminator;
  // 256 bytes go to the heap. The result has to be returned through FreeText with the same local
  // pointer.
  if (std::size_t(length) >= localSize) {
    text = static_cast<char*>(PHeapManager::Alloc(std::size_t(length) + 1, PHEAP_ARRAYS));
    if (text == nullptr) {
      SetError("no memory for a string");
      return nullptr;
    }
  }
  if (!ReadExact(text, std::uint32_t(length))) {
    FreeText(text, local);
    return nullptr;
  }
  text[length] = '\0';
  return text;
}

// On false nothing has been consumed and no error is set, so the caller can read the text in the
// ordinary way.
bool PStream::SkipIfStoredText(const PString& known, std::int32_t length) {
  if (m_memoryReader == nullptr || known.GetLength() != length) {
    return false;
  }
  const std::uint8_t* stored = m_memoryReader->Peek(std::uint32_t(length));
  if (stored == nullptr || !SameBytes(stored, known.c_str(), length)) {
    return false;
  }
  m_memoryReader->SkipPeeked(std::uint32_t(length));
  // SkipPeeked goes around the counting reads, so the counter is moved by hand.
  m_readCount += std::uint32_t(length);
  return true;
}

void PStream::FreeText(char* text, const char* local) {
  if (text != local) {
    PHeapManager::Free(text);
  }
}

int PStream::ReadString(PString& target) {
  return ReadStringWith([&](const char* text) { target = text; });
}

int PStream::ReadStringSet(PString& target) {
  // A memory block that holds the length and the bytes: they go straight into the target,
  // whose SetN stops at a zero byte as target = text does and grows it as Set would.
  if (m_memoryReader != nullptr && !m_error) {
    if (const std::uint8_t* p = m_memoryReader->Peek(4)) {
      std::int32_t length = 0;
      std::memcpy(&length, p, 4);
      // A stored length of 5 makes 9 bytes. If they are not all there, nothing is consumed, and
      // the path below reads the length again and reports the error.
      const std::uint32_t whole = 4 + (length > 0 ? std::uint32_t(length) : 0);
      if (m_memoryReader->Peek(whole) != nullptr) {
        target.SetN(reinterpret_cast<const char*>(p + 4), length);
        m_memoryReader->SkipPeeked(whole);
        m_readCount += whole;
        return 1;
      }
    }
  }
  std::int32_t length = 0;
  if (!ReadStringLength(length)) {
    return 0;
  }
  if (length < 1) {
    target = "";
    return 1;
  }
  // The capacity has to exceed the length to leave room for the terminator; then the target keeps
  // its buffer.
  if (target.GetCapacity() > length) {
    char local[256];
    char* text = ReadStringText(length, local, sizeof local);
    if (text == nullptr) {
      return 0;
    }
    target = text;
    FreeText(text, local);
    return 1;
  }
  // A text that does not fit is read straight into the buffer the target grows to.
  char* text = new (std::nothrow) char[std::size_t(length) + 1];
  if (text == nullptr) {
    SetError("no memory for a string");
    return 0;
  }
  if (!ReadExact(text, std::uint32_t(length))) {
    delete[] text;
    return 0;
  }
  text[length] = '\0';
  // The buffer passes to the target, so it is not deleted here. That is why it comes from new[]
  // and not from PHeapManager as in ReadStringText.
  target.AdoptText(text, length);
  return 1;
}

int PStream::WriteString(const char* text) {
  std::size_t length = text ? std::strlen(text) : 0;
  if (length > std::size_t(INT32_MAX)) {
    SetError("string too long to write");
    return 0;
  }
  // No terminator is stored: "abc" takes 7 bytes, a length of 3 and three characters. A null text
  // is written as length 0.
  bool ok = WriteInt(std::int32_t(length)) != 0;
  return ok && WriteExact(text, std::uint32_t(length)) ? 1 : 0;
}

int PStream::WriteStringCopy(const char* text) {
  PString copy(text);
  return WriteStringObject(copy);
}

int PStream::WriteStringObject(const PString& string) { return WriteString(string.c_str()); }

bool PStream::CountPastEnd() {
  SetError("stored count runs past the end");
  return false;
}

int PStream::GetRecordHeaderSize(const char* typeName) const {
  if (!m_writeNames) {
    return kRecordIdHeaderSize;
  }
  // Has to agree with WriteRecordHeader: 4 bytes for the name's length and 1 for the "P" put
  // before it. A type name of four letters gives 8 + 4 + 1 + 4 = 17.
  return kRecordIdHeaderSize + 4 + 1 + int(typeName ? std::strlen(typeName) : 0);
}

int PStream::WriteRecordHeader(std::int32_t typeId, const char* typeName, std::int32_t recordSize) {
  if (!m_writeNames) {
    return WriteInt(typeId) && WriteInt(recordSize) ? 1 : 0;
  }
  PString className("P");
  className += typeName;
  // The zero in place of the type id tells the reader that a class name follows. The record size
  // must include this header, because SkipRecordRest subtracts it.
  return WriteInt(0) && WriteInt(recordSize) && WriteStringObject(className) ? 1 : 0;
}

bool PStream::RecordSizeOutside() {
  SetError("node record size outside the header and the bytes left");
  return false;
}

bool PStream::ReadRecordHeader(SNodeRecordHeader& header) {
  // The common cases in one step, from a memory block: a header by type id after one without
  // a name, and a by-name header naming the class of the header before it.
  if (m_memoryReader != nullptr && !m_error) {
    // The header is input as well as output: its name from the previous record selects which
    // shortcut to try. Both leave className and nameSerial as they are, since the name does not
    // change.
    const std::int32_t known = header.className.GetLength();
    if (known == 0) {
      if (const std::uint8_t* p = m_memoryReader->Peek(kRecordIdHeaderSize)) {
        std::int32_t words[2];
        std::memcpy(words, p, sizeof words);
        // A zero id means a name follows, so nothing is consumed and the general path reads the
        // whole header.
        if (words[0] != 0) {
          m_memoryReader->SkipPeeked(kRecordIdHeaderSize);
          m_readCount += kRecordIdHeaderSize;
          header.typeId = words[0];
          header.size = words[1];
          header.headerSize = kRecordIdHeaderSize;
          return CheckRecordSize(header);
        }
      }
    } else {
      // The id, the size and the name's length take 12 bytes, so a known name of 5 letters needs
      // 17.
      const std::uint32_t whole = 12 + std::uint32_t(known);
      if (const std::uint8_t* p = m_memoryReader->Peek(whole)) {
        std::int32_t words[3];
        std::memcpy(words, p, sizeof words);
        if (words[0] == 0 && words[2] == known &&
            SameBytes(p + 12, header.className.c_str(), known)) {
          m_memoryReader->SkipPeeked(whole);
          m_readCount += whole;
          header.typeId = 0;
          header.size = words[1];
          header.headerSize = std::int32_t(whole);
          return CheckRecordSize(header);
        }
      }
    }
  }
  return ReadRecordHeaderFields(header);
}

bool PStream::ReadRecordHeaderFields(SNodeRecordHeader& header) {
  // The counter is shared, so each rename gets a new serial. An equal serial on a reused header
  // means the name has not changed, but a new serial may still go with the same empty name.
  static std::uint32_t s_names = 0;  // serials of every header's names
  auto rename = [&](const char* text) {
    header.className = text;
    header.nameSerial = ++s_names;
  };
  std::int32_t word = 0;
  // A failed read leaves 0 in the field, not the previous record's value.
  header.typeId = ReadExact(&word, 4) ? word : 0;
  word = 0;
  header.size = ReadExact(&word, 4) ? word : 0;
  header.headerSize = kRecordIdHeaderSize;
  if (m_error) {
    if (!header.className.IsEmpty()) {
      rename("");
    }
    return false;
  }
  if (header.typeId == 0) {
    std::uint32_t before = BytesLeft();
    // A reused header keeps its buffer, and its name when the next record names the same:
    // a stored name of the same length and bytes (a name never holds a zero byte).
    std::int32_t length = 0;
    if (!ReadStringLength(length)) {
      rename("");
      return false;
    }
    if (length < 1) {
      rename("");
    } else if (!SkipIfStoredText(header.className, length)) {
      char local[256];
      char* text = ReadStringText(length, local, sizeof local);
      if (text == nullptr) {
        rename("");
        return false;
      }
      // Reached with an equal name when the stream cannot peek, as with a file; skipping the
      // rename then keeps the serial.
      if (header.className.GetLength() != length ||
          std::memcmp(header.className.c_str(), text, std::size_t(length)) != 0) {
        rename(text);
      }
      FreeText(text, local);
    }
    if (header.className.IsEmpty()) {
      SetError("node record without a type id or a class name");
      return false;
    }
    // Measured from the bytes consumed: a name of 5 letters adds 9, for 17 in all.
    header.headerSize += std::int32_t(before - BytesLeft());
  } else if (!header.className.IsEmpty()) {
    rename("");
  }
  return CheckRecordSize(header);
}

int PStream::SkipRecordRest(const SNodeRecordHeader& header) {
  // Assumes that the header has just been read and nothing of the body: a size of 40 with a header
  // of 17 skips 23 bytes.
  std::int32_t rest = header.size - header.headerSize;
  if (rest < 0) {
    SetError("node record size below its header");
    return 0;
  }
  m_readCount += std::uint32_t(rest);
  if (m_rw == nullptr || !m_rw->Skip(std::uint32_t(rest))) {
    m_error = true;
    return 0;
  }
  return 1;
}

int PStream::SkipNodeRecord() {
  SNodeRecordHeader header;
  header.typeId = ReadInt();
  header.size = ReadInt();
  // A class name is left unread and skipped as part of the rest, so 8 is right for named records
  // too: of 40 bytes, the remaining 32 include the name.
  header.headerSize = kRecordIdHeaderSize;
  if (m_error || !CheckRecordSize(header)) {
    return 0;
  }
  return SkipRecordRest(header);
}
