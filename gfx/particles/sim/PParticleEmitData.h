#pragma once
#include <cstdint>
#include <vector>

#include "core/PRefCount.h"

class PParticleEmitterCore;

// The emission parameters of one or more emitters: counts, speeds, lives, sizes, the four
// colour keys, spin and billboard settings. Shared by reference; it keeps the list of the
// emitters that use it and tells them when it changed, once it is ready. Written on the main
// thread only, while no particle worker runs; read by the emitters' updates.
class PParticleEmitData : public PRefCount {
 public:
  PParticleEmitData() = default;

  std::int32_t ParticleCount = 10;
  float Gravity = 6.0f;
  float Friction = 0.1f;
  float FrictionRandom = 0.1f;
  // While set, spawning leaves the particle's position as it was.
  std::int32_t KeepPosition = 0;
  float Speed = 2.0f;
  float SpeedRandom = 0.1f;
  float LifeSpan = 1.0f;
  float LifeSpanRandom = 0.1f;
  float Size = 1.0f;
  float SizeRandom = 0.1f;
  float EndSizeFactor = 0.0f;
  float Inertia = 0.5f;
  std::int32_t Explode = 0;
  std::int32_t AnimatedTextures = 0;
  float ColorStart[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  float ColorMidA[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  float ColorMidB[4] = {0.0f, 1.0f, 1.0f, 1.0f};
  float ColorEnd[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float ColorMidATime = 0.6f;
  float ColorMidBTime = 0.8f;
  float SpreadFactor = 0.5f;
  std::int32_t ViewAlign = 1;
  std::int32_t Billboard = 1;
  float RotateSpritesSpeed = 0.0f;
  float RotateSpeedRandom = 0.0f;
  float RotateInitial = 0.0f;
  float RotateInitialRandom = 0.0f;
  std::int32_t Axis = 0;
  float ScaleX = 1.0f;
  std::int32_t BillboardType = 0;
  std::int32_t Ready = 0;

  // Appends the emitter (no duplicate check).
  void AddEmitter(PParticleEmitterCore* emitter);
  // The first occurrence goes, the rest closing up; an absent emitter is ignored.
  void RemoveEmitter(PParticleEmitterCore* emitter);
  bool HasEmitter(const PParticleEmitterCore* emitter) const;
  int GetEmitterCount() const { return int(m_emitters.size()); }
  PParticleEmitterCore* GetEmitter(int i) const { return m_emitters[i]; }
  // Once ready: DataHasChanged of every listed emitter, first to last.
  void NotifyEmitters();
  // Ready, then NotifyEmitters.
  void SetReady();
  void ClearReady() { Ready = 0; }
  // The parameters from ParticleCount to Axis into other; ScaleX, BillboardType, Ready and
  // the list stay.
  void CopyTo(PParticleEmitData& other) const;

 private:
  std::vector<PParticleEmitterCore*> m_emitters;
};
