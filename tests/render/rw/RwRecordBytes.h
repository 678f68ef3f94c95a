#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/rw/RwMemoryStream.h"

// An object's record as bytes, through a memory write stream.
inline std::vector<uint8_t> WriteRecord(const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  EXPECT_TRUE(object.StreamWrite(stream));
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

// Reads bytes into object through a memory stream: the read's result, which must agree with
// the stream's error flag.
inline bool ReadRecord(RwObject& object, const std::vector<uint8_t>& bytes) {
  RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  bool ok = object.StreamRead(stream);
  EXPECT_EQ(ok, !stream->HasError());
  RwStream::Close(stream);
  return ok;
}
