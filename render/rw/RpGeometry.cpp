/*
 * Holds a mesh's triangles, morph targets, materials, skin and user data, moves them to and from a
 * stream, and packs vertex arrays into GL buffers or client memory. SetUpCounts comes first, since
 * its counts size the arrays used afterwards. StreamRead takes the parts in the order StreamWrite
 * puts them, checks the triangles, sets up blend shapes and then builds buffers if a device runs.
 * While blend shapes are set up, the last morph target is their rest copy, which writing leaves
 * out. Collision data is built on request from target 0.
 */
#include "render/rw/RpGeometry.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PVector.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwStream.h"

namespace {

// The largest 32-bit int. A vertex block's size is kept in the layout's int vertexSize, so larger
// blocks are refused before the cast.
constexpr size_t kMaxBlock = 0x7FFFFFFF;

// Zeroed block of the generic heap, null when it cannot be had (no out-of-memory report: the
// caller logs).
uint8_t* ZeroedBlock(size_t size) {
  // The earlier setting is put back afterwards, so a caller that had already silenced failures
  // stays silenced.
  const bool quiet = PHeapManager::GetQuietFailure();
  PHeapManager::SetQuietFailure(true);
  void* block = PHeapManager::Calloc(size, PHEAP_GENERIC);
  PHeapManager::SetQuietFailure(quiet);
  return static_cast<uint8_t*>(block);
}

PVec3 Vec3At(const float* a, int i) { return PVec3{a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }

// The relative offset of an attribute, whether the layout keeps offsets or addresses.
size_t Offset(const tagVERTEXBUFFER& layout, int slot) {
  // BuildVertexBuffer adds the block's address to the offsets of client-memory layouts. With the
  // block at 0x1000, a stored 0x100C comes back as 12. While the buffer is first filled vertexData
  // is still null, and the offset is used as it stands.
  uintptr_t off = layout.attribs[slot].offset;
  if ((layout.flags & kVBClientMemory) != 0 && layout.vertexData != nullptr) {
    off -= reinterpret_cast<uintptr_t>(layout.vertexData);
  }
  return static_cast<size_t>(off);
}

}  // namespace

RpGeometry::RpGeometry() { SetObjectTypeWord(kObjectType); }

RpGeometry::~RpGeometry() {
  m_materials.ReleaseAll();
  m_userData.ReleaseAll();
  FreeCollision();
  FreeTriangles();
  m_morphTargets.ReleaseAll();
  SetSkin(nullptr);
}

// Hands the caller one reference, or null on failure. The reference is taken before Initialise so
// that a failed set-up can be disposed of through Release.
RpGeometry* RpGeometry::Create(int32_t numVertices, int32_t numTriangles, uint32_t flags) {
  auto* geometry = new (std::nothrow) RpGeometry();
  if (geometry == nullptr) {
    return nullptr;
  }
  geometry->AddRef();
  if (!geometry->Initialise(numVertices, numTriangles, flags)) {
    geometry->Release();
    return nullptr;
  }
  return geometry;
}

// Accepts null and returns 1 in either case. The qualified call reaches the counted release of the
// base class instead of this static function.
int RpGeometry::Release(RpGeometry* geometry) {
  if (geometry != nullptr) {
    geometry->RwObject::Release();
  }
  return 1;
}

bool RpGeometry::Initialise(int32_t numVertices, int32_t numTriangles, uint32_t flags) {
  if (!SetUpCounts(numVertices, numTriangles, flags)) {
    return false;
  }
  // The target allocates its arrays from this geometry, so the counts and flags must already be
  // stored.
  return AddMorphTarget(true) != nullptr;
}

void RpGeometry::SetSkin(RpSkin* skin) {
  if (skin == m_skin) {
    return;
  }
  // The new skin is referenced before the old one is released, so it stays alive even if the old
  // one held the last other reference to it.
  if (skin != nullptr) {
    skin->AddRef();
  }
  if (m_skin != nullptr) {
    m_skin->Release();
  }
  m_skin = skin;
}

RpMorphTarget* RpGeometry::GetMorphTarget(int index) const {
  return index >= 0 && index < m_morphTargets.GetCount() ? m_morphTargets[index] : nullptr;
}

// Returns a borrowed pointer: the list owns the target, and the creating reference is dropped
// here. With initialise false no arrays are allocated, and the caller has to fill the target, as
// RpDMorphAnimation::Setup does.
RpMorphTarget* RpGeometry::AddMorphTarget(bool initialise) {
  RpMorphTarget* target = RpMorphTarget::Create();
  if (target == nullptr) {
    return nullptr;
  }
  const bool ok = initialise ? target->Allocate(this) : true;
  if (!ok) {
    target->Release();
    return nullptr;
  }
  const int before = m_morphTargets.GetCount();
  m_morphTargets.Add(target);
  target->Release();
  // A count that did not grow means the list refused the target. Its last reference may then be
  // gone, so null is returned instead of the pointer.
  return m_morphTargets.GetCount() > before ? target : nullptr;
}

void RpGeometry::RemoveMorphTarget() {
  if (m_morphTargets.GetCount() > 0) {
    m_morphTargets.RemoveAt(m_morphTargets.GetCount() - 1);
  }
}

// A failure partway leaves the targets added so far in the list.
bool RpGeometry::AddMorphTargets(int count) {
  for (int i = 0; i < count; ++i) {
    if (AddMorphTarget(false) == nullptr) {
      return false;
    }
  }
  return true;
}

void RpGeometry::RemoveAllMorphTargets() {
  while (m_morphTargets.GetCount() > 0) {
    RemoveMorphTarget();
  }
}

bool RpGeometry::FillMorphTarget(int shape, const float* positions, const float* normals,
                                 const uint8_t* colours, const float* texCoords0, uint32_t flags) {
  // Shapes are numbered from the first target after the drawn one: shape 0 fills target 1.
  RpMorphTarget* target = GetMorphTarget(shape + 1);
  return target != nullptr && target->Fill(this, positions, normals, colours, texCoords0, flags);
}

uint8_t* RpGeometry::GetMorphTargetColors(int index) const {
  RpMorphTarget* target = GetMorphTarget(index);
  return target != nullptr ? target->GetColours() : nullptr;
}

float* RpGeometry::GetMorphTargetTexCoords(int index, int set) const {
  RpMorphTarget* target = GetMorphTarget(index);
  return target != nullptr ? target->GetTexCoords(set) : nullptr;
}

RpMaterial* RpGeometry::GetMaterial(int index) const {
  return index >= 0 && index < m_materials.GetCount() ? m_materials[index] : nullptr;
}

// World indices are matched to materials by position in the two lists. Give an index for all
// materials or for none: one left out in the middle would pair later indices with the wrong
// materials. A single world index also makes StreamWrite store no materials.
void RpGeometry::AddMaterial(RpMaterial* material, int32_t worldIndex) {
  m_materials.Add(material);
  if (worldIndex >= 0) {
    m_worldMaterials.Add(worldIndex);
  }
}

int RpGeometry::FindOrAddMaterial(RpMaterial* material) {
  const int index = m_materials.IndexOf(material);
  if (index >= 0) {
    return index;
  }
  m_materials.Add(material);
  return m_materials.GetCount() - 1;
}

RpMaterial* RpGeometry::FindMaterialByWorldIndex(int32_t worldIndex) const {
  // Bounded by both lists, because FindOrAddMaterial extends just the material list.
  for (int i = 0; i < m_worldMaterials.GetCount() && i < m_materials.GetCount(); ++i) {
    if (m_worldMaterials[i] == worldIndex) {
      return m_materials[i];
    }
  }
  return nullptr;
}

void RpGeometry::ForAllMaterials(MaterialCallback callback, void* data) const {
  for (int i = 0; i < m_materials.GetCount(); ++i) {
    RpMaterial* material = m_materials[i];
    // The callback returns the material it was given to go on; any other value ends the walk.
    if (callback(material, data) != material) {
      return;
    }
  }
}

// Returns the index of the new array, or -1 when it cannot be created or initialised. The
// reference taken here covers the time until the list holds its own.
int RpGeometry::AddUserDataArray(const char* name, int32_t format, int32_t count) {
  RpUserDataArray* array = RpUserDataArray::Create();
  if (array == nullptr) {
    return -1;
  }
  array->AddRef();
  if (!RpUserDataArray::Init(array, name, format, count)) {
    array->Release();
    return -1;
  }
  m_userData.Add(array);
  array->Release();
  return m_userData.GetCount() - 1;
}

RpUserDataArray* RpGeometry::GetUserDataArray(int index) const {
  return index >= 0 && index < m_userData.GetCount() ? m_userData[index] : nullptr;
}

void RpGeometry::FreeCollision() {
  // The model is released before the index vector, because the mesh it was built from points into
  // that vector.
  m_collisionModel.Release();
  m_collisionIndices.clear();
  m_collisionIndices.shrink_to_fit();
  m_collisionMesh = collide::MeshInterface{};
  m_hasCollisionTree = false;
  m_collisionRequested = false;
}

// Builds on the first call after a request. The request is cleared even when the build fails, so
// later calls return the model as it was left instead of trying again.
const collide::Model& RpGeometry::GetCollisionModel() {
  if (m_collisionRequested) {
    BuildCollisionTree();
  }
  return m_collisionModel;
}

bool RpGeometry::BuildCollisionTree() {
  m_collisionRequested = false;
  // Filled indices mean that a build was already tried, so its result is returned, success or not.
  // FreeCollision has to empty them before a changed mesh can be built again.
  if (!m_collisionIndices.empty()) {
    return m_hasCollisionTree;
  }
  RpMorphTarget* target = GetMorphTarget(0);
  if (m_triangles == nullptr || m_numTriangles <= 0 || target == nullptr ||
      target->GetVertices() == nullptr) {
    return false;
  }
  m_collisionIndices.resize(3 * static_cast<size_t>(m_numTriangles));
  for (int t = 0; t < m_numTriangles; ++t) {
    for (int c = 0; c < 3; ++c) {
      m_collisionIndices[3 * static_cast<size_t>(t) + c] = m_triangles[t].vertIndex[c];
    }
  }
  m_collisionMesh.triangleCount = static_cast<uint32_t>(m_numTriangles);
  m_collisionMesh.vertexCount = static_cast<uint32_t>(m_numVertices);
  m_collisionMesh.indices = m_collisionIndices.data();
  // The mesh borrows this pointer, so target 0's vertex array must stay in place while the mesh is
  // in use. The positions are those held at the time of the build, which may already be blended.
  m_collisionMesh.vertices = target->GetVertices();
  // Bytes per triangle and per vertex: three 16-bit indices make 6, three floats make 12.
  m_collisionMesh.indexStride = 6;
  m_collisionMesh.vertexStride = 12;
  m_hasCollisionTree = true;
  collide::BuildSettings settings;
  settings.mesh = &m_collisionMesh;
  settings.splitRules = collide::kSplitLargestSpread;
  settings.noLeaf = true;
  settings.quantized = false;
  settings.keepOriginal = false;
  settings.canRemap = false;
  if (!m_collisionModel.Build(settings)) {
    CLogFile::Printf(g_pLogFile, 1, "RpGeometry '%s': no collision tree: %s", GetName(),
                     m_collisionModel.Why().c_str());
    m_hasCollisionTree = false;
  }
  return m_hasCollisionTree;
}

RwObject* RpGeometry::CopyInto(RwObject*) const { return nullptr; }

bool RpGeometry::DeviceReady() {
  return g_RwCore.started && g_GL.glGenBuffers != nullptr && g_GL.glBufferData != nullptr &&
         g_GL.glDeleteBuffers != nullptr;
}

int32_t RpGeometry::StreamSize() const {
  // The 16 bytes are four words: triangle count, vertex count, flags and morph target count. A
  // triangle takes 8 bytes, so 100 triangles add 816 in all to the base size. The three further
  // additions of 4 are the skin marker, the material count and the user-data count.
  int64_t size = RwObject::StreamSize() + 16 + 8 * static_cast<int64_t>(m_numTriangles);
  // A set-up blend shape is written without its "orig".
  const int written = m_morphTargets.GetCount() - (m_dmorph.IsSetUp() ? 1 : 0);
  for (int i = 0; i < written; ++i) {
    size += m_morphTargets[i]->StreamSize();
  }
  size += 4;
  if (m_skin != nullptr) {
    size += m_skin->StreamSize();
  }
  size += 4;
  for (int i = 0; i < m_materials.GetCount(); ++i) {
    size += m_materials[i]->StreamSize();
  }
  size += 4;
  for (int i = 0; i < m_userData.GetCount(); ++i) {
    size += m_userData[i]->StreamSize();
  }
  // The sum is kept in 64 bits and capped here, so a huge geometry reports the largest int and not
  // a negative size.
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

bool RpGeometry::StreamWrite(RwStream* stream) const {
  auto* self = const_cast<RpGeometry*>(this);
  // The skinned bit has to be set before the flags are written, since CheckTriangles uses it on
  // reading to decide how material indices are masked.
  if (m_skin != nullptr) {
    self->m_flags |= kGeometrySkinned;
  }
  if (!RwObject::StreamWrite(stream) || !stream->WriteInt32(m_numTriangles) ||
      !stream->WriteInt32(m_numVertices) || !stream->WriteInt32(static_cast<int32_t>(m_flags))) {
    return false;
  }
  if (m_numTriangles > 0) {
    // FreeTriangles leaves the count standing, so a positive count does not prove that the list
    // still exists.
    if (m_triangles == nullptr) {
      stream->SetError("geometry triangles were freed");
      return false;
    }
    if (!stream->WriteBytes(m_triangles, static_cast<uint32_t>(m_numTriangles) * 8)) {
      return false;
    }
  }
  if (m_skin != nullptr && DeviceReady()) {
    // The rebuild replaces the subsets and buffers built before: each triangle is drawn once.
    m_skin->Rebuild(self);
  }
  if (!WriteMorphTargets(stream)) {
    return false;
  }
  if (!stream->WriteInt32(m_skin != nullptr ? 1 : 0) ||
      (m_skin != nullptr && !m_skin->StreamWrite(stream))) {
    return false;
  }
  // A count of 0 is stored for geometry whose materials come from a world; CheckTriangles then
  // skips the material test when it is read back.
  const int materials = m_worldMaterials.GetCount() > 0 ? 0 : m_materials.GetCount();
  if (!stream->WriteInt32(materials)) {
    return false;
  }
  for (int i = 0; i < materials; ++i) {
    if (!m_materials[i]->StreamWrite(stream)) {
      return false;
    }
  }
  if (!stream->WriteInt32(m_userData.GetCount())) {
    return false;
  }
  for (int i = 0; i < m_userData.GetCount(); ++i) {
    if (!m_userData[i]->StreamWrite(stream)) {
      return false;
    }
  }
  return true;
}

// Without set-up blend shapes the targets are written as they stand. Otherwise one target fewer is
// written, with target 0 taking its positions and normals from the rest copy.
bool RpGeometry::WriteMorphTargets(RwStream* stream) const {
  const int count = m_morphTargets.GetCount();
  if (!m_dmorph.IsSetUp() || count < 2) {
    if (!stream->WriteInt32(count)) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      if (!m_morphTargets[i]->StreamWrite(stream)) {
        return false;
      }
    }
    return true;
  }
  // Blended target 0 and the differences are what drawing made of the shapes: the record
  // gets the rest shape and absolute shapes back, and no "orig", so that reading it again
  // sets the animation up as before.
  const RpMorphTarget* orig = m_morphTargets[count - 1];
  if (!stream->WriteInt32(count - 1) ||
      !m_morphTargets[0]->StreamWriteWith(stream, orig->GetVertices(), orig->GetNormals())) {
    return false;
  }
  const size_t values = 3 * static_cast<size_t>(m_numVertices);
  // One scratch array serves the shapes in turn, so the stored differences stay untouched and
  // drawing can go on after a save.
  std::vector<float> absolute(values);
  for (int i = 1; i < count - 1; ++i) {
    const RpMorphTarget* shape = m_morphTargets[i];
    const float* positions = shape->GetVertices();
    if (m_dmorph.IsConverted() && positions != nullptr && orig->GetVertices() != nullptr) {
      for (size_t v = 0; v < values; ++v) {
        // Undoes the subtraction made in Setup: rest 2.0 and difference 3.0 are written as 5.0. A
        // difference that Setup set to zero comes out as the rest value.
        absolute[v] = positions[v] + orig->GetVertices()[v];
      }
      positions = absolute.data();
    }
    if (!shape->StreamWriteWith(stream, positions, shape->GetNormals())) {
      return false;
    }
  }
  return true;
}

bool RpGeometry::CheckTriangles(RwStream* stream) const {
  const bool skinned = (m_flags & kGeometrySkinned) != 0;
  const int materials = m_materials.GetCount();
  for (int t = 0; t < m_numTriangles; ++t) {
    const RpTriangle& tri = m_triangles[t];
    for (int c = 0; c < 3; ++c) {
      // With the largest count StreamRead accepts, 65536, each 16-bit index passes, as the highest
      // is 65535.
      if (tri.vertIndex[c] >= m_numVertices) {
        PString reason;
        reason.Format("geometry '%s': triangle %d names vertex %d of %d", GetName(), t,
                      tri.vertIndex[c], m_numVertices);
        stream->SetError(reason.c_str());
        return false;
      }
    }
    // Skinned triangles carry the material in the low byte: a matIndex of 0x0203 names material 3.
    const int material = skinned ? (tri.matIndex & 0xFF) : tri.matIndex;
    // World-sector geometry gets its materials from its world after reading.
    if (materials > 0 && material >= materials) {
      PString reason;
      reason.Format("geometry '%s': triangle %d names material %d of %d", GetName(), t, material,
                    materials);
      stream->SetError(reason.c_str());
      return false;
    }
  }
  return true;
}

// Stops at the first failure and returns false with the parts read so far still attached. The
// caller then has a partly filled geometry, which is fit for release but not for drawing.
bool RpGeometry::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  int32_t numTriangles = 0;
  if (!stream->ReadLength(numTriangles, 8)) {
    return false;
  }
  const int32_t numVertices = stream->ReadInt32();
  const auto flags = static_cast<uint32_t>(stream->ReadInt32());
  // One check covers both reads above, as ReadInt32 itself returns no status.
  if (stream->HasError()) {
    return false;
  }
  // Triangles name vertices with 16-bit indices, so vertices beyond 65536 could not be reached.
  if (numVertices < 0 || numVertices > 65536) {
    PString reason;
    reason.Format("geometry '%s' with %d vertices", GetName(), numVertices);
    stream->SetError(reason.c_str());
    return false;
  }
  // The set count can come from an eight-bit field, up to 255. It is tested here, ahead of
  // SetUpCounts, so that the stream error names the reason.
  if (TexSetCountOf(flags) > kMaxTextureSets) {
    PString reason;
    reason.Format("geometry '%s' with %d texture sets", GetName(), TexSetCountOf(flags));
    stream->SetError(reason.c_str());
    return false;
  }
  // Targets from earlier use were sized for the old counts, and Initialise appends to the list
  // instead of replacing it.
  m_morphTargets.ReleaseAll();
  if (!Initialise(numVertices, numTriangles, flags)) {
    stream->SetError("no memory for a geometry");
    return false;
  }
  if (numTriangles > 0 &&
      !stream->ReadBytes(m_triangles, static_cast<uint32_t>(numTriangles) * 8)) {
    return false;
  }
  int32_t targets = 0;
  if (!stream->ReadLength(targets, 16)) {
    return false;
  }
  // Initialise has just added a target of its own. It is dropped so that the first target in the
  // stream becomes index 0.
  m_morphTargets.ReleaseAll();
  for (int32_t i = 0; i < targets; ++i) {
    RpMorphTarget* target = AddMorphTarget(true);
    if (target == nullptr) {
      stream->SetError("no memory for a morph target");
      return false;
    }
    if (!target->StreamRead(stream)) {
      return false;
    }
  }
  const int32_t hasSkin = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  if (hasSkin != 0) {
    RpSkin* skin = RpSkin::Create(0, 0, nullptr, nullptr, nullptr);
    if (skin == nullptr) {
      stream->SetError("no memory for a skin");
      return false;
    }
    SetSkin(skin);
    if (!skin->StreamRead(stream)) {
      return false;
    }
    // A skin may cover more vertices than the geometry has, but not fewer, or some vertices would
    // have no weights.
    if (skin->GetNumVertices() < numVertices) {
      PString reason;
      reason.Format("geometry '%s': skin of %d vertices for %d", GetName(), skin->GetNumVertices(),
                    numVertices);
      stream->SetError(reason.c_str());
      return false;
    }
  }
  int32_t materials = 0;
  if (!stream->ReadLength(materials, 4)) {
    return false;
  }
  for (int32_t i = 0; i < materials; ++i) {
    RpMaterial* material = RpMaterial::Create();
    if (material == nullptr) {
      stream->SetError("no memory for a material");
      return false;
    }
    m_materials.Add(material);
    // The list's reference keeps the material alive while it is read. If the read fails, the
    // material is still released along with the list.
    RpMaterial::Release(material);
    if (!material->StreamRead(stream)) {
      return false;
    }
  }
  int32_t arrays = 0;
  if (!stream->ReadLength(arrays, 4)) {
    return false;
  }
  for (int32_t i = 0; i < arrays; ++i) {
    RpUserDataArray* array = RpUserDataArray::Create();
    if (array == nullptr) {
      stream->SetError("no memory for a user-data array");
      return false;
    }
    m_userData.Add(array);
    if (!array->StreamRead(stream)) {
      return false;
    }
    // A non-empty integer array of this name supplies m_instance from its first element. If
    // several arrays qualify, the last one read counts.
    if (std::strcmp(array->RwObject::GetName(), "instanceGeo") == 0 &&
        RpUserDataArray::GetCount(array) > 0 &&
        RpUserDataArray::GetFormat(array) == RpUserDataArray::kFormatInt) {
      m_instance = RpUserDataArray::GetInt(array, 0);
    }
  }
  // This has to follow the materials, whose count it compares against, and precede the buffer
  // building, which uses the triangle indices.
  if (!CheckTriangles(stream)) {
    return false;
  }
  if (!m_dmorph.Setup(this, stream->LogName())) {
    stream->SetError("no memory for the rest shape of a blend-shape geometry");
    return false;
  }
  // Without a running device (tools, tests of the data) the geometry stays on the CPU: no
  // buffers, and the flags still say whether index lists came with the file.
  if (!DeviceReady()) {
    return true;
  }
  // Taken from the flags as read, because m_flags gets this bit further down whether or not the
  // stream held index lists.
  const bool listsStored = (flags & kGeometryIndexLists) != 0;
  // The bound is the count from the stream, so the "orig" target that Setup may have appended gets
  // no buffers.
  for (int32_t i = 0; i < targets; ++i) {
    if (!m_morphTargets[i]->Instance(listsStored)) {
      stream->SetError("geometry buffers could not be built");
      return false;
    }
  }
  m_flags |= kGeometryIndexLists;
  if (m_skin != nullptr) {
    m_skin->Rebuild(this);
  }
  return true;
}

