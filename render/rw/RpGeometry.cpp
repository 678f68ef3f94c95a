#include "render/rw/RpGeometry.h"

#include <cstddef>
#include <cstring>

#include "PC/Utils/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PVector.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"

namespace {

constexpr size_t kMaxBlock = 0x7FFFFFFF;

// Zeroed block of the generic heap, null when it cannot be had (no out-of-memory report: the
// caller logs).
uint8_t* ZeroedBlock(size_t size) {
  const bool quiet = PHeapManager::GetQuietFailure();
  PHeapManager::SetQuietFailure(true);
  void* block = PHeapManager::Calloc(size, PHEAP_GENERIC);
  PHeapManager::SetQuietFailure(quiet);
  return static_cast<uint8_t*>(block);
}

PVec3 Vec3At(const float* a, int i) { return PVec3{a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }

// The relative offset of an attribute, whether the layout keeps offsets or addresses.
size_t Offset(const tagVERTEXBUFFER& layout, int slot) {
  uintptr_t off = layout.attribs[slot].offset;
  if ((layout.flags & kVBClientMemory) != 0 && layout.vertexData != nullptr) {
    off -= reinterpret_cast<uintptr_t>(layout.vertexData);
  }
  return static_cast<size_t>(off);
}

}  // namespace

RpGeometry::~RpGeometry() { FreeTriangles(); }

int32_t RpGeometry::TexSetCountOf(uint32_t flags) {
  return (flags & kGeometryTextured2) != 0 ? static_cast<int32_t>((flags >> 16) & 0xFF)
                                           : static_cast<int32_t>((flags >> 2) & 1);
}

int RpGeometry::VertexAttributesOf(uint32_t flags) {
  int mask = CLIENT_POSITION;
  if (flags & kGeometrySkinned) {
    mask |= CLIENT_WEIGHTS | CLIENT_INDICES;
  }
  if (flags & kGeometryNormals) {
    mask |= CLIENT_NORMAL;
  }
  if (flags & kGeometryPrelit) {
    mask |= CLIENT_COLOUR;
  }
  // One set with 0x4; 0x80 alone asks for sets 0 and 1 (the layout's second-set bit).
  if (flags & kGeometryTextured) {
    mask |= CLIENT_TEXCOORD0;
  } else if (flags & kGeometryTextured2) {
    mask |= CLIENT_TEXCOORD1;
  }
  return mask;
}

void RpGeometry::FreeTriangles() {
  PHeapManager::Free(m_triangles);
  m_triangles = nullptr;
}

bool RpGeometry::SetUpCounts(int32_t numVertices, int32_t numTriangles, uint32_t flags) {
  const int32_t sets = TexSetCountOf(flags);
  if (numVertices < 0 || numTriangles < 0 || sets > kMaxTextureSets) {
    CLogFile::Printf(g_pLogFile, 1, "RpGeometry: %d vertices, %d triangles, %d texture sets",
                     numVertices, numTriangles, sets);
    return false;
  }
  FreeTriangles();
  if (numTriangles > 0) {
    const size_t bytes = static_cast<size_t>(numTriangles) * sizeof(RpTriangle);
    m_triangles = reinterpret_cast<RpTriangle*>(
        PHeapManager::Alloc(bytes > kMaxBlock ? kMaxBlock : bytes, PHEAP_GENERIC));
    if (m_triangles == nullptr) {
      return false;
    }
  }
  m_flags = flags;
  m_numVertices = numVertices;
  m_numTriangles = numTriangles;
  m_numTexSets = sets;
  return true;
}

void RpGeometry::FillVertices(const tagVERTEXBUFFER& layout, const RpVertexArrays& arrays,
                              uint8_t* out) const {
  const int stride = layout.stride;
  const auto isHalf = [&](int slot) { return layout.attribs[slot].type == GL_HALF_FLOAT; };
  struct Source {
    int slot;
    int bit;
    const void* data;
    int components;  // floats per vertex; 0 for four bytes
  };
  const Source sources[] = {
      {VB_POSITION, CLIENT_POSITION, arrays.positions, 3},
      {VB_NORMAL, CLIENT_NORMAL, arrays.normals, 3},
      {VB_COLOUR, CLIENT_COLOUR, arrays.colours, 0},
      {VB_TEXCOORD0, CLIENT_TEXCOORD0, arrays.texCoords0, 2},
      {VB_TEXCOORD1, CLIENT_TEXCOORD1, arrays.texCoords1, 2},
  };
  for (const Source& src : sources) {
    if ((layout.mask & src.bit) == 0 || src.data == nullptr) {
      continue;
    }
    const size_t off = Offset(layout, src.slot);
    const auto* in = static_cast<const uint8_t*>(src.data);
    const bool half = isHalf(src.slot);
    for (int v = 0; v < m_numVertices; ++v) {
      uint8_t* dst = out + static_cast<size_t>(v) * static_cast<size_t>(stride) + off;
      if (src.components == 0) {
        std::memcpy(dst, in + 4 * static_cast<size_t>(v), 4);
      } else {
        PutVertexFloats(dst, in + 4 * static_cast<size_t>(src.components) * v, src.components,
                        half);
      }
    }
  }
  // Skinned layouts keep their weight and bone-index slots zero: skins draw their own buffers.

  if ((layout.mask & CLIENT_TANGENT) == 0 || arrays.positions == nullptr ||
      arrays.texCoords0 == nullptr || m_triangles == nullptr) {
    return;
  }
  const size_t off = Offset(layout, VB_TANGENT);
  const bool half = isHalf(VB_TANGENT);
  const float* st = arrays.texCoords0;
  for (int t = 0; t < m_numTriangles; ++t) {
    const uint16_t* idx = m_triangles[t].vertIndex;
    if (idx[0] >= m_numVertices || idx[1] >= m_numVertices || idx[2] >= m_numVertices) {
      continue;  // refused by the reader; never read beyond the arrays
    }
    for (int c = 0; c < 3; ++c) {
      const int i0 = idx[c];
      const int i1 = idx[(c + 1) % 3];
      const int i2 = idx[(c + 2) % 3];
      const float s0 = st[2 * i0], t0 = st[2 * i0 + 1];
      const float s1 = st[2 * i1], t1 = st[2 * i1 + 1];
      const float s2 = st[2 * i2], t2 = st[2 * i2 + 1];
      const float den = (s2 - s0) * (t1 - t0) - (t2 - t0) * (s1 - s0);
      if (den == 0.0f) {
        continue;  // degenerate mapping: no tangent from this corner
      }
      const PVec3 p0 = Vec3At(arrays.positions, i0);
      const PVec3 p1 = Vec3At(arrays.positions, i1);
      const PVec3 p2 = Vec3At(arrays.positions, i2);
      const float a = t1 - t0;
      const float b = t2 - t0;
      PVec3 tangent{(a * (p2.x - p0.x) - b * (p1.x - p0.x)) / den,
                    (a * (p2.y - p0.y) - b * (p1.y - p0.y)) / den,
                    (a * (p2.z - p0.z) - b * (p1.z - p0.z)) / den};
      Vec3Normalize(tangent, tangent);
      uint8_t* dst = out + static_cast<size_t>(i0) * static_cast<size_t>(stride) + off;
      PutVertexFloats(dst, reinterpret_cast<const uint8_t*>(&tangent), 3, half);
    }
  }
}

bool RpGeometry::BuildVertexBuffer(tagVERTEXBUFFER* layout, const RpVertexArrays& arrays,
                                   uint32_t buildFlags) const {
  *layout = tagVERTEXBUFFER{};
  LayoutVertexBuffer(layout, VertexAttributesOf(m_flags), buildFlags);
  const size_t bytes = static_cast<size_t>(layout->stride) * static_cast<size_t>(m_numVertices);
  if (bytes > kMaxBlock) {
    CLogFile::Printf(g_pLogFile, 1, "RpGeometry: %d vertices of %d bytes are too many",
                     m_numVertices, layout->stride);
    return false;
  }
  uint8_t* data = bytes > 0 ? ZeroedBlock(bytes) : nullptr;
  if (bytes > 0 && data == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "RpGeometry: no memory for %zu bytes of vertices", bytes);
    return false;
  }
  FillVertices(*layout, arrays, data);
  layout->vertexData = data;
  layout->vertexSize = static_cast<int>(bytes);

