// Cooked meshes come with level files: any bytes must give a checked mesh or a reported
// error, never a read out of bounds. The first byte picks convex (even) or triangle mesh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/px/PxCookedMesh.h"
#include "platform/px/PxPhysics.h"

namespace {

class Quiet : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class Allocator : public PxAllocatorCallback {
 public:
  // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up
  // to the next 16: 20 becomes 32, and 32 stays 32.
  void* allocate(std::size_t size, const char*, const char*, int) override {
    return std::aligned_alloc(16, (size + 15) & ~std::size_t{15});
  }
  void deallocate(void* ptr) override { std::free(ptr); }
};

class Bytes : public PxInputStream {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  // Gives fewer bytes than asked once the data runs out, then 0; m_at never passes m_size, so the
  // subtraction cannot wrap.
  PxU32 read(void* dest, PxU32 count) override {
    std::size_t n = std::min<std::size_t>(count, m_size - m_at);
    std::memcpy(dest, m_data + m_at, n);
    m_at += n;
    return static_cast<PxU32>(n);
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

PxPhysics& Physics() {
  // Static, so the allocator and error callback outlive the call and serve the one physics object
  // that every input shares.
  static Allocator allocator;
  static Quiet quiet;
  static PxPhysics* physics = PxCreateBasePhysics(
      PX_PHYSICS_VERSION, *PxCreateFoundation(PX_PHYSICS_VERSION, allocator, quiet),
      PxTolerancesScale());
  return *physics;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The kind byte must exist before data[0] is read; a single byte leaves an empty stream.
  if (size < 1) {
    return 0;
  }
  bool convex = (data[0] & 1) == 0;
  const std::uint8_t* stream = data + 1;
  std::size_t length = size - 1;
  PxCookedMeshData parsed;
  std::string why;
  bool ok = PxParseCookedMesh(stream, length,
                              convex ? PxCookedMeshKind::eCONVEX : PxCookedMeshKind::eTRIANGLE,
                              parsed, why);
  if (ok) {
    for (PxU32 index : parsed.indices) {
      if (index >= parsed.vertices.size()) {
        std::abort();
      }
    }
  }
  // The same bytes now go through the physics object: a mesh from bytes the parser rejected
  // aborts, while a null mesh passes whatever the parser said.
  Bytes input(stream, length);
  if (convex) {
    if (PxConvexMesh* mesh = Physics().createConvexMesh(input)) {
      if (!ok || mesh->getNbVertices() > kPxConvexMaxVertices) {
        std::abort();
      }
      mesh->release();
    }
  } else if (PxTriangleMesh* mesh = Physics().createTriangleMesh(input)) {
    // Three indices make a triangle, so 36 parsed indices must give 12 triangles.
    if (!ok || mesh->getNbTriangles() != parsed.indices.size() / 3) {
      std::abort();
    }
    mesh->release();
  }
  return 0;
}
