// Morph-target records are outside input (model files): any bytes must read or be rejected
// without reading out of bounds. The first six bytes give the geometry (vertex count below 512,
// flags); the rest is the record. A record that reads holds only index lists whose indices name
// vertices of the geometry inside the list's range, writes as many bytes as it measures, and
// what it writes reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwMemoryStream.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool Read(RpMorphTarget* target, const uint8_t* data, uint32_t size) {
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  Check(stream != nullptr);
  const bool ok = target->StreamRead(stream);
  Check(ok == !stream->HasError());
  RwStream::Close(stream);
  return ok;
}

std::vector<uint8_t> Write(const RpMorphTarget* target) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  Check(stream != nullptr);
  Check(target->StreamWrite(stream));
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > (1u << 16)) {
    return 0;
  }
  uint16_t vertices;
  uint32_t flags;
  std::memcpy(&vertices, data, 2);
  std::memcpy(&flags, data + 2, 4);
  vertices %= 512;
  flags &= 0x010F00DEu;
  RpGeometry geometry;
  if (!geometry.SetUpCounts(vertices, 0, flags)) {
    return 0;
  }
  RpMorphTarget* target = RpMorphTarget::Create();
  Check(target != nullptr && target->Allocate(&geometry));
  if (Read(target, data + 6, uint32_t(size - 6))) {
    for (int i = 0; i < target->GetNumIndexLists(); ++i) {
      const RpIndexList* list = target->GetIndexList(i);
      for (int k = 0; k < list->indexCount; ++k) {
        Check(list->indices[k] < vertices && list->indices[k] >= list->lowest &&
              list->indices[k] <= list->highest);
      }
    }
    const std::vector<uint8_t> once = Write(target);
    Check(int32_t(once.size()) == target->StreamSize());
    RpMorphTarget* again = RpMorphTarget::Create();
    Check(again != nullptr && again->Allocate(&geometry));
    Check(Read(again, once.data(), uint32_t(once.size())));
    Check(Write(again) == once);
    again->Release();
  }
  target->Release();
  return 0;
}
