#pragma once
#include <cstdint>

#include <vector>

#include "core/PPArray.h"
#include "core/PStdArray.h"
#include "core/PVector.h"
#include "platform/collide/CollideModel.h"
#include "render/device/VertexBuffer.h"
#include "render/rw/RpDMorphAnimation.h"
#include "render/rw/RwObject.h"

class RpAtomic;
class RpMaterial;
struct RpInstanceSet;
class RpMorphTarget;
class RpSkin;
class RpUserDataArray;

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

// The indexed triangle mesh of the Rw layer: triangles, morph targets with the vertex data
// (target 0 is drawn), an optional skin, materials, named user-data arrays and, on request, a
// collision tree built on first use.
//
// Record after the object header: numTriangles, numVertices, flags, 8 bytes per triangle,
// morph-target count and records, has-skin [skin record], material count (0 for world-sector
// geometry) and records, user-data array count and records.
class RpGeometry : public RwObject {
 public:
  using RwObject::Release;
  static constexpr int kObjectType = 8;
  using MaterialCallback = RpMaterial* (*)(RpMaterial* material, void* data);

  RpGeometry();
  ~RpGeometry() override;

  // A new geometry with one reference, one morph target allocated for the flags; null when the
  // counts are refused or without memory.
  static RpGeometry* Create(int32_t numVertices, int32_t numTriangles, uint32_t flags);
  static int Release(RpGeometry* geometry);
  // Counts, flags, triangles and one morph target allocated for the flags.
  bool Initialise(int32_t numVertices, int32_t numTriangles, uint32_t flags);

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

  RpSkin* GetSkin() const { return m_skin; }
  // Counted replace; the same skin again changes nothing.
  void SetSkin(RpSkin* skin);
  // The first integer of the "instanceGeo" user-data array read, 0 without one.
  int32_t GetInstance() const { return m_instance; }

  int GetNumMorphTargets() const { return m_morphTargets.GetCount(); }
  int GetMorphTargetCount() const { return m_morphTargets.GetCount(); }
  RpMorphTarget* GetMorphTarget(int index) const;
  // Appends a target (allocated for the flags when initialise is set); null without memory.
  RpMorphTarget* AddMorphTarget(bool initialise);
  void RemoveMorphTarget();
  // Appends count empty targets; false when one cannot be made.
  bool AddMorphTargets(int count);
  // Releases targets from the end until none is left.
  void RemoveAllMorphTargets();
  // Fills target shape + 1 (allocated for this geometry) from the arrays the flags name.
  bool FillMorphTarget(int shape, const float* positions, const float* normals,
                       const uint8_t* colours, const float* texCoords0, uint32_t flags);
  RpDMorphAnimation& GetDMorphAnimation() { return m_dmorph; }
  uint8_t* GetMorphTargetColors(int index) const;
  // Set counted from 1.
  float* GetMorphTargetTexCoords(int index, int set) const;

  int GetNumMaterials() const { return m_materials.GetCount(); }
  RpMaterial* GetMaterial(int index) const;
  // Appends with a reference; a world index of 0 or more joins the world-material list.
  void AddMaterial(RpMaterial* material, int32_t worldIndex);
  int FindOrAddMaterial(RpMaterial* material);
  RpMaterial* FindMaterialByWorldIndex(int32_t worldIndex) const;
  void ForAllMaterials(MaterialCallback callback, void* data) const;
  const PStdArray<int32_t, 1>& GetWorldMaterials() const { return m_worldMaterials; }

  // A new array; its index, -1 when it cannot be made.
  int AddUserDataArray(const char* name, int32_t format, int32_t count);
  RpUserDataArray* GetUserDataArray(int index) const;
  int GetUserDataArrayCount() const { return m_userData.GetCount(); }

