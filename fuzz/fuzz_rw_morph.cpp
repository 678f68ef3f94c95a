// Morph-target records are outside input (model files): any bytes must read or be rejected
// without reading out of bounds. The first six bytes give the geometry (vertex count below 512,
// flags); the rest is the record. A record that reads holds only index lists whose indices name
// vertices of the geometry inside the list's range, writes as many bytes as it measures, and
// what it writes reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/RwFuzzRecord.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"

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
  FuzzCheck(target != nullptr && target->Allocate(&geometry));
  if (FuzzRead(target, data + 6, uint32_t(size - 6))) {
    for (int i = 0; i < target->GetNumIndexLists(); ++i) {
      const RpIndexList* list = target->GetIndexList(i);
      for (int k = 0; k < list->indexCount; ++k) {
        FuzzCheck(list->indices[k] < vertices && list->indices[k] >= list->lowest &&
                  list->indices[k] <= list->highest);
      }
    }
    const std::vector<uint8_t> once = FuzzWrite(*target);
    FuzzCheck(int32_t(once.size()) == target->StreamSize());
    RpMorphTarget* again = RpMorphTarget::Create();
    FuzzCheck(again != nullptr && again->Allocate(&geometry));
    FuzzCheck(FuzzRead(again, once.data(), uint32_t(once.size())));
    FuzzCheck(FuzzWrite(*again) == once);
    again->Release();
  }
  target->Release();
  return 0;
}
