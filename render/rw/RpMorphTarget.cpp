/*
 * Carries one set of vertex data of a geometry, and its triangles sorted into one index list per
 * material, from memory or a stream to the draw call. Allocate binds the geometry, whose vertex
 * count and flags size the arrays; Fill or StreamRead puts the data in, Instance builds the vertex
 * buffer and uploads the lists, and RenderList draws one list. CPU arrays, index lists and vertex
 * buffer are freed separately, so each step checks which of them exist. When list building or
 * reading fails half way, the partial lists stay until FreeIndexLists clears them.
 */
#include "render/rw/RpMorphTarget.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PFiniteValues.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpShaderRecords.h"
#include "render/rw/RwFrame.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"
#include "render/rw/RwStream.h"
#include "render/strips/TriangleStrip.h"

namespace {

// The first 32 bytes of RpIndexList go to and from the stream as they lie in memory, so the order
// and size of its leading fields are part of the record.
constexpr uint32_t kListWords = 8;
constexpr uint32_t kListHeadBytes = kListWords * 4;

// Null means either a count of 0 or no memory, so callers that treat null as a failure rule out 0
// first. The heap is kept quiet because they write their own log line, and its earlier setting is
// put back afterwards.
template <typename T>
T* ZeroedArray(size_t count) {
  if (count == 0) {
    return nullptr;
  }
  const bool quiet = PHeapManager::GetQuietFailure();
  PHeapManager::SetQuietFailure(true);
  void* block = PHeapManager::Calloc(count * sizeof(T), PHEAP_GENERIC);
  PHeapManager::SetQuietFailure(quiet);
  return static_cast<T*>(block);
}

// Asks for at least one index, so that an empty list also gets a block and null can only mean no
// memory.
uint16_t* IndexArray(size_t count) {
  return static_cast<uint16_t*>(
      PHeapManager::AllocAligned(16, std::max<size_t>(count, 1) * 2, PHEAP_GENERIC));
}

void FreeBlock(void* block) { PHeapManager::Free(block); }

// Writes the array, or zeros in its place when it is gone.
bool WriteOrZeros(RwStream* stream, const void* data, size_t bytes) {
  if (data != nullptr) {
    return stream->WriteBytes(data, static_cast<uint32_t>(bytes));
  }
  // Goes out in pieces of at most 4096 bytes: 12000 missing bytes are written as 4096, 4096 and
  // 3808.
  static const uint8_t zeros[4096] = {};
  while (bytes > 0) {
    const size_t n = std::min(bytes, sizeof(zeros));
    if (!stream->WriteBytes(zeros, static_cast<uint32_t>(n))) {
      return false;
    }
    bytes -= n;
  }
  return true;
}

// A missing array still moves the stream on by its size, so the fields behind it are found at
// their place.
bool ReadOrSkip(RwStream* stream, void* data, size_t bytes) {
  if (data != nullptr) {
    return stream->ReadBytes(data, static_cast<uint32_t>(bytes));
  }
  return stream->Skip(static_cast<uint32_t>(bytes));
}

// Returns false in every case, so a reader can refuse and leave in one statement. A reason longer
// than 159 characters is cut.
__attribute__((format(printf, 2, 3))) bool Refuse(RwStream* stream, const char* format, ...) {
  char reason[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof(reason), format, args);
  va_end(args);
  stream->SetError(reason);
  return false;
}

}  // namespace

RpMorphTarget* RpMorphTarget::Create() {
  RpMorphTarget* target = new (std::nothrow) RpMorphTarget();
  if (target != nullptr) {
    target->AddRef();
  }
  return target;
}

RpMorphTarget::~RpMorphTarget() {
  FreeArrays();
  FreeIndexLists();
  RpGeometry::DestroyVertexBuffer(&m_layout);
}

// A morph target is not copied this way; the result is null whatever the target.
RwObject* RpMorphTarget::CopyInto(RwObject*) const { return nullptr; }