// With the 0x80 bit the count sits in bits 16 to 23; otherwise the 0x4 bit alone means one set.
// Flags of 0x20080 give 2, 0x4 gives 1, and 0 gives none.
int32_t RpGeometry::TexSetCountOf(uint32_t flags) {
  return (flags & kGeometryTextured2) != 0 ? static_cast<int32_t>((flags >> 16) & 0xFF)
                                           : static_cast<int32_t>((flags >> 2) & 1);
}

// Positions are part of any layout. The 0x4 bit is tested first, so flags of 0x84 select set 0
// alone.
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

// m_numTriangles keeps its value, so code that may run after this has to test the pointer as well
// as the count.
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
  // The new counts are stored after the triangle block exists. On a failed allocation the old
  // counts remain, though the old triangles are already gone.
  m_flags = flags;
  m_numVertices = numVertices;
  m_numTriangles = numTriangles;
  m_numTexSets = sets;
  return true;
}

// Interleaves the source arrays: with a stride of 32 and normals at offset 12, the normal of
// vertex 2 starts at byte 76. An attribute without a source array is skipped, so out must arrive
// zeroed for it to read as zero.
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
        // Colours are four bytes and are copied unchanged; the half-float choice concerns the
        // float attributes.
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
  // Tangents are set per corner and not averaged. Where triangles share a vertex, the last one
  // with a usable mapping decides, and a vertex with none keeps its zero tangent.
  for (int t = 0; t < m_numTriangles; ++t) {
    const uint16_t* idx = m_triangles[t].vertIndex;
    if (idx[0] >= m_numVertices || idx[1] >= m_numVertices || idx[2] >= m_numVertices) {
      continue;  // refused by the reader; never read beyond the arrays
    }
    for (int c = 0; c < 3; ++c) {
      const int i0 = idx[c];
      // The other two corners follow in winding order: corner 2 is paired with corners 0 and 1.
      const int i1 = idx[(c + 1) % 3];
      const int i2 = idx[(c + 2) % 3];
      PVec3 tangent;
      if (!CornerTangent(arrays.positions, st, i0, i1, i2, tangent)) {
        continue;  // degenerate mapping: no tangent from this corner
      }
      uint8_t* dst = out + static_cast<size_t>(i0) * static_cast<size_t>(stride) + off;
      PutVertexFloats(dst, reinterpret_cast<const uint8_t*>(&tangent), 3, half);
    }
  }
}

