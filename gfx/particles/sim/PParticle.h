#pragma once
#include <cstdint>

#include "core/PVector.h"

class PParticleEmitterCore;

// One particle of a level's pool: where it is, how it moves, how long it lives, how it looks.
// Emitters take free particles (no owner) from the pool and give them back by clearing the
// owner; the record is stored by value and copied freely.
struct PParticle {
  PVec3 position{0.0f, 0.0f, 0.0f};
  // Inertia x the emitter's velocity at spawn; added to the position every step.
  PVec3 inheritedVelocity{0.0f, 0.0f, 0.0f};
  // The position before the last move; the spawn point at spawn.
  PVec3 previousPosition{0.0f, 0.0f, 0.0f};
  PVec3 velocity{0.0f, 0.0f, 0.0f};
  // Ribbons: the owner object's x and y axes at spawn.
  PVec3 side{0.0f, 0.0f, 0.0f};
  PVec3 up{0.0f, 0.0f, 0.0f};
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float size = 1.0f;
  float friction = 0.0f;
  float spinSpeed = 0.0f;
  PVec3 rotationAxis{0.0f, 0.0f, 0.0f};
  // Seconds left; below 0 the particle is dead.
  float remainingLife = -1.0f;
  float lifeSpan = 1.0f;
  // 1 - remaining life / life span: 0 at spawn, 1 at death.
  float age = 0.0f;
  float previousAge = 0.0f;
  // Index into the emitter's particle animations; -1 none.
  std::int32_t animationIndex = 0;
  std::uint16_t textureIndex = 0;
  // Multiplier of the size over the life.
  float sizeFactor = 1.0f;
  // The emitter holding the particle; null while it is free in the pool.
  PParticleEmitterCore* owner = nullptr;
  // Starting spin angle, radians.
  float spinPhase = 0.0f;

  // Dead, with its ages back at 0.
  void Kill() {
    remainingLife = -1.0f;
    age = 0.0f;
    previousAge = 0.0f;
  }
  bool IsAlive() const { return remainingLife >= 0.0f; }
  // The size a module draws: size factor x size.
  float DrawnSize() const { return sizeFactor * size; }
};

// A level's particles: one block allocated once, never resized. Free particles have no owner.
class PParticlePool {
 public:
  static constexpr int kSize = 8192;
  static constexpr int kLowMemorySize = 4096;

  PParticlePool() = default;
  ~PParticlePool() { delete[] m_particles; }
  PParticlePool(const PParticlePool&) = delete;
  PParticlePool& operator=(const PParticlePool&) = delete;

  // Makes the block of count default particles; false when it exists already or the count is
  // not positive.
  bool Create(int count);
  bool IsCreated() const { return m_particles != nullptr; }
  int GetCount() const { return m_count; }
  PParticle& operator[](int i) { return m_particles[i]; }
  const PParticle& operator[](int i) const { return m_particles[i]; }
  // The number of particles without an owner.
  int CountFree() const;

 private:
  PParticle* m_particles = nullptr;
  int m_count = 0;
};