bool RpMorphTarget::Allocate(RpGeometry* geometry) {
  FreeArrays();
  // The geometry is kept even when the allocation below fails or there are no vertices. It is not
  // counted here.
  m_geometry = geometry;
  const size_t n = static_cast<size_t>(std::max(geometry->GetNumVertices(), 0));
  const uint32_t f = geometry->GetFlags();
  // No vertices is a success with every array null, so users of the arrays must check the pointers
  // and not just this result.
  if (n == 0) {
    return true;
  }
  bool ok = true;
  // A failed array does not stop the ones after it; ok remembers the failure, and FreeArrays then
  // gives back whatever was obtained, so the target ends with all arrays or none.
  auto take = [&](auto*& array, size_t count) {
    using T = std::remove_reference_t<decltype(*array)>;
    array = ZeroedArray<T>(count);
    ok = ok && array != nullptr;
  };
  if (f & kGeometryPositions) {
    take(m_positions, 3 * n);
  }
  if (f & kGeometryNormals) {
    take(m_normals, 3 * n);
  }
  if (f & kGeometryPrelit) {
    take(m_colours, 4 * n);
  }
  if (f & (kGeometryTextured | kGeometryTextured2)) {
    // Limits the sets to the size of m_texCoords; StreamRead refuses a larger count instead.
    const int sets = std::min(geometry->GetTexSetCount(), kMaxTextureSets);
    for (int s = 0; s < sets; ++s) {
      take(m_texCoords[s], 2 * n);
    }
  }
  if (!ok) {
    CLogFile::Printf(g_pLogFile, 1, "RpMorphTarget: no memory for %zu vertices", n);
    FreeArrays();
  }
  return ok;
}

bool RpMorphTarget::Fill(RpGeometry* geometry, const float* positions, const float* normals,
                         const uint8_t* colours, const float* texCoords0, uint32_t flags) {
  if (!Allocate(geometry)) {
    return false;
  }
  const size_t n = static_cast<size_t>(std::max(geometry->GetNumVertices(), 0));
  // An array is copied only when flags names it, the caller passes it and the geometry's own flags
  // made Allocate create it. Otherwise it keeps the zeros it was allocated with.
  if ((flags & kGeometryPositions) && positions != nullptr && m_positions != nullptr) {
    std::memcpy(m_positions, positions, 12 * n);
  }
  if ((flags & kGeometryNormals) && normals != nullptr && m_normals != nullptr) {
    std::memcpy(m_normals, normals, 12 * n);
  }
  if ((flags & kGeometryPrelit) && colours != nullptr && m_colours != nullptr) {
    std::memcpy(m_colours, colours, 4 * n);
  }
  if ((flags & (kGeometryTextured | kGeometryTextured2)) && texCoords0 != nullptr &&
      m_texCoords[0] != nullptr) {
    std::memcpy(m_texCoords[0], texCoords0, 8 * n);
    for (int s = 1; s < kMaxTextureSets; ++s) {
      if (m_texCoords[s] != nullptr) {
        std::memset(m_texCoords[s], 0, 8 * n);
      }
    }
  }
  return true;
}

// Sets are numbered from 1 here: set 1 is m_texCoords[0], and 0 gives null.
float* RpMorphTarget::GetTexCoords(int set) const {
  return set >= 1 && set <= kMaxTextureSets ? m_texCoords[set - 1] : nullptr;
}

void RpMorphTarget::SetBoundingSphere(const PVec3& center, float radius) {
  m_sphere.center = center;
  m_sphere.radius = radius;
}

