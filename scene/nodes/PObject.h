#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/PArray.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "core/PStdArray.h"
#include "core/PVector.h"
#include "engine/PDNode.h"
#include "scene/nodes/PBoundingBox.h"

class IPxObject;
class PBillBoard;
class PJoint;
class PMirrorHelper;
class POCharRef;
class PShape;
class RpAtomic;
class RpUserDataArray;
class RwFrame;
class RwShape;

// The skin matrix palette of a character: a running count and the matrices; binding a bone
// takes the entry at the running count and increments it.
struct PSkinPalette {
  int count = 0;
  PMatrix* matrices = nullptr;
};

// The optional record of world-box dirty flags that a parent group keeps for its objects:
// a byte flag and a descendant count per entry, both growing by doubling (1 when empty).
// Entries are appended in pre-order as objects initialise, so an object's descendants
// occupy the entries right after its own.
class PDirtyFlagList {
 public:
  PDirtyFlagList() = default;
  ~PDirtyFlagList();
  PDirtyFlagList(const PDirtyFlagList&) = delete;
  PDirtyFlagList& operator=(const PDirtyFlagList&) = delete;

  // A new entry with the flag and count; its index, -1 without memory.
  int Append(std::uint8_t dirty, int count);
  int GetCount() const { return m_count; }
  std::uint8_t GetDirty(int i) const { return m_dirty[i]; }
  void SetDirty(int i, std::uint8_t dirty) { m_dirty[i] = dirty; }
  int GetDescendants(int i) const { return m_descendants[i]; }
  void SetDescendants(int i, int count) { m_descendants[i] = count; }
  // Sets the flags of entries first to last (inclusive, clipped to the list) to 1.
  void Fill(int first, int last);

 private:
  std::uint8_t* m_dirty = nullptr;
  int* m_descendants = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};

// The placed node of the scene: a transform (position, rotation quaternion, scale) carried
// to the renderer by an RwFrame, an optional owned shape, child objects whose frames hang
// under its own, a lazily updated local and world box, and visibility and static flags.
// Joints, switches, level-of-detail nodes, the physics interface object and many game
// classes derive from it. Main thread only.
//
// Frame ownership: an object created with its own root frame (CreateFrame without a parent
// object, a read record that carries a transform) has ownsFrame set; that flag also decides
// whether the transform goes into the node record. A frame is released only by the object
// that owns it and only while it is the root of its tree; a frame linked under a parent
// frame goes with that tree. Child objects are destroyed before the frame tree they hang in.
//
// Record after the PDNode part: has frame (int32; 1 when ownsFrame), [rotation 4 x float32,
// position 3 x float32, scale 3 x float32], has shape (int32), [the shape's node record].
class PObject : public PDNode {
  PNODE_CLASS(PObject, PDNode)

 public:
  PObject();
  // Deletes the child objects, then the shape, then releases the owned root frame.
  ~PObject() override;

  // A level makes and frees its plain objects by the thousand: their blocks wait in a cache
  // (objects of derived classes, of other sizes, use the heaps directly).
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // Into the target's matching child objects (missing ones are cloned anew and added).
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // The PDNode elements, then "ObjPosition", "ObjRotation" and "ObjScale".
  int WriteXml(TiXmlElement* element) override;
  int ReadXml(TiXmlElement* element) override;
  // The PNode line, then "ParentGroup:\n" and the group's dump, or "parentGroup == NULL".
  const char* DumpInto(PString& text) override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  // Passes the call on to every child object (the PDNode version is not called).
  void ChildObjectsHook() override;
  void AddChild(PDNode* child) override;
  // The PDNode removal; a removed object also leaves the child-object list.
  int RemoveChild(PDNode* child) override;

