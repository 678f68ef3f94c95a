/*
 * Splits a skinned mesh into subsets that each use a small bone palette, uploads each as its own
 * vertex and element buffer, and draws them by material. Weights, bone indices and inverse
 * matrices arrive through Set or StreamRead; Rebuild must follow before anything can be drawn, as
 * it assigns triangles to subsets, marking the geometry's own triangles, and then fills the
 * buffers. RenderMaterial gathers the hierarchy's matrices in each subset's palette order, which
 * is what the bone numbers in the uploaded vertices refer to. The hierarchy's matrix storage is
 * set up at the end.
 */
#include "render/rw/RpSkin.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PFiniteValues.h"
#include "core/PMatrix.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/VertexBuffer.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"
#include "render/rw/RwStream.h"
#include "render/strips/TriangleStrip.h"

namespace {

// Influences at or below this weight claim no palette slot, which leaves room for more triangles
// in a subset.
constexpr float kMinWeight = 0.001f;
// Bytes of the two 32-bit counts, vertices and bones, that precede the arrays in the record.
constexpr int kSkinRecordFixed = 8;

// Looks bone up in the palette, taking the first empty slot when it is absent; -1 when the
// palette is full.
int PaletteSlot(uint8_t* palette, uint8_t bone) {
  for (int s = 0; s < RpSkin::kPaletteSize; ++s) {
    if (palette[s] == bone) {
      return s;
    }
    // Zero marks an empty slot, so bone 0 cannot be stored and callers must filter it out first.
    // Slots fill from the front, so a bone already present is met before the first empty one: with
    // {5, 9, 0, ...}, bone 9 gives 1 and bone 7 takes slot 2.
    if (palette[s] == 0) {
      palette[s] = bone;
      return s;
    }
  }
  return -1;
}

}  // namespace

RpSkin::~RpSkin() { FreeSubsets(); }

// Returns null when Set refuses the data; the new skin is deleted in that case. Subsets are not
// built here, so Rebuild is still needed before drawing.
RpSkin* RpSkin::Create(int32_t numVertices, int32_t numBones, const float* weights,
                       const uint8_t* boneIndices, const float* inverseMatrices) {
  auto* skin = new RpSkin();
  skin->SetObjectTypeWord(9);
  if (!skin->Set(numVertices, numBones, weights, boneIndices, inverseMatrices)) {
    delete skin;
    return nullptr;
  }
  return skin;
}

// Checks everything before changing a member, so a refused call leaves the skin as it was. Each
// source pointer may be null, which leaves that array sized and zeroed. Existing subsets are not
// touched and keep reflecting the old data until Rebuild.
bool RpSkin::Set(int32_t numVertices, int32_t numBones, const float* weights,
                 const uint8_t* boneIndices, const float* inverseMatrices) {
  if (numVertices < 0 || numBones < 0) {
    return false;
  }
  // Four influences per vertex, so entry 9 belongs to vertex 2. Index 0 passes even with a bone
  // count of 0, because it means no bone when palettes are built.
  for (size_t i = 0; boneIndices != nullptr && i < 4 * static_cast<size_t>(numVertices); ++i) {
    if (boneIndices[i] != 0 && boneIndices[i] >= numBones) {
      CLogFile::Printf(g_pLogFile, 1,
                       "RpSkin: bone index %d of vertex %zu is not below the bone count %d",
                       boneIndices[i], i / 4, numBones);
      return false;
    }
  }
  m_numVertices = numVertices;
  m_numBones = numBones;
  const size_t n = static_cast<size_t>(numVertices);
  const size_t b = static_cast<size_t>(numBones);
  m_weights.assign(4 * n, 0.0f);
  m_boneIndices.assign(4 * n, 0);
  m_inverse.assign(16 * b, 0.0f);
  if (weights != nullptr) {
    std::memcpy(m_weights.data(), weights, 16 * n);
  }
  if (boneIndices != nullptr) {
    std::memcpy(m_boneIndices.data(), boneIndices, 4 * n);
  }
  if (inverseMatrices != nullptr) {
    std::memcpy(m_inverse.data(), inverseMatrices, 64 * b);
  }
  return true;
}