void RpMorphTarget::CalcBoundingBox() {
  const int n = m_geometry != nullptr ? m_geometry->GetNumVertices() : 0;
  if (m_positions == nullptr || n <= 0) {
    m_boxUpper = m_boxLower = PVec3{0.0f, 0.0f, 0.0f};
    return;
  }
  // Starts from the first vertex and not from zero, so a mesh away from the origin gets a tight
  // box: x values 5 and 7 give 5 to 7, not 0 to 7.
  PVec3 hi{m_positions[0], m_positions[1], m_positions[2]};
  PVec3 lo = hi;
  for (int i = 1; i < n; ++i) {
    const float* p = m_positions + 3 * i;
    hi = PVec3{std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
    lo = PVec3{std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
  }
  m_boxUpper = hi;
  m_boxLower = lo;
}

// The sphere goes round the box, so it holds every vertex but can be larger than the smallest
// possible one. A box from (0, 0, 0) to (2, 4, 4) has a diagonal of 6, giving centre (1, 2, 2) and
// radius 3.
void RpMorphTarget::CalcBoundingSphere() {
  CalcBoundingBox();
  const PVec3 d{m_boxUpper.x - m_boxLower.x, m_boxUpper.y - m_boxLower.y,
                m_boxUpper.z - m_boxLower.z};
  m_sphere.center =
      PVec3{(m_boxUpper.x + m_boxLower.x) * 0.5f, (m_boxUpper.y + m_boxLower.y) * 0.5f,
            (m_boxUpper.z + m_boxLower.z) * 0.5f};
  m_sphere.radius = 0.5f * Vec3Length(d);
}

// Leaves the index lists and the vertex buffer alone, so a target can go on drawing without its
// CPU arrays. The pointers are cleared, which makes a second call harmless.
void RpMorphTarget::FreeArrays() {
  FreeBlock(m_positions);
  FreeBlock(m_normals);
  FreeBlock(m_colours);
  m_positions = m_normals = nullptr;
  m_colours = nullptr;
  for (float*& set : m_texCoords) {
    FreeBlock(set);
    set = nullptr;
  }
}

const RpIndexList* RpMorphTarget::GetIndexList(int index) const {
  return index >= 0 && index < m_numLists ? &m_lists[index] : nullptr;
}

bool RpMorphTarget::AllocateLists(int count) {
  FreeIndexLists();
  if (count <= 0) {
    return true;
  }
  // The zeros matter: a list that has not been filled yet has null indices and buffer 0, so
  // FreeIndexLists can run after a failure at any point.
  m_lists = ZeroedArray<RpIndexList>(static_cast<size_t>(count));
  if (m_lists == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "RpMorphTarget: no memory for %d index lists", count);
    return false;
  }
  m_numLists = count;
  return true;
}

void RpMorphTarget::FreeIndexLists() {
  tagDEVICESTATE& s = g_DeviceState;
  for (int i = 0; i < m_numLists; ++i) {
    RpIndexList& list = m_lists[i];
    FreeBlock(list.indices);
    if (list.elementBuffer != 0) {
      g_GL.glDeleteBuffers(1, &list.elementBuffer);
      // GL drops the binding of a deleted buffer and may give its name out again. The cached
      // binding has to follow, or a new buffer of the same name would look already bound.
      if (s.elementBuffer == list.elementBuffer) {
        s.elementBuffer = 0;
      }
    }
  }
  FreeBlock(m_lists);
  m_lists = nullptr;
  m_numLists = 0;
}

// Sorts the triangles into lists by counting first and filling second, so each index array is
// allocated once at its exact size. The strip pass at the end is optional and works list by list.
bool RpMorphTarget::BuildIndexLists() {
  const RpTriangle* tris = m_geometry->GetTriangles();
  const int nt = m_geometry->GetNumTriangles();
  const int nv = m_geometry->GetNumVertices();
  if (tris == nullptr || nt <= 0) {
    return AllocateLists(0);
  }
  // In skinned geometry the high byte of the material word is the skin subset.
  const uint16_t materialMask = (m_geometry->GetFlags() & kGeometrySkinned) ? 0xFF : 0xFFFF;
  // The highest material index fixes the number of lists, and unused indices below it get empty
  // lists: materials 0 and 2 make three lists, with list 1 empty. In skinned geometry the word
  // 0x0203 counts as material 3.
  int highest = 0;
  for (int t = 0; t < nt; ++t) {
    const uint16_t* v = tris[t].vertIndex;
    // The vertex indices are checked before AllocateLists runs, so a bad triangle leaves the
    // former lists standing.
    if (v[0] >= nv || v[1] >= nv || v[2] >= nv) {
      CLogFile::Printf(g_pLogFile, 1,
                       "RpMorphTarget: triangle %d names vertex %d of a geometry with %d", t,
                       std::max({v[0], v[1], v[2]}), nv);
      return false;
    }
    highest = std::max(highest, tris[t].matIndex & materialMask);
  }
  if (!AllocateLists(highest + 1)) {
    return false;
  }
  for (int t = 0; t < nt; ++t) {
    // triangleCount serves as the size counter for this pass; it is set back to 0 below and
    // counted again while the indices are filled in.
    ++m_lists[tris[t].matIndex & materialMask].triangleCount;
  }
  for (int i = 0; i < m_numLists; ++i) {
    RpIndexList& list = m_lists[i];
    // GL_TRIANGLES; the strip pass changes it to 5, GL_TRIANGLE_STRIP. The value goes to the draw
    // call as it is.
    list.mode = 4;
    // Starts at the largest value so that the first index replaces it. An empty list keeps it, but
    // gets no element buffer and so is not drawn.
    list.lowest = 0xFFFFFFFFu;
    list.indices = IndexArray(3 * static_cast<size_t>(list.triangleCount));
    if (list.indices == nullptr) {
      return false;
    }
    list.triangleCount = 0;
  }
  for (int t = 0; t < nt; ++t) {
    RpIndexList& list = m_lists[tris[t].matIndex & materialMask];
    // Triangles (4, 5, 6) and (6, 5, 9) in one list give six indices, lowest 4 and highest 9.
    for (uint16_t v : tris[t].vertIndex) {
      list.indices[list.indexCount++] = v;
      list.lowest = std::min<uint32_t>(list.lowest, v);
      list.highest = std::max<uint32_t>(list.highest, v);
    }
    ++list.triangleCount;
  }
  if (g_DeviceState.stripify == 0) {
    return true;
  }
  for (int i = 0; i < m_numLists; ++i) {
    RpIndexList& list = m_lists[i];
    if (list.triangleCount == 0) {
      continue;
    }
    uint16_t* strip = nullptr;
    int count = 0;
    BuildTriangleStrip(list.triangleCount, list.indices, &count, &strip, 0);
    // Without a strip the list stays as plain triangles. With one, the list takes over the block,
    // which FreeIndexLists later gives back to PHeapManager. triangleCount is not touched and
    // still counts the source triangles, not the strip's.
    if (strip != nullptr) {
      FreeBlock(list.indices);
      list.indices = strip;
      list.indexCount = count;
      list.mode = 5;
    }
  }
  return true;
}

void RpMorphTarget::UploadIndexLists() {
  for (int i = 0; i < m_numLists; ++i) {
    RpIndexList& list = m_lists[i];
    // A list that has its buffer is passed over, so a repeated call uploads nothing twice; changed
    // indices need a new list to reach GL.
    if (list.indices == nullptr || list.indexCount <= 0 || list.elementBuffer != 0) {
      continue;
    }
    g_GL.glGenBuffers(1, &list.elementBuffer);
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, list.elementBuffer);
    g_GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indexCount) * 2,
                      list.indices, GL_STATIC_DRAW);
  }
  // While an element buffer is bound, GL takes index pointers as offsets into it, so none is left
  // bound.
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
}