// Finds the unit direction in which s grows while t stays constant, by solving the triangle's two
// edges for it. With p0 at the origin and st (0,0), p1 = (0,2,0) at (0,1) and p2 = (2,0,0) at
// (1,0), den is 1, the raw result is (2,0,0) and the tangent (1,0,0).
bool RpGeometry::CornerTangent(const float* positions, const float* st, int i0, int i1, int i2,
                               PVec3& tangent) {
  const float s0 = st[2 * i0], t0 = st[2 * i0 + 1];
  const float s1 = st[2 * i1], t1 = st[2 * i1 + 1];
  const float s2 = st[2 * i2], t2 = st[2 * i2 + 1];
  const float den = (s2 - s0) * (t1 - t0) - (t2 - t0) * (s1 - s0);
  // Zero when the three texture coordinates lie on one line or coincide, so no direction can be
  // solved. The output is then left untouched.
  if (den == 0.0f) {
    return false;
  }
  const PVec3 p0 = Vec3At(positions, i0);
  const PVec3 p1 = Vec3At(positions, i1);
  const PVec3 p2 = Vec3At(positions, i2);
  const float a = t1 - t0;
  const float b = t2 - t0;
  tangent = PVec3{(a * (p2.x - p0.x) - b * (p1.x - p0.x)) / den,
                  (a * (p2.y - p0.y) - b * (p1.y - p0.y)) / den,
                  (a * (p2.z - p0.z) - b * (p1.z - p0.z)) / den};
  Vec3Normalize(tangent, tangent);
  return true;
}

