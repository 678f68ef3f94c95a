/*
 * Serves a caller's memory block as a stream, either reading it from a private copy of its pointer
 * and size or writing into a block that grows on demand. Writing updates the caller's record as it
 * goes, so that record must outlive the stream. The final block is settled only in the destructor.
 */
#include "render/rw/RwMemoryStream.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"

RwMemoryStream::RwMemoryStream(RwMemoryBlock* block, int mode) : m_block(block), m_mode(mode) {
  if (m_mode != kModeWrite) {
    if (block != nullptr) {
      m_readData = block->data;
      m_readSize = block->size;
    }
    return;
  }
  // A write stream needs a non-null record. Its old data pointer is overwritten, not freed.
  m_block->data = static_cast<std::uint8_t*>(PHeapManager::Alloc(kGrain, PHEAP_GENERIC));
  m_block->size = 0;
  if (m_block->data != nullptr) {
    m_capacity = kGrain;
  }
}

RwMemoryStream::~RwMemoryStream() {
  if (m_mode != kModeWrite || m_block->data == nullptr) {
    return;
  }
  // Hand the caller a block of exactly the written length (none for nothing written).
  m_block->data = static_cast<std::uint8_t*>(
      PHeapManager::Realloc(m_block->data, m_block->size, PHEAP_GENERIC));
  if (m_block->data == nullptr) {
    m_block->size = 0;
  }
}

std::uint32_t RwMemoryStream::Write(const void* buffer, std::uint32_t length) {
  if (m_mode != kModeWrite || m_block->data == nullptr) {
    SetError("write to a stream not open for writing");
    return 0;
  }
  if (length == 0) {
    return 0;
  }
  std::uint32_t a = m_block->size;
  std::uint64_t b = std::uint64_t(a) + length;
  // Growth happens when the end reaches or crosses a kilobyte boundary, so the capacity stays
  // above the size. From 1000 bytes, adding 23 ends at 1023 and fits; adding 24 ends at 1024 and
  // grows to 2048.
  if (b / kGrain != a / kGrain) {
    std::uint64_t capacity = (b / kGrain + 1) * kGrain;
    void* grown = capacity > INT32_MAX
                      ? nullptr
                      : PHeapManager::Realloc(m_block->data, size_t(capacity), PHEAP_GENERIC);
    if (grown == nullptr) {
      SetError("no memory to grow the block");
      return 0;
    }
    m_block->data = static_cast<std::uint8_t*>(grown);
    m_capacity = std::uint32_t(capacity);
  }
  std::memcpy(m_block->data + a, buffer, length);
  m_block->size = std::uint32_t(b);
  return length;
}

std::uint32_t RwMemoryStream::BytesLeft() const { return LeftToRead(); }

std::uint32_t RwMemoryStream::Read(void* buffer, std::uint32_t length) {
  if (m_mode != kModeRead) {
    SetError("read from a stream not open for reading");
    return 0;
  }
  std::uint32_t n = length;
  std::uint32_t left = BytesLeft();
  // A short read still delivers what is left: asking for 16 with 10 left copies 10, returns 10 and
  // sets the error.
  if (n > left) {
    n = left;
    SetError("read past the end");
  }
  if (n > 0) {
    std::memcpy(buffer, m_readData + m_position, n);
  }
  m_position += n;
  return n;
}

bool RwMemoryStream::Skip(std::uint32_t count) {
  std::uint32_t left = BytesLeft();
  if (m_mode != kModeRead || count > left) {
    if (m_mode == kModeRead) {
      // A skip too far leaves the stream at its end, so later reads find nothing.
      m_position = m_readSize;
    }
    SetError("skip past the end");
    return false;
  }
  m_position += count;
  return true;
}

void RwMemoryStream::Free(RwMemoryBlock& block) {
  PHeapManager::Free(block.data);
  block.data = nullptr;
  block.size = 0;
}
