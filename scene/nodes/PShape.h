#pragma once
#include <cstdint>

#include "core/PArray.h"
#include "engine/PDNode.h"
#include "scene/nodes/PBoundingBox.h"

class PDecalProjector;
class PMaterial;
class PMesh;
class PObject;
class PShape;
class PShapeRenderQueue;
class RpAtomic;
class RpGeometry;

// The face of a render queue that a shape stores per material part. The queues themselves
// live above the scene nodes and derive from it.
class PShapeRenderQueueBase {
 public:
  // The shape queue behind the face; null for the base and for custom queues.
  virtual PShapeRenderQueue* AsShapeRenderQueue() { return nullptr; }
  virtual ~PShapeRenderQueueBase() = default;
  // Does nothing in every queue.
  virtual void Reserved(void* a, void* b) {}
  // Appends the shape to this frame's list; nothing in the base.
  virtual void AddShape(PShape* shape) {}
};

// What a shape asks of the render-queue container of its group: the queue for one material
// part (registering the part), and the withdrawal of one registration. The do-nothing
// default (DefaultRenderQueueContainer) answers no queue.
class IRenderQueueContainer {
 public:
  virtual ~IRenderQueueContainer() = default;
  virtual PShapeRenderQueueBase* GetQueue(PShape* shape, int materialIndex) { return nullptr; }
  virtual void RemoveShape(PShapeRenderQueueBase* queue, PMaterial* material) {}
};

// The container of a group that has none: never null.
IRenderQueueContainer& DefaultRenderQueueContainer();

// Consulted around every material draw of a shape: whether to draw, and that it was drawn.
class IShapeRenderCallback {
 public:
  virtual ~IShapeRenderCallback() = default;
  virtual bool PreRender(PShape* shape) { return true; }
  virtual void PostRender(PShape* shape) {}
};

// The owned object another subsystem may attach to a shape (deleted with it).
class IShapeAttachment {
 public:
  virtual ~IShapeAttachment() = default;
};

// The process-wide render-pass mask that render targets set and shapes match.
void SetRenderPassMask(std::uint32_t mask);
std::uint32_t GetRenderPassMask();

// The renderable node of the scene: one atomic, the engine materials of its geometry's
// materials, one render-queue slot per material, a box in object space and the render
// switches. A shape belongs to one object (its owner) and through it to the owner's group.
// The shape holds a reference to its atomic (as the frame the atomic hangs on does), so a
// copied atomic that hangs on no frame goes with its shape. Main thread only.
//
// Record after the PDNode part: box minimum (3 x float32), box maximum (3 x float32), render
// flags (int32), receive shadows (uint32), render priority (int32).
class PShape : public PDNode {
  PNODE_CLASS(PShape, PDNode)

 public:
  // Render-flag bits; the other bits are render-pass bits.
  static constexpr std::uint32_t kRenderInMirror = 0x4;
  static constexpr std::uint32_t kCastsShadows = 0x8;
  static constexpr std::uint32_t kRenderInWorld = 0x10;
  static constexpr std::uint32_t kCastsShadowsLow = 0x20;
  // The priority alpha is given when switched on without one.
  static constexpr int kDefaultAlphaPriority = 7;
  // Geometry flags reached through the atomic.
  static constexpr std::uint32_t kGeometryPrelit = 0x8;
  static constexpr std::uint32_t kGeometryLit = 0x20;
  static constexpr std::uint32_t kGeometryModulateMaterialColor = 0x40;

  PShape();
  // Deletes the attachment and the materials it created that no group keeps; other
  // materials are not owned.
  ~PShape() override;

  // The PDNode pass, then LeaveRenderQueues.
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // The PDNode dump, then "ParentObject:\n" and the owner's dump, or "parentObject == NULL".
  const char* DumpInto(PString& text) override;
  const char* DumpDetailsInto(PString& text) override;
  // The owner object's parent group (a shape has none of its own).
  PDNode* GetParentGroup() override;

