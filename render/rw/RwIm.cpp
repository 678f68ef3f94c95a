/*
 * Draws a caller's vertex array straight from client memory with fixed-function GL. Begin3D
 * records the array and count in g_im and sets the world matrix; a render call then reads that
 * record, sets the device up through PrepareDraw, issues at most one GL draw and finishes in
 * CountBatch. The vertices are not copied, so the caller's array must stay alive until the render
 * call returns.
 */
#include "render/rw/RwIm.h"

#include <cstddef>
#include <new>

#include "core/MemMgr/MemMgr.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/VertexBuffer.h"
#include "render/rw/RwCore.h"

namespace {

// The vertices are borrowed from the caller; the two blocks are owned here and released by Close.
// The text flag is not part of a batch and keeps its value across Begin3D calls.
struct ImState {
  RwIm3DVertex* vertices = nullptr;
  int count = 0;
  std::uint32_t flags = 0;
  PMatrix world{};
  RwIm3DVertex* vertexBlock = nullptr;
  std::uint16_t* indexBlock = nullptr;
  bool textDrawing = false;
};
ImState g_im;

// GL mode and triangle statistic of a primitive type; false for a type that draws nothing.
bool PrimitiveMode(int type, int count, GLenum* mode, int* triangles) {
  switch (type) {
    case RwIm::kLines:
      *mode = GL_LINES;
      *triangles = 0;
      return true;
    case RwIm::kLineStrip:
      *mode = GL_LINE_STRIP;
      *triangles = 0;
      return true;
    case RwIm::kTriangles:
      *mode = GL_TRIANGLES;
      *triangles = count / 3;
      return true;
    // Each strip vertex after the second adds one triangle: a 4-vertex quad counts 2, and 2
    // vertices or fewer count 0.
    case RwIm::kTriangleStrip:
      *mode = GL_TRIANGLE_STRIP;
      *triangles = count > 2 ? count - 2 : 0;
      return true;
    default:
      return false;
  }
}

// Steps 2 to 4: culling off, lighting off, the three client arrays over the vertices.
int PrepareDraw() {
  int cull = g_DeviceState.faceCulling;
  SetFaceCulling(1);
  SetLightingEnabled(0);
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
  // With no buffer bound, GL takes the pointers below, and the index pointer of the draw call, as
  // client memory addresses; with one bound it would read them as offsets into that buffer.
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
  const auto* base = reinterpret_cast<const std::uint8_t*>(g_im.vertices);
  constexpr GLsizei kStride = sizeof(RwIm3DVertex);
  g_GL.glVertexPointer(3, GL_FLOAT, kStride, base + offsetof(RwIm3DVertex, x));
  g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + offsetof(RwIm3DVertex, colour));
  // glTexCoordPointer applies to the active client texture unit, so unit 0 is selected first.
  g_GL.glClientActiveTexture(GL_TEXTURE0);
  g_GL.glTexCoordPointer(2, GL_FLOAT, kStride, base + offsetof(RwIm3DVertex, u));
  return cull;
}

void CountBatch(int triangles) {
  g_DeviceState.triangles += triangles;
  ++g_DeviceState.batches;
  RestoreLighting();
}

}  // namespace

RwIm* RwIm::Get() {
  static RwIm* s_object = new RwIm();
  return s_object;
}

bool RwIm::Open() {
  Get();
  // Releases the blocks of an earlier Open, so a repeated call does not leak them.
  Close();
  g_im.vertexBlock = static_cast<RwIm3DVertex*>(
      PHeapManager::AllocAligned(16, kBlockEntries * sizeof(RwIm3DVertex), PHEAP_GENERIC));
  g_im.indexBlock = static_cast<std::uint16_t*>(
      PHeapManager::AllocAligned(16, kBlockEntries * sizeof(std::uint16_t), PHEAP_GENERIC));
  if (g_im.vertexBlock == nullptr || g_im.indexBlock == nullptr) {
    Close();
    return false;
  }
  // Entry i holds i, so an unindexed batch can go through the indexed draw call with its vertices
  // in order.
  for (int i = 0; i < kBlockEntries; ++i) {
    g_im.indexBlock[i] = static_cast<std::uint16_t>(i);
  }
  return true;
}

