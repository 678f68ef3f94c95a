#pragma once
#include <cstdint>
#include <vector>

#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwObject.h"

class RpAtomic;
class RpGeometry;

// One skin subset: the triangles of one material whose bones fit one palette of ten.
struct tagRPSKINSUBSET {
  uint8_t palette[10];  // bone numbers, 0 = empty slot
  int32_t materialIndex;
  int32_t usedSlots;
  std::vector<int32_t> triangles;
  std::vector<uint32_t>
      packedPalette;  // per geometry vertex: byte k = palette slot of influence k + 1
};

// Skinned vertex, the 72-byte record of the skinned layout.
struct RpSkinnedVertex {
  float position[3];
  float weights[4];
  uint8_t bones[4];
  float normal[3];
  float tex0[2];
  float tex1[2];
  float tangent[3];
};
static_assert(sizeof(RpSkinnedVertex) == 72, "skinned vertices are 72 bytes");

// Binds each vertex of a geometry to up to four bones, and splits the geometry's triangles into
// subsets of at most ten bones, each with its own vertex and element buffers.
//
// Record after the object header: vertex count n, bone count b, 16n bytes of weights, 4n bytes of
// bone indices, 64b bytes of inverse bind matrices.
class RpSkin : public RwObject {
 public:
  static constexpr int kPaletteSize = 10;
  static constexpr int kMaxSubsets = 255;  // 0xFF in a material word's high byte = unassigned

  ~RpSkin() override;

  // Reference count 0; null without memory or for negative counts.
  static RpSkin* Create(int32_t numVertices, int32_t numBones, const float* weights,
                        const uint8_t* boneIndices, const float* inverseMatrices);
  // Copies the arrays (null arrays give zeros); false without memory.
  bool Set(int32_t numVertices, int32_t numBones, const float* weights, const uint8_t* boneIndices,
           const float* inverseMatrices);

  // Builds the skinned vertices and the subsets with their buffers, replacing any built
  // before. Triangles whose bones do not fit one palette stay unassigned (high byte 0xFF) and
  // are not drawn; the same for triangles beyond the 255th subset.
  bool Rebuild(RpGeometry* geometry);

  // Draws every subset of the material for the atomic with the bones of its hierarchy, by the
  // skinning mode: 2 bones and inverse bind matrices to the vertex shader, 1 their products, 0
  // the subset moved rigidly by its first bone. Returns the triangles of the last subset drawn.
  // An atomic whose hierarchy has fewer matrices than the skin has bones draws nothing and is
  // logged once.
  int RenderMaterial(RpAtomic* atomic, int material);

  int32_t GetNumVertices() const { return m_numVertices; }
  int32_t GetNumBones() const { return m_numBones; }
  const float* GetWeights() const { return m_weights.data(); }
  const uint8_t* GetBoneIndices() const { return m_boneIndices.data(); }
  const float* GetInverseMatrices() const { return m_inverse.data(); }
  int GetNumSubsets() const { return static_cast<int>(m_subsets.size()); }
  const tagRPSKINSUBSET& GetSubset(int i) const { return m_subsets[static_cast<size_t>(i)]; }
  // Draw list of subset i: mode, counts, range, bone count in extra[0], material in extra[1],
  // and its buffers. The indices are freed once uploaded.
  const RpIndexList& GetSubsetList(int i) const { return m_lists[static_cast<size_t>(i)]; }
  uint32_t GetSubsetVertexBuffer(int i) const { return m_vertexBuffers[static_cast<size_t>(i)]; }
  int32_t GetSubsetVertexCount(int i) const { return m_vertexCounts[static_cast<size_t>(i)]; }

  // A count that runs past the bytes left, or a bone index not below the bone count, is
  // refused: the stream's error is set (logged with its name) and false returned.
  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  RpSkin() = default;
  void FreeSubsets();
  void BuildSubsets(RpGeometry* geometry);
  bool BuildSubsetBuffers(const std::vector<RpSkinnedVertex>& vertices, RpGeometry* geometry);

  int32_t m_numVertices = 0;
  int32_t m_numBones = 0;
  std::vector<float> m_weights;
  std::vector<uint8_t> m_boneIndices;
  std::vector<float> m_inverse;
  std::vector<tagRPSKINSUBSET> m_subsets;
  std::vector<RpIndexList> m_lists;
  std::vector<uint32_t> m_vertexBuffers;
  std::vector<int32_t> m_vertexCounts;
  bool m_hierarchyLogged = false;
};

// The current bone matrices of a skinned atomic, written by animation.
class RpHAnimHierarchy : public RwObject {
 public:
  ~RpHAnimHierarchy() override = default;
  // Reference count 0.
  static RpHAnimHierarchy* Create();
  // count identity matrices; false for a negative count.
  bool Allocate(int32_t count);
  float* GetMatrices() { return m_matrices.data(); }
  int32_t GetNodeCount() const { return m_count; }

 private:
  RpHAnimHierarchy() = default;
  int32_t m_count = 0;
  std::vector<float> m_matrices;
};
