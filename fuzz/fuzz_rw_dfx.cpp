// Model files are outside input: any bytes must read or be rejected without reading out of
// bounds. The first byte picks the reader (clump, atomic, geometry, skin); the rest is the
// record. A record that reads writes no more bytes than it measures (world geometry writes no
// materials), and what it writes reads back and writes the same bytes again.
#include <cstdint>
#include <vector>

#include "fuzz/RwFuzzRecord.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwFrame.h"

namespace {

// A fresh object of the reader's kind, holding one reference.
RwObject* Make(uint8_t reader) {
  RwObject* object = nullptr;
  switch (reader % 4) {
    case 0:
      return RpClump::Create();
    case 1:
      object = RpAtomic::Create();
      break;
    case 2:
      object = new RpGeometry();
      break;
    default:
      object = RpSkin::Create(0, 0, nullptr, nullptr, nullptr);
      break;
  }
  object->AddRef();
  return object;
}

// Every triangle of every geometry read names vertices it has.
void CheckGeometry(const RpGeometry* g) {
  for (int t = 0; t < g->GetNumTriangles(); ++t) {
    for (int c = 0; c < 3; ++c) {
      FuzzCheck(g->GetTriangles()[t].vertIndex[c] < g->GetNumVertices());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) {
    return 0;
  }
  const uint8_t reader = data[0];
  RwObject* object = Make(reader);
  if (FuzzRead(object, data + 1, uint32_t(size - 1))) {
    if (reader % 4 == 0) {
      auto* clump = static_cast<RpClump*>(object);
      for (int i = 0; i < RpClump::GetNumAtomics(clump); ++i) {
        if (const RpGeometry* g = RpAtomic::GetGeometry(RpClump::GetAtomic(clump, i))) {
          CheckGeometry(g);
        }
      }
    } else if (reader % 4 == 2) {
      CheckGeometry(static_cast<RpGeometry*>(object));
    }
    const std::vector<uint8_t> once = FuzzWrite(*object);
    FuzzCheck(int32_t(once.size()) <= object->StreamSize());
    RwObject* again = Make(reader);
    FuzzCheck(FuzzRead(again, once.data(), uint32_t(once.size())));
    FuzzCheck(FuzzWrite(*again) == once);
    again->Release();
  }
  object->Release();
  RpAtomic::EmptyInstanceTable();
  return 0;
}