// Walks the parallel arrays by the size of m_lists, so m_vertexBuffers must have the same length.
// Zero buffer names are skipped, which lets this clean up after a build that stopped partway.
// Deleting the buffers needs a current GL context.
void RpSkin::FreeSubsets() {
  for (size_t i = 0; i < m_lists.size(); ++i) {
    if (m_lists[i].elementBuffer != 0) {
      g_GL.glDeleteBuffers(1, &m_lists[i].elementBuffer);
    }
    if (m_vertexBuffers[i] != 0) {
      g_GL.glDeleteBuffers(1, &m_vertexBuffers[i]);
    }
    PHeapManager::Free(m_lists[i].indices);
  }
  m_lists.clear();
  m_vertexBuffers.clear();
  m_vertexCounts.clear();
  m_subsets.clear();
}

// Greedy split: for each material, the first unassigned triangle opens a subset, and every later
// triangle whose bones still fit joins it. Those that do not fit wait for a later subset.
void RpSkin::BuildSubsets(RpGeometry* geometry) {
  RpTriangle* tris = geometry->GetTriangles();
  const int nt = tris != nullptr ? geometry->GetNumTriangles() : 0;
  const int nv = geometry->GetNumVertices();
  // The low byte of matIndex keeps the material and the high byte holds the subset number, with
  // 0xFF for unassigned. A triangle of material 3 left in subset 2 by an earlier build goes from
  // 0x0203 back to 0xFF03.
  for (int t = 0; t < nt; ++t) {
    tris[t].matIndex = static_cast<uint16_t>((tris[t].matIndex & 0xFF) | 0xFF00);
  }
  // Adds a triangle's bones to the palette and records slot + 1 per influence, 0 meaning no bone.
  // On failure the palette may already hold some of the bones, so callers must pass a copy.
  auto fits = [&](const RpTriangle& tri, uint8_t* palette, uint8_t slots[3][4]) {
    for (int c = 0; c < 3; ++c) {
      const int v = tri.vertIndex[c];
      for (int k = 0; k < 4; ++k) {
        slots[c][k] = 0;
        const float w = v < m_numVertices ? m_weights[4 * static_cast<size_t>(v) + k] : 0.0f;
        const uint8_t bone = v < m_numVertices ? m_boneIndices[4 * static_cast<size_t>(v) + k] : 0;
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (!(w > kMinWeight) || bone == 0) {
          continue;
        }
        const int s = PaletteSlot(palette, bone);
        if (s < 0) {
          return false;
        }
        slots[c][k] = static_cast<uint8_t>(s + 1);
      }
    }
    return true;
  };
  const int materials = geometry->GetNumMaterials();
  for (int m = 0; m < materials; ++m) {
    for (int f = 0; f < nt; ++f) {
      if ((tris[f].matIndex & 0xFF) != m || (tris[f].matIndex >> 8) != 0xFF) {
        continue;
      }
      // Returning here leaves the remaining triangles marked 0xFF and in no subset; the subsets
      // made so far stay usable.
      if (static_cast<int>(m_subsets.size()) >= kMaxSubsets) {
        CLogFile::Printf(g_pLogFile, 1,
                         "RpSkin: geometry '%s' needs more than %d skin subsets; the rest is "
                         "not drawn",
                         geometry->GetName(), kMaxSubsets);
        return;
      }
      tagRPSKINSUBSET subset{};
      subset.materialIndex = m;
      subset.packedPalette.assign(static_cast<size_t>(nv), 0);
      const auto number = static_cast<uint16_t>(m_subsets.size());
      // Starting at f is enough: an earlier triangle of this material is either assigned already
      // or was tried against an empty palette and touches too many bones for any subset.
      for (int t = f; t < nt; ++t) {
        RpTriangle& tri = tris[t];
        if ((tri.matIndex & 0xFF) != m || (tri.matIndex >> 8) != 0xFF) {
          continue;
        }
        // Works on a copy that is committed only when all three corners fit, so a refused triangle
        // leaves no stray bones in the subset's palette.
        uint8_t trial[kPaletteSize];
        std::memcpy(trial, subset.palette, sizeof(trial));
        uint8_t slots[3][4];
        if (!fits(tri, trial, slots)) {
          continue;
        }
        std::memcpy(subset.palette, trial, sizeof(trial));
        subset.triangles.push_back(t);
        tri.matIndex = static_cast<uint16_t>((tri.matIndex & 0xFF) | (number << 8));
        for (int c = 0; c < 3; ++c) {
          // One byte per influence, lowest first: slots + 1 of {1, 3, 0, 0} pack to 0x00000301. A
          // vertex shared by several triangles of the subset gets the same word each time, because
          // a bone keeps its slot once placed.
          uint32_t word = 0;
          for (int k = 0; k < 4; ++k) {
            word |= static_cast<uint32_t>(slots[c][k]) << (8 * k);
          }
          subset.packedPalette[tri.vertIndex[c]] = word;
        }
      }
      // Happens when the opening triangle alone needs too many bones and no later one joins.
      // Dropping the subset leaves its number free for the next.
      if (subset.triangles.empty()) {
        continue;
      }
      // Slots are filled without gaps, so the first zero gives the count.
      while (subset.usedSlots < kPaletteSize && subset.palette[subset.usedSlots] != 0) {
        ++subset.usedSlots;
      }
      m_subsets.push_back(std::move(subset));
    }
  }
  int oversized = 0;
  for (int t = 0; t < nt; ++t) {
    oversized += (tris[t].matIndex >> 8) == 0xFF ? 1 : 0;
  }
  if (oversized > 0) {
    CLogFile::Printf(g_pLogFile, 1,
                     "RpSkin: %d triangles of geometry '%s' touch more than %d bones; they are "
                     "not drawn",
                     oversized, geometry->GetName(), kPaletteSize);
  }
}