  // Builds the tree over morph target 0's positions once; later calls do nothing. False when
  // there is nothing to build it over. Every path that needs the tree goes through here.
  bool BuildCollisionTree();
  // Asks for the tree without building it: the first call that needs it builds it.
  void RequestCollisionTree() { m_collisionRequested = true; }
  bool IsCollisionTreeRequested() const { return m_collisionRequested; }
  // Whether the tree is built (a requested tree is not built by asking this).
  bool HasCollisionTree() const { return m_hasCollisionTree; }
  // The tree, built first when it was requested and not yet built; empty without one.
  const collide::Model& GetCollisionModel();
  // Start loading into the cache what a collision query reads soon: the tree's own fields; then,
  // once those are in, the start of its nodes, triangles and vertices.
  void PrefetchCollisionFields() const {
    __builtin_prefetch(&m_collisionIndices);
    __builtin_prefetch(&m_hasCollisionTree);
  }
  void PrefetchCollisionArrays() const {
    const std::vector<collide::TreeNode>& nodes = m_collisionModel.Nodes();
    if (!nodes.empty()) {
      const char* first = reinterpret_cast<const char*>(nodes.data());
      __builtin_prefetch(first);
      __builtin_prefetch(first + 64);
    }
    __builtin_prefetch(m_collisionMesh.indices);
    __builtin_prefetch(m_collisionMesh.vertices);
  }

  // True while the Rw engine runs on a device with buffer functions; reads build GPU buffers
  // only then.
  static bool DeviceReady();

  // Drawing, one material at a time. The colour pass: RenderBegin chooses and binds the shader
  // variants of the material, RenderMaterial draws the material's triangles for the atomic or
  // for a batch of atomics (null: the atomic alone), RenderEnd unbinds and restores. The
  // shadow-map pass has its own three calls. Both return the triangles of the last list drawn.
  void RenderBegin(RpAtomic* atomic, RpMaterial* material);
  int RenderMaterial(RpAtomic* atomic, int material, const RpInstanceSet* batch);
  void RenderEnd(RpAtomic* atomic);
  void ShadowBegin(RpAtomic* atomic, RpMaterial* material);
  int ShadowRenderMaterial(RpAtomic* atomic, int material, const RpInstanceSet* batch);
  void ShadowEnd(RpAtomic* atomic);
  // The feature words of the vertex and pixel variants for the material in the current pass.
  void GetVertexShaderFeatures(uint32_t* word, RpMaterial* material) const;
  void GetPixelShaderFeatures(uint32_t* word, RpMaterial* material) const;
  // Adds the material's texture bits to the word and, outside the shadow-map pass, binds the
  // textures of units 1, 2, 4, 5 and 6.
  void BindMaterialTextures(uint32_t* word, RpMaterial* material) const;

  RwObject* CopyInto(RwObject* target) const override;
  // A blend-shape geometry is written as read: the rest shape as target 0, absolute shapes,
  // no "orig".
  bool StreamWrite(RwStream* stream) const override;
  // Every count is checked against the bytes left, every vertex index against numVertices and
  // every material index against the materials read; a refused record sets the stream's error
  // (logged with the file's name) and returns false.
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

  // The normalised tangent of corner i0 with the next two corners, texture set st; false for
  // a zero denominator.
  static bool CornerTangent(const float* positions, const float* st, int i0, int i1, int i2,
                            PVec3& tangent);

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

  bool CheckTriangles(RwStream* stream) const;
  bool WriteMorphTargets(RwStream* stream) const;
  // Step 6 of the colour and shadow draws: world-sector lists, the atomic alone, or a batch.
  int DrawMaterialLists(RpAtomic* atomic, int material, const RpInstanceSet* batch, bool shadow);
  void FreeCollision();

  RpTriangle* m_triangles = nullptr;
  PPArray<RpUserDataArray, 16> m_userData;
  PPArray<RpMaterial, 16> m_materials;
  PStdArray<int32_t, 1> m_worldMaterials;
  RpSkin* m_skin = nullptr;
  int32_t m_instance = 0;
  PPArray<RpMorphTarget, 15> m_morphTargets;
  RpDMorphAnimation m_dmorph;
  std::vector<uint16_t> m_collisionIndices;
  collide::MeshInterface m_collisionMesh;
  collide::Model m_collisionModel;
  bool m_hasCollisionTree = false;
  bool m_collisionRequested = false;
  uint32_t m_flags = 0;
  int32_t m_numTriangles = 0;
  int32_t m_numVertices = 0;
  int32_t m_numTexSets = 0;
};
