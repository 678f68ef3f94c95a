/*
 * Groups shapes so that parts with equal materials can be drawn as one batch. A registration goes
 * down from priority key to lighting kind, to material batch, to the draw list of its geometry,
 * and the caller gets back the PShapeRenderQueue at the bottom. Each frame shapes are pushed into
 * those queues, Render walks the same tree, and Clear empties the shape lists but keeps the tree.
 * RemoveShape undoes one registration and deletes batches that have none left. A custom queue
 * stands apart and draws its shapes at matrices given with them.
 */
#include "gfx/queues/PRenderQueues.h"

#include "gfx/PMaterial.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PGroupCalls.h"

void SetDefaultQueueBlend() {
  SetSrcBlendCode(PMaterial::kBlendSrcAlpha);
  SetDestBlendCode(PMaterial::kBlendInvSrcAlpha);
}

// --- Shape queues ---

void PShapeRenderQueue::Render(IRenderQueueCamera*) {
  for (PShape* shape : m_shapes) {
    shape->Render(PGroupCalls::CharacterCharRef(shape->GetParentGroup()));
  }
}

const char* PShapeRenderQueue::Dump(PString& text) {
  text.AppendFormat("Shapes: Num:%d", m_shapes.GetCount());
  for (PShape* shape : m_shapes) {
    PDNode* group = shape->GetParentGroup();
    text.AppendFormat("\tshp: %s parentGroup: %s\n", shape->GetName(),
                      group != nullptr ? group->GetName() : "");
  }
  return text.c_str();
}

RpAtomic* PShapeRenderQueue::GetAtomic(int index) { return m_shapes[index]->GetAtomic(); }

// --- Atomic queues ---

PAtomicRenderQueue::~PAtomicRenderQueue() {
  for (int i = 0; i < m_drawLists.GetCount(); ++i) {
    delete m_drawLists.GetValueAt(i);
  }
}

PShapeRenderQueue* PAtomicRenderQueue::GetDrawListQueue(RpAtomic* atomic, int materialIndex) {
  // The key stays null when the atomic, its geometry or its morph target is missing, so all such
  // shapes of this batch share one queue. Otherwise shapes that use the same index list of morph
  // target 0 share one.
  const RpIndexList* key = nullptr;
  RpGeometry* geometry = atomic != nullptr ? RpAtomic::GetGeometry(atomic) : nullptr;
  RpMorphTarget* target = geometry != nullptr && geometry->GetMorphTargetCount() > 0
                              ? geometry->GetMorphTarget(0)
                              : nullptr;
  if (target != nullptr) {
    key = target->GetIndexList(materialIndex);
  }
  PShapeRenderQueue* queue = m_drawLists.Get(key);
  if (queue == nullptr) {
    // The owner passed here is how PRenderQueue::RemoveShape later finds the batch from the queue
    // alone.
    queue = new PShapeRenderQueue(this);
    m_drawLists.Set(key, queue);
  }
  return queue;
}

void PAtomicRenderQueue::RemoveDrawListQueue(PShapeRenderQueue* queue) {
  // The queue does not know its key, so it is searched by value; the loop ends at once because
  // RemoveAt shifts the entries.
  for (int i = 0; i < m_drawLists.GetCount(); ++i) {
    if (m_drawLists.GetValueAt(i) == queue) {
      m_drawLists.RemoveAt(i);
      delete queue;
      return;
    }
  }
}

bool PAtomicRenderQueue::RemoveMaterial(PMaterial* material) {
  // The list holds one entry per registration, so a material registered three times must be
  // removed three times before the batch counts as empty.
  m_materials.Remove(material);
  return m_materials.IsEmpty();
}

void PAtomicRenderQueue::Clear() {
  for (int i = 0; i < m_drawLists.GetCount(); ++i) {
    m_drawLists.GetValueAt(i)->Clear();
  }
  m_shapes.Clear();
}