namespace {

// Only the first two texture sets go into the vertex buffer, and sets must have at least two
// entries.
RpVertexArrays ArraysOf(const float* positions, const float* normals, float* const* sets,
                        const uint8_t* colours) {
  RpVertexArrays a;
  a.positions = positions;
  a.normals = normals;
  a.texCoords0 = sets[0];
  a.texCoords1 = sets[1];
  a.colours = colours;
  return a;
}

}  // namespace

// With listsStored the lists already read from the stream are used as they are; otherwise they are
// built from the geometry's triangles. Either way they are uploaded last, when their content is
// final.
bool RpMorphTarget::Instance(bool listsStored) {
  if (m_geometry == nullptr) {
    return false;
  }
  if (m_geometry->GetNumTriangles() > 0) {
    // Kept in the object because Reinstance builds the vertex buffer again with the same flags.
    m_buildFlags = kVBTangents;
    if (!m_geometry->BuildVertexBuffer(
            &m_layout, ArraysOf(m_positions, m_normals, m_texCoords, m_colours), m_buildFlags)) {
      return false;
    }
  }
  if (!listsStored && !BuildIndexLists()) {
    return false;
  }
  UploadIndexLists();
  // The CPU indices stay, read or built, so that writing the geometry later loses nothing.
  return true;
}

// Replaces the vertex buffer only; the index lists and their element buffers stay in use.
bool RpMorphTarget::Reinstance() {
  if (m_geometry == nullptr) {
    return false;
  }
  RpGeometry::DestroyVertexBuffer(&m_layout);
  return m_geometry->BuildVertexBuffer(
      &m_layout, ArraysOf(m_positions, m_normals, m_texCoords, m_colours), m_buildFlags);
}

bool RpMorphTarget::UpdateVertexBuffer(uint32_t) {
  // Every attribute of the vertex is rewritten, whatever the flags name.
  if (m_geometry == nullptr ||
      !m_geometry->UpdateVertexBuffer(&m_layout,
                                      ArraysOf(m_positions, m_normals, m_texCoords, m_colours))) {
    return false;
  }
  m_stateFlags |= kStateUpdated;
  return true;
}

