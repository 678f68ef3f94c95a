#pragma once
// Reading and writing one Rw record through memory streams, for the Rw fuzz targets.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/rw/RwMemoryStream.h"

inline void FuzzCheck(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The read's result, which must agree with the stream's error flag; used gets the bytes read.
inline bool FuzzRead(RwObject* object, const uint8_t* data, uint32_t size,
                     uint32_t* used = nullptr) {
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  FuzzCheck(stream != nullptr);
  const bool ok = object->StreamRead(stream);
  FuzzCheck(ok == !stream->HasError());
  if (used != nullptr) {
    *used = size - stream->BytesLeft();
  }
  RwStream::Close(stream);
  return ok;
}

// The record as bytes; the write must succeed.
inline std::vector<uint8_t> FuzzWrite(const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  FuzzCheck(stream != nullptr && object.StreamWrite(stream));
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}