  tagDEVICESTATE& s = g_DeviceState;
  if ((buildFlags & kVBClientMemory) != 0) {
    const auto base = reinterpret_cast<uintptr_t>(data);
    for (tagVBATTRIB& a : layout->attribs) {
      if (a.type != 0) {
        a.offset += base;
      }
    }
  } else {
    g_GL.glGenBuffers(1, &layout->vertexBuffer);
    BindBufferCached(GL_ARRAY_BUFFER, layout->vertexBuffer);
    g_GL.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    PHeapManager::Free(data);
    layout->vertexData = nullptr;
    layout->vertexSize = 0;
  }

  if ((s.caps & RCAPS_VAO) != 0) {
    // The arrays enabled here are the object's state, not the default one's: the cached mask
    // keeps describing the default state.
    const int cachedMask = s.clientMask;
    g_GL.glGenVertexArraysOES(1, &layout->vertexArray);
    g_GL.glBindVertexArrayOES(layout->vertexArray);
    SetClientArrays(layout->mask, 1);
    SetVertexBufferPointers(layout);
    g_GL.glBindVertexArrayOES(0);
    s.clientMask = cachedMask;
  }
  return true;
}

bool RpGeometry::UpdateVertexBuffer(tagVERTEXBUFFER* layout, const RpVertexArrays& arrays) const {
  const size_t bytes = static_cast<size_t>(layout->stride) * static_cast<size_t>(m_numVertices);
  if ((layout->flags & kVBClientMemory) != 0) {
    if (layout->vertexData == nullptr || static_cast<size_t>(layout->vertexSize) != bytes) {
      return false;
    }
    std::memset(layout->vertexData, 0, bytes);
    FillVertices(*layout, arrays, layout->vertexData);
    return true;
  }
  if (layout->vertexBuffer == 0 || bytes == 0 || bytes > kMaxBlock) {
    return false;
  }
  uint8_t* data = ZeroedBlock(bytes);
  if (data == nullptr) {
    return false;
  }
  FillVertices(*layout, arrays, data);
  BindBufferCached(GL_ARRAY_BUFFER, layout->vertexBuffer);
  g_GL.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  PHeapManager::Free(data);
  return true;
}

void RpGeometry::DestroyVertexBuffer(tagVERTEXBUFFER* layout) {
  tagDEVICESTATE& s = g_DeviceState;
  if ((s.caps & RCAPS_VAO) != 0 && layout->vertexArray != 0) {
    g_GL.glDeleteVertexArraysOES(1, &layout->vertexArray);
  }
  layout->vertexArray = 0;
  if (layout->vertexBuffer != 0) {
    g_GL.glDeleteBuffers(1, &layout->vertexBuffer);
    if (s.arrayBuffer == layout->vertexBuffer) {
      s.arrayBuffer = 0;
    }
    layout->vertexBuffer = 0;
  }
  PHeapManager::Free(layout->vertexData);
  layout->vertexData = nullptr;
  layout->vertexSize = 0;
}