// Scales only the alpha that is uploaded: alpha 0.8 with a fade of 0.25 goes out as 0.6.
// g_ShadingParams keeps the unfaded value, so the fades of atomics drawn one after another do not
// build up.
void RpUploadFadedColour(const RpAtomic* atomic) {
  const float* current = g_ShadingParams.materialDiffuse;
  const float fade = atomic != nullptr ? atomic->GetFade() : 0.0f;
  const float colour[4] = {current[0], current[1], current[2], current[3] * (1.0f - fade)};
  UploadMaterialDiffuse(g_pCurrentVertexShader, colour);
}

// The list's element buffer must be bound, since the last argument is a byte offset into it:
// firstIndex 10 becomes 20. Lowest and highest are a promise to GL that every index lies between
// them.
int RpDrawIndexList(const RpIndexList& list) {
  g_GL.glDrawRangeElements(
      static_cast<GLenum>(list.mode), list.lowest, list.highest, list.indexCount, GL_UNSIGNED_SHORT,
      reinterpret_cast<const void*>(static_cast<uintptr_t>(list.firstIndex) * 2));
  tagDEVICESTATE& s = g_DeviceState;
  ++s.batches;
  s.triangles += list.triangleCount;
  return list.triangleCount;
}

// Binds the vertices and indices once, then draws either the one atomic or every member of the
// group with that setup. An index outside the lists, or a list without buffers, draws nothing and
// returns 0.
int RpMorphTarget::RenderList(RpAtomic* atomic, int index, const RpAtomicGroup* group) {
  if (index < 0 || index >= m_numLists) {
    return 0;
  }
  const RpIndexList& list = m_lists[index];
  // Lists of a geometry without triangles have no vertices to draw from.
  if (list.elementBuffer == 0 || (m_layout.vertexBuffer == 0 && m_layout.vertexData == nullptr)) {
    return 0;
  }
  const bool vao = m_layout.vertexArray != 0;
  if (vao) {
    // The element binding is the object's state: it leaves the cached default binding alone.
    g_GL.glBindVertexArrayOES(m_layout.vertexArray);
    g_GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list.elementBuffer);
  } else {
    SetClientArrays(m_layout.mask, 0);
    SetVertexBufferPointers(&m_layout);
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, list.elementBuffer);
  }
  auto draw = [&](const RpAtomic* one) {
    RpUploadFadedColour(one);
    RpDrawIndexList(list);
  };
  // Members differ only in world matrix and faded colour, so these are all that is set between
  // their draws.
  if (group != nullptr) {
    for (int i = 0; i < group->count; ++i) {
      RpAtomic* member = group->atomics[i];
      if (member == nullptr || member->GetSkip() != 0) {
        continue;
      }
      if (RwFrame* frame = RpAtomic::GetFrame(member)) {
        SetWorldMatrix(RwFrame::GetWorldMatrix(frame).m);
      }
      draw(member);
    }
    // Counts the setups saved by sharing: a group of 5 adds 4, with skipped members included in
    // the 5.
    g_DeviceState.reusedBatches += group->count - 1;
  } else {
    CShader* ps = g_pCurrentPixelShader;
    if (g_RpDrawState.materialRefraction != 0 && ps != nullptr) {
      g_ShadingParams.ctrlData[2] = g_DeviceMatrices.world.m[0];
      SetShaderVector(PixelRecord(ps)->params[SP_vCtrlData], g_ShadingParams.ctrlData);
    }
    draw(atomic);
  }
  if (vao) {
    // Back to the default vertex array; otherwise the next element buffer bound through the cache
    // would be recorded in this object.
    g_GL.glBindVertexArrayOES(0);
  }
  return list.triangleCount;
}

int RpMorphTarget::Render(RpAtomic* atomic, int index) {
  return RenderList(atomic, index, nullptr);
}

int32_t RpMorphTarget::StreamSize() const {
  if (m_geometry == nullptr) {
    return 0;
  }
  const int64_t n = m_geometry->GetNumVertices();
  const uint32_t f = m_geometry->GetFlags();
  // Positions are counted whatever the flags say, as StreamWriteWith always writes them; 16 is the
  // bounding sphere. 100 vertices with normals and one texture set take 1200 + 16 + 1200 + 800 =
  // 3216 bytes.
  int64_t size = 12 * n + 16;
  if (f & kGeometryNormals) {
    size += 12 * n;
  }
  if (f & kGeometryPrelit) {
    size += 4 * n;
  }
  if (f & (kGeometryTextured | kGeometryTextured2)) {
    size += 8 * static_cast<int64_t>(m_geometry->GetTexSetCount()) * n;
  }
  if (f & kGeometryIndexLists) {
    // 4 bytes hold the number of lists. Two lists of 30 indices add 4 + 2 x (32 + 60) = 188.
    size += 4;
    for (int i = 0; i < m_numLists; ++i) {
      size += kListHeadBytes + 2 * static_cast<int64_t>(m_lists[i].indexCount);
    }
  }
  // The sum is kept in 64 bits and capped here, so a huge target does not turn into a negative
  // size.
  return static_cast<int32_t>(std::min<int64_t>(size, 0x7FFFFFFF));
}

