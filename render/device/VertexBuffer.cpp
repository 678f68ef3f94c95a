/*
 * Vertex data is packed into one interleaved block, and GL's arrays are pointed at it.
 * LayoutVertexBuffer fixes the offsets, types and stride, CreateVertexBuffer fills the block by
 * them and moves it into buffer objects unless client memory is asked for, and
 * SetVertexBufferPointers hands the same layout to GL. Weights, indices and tangents go through
 * the current shader, the other attributes through GL's client arrays. Enabled arrays and bound
 * buffers are remembered in g_DeviceState to skip repeated GL calls, so changes made around these
 * functions would leave that record wrong.
 */
#include "render/device/RenderFrame.h"
#include "render/device/VertexBuffer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderLighting.h"

namespace {

// Desktop GL's half-float type for vertex arrays.
constexpr int kHalfType = GL_HALF_FLOAT;
// Block sizes are stored in int fields, so this is the largest that fits.
constexpr int kMaxVertexBytes = 0x7FFFFFFF;

// Client texture unit 1 array on or off, leaving client unit 0 selected.
void TexCoord1Array(bool enable) {
  // Texture-coordinate calls act on the selected client unit. The other code here takes unit 0 as
  // selected, so it has to be put back.
  g_GL.glClientActiveTexture(GL_TEXTURE1);
  if (enable) {
    g_GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    g_GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  g_GL.glClientActiveTexture(GL_TEXTURE0);
}

void ClientState(GLenum array, bool enable) {
  if (enable) {
    g_GL.glEnableClientState(array);
  } else {
    g_GL.glDisableClientState(array);
  }
}

void ShaderArray(int attribute, bool enable) {
  // Without a current shader there is nothing to switch, and the call does nothing.
  CShader* shader = g_DeviceState.currentShader;
  if (shader != nullptr) {
    ShaderLibrary().ShaderAttribArray(shader, attribute, enable);
  }
}

// offset is a byte position in the bound array buffer or, with buffer 0 bound, an address in
// client memory; GL takes both in the same pointer argument.
void ShaderPointer(int attribute, int components, int type, int stride, uintptr_t offset) {
  CShader* shader = g_DeviceState.currentShader;
  if (shader != nullptr) {
    ShaderLibrary().ShaderAttribPointer(shader, attribute, components, static_cast<unsigned>(type),
                                        stride, reinterpret_cast<const void*>(offset));
  }
}

// Zeroed blocks of the generic heap; null when the heaps cannot serve.
void* HeapCalloc(size_t size) {
  // The caller's setting is saved and put back, so failures are quiet only for this one
  // allocation. The zeroing matters too: new buffers start with null pointers and names of 0, and
  // attributes the source lacks read as 0.
  const bool quiet = PHeapManager::GetQuietFailure();
  PHeapManager::SetQuietFailure(true);
  void* block = PHeapManager::Calloc(size, PHEAP_GENERIC);
  PHeapManager::SetQuietFailure(quiet);
  return block;
}

const void* Ptr(uintptr_t offset) { return reinterpret_cast<const void*>(offset); }

bool ShaderWantsTangents() {
  // The answer depends on the shader and the material flags of the moment, so the same mask can
  // give different arrays after either changes.
  return g_DeviceState.currentShader != nullptr && (g_DeviceState.materialFlags & 0x80) != 0;
}

// Moves a client block into a new static buffer object and frees it.
void Upload(GLenum target, void** data, int* size, uint32_t* name) {
  // Without a block no buffer object is made and the name keeps its 0.
  if (*data == nullptr) {
    return;
  }
  g_GL.glGenBuffers(1, name);
  BindBufferCached(target, *name);
  // glBufferData copies the block, so it can be freed below. Clearing the pointer afterwards keeps
  // ReleaseVertexBuffer from freeing it a second time.
  g_GL.glBufferData(target, *size, *data, GL_STATIC_DRAW);
  // With a buffer left bound, GL would read later client-memory addresses as offsets into it.
  BindBufferCached(target, 0);
  PHeapManager::Free(*data);
  *data = nullptr;
  *size = 0;
}

}  // namespace

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // The sign moves from bit 31 to bit 15 and is joined again at the end; everything between works
  // on the magnitude.
  const uint32_t sign = (bits >> 16) & 0x8000u;
  uint32_t v = bits & 0x7FFFFFFFu;
  if (v < 0x38800000u) {
    // Below 2^-14: a subnormal half.
    float magnitude;
    std::memcpy(&magnitude, &v, 4);
    // Together with the shift by 13 below this gives value x 2^24, the count of smallest subnormal
    // steps: 2^-15 becomes 2^22, then 512, which is the half 0x0200.
    v = static_cast<uint32_t>(magnitude * 137438953472.0f);  // x 2^37
  } else if (v > 0x477FE000u && v < 0x7F800000u) {
    // 0x477FE000 is 65504, the largest finite half; anything finite above it becomes infinity.
    v = 0x7F800000u;
  } else if (v >= 0x7F800001u && v <= 0x7F801FFFu) {
    // These NaNs have bits only in the part about to be shifted out and would turn into infinity.
    // The lowest surviving bit is set instead.
    v = 0x7F802000u;
  }
  // The 13 extra mantissa bits are cut off, not rounded.
  v >>= 13;
  // 0x1C000 is the exponent bias difference, 127 - 15 = 112, shifted by 10. Finite normal values
  // lose it once: 1.0 is 0x1FC00 here and becomes 0x3C00. Infinity and NaN lose it twice, since
  // exponent 255 must become 31: 0x3FC00 goes to 0x23C00, then 0x7C00. Subnormals, at most 0x3FF,
  // lose nothing.
  if (v > 0x23BFFu) {
    v -= 0x1C000u;
  }
  if (v > 0x3FFu) {
    v -= 0x1C000u;
  }
  return static_cast<uint16_t>(sign | v);
}

