#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "gfx/particles/PParticleEmitter.h"
#include "scene/nodes/PObject.h"

// A particle fluid that the physics does not simulate: it keeps its place in levels and
// scripts; every fluid parameter reads 0 and ignores what is set, and its block is zeros.
class PPxFluid : public PParticleEmitter {
  PNODE_CLASS(PPxFluid, PParticleEmitter)

 public:
  // Particle i of its own (empty) array, and the index test (always false without particles).
  const float* GetFluidParticlePosition(int i) const {
    return IsFluidParticle(i) ? &m_positions[3 * i] : nullptr;
  }
  bool IsFluidParticle(int i) const { return i >= 0 && i < m_particleCount; }
  int GetFluidParticleCount() const { return m_particleCount; }

 private:
  float* m_positions = nullptr;
  int m_particleCount = 0;
};

// An emitter that would feed a fluid: its nine parameters are stored, saved and cloned only.
class PPxFluidEmitter : public PObject {
  PNODE_CLASS(PPxFluidEmitter, PObject)

 public:
  PNode* Clone(PNode* target) override;
  // Does nothing: there is no fluid to feed.
  void PostInitOnce(PDNode* group) override {}

  PString m_fluidName;
  int m_type = 0;
  int m_shape = 0;
  float m_particleLifetime = 0.0f;
  int m_maxParticles = 0;
  float m_fluidVelocityMagnitude = 1.0f;
  PVec3 m_randomPosition{0.0f, 0.0f, 0.0f};
  float m_randomAngle = 0.0f;
  float m_constantFlowRate = 100.0f;
};

// A per-level behaviour node without data of its own; it loads and saves without effect.
class PLevelApex : public PBehaviour {
  PNODE_CLASS(PLevelApex, PBehaviour)

 public:
  void InitOnce(PDNode* group) override {}
  void FinalCleanup() override {}
};