bool RpMorphTarget::StreamWrite(RwStream* stream) const {
  return StreamWriteWith(stream, m_positions, m_normals);
}

// Positions and normals come from the caller, so other arrays can be written in place of the
// target's own; everything else is the target's. The order of the fields is the one StreamRead
// expects, and StreamSize has to match it.
bool RpMorphTarget::StreamWriteWith(RwStream* stream, const float* positions,
                                    const float* normals) const {
  if (m_geometry == nullptr) {
    stream->SetError("a morph target without its geometry");
    return false;
  }
  const size_t n = static_cast<size_t>(std::max(m_geometry->GetNumVertices(), 0));
  const uint32_t f = m_geometry->GetFlags();
  bool ok = WriteOrZeros(stream, positions, 12 * n);
  if (f & kGeometryNormals) {
    ok = ok && WriteOrZeros(stream, normals, 12 * n);
  }
  if (f & kGeometryPrelit) {
    ok = ok && WriteOrZeros(stream, m_colours, 4 * n);
  }
  if (f & (kGeometryTextured | kGeometryTextured2)) {
    const int sets = std::min(m_geometry->GetTexSetCount(), kMaxTextureSets);
    for (int s = 0; s < sets; ++s) {
      ok = ok && WriteOrZeros(stream, m_texCoords[s], 8 * n);
    }
  }
  const float sphere[4] = {m_sphere.center.x, m_sphere.center.y, m_sphere.center.z,
                           m_sphere.radius};
  ok = ok && stream->WriteBytes(sphere, sizeof(sphere));
  if (!ok || (f & kGeometryIndexLists) == 0) {
    return ok;
  }
  ok = stream->WriteInt32(m_numLists);
  for (int i = 0; ok && i < m_numLists; ++i) {
    const RpIndexList& list = m_lists[i];
    // A missing vertex array may go out as zeros, but zeros here would be valid indices to vertex
    // 0, so the write is refused.
    if (list.indexCount > 0 && list.indices == nullptr) {
      stream->SetError("an index list without its indices");
      return false;
    }
    ok = stream->WriteBytes(&list, kListHeadBytes) &&
         WriteOrZeros(stream, list.indices, 2 * static_cast<size_t>(list.indexCount));
  }
  return ok;
}

