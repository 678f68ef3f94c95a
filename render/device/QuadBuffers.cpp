/*
 * Shares one set of GL quad buffers among several users by counting them in g_users. The first
 * InitQuadBuffers reserves the vertex storage and fills the index buffer through QuadIndices; the
 * last ReleaseQuadBuffers deletes everything, so each init needs one matching release.
 */
#include "render/device/QuadBuffers.h"

#include <vector>

#include "render/device/RenderGL.h"
#include "render/device/VertexBuffer.h"

namespace {

int g_users = 0;
unsigned g_vertexBuffers[kQuadBufferCount] = {};
unsigned g_indexBuffer = 0;

}  // namespace

void QuadIndices(int quad, std::uint16_t* out) {
  const auto base = std::uint16_t(quad * 4);
  const std::uint16_t indices[6] = {base,
                                    std::uint16_t(base + 1),
                                    std::uint16_t(base + 2),
                                    std::uint16_t(base + 2),
                                    std::uint16_t(base + 1),
                                    std::uint16_t(base + 3)};
  for (int i = 0; i < 6; ++i) {
    out[i] = indices[i];
  }
}

void InitQuadBuffers() {
  if (g_users++ > 0) {
    return;
  }
  g_GL.glGenBuffers(kQuadBufferCount, g_vertexBuffers);
  for (unsigned buffer : g_vertexBuffers) {
    BindBufferCached(GL_ARRAY_BUFFER, buffer);
    // Null data only reserves storage; users write the vertices later.
    g_GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBufferQuads) * 4 * kQuadVertexBytes, nullptr,
                      GL_DYNAMIC_DRAW);
  }
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  // The highest index is 1023 * 4 + 3 = 4095, well within 16 bits.
  std::vector<std::uint16_t> indices(std::size_t(kQuadBufferQuads) * 6);
  for (int quad = 0; quad < kQuadBufferQuads; ++quad) {
    QuadIndices(quad, &indices[std::size_t(quad) * 6]);
  }
  g_GL.glGenBuffers(1, &g_indexBuffer);
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, g_indexBuffer);
  g_GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint16_t)),
                    indices.data(), GL_STATIC_DRAW);
  // The index data is already in GL, so the vector may go.
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ReleaseQuadBuffers() {
  // A release without a matching init is ignored and cannot drive the count negative.
  if (g_users == 0 || --g_users > 0) {
    return;
  }
  g_GL.glDeleteBuffers(kQuadBufferCount, g_vertexBuffers);
  g_GL.glDeleteBuffers(1, &g_indexBuffer);
  // Zeroed names make the getters report that no buffers exist.
  for (unsigned& buffer : g_vertexBuffers) {
    buffer = 0;
  }
  g_indexBuffer = 0;
}

int GetQuadBufferUsers() { return g_users; }

unsigned GetQuadVertexBuffer(int index) {
  return index >= 0 && index < kQuadBufferCount ? g_vertexBuffers[index] : 0;
}

unsigned GetQuadIndexBuffer() { return g_indexBuffer; }
