/*
 * Connects the particle workers to the frame loop, the settings and the render queues. The last
 * two reach them through two file-level objects handed out by the provider functions. The on/off
 * switch lives in g_graphics while the threads belong to PParticleWorkers, so code that changes
 * one has to keep the other in step.
 */
#include "gfx/particles/PParticleServices.h"

#include "core/PSystem.h"
#include "engine/PEngineLog.h"
#include "engine/IGraphics.h"
#include "engine/debug/PDebugMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "gfx/queues/PRenderQueueContainer.h"

namespace {

// The emitter updates of the workers' runs go into the debug master's frame statistics.
void CountUpdates() {
  const std::uint32_t updates = PParticleWorkers::TakeUpdateCount();
  if (PDebugMaster* debug = GetDebugMaster()) {
    PDebugMaster::FrameStats& stats = debug->GetFrameStats();
    // Added rather than assigned, since the queues' wait and the frame's wait both end up here.
    stats.emitters = std::uint16_t(stats.emitters + updates);
  }
}

// The render queues wait for the workers before drawing what they wrote.
class QueueWorkers final : public IParticleWorkers {
 public:
  void WaitForWorkers() override {
    PParticleWorkers::Wait();
    CountUpdates();
  }
};

// The settings' switch: stored here, applied to the workers with their current count.
class ParticleGraphics final : public PNullGraphics {
 public:
  int ParticlesMultiThreaded() override { return m_on; }
  // The switch alone, the workers as they are.
  void Store(int on) { m_on = on != 0 ? 1 : 0; }
  void SetParticlesMultiThreaded(int flag) override {
    m_on = flag != 0 ? 1 : 0;
    // A current count of 4 is kept; with 0 on an eight-core machine the default of 7 is used. The
    // leading :: below picks the free function, which this member would otherwise hide.
    const int count = PParticleWorkers::GetWorkerCount();
    ::SetParticlesMultiThreaded(m_on != 0, count > 0 ? count : GetDefaultParticleWorkerCount());
  }

 private:
  int m_on = 1;
};

QueueWorkers g_queueWorkers;
ParticleGraphics g_graphics;

}  // namespace

void SetParticlesMultiThreaded(bool on, int count) {
  const int failed = PParticleWorkers::SetMultiThreaded(on, count);
  if (failed > 0) {
    // The total shown is clamped like the request: asking for 40 reads "of 32", asking for 0 reads
    // "of 1".
    PENGINE_ERROR(
        "Particle workers: %d of %d threads could not be started; their emitters update "
        "on the main thread",
        failed, count < 1 ? 1 : (count > 32 ? 32 : count));
  }
}

int GetParticleWorkerCount() {
  return PParticleWorkers::IsRunning() ? PParticleWorkers::GetWorkerCount() : 0;
}

void RestartParticleWorkers(int count) {
  if (count <= 0) {
    Graphics().SetParticlesMultiThreaded(0);
    return;
  }
  // Stopped first, so the start below sets up the workers with the new count.
  PParticleWorkers::SetMultiThreaded(false, 0);
  ::SetParticlesMultiThreaded(true, count);
  // Store sets the switch alone; SetParticlesMultiThreaded would apply the workers a second time.
  g_graphics.Store(1);
}

int GetDefaultParticleWorkerCount() {
  const int cores = PSystem::GetProcessorCount();
  return cores > 1 ? cores - 1 : 1;
}

void WaitForParticleWorkers() {
  if (Graphics().ParticlesMultiThreaded() != 0) {
    PParticleWorkers::Wait();
  }
  // Outside the test because updates run on the main thread are counted too, whatever the switch
  // says.
  CountUpdates();
}

void KickParticleWorkers() {
  if (Graphics().ParticlesMultiThreaded() != 0) {
    PParticleWorkers::Kick();
  }
}

IParticleWorkers& ParticleWorkersProvider() { return g_queueWorkers; }
IGraphics& GraphicsProvider() { return g_graphics; }

// The switch keeps its value, so ParticlesMultiThreaded may still return 1 afterwards.
void StopParticleWorkers() { PParticleWorkers::SetMultiThreaded(false, 0); }