// Relies on BuildSubsets having run on the same geometry. All three arrays get their full length
// first, so after an early return the unbuilt entries hold zero buffer names, which RenderMaterial
// and FreeSubsets skip.
bool RpSkin::BuildSubsetBuffers(const std::vector<RpSkinnedVertex>& vertices,
                                RpGeometry* geometry) {
  const RpTriangle* tris = geometry->GetTriangles();
  m_lists.assign(m_subsets.size(), RpIndexList{});
  m_vertexBuffers.assign(m_subsets.size(), 0);
  m_vertexCounts.assign(m_subsets.size(), 0);
  for (size_t s = 0; s < m_subsets.size(); ++s) {
    const tagRPSKINSUBSET& subset = m_subsets[s];
    RpIndexList& list = m_lists[s];
    const int t = static_cast<int>(subset.triangles.size());
    std::vector<RpSkinnedVertex> own;
    auto* indices = static_cast<uint16_t*>(
        PHeapManager::Alloc(static_cast<size_t>(3 * t) * sizeof(uint16_t), PHEAP_GENERIC));
    if (indices == nullptr) {
      CLogFile::Printf(g_pLogFile, 1, "RpSkin: no memory for a subset of %d triangles", t);
      return false;
    }
    int count = 0;
    for (const int32_t f : subset.triangles) {
      for (int c = 0; c < 3; ++c) {
        const uint16_t v = tris[f].vertIndex[c];
        RpSkinnedVertex record = vertices[v];
        const uint32_t word = subset.packedPalette[v];
        for (int k = 0; k < 4; ++k) {
          // Undoes the packing: 0x00000301 becomes bones {0, 2, 0, 0}. A zero byte also yields
          // palette slot 0.
          const uint8_t byte = static_cast<uint8_t>(word >> (8 * k));
          record.bones[k] = byte != 0 ? static_cast<uint8_t>(byte - 1) : 0;
        }
        // Corners merge when their whole records match byte for byte, so distinct geometry
        // vertices with identical data share one entry. The linear search makes the cost grow with
        // the square of the subset's vertex count.
        size_t found = own.size();
        for (size_t i = 0; i < own.size(); ++i) {
          if (std::memcmp(&own[i], &record, sizeof(record)) == 0) {
            found = i;
            break;
          }
        }
        if (found == own.size()) {
          own.push_back(record);
        }
        // The cast cannot truncate: within a subset the record depends on the 16-bit vertex number
        // alone, so there are at most 65536 entries and the highest index is 65535.
        indices[count++] = static_cast<uint16_t>(found);
      }
    }
    list.mode = 4;
    list.triangleCount = t;
    list.lowest = 0;
    // Cannot wrap below zero, since BuildSubsets keeps no subset without triangles.
    list.highest = static_cast<uint32_t>(own.size()) - 1;
    list.firstIndex = 0;
    list.indexCount = count;
    list.extra[0] = subset.usedSlots;
    list.extra[1] = subset.materialIndex;
    list.indices = indices;
    // The strip replaces the triangle list, and mode and indexCount must change with it. When no
    // strip comes back, the plain list stays in use.
    if (g_DeviceState.stripify != 0) {
      uint16_t* strip = nullptr;
      int stripCount = 0;
      BuildTriangleStrip(t, indices, &stripCount, &strip, 0);
      if (strip != nullptr) {
        PHeapManager::Free(indices);
        list.indices = strip;
        list.indexCount = stripCount;
        list.mode = 5;
      }
    }
    m_vertexCounts[s] = static_cast<int32_t>(own.size());
    g_GL.glGenBuffers(1, &m_vertexBuffers[s]);
    BindBufferCached(GL_ARRAY_BUFFER, m_vertexBuffers[s]);
    g_GL.glBufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(own.size() * sizeof(RpSkinnedVertex)), own.data(),
                      GL_STATIC_DRAW);
    g_GL.glGenBuffers(1, &list.elementBuffer);
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, list.elementBuffer);
    g_GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indexCount) * 2,
                      list.indices, GL_STATIC_DRAW);
    // The element buffer now holds the indices. Clearing the pointer keeps FreeSubsets from
    // freeing the same block again.
    PHeapManager::Free(list.indices);
    list.indices = nullptr;
  }
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
  return true;
}

