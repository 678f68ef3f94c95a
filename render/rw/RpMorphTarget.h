#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "render/device/VertexBuffer.h"
#include "render/rw/RwObject.h"

class RpAtomic;
class RpGeometry;
struct RpAtomicGroup;

// One index list of a morph target: its first eight words are its stored form.
struct RpIndexList {
  int32_t mode;           // 4 triangles, 5 triangle strip
  int32_t triangleCount;  // triangles of the list's material
  uint32_t lowest;        // lowest vertex index used (0xFFFFFFFF while empty)
  uint32_t highest;       // highest vertex index used
  int32_t firstIndex;     // offset into the element buffer, in indices
  int32_t indexCount;
  int32_t extra[2];   // used by skin subsets
  uint16_t* indices;  // 16-byte aligned
  uint32_t elementBuffer;
};

struct RwSphere {
  PVec3 center;
  float radius;
};

// One complete set of vertex data of a geometry (positions, normals, colours, texture sets and
// a bounding sphere) with the GPU buffers built from it: one interleaved vertex buffer and one
// element buffer per material.
//
// Record (no object header; n vertices, f the geometry's flags, t its texture sets): positions
// 12n (always), normals 12n (f & 0x10), colours 4n (f & 0x8), t x 8n texture sets (f & 0x4 or
// 0x80), sphere 16, and with f & 0x1000000 the list count and per list its eight words and
// 16-bit indices.
class RpMorphTarget : public RwObject {
 public:
  // State bit: the vertex buffer was rewritten in place.
  static constexpr uint32_t kStateUpdated = 0x1;

  ~RpMorphTarget() override;

  // A target with one reference; null without memory.
  static RpMorphTarget* Create();

  // Records the parent and allocates the arrays its flags ask for; false without memory.
  bool Allocate(RpGeometry* geometry);
  // Allocates, then copies positions (0x2), normals (0x10), colours (0x8) and, with 0x4 or
  // 0x80, texture set 0 from the arguments and zeros into every further set.
  bool Fill(RpGeometry* geometry, const float* positions, const float* normals,
            const uint8_t* colours, const float* texCoords0, uint32_t flags);

  float* GetVertices() const { return m_positions; }
  float* GetNormals() const { return m_normals; }
  uint8_t* GetColours() const { return m_colours; }
  // Set number counted from 1; null outside 1 to 8.
  float* GetTexCoords(int set) const;
  const RwSphere& GetBoundingSphere() const { return m_sphere; }
  void SetBoundingSphere(const PVec3& center, float radius);
  // Centre of the positions' box, radius half its diagonal.
  void CalcBoundingSphere();
  void CalcBoundingBox();
  const PVec3& GetBoxUpper() const { return m_boxUpper; }
  const PVec3& GetBoxLower() const { return m_boxLower; }
  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  uint32_t GetStateFlags() const { return m_stateFlags; }
  RpGeometry* GetGeometry() const { return m_geometry; }

  // Frees the vertex arrays; the GPU buffers stay.
  void FreeArrays();

  // Builds the GPU buffers after reading: the vertex buffer (when the geometry has triangles),
  // the index lists when the file brought none, then their element buffers. Every list keeps
  // its CPU indices, so the target can be written again. False when a triangle names a vertex
  // the geometry does not have, or without memory.
  bool Instance(bool listsStored);
  // A new vertex buffer from the current arrays.
  bool Reinstance();
  // Rewrites the vertex buffer in place from the current arrays and sets kStateUpdated.
  bool UpdateVertexBuffer(uint32_t flags);

  int GetNumIndexLists() const { return m_numLists; }
  const RpIndexList* GetIndexList(int index) const;
  const tagVERTEXBUFFER& GetLayout() const { return m_layout; }

  // Binds the layout and list k's element buffer and draws the list as range elements with the
  // current material colour, its alpha times 1 - the atomic's fade, counting one batch and its
  // triangles per draw. With a group every member whose skip flag is clear is drawn on its own
  // frame's world matrix; without, the atomic on the world matrix the caller loaded. Returns
  // the list's triangle count; 0 when there is no such list or no vertex buffer.
  int RenderList(RpAtomic* atomic, int list, const RpAtomicGroup* group);
  int Render(RpAtomic* atomic, int list);

  RwObject* CopyInto(RwObject* target) const override;
  bool StreamWrite(RwStream* stream) const override;
  // The record with the given positions and normals in place of the target's own.
  bool StreamWriteWith(RwStream* stream, const float* positions, const float* normals) const;
  // Every count is checked against the bytes left, and every stored index against the
  // geometry's vertices and its list's range; a refused record sets the stream's error (which
  // logs the file's name) and returns false.
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  RpMorphTarget() = default;
  bool BuildIndexLists();
  void UploadIndexLists();
  void FreeIndexLists();
  bool AllocateLists(int count);

  uint32_t m_stateFlags = 0;
  RpGeometry* m_geometry = nullptr;
  float* m_positions = nullptr;
  float* m_normals = nullptr;
  uint8_t* m_colours = nullptr;
  float* m_texCoords[8] = {};
  RwSphere m_sphere{};
  PVec3 m_boxUpper{};
  PVec3 m_boxLower{};
  tagVERTEXBUFFER m_layout{};
  uint32_t m_buildFlags = 0;
  int32_t m_numLists = 0;
  RpIndexList* m_lists = nullptr;
  float m_weight = 0.0f;
};