IDrawListInfoRenderQueue* PAtomicRenderQueue::GetDrawList(int index) {
  return m_drawLists.GetValueAt(index);
}

RpAtomic* PAtomicRenderQueue::GetAtomic(int index) { return m_shapes[index]->GetAtomic(); }

PShapeRenderQueue* PAtomicRenderQueue::FirstFilledQueue() const {
  for (int i = 0; i < m_drawLists.GetCount(); ++i) {
    PShapeRenderQueue* queue = m_drawLists.GetValueAt(i);
    if (queue != nullptr && queue->GetShapes().GetCount() > 0) {
      return queue;
    }
  }
  return nullptr;
}

// --- Render queues ---

PRenderQueue::~PRenderQueue() { m_atomicQueues.DeleteAll(); }

PShapeRenderQueue* PRenderQueue::AddShape(PShape* shape, int materialIndex) {
  if (shape->AsMesh() == nullptr) {
    return &m_plain;
  }
  PArray<PMaterial>& materials = *shape->GetMaterialArray();
  // An index outside the array gives a null material, which is registered like any other and
  // matches only a batch whose first material is null too.
  PMaterial* material = materialIndex >= 0 && materialIndex < materials.GetCount()
                            ? materials[materialIndex]
                            : nullptr;
  PAtomicRenderQueue* chosen = nullptr;
  for (PAtomicRenderQueue* queue : m_atomicQueues) {
    if (queue->GetMaterialIndex() != materialIndex) {
      continue;
    }
    PArray<PMaterial>& held = queue->GetMaterials();
    PMaterial* first = held.IsEmpty() ? nullptr : held[0];
    // Comparing with the first entry is enough, since every later material joined by matching it.
    // The pointer test comes first and also covers two nulls.
    if (first == material ||
        (first != nullptr && material != nullptr && first->IsEqual(material))) {
      chosen = queue;
      break;
    }
  }
  if (chosen == nullptr) {
    chosen = new PAtomicRenderQueue(materialIndex);
    m_atomicQueues.Add(chosen);
  }
  chosen->GetMaterials().Add(material);
  PShapeRenderQueue* queue = chosen->GetDrawListQueue(shape->GetAtomic(), materialIndex);
  // One reference per registration, to be matched by one RemoveShape with the same queue and
  // material.
  queue->AddRef();
  return queue;
}

bool PRenderQueue::RemoveShape(PShapeRenderQueue* queue, PMaterial* material) {
  PAtomicRenderQueue* owner = queue != nullptr ? queue->GetOwner() : nullptr;
  // A queue without an owner, or owned by a batch of another PRenderQueue, is refused untouched,
  // so callers can offer it to several render queues in turn.
  if (owner == nullptr || m_atomicQueues.IndexOf(owner) < 0) {
    return false;
  }
  // The last registration must go through RemoveDrawListQueue, which also takes the dictionary
  // entry away; with two or more left, only the count drops.
  if (queue->GetRefCount() <= 1) {
    owner->RemoveDrawListQueue(queue);
  } else {
    queue->Release();
  }
  if (owner->RemoveMaterial(material)) {
    m_atomicQueues.Remove(owner);
    delete owner;
  }
  return true;
}

void PRenderQueue::Render(IRenderQueueCamera* camera) {
  SetDefaultQueueBlend();
  for (PAtomicRenderQueue* queue : m_atomicQueues) {
    PShapeRenderQueue* filled = queue->FirstFilledQueue();
    if (filled != nullptr) {
      // One shape draws for the whole batch: it gets the atomic queue as context, from which all
      // draw lists can be reached. The parameter is a void pointer, so the cast fixes the type the
      // receiver has to cast back to.
      filled->GetShapes()[0]->RenderMaterial(nullptr, queue->GetMaterialIndex(),
                                             static_cast<RpAtomicRenderQueue*>(queue));
    }
  }
  m_plain.Render(camera);
}

void PRenderQueue::Clear() {
  for (PAtomicRenderQueue* queue : m_atomicQueues) {
    queue->Clear();
  }
  m_plain.Clear();
}

