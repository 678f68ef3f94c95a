#pragma once
#include <cstdint>

#include "render/rw/RwObject.h"

// Base of the Rw streams. The base class reads, writes and skips nothing.
//
// Every stream keeps a sticky error flag: a read that delivers fewer bytes than asked, a
// skip past the end, a short write or a transfer in the wrong direction sets it. Record
// readers check it and bound every stored length and count by BytesLeft().
class RwStream : public RwObject {
 public:
  enum Kind { kKindFile = 2, kKindMemory = 3 };
  enum Mode { kModeRead = 1, kModeWrite = 2, kModeAppend = 3 };

  // Appends length bytes; the bytes written (or held for a later flush).
  virtual std::uint32_t Write(const void* buffer, std::uint32_t length);
  // Hands on the bytes a stream holds back; false (and the error flag) when they did not all
  // go through. The base class holds nothing back.
  virtual bool Flush() { return true; }
  // Reads up to length bytes; the bytes read.
  virtual std::uint32_t Read(void* buffer, std::uint32_t length);
  // Moves the read position forward; false (and the error flag) when count runs past the end.
  virtual bool Skip(std::uint32_t count);
  // Size of the stream's data; 0 for the base class and for file streams.
  virtual std::uint32_t GetSize() const;
  // Bytes a read can still deliver; 0 for write streams.
  virtual std::uint32_t BytesLeft() const;
  // The block record of a memory stream, the open-file record of a file stream.
  virtual void* GetTarget() const;

  // A new stream, or null. kind 2: target is the file name (const char*); kind 3: target
  // is an RwMemoryBlock. Mode 1 reads, 2 writes (creates or truncates a file), 3 appends
  // to an existing file.
  static RwStream* Open(int kind, int mode, const void* target);
  // Flushes and deletes the stream: 1; 0 for null or when the flush failed.
  static int Close(RwStream* stream);
  // Every open stream is accepted: 1; null gives 0.
  static int ValidateHeader(RwStream* stream);
  static int ValidateHeader(RwStream* stream, std::int32_t objectType, std::int32_t version);
  // The name a file open uses: a "dff" extension (case-sensitive) of a name longer than
  // four characters becomes "dfx".
  static PString MapFileName(const char* name);

  bool HasError() const { return m_error; }
  // The name the log gives the stream: its file name, or "memory".
  const char* LogName() const { return GetName()[0] != '\0' ? GetName() : "memory"; }
  // Sets the error flag; the first failure of a stream goes to the log with the reason
  // and the stream's name (its file name, or "memory"); a null reason logs nothing (the
  // owner of the stream has logged it).
  void SetError(const char* reason);

  // Fixed-size transfers: true when every byte went through, else the error flag is set.
  bool WriteBytes(const void* buffer, std::uint32_t length);
  bool ReadBytes(void* buffer, std::uint32_t length);

  bool WriteInt32(std::int32_t value);
  // 0 (and the error flag) when fewer than 4 bytes are left.
  std::int32_t ReadInt32();
  // Length, then the bytes when the length is positive; null writes length 0.
  bool WriteString(const char* text);
  // A positive length fills the string; any other empties it. False (string emptied) when
  // the length runs past the bytes left.
  bool ReadString(PString& string);
  // Reads a stored length: false (error flag set) when it is negative or more than the bytes
  // left. unit is the size of one counted element.
  bool ReadLength(std::int32_t& length, std::uint32_t unit = 1);
  // Bytes of a string in a record: length + 4.
  static std::int32_t StringSize(const char* text);

 private:
  bool m_error = false;
};

// Free-function forms: the operation's own result, or (Chain forms) the stream, or null
// when the stream is null or the operation failed, so that chained calls stop at a failure.
std::uint32_t RwStreamWrite(RwStream* stream, const void* buffer, std::uint32_t length);
std::uint32_t RwStreamRead(RwStream* stream, void* buffer, std::uint32_t length);
bool RwStreamSkip(RwStream* stream, std::uint32_t count);
RwStream* RwStreamWriteChain(RwStream* stream, const void* buffer, std::uint32_t length);
RwStream* RwStreamReadChain(RwStream* stream, void* buffer, std::uint32_t length);
RwStream* RwStreamSkipChain(RwStream* stream, std::uint32_t count);