// The geometry's vertex count and flags must be known already, because the record does not repeat
// them: they alone decide which arrays follow and how long they are.
bool RpMorphTarget::StreamRead(RwStream* stream) {
  if (m_geometry == nullptr) {
    stream->SetError("a morph target without its geometry");
    return false;
  }
  const int nv = m_geometry->GetNumVertices();
  const size_t n = static_cast<size_t>(std::max(nv, 0));
  const uint32_t f = m_geometry->GetFlags();
  const int sets =
      (f & (kGeometryTextured | kGeometryTextured2)) ? m_geometry->GetTexSetCount() : 0;
  if (sets > kMaxTextureSets) {
    return Refuse(stream, "morph target with %d texture sets", sets);
  }
  const uint64_t perVertex = 12 + ((f & kGeometryNormals) ? 12 : 0) +
                             ((f & kGeometryPrelit) ? 4 : 0) + 8 * static_cast<uint64_t>(sets);
  // Checks all vertex data and the sphere at once, before the first array is touched. With
  // normals, colours and one texture set a vertex takes 12 + 12 + 4 + 8 = 36 bytes, so 100
  // vertices need 3616.
  if (perVertex * n + 16 > stream->BytesLeft()) {
    return Refuse(stream, "morph target of %d vertices runs past the end", nv);
  }
  bool ok = ReadOrSkip(stream, m_positions, 12 * n);
  if (f & kGeometryNormals) {
    ok = ok && ReadOrSkip(stream, m_normals, 12 * n);
  }
  if (f & kGeometryPrelit) {
    ok = ok && ReadOrSkip(stream, m_colours, 4 * n);
    if (ok && m_colours != nullptr) {
      // Colours that are black at every vertex are replaced by opaque white. One vertex with any
      // red, green or blue keeps the array as read; alpha plays no part in the test.
      bool black = true;
      for (size_t v = 0; black && v < n; ++v) {
        black = m_colours[4 * v] == 0 && m_colours[4 * v + 1] == 0 && m_colours[4 * v + 2] == 0;
      }
      if (black) {
        std::memset(m_colours, 255, 4 * n);
      }
    }
  }
  for (int s = 0; s < sets; ++s) {
    ok = ok && ReadOrSkip(stream, m_texCoords[s], 8 * n);
  }
  if (!ok) {
    return false;
  }
  // Components that are not finite numbers read as 0, the arrays' value before the read.
  const char* file = stream->LogName();
  if (m_positions != nullptr) {
    ZeroNonFinite(file, "morph target positions", m_positions, 3 * n);
  }
  if (m_normals != nullptr) {
    ZeroNonFinite(file, "morph target normals", m_normals, 3 * n);
  }
  for (int s = 0; s < sets; ++s) {
    if (m_texCoords[s] != nullptr) {
      ZeroNonFinite(file, "morph target texture coordinates", m_texCoords[s], 2 * n);
    }
  }
  // The box is not in the record. It is computed after the clean-up above, so that no non-finite
  // position gets into it.
  CalcBoundingBox();
  float sphere[4];
  if (!stream->ReadBytes(sphere, sizeof(sphere))) {
    return false;
  }
  // A sphere that is not finite is refused; the target keeps its own.
  if (FiniteOrRefused(file, "bounding sphere", sphere, 4)) {
    m_sphere = RwSphere{PVec3{sphere[0], sphere[1], sphere[2]}, sphere[3]};
  }
  if ((f & kGeometryIndexLists) == 0) {
    return true;
  }

  int32_t count = 0;
  if (!stream->ReadLength(count, kListHeadBytes)) {
    return false;
  }
  if (!AllocateLists(count)) {
    stream->SetError(nullptr);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    RpIndexList& list = m_lists[i];
    if (!stream->ReadBytes(&list, kListHeadBytes)) {
      return false;
    }
    // Set after the head is read and before the first refusal, so that neither field can hold a
    // value from the stream when FreeIndexLists comes to free the list.
    list.indices = nullptr;
    list.elementBuffer = 0;
    // Triangles and strips are the two modes BuildIndexLists makes, and the value is handed to GL
    // unchanged.
    if (list.mode != 4 && list.mode != 5) {
      return Refuse(stream, "index list %d has primitive mode %d", i, list.mode);
    }
    // Bounds the count by the bytes that are left before anything is allocated for it; 64 bits
    // keep the doubling from overflowing.
    if (list.indexCount < 0 || 2 * static_cast<uint64_t>(list.indexCount) > stream->BytesLeft()) {
      return Refuse(stream, "index list %d of %d indices runs past the end", i, list.indexCount);
    }
    // Each list has an element buffer of its own, filled from its first index, so a start other
    // than 0 does not fit.
    if (list.firstIndex != 0 || list.triangleCount < 0) {
      return Refuse(stream, "index list %d starts at index %d with %d triangles", i,
                    list.firstIndex, list.triangleCount);
    }
    list.indices = IndexArray(static_cast<size_t>(list.indexCount));
    if (list.indices == nullptr) {
      stream->SetError("no memory for an index list");
      return false;
    }
    if (!stream->ReadBytes(list.indices, 2 * static_cast<uint32_t>(list.indexCount))) {
      return false;
    }
    for (int k = 0; k < list.indexCount; ++k) {
      const uint32_t v = list.indices[k];
      // Each index must name an existing vertex, or the draw would fetch past the vertex buffer,
      // and must lie within the range that RpDrawIndexList promises to GL.
      if (v >= n || v < list.lowest || v > list.highest) {
        // The printed bounds are capped at the vertex count, so a lowest of 0xFFFFFFFF in a target
        // of 100 vertices shows as 100 and not as -1.
        return Refuse(stream, "index list %d names vertex %d outside %d..%d", i,
                      static_cast<int>(v), static_cast<int>(std::min<uint32_t>(list.lowest, n)),
                      static_cast<int>(std::min<uint32_t>(list.highest, n)));
      }
    }
  }
  return true;
}
