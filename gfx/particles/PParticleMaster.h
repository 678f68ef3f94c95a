#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "engine/PNode.h"
#include "gfx/particles/sim/PParticle.h"

class PParticleEmitter;

// A level's particles: the pool every emitter of the level takes its particles from, and the
// emitters that joined it, which it moves once per frame (each runs at once or goes to a
// particle worker). The level holds one; free-standing ones are made by name. Main thread.
class PParticleMaster : public PNode {
  PNODE_CLASS(PParticleMaster, PNode)

 public:
  PParticleMaster() = default;
  // State 2; every emitter still holding pool particles lets go of them first.
  ~PParticleMaster() override;

  // Once: the pool (4096 particles with the low-memory setting, else 8192), node state 1.
  void Init();
  // Appended (no duplicate check).
  void AddEmitter(PParticleEmitter* emitter);
  // The first occurrence goes, later ones moving down; an absent emitter is ignored.
  void RemoveEmitter(PParticleEmitter* emitter);
  // Nothing while the engine is frozen or the particle display level is 0; otherwise each
  // visible emitter whose character reference (or, outside a character, the emitter itself)
  // is visible is moved.
  void FrameMove(float dt);
  // One "Emitter: ..." text per emitter, each made with its emit data; the texts are kept
  // only until the next dump.
  void DumpParticles();
  const PString& GetLastDump() const { return m_dump; }

  PParticlePool& GetPool() { return m_pool; }
  // Advanced by every master's frame move: what fields shared by several emitters update
  // once per frame by (main thread).
  static std::uint32_t GetFrameSerial() { return s_frameSerial; }
  PBaseArray<PParticleEmitter>& GetEmitters() { return m_emitters; }

 private:
  PParticlePool m_pool;
  PBaseArray<PParticleEmitter> m_emitters;
  PString m_dump;
  static inline std::uint32_t s_frameSerial = 0;
};

PParticleMaster* CreatePParticleMaster(const char* name);
// The current level's master (null without a level).
PParticleMaster* GetLevelParticleMaster();