bool PRenderQueue::HasShapes() const {
  // A batch counts as soon as it is registered, even if nothing was pushed into it this frame;
  // plain shapes count only while pushed.
  return !m_atomicQueues.IsEmpty() || m_plain.GetShapes().GetCount() > 0;
}

// --- Lighting queues ---

EShapeLighting GetShapeLighting(const PShape& shape) {
  // Self-emissive wins: such a shape is sorted here whatever its lighted flag says.
  if (shape.GetIsSelfEmissive() != 0) {
    return EShapeLighting::kSelfEmissive;
  }
  return shape.GetLighted() == 0 ? EShapeLighting::kUnlit : EShapeLighting::kLit;
}

void BeginShapeLighting(IRenderQueueCamera& camera, EShapeLighting lighting) {
  switch (lighting) {
    case EShapeLighting::kSelfEmissive:
      camera.DisableLights();
      break;
    case EShapeLighting::kUnlit:
      camera.EnableRwWorldLights(false);
      camera.SetAmbientIntensity(0.0f);
      break;
    case EShapeLighting::kLit:
      camera.EnableLights();
      break;
  }
}

void EndShapeLighting(IRenderQueueCamera& camera, EShapeLighting lighting) {
  // Only the unlit set-up is undone. After a self-emissive draw the lights stay off until another
  // call turns them on, so callers must finish with a lit set-up or EnableLights.
  if (lighting == EShapeLighting::kUnlit) {
    camera.SetAmbientIntensity(1.0f);
    camera.EnableRwWorldLights(true);
  }
}

void RenderShapeWithItsLighting(IRenderQueueCamera& camera, PShape& shape, void* pass) {
  const EShapeLighting lighting = GetShapeLighting(shape);
  BeginShapeLighting(camera, lighting);
  shape.Render(pass);
  EndShapeLighting(camera, lighting);
  // Needed after a self-emissive shape, for which EndShapeLighting does nothing.
  camera.EnableLights();
}

PShapeRenderQueue* PLightingRenderQueue::AddShape(PShape* shape, int materialIndex) {
  switch (GetShapeLighting(*shape)) {
    case EShapeLighting::kSelfEmissive:
      return m_selfEmissive.AddShape(shape, materialIndex);
    case EShapeLighting::kUnlit:
      return m_unlit.AddShape(shape, materialIndex);
    case EShapeLighting::kLit:
      break;
  }
  return m_lit.AddShape(shape, materialIndex);
}

void PLightingRenderQueue::Render(IRenderQueueCamera* camera) {
  if (camera == nullptr || !camera->HasWorld()) {
    return;
  }
  // The order matters: lit comes last so that its set-up restores the lights that the
  // self-emissive kind left off. The entries hold references, so the member queues themselves are
  // drawn.
  const struct {
    PRenderQueue& queue;
    EShapeLighting lighting;
  } kinds[] = {{m_selfEmissive, EShapeLighting::kSelfEmissive},
               {m_unlit, EShapeLighting::kUnlit},
               {m_lit, EShapeLighting::kLit}};
  for (const auto& kind : kinds) {
    // The lit kind always sets its lights: the world's lights are on after the queue.
    if (kind.queue.HasShapes() || kind.lighting == EShapeLighting::kLit) {
      BeginShapeLighting(*camera, kind.lighting);
      kind.queue.Render(camera);
      EndShapeLighting(*camera, kind.lighting);
    }
  }
}

bool PLightingRenderQueue::RemoveShape(PShapeRenderQueue* queue, PMaterial* material) {
  // The short circuit matters, as a successful removal may already have deleted the queue.
  return m_lit.RemoveShape(queue, material) || m_selfEmissive.RemoveShape(queue, material) ||
         m_unlit.RemoveShape(queue, material);
}

void PLightingRenderQueue::Clear() {
  m_lit.Clear();
  m_selfEmissive.Clear();
  m_unlit.Clear();
}