void ComputeClientMask(int flags, int* out) {
  const tagDEVICESTATE& s = g_DeviceState;
  int mask = CLIENT_POSITION;
  if (s.currentShader != nullptr && (flags & 0x100) != 0) {
    mask = CLIENT_POSITION | CLIENT_WEIGHTS | CLIENT_INDICES;
  }
  // Without fixed-function attributes only position and the skinning pair can remain.
  if (!s.noFixedFunctionAttribs) {
    if (flags & 0x10) {
      mask |= CLIENT_NORMAL;
    }
    if (flags & 0x8) {
      mask |= CLIENT_COLOUR;
    }
    // Flag 0x4 asks for one coordinate set and wins over 0x80, which asks for both.
    if (flags & 0x4) {
      mask |= CLIENT_TEXCOORD0;
    } else if (flags & 0x80) {
      mask |= CLIENT_TEXCOORD0 | CLIENT_TEXCOORD1;
    }
    // The tangent bit comes from the device state, not from flags.
    if (ShaderWantsTangents()) {
      mask |= CLIENT_TANGENT;
    }
  }
  *out = mask & s.allowedClientMask;
}

void SetClientArrays(int mask, int force) {
  // Runs before the early return, so a quad run is ended even when the mask turns out unchanged.
  EndQuadRun();
  tagDEVICESTATE& s = g_DeviceState;
  // The mask is filtered before it is compared, because clientMask holds filtered masks; comparing
  // a raw one would find changes that are not there.
  mask &= s.allowedClientMask;
  if (s.noFixedFunctionAttribs) {
    mask &= CLIENT_POSITION | CLIENT_WEIGHTS | CLIENT_INDICES;
  } else if (!ShaderWantsTangents()) {
    mask &= ~CLIENT_TANGENT;
  }
  int changed;
  if (force) {
    // Sends every array again, on or off, for when GL's state may no longer match clientMask.
    changed = 0xFF;
  } else {
    if (mask == s.clientMask) {
      return;
    }
    // Only differing bits lead to calls: going from position and normal to position and colour
    // turns normal off and colour on and leaves position alone.
    changed = mask ^ s.clientMask;
  }
  if (changed & CLIENT_POSITION) {
    ClientState(GL_VERTEX_ARRAY, mask & CLIENT_POSITION);
  }
  if (changed & CLIENT_NORMAL) {
    ClientState(GL_NORMAL_ARRAY, mask & CLIENT_NORMAL);
  }
  if (changed & CLIENT_COLOUR) {
    ClientState(GL_COLOR_ARRAY, mask & CLIENT_COLOUR);
  }
  if (changed & CLIENT_TEXCOORD0) {
    ClientState(GL_TEXTURE_COORD_ARRAY, mask & CLIENT_TEXCOORD0);
  }
  if (changed & CLIENT_TEXCOORD1) {
    TexCoord1Array(mask & CLIENT_TEXCOORD1);
  }
  if (s.currentShader != nullptr) {
    // Weights and indices are sent as a pair, even if only one of them changed.
    if (changed & (CLIENT_WEIGHTS | CLIENT_INDICES)) {
      ShaderArray(kAttribBlendWeight, mask & CLIENT_WEIGHTS);
      ShaderArray(kAttribBlendIndices, mask & CLIENT_INDICES);
    }
    if (changed & CLIENT_TANGENT) {
      ShaderArray(kAttribTangent, mask & CLIENT_TANGENT);
    }
  }
  // Recorded even without a current shader, when the weight, index and tangent bits reached
  // nobody.
  s.clientMask = mask;
}

