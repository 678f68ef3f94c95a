/*
 * Owns the particle pool of a level and drives the emitters that joined it. Init has to run before
 * any emitter can take a particle, because the pool holds none until then. Each FrameMove advances
 * a serial shared by all masters and passes the time step on to the emitters that are visible. The
 * emitters keep raw pointers into the pool, so the destructor makes the owners let go before the
 * block disappears.
 */
#include "gfx/particles/PParticleMaster.h"

#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/particles/PParticleEmitter.h"
#include "render/device/DeviceState.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(PParticleMaster) {
  static constexpr PClassRow kRows[] = {
      PNodeNameRow(),
      Script::Action<&PParticleMaster::DumpParticles>("DumpParticles"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ParticleMaster",
                                                  .rows = kRows,
                                                  .chain = kChainEnd,
                                                  .listChain = kChainEnd,
                                                  .block = PBlockForm::kNone,
                                                  .scriptChain = kChainUpper};
};
PNODE_DEFINE(PParticleMaster);

PParticleMaster* CreatePParticleMaster(const char* name) {
  return PParticleMaster::CreateNamed(name);
}

PParticleMaster* GetLevelParticleMaster() {
  PLevel* level = GetCurrentLevel();
  PNode* node = level != nullptr ? level->GetLevelParticles() : nullptr;
  // The level hands out a plain PNode, so the type is checked before the cast; a node of another
  // type gives null.
  return node != nullptr && node->IsOfType(PParticleMaster::s_typeId)
             ? static_cast<PParticleMaster*>(node)
             : nullptr;
}

PParticleMaster::~PParticleMaster() {
  SetNodeState(kCleanedUp);
  // The pool member is destroyed after this body, so its particles can still be read here to find
  // their owners.
  for (int i = 0; i < m_pool.GetCount(); ++i) {
    PParticle& particle = m_pool[i];
    if (particle.owner != nullptr) {
      particle.owner->ForgetParticles();
    }
  }
}

void PParticleMaster::Init() {
  if (m_pool.IsCreated()) {
    return;
  }
  // Read once: the pool is never resized, so a later change of the setting has no effect on this
  // master. Without settings the full size is used.
  const bool low = GetSettings() != nullptr && GetSettings()->GetLowMem() != 0;
  m_pool.Create(low ? PParticlePool::kLowMemorySize : PParticlePool::kSize);
  SetNodeState(kInitialized);
}

void PParticleMaster::AddEmitter(PParticleEmitter* emitter) { m_emitters.Add(emitter); }

void PParticleMaster::RemoveEmitter(PParticleEmitter* emitter) { m_emitters.Remove(emitter); }

void PParticleMaster::FrameMove(float dt) {
  // Counted before the early return, so the serial also moves on in frames where no emitter does.
  ++s_frameSerial;
  if ((GetSettings() != nullptr && GetSettings()->GetFreezeEngine() != 0) ||
      g_DeviceState.particles == 0) {
    return;
  }
  for (int i = 0; i < m_emitters.GetCount(); ++i) {
    PParticleEmitter* emitter = m_emitters[i];
    if (emitter->GetVisible() != 0 && emitter->IsShownByCharRef()) {
      emitter->FrameMove(dt);
    }
  }
}

void PParticleMaster::DumpParticles() {
  m_dump = "";
  for (PParticleEmitter* emitter : m_emitters) {
    PObject* charRef = emitter->GetCharRefObject();
    // Both names may be null, and %s needs a real string, so an empty one stands in.
    m_dump.AppendFormat(
        "Emitter: %s, owned by %s,\n\t using %d particles in total\n",
        emitter->GetName() != nullptr ? emitter->GetName() : "",
        charRef != nullptr && charRef->GetName() != nullptr ? charRef->GetName() : "",
        emitter->GetEmitData().ParticleCount);
  }
}
