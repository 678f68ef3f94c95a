#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/PString.h"
#include "render/rw/RwMemoryStream.h"

struct PVec2;
struct PVec3;
struct PVec4;
struct PQuat;
class PNode;
class RwMemoryStream;
class RwStream;

// The header of a node record as read: type id (0 when a class name follows), record size
// (the whole record, header included), the class name of the by-name form, and the header's
// bytes.
struct SNodeRecordHeader {
  std::int32_t typeId = 0;
  std::int32_t size = 0;
  PString className;
  std::int32_t headerSize = 0;
  // Changes whenever ReadRecordHeader changes className (no two names read share one), so a
  // reader that saw this serial knows the name without comparing it.
  std::uint32_t nameSerial = 0;
};

// The engine's binary stream over the Rw streams: a file read or written directly, a file
// written through a memory buffer at close, or a memory block read or written.
// Little-endian memory images, no padding; strings are an int32 length and the bytes.
//
// A read that runs past the end, a stored length or count beyond the bytes left, or a failed
// write sets the error flag (cleared by the next open); record readers check it.
class PStream {
 public:
  enum Mode {
    kClosed = -1,
    kReadFile = 0,
    kWriteFile = 1,
    kBufferedWrite = 2,
    kReadMemory = 3,
    kWriteMemory = 4,
  };

  PStream();
  virtual ~PStream();
  PStream(const PStream&) = delete;
  PStream& operator=(const PStream&) = delete;

  // Each returns 1 on success, 0 when its Rw stream could not be made.
  int OpenRead(const char* name);
  int OpenWrite(const char* name);
  // The file is written only at Close.
  int OpenBufferedWrite(const char* name);
  // The caller keeps owning the data.
  int OpenReadMemory(const void* data, std::uint32_t size);
  int OpenWriteMemory();
  // 1 when a Rw stream was closed and, for a file written, all of it reached the file; 0
  // otherwise (a closed stream, a file that could not be created or written, writes lost).
  int Close();

  // Valid while a memory stream is open.
  const RwMemoryBlock& GetMemory() const { return m_memory; }
  RwStream* GetRwStream() const { return m_rw; }
  int GetMode() const { return m_mode; }
  const PString& GetFileName() const { return m_fileName; }
  std::uint32_t GetReadCount() const { return m_readCount; }
  std::uint32_t GetWriteCount() const { return m_writeCount; }
  bool HasError() const { return m_error; }
  // Sets the error flag; the first failure since the open goes to the log with the reason
  // and the file name.
  void SetError(const char* reason);
  // Bytes a read can still deliver.
  std::uint32_t BytesLeft() const {
    return m_memoryReader != nullptr ? m_memoryReader->LeftToRead() : RwBytesLeft();
  }

  // Raw transfers: bytes read; success.
  int Read(void* buffer, int n) {
    if (n > 0 && m_memoryReader != nullptr && m_memoryReader->TryRead(buffer, std::uint32_t(n))) {
      m_readCount += std::uint32_t(n);
      return n;
    }
    return ReadChecked(buffer, n);
  }
  int Write(const void* buffer, int n);
  // A short read in one fixed-size copy: when a memory block holds 16 bytes from the position,
  // they go into buffer (of 16 bytes) and n of them (at most 16) are read. Otherwise nothing is
  // read and the answer is false.
  bool TryReadShort(char* buffer, std::uint32_t n) {
    const std::uint8_t* p =
        m_memoryReader != nullptr && n <= 16 ? m_memoryReader->Peek(16) : nullptr;
    if (p == nullptr) {
      return false;
    }
    std::memcpy(buffer, p, 16);
    m_memoryReader->SkipPeeked(n);
    m_readCount += n;
    return true;
  }

  // Fixed-size reads give 0 (shared values keep their previous value) when the bytes are
  // not there.
  std::uint8_t ReadByte() {
    std::uint8_t value = 0;
    return ReadExact(&value, 1) ? value : 0;
  }
  std::int32_t ReadInt() {
    std::int32_t value = 0;
    return ReadExact(&value, 4) ? value : 0;
  }
  std::uint32_t ReadUInt() { return static_cast<std::uint32_t>(ReadInt()); }
  float ReadFloat() {
    float value = 0.0f;
    return ReadExact(&value, 4) ? value : 0.0f;
  }
  int WriteInt(std::int32_t value);
  int WriteUInt(std::uint32_t value) { return WriteInt(static_cast<std::int32_t>(value)); }
  int WriteFloat(float value);

  // 1 when every element was read or written.
  int ReadShorts(std::int16_t* buffer, int count);
  int WriteShorts(const std::int16_t* buffer, int count);
  // Bytes read.
  int ReadInts(std::int32_t* buffer, int count);
  int WriteInts(const std::int32_t* buffer, int count);
  int WriteUInts(const std::uint32_t* buffer, int count);
  int WriteVec2s(const PVec2* buffer, int count);

  // Shared values, overwritten by the next call (copy at once). Main thread only.
  const PVec3* ReadVec3();
  const PVec4* ReadVec4();
  const PQuat* ReadQuat();
  int WriteVec3(const PVec3& v);
  int WriteVec4(const PVec4& v);
  int WriteQuat(const PQuat& q);

  // A length below 1 leaves target unchanged (success); a length beyond the bytes left is
  // rejected (0, error flag) and leaves it unchanged too.
  int ReadString(PString& target);
  // Reads a string as ReadString does and hands its text, terminated and valid during the
  // call, to use(const char*); nothing is handed for a length below 1.
  template <class Use>
  int ReadStringWith(Use&& use);
  // Reads a string as ReadStringWith does and makes it target's text as target = text
  // would; a length below 1 empties target. 0 (target unchanged) on a read error.
  int ReadStringSet(PString& target);
  // A null text writes length 0.
  int WriteString(const char* text);
  int WriteStringCopy(const char* text);
  int WriteStringObject(const PString& string);