void BindBufferCached(unsigned target, unsigned name) {
  tagDEVICESTATE& s = g_DeviceState;
  unsigned* cached = nullptr;
  if (target == GL_ARRAY_BUFFER) {
    cached = &s.arrayBuffer;
  } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
    cached = &s.elementBuffer;
  }
  // Targets other than the two cached ones are not bound at all. Binds of these two must come
  // through here, or a stale cached name would make a needed bind look redundant.
  if (cached == nullptr || *cached == name) {
    return;
  }
  *cached = name;
  g_GL.glBindBuffer(target, name);
}

void PutVertexFloats(uint8_t* dst, const uint8_t* src, int n, bool half) {
  for (int i = 0; i < n; ++i) {
    float v;
    // Copied by bytes because neither side need be aligned for a float. Three halves fill 6 bytes
    // of their 8-byte slot; the last 2 stay as they were.
    std::memcpy(&v, src + i * 4, 4);
    if (half) {
      const uint16_t h = FloatToHalf(v);
      std::memcpy(dst + i * 2, &h, 2);
    } else {
      std::memcpy(dst + i * 4, &v, 4);
    }
  }
}

void LayoutVertexBuffer(tagVERTEXBUFFER* vb, int attributes, uint32_t flags) {
  const tagDEVICESTATE& s = g_DeviceState;
  vb->mask = 0;
  vb->flags = flags;
  // A type of 0 marks an absent attribute; CreateVertexBuffer goes by it when it turns offsets
  // into addresses.
  for (tagVBATTRIB& a : vb->attribs) {
    a = tagVBATTRIB{};
  }
  const int half = s.halfFloatMask;
  int stride = 0;
  // Each attribute starts where the stride stands and then pushes it on, so the order of the calls
  // below is the order in memory.
  auto place = [&](int slot, int bit, int type, int size) {
    vb->mask |= bit;
    vb->attribs[slot].offset = static_cast<uintptr_t>(stride);
    vb->attribs[slot].type = type;
    stride += size;
  };
  auto vec3 = [&](int slot, int bit, bool isHalf) {
    // Three halves need 6 bytes but take 8, which keeps the next attribute on a multiple of 4.
    place(slot, bit, isHalf ? kHalfType : GL_FLOAT, isHalf ? 8 : 12);
  };
  auto vec2 = [&](int slot, int bit, bool isHalf) {
    place(slot, bit, isHalf ? kHalfType : GL_FLOAT, isHalf ? 4 : 8);
  };
  vec3(VB_POSITION, CLIENT_POSITION, half & CLIENT_POSITION);
  // Either bit brings in both attributes, as skinning needs weights and indices together.
  if (attributes & (CLIENT_WEIGHTS | CLIENT_INDICES)) {
    const bool h = half & CLIENT_WEIGHTS;
    place(VB_WEIGHTS, CLIENT_WEIGHTS, h ? kHalfType : GL_FLOAT, h ? 8 : 16);
    place(VB_INDICES, CLIENT_INDICES, GL_UNSIGNED_BYTE, 4);
  }
  if (attributes & CLIENT_NORMAL) {
    vec3(VB_NORMAL, CLIENT_NORMAL, half & CLIENT_NORMAL);
  }
  if (attributes & CLIENT_COLOUR) {
    place(VB_COLOUR, CLIENT_COLOUR, GL_UNSIGNED_BYTE, 4);
  }
  // The two bits are alternatives: CLIENT_TEXCOORD0 lays out one set, CLIENT_TEXCOORD1 alone lays
  // out both. With both bits given only the first set gets a place.
  if (attributes & CLIENT_TEXCOORD0) {
    vec2(VB_TEXCOORD0, CLIENT_TEXCOORD0, half & CLIENT_TEXCOORD0);
  } else if (attributes & CLIENT_TEXCOORD1) {
    vec2(VB_TEXCOORD0, CLIENT_TEXCOORD0, half & CLIENT_TEXCOORD0);
    vec2(VB_TEXCOORD1, CLIENT_TEXCOORD1, half & CLIENT_TEXCOORD1);
  }
  // Tangents get a place only next to texture coordinates and where the device allows the array.
  if ((flags & kVBTangents) != 0 && (vb->mask & CLIENT_TEXCOORD0) != 0 &&
      (s.allowedClientMask & CLIENT_TANGENT) != 0) {
    vec3(VB_TANGENT, CLIENT_TANGENT, half & CLIENT_TANGENT);
  }
  if (s.strideAlign > 0) {
    // Rounds up to a multiple of the alignment: float position, normal, colour and one coordinate
    // set take 12 + 12 + 4 + 8 = 36 bytes, and an alignment of 32 makes that (36 + 31) / 32 * 32 =
    // 64.
    stride = (stride + s.strideAlign - 1) / s.strideAlign * s.strideAlign;
  }
  vb->stride = stride;
}

