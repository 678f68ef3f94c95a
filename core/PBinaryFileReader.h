#pragma once
#include <cstdint>
#include <vector>

#include "core/PFileReader.h"

// The binary token reader. A file is a sequence of tokens: a type byte, then for 's' an
// int32 length and that many bytes of text, for 'i' an int32, for 'f' a float32
// (little-endian). Texts longer than 999 characters are cut (the rest is passed over).
// Every length is bounded by the bytes left in the file; a token cut off by the end of the
// file clears the good flag like a missing type byte. The file is read in chunks of
// kChunkSize bytes, so a token costs no call to the file functions of its own.
class PBinaryFileReader : public PFileReader {
 public:
  static constexpr std::uint32_t kChunkSize = 64 * 1024;

  // The one reader of the scene files.
  static PBinaryFileReader& GetGlobal();

  // Opens name "rb" through the file functions; false (no file) when it does not open.
  bool Open(const char* name) override;
  // After a definition also reads the "{" that opens its block.
  int NextNode() override;
  const char* ReadString() override;
  float ReadFloat() override;
  std::int32_t ReadInt() override;
  PVec3 ReadVec3() override;
  PQuat ReadRotation() override;
  std::int32_t ReadBool() override;
  const char* ReadWord() override;
  const char* ReadText() override;
  void SkipToBlockEnd() override { SkipBlock(1); }
  void SkipNextBlock() override { SkipBlock(0); }
  void ReadToken(int n) override;

  // Reads tokens until the "}" met at depth 1; each "{" adds one to depth. Depth 1 skips to
  // the end of the current block, depth 0 over the next whole block.
  void SkipBlock(int depth);

  // Bytes of the open file not read yet.
  std::uint32_t BytesLeft() const { return m_position < m_size ? m_size - m_position : 0; }

  // The largest file opened so far, in bytes.
  static std::uint32_t GetLargestFileSize() { return s_largestFileSize; }

 private:
  // False (good flag cleared) when the bytes are not there.
  bool ReadRaw(void* buffer, std::uint32_t n);
  // Passes over n bytes (at most the bytes left); false when the file gives fewer.
  bool SkipRaw(std::uint32_t n);
  // The next chunk of the file into the buffer, which must be used up; false when the file
  // gives none.
  bool Refill();
  // A token cut off by the end of the file: logged, and the good flag cleared.
  void Reject(const char* what);
  // Nothing more is read: the position at the end and the good flag cleared.
  void StopReading();
  bool ReadTypeByte(std::uint8_t& type);
  // The length and text of an 's' token into buffer n.
  void ReadTokenBody(int n);

  static std::uint32_t s_largestFileSize;

  PString m_fileName;
  std::uint32_t m_size = 0;
  std::uint32_t m_position = 0;
  std::vector<std::uint8_t> m_chunk;  // bytes read ahead of the position
  std::uint32_t m_chunkAt = 0;        // the next unread byte of the chunk
  std::uint32_t m_chunkEnd = 0;       // the end of the chunk's bytes
};