  // The operations shapes add, in slot order.
  virtual PMesh* AsMesh() { return nullptr; }
  virtual PDecalProjector* AsDecalProjector() { return nullptr; }
  virtual void PrepareForCollision() {}
  // Draws one material (see the .cpp); before the first, the named event "shape_render_start"
  // goes to the shape's listeners. A non-null context is a render queue's batch
  // (RpAtomicRenderQueue): every atomic in it is drawn with this shape's material set-up.
  virtual void RenderMaterial(void* pass, int materialIndex, void* context);
  virtual void Render(void* pass);
  virtual void RenderAt(const PMatrix* matrix, void* pass) { Render(pass); }
  virtual void VisibleShapeHook(void* a, void* b) {}
  virtual int IsCustomRendered() { return 0; }
  virtual void SetVisible(int visible);
  virtual void SubmitToRenderQueues();
  virtual void SubmitToFirstRenderQueue();
  virtual void SetAtomic(RpAtomic* atomic);
  virtual int GetMemorySize() { return 4; }
  virtual void SetOwnerObject(PObject* object) { m_ownerObject = object; }
  // Without a target a new shape of the same name; the copy gets the atomic, the render
  // state and a non-empty box.
  virtual PNode* Clone(PNode* target, PDNode* group);
  virtual void CopyRenderStateTo(PShape* target);
  virtual void InitForObject(PObject* object);
  virtual PBoundingBox* GetLocalBoundingBox() { return &m_box; }
  virtual void UpdateBoundingBox();
  virtual void UpdateRenderQueues();

