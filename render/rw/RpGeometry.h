#pragma once
#include <cstdint>

#include "render/device/VertexBuffer.h"
#include "render/rw/RwObject.h"

// One triangle of a geometry: three vertex indices and the material word (in skinned geometry
// only its low byte is the material; the high byte is the skin subset).
struct RpTriangle {
  uint16_t vertIndex[3];
  uint16_t matIndex;
};
static_assert(sizeof(RpTriangle) == 8, "triangles are stored as 8 bytes");

// Geometry flags.
enum : uint32_t {
  kGeometryPositions = 0x2,
  kGeometryTextured = 0x4,
  kGeometryPrelit = 0x8,
  kGeometryNormals = 0x10,
  kGeometryWorldSector = 0x40,
  kGeometryTextured2 = 0x80,
  kGeometrySkinned = 0x100,
  kGeometryIndexLists = 0x1000000,
};
constexpr int kMaxTextureSets = 8;

// The vertex arrays a vertex buffer is filled from; absent arrays are null (their slots stay
// zero).
struct RpVertexArrays {
  const float* positions = nullptr;   // 3 per vertex
  const float* normals = nullptr;     // 3 per vertex
  const float* texCoords0 = nullptr;  // 2 per vertex
  const float* texCoords1 = nullptr;  // 2 per vertex
  const uint8_t* colours = nullptr;   // R, G, B, A per vertex
};

// The indexed triangle mesh of the Rw layer. This is the part its morph targets need: the
// counts, flags, texture-set count and triangles, and the vertex-buffer work for a target's
// layout. Materials, morph-target list, skin, user data, streaming and the collision tree
// belong to the rest of the class.
class RpGeometry : public RwObject {
 public:
  ~RpGeometry() override;

  // Stores the counts and flags, allocates the triangles (not cleared) and derives the
  // texture-set count. False (nothing allocated) for negative counts, a texture-set count
  // above 8 or no memory.
  bool SetUpCounts(int32_t numVertices, int32_t numTriangles, uint32_t flags);

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  int32_t GetNumTriangles() const { return m_numTriangles; }
  int32_t GetNumVertices() const { return m_numVertices; }
  int32_t GetTexSetCount() const { return m_numTexSets; }
  RpTriangle* GetTriangles() const { return m_triangles; }
  void FreeTriangles();

  // (flags & 0x80) ? ((flags >> 16) & 0xFF) : ((flags >> 2) & 1)
  static int32_t TexSetCountOf(uint32_t flags);
  // The client-array bits of the vertex buffer the flags describe.
  static int VertexAttributesOf(uint32_t flags);

  // Clears the layout and builds it for this geometry's flags, fills a vertex buffer of
  // stride x numVertices bytes from the arrays (tangents from the triangles when the layout has
  // them) and uploads it as a static buffer, or, for build flags with the top bit set, keeps it
  // in client memory with the attribute offsets turned into addresses. A vertex-array object is
  // made when the device offers them. False when the block cannot be had.
  bool BuildVertexBuffer(tagVERTEXBUFFER* layout, const RpVertexArrays& arrays,
                         uint32_t buildFlags) const;
  // Refills the layout's vertex buffer from new arrays (sub-data from offset 0), or rewrites the
  // client copy in place.
  bool UpdateVertexBuffer(tagVERTEXBUFFER* layout, const RpVertexArrays& arrays) const;
  // Deletes the vertex-array object and the vertex buffer, frees any client copy.
  static void DestroyVertexBuffer(tagVERTEXBUFFER* layout);

 private:
  void FillVertices(const tagVERTEXBUFFER& layout, const RpVertexArrays& arrays,
                    uint8_t* out) const;

  RpTriangle* m_triangles = nullptr;
  uint32_t m_flags = 0;
  int32_t m_numTriangles = 0;
  int32_t m_numVertices = 0;
  int32_t m_numTexSets = 0;
};