  // The operations objects add, in slot order.
  virtual void VisitVisibleShapes(void* a, void* b);
  virtual void ResetToRestPose();
  virtual PMirrorHelper* GetMirrorHelper() { return nullptr; }
  virtual void CreateMirrorHelpers();
  virtual void BindSkinMatrices(PSkinPalette* palette);
  virtual void BindSkinMatricesFrom(PSkinPalette* palette, PDNode* group);
  virtual int IsMirrorApplied() { return 0; }
  virtual void SetVisibleIncludeChilds(int visible);
  virtual void UpdateSkinMatrices(const PMatrix* matrix, int flag);
  virtual PMatrix* GetSkinMatrix() { return nullptr; }
  virtual void SetTranslation(const PVec3& position) { SetPosition(position); }
  // Needs the frame.
  virtual void SetPosition(const PVec3& position);
  // Without a frame nothing happens (the scale is not stored).
  virtual void SetScale(const PVec3& scale);
  virtual void SetRotation(const PQuat& rotation) { SetQuaternion(rotation); }
  // Needs the frame.
  virtual void SetQuaternion(const PQuat& rotation);
  // Brought up to date (unless frozen).
  virtual PBoundingBox* GetLocalBoundingBox();
  // Brought up to date when dirty.
  virtual PBoundingBox* GetWorldBoundingBox();
  // Nothing when unchanged; else stored, passed to the shape, and eVisibilityChanged thrown
  // when someone listens for it.
  virtual void SetVisible(int visible);
  virtual int GetVisible() { return m_visible; }
  // The frame is told its matrix changed; then SetWorldBoxDirty. Needs the frame.
  virtual void UpdateFrame();
  virtual PJoint* AsJoint() { return nullptr; }
  virtual PBillBoard* AsBillBoard() { return nullptr; }
  virtual IPxObject* AsPxObject() { return nullptr; }
  virtual POCharRef* AsCharRef() { return nullptr; }
  virtual int GetStatic() { return m_static; }
  // Passes the box to every visible child object (subclasses add their own extent).
  virtual void CollectBounds(PBoundingBox* box);
  // "scale": the first three floats become the base scale; nonzero when consumed.
  virtual int ReadUserData(RpUserDataArray* array, const char* name);
  virtual void UpdateMirroredChildSkinMatrices(const PMatrix* mirroredMatrix, int flag,
                                               const PMatrix* plainMatrix);
  virtual void UpdateChildSkinMatrices(const PMatrix* matrix, int flag);

  // Shape: owned; a replaced shape is deleted.
  PShape* GetShape() const { return m_shape; }
  void SetShape(PShape* shape);
  // The first shape of this object or its child objects (in order) with exactly that name.
  PShape* FindShapeByName(const char* name);
  // The parent object's path name, "|", the own name; the own name without parent object.
  PString GetPathName();