  // Clone with no group.
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }

  // One material per geometry material; its count.
  int CreateMaterials();
  // Every queued slot is withdrawn from the group's container and becomes null.
  void LeaveRenderQueues();
  // Applies the priority saved after initialisation when it differs.
  void RestoreAlphaPriority();
  // Writes "selfEmissive", "decalMesh" and "alphaPriority" into one-integer user-data arrays
  // of the atomic's geometry.
  void WriteUserData();

  int GetModulateMatColor();
  void SetModulateMatColor(int on);
  int GetPrelighted();
  void SetPrelighted(int on);
  int GetNumMorphTargets();
  // Accepted and ignored.
  void SetNumMorphTargets(int count) {}
  void SetDestBlending(int blend);
  int GetDestBlending() const { return m_destBlending; }
  void SetSrcBlending(int blend);
  int GetSrcBlending() const { return m_srcBlending; }
  int GetIsDecalMesh() const { return m_isDecalMesh; }
  void SetIsDecalMesh(int on);
  void SetRenderPriority(int priority);
  int GetRenderPriority() const { return m_renderPriority; }
  void SetAlphaPriority(int priority);
  int GetAlphaPriority() const { return m_alphaPriority; }
  int GetIsSelfEmissive() const { return m_isSelfEmissive; }
  void SetIsSelfEmissive(int on);
  void SetIsAlphaMesh(int on);
  // The flag, or a priority above 0.
  int GetIsAlphaMesh() const { return m_isAlphaMesh != 0 || m_alphaPriority > 0; }
  void SetLighted(int on);
  int GetLighted() const { return m_lighted; }
  int GetCastsShadows() const { return int(m_renderFlags & kCastsShadows); }
  void SetCastsShadows(int on) { SetRenderFlags(kCastsShadows, on); }
  int GetCastsShadowsLow() const { return int(m_renderFlags & kCastsShadowsLow); }
  void SetCastsShadowsLow(int on) { SetRenderFlags(kCastsShadowsLow, on); }
  int GetReceiveShadows() const { return m_receiveShadows; }
  void SetReceiveShadows(int on) { m_receiveShadows = on; }
  int GetRenderInMirror() const { return int(m_renderFlags & kRenderInMirror); }
  void SetRenderInMirror(int on) { SetRenderFlags(kRenderInMirror, on); }
  int GetRenderInWorld() const { return int(m_renderFlags & kRenderInWorld); }
  void SetRenderInWorld(int on) { SetRenderFlags(kRenderInWorld, on); }
  void SetRenderWireframe(int on) { m_renderWireframe = on; }
  int GetRenderWireframe() const { return m_renderWireframe; }
  void SetRenderFlags(std::uint32_t mask, int on);
  std::uint32_t GetRenderFlags() const { return m_renderFlags; }
  // Visible and every bit of the mask set.
  bool IsVisibleWithFlags(std::uint32_t mask) const;
  // Visible and some bit of the mask set (the render-pass mask: drawn in that pass).
  bool HasSurfaceFlags(std::uint32_t mask) const {
    return m_visible != 0 && (m_renderFlags & mask) != 0;
  }
  bool IsRenderedInCurrentPass() const { return IsVisibleWithFlags(GetRenderPassMask()); }
  int GetVisible() const { return m_visible; }

  PArray<PMaterial>* GetMaterialArray() { return &m_materials; }
  PMaterial* GetMainMaterial() const { return m_mainMaterial; }
  void SetMainMaterial(PMaterial* material);
  void* GetMainMaterialPass() const { return m_mainMaterialPass; }
  PArray<PShapeRenderQueueBase>& GetRenderQueues() { return m_renderQueues; }
  RpAtomic* GetAtomic() const { return m_atomic; }
  RpGeometry* GetGeometry() const;
  PObject* GetOwnerObject() const { return m_ownerObject; }
  PBoundingBox& GetBox() { return m_box; }
  void SetRenderCallback(IShapeRenderCallback* callback) { m_renderCallback = callback; }
  IShapeRenderCallback* GetRenderCallback() const { return m_renderCallback; }
  void SetAttachment(IShapeAttachment* attachment);
  IShapeAttachment* GetAttachment() const { return m_attachment; }
  int GetSavedAlphaPriority() const { return m_savedAlphaPriority; }
  // Set on the shapes of a character built by the mesh combiner.
  void SetMerged(int merged) { m_merged = merged; }
  int GetMerged() const { return m_merged; }

 protected:
  // The alpha-priority rule shared by SetAlphaPriority and RestoreAlphaPriority.
  void ApplyAlphaPriority(int priority);
  // The green-shape rule: decal, alpha priority 9 and the main material's threshold 0.
  void ApplyGreenShapeRule();
  // Off the group's visible list of its kind, and back on when visible.
  void RefileVisible();
  IRenderQueueContainer& Container();
  // Every slot filled from the group's container; the materials' queued flags cleared unless
  // exempt.
  void FillRenderQueues();
  // The material rules of initialisation: registration, "UsePhong" and "skyDomeMat".
  void ApplyMaterialShadowRules();
  // The main material's "AlphaThreshold" becomes 0 (queued as changed).
  void ClearMainMaterialThreshold();
  void DeleteCreatedMaterials();
  // Drops the shape's reference to its atomic.
  void ReleaseAtomic();

 private:
  IShapeAttachment* m_attachment = nullptr;
  PArray<PMaterial> m_materials;
  PMaterial* m_mainMaterial = nullptr;
  void* m_mainMaterialPass = nullptr;
  PArray<PShapeRenderQueueBase> m_renderQueues;
  std::int8_t m_alphaPriority = 0;
  int m_savedAlphaPriority = 0;
  int m_srcBlending = 0;
  int m_destBlending = 0;
  RpAtomic* m_atomic = nullptr;
  PBoundingBox m_box;
  int m_renderWireframe = 0;
  int m_isSelfEmissive = 0;
  int m_isAlphaMesh = 0;
  int m_lighted = 1;
  int m_receiveShadows = 1;
  int m_renderPriority = -1;
  IShapeRenderCallback* m_renderCallback = nullptr;
  int m_visible = 1;
  std::uint32_t m_renderFlags = std::uint32_t(-33);
  int m_isDecalMesh = 0;
  int m_merged = 0;
  int m_reserved[2] = {0, 0};
  PObject* m_ownerObject = nullptr;
  // Materials this shape created that no group took: deleted with the shape.
  PArray<PMaterial> m_createdMaterials;
};

// The plain geometry shape.
class PMesh : public PShape {
  PNODE_CLASS(PMesh, PShape)

 public:
  PMesh* AsMesh() override { return this; }
  // Sets the atomic's collision flag, keeping the others.
  void PrepareForCollision() override;
  void SetAtomic(RpAtomic* atomic) override { PShape::SetAtomic(atomic); }
  void FinalCleanup() override { PShape::FinalCleanup(); }
  void VisibleShapeHook(void* a, void* b) override {}
  // Also hangs a frameless atomic on the owner's frame.
  void SetOwnerObject(PObject* object) override;
  // A new mesh when no target is given, then the shape's clone.
  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // The shape's, then the owner's group registers the owner as a shape object.
  void InitForObject(PObject* object) override;
};
