// Reading a 50,562-triangle model file from memory (one clump, one atomic, positions, normals and
// one texture set) against copying its bytes. No device runs, so no GPU buffers are built; the
// atomic's collision flag is set, so the read asks for the collision tree, which is built on first
// use, as in a game load.
// A second pair reads the geometry record alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"
#include "support/Ratio.h"

namespace {

// A bumpy grid mesh is built once in memory, written out as two byte vectors, and then read back
// or copied repeatedly. TheFiles does the building on its first call and the four benchmarks share
// its result, so those bytes must stay unchanged. A timed read covers opening a stream, creating
// the object and releasing it again; a timed copy covers allocating, filling and freeing a vector.
constexpr int kSide = 160;  // 160 x 160 vertices, 2 x 159 x 159 triangles

// The stream is closed before the block is looked at, and the bytes are copied out before Free
// gives the block's memory back.
std::vector<uint8_t> Record(const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  object.StreamWrite(stream);
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

struct Files {
  std::vector<uint8_t> model;
  std::vector<uint8_t> geometry;
};

const Files& TheFiles() {
  static const Files files = [] {
    const int nt = 2 * (kSide - 1) * (kSide - 1);
    RpGeometry* g = RpGeometry::Create(kSide * kSide, nt, 0x2 | 0x4 | 0x10);
    RpMorphTarget* target = g->GetMorphTarget(0);
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        const int v = z * kSide + x;
        float* p = target->GetVertices() + 3 * v;
        p[0] = float(x);
        // Gives heights from 0 to 0.4 in a repeating pattern: x = 1, z = 0 yields 7 % 5 = 2, so
        // 0.2. The normals below stay straight up regardless.
        p[1] = float((x * 7 + z * 13) % 5) * 0.1f;
        p[2] = float(z);
        float* n = target->GetNormals() + 3 * v;
        n[0] = 0;
        n[1] = 1;
        n[2] = 0;
        float* uv = target->GetTexCoords(1) + 2 * v;
        uv[0] = float(x) / kSide;
        uv[1] = float(z) / kSide;
      }
    }
    // Has to follow the loop that fills the positions, and precede Record so that the sphere is
    // current when written.
    target->CalcBoundingSphere();
    RpTriangle* t = g->GetTriangles();
    for (int z = 0; z + 1 < kSide; ++z) {
      for (int x = 0; x + 1 < kSide; ++x) {
        // Indices are 16 bits wide; the largest is 160 * 160 - 1 = 25599, and a kSide above 256
        // would overflow. The cell at v = 0 gives triangles (0, 160, 1) and (1, 160, 161), which
        // share the edge 1-160.
        const auto v = uint16_t(z * kSide + x);
        *t++ = RpTriangle{{v, uint16_t(v + kSide), uint16_t(v + 1)}, 0};
        *t++ = RpTriangle{{uint16_t(v + 1), uint16_t(v + kSide), uint16_t(v + kSide + 1)}, 0};
      }
    }
    RpMaterial* material = RpMaterial::Create();
    g->AddMaterial(material, -1);
    // Drops the reference from Create; from here on the material lives through the geometry.
    RpMaterial::Release(material);
    RpClump* clump = RpClump::Create();
    RwFrame* root = RwFrame::Create();
    RpClump::SetFrame(clump, root);
    RpAtomic* atomic = RpAtomic::Create();
    atomic->SetName("groundShape");
    RpAtomic::SetGeometry(atomic, g);
    // Clump and atomic share one root frame, and this is what links them: no separate call adds
    // the atomic to the clump.
    RwShape::SetFrame(atomic, root);
    // Both records are taken before the releases below, while the objects still exist.
    Files f{Record(*clump), Record(*g)};
    RpClump::Release(clump);
    RpGeometry::Release(g);
    return f;
  }();
  return files;
}

void BM_DfxRead(benchmark::State& state) {
  // Fetched ahead of the loop, so building the mesh is not timed.
  const std::vector<uint8_t>& bytes = TheFiles().model;
  for (auto _ : state) {
    // The block wants a non-const pointer, hence the cast; the stream over it is opened for
    // reading.
    RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
    RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
    RpClump* clump = RpClump::CreateFromStream(stream);
    RwStream::Close(stream);
    benchmark::DoNotOptimize(clump);
    // Inside the loop, so freeing is part of the figure and memory does not pile up over the
    // iterations.
    RpClump::Release(clump);
  }
}
BENCHMARK(BM_DfxRead)->Unit(benchmark::kMicrosecond);

void BM_GeometryRead(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TheFiles().geometry;
  for (auto _ : state) {
    RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
    RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
    // Starts empty; StreamRead brings the sizes and arrays from the record.
    RpGeometry* g = RpGeometry::Create(0, 0, 0);
    g->StreamRead(stream);
    RwStream::Close(stream);
    benchmark::DoNotOptimize(g);
    RpGeometry::Release(g);
  }
}
BENCHMARK(BM_GeometryRead)->Unit(benchmark::kMicrosecond);

void CopyBytes(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    // The vector zero-fills itself before the memcpy, so the baseline writes its memory twice.
    std::vector<uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
}

void BM_DfxBytes(benchmark::State& state) { CopyBytes(state, TheFiles().model); }
BENCHMARK(BM_DfxBytes)->Unit(benchmark::kMicrosecond);

void BM_GeometryBytes(benchmark::State& state) { CopyBytes(state, TheFiles().geometry); }
BENCHMARK(BM_GeometryBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

KORVANTA_RATIO("dfx_read_vs_bytes", "BM_DfxRead", "BM_DfxBytes");
KORVANTA_RATIO("dfx_geometry_read_vs_bytes", "BM_GeometryRead", "BM_GeometryBytes");