  const PVec3& GetPosition() const { return m_position; }
  const PVec3& GetScale() const { return m_scale; }
  void CopyScale(PVec3& out) const { out = m_scale; }
  const PVec3& GetBaseScale() const { return m_baseScale; }
  void SetBaseScale(const PVec3& scale) { m_baseScale = scale; }
  const PQuat& GetRotation() const { return m_rotation; }
  const PQuat& GetQuaternion() const { return m_rotation; }
  // On this object and, recursively, every child object.
  void SetStatic(int flag);
  void SetYAxisRotation(float angle);
  void SetRotationMatrix(const PMatrix& matrix);
  // The axis rows stay of unit length (the scale is not applied).
  void SetRotationAndPosition(const PQuat& rotation, const PVec3& position);
  void SetRotationPositionScale(const PQuat& rotation, const PVec3& position, const PVec3& scale);
  // Taken into the parent object's space when the frame follows the parent.
  void SetWorldPosition(const PVec3& point);
  // Replaces the frame's modelling matrix, then SyncFromFrame.
  void SetLocalMatrix(const PMatrix& matrix);
  // Position and rotation read back from the modelling matrix (never the scale).
  void SyncFromFrame();
  // The frame's world matrix (recomputed when dirty); the identity without a frame.
  const PMatrix& GetWorldMatrix();
  void CopyWorldMatrix(PMatrix& out) { out = GetWorldMatrix(); }
  void GetWorldPosition(PVec3& out) { out = GetWorldMatrix().GetPos(); }
  PVec3 GetWorldPositionValue() { return GetWorldMatrix().GetPos(); }
  void SetFollowParent(int flag);
  void SetBoxAroundPosition(int flag) { m_boxAroundPosition = flag; }
  // A nonzero flag computes the box once more before freezing it.
  void SetLocalBoxFrozen(int flag);
  void SetWorldBoxDirty();
  void SetWorldBoxDirtyUpward();
  // Transform of the other object (quaternion, position, scale, base scale, matrix).
  void CopyTransformation(PObject* other);
  void LookAt(const PVec3& point, int level);
  void LookAtObject(PObject* other, int level);
  void AttachShapesFromFrame();
  // The frame's owner becomes this object; ownsFrame is kept.
  void SetFrame(RwFrame* frame);
  // A new frame owned by this object: under the parent object's frame (ownsFrame 0) or a
  // root (ownsFrame 1). Free frames of the child objects are linked under it.
  void CreateFrame();
  RwFrame* GetFrame() const { return m_frame; }
  int GetOwnsFrame() const { return m_ownsFrame; }
  PObject* GetParentObject() const { return m_parentObject; }
  const PArray<PObject>& GetChildObjects() const { return m_childObjects; }
  // Moves the child-object list into out (emptied first), leaving this one empty; the nodes'
  // parents stay as they are.
  void TakeChildObjects(PArray<PObject>& out);
  // Lists object as a child object without making it a child node (once, as AddChild does).
  void ListChildObject(PObject* object);
  int GetNumChildObjects() const { return m_childObjects.GetCount(); }
  // The names the object walk (PObjEnumeratorOf) asks for.
  int GetChildObjectCount() const { return m_childObjects.GetCount(); }
  PObject* GetChildObject(int i) const { return m_childObjects[i]; }
  int GetDirtyListIndex() const { return m_dirtyListIndex; }
  int GetWorldBoxDirty() const { return m_worldBoxDirty; }

 protected:
  // Makes or finds the shape of one atomic in slot (object kind 1 only, while the slot is
  // empty), then SetAtomic on it.
  void CreateShapeForAtomic(RwShape* atomic, PShape*& slot);
  // The local position written into the matrix: the stored position, relative to the
  // parent's frame offset when there is a parent object.
  PVec3 LocalPosition() const;
  // The modelling matrix from the quaternion, the local position and the scale.
  void BuildMatrix(bool normalise);
  // Lets go of the frame (released when owned) and binds to frame, owned when owns is set.
  void RebindFrame(RwFrame* frame, int owns);

 private:
  void ReleaseFrame();
  // Whether list's child-object list may hold this object, and the note that it left it.
  bool IsListedIn(const PObject* list) const;
  void Unlisted(const PObject* list);
  bool IsWorldBoxDirty() const;
  PDirtyFlagList* GroupDirtyList();

  int m_ownsFrame = 0;
  PBoundingBox m_worldBox;
  PBoundingBox m_localBox;
  int m_static = 1;
  PShape* m_shape = nullptr;
  PArray<PObject> m_childObjects;
  PObject* m_parentObject = nullptr;
  // The object whose child-object list holds this one, so that listing needs no search; with
  // m_listedMany set it may be in several and the lists are searched.
  PObject* m_listedIn = nullptr;
  RwFrame* m_frame = nullptr;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  PVec3 m_scale{1.0f, 1.0f, 1.0f};
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 m_baseScale{1.0f, 1.0f, 1.0f};
  int m_localBoxFrozen = 0;
  int m_boxAroundPosition = 0;
  int m_visible = 1;
  int m_worldBoxDirty = 1;
  std::int16_t m_dirtyListIndex = -1;
  bool m_listedMany = false;
};
