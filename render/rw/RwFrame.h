#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PVector.h"
#include "render/rw/RwObject.h"

class RpClump;
class RpUserDataArray;
class RwShape;

// The transform node of the Rw object layer. Frames form a tree (parent, first child, next
// sibling); each has a modelling matrix relative to its parent, a cached world matrix, the
// shapes attached to it and a chain of user-data arrays. Matrices: rows right, up, at,
// position, row vectors.
//
// Record after the object header: modelling matrix (64), offset vector (12), has user data
// [chain], shape count n, n x (object-type word, shape record), has first child [record],
// has next sibling [record]. A whole tree is one nested record; reading, writing, measuring
// and releasing walk it without recursion, so long sibling chains and deep trees are safe.
class RwFrame : public RwObject {
 public:
  using ShapeArray = PBaseArray<RwShape, 16>;
  // ForAll callbacks: a result other than the element given stops the walk.
  using FrameCallback = RwFrame* (*)(RwFrame* frame, void* data);
  using ShapeCallback = RwShape* (*)(RwShape* shape, void* data);

  ~RwFrame() override;

  // A level makes and frees its objects' frames by the thousand: their blocks wait in a cache.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // Identity modelling matrix, dirty, follows its parent; reference count 0.
  static RwFrame* Create();
  // Deletes the frame when no one holds it; 1.
  static int Destroy(RwFrame* frame);

  // Appends child at the end of parent's children (counted), sets its parent and, when the
  // parent has a clump, gives the child's subtree that clump. The child's dirty flag stays.
  static void AddChild(RwFrame* parent, RwFrame* child);
  static const PMatrix& GetWorldMatrix(RwFrame* frame);
  // Mode 0 replaces the modelling matrix, 1 makes it matrix x old; others change nothing.
  // Then the dirty update.
  static void Transform(RwFrame* frame, const PMatrix& matrix, int mode);
  static void SetIdentity(RwFrame* frame);
  // Unit right, up and at rows, the position kept, fourth column (0, 0, 0, 1).
  static void OrthoNormalize(RwFrame* frame);
  // The dirty update, then every attached shape is told that its frame changed.
  static void UpdateObjects(RwFrame* frame);
  // Nothing when the flag equals value; else it is set, and a non-zero value makes every
  // child dirty the same way.
  static void SetDirty(RwFrame* frame, std::int32_t value);
  // The frame, its subtree and its following siblings with theirs get the clump; so do
  // their shapes.
  static void SetClump(RwFrame* frame, RpClump* clump);
  static RpClump* GetClump(const RwFrame* frame) { return frame->m_clump; }
  // Counted; the frame's clump is handed to the shape. Shapes call these from SetFrame.
  static void AttachShape(RwFrame* frame, RwShape* shape);
  static void DetachShape(RwFrame* frame, RwShape* shape);
  static void ForAllObjects(RwFrame* frame, ShapeCallback callback, void* data);
  static void ForAllChildren(RwFrame* frame, FrameCallback callback, void* data);
  // A new array appended to the chain; its index. -1 when it cannot be made.
  static int AddUserDataArray(RwFrame* frame, const char* name, std::int32_t format,
                              std::int32_t count);
  static int GetUserDataArrayCount(const RwFrame* frame);
  static RpUserDataArray* GetUserDataArray(const RwFrame* frame, int index);
  // The user pointer of the first attached shape when it is an atomic, else null; the
  // recursive form searches the child frames in order until one answers.
  static void* GetFirstAtomicNode(const RwFrame* frame);
  static void* GetFirstAtomicNodeRecursive(const RwFrame* frame);
  // A copy of the frame and its subtree (not its siblings): name and type, the same
  // user-data chain (shared), modelling matrix and offset; shapes copied through CopyInto.
  static RwFrame* Clone(const RwFrame* frame);

  // The record of this frame, its subtree and its following siblings. Only atomics are
  // stored: other shape kinds are left out with a logged error, as no reader could skip
  // them. A read refuses (error flag set and logged with the stream's name) any count that
  // runs past the bytes left and any shape it cannot read.
  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  std::int32_t StreamSize() const override;

  RwFrame* GetParent() const { return m_parent; }
  RwFrame* GetChild() const { return m_child; }
  RwFrame* GetNextSibling() const { return m_sibling; }
  std::int32_t IsDirty() const { return m_dirty; }
  const PMatrix& GetModelling() const { return m_modelling; }
  PMatrix& GetModelling() { return m_modelling; }
  const PVec3& GetOffset() const { return m_offset; }
  void SetOffset(const PVec3& offset) { m_offset = offset; }
  std::int32_t GetFollowParent() const { return m_followParent; }
  void SetFollowParent(std::int32_t follow) { m_followParent = follow; }
  const ShapeArray& GetShapes() const { return m_shapes; }
  RpUserDataArray* GetUserData() const { return m_userData; }

 private:
  RwFrame();
  // Sets this frame's flag and dirties its children, unless it is dirty already.
  void MarkDirty();
  void NotifyShapes();
  // The frame's own fields, between the header and the child flag.
  bool WriteOwn(RwStream* stream) const;
  bool ReadOwn(RwStream* stream);
  std::int32_t OwnSize() const;
  static RwFrame* CloneOne(const RwFrame* source);
  // Releases the frames and, for each one a release deletes, its child and sibling, without
  // recursion: the frame's destructor then finds no links left to follow.
  static void ReleaseFrames(RwFrame* first, RwFrame* second);
  // Counted replace of a child or sibling link.
  static void ReplaceLink(RwFrame*& link, RwFrame* frame);
  // A new frame in link with the clump and parent, about to read its record; null (error
  // flag set) without memory.
  static RwFrame* ReadLink(RwStream* stream, RwFrame*& link, RpClump* clump, RwFrame* parent);

  std::int32_t m_dirty = 1;
  RpUserDataArray* m_userData = nullptr;
  RwFrame* m_parent = nullptr;
  RwFrame* m_sibling = nullptr;
  RwFrame* m_child = nullptr;
  PVec3 m_offset{};
  std::int32_t m_followParent = 1;
  RpClump* m_clump = nullptr;
  ShapeArray m_shapes;
  PMatrix m_world{};
  PMatrix m_modelling{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};
