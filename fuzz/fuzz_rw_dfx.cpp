// Model files are outside input: any bytes must read or be rejected without reading out of
// bounds. The first byte picks the reader (clump, atomic, geometry, skin); the rest is the
// record. A record that reads writes as many bytes as it measures, and what it writes reads back
// and writes the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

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

bool Read(RwObject* object, const uint8_t* data, uint32_t size) {
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  Check(stream != nullptr);
  const bool ok = object->StreamRead(stream);
  Check(ok == !stream->HasError());
  RwStream::Close(stream);
  return ok;
}

std::vector<uint8_t> Write(const RwObject* object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  Check(stream != nullptr);
  Check(object->StreamWrite(stream));
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

// Every triangle of every geometry read names vertices it has.
void CheckGeometry(const RpGeometry* g) {
  for (int t = 0; t < g->GetNumTriangles(); ++t) {
    for (int c = 0; c < 3; ++c) {
      Check(g->GetTriangles()[t].vertIndex[c] < g->GetNumVertices());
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
  if (Read(object, data + 1, uint32_t(size - 1))) {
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
    const std::vector<uint8_t> once = Write(object);
    Check(int32_t(once.size()) <= object->StreamSize());
    RwObject* again = Make(reader);
    Check(Read(again, once.data(), uint32_t(once.size())));
    Check(Write(again) == once);
    again->Release();
  }
  object->Release();
  RpAtomic::EmptyInstanceTable();
  return 0;
}