tagVERTEXBUFFER* CreateVertexBuffer(int attributes, const void* source,
                                    const VertexSourceOffsets& src, int sourceStride,
                                    int vertexCount, const uint16_t* indices, int indexCount,
                                    uint32_t flags) {
  if (vertexCount < 0 || indexCount < 0) {
    CLogFile::Printf(g_pLogFile, 0, "CreateVertexBuffer: bad counts %d %d", vertexCount,
                     indexCount);
    return nullptr;
  }
  auto* vb = static_cast<tagVERTEXBUFFER*>(HeapCalloc(sizeof(tagVERTEXBUFFER)));
  if (vb == nullptr) {
    return nullptr;
  }
  LayoutVertexBuffer(vb, attributes, flags);
  const int stride = vb->stride;

  // Multiplied in 64 bits so that the limit can be tested at all: 100 million vertices of 36 bytes
  // make 3600000000, which an int cannot hold.
  const long long vertexBytes = static_cast<long long>(vertexCount) * stride;
  const long long indexBytes = static_cast<long long>(indexCount) * 2;
  if (vertexBytes > kMaxVertexBytes || indexBytes > kMaxVertexBytes) {
    CLogFile::Printf(g_pLogFile, 0,
                     "CreateVertexBuffer: %d vertices of %d bytes, %d indices are too many",
                     vertexCount, stride, indexCount);
    PHeapManager::Free(vb);
    return nullptr;
  }

  if (vertexBytes > 0) {
    // If this block cannot be had, the size stays 0 and the record is still returned, without
    // vertex data; the index block below behaves the same way.
    vb->vertexData = static_cast<uint8_t*>(HeapCalloc(static_cast<size_t>(vertexBytes)));
    if (vb->vertexData != nullptr) {
      vb->vertexSize = static_cast<int>(vertexBytes);
    }
  }
  // Without a source the vertices stay zeroed.
  if (vb->vertexData != nullptr && source != nullptr) {
    const auto* base = static_cast<const uint8_t*>(source);
    for (int i = 0; i < vertexCount; ++i) {
      const uint8_t* in = base + static_cast<std::ptrdiff_t>(i) * sourceStride;
      uint8_t* out = vb->vertexData + static_cast<std::ptrdiff_t>(i) * stride;
      auto at = [&](int slot) { return out + vb->attribs[slot].offset; };
      auto isHalf = [&](int slot) { return vb->attribs[slot].type == kHalfType; };
      PutVertexFloats(at(VB_POSITION), in + src.position, 3, isHalf(VB_POSITION));
      // A source offset of 0 means the source lacks the attribute, whose slot then stays zero.
      // Position is exempt, so it alone can sit at the start of a source vertex.
      if ((vb->mask & CLIENT_WEIGHTS) && src.weights) {
        PutVertexFloats(at(VB_WEIGHTS), in + src.weights, 4, isHalf(VB_WEIGHTS));
      }
      if ((vb->mask & CLIENT_INDICES) && src.indices) {
        std::memcpy(at(VB_INDICES), in + src.indices, 4);
      }
      if ((vb->mask & CLIENT_NORMAL) && src.normal) {
        PutVertexFloats(at(VB_NORMAL), in + src.normal, 3, isHalf(VB_NORMAL));
      }
      if ((vb->mask & CLIENT_COLOUR) && src.colour) {
        std::memcpy(at(VB_COLOUR), in + src.colour, 4);
      }
      if ((vb->mask & CLIENT_TEXCOORD0) && src.texcoord0) {
        PutVertexFloats(at(VB_TEXCOORD0), in + src.texcoord0, 2, isHalf(VB_TEXCOORD0));
      }
      if ((vb->mask & CLIENT_TEXCOORD1) && src.texcoord1) {
        PutVertexFloats(at(VB_TEXCOORD1), in + src.texcoord1, 2, isHalf(VB_TEXCOORD1));
      }
      if ((vb->mask & CLIENT_TANGENT) && src.tangent) {
        PutVertexFloats(at(VB_TANGENT), in + src.tangent, 3, isHalf(VB_TANGENT));
      }
    }
  }

  if (indexBytes > 0) {
    vb->indexData = static_cast<uint16_t*>(HeapCalloc(static_cast<size_t>(indexBytes)));
    if (vb->indexData != nullptr) {
      vb->indexSize = static_cast<int>(indexBytes);
    }
  }
  if (vb->indexData != nullptr) {
    // Indices passed in win over the quad flag; without either, the indices simply count up from
    // 0.
    if (indices != nullptr) {
      std::memcpy(vb->indexData, indices, static_cast<size_t>(indexBytes));
    } else if (flags & kVBQuadIndices) {
      // Six indices make two triangles over four vertices: quad 1 gets 4, 5, 6 and 4, 6, 7. A
      // remainder below six stays 0. With 16-bit indices the last quad that fits is 16383, ending
      // at vertex 65535.
      for (int q = 0; q < indexCount / 6; ++q) {
        uint16_t* i6 = vb->indexData + q * 6;
        const int v = 4 * q;
        i6[0] = static_cast<uint16_t>(v);
        i6[1] = static_cast<uint16_t>(v + 1);
        i6[2] = static_cast<uint16_t>(v + 2);
        i6[3] = static_cast<uint16_t>(v);
        i6[4] = static_cast<uint16_t>(v + 2);
        i6[5] = static_cast<uint16_t>(v + 3);
      }
    } else {
      for (int i = 0; i < indexCount; ++i) {
        vb->indexData[i] = static_cast<uint16_t>(i);
      }
    }
  }

  if (flags & kVBClientMemory) {
    const auto base = reinterpret_cast<uintptr_t>(vb->vertexData);
    for (tagVBATTRIB& a : vb->attribs) {
      if (a.type != 0) {
        // Offsets become addresses, because SetVertexBufferPointers passes them on unchanged with
        // buffer 0 bound. The data block must therefore stay where it is for as long as the record
        // is used.
        a.offset += base;
      }
    }
    return vb;
  }
  Upload(GL_ARRAY_BUFFER, reinterpret_cast<void**>(&vb->vertexData), &vb->vertexSize,
         &vb->vertexBuffer);
  Upload(GL_ELEMENT_ARRAY_BUFFER, reinterpret_cast<void**>(&vb->indexData), &vb->indexSize,
         &vb->indexBuffer);
  return vb;
}