  // Reads a stored count of elements of at least elementSize bytes each: false (error flag)
  // when a positive count needs more than the bytes left. Counts below 1 are returned as read.
  bool ReadCount(std::int32_t& count, std::uint32_t elementSize) {
    std::int32_t value = 0;
    count = ReadExact(&value, 4) ? value : 0;
    if (m_error) {
      return false;
    }
    if (count > 0 && std::uint64_t(count) * elementSize > BytesLeft()) {
      return CountPastEnd();
    }
    return true;
  }

  // Node record framing. By type id: int32 type id, int32 record size. By class name (with
  // the write-names flag): int32 0, int32 record size, string "P" + type name.
  void SetWriteNames(bool on) { m_writeNames = on; }
  bool GetWriteNames() const { return m_writeNames; }
  // 8, or 13 + the type name's length with the write-names flag.
  int GetRecordHeaderSize(const char* typeName) const;
  // The header in the form the flag selects; 1 on success.
  int WriteRecordHeader(std::int32_t typeId, const char* typeName, std::int32_t recordSize);
  // Reads a header of either form. False (error flag) when it is cut off, its name is empty
  // or its size is below the header or runs past the bytes left.
  bool ReadRecordHeader(SNodeRecordHeader& header);
  // Skips what follows a header read with ReadRecordHeader; 1 on success.
  int SkipRecordRest(const SNodeRecordHeader& header);
  // Reads the 8 header bytes and skips the rest of the record; 1 on success. The read
  // counter advances by the whole record.
  int SkipNodeRecord();

  // Node records, defined with the node model (engine/PNodeRecord.cpp). GetNodeHeaderSize:
  // the header size of the node in this stream's form. WriteNodeHeader: the header with the
  // node's own type id (or class name) and its GetStreamSize.
  int GetNodeHeaderSize(PNode* node);
  int WriteNodeHeader(PNode* node);
  // Reads one record: with no target the node is created from the header's type id or class
  // name (an id that is not registered, an unknown class and a class not built are logged
  // and the record is skipped: null); with a target the record is read into it whatever its
  // class. A record that is cut off, damaged or runs past its size is logged and gives null
  // (a node created for it is freed); bytes it leaves unread are skipped.
  PNode* ReadNode(PNode* target);
  PNode* ReadNewNode();

 private:
  // The length of a string: false (error flag) when it is cut off or runs past the end.
  bool ReadStringLength(std::int32_t& length);
  // length bytes of a string and its terminator into text; short texts use local (of
  // localSize bytes), longer ones a heap block that FreeText releases. Null on failure.
  char* ReadStringText(std::int32_t length, char* local, std::size_t localSize);
  // Reads past the next length bytes when a memory block holds them and they are known's
  // text; otherwise reads nothing and answers false.
  bool SkipIfStoredText(const PString& known, std::int32_t length);
  void FreeText(char* text, const char* local);
  // Opens a Rw stream for mode; zeroes the counter of its direction and the error flag.
  int Open(int mode, int kind, int rwMode, const void* target);
  // Inline while a memory block holds the bytes: a fixed-size read is then a plain copy.
  bool ReadExact(void* buffer, std::uint32_t n) {
    if (m_memoryReader != nullptr && m_memoryReader->TryRead(buffer, n)) {
      m_readCount += n;
      return true;
    }
    return ReadExactChecked(buffer, n);
  }
  bool ReadExactChecked(void* buffer, std::uint32_t n);
  // What Read does when no memory block holds the bytes.
  int ReadChecked(void* buffer, int n);
  std::uint32_t RwBytesLeft() const;
  // Sets the error flag for a stored count beyond the bytes left; false.
  bool CountPastEnd();
  bool WriteExact(const void* buffer, std::uint32_t n);
  // count elements of elementSize bytes as a byte count; false when it exceeds 32 bits.
  bool ElementBytes(int count, std::uint32_t elementSize, std::uint32_t& bytes);
  // ReadRecordHeader field by field, for every header that does not repeat the name before it
  // in a memory block.
  [[gnu::noinline]] bool ReadRecordHeaderFields(SNodeRecordHeader& header);
  bool CheckRecordSize(const SNodeRecordHeader& header) {
    if (header.size >= header.headerSize &&
        std::uint32_t(header.size - header.headerSize) <= BytesLeft()) {
      return true;
    }
    return RecordSizeOutside();
  }
  // Sets the error flag for a record size outside its header and the bytes left; false.
  bool RecordSizeOutside();
  // Writes the finished buffer to the file (through a temporary name renamed into place).
  bool WriteBufferToFile();

  std::uint32_t m_readCount;
  int m_mode;
  PString m_fileName;
  std::uint32_t m_writeCount;
  RwStream* m_rw;
  // m_rw while a memory block is read (else null): its reads skip the virtual calls.
  RwMemoryStream* m_memoryReader;
  RwMemoryBlock m_memory;
  bool m_writeNames;
  bool m_error;
};

template <class Use>
int PStream::ReadStringWith(Use&& use) {
  std::int32_t length = 0;
  if (!ReadStringLength(length)) {
    return 0;
  }
  if (length < 1) {
    return 1;
  }
  // Names and labels pass through the stack, longer texts through the heap.
  char local[256];
  char* text = ReadStringText(length, local, sizeof local);
  if (text == nullptr) {
    return 0;
  }
  use(static_cast<const char*>(text));
  FreeText(text, local);
  return 1;
}
