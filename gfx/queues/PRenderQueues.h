#pragma once
#include "core/PArray.h"
#include "core/PDictionary.h"
#include "core/PMatrix.h"
#include "core/PRefCount.h"
#include "core/PString.h"
#include "render/rw/RpAtomicRenderQueue.h"
#include "scene/nodes/PShape.h"

class PAtomicRenderQueue;
struct RpIndexList;
class RwFrame;

// What the queues need of the camera they draw through: the lights of the world it sees.
// The level render hands its camera in through this face.
class IRenderQueueCamera {
 public:
  virtual ~IRenderQueueCamera() = default;
  // Without a world nothing is drawn.
  virtual bool HasWorld() = 0;
  // World lights off, the world's own ambient light on.
  virtual void DisableLights() = 0;
  // World lights on, the world's ambient light off.
  virtual void EnableLights() = 0;
  // Every light of the Rw world on or off.
  virtual void EnableRwWorldLights(bool on) = 0;
  virtual void SetAmbientIntensity(float intensity) = 0;
};

// The shapes pushed into one queue this frame, drawn one by one. Its reference count is the
// number of registrations that share it; a draw-list queue belongs to an atomic queue, the
// plain, custom and particle queues to none.
class PShapeRenderQueue : public PRefCount,
                          public PShapeRenderQueueBase,
                          public IDrawListInfoRenderQueue {
 public:
  explicit PShapeRenderQueue(PAtomicRenderQueue* owner = nullptr) : m_owner(owner) {}
  ~PShapeRenderQueue() override = default;

  PShapeRenderQueue* AsShapeRenderQueue() override { return this; }
  void AddShape(PShape* shape) override { m_shapes.Add(shape); }
  // Each shape in push order through the char ref its character is shown by.
  void Render(IRenderQueueCamera* camera);
  void Clear() { m_shapes.Clear(); }
  // "Shapes: Num:%d" and one "\tshp: %s parentGroup: %s\n" line per shape.
  const char* Dump(PString& text);
  int GetAtomicCount() override { return m_shapes.GetCount(); }
  RpAtomic* GetAtomic(int index) override;

  // The number of registrations that share the queue (its reference count).
  int GetRegistrations() const { return GetRefCount(); }
  PAtomicRenderQueue* GetOwner() const { return m_owner; }
  const PArray<PShape>& GetShapes() const { return m_shapes; }

 private:
  PArray<PShape> m_shapes;
  PAtomicRenderQueue* m_owner;
};

// The shapes of equal materials of one material index: one draw-list shape queue per
// geometry draw list, and the materials, one entry per registration.
class PAtomicRenderQueue : public RpAtomicRenderQueue {
 public:
  explicit PAtomicRenderQueue(int materialIndex) : RpAtomicRenderQueue(materialIndex) {}
  // Deletes its draw-list queues.
  ~PAtomicRenderQueue() override;

  // The queue of draw list materialIndex of the atomic's geometry, made when missing.
  PShapeRenderQueue* GetDrawListQueue(RpAtomic* atomic, int materialIndex);
  // Takes the queue off the dictionary and deletes it.
  void RemoveDrawListQueue(PShapeRenderQueue* queue);
  // The first entry of material; true when the list is then empty.
  bool RemoveMaterial(PMaterial* material);
  void Clear();

  int GetDrawListCount() override { return m_drawLists.GetCount(); }
  IDrawListInfoRenderQueue* GetDrawList(int index) override;
  int GetAtomicCount() override { return m_shapes.GetCount(); }
  RpAtomic* GetAtomic(int index) override;

  PArray<PMaterial>& GetMaterials() { return m_materials; }
  // The first draw-list queue that holds a shape this frame, or null.
  PShapeRenderQueue* FirstFilledQueue() const;
  const PDictionary<const RpIndexList*, PShapeRenderQueue>& GetDrawLists() const {
    return m_drawLists;
  }

 private:
  PArray<PMaterial> m_materials;
  PDictionary<const RpIndexList*, PShapeRenderQueue> m_drawLists;
  PArray<PShape> m_shapes;  // never filled: the back end reads it as empty
};

// Shapes of one lighting kind: batches of equal materials, and the shapes that are not
// meshes.
class PRenderQueue {
 public:
  PRenderQueue() = default;
  virtual ~PRenderQueue();
  PRenderQueue(const PRenderQueue&) = delete;
  PRenderQueue& operator=(const PRenderQueue&) = delete;

  // The plain queue for a shape that is no mesh (nothing registered); else the draw-list
  // queue of the first atomic queue of that index whose first material equals the shape's,
  // one registration more.
  PShapeRenderQueue* AddShape(PShape* shape, int materialIndex);
  virtual bool RemoveShape(PShapeRenderQueue* queue, PMaterial* material);
  void Render(IRenderQueueCamera* camera);
  void Clear();
  // An atomic queue or a plain shape.
  bool HasShapes() const;

  const PArray<PAtomicRenderQueue>& GetAtomicQueues() const { return m_atomicQueues; }
  PShapeRenderQueue& GetPlainQueue() { return m_plain; }

 private:
  PArray<PAtomicRenderQueue> m_atomicQueues;
  PShapeRenderQueue m_plain;
};