void ReleaseVertexBuffer(tagVERTEXBUFFER* vb) {
  if (vb == nullptr) {
    return;
  }
  tagDEVICESTATE& s = g_DeviceState;
  PHeapManager::Free(vb->vertexData);
  PHeapManager::Free(vb->indexData);
  // Deleting a bound buffer unbinds it; the cache follows.
  if (vb->vertexBuffer != 0) {
    g_GL.glDeleteBuffers(1, &vb->vertexBuffer);
    // GL may hand out the deleted name again. With the old name still cached, BindBufferCached
    // would skip binding the new buffer.
    if (s.arrayBuffer == vb->vertexBuffer) {
      s.arrayBuffer = 0;
    }
  }
  if (vb->indexBuffer != 0) {
    g_GL.glDeleteBuffers(1, &vb->indexBuffer);
    if (s.elementBuffer == vb->indexBuffer) {
      s.elementBuffer = 0;
    }
  }
  PHeapManager::Free(vb);
}

void SetVertexBufferPointers(const tagVERTEXBUFFER* vb) {
  if (vb == nullptr) {
    return;
  }
  const tagDEVICESTATE& s = g_DeviceState;
  const tagVBATTRIB* a = vb->attribs;
  // GL ties each pointer to the array buffer bound at the time of the call, so this bind comes
  // first. For client memory it binds 0. The index buffer is not bound here.
  BindBufferCached(GL_ARRAY_BUFFER, vb->vertexBuffer);
  g_GL.glVertexPointer(3, static_cast<GLenum>(a[VB_POSITION].type), vb->stride,
                       Ptr(a[VB_POSITION].offset));
  // Weights and indices are set ahead of the early return below, since they are needed even where
  // fixed-function attributes are not used.
  if (s.currentShader != nullptr) {
    if (vb->mask & CLIENT_WEIGHTS) {
      ShaderPointer(kAttribBlendWeight, 4, a[VB_WEIGHTS].type, vb->stride, a[VB_WEIGHTS].offset);
    }
    if (vb->mask & CLIENT_INDICES) {
      ShaderPointer(kAttribBlendIndices, 4, GL_UNSIGNED_BYTE, vb->stride, a[VB_INDICES].offset);
    }
  }
  if (s.noFixedFunctionAttribs) {
    return;
  }
  if (vb->mask & CLIENT_NORMAL) {
    g_GL.glNormalPointer(static_cast<GLenum>(a[VB_NORMAL].type), vb->stride,
                         Ptr(a[VB_NORMAL].offset));
  }
  if (vb->mask & CLIENT_TEXCOORD0) {
    g_GL.glTexCoordPointer(2, static_cast<GLenum>(a[VB_TEXCOORD0].type), vb->stride,
                           Ptr(a[VB_TEXCOORD0].offset));
  }
  if (vb->mask & CLIENT_TEXCOORD1) {
    // The pointer goes to the selected client unit, and unit 0 is selected again for the calls
    // that follow.
    g_GL.glClientActiveTexture(GL_TEXTURE1);
    g_GL.glTexCoordPointer(2, static_cast<GLenum>(a[VB_TEXCOORD1].type), vb->stride,
                           Ptr(a[VB_TEXCOORD1].offset));
    g_GL.glClientActiveTexture(GL_TEXTURE0);
  }
  if (vb->mask & CLIENT_COLOUR) {
    g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, vb->stride, Ptr(a[VB_COLOUR].offset));
  }
  if ((vb->mask & CLIENT_TANGENT) && s.currentShader != nullptr) {
    ShaderPointer(kAttribTangent, 3, a[VB_TANGENT].type, vb->stride, a[VB_TANGENT].offset);
  }
}

