// Writes the seed files of fuzz_rw_dfx through the records' own writers: a model with two
// instanced atomics and a child frame, an atomic, a skinned geometry with two morph targets and
// user data, and a skin.
//   make_dfx_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/RwSeedFile.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"

namespace {

// A quad of two triangles, flags given, one material; one reference.
RpGeometry* MakeQuad(uint32_t flags) {
  RpGeometry* g = RpGeometry::Create(4, 2, flags);
  // Both triangles share the edge between vertices 1 and 2, and both use material 0, the one added
  // below.
  const RpTriangle tris[2] = {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}};
  for (int t = 0; t < 2; ++t) {
    g->GetTriangles()[t] = tris[t];
  }
  for (int v = 0; v < 4; ++v) {
    // Positions are packed three floats to a vertex. Bit 0 of v is x and bit 1 is y, so v = 2
    // gives (0, 1, 0) and v = 3 gives (1, 1, 0).
    float* p = g->GetMorphTarget(0)->GetVertices() + 3 * v;
    p[0] = float(v & 1);
    p[1] = float(v >> 1);
    p[2] = 0;
  }
  RpMaterial* material = RpMaterial::Create();
  g->AddMaterial(material, -1);
  // Drops this function's own reference once the geometry has the material; the caller does the
  // same with the returned geometry.
  RpMaterial::Release(material);
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dfx_seeds <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;

  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  RpClump::SetFrame(clump, root);
  RwFrame* child = RwFrame::Create();
  RwFrame::AddChild(root, child);
  for (const char* name : {"box1Shape", "box2Shape"}) {
    // Each atomic gets a quad of its own, marked by a one-element "instanceGeo" array holding 1.
    RpGeometry* g = MakeQuad(0x2 | 0x4);
    const int index = g->AddUserDataArray("instanceGeo", RpUserDataArray::kFormatInt, 1);
    RpUserDataArray::SetInt(g->GetUserDataArray(index), 0, 1);
    RpAtomic* atomic = RpAtomic::Create();
    atomic->SetName(name);
    RpAtomic::SetGeometry(atomic, g);
    // No call adds an atomic to the clump directly; it is reached through the frame it hangs on,
    // so the frames are linked to the clump first.
    RwShape::SetFrame(atomic, root);
    RpGeometry::Release(g);
  }
  // This atomic has no geometry and sits on the child frame, unlike the two above.
  RpAtomic* plain = RpAtomic::Create();
  plain->SetName("lidShape");
  RwShape::SetFrame(plain, child);
  ok = SaveRwSeed(dir + "/model.dfx", 0, *clump) && ok;
  // The number passed differs by record kind: 0 for the model, 1 for an atomic, 2 for a geometry,
  // 3 for a skin.
  ok = SaveRwSeed(dir + "/atomic.bin", 1, *RpClump::GetAtomic(clump, 0)) && ok;

  RpGeometry* skinned = MakeQuad(0x2 | 0x10 | 0x8 | 0x80 | (2u << 16));
  skinned->AddMorphTarget(true);
  const int index = skinned->AddUserDataArray("weights", RpUserDataArray::kFormatFloat, 2);
  RpUserDataArray::SetFloat(skinned->GetUserDataArray(index), 1, 0.5f);
  // Four weights for each of the four vertices, each group adding up to 1: the last is 0.25 +
  // 0.75. The bone indices below pair with them slot by slot and stay under the bone count of 3.
  const float weights[16] = {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0};
  const uint8_t bones[16] = {1, 0, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0};
  RpSkin* skin = RpSkin::Create(4, 3, weights, bones, nullptr);
  skinned->SetSkin(skin);
  ok = SaveRwSeed(dir + "/skinned.bin", 2, *skinned) && ok;
  // The skin is never released here by itself, so it is written while the geometry it was set on
  // is still held.
  ok = SaveRwSeed(dir + "/skin.bin", 3, *skin) && ok;
  RpGeometry::Release(skinned);
  RpClump::Release(clump);
  RpAtomic::EmptyInstanceTable();
  return ok ? 0 : 1;
}
