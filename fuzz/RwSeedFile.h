#pragma once
// One seed file of an Rw record fuzz target: the reader byte, then the object's record as its
// own writer writes it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "render/rw/RwMemoryStream.h"

inline bool SaveRwSeed(const std::string& path, uint8_t reader, const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  bool ok = stream != nullptr && object.StreamWrite(stream);
  RwStream::Close(stream);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    ok = std::fwrite(&reader, 1, 1, f) == 1 && ok;
    ok = std::fwrite(block.data, 1, block.size, f) == block.size && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = false;
  }
  RwMemoryStream::Free(block);
  return ok;
}