void SetInterleavedPointers(int mask) {
  const tagDEVICESTATE& s = g_DeviceState;
  const bool skinned = (mask & (CLIENT_WEIGHTS | CLIENT_INDICES)) != 0;
  // Fixed float layouts. Plain: position 0, normal 12, colour 24, coordinates 28 and 36, tangent
  // 44, in all 56 bytes. Skinned: position 0, weights 12, indices 28, normal 32, coordinates 44
  // and 52, tangent 60, in all 72. The offsets count from the array buffer the caller has bound.
  const int stride = skinned ? 72 : 56;
  g_GL.glVertexPointer(3, GL_FLOAT, stride, Ptr(0));
  int normal, tex0, tex1;
  if (skinned) {
    ShaderPointer(kAttribBlendWeight, 4, GL_FLOAT, stride, 12);
    ShaderPointer(kAttribBlendIndices, 4, GL_UNSIGNED_BYTE, stride, 28);
    normal = 32;
    tex0 = 44;
    tex1 = 52;
  } else {
    normal = 12;
    tex0 = 28;
    tex1 = 36;
  }
  if (s.noFixedFunctionAttribs) {
    return;
  }
  if (mask & CLIENT_NORMAL) {
    g_GL.glNormalPointer(GL_FLOAT, stride, Ptr(normal));
  }
  // The skinned layout has no colour; its bytes 24 to 27 belong to the weights.
  if ((mask & CLIENT_COLOUR) && !skinned) {
    g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, stride, Ptr(24));
  }
  if (mask & CLIENT_TEXCOORD0) {
    g_GL.glTexCoordPointer(2, GL_FLOAT, stride, Ptr(tex0));
  }
  if (mask & CLIENT_TEXCOORD1) {
    g_GL.glClientActiveTexture(GL_TEXTURE1);
    g_GL.glTexCoordPointer(2, GL_FLOAT, stride, Ptr(tex1));
    g_GL.glClientActiveTexture(GL_TEXTURE0);
  }
  if (mask & CLIENT_TANGENT) {
    // The tangent takes the last 12 bytes of either layout: 44 of 56 or 60 of 72.
    ShaderPointer(kAttribTangent, 3, GL_FLOAT, stride, static_cast<uintptr_t>(stride - 12));
  }
}