bool RpSkin::Rebuild(RpGeometry* geometry) {
  // Everything built before goes first, so that a rebuild never leaves a second set of
  // subsets drawing the same triangles.
  FreeSubsets();
  const int nv = geometry->GetNumVertices();
  // The weights are read for every geometry vertex below, so the skin must cover them all; a skin
  // with more vertices is accepted.
  if (nv > m_numVertices) {
    CLogFile::Printf(g_pLogFile, 1, "RpSkin: geometry '%s' has %d vertices, its skin %d",
                     geometry->GetName(), nv, m_numVertices);
    return false;
  }
  RpMorphTarget* target =
      geometry->GetNumMorphTargets() > 0 ? geometry->GetMorphTarget(0) : nullptr;
  const uint32_t f = geometry->GetFlags();
  // Zero initialisation matters: attributes the geometry lacks stay equal in all records and do
  // not prevent merging. The bone numbers also stay zero here, as they depend on the subset.
  std::vector<RpSkinnedVertex> vertices(static_cast<size_t>(nv), RpSkinnedVertex{});
  const float* pos =
      target != nullptr && (f & kGeometryPositions) ? target->GetVertices() : nullptr;
  const float* nrm = target != nullptr && (f & kGeometryNormals) ? target->GetNormals() : nullptr;
  const float* st0 = target != nullptr && (f & (kGeometryTextured | kGeometryTextured2))
                         ? target->GetTexCoords(1)
                         : nullptr;
  const float* st1 =
      target != nullptr && (f & kGeometryTextured2) ? target->GetTexCoords(2) : nullptr;
  for (int v = 0; v < nv; ++v) {
    RpSkinnedVertex& out = vertices[static_cast<size_t>(v)];
    const size_t i = static_cast<size_t>(v);
    if (pos != nullptr) {
      std::memcpy(out.position, pos + 3 * i, 12);
    }
    if (nrm != nullptr) {
      std::memcpy(out.normal, nrm + 3 * i, 12);
    }
    if (st0 != nullptr) {
      std::memcpy(out.tex0, st0 + 2 * i, 8);
    }
    if (st1 != nullptr) {
      std::memcpy(out.tex1, st1 + 2 * i, 8);
    }
    std::memcpy(out.weights, &m_weights[4 * i], 16);
  }
  const RpTriangle* tris = geometry->GetTriangles();
  const int nt = tris != nullptr ? geometry->GetNumTriangles() : 0;
  if (pos != nullptr && st0 != nullptr) {
    for (int t = 0; t < nt; ++t) {
      const uint16_t* idx = tris[t].vertIndex;
      if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) {
        continue;
      }
      // The corners are rotated, (0,1,2), (1,2,0), (2,0,1), which keeps the winding. Tangents are
      // not averaged: a shared vertex keeps the one from the last triangle that yields one, or
      // zero if none does.
      for (int c = 0; c < 3; ++c) {
        PVec3 tangent;
        if (RpGeometry::CornerTangent(pos, st0, idx[c], idx[(c + 1) % 3], idx[(c + 2) % 3],
                                      tangent)) {
          float* dst = vertices[idx[c]].tangent;
          dst[0] = tangent.x;
          dst[1] = tangent.y;
          dst[2] = tangent.z;
        }
      }
    }
  }
  BuildSubsets(geometry);
  return BuildSubsetBuffers(vertices, geometry);
}

