#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/rw/RwObject.h"

// Immediate-mode vertex: position, 12 bytes the drawing does not read, colour (red, green,
// blue, alpha bytes), texture coordinates.
struct RwIm3DVertex {
  float x, y, z;
  float unused[3];
  std::uint8_t colour[4];
  float u, v;
};
static_assert(sizeof(RwIm3DVertex) == 36, "immediate-mode vertex layout");

// Immediate mode: a caller's vertex array drawn at once as lines, line strips, triangle
// lists or strips, with or without an index list, through the render device. A batch is
// Begin3D, RenderPrimitive3D or RenderIndexedPrimitive3D, End3D. One object per process.
class RwIm : public RwObject {
 public:
  static constexpr int kBlockEntries = 1024;
  enum Primitive { kLines = 1, kLineStrip = 2, kTriangles = 3, kTriangleStrip = 4 };

  // The process's object, made on first use.
  static RwIm* Get();

  // The vertex block (1024 vertices) and the index block (0 to 1023), 16-byte aligned from
  // heap 0; made by the render-layer start, freed by its stop. False when out of memory.
  static bool Open();
  static void Close();
  static RwIm3DVertex* GetVertexBlock();
  static const std::uint16_t* GetIndexBlock();

  // Stores the batch; its world matrix (the identity without one) becomes the device's.
  // Returns the vertex array.
  static RwIm3DVertex* Begin3D(RwIm3DVertex* vertices, int count, const PMatrix* matrix,
                               std::uint32_t flags);
  // The whole batch, culling off afterwards; a batch of more than 1024 vertices is drawn
  // from the arrays rather than through the index block. 1.
  static int RenderPrimitive3D(int type);
  // The batch through the caller's 16-bit indices; the cull mode is restored. 1.
  static int RenderIndexedPrimitive3D(int type, const std::uint16_t* indices, int indexCount);
  static int End3D();

  // Raised by the text layer while it draws: the text's own texture stays bound.
  static void SetTextDrawing(bool drawing);

  // The batch state.
  static RwIm3DVertex* GetVertices();
  static int GetVertexCount();
  static std::uint32_t GetFlags();
  static const PMatrix& GetWorldMatrix();

 private:
  RwIm() = default;
};
