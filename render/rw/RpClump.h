#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PVector.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpQueryShape.h"
#include "render/rw/RwShape.h"

class RpGeometry;
class RpHAnimHierarchy;
class RpClump;
class RwFrame;

// A shape that draws one geometry on its frame.
//
// Record after the object header: has-geometry (0 or 1), then the geometry record.
class RpAtomic : public RwShape {
 public:
  static constexpr uint32_t kFlagCollision = 0x1;
  using Callback = RpAtomic* (*)(RpAtomic* atomic, void* data);

  ~RpAtomic() override;

  // Flags 1, no geometry, reference count 0: the frame or clump that takes it holds it.
  static RpAtomic* Create();
  // Deletes a non-null atomic whoever holds it.
  static void Destroy(RpAtomic* atomic);
  static RpGeometry* GetGeometry(const RpAtomic* atomic) { return atomic->m_geometry; }
  // Counted replace.
  static void SetGeometry(RpAtomic* atomic, RpGeometry* geometry);
  static RwFrame* GetFrame(const RpAtomic* atomic) { return atomic->RwShape::GetFrame(); }
  static RpClump* GetClump(const RpAtomic* atomic) { return atomic->RwShape::GetClump(); }
  // A different value becomes value | the old flags' upper 16 bits.
  static void SetFlags(RpAtomic* atomic, uint32_t value);
  static uint32_t GetFlags(const RpAtomic* atomic) { return atomic->m_flags; }
  // The first morph target's sphere, or the atomic's own without geometry.
  static RwSphere GetBoundingSphere(const RpAtomic* atomic);
  static void SetBoundingSphere(RpAtomic* atomic, const RwSphere& sphere);
  static RpAtomic* Clone(const RpAtomic* atomic);
  static RpHAnimHierarchy* GetHierarchy(const RpAtomic* atomic) { return atomic->m_hierarchy; }
  // Counted replace: atomics of one skeleton share its bone matrices.
  static void SetHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy);
  // Unless the geometry is skinned, the frame's world matrix becomes the device's world matrix.
  static void SetWorldTransform(RpAtomic* atomic);
  // The colour draw of each material of the geometry in order (shaders chosen, the material
  // drawn, restored) on the atomic's world matrix. Returns the atomic.
  static RpAtomic* Render(RpAtomic* atomic);
  // Lines and spheres against the geometry in the atomic's own space, with the collision flag
  // only (the geometry's tree is built on first use). Returns the atomic.
  static RpAtomic* ForAllIntersections(RpAtomic* atomic, RpQueryShape* shape,
                                       RpAtomicIntersectionCallback callback, void* data);

  uint32_t GetSkip() const { return m_skip; }
  void SetSkip(uint32_t skip) { m_skip = skip; }
  float GetFade() const { return m_fade; }
  void SetFade(float fade) { m_fade = fade; }
  // What the owner (the user data) is to queries: 0 for a shape, 6 for a proximity sphere.
  int GetOwnerKind() const { return m_ownerKind; }
  void SetOwnerKind(int kind) { m_ownerKind = kind; }

  // The name without trailing digits, then without a "Shape" ending and the digits before it.
  static PString InstanceBaseName(const char* name);
  // Geometries shared by name: entries, and the use count of the entry of a base name (0 when
  // it has none).
  static int GetNumInstances();
  static int GetInstanceUseCount(const char* baseName);
  // Releases every shared geometry (at exit).
  static void EmptyInstanceTable();

  // Copies the shape part, the flags (upper 16 bits of the target kept) and shares the
  // geometry; a skinned geometry gives the copy a new hierarchy. The sphere is not copied.
  RwObject* CopyInto(RwObject* target) const override;
  void SetClump(RpClump* clump) override;
  bool StreamWrite(RwStream* stream) const override;
  // Reads the geometry (asking for its collision tree with flag bit 0, sharing it by name when
  // it is instanced, a hierarchy for a skin). A refused record sets the stream's error.
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  RpAtomic();
  void ShareByName();
  void ReleaseGeometry();
  void MakeHierarchy();

  RpHAnimHierarchy* m_hierarchy = nullptr;
  RwSphere m_sphere{};
  uint32_t m_skip = 0;
  float m_fade = 1.0f;
  int m_ownerKind = 0;
  RpGeometry* m_geometry = nullptr;
  uint32_t m_flags = kFlagCollision;
};

// A model: a tree of frames with the atomics hanging on them.
//
// Record after the object header: the root frame's record (which holds the tree and its
// atomics).
class RpClump : public RwObject {
 public:
  using RwObject::Release;
  static constexpr int kKind = 2;

  ~RpClump() override;

  // One reference each.
  static RpClump* Create();
  static RpClump* CreateFromStream(RwStream* stream);
  static RpClump* CreateWithSphere(const PVec3& centre, float radius);
  static int Release(RpClump* clump);
  static RpClump* Clone(const RpClump* clump);
  static RwFrame* GetFrame(const RpClump* clump) { return clump->m_root; }
  // Counted replace; a root without a clump gets this one.
  static void SetFrame(RpClump* clump, RwFrame* frame);
  // Stops when the callback returns anything other than the atomic it was given.
  static void ForAllAtomics(RpClump* clump, RpAtomic::Callback callback, void* data);
  // The atomic's index; an atomic already listed keeps its place.
  static int AddAtomic(RpClump* clump, RpAtomic* atomic);
  static void RemoveAtomic(RpClump* clump, RpAtomic* atomic);
  static int GetNumAtomics(const RpClump* clump) { return clump->m_atomics.GetCount(); }
  static RpAtomic* GetAtomic(const RpClump* clump, int index) { return clump->m_atomics[index]; }
  static bool HasSkinnedAtomic(const RpClump* clump);
  static void* GetUserNode(const RpClump* clump);

  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  RpClump();

  RwFrame* m_root = nullptr;
  PBaseArray<RpAtomic, 1> m_atomics;
};

void RpAtomicSetName(RpAtomic* atomic, const char* name);
bool RpClumpStreamWrite(const RpClump* clump, RwStream* stream);
int32_t RpClumpStreamSize(const RpClump* clump);