int RpSkin::RenderMaterial(RpAtomic* atomic, int material) {
  RpGeometry* geometry = RpAtomic::GetGeometry(atomic);
  RpHAnimHierarchy* hierarchy = RpAtomic::GetHierarchy(atomic);
  if (geometry == nullptr) {
    return 0;
  }
  // Palette entries index the hierarchy's matrices and are checked against m_numBones, so a
  // shorter hierarchy would be read past its end. The flag limits the message to one per skin
  // instead of one per draw.
  if (hierarchy == nullptr || hierarchy->GetNodeCount() < m_numBones) {
    if (!m_hierarchyLogged) {
      m_hierarchyLogged = true;
      CLogFile::Printf(g_pLogFile, 1,
                       "RpSkin: atomic '%s' has %d bone matrices for a skin of %d bones; it is "
                       "not drawn",
                       atomic->GetName(), hierarchy != nullptr ? hierarchy->GetNodeCount() : 0,
                       m_numBones);
    }
    return 0;
  }
  int mask = 0;
  ComputeClientMask(static_cast<int>(geometry->GetFlags() | kGeometrySkinned), &mask);
  SetClientArrays(mask, 0);
  CShader* vs = g_pCurrentVertexShader;
  RpUploadFadedColour(atomic);

  const auto* bones = reinterpret_cast<const PMatrix*>(hierarchy->GetMatrices());
  const auto* inverses = reinterpret_cast<const PMatrix*>(m_inverse.data());
  const int mode = g_RpDrawState.skinningMode;
  int drawn = 0;
  for (size_t i = 0; i < m_subsets.size(); ++i) {
    const tagRPSKINSUBSET& subset = m_subsets[i];
    const RpIndexList& list = m_lists[i];
    if (subset.materialIndex != material || list.elementBuffer == 0) {
      continue;
    }
    // Slot j here must match the bone number j stored in the subset's vertices, so both follow
    // subset.palette.
    PMatrix palette[kPaletteSize];
    PMatrix inverse[kPaletteSize];
    for (int j = 0; j < subset.usedSlots; ++j) {
      const int bone = subset.palette[j];
      palette[j] = bones[bone];
      inverse[j] = inverses[bone];
    }
    // Mode 2 uploads bone and inverse matrices separately, mode 1 uploads their product, and mode
    // 0 uses no shader palette but draws the whole subset rigidly with the product for its first
    // slot as world matrix.
    if (mode == 2 && vs != nullptr) {
      for (int j = 0; j < subset.usedSlots; ++j) {
        SetShaderMatrix(vs->m_program.params[SP_mBonesElement0 + j], palette[j].m);
        SetShaderMatrix(vs->m_program.params[SP_mBonesInvElement0 + j], inverse[j].m);
      }
    } else if (mode == 1 && vs != nullptr) {
      for (int j = 0; j < subset.usedSlots; ++j) {
        MatrixMultiply4x4(palette[j], inverse[j], palette[j]);
        SetShaderMatrix(vs->m_program.params[SP_mBonesElement0 + j], palette[j].m);
      }
    } else if (mode == 0 && subset.usedSlots > 0) {
      PMatrix rigid;
      MatrixMultiply4x4(palette[0], inverse[0], rigid);
      SetWorldMatrix(rigid.m);
    }
    // The vertex buffer must be bound before the pointers are set, because GL ties each pointer to
    // the array buffer bound at that moment.
    BindBufferCached(GL_ARRAY_BUFFER, m_vertexBuffers[i]);
    SetInterleavedPointers(mask);
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, list.elementBuffer);
    drawn = RpDrawIndexList(list);
  }
  return drawn;
}

