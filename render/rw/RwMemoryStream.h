#pragma once
#include <cstdint>
#include <cstring>

#include "render/rw/RwStream.h"

// A caller's memory block: data and byte size. A write stream fills it in; the record and,
// once the stream is gone, the block belong to the caller (free it with RwMemoryStream::Free).
struct RwMemoryBlock {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
};

// Reads a caller's block from its start, or writes into a new block of heap 0 that grows in
// whole kilobytes and is cut to the written size when the stream is destroyed.
class RwMemoryStream final : public RwStream {
 public:
  static constexpr std::uint32_t kGrain = 1024;

  RwMemoryStream(RwMemoryBlock* block, int mode);
  ~RwMemoryStream() override;

  std::uint32_t Write(const void* buffer, std::uint32_t length) override;
  // At most the bytes left before the block's size.
  std::uint32_t Read(void* buffer, std::uint32_t length) override;
  bool Skip(std::uint32_t count) override;
  std::uint32_t GetSize() const override { return m_block ? m_block->size : 0; }
  std::uint32_t BytesLeft() const override;
  void* GetTarget() const override { return m_block; }

  // Copies length bytes when a read stream has that many left and answers true; otherwise
  // reads nothing and answers false, so the caller takes the checked path of Read.
  bool TryRead(void* buffer, std::uint32_t length) {
    if (m_mode != kModeRead || m_position > m_readSize || length > m_readSize - m_position) {
      return false;
    }
    if (length > 0) {
      std::memcpy(buffer, m_readData + m_position, length);
    }
    m_position += length;
    return true;
  }

  // The next length bytes in place when a read stream has that many left, else null; nothing
  // is read until SkipPeeked.
  const std::uint8_t* Peek(std::uint32_t length) const {
    if (m_mode != kModeRead || m_position > m_readSize || length > m_readSize - m_position) {
      return nullptr;
    }
    return m_readData + m_position;
  }
  // Reads past length bytes that Peek has just handed out.
  void SkipPeeked(std::uint32_t length) { m_position += length; }

  // What BytesLeft answers, without the virtual call.
  std::uint32_t LeftToRead() const {
    return m_mode == kModeRead && m_position < m_readSize ? m_readSize - m_position : 0;
  }

  int GetMode() const { return m_mode; }
  std::uint32_t GetPosition() const { return m_position; }
  // Bytes the block of a write stream has room for.
  std::uint32_t GetCapacity() const { return m_capacity; }

  // Frees a block handed over by a write stream.
  static void Free(RwMemoryBlock& block);

 private:
  RwMemoryBlock* m_block;
  int m_mode;
  std::uint32_t m_position = 0;
  std::uint32_t m_capacity = 0;
  // The block a read stream reads, taken at its start (the caller's block does not change
  // while it is read): reads reach the bytes without going through the block record.
  const std::uint8_t* m_readData = nullptr;
  std::uint32_t m_readSize = 0;
};