void ResetCgAttributes() {
  tagDEVICESTATE& s = g_DeviceState;
  // The arrays are switched off through the current shader, so this has to run while the shader
  // that uses them is still current.
  if (s.clientMask & CLIENT_WEIGHTS) {
    ShaderArray(kAttribBlendWeight, false);
  }
  if (s.clientMask & CLIENT_INDICES) {
    ShaderArray(kAttribBlendIndices, false);
  }
  if (s.clientMask & CLIENT_TANGENT) {
    ShaderArray(kAttribTangent, false);
  }
  // With these bits cleared, the next SetClientArrays sees them as changes and enables the arrays
  // again for the shader then in use.
  s.clientMask &= ~(CLIENT_WEIGHTS | CLIENT_INDICES | CLIENT_TANGENT);
  // Drawing can leave other values in the diffuse material and the current colour; both go back to
  // known ones.
  g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, g_ShadingParams.materialDiffuse);
  g_GL.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void BeginTextureProjection() {
  CShader* shader = g_DeviceState.currentShader;
  if (shader == nullptr) {
    g_GL.glMatrixMode(GL_TEXTURE);
    g_GL.glLoadMatrixf(g_DeviceMatrices.texture.m);
    // Modelview is selected again so that later matrix calls do not change the texture matrix.
    g_GL.glMatrixMode(GL_MODELVIEW);
  } else {
    ShaderLibrary().ShaderTextureMatrix(shader, g_DeviceMatrices.texture.m);
  }
}

void EndTextureProjection() {
  // With a shader the GL texture matrix was not loaded, so there is nothing to undo. The choice
  // between shader and none must be the same as at BeginTextureProjection, or the loaded matrix
  // stays in place.
  if (g_DeviceState.currentShader != nullptr) {
    return;
  }
  g_GL.glMatrixMode(GL_TEXTURE);
  g_GL.glLoadIdentity();
  g_GL.glMatrixMode(GL_MODELVIEW);
}

void SetCgMatrix(void* parameter, const float* matrix) {
  // A null parameter is accepted and skipped, so callers need not test for it.
  if (parameter != nullptr) {
    ShaderLibrary().SetMatrixParameter(parameter, matrix);
  }
}

void* GetCurrentVertexProgram() { return ShaderLibrary().CurrentVertexProgram(); }

void* GetCurrentFragmentProgram() { return ShaderLibrary().CurrentFragmentProgram(); }