// The order of the fields must match StreamRead; the first failed write ends the chain.
bool RpSkin::StreamWrite(RwStream* stream) const {
  return RwObject::StreamWrite(stream) && stream->WriteInt32(m_numVertices) &&
         stream->WriteInt32(m_numBones) &&
         stream->WriteBytes(m_weights.data(), static_cast<uint32_t>(m_weights.size() * 4)) &&
         stream->WriteBytes(m_boneIndices.data(), static_cast<uint32_t>(m_boneIndices.size())) &&
         stream->WriteBytes(m_inverse.data(), static_cast<uint32_t>(m_inverse.size() * 4));
}

bool RpSkin::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  int32_t n = 0;
  int32_t b = 0;
  // Each vertex takes 20 bytes, 16 of weights and 4 of bone indices; each bone takes 64 for its
  // matrix.
  if (!stream->ReadLength(n, 20)) {
    return false;
  }
  if (!stream->ReadLength(b, 64)) {
    return false;
  }
  // Both arrays share the remaining bytes, so they are checked together: with 300 left, 10
  // vertices (200) and 4 bones (256) would each fit alone but need 456. The 64-bit sum avoids
  // overflow.
  if (static_cast<uint64_t>(n) * 20 + static_cast<uint64_t>(b) * 64 > stream->BytesLeft()) {
    stream->SetError("skin arrays run past the end of the record");
    return false;
  }
  FreeSubsets();
  // With null sources this just sizes and zeroes the arrays for the reads below, so the bone
  // indices have to be checked separately afterwards.
  Set(n, b, nullptr, nullptr, nullptr);
  if (!stream->ReadBytes(m_weights.data(), static_cast<uint32_t>(16 * n)) ||
      !stream->ReadBytes(m_boneIndices.data(), static_cast<uint32_t>(4 * n)) ||
      !stream->ReadBytes(m_inverse.data(), static_cast<uint32_t>(64 * b))) {
    return false;
  }
  ZeroNonFinite(stream->LogName(), "skin weights", m_weights.data(), m_weights.size());
  ZeroNonFinite(stream->LogName(), "skin inverse bone matrices", m_inverse.data(),
                m_inverse.size());
  for (const uint8_t bone : m_boneIndices) {
    if (bone != 0 && bone >= b) {  // bone 0 takes no palette slot
      PString reason;
      reason.Format("skin bone index %d is not below the bone count %d", bone, b);
      stream->SetError(reason.c_str());
      return false;
    }
  }
  return true;
}

// Must agree with what StreamWrite emits: 100 vertices and 30 bones add 8 + 2000 + 1920 = 3928
// bytes to the base part.
int32_t RpSkin::StreamSize() const {
  return RwObject::StreamSize() + kSkinRecordFixed + 20 * m_numVertices + 64 * m_numBones;
}

RpHAnimHierarchy* RpHAnimHierarchy::Create() { return new RpHAnimHierarchy(); }

// Sets every matrix to identity, discarding earlier contents; a negative count changes nothing.
bool RpHAnimHierarchy::Allocate(int32_t count) {
  if (count < 0) {
    return false;
  }
  m_count = count;
  m_matrices.assign(16 * static_cast<size_t>(count), 0.0f);
  for (int32_t i = 0; i < count; ++i) {
    for (int d = 0; d < 4; ++d) {
      // A step of 5 follows the diagonal of a 4x4 matrix: matrix 2 gets ones at 32, 37, 42 and 47.
      m_matrices[16 * static_cast<size_t>(i) + 5 * d] = 1.0f;
    }
  }
  return true;
}