// Lays out, fills and stores the vertices, then records the array state if vertex array objects
// are available. A false return comes before any GL object is made.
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
  // Zeroed because FillVertices skips attributes without a source. An empty geometry has no block
  // and goes on with a null pointer and size 0.
  uint8_t* data = bytes > 0 ? ZeroedBlock(bytes) : nullptr;
  if (bytes > 0 && data == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "RpGeometry: no memory for %zu bytes of vertices", bytes);
    return false;
  }
  FillVertices(*layout, arrays, data);
  // Set after the fill on purpose: Offset subtracts this address for client-memory layouts, and
  // the offsets are still relative until the loop below.
  layout->vertexData = data;
  layout->vertexSize = static_cast<int>(bytes);

  tagDEVICESTATE& s = g_DeviceState;
  if ((buildFlags & kVBClientMemory) != 0) {
    const auto base = reinterpret_cast<uintptr_t>(data);
    for (tagVBATTRIB& a : layout->attribs) {
      // A type of 0 marks an unused slot, whose offset stays as it is. For the others the offset
      // becomes a real address, and the block stays with the layout until DestroyVertexBuffer.
      if (a.type != 0) {
        a.offset += base;
      }
    }
  } else {
    g_GL.glGenBuffers(1, &layout->vertexBuffer);
    BindBufferCached(GL_ARRAY_BUFFER, layout->vertexBuffer);
    g_GL.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    // glBufferData has copied the contents, so the CPU block can go. The null pointer also tells
    // DestroyVertexBuffer that there is no client block.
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
    // Unbound so that later attribute calls change the default state and not this object's record.
    g_GL.glBindVertexArrayOES(0);
    s.clientMask = cachedMask;
  }
  return true;
}

