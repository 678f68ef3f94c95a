#pragma once
#include "gfx/queues/IParticleWorkers.h"
#include "gfx/queues/PRenderQueues.h"

IParticleWorkers& ParticleWorkers();
// nullptr restores the default.
void InstallParticleWorkers(IParticleWorkers* workers);

// A level's render queues: it sorts the level's shapes once, when each material part enters
// its queues, into the custom, decal, particle, alpha-priority and default queues, and draws
// them each time the scene is rendered through a camera. Per frame only the pushes of the
// visible shapes, the draws and the clearing of the shape lists happen. Main thread only.
class PRenderQueueContainer : public IRenderQueueContainer {
 public:
  PRenderQueueContainer();
  ~PRenderQueueContainer() override = default;
  PRenderQueueContainer(const PRenderQueueContainer&) = delete;
  PRenderQueueContainer& operator=(const PRenderQueueContainer&) = delete;

  // The queue of one material part, tested in this order: drawn as a shape (the custom queue,
  // nothing registered), a decal mesh (the decal queue by alpha priority), a particle emitter
  // (the particles queue), an alpha mesh (the priority queue by alpha priority), else the
  // default queue by render priority.
  PShapeRenderQueueBase* GetQueue(PShape* shape, int materialIndex) override;
  // One registration withdrawn: the priority, decal and default queues are asked in turn.
  void RemoveShape(PShapeRenderQueueBase* queue, PMaterial* material) override;

  // Each draws its queue, then empties that queue's shape lists.
  void RenderDefault(IRenderQueueCamera* camera);
  void RenderDecals(IRenderQueueCamera* camera);
  void RenderPriority(IRenderQueueCamera* camera);
  // After the particle workers are done, each emitter draws itself.
  void RenderParticles(IRenderQueueCamera* camera);
  // Empties every shape list; registrations stay.
  void Clear();
  const char* Dump(PString& text);

  PPriorityRenderQueue& GetPriorityQueue() { return m_priority; }
  PDecalPriorityRenderQueue& GetDecalQueue() { return m_decals; }
  PPriorityRenderQueue& GetDefaultQueue() { return m_default; }
  PShapeRenderQueue& GetCustomQueue() { return m_custom; }
  PShapeRenderQueue& GetParticlesQueue() { return m_particles; }

  // The draw order of one camera's scene render: the default queue; the decals (depth
  // writes off) unless a shadow map is drawn or decals are off; the priority queue after the
  // particle workers; the particles unless a shadow map is drawn. Then the lists are emptied.
  void RenderScene(IRenderQueueCamera* camera);
  // The screen groups' order: default, priority, decals (whatever the decal mode), the
  // default blend, particles; then the lists are emptied.
  void RenderScreens(IRenderQueueCamera* camera);
  // The menu models' order, with depth test and writes off: default, priority, particles.
  void RenderMenu(IRenderQueueCamera* camera);

 private:
  PPriorityRenderQueue m_priority;
  PDecalPriorityRenderQueue m_decals;
  PPriorityRenderQueue m_default;
  PShapeRenderQueue m_custom;
  PShapeRenderQueue m_particles;
};

// Whether the shape is a particle emitter or of a class derived from one.
bool IsParticleEmitter(const PShape* shape);