// A shape's lighting kind, as the lighting queues sort it: self-emissive, else unlit (not
// lighted), else lit.
enum class EShapeLighting { kSelfEmissive, kUnlit, kLit };
EShapeLighting GetShapeLighting(const PShape& shape);
// The lights of a kind through the camera: self-emissive draws without the world's lights (its
// own ambient light on), unlit without any light, lit under the world's lights. The end of an
// unlit draw gives the world's lights and ambient back.
void BeginShapeLighting(IRenderQueueCamera& camera, EShapeLighting lighting);
void EndShapeLighting(IRenderQueueCamera& camera, EShapeLighting lighting);
// One shape drawn outside the queues under the lights of its kind; the world's lights are on
// after it, as after the queues.
void RenderShapeWithItsLighting(IRenderQueueCamera& camera, PShape& shape, void* pass);

// The three lighting kinds of one priority key.
class PLightingRenderQueue {
 public:
  PLightingRenderQueue() = default;
  virtual ~PLightingRenderQueue() = default;
  PLightingRenderQueue(const PLightingRenderQueue&) = delete;
  PLightingRenderQueue& operator=(const PLightingRenderQueue&) = delete;

  // Self-emissive, else unlit (not lighted), else lit.
  PShapeRenderQueue* AddShape(PShape* shape, int materialIndex);
  // Self-emissive, unlit, then lit, each with its light set-up; nothing without a world.
  void Render(IRenderQueueCamera* camera);
  bool RemoveShape(PShapeRenderQueue* queue, PMaterial* material);
  void Clear();
  bool HasShapes() const;
  const char* Dump(PString& text);

  PRenderQueue& Lit() { return m_lit; }
  PRenderQueue& SelfEmissive() { return m_selfEmissive; }
  PRenderQueue& Unlit() { return m_unlit; }

 private:
  PRenderQueue m_lit;
  PRenderQueue m_selfEmissive;
  PRenderQueue m_unlit;
};

// Lighting queues by a signed key, ascending; drawn from the highest key down.
class PPriorityRenderQueue {
 public:
  // The key a render priority of -1 stands for.
  static constexpr int kUnsetKey = 128;

  PPriorityRenderQueue() = default;
  // Deletes its lighting queues.
  virtual ~PPriorityRenderQueue();
  PPriorityRenderQueue(const PPriorityRenderQueue&) = delete;
  PPriorityRenderQueue& operator=(const PPriorityRenderQueue&) = delete;

  virtual void Render(IRenderQueueCamera* camera);
  PShapeRenderQueue* AddShape(PShape* shape, int materialIndex, int key);
  // The lighting queues in ascending key order; true at the first that held it.
  bool RemoveShape(PShapeRenderQueue* queue, PMaterial* material);
  void Clear();
  bool HasShapes() const;
  const char* Dump(PString& text);

  int GetKeyCount() const { return m_queues.GetCount(); }
  int GetKeyAt(int index) const { return m_queues.GetKeyAt(index); }
  PLightingRenderQueue* GetQueueAt(int index) const { return m_queues.GetValueAt(index); }
  // The lighting queue of key (-1 taken as 128), or null.
  PLightingRenderQueue* Find(int key) const;

 private:
  PDictionary<int, PLightingRenderQueue> m_queues;
};

// The decal queue: keys drawn from the lowest up, each with its own polygon offset, the key
// published as the current decal priority.
class PDecalPriorityRenderQueue : public PPriorityRenderQueue {
 public:
  // Sets the priority step.
  PDecalPriorityRenderQueue();
  void Render(IRenderQueueCamera* camera) override;
  // The polygon offset (factor, units) and the published priority of key k.
  static void OffsetForKey(int key, float* factor, float* units, int* priority);
};

// The polygon-offset step between decal keys.
extern float g_DecalPriorityStep;
// Set on mobile targets together with a near clip of 0.1.
extern int g_DecalNearMode;

// An object a custom shape queue renders after its shapes.
class PCustomShapeRenderQueueObjectInterface {
 public:
  virtual ~PCustomShapeRenderQueueObjectInterface() = default;
  virtual void Render() = 0;
};

// A queue built for one owner that draws its shapes at matrices of its own, then its
// objects. Nothing builds one yet.
class PCustomShapeRenderQueue : public PShapeRenderQueueBase, public PRefCount {
 public:
  explicit PCustomShapeRenderQueue(void* owner);
  ~PCustomShapeRenderQueue() override;

  // A custom queue takes no plain pushes.
  void AddShape(PShape* shape) override {}
  void AddShape(PShape* shape, const PMatrix& matrix);
  void AddObject(PCustomShapeRenderQueueObjectInterface* object) { m_objects.Add(object); }
  // Each shape at its matrix without a char ref, then every object.
  void Render();
  void Clear();

  void* GetOwner() const { return m_owner; }
  int GetShapeCount() const { return m_shapes.GetCount(); }

 private:
  void* m_owner;
  RwFrame* m_frame;
  PArray<PShape> m_shapes;
  PStdArray<PMatrix> m_matrices;
  PArray<PCustomShapeRenderQueueObjectInterface> m_objects;
};

// The capability of a behaviour that builds a custom render queue for a char ref.
class PBuildCustomRenderQueueInterface {
 public:
  virtual ~PBuildCustomRenderQueueInterface() = default;
  virtual int BuildRenderQueue(PCustomShapeRenderQueue* queue, PObject* charRef) { return 1; }
  virtual int IsEnabled(PObject* charRef) { return 1; }
};

// Sets the blend function to source alpha / one minus source alpha through the cache.
void SetDefaultQueueBlend();