bool PLightingRenderQueue::HasShapes() const {
  return m_lit.HasShapes() || m_selfEmissive.HasShapes() || m_unlit.HasShapes();
}

const char* PLightingRenderQueue::Dump(PString& text) {
  text += "LightRenderQueue: ";
  return text.c_str();
}

// --- Priority queues ---

PPriorityRenderQueue::~PPriorityRenderQueue() {
  for (int i = 0; i < m_queues.GetCount(); ++i) {
    delete m_queues.GetValueAt(i);
  }
}

PShapeRenderQueue* PPriorityRenderQueue::AddShape(PShape* shape, int materialIndex, int key) {
  // A key of -1 shares the lighting queue of 128 and is therefore drawn before all lower keys;
  // Find maps it the same way.
  if (key == -1) {
    key = kUnsetKey;
  }
  PLightingRenderQueue* queue = m_queues.Get(key);
  if (queue == nullptr) {
    queue = new PLightingRenderQueue;
    m_queues.Set(key, queue);
  }
  return queue->AddShape(shape, materialIndex);
}

PLightingRenderQueue* PPriorityRenderQueue::Find(int key) const {
  return m_queues.Get(key == -1 ? kUnsetKey : key);
}

void PPriorityRenderQueue::Render(IRenderQueueCamera* camera) {
  if (!HasShapes()) {
    return;
  }
  // Keys are stored ascending, so walking backwards draws the highest first: keys -3, 5 and 128
  // are drawn as 128, 5, -3.
  for (int i = m_queues.GetCount() - 1; i >= 0; --i) {
    m_queues.GetValueAt(i)->Render(camera);
  }
}

bool PPriorityRenderQueue::RemoveShape(PShapeRenderQueue* queue, PMaterial* material) {
  for (int i = 0; i < m_queues.GetCount(); ++i) {
    // A lighting queue whose last shape leaves stays under its key until the destructor, ready for
    // the next registration.
    if (m_queues.GetValueAt(i)->RemoveShape(queue, material)) {
      return true;
    }
  }
  return false;
}

void PPriorityRenderQueue::Clear() {
  for (int i = 0; i < m_queues.GetCount(); ++i) {
    m_queues.GetValueAt(i)->Clear();
  }
}

bool PPriorityRenderQueue::HasShapes() const {
  for (int i = 0; i < m_queues.GetCount(); ++i) {
    if (m_queues.GetValueAt(i)->HasShapes()) {
      return true;
    }
  }
  return false;
}

const char* PPriorityRenderQueue::Dump(PString& text) {
  text += "PriorityRenderQueue:\n";
  for (int i = 0; i < m_queues.GetCount(); ++i) {
    m_queues.GetValueAt(i)->Dump(text);
  }
  return text.c_str();
}

// --- Custom queues ---

PCustomShapeRenderQueue::PCustomShapeRenderQueue(void* owner)
    : m_owner(owner), m_frame(RwFrame::Create()) {}

PCustomShapeRenderQueue::~PCustomShapeRenderQueue() {
  if (m_frame != nullptr) {
    RwFrame::Destroy(m_frame);
  }
}

void PCustomShapeRenderQueue::AddShape(PShape* shape, const PMatrix& matrix) {
  // Shapes and matrices are parallel arrays: entry i of one belongs to entry i of the other, so
  // both must grow and be cleared together.
  m_shapes.Add(shape);
  m_matrices.Add(matrix);
}

void PCustomShapeRenderQueue::Render() {
  for (int i = 0; i < m_shapes.GetCount(); ++i) {
    m_shapes[i]->RenderAt(&m_matrices[i], nullptr);
  }
  for (PCustomShapeRenderQueueObjectInterface* object : m_objects) {
    object->Render();
  }
}

void PCustomShapeRenderQueue::Clear() {
  m_shapes.Clear();
  m_matrices.Clear();
  m_objects.Clear();
}