void RwIm::Close() {
  PHeapManager::Free(g_im.vertexBlock);
  PHeapManager::Free(g_im.indexBlock);
  g_im.vertexBlock = nullptr;
  g_im.indexBlock = nullptr;
}

RwIm3DVertex* RwIm::GetVertexBlock() { return g_im.vertexBlock; }
const std::uint16_t* RwIm::GetIndexBlock() { return g_im.indexBlock; }

RwIm3DVertex* RwIm::Begin3D(RwIm3DVertex* vertices, int count, const PMatrix* matrix,
                            std::uint32_t flags) {
  g_im.vertices = vertices;
  g_im.count = count > 0 ? count : 0;
  g_im.flags = flags;
  if (matrix != nullptr) {
    g_im.world = *matrix;
  } else {
    MatrixIdentity(g_im.world);
  }
  SetWorldMatrix(g_im.world.m);
  return vertices;
}

int RwIm::RenderPrimitive3D(int type) {
  if (!g_im.textDrawing) {
    RwSetTextureRasterState(g_RwCore.textureRaster);
  }
  PrepareDraw();
  GLenum mode = 0;
  int triangles = 0;
  bool draws = PrimitiveMode(type, g_im.count, &mode, &triangles);
  // The count must be above 0 here: count - 1 would otherwise wrap to a huge unsigned range end.
  if (draws && g_im.count > 0 && g_im.vertices != nullptr) {
    if (g_im.count <= kBlockEntries && g_im.indexBlock != nullptr) {
      g_GL.glDrawRangeElements(mode, 0, GLuint(g_im.count - 1), g_im.count, GL_UNSIGNED_SHORT,
                               g_im.indexBlock);
    } else {
      g_GL.glDrawArrays(mode, 0, g_im.count);  // more vertices than the index block holds
    }
  }
  CountBatch(triangles);
  return 1;
}

int RwIm::RenderIndexedPrimitive3D(int type, const std::uint16_t* indices, int indexCount) {
  bool untextured = g_im.textDrawing || type == kLines || type == kLineStrip || type == 6;
  RwSetTextureRasterState(untextured ? nullptr : g_RwCore.textureRaster);
  // Keeps the cull mode PrepareDraw replaced; RenderPrimitive3D drops that result.
  int cull = PrepareDraw();
  GLenum mode = 0;
  int triangles = 0;
  bool draws = PrimitiveMode(type, g_im.count, &mode, &triangles);
  if (draws && indexCount > 0 && g_im.count > 0 && indices != nullptr && g_im.vertices != nullptr) {
    // Indices must stay below the batch's vertex count, because the call promises GL that range: 4
    // vertices with 6 indices give the range 0 to 3.
    g_GL.glDrawRangeElements(mode, 0, GLuint(g_im.count - 1), indexCount, GL_UNSIGNED_SHORT,
                             indices);
  }
  CountBatch(triangles);
  // On a 0 answer the saved mode is stored and applied directly, so the device state holds it
  // again either way.
  if (SetFaceCulling(cull) == 0) {  // a GL face value cached by another path
    g_DeviceState.faceCulling = cull;
    ApplyFaceCulling(cull);
  }
  return 1;
}

int RwIm::End3D() { return 1; }

void RwIm::SetTextDrawing(bool drawing) { g_im.textDrawing = drawing; }

RwIm3DVertex* RwIm::GetVertices() { return g_im.vertices; }
int RwIm::GetVertexCount() { return g_im.count; }
std::uint32_t RwIm::GetFlags() { return g_im.flags; }
const PMatrix& RwIm::GetWorldMatrix() { return g_im.world; }