// Rewrites the vertices within the existing storage, so the buffer name and any recorded array
// state stay valid. Vertex count and stride must be those of the build. False means that there was
// nothing suitable to write into or no memory for the staging block.
bool RpGeometry::UpdateVertexBuffer(tagVERTEXBUFFER* layout, const RpVertexArrays& arrays) const {
  const size_t bytes = static_cast<size_t>(layout->stride) * static_cast<size_t>(m_numVertices);
  if ((layout->flags & kVBClientMemory) != 0) {
    if (layout->vertexData == nullptr || static_cast<size_t>(layout->vertexSize) != bytes) {
      return false;
    }
    // Cleared first so that slots FillVertices skips, such as tangents of degenerate corners, do
    // not keep values from the previous fill.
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
  // Replaces the contents without resizing, so the byte count must not exceed what
  // BuildVertexBuffer allocated.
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
    // GL unbinds a deleted buffer and may hand its name out again. With a stale cached name, a new
    // buffer of that name could be taken for already bound.
    if (s.arrayBuffer == layout->vertexBuffer) {
      s.arrayBuffer = 0;
    }
    layout->vertexBuffer = 0;
  }
  // Holds a block for client-memory layouts; for layouts with a GL buffer the pointer was set to
  // null at the build.
  PHeapManager::Free(layout->vertexData);
  layout->vertexData = nullptr;
  layout->vertexSize = 0;
}
