// Writes the seed files of fuzz_rw_morph through the morph target's own writer: a lit, textured
// target without index lists (and the same with values that are not finite), and a target with
// two lists. Each file starts with the vertex
// count (u16) and the geometry flags (u32) the fuzz target reads first.
//   make_morph_seeds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwMemoryStream.h"

namespace {

bool Save(const std::string& path, const RpGeometry& geometry, const RpMorphTarget& target) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  bool ok = stream != nullptr && target.StreamWrite(stream);
  RwStream::Close(stream);
  const uint16_t vertices = static_cast<uint16_t>(geometry.GetNumVertices());
  const uint32_t flags = geometry.GetFlags();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    ok = std::fwrite(&vertices, 2, 1, f) == 1 && ok;
    ok = std::fwrite(&flags, 4, 1, f) == 1 && ok;
    ok = std::fwrite(block.data, 1, block.size, f) == block.size && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = false;
  }
  RwMemoryStream::Free(block);
  return ok;
}

// Reads a record into the target (the lists' only way in without a GL context).
bool Load(RpMorphTarget* target, std::vector<uint8_t> bytes) {
  RwMemoryBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  const bool ok = stream != nullptr && target->StreamRead(stream);
  RwStream::Close(stream);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_morph_seeds <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;

  RpGeometry lit;
  ok = lit.SetUpCounts(4, 0, 0x2 | 0x4 | 0x8 | 0x10) && ok;
  RpMorphTarget* a = RpMorphTarget::Create();
  ok = a->Allocate(&lit) && ok;
  for (int v = 0; v < 4; ++v) {
    a->GetVertices()[3 * v] = float(v);
    a->GetNormals()[3 * v + 1] = 1.0f;
    a->GetColours()[4 * v] = uint8_t(60 * v);
    a->GetTexCoords(1)[2 * v] = 0.5f * float(v);
  }
  a->CalcBoundingSphere();
  ok = Save(dir + "/lit.bin", lit, *a) && ok;
  // The same target with components and a sphere that are not finite numbers.
  a->GetVertices()[4] = std::nanf("");
  a->GetNormals()[0] = HUGE_VALF;
  a->GetTexCoords(1)[1] = -HUGE_VALF;
  a->SetBoundingSphere(PVec3{0.0f, std::nanf(""), 0.0f}, HUGE_VALF);
  ok = Save(dir + "/nonfinite.bin", lit, *a) && ok;
  a->Release();

  RpGeometry listed;
  ok = listed.SetUpCounts(4, 0, 0x2 | 0x1000000) && ok;
  std::vector<uint8_t> record(4 * 12 + 16, 0);
  const int32_t words[] = {2, 4, 2, 0, 3, 0, 6, 0, 0, 5, 2, 1, 3, 0, 4, 0, 0};
  const uint8_t* w = reinterpret_cast<const uint8_t*>(words);
  record.insert(record.end(), w, w + 4 * 9);
  const uint16_t list0[] = {0, 1, 2, 2, 1, 3};
  record.insert(record.end(), reinterpret_cast<const uint8_t*>(list0),
                reinterpret_cast<const uint8_t*>(list0) + sizeof(list0));
  record.insert(record.end(), w + 4 * 9, w + 4 * 17);
  const uint16_t list1[] = {1, 2, 3, 3};
  record.insert(record.end(), reinterpret_cast<const uint8_t*>(list1),
                reinterpret_cast<const uint8_t*>(list1) + sizeof(list1));
  RpMorphTarget* b = RpMorphTarget::Create();
  ok = b->Allocate(&listed) && Load(b, record) && ok;
  ok = Save(dir + "/lists.bin", listed, *b) && ok;
  b->Release();
  return ok ? 0 : 1;
}
