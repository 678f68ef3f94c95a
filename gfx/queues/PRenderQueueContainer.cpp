/*
 * Sorts shapes into five queues and draws those queues in a fixed order for scenes, screens and
 * menus. GetQueue picks the queue when a material part registers, shapes are then pushed into it,
 * and one of the combined render methods draws the lists and empties them. Registrations outlive
 * that clearing and end only through RemoveShape.
 */
#include "gfx/queues/PRenderQueueContainer.h"

#include "core/PInstalled.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "render/device/DeviceState.h"

IParticleWorkers& ParticleWorkers() { return PInstalled<IParticleWorkers>::Get(); }
void InstallParticleWorkers(IParticleWorkers* workers) {
  PInstalled<IParticleWorkers>::Install(workers);
}

bool IsParticleEmitter(const PShape* shape) {
  // Looked up at the first call and kept; an id of 0 counts as no such type, so the answer is then
  // false.
  static const int typeId = FindTypeId("PParticleEmitter");
  return typeId != 0 && shape->IsOfType(typeId);
}

PRenderQueueContainer::PRenderQueueContainer() { InstallShapeMaterialScene(); }

PShapeRenderQueueBase* PRenderQueueContainer::GetQueue(PShape* shape, int materialIndex) {
  if (shape->IsCustomRendered() != 0) {
    return &m_custom;
  }
  if (shape->GetIsDecalMesh() != 0) {
    return m_decals.AddShape(shape, materialIndex, shape->GetAlphaPriority());
  }
  if (IsParticleEmitter(shape)) {
    return &m_particles;
  }
  if (shape->GetIsAlphaMesh() != 0) {
    return m_priority.AddShape(shape, materialIndex, shape->GetAlphaPriority());
  }
  return m_default.AddShape(shape, materialIndex, shape->GetRenderPriority());
}

void PRenderQueueContainer::RemoveShape(PShapeRenderQueueBase* face, PMaterial* material) {
  PShapeRenderQueue* queue = face != nullptr ? face->AsShapeRenderQueue() : nullptr;
  if (queue == nullptr) {
    return;
  }
  // Stop at the first queue that reports success: the removal may have deleted the queue, so the
  // pointer must not be used again. Custom and particle queues have no owner and pass through all
  // three calls unchanged.
  if (m_priority.RemoveShape(queue, material)) {
    return;
  }
  if (m_decals.RemoveShape(queue, material)) {
    return;
  }
  m_default.RemoveShape(queue, material);
}

void PRenderQueueContainer::RenderDefault(IRenderQueueCamera* camera) {
  m_default.Render(camera);
  m_default.Clear();
}

void PRenderQueueContainer::RenderDecals(IRenderQueueCamera* camera) {
  m_decals.Render(camera);
  m_decals.Clear();
}

void PRenderQueueContainer::RenderPriority(IRenderQueueCamera* camera) {
  m_priority.Render(camera);
  m_priority.Clear();
}

void PRenderQueueContainer::RenderParticles(IRenderQueueCamera* camera) {
  ParticleWorkers().WaitForWorkers();
  // The list stays filled here, unlike in the three draws above; the combined methods empty it
  // through their final Clear.
  m_particles.Render(camera);
}

void PRenderQueueContainer::Clear() {
  m_priority.Clear();
  m_default.Clear();
  m_decals.Clear();
  m_custom.Clear();
  m_particles.Clear();
}

const char* PRenderQueueContainer::Dump(PString& text) {
  text += "PRenderQueueContainer:";
  text += "Particles:\n";
  m_particles.Dump(text);
  text += "Default:\n";
  m_default.Dump(text);
  m_priority.Dump(text);
  return text.c_str();
}

void PRenderQueueContainer::RenderScene(IRenderQueueCamera* camera) {
  const tagDEVICESTATE& device = g_DeviceState;
  RenderDefault(camera);
  if (device.shadowPass == 0 && device.decals != 0) {
    // Decals are still depth-tested but leave the depth buffer as the default queue wrote it.
    SetDepthWriteCached(0);
    RenderDecals(camera);
    SetDepthWriteCached(1);
  }
  ParticleWorkers().WaitForWorkers();
  RenderPriority(camera);
  if (device.shadowPass == 0) {
    RenderParticles(camera);
  }
  // Also drops what this pass skipped, such as decals and particles in a shadow pass, which would
  // otherwise pile up into the next one.
  Clear();
}

void PRenderQueueContainer::RenderScreens(IRenderQueueCamera* camera) {
  RenderDefault(camera);
  RenderPriority(camera);
  RenderDecals(camera);
  SetDefaultQueueBlend();
  RenderParticles(camera);
  Clear();
}

void PRenderQueueContainer::RenderMenu(IRenderQueueCamera* camera) {
  SetDepthTestCached(0);
  SetDepthWriteCached(0);
  SetDefaultQueueBlend();
  RenderDefault(camera);
  RenderPriority(camera);
  RenderParticles(camera);
  Clear();
}
