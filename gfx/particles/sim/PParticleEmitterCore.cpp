/*
 * Simulates one emitter: it claims particles from a pool, spawns, ages, moves and colours them,
 * and computes their rotation. ScheduleUpdate is the frame's entry; it captures the view, then
 * queues the emitter for a worker or calls Update at once. Update runs UpdateParticles and then
 * the drawing module. m_play says whether new particles are emitted and m_active whether any are
 * still alive; once both are 0 the particles return to the pool. The parameters sit in a
 * reference-counted record that several emitters may share.
 */
#include "gfx/particles/sim/PParticleEmitterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/PQuat.h"
#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/particles/sim/PParticleWorkers.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

PVec3 Add(const PVec3& a, const PVec3& b) { return PVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
PVec3 Scaled(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }
PVec3 Normalized(const PVec3& v) {
  PVec3 out;
  return Vec3Normalize(out, v);
}

// base + r x base x a draw from -1 to 1.
float Jitter(PParticleRandom& random, float base, float r) {
  // The spread is relative: base 2 with r 0.1 gives 1.8 to 2.2, and a base of 0 stays 0 whatever r
  // is.
  return base + r * base * random.Float(-1.0f, 1.0f);
}

// The keys are read whole before out is written, so out may alias them.
void Lerp4(float out[4], const float a[4], const float b[4], float t) {
  float from[4], to[4];
  std::memcpy(from, a, sizeof from);
  std::memcpy(to, b, sizeof to);
  for (int c = 0; c < 4; ++c) {
    out[c] = from[c] + (to[c] - from[c]) * t;
  }
}

// 1 / span, or 0 for a segment without length.
float InverseSpan(float span) { return span > 0.0f ? 1.0f / span : 0.0f; }

}  // namespace

int PParticleRandom::Int(int min, int max) {
  if (min == max) {
    return min;
  }
  if (min > max) {
    return 0;
  }
  // max itself is never returned: Int(0, 3) gives 0, 1 or 2, which suits array indices. The
  // unsigned arithmetic keeps a range wider than an int from overflowing.
  const std::uint32_t range = std::uint32_t(max) - std::uint32_t(min);
  return int(std::uint32_t(min) + std::uint32_t(Next()) % range);
}

bool PParticlePool::Create(int count) {
  // A second block is refused because emitters hold pointers into the first.
  if (m_particles != nullptr || count <= 0) {
    return false;
  }
  m_particles = new PParticle[std::size_t(count)];
  m_count = count;
  return true;
}

int PParticlePool::CountFree() const {
  int n = 0;
  for (int i = 0; i < m_count; ++i) {
    n += m_particles[i].owner == nullptr;
  }
  return n;
}

PParticleEmitterCore::~PParticleEmitterCore() {
  // Comes first, so that the workers drop this emitter before its particles and record go.
  PParticleWorkers::Forget(this);
  ReleaseParticles();
  if (m_emitData != nullptr) {
    // Done while this emitter's reference still keeps the record alive; Release may be the end of
    // it.
    m_emitData->RemoveEmitter(this);
    PParticleEmitData* data = m_emitData;
    m_emitData = nullptr;
    data->Release();
  }
}

// ---------------------------------------------------------------------------------------
// Emit data and counts

void PParticleEmitterCore::CreateEmitData() { SetEmitData(new PParticleEmitData); }

void PParticleEmitterCore::SetEmitData(PParticleEmitData* data) {
  m_colourStep = ColourStep{};  // its keys came from the old record
  // Membership carries over: an emitter that was not listed with the old record is not listed with
  // the new one either.
  const bool listed = m_emitData != nullptr && m_emitData->HasEmitter(this);
  if (listed) {
    m_emitData->RemoveEmitter(this);
  }
  // Setting the same record again leaves its count alone. Otherwise the new one is referenced
  // before the old one is released.
  if (data != m_emitData) {
    if (data != nullptr) {
      data->AddRef();
    }
    PParticleEmitData* old = m_emitData;
    m_emitData = data;
    if (old != nullptr) {
      old->Release();
    }
  }
  if (listed && m_emitData != nullptr) {
    m_emitData->AddEmitter(this);
  }
}

void PParticleEmitterCore::UpdateEmitRate() {
  PParticleEmitData& data = GetEmitData();
  if (data.LifeSpan > 0.0f) {
    // The rate that keeps ParticleCount alive in a steady state: 10 particles living 2 seconds
    // need 5 per second. A life span of 0 or less leaves the previous rate in place.
    m_emissionRate = float(data.ParticleCount) / data.LifeSpan;
  }
}

void PParticleEmitterCore::SetParticleCount(int count) {
  if (m_particleType == kTypeObject) {
    return;
  }
  // Held to what one emitter can hold, so no count asks the pool for more.
  GetEmitData().ParticleCount = std::clamp(count, 1, kMaxParticles);
  GetEmitData().NotifyEmitters();
  // Needed although DataHasChanged does the same, because the notification does nothing while the
  // record is not ready or this emitter is not listed.
  UpdateEmitRate();
}

void PParticleEmitterCore::SetLifeSpan(float seconds) {
  GetEmitData().LifeSpan = seconds;
  // Other emitters sharing the record keep their old rate until they are notified.
  UpdateEmitRate();
}

void PParticleEmitterCore::SetParticleType(int type) {
  if (type >= kTypeNone && type <= kTypeStick) {
    m_particleType = type;
  }
}

void PParticleEmitterCore::DataHasChanged() {
  PParticleEmitData& data = GetEmitData();
  // Compares the wanted count with the particles held. Letting go of them all is enough, since
  // AcquireFrom fills an empty list with the new count at the next update.
  if (data.ParticleCount != int(m_particles.size())) {
    data.ParticleCount = std::clamp(data.ParticleCount, 1, kMaxParticles);
    ReleaseParticles();
    OnParticlesChanged();
  }
  UpdateEmitRate();
}

// ---------------------------------------------------------------------------------------
// Particles from the pool

void PParticleEmitterCore::ReserveParticles(int count) {
  m_particles.reserve(std::size_t(std::clamp(count, 0, kMaxParticles)));
}

void PParticleEmitterCore::AcquireParticles() {
  if (m_pool != nullptr) {
    AcquireFrom(*m_pool);
  }
}

void PParticleEmitterCore::AcquireFrom(PParticlePool& pool) {
  // Works on an empty list alone, so an emitter that got 30 of 100 from a crowded pool is not
  // topped up until it has released them.
  if (!m_particles.empty()) {
    return;
  }
  const int wanted = GetEmitData().ParticleCount;
  for (int i = 0; i < pool.GetCount(); ++i) {
    PParticle& particle = pool[i];
    if (particle.owner != nullptr) {
      continue;
    }
    // Setting the owner is what claims the particle; no other emitter will take it until the owner
    // is null again.
    particle.owner = this;
    // The size before the push is the index the particle is about to get, the same one later steps
    // pass for it.
    ResetParticle(particle, int(m_particles.size()));
    m_particles.push_back(&particle);
    if (int(m_particles.size()) >= wanted || int(m_particles.size()) >= kMaxParticles) {
      break;
    }
  }
  OnParticlesChanged();
}

void PParticleEmitterCore::ReleaseParticles() {
  for (PParticle* particle : m_particles) {
    // Only the claim is dropped. The remaining fields stay stale until the next AcquireFrom resets
    // them.
    particle->owner = nullptr;
  }
  m_particles.clear();
}

// Unlike ReleaseParticles this keeps the claim on the particles, so they can be spawned again
// without a search of the pool.
void PParticleEmitterCore::KillParticles() {
  for (std::size_t i = 0; i < m_particles.size(); ++i) {
    ResetParticle(*m_particles[i], int(i));
  }
  m_active = 0;
}

// ---------------------------------------------------------------------------------------
// Play, position and scheduling

void PParticleEmitterCore::UpdateEmitterPosition() {
  // A source particle wins over the owner for the position, while the axis still comes from the
  // owner. With neither, both keep their last values.
  if (m_sourceParticle != nullptr) {
    m_position = m_sourceParticle->position;
  } else if (m_view.hasOwner) {
    m_position = m_view.ownerMatrix.GetPos();
  }
  if (m_view.hasOwner) {
    m_emissionAxis = m_view.ownerMatrix.GetUp();
  }
}

void PParticleEmitterCore::RestartEmission() {
  UpdateEmitterPosition();
  m_time = 0.0f;
  // Makes the next StepVelocity start from here; otherwise a jump since the last run would be
  // inherited by the new particles as speed.
  m_previousPosition = m_position;
  // An explosion spawns its whole set here, because UpdateParticles does not respawn the dead
  // particles of an exploding emitter.
  if (GetEmitData().Explode != 0) {
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
      InitParticle(*m_particles[i], int(i));
    }
  }
}

void PParticleEmitterCore::SetPlay(int on) {
  if (on == m_play) {
    return;
  }
  m_play = on;
  // Switching off just stops emission; living particles go on in Update until the last one has
  // died.
  if (on == 0) {
    return;
  }
  // Has to come before RestartEmission, whose explosion loop runs over the acquired particles.
  AcquireParticles();
  if (IsInitialised()) {
    // UpdateEmitterPosition reads the captured view, so the view is refreshed first.
    CaptureFrameView();
    RestartEmission();
  }
}

void PParticleEmitterCore::SetTriggerExplosion(int on) {
  if (on == m_triggerExplosion) {
    return;
  }
  m_triggerExplosion = on;
  if (on != 0 && GetEmitData().Explode != 0) {
    // Cleared so that SetPlay sees a change and restarts an emitter that is already playing.
    m_play = 0;
    SetPlay(1);
  }
}

bool PParticleEmitterCore::MustUpdateOnMainThread() {
  // An emitter without particles would search the shared pool during Update, and AcquireFrom takes
  // no lock.
  return m_particles.empty() || m_particleType == kTypeObject || HasChildEmitterSets() ||
         GetAnimationCount() > 0;
}

void PParticleEmitterCore::ScheduleUpdate(float dt) {
  CaptureFrameView();
  PrepareStep(dt);
  // The record exists before a worker reads it.
  GetEmitData();
  if (!PParticleWorkers::IsRunning() || MustUpdateOnMainThread()) {
    Update(dt);
    return;
  }
  // Queue is given the emitter alone, so the step is stored on it beforehand. If Queue refuses,
  // the update runs here instead.
  m_queuedStep = dt;
  if (!PParticleWorkers::Queue(this)) {
    Update(dt);
  }
}

void PParticleEmitterCore::Update(float dt) {
  // A stopped emitter passes as long as m_active is set; the first update after its last particle
  // died returns the particles to the pool.
  if (IsInitialised() && (m_active != 0 || m_play != 0)) {
    PParticleWorkers::CountUpdate();
    AcquireParticles();
    UpdateEmitterPosition();
    UpdateParticles(dt);
    if (IsRenderable() || m_particleType == kTypeObject) {
      UpdateModule(dt);
    }
  } else {
    ReleaseParticles();
  }
  if (!m_particles.empty()) {
    UpdateChildEmitterSets();
  }
}

// ---------------------------------------------------------------------------------------
// The step

PVec3 PParticleEmitterCore::StepVelocity(float dt) const {
  // Written as a negation so that a NaN step is caught along with 0 and negative ones.
  if (!(dt > 0.0f)) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  return PVec3{(m_position.x - m_previousPosition.x) / dt,
               (m_position.y - m_previousPosition.y) / dt,
               (m_position.z - m_previousPosition.z) / dt};
}

void PParticleEmitterCore::SpawnInStep(PParticle& particle, int index, const PVec3& velocity,
                                       bool inherit) {
  InitParticle(particle, index);
  if (inherit) {
    // Without inherit the particle keeps its former value, since InitParticle does not touch this
    // field.
    particle.inheritedVelocity = Scaled(velocity, GetEmitData().Inertia);
  }
}

void PParticleEmitterCore::UpdateParticles(float dt) {
  m_time += dt;
  if (m_view.displayLevel == 0) {
    return;
  }
  PParticleEmitData& data = GetEmitData();
  int spawn = 0;
  if (m_play != 0) {
    const float rate = m_emissionRate > 0.0f ? m_emissionRate : 0.0f;
    // Fractions are carried between steps: at 25 per second and a step of 0.05, 1.25 are owed, so
    // 1 spawns and 0.25 stays. The next step owes 1.5 and again spawns 1.
    float owed = dt * rate + m_carry;
    if (!(owed >= 0.0f)) {
      owed = 0.0f;
    }
    const float whole = std::floor(owed);
    m_carry = owed - whole;
    // Compared as a float first, because converting a value beyond the int range is undefined.
    spawn = whole < float(kMaxParticles) ? int(whole) : kMaxParticles;
  } else {
    m_carry = 0.0f;
  }
  // What the cap cuts off is dropped; m_carry holds just the fraction.
  if (m_maxPerStep > 0 && spawn > m_maxPerStep) {
    spawn = m_maxPerStep;
  }
  const PVec3 velocity = StepVelocity(dt);
  if (m_active == 0 && spawn == 0) {
    return;
  }
  // Rebuilt by the loop: a spawn or a particle that is still alive sets it again.
  m_active = 0;
  if (m_colorAnimation != 0) {
    // Prepared once per step and then only read by AnimateParticleColor. Mid times of 0.6 and 0.8
    // give inverse spans of about 1.67, 5 and 5.
    ColourStep& keys = m_colourStep;
    keys.midA = data.ColorMidATime;
    keys.midB = data.ColorMidBTime;
    keys.inverseSpan[0] = InverseSpan(keys.midA);
    keys.inverseSpan[1] = InverseSpan(keys.midB - keys.midA);
    keys.inverseSpan[2] = InverseSpan(1.0f - keys.midB);
    keys.start[0] = 0.0f;
    keys.start[1] = keys.midA;
    keys.start[2] = keys.midB;
    const float* const colours[4] = {data.ColorStart, data.ColorMidA, data.ColorMidB,
                                     data.ColorEnd};
    for (int k = 0; k < 4; ++k) {
      std::memcpy(keys.keys[k], colours[k], sizeof keys.keys[k]);
    }
    keys.ready = true;
  }
  const bool plain = IsPlainEmitter();
  const int animations = GetAnimationCount();
  for (std::size_t i = 0; i < m_particles.size(); ++i) {
    PParticle& particle = *m_particles[i];
    const int index = int(i);
    bool newborn = false;
    if (!IsParticleActive(particle, index)) {
      // The lowest free indices are filled first. Spawns left over when no dead particle remains
      // are lost.
      if (spawn > 0) {
        SpawnInStep(particle, index, velocity, true);
        --spawn;
        StopChildEmitters(index);
        newborn = true;
      } else {
        ResetParticle(particle, index);
      }
    } else if (particle.remainingLife < 0.0f && data.Explode == 0 && spawn > 0) {
      SpawnInStep(particle, index, velocity, false);
      --spawn;
      newborn = true;
    }
    // A newborn of a plain emitter sits out this step and stays at its spawn point; InitParticle
    // has already set m_active for it.
    if (particle.remainingLife < 0.0f || (newborn && plain)) {
      continue;
    }
    m_active = 1;
    AgeParticle(particle, index, dt);
    particle.previousAge = particle.age;
    // With a life span of 2 and 0.5 left the age is 0.75. A life span of 0 or less counts as fully
    // aged and avoids the division.
    particle.age =
        particle.lifeSpan > 0.0f ? 1.0f - particle.remainingLife / particle.lifeSpan : 1.0f;
    // Saved before MoveParticle overwrites the position.
    const PVec3 remembered = particle.position;
    // Runs from 1 at birth to EndSizeFactor at death: an end factor of 3 gives 2 at half the life.
    particle.sizeFactor = (data.EndSizeFactor - 1.0f) * particle.age + 1.0f;
    MoveParticle(particle, index, dt);
    particle.previousPosition = remembered;
    AnimateParticleColor(particle, index, dt);
    PParticleAnimationValues values;
    if (particle.animationIndex >= 0 && particle.animationIndex < animations &&
        ApplyAnimation(particle.animationIndex, particle, values)) {
      particle.sizeFactor *= values.size;
      if (data.AnimatedTextures != 0) {
        int texture = int(std::uint16_t(values.textureIndex));
        // Held to the existing textures: index 9 of 4 becomes 3. With no textures the -1 is raised
        // to 0 below.
        if (texture >= m_textureCount) {
          texture = m_textureCount - 1;
        }
        particle.textureIndex = std::uint16_t(std::max(texture, 0));
      }
      // The factor applies once to this step's colour: the key colour, or the start colour
      // without colour animation.
      const float* base = m_colorAnimation != 0 ? particle.colour : data.ColorStart;
      for (int c = 0; c < 4; ++c) {
        particle.colour[c] = values.colour[c] * base[c];
      }
    }
  }
  // The explosion has burnt out. With m_play at 0 the next Update frees the particles, and a later
  // SetPlay(1) counts as a change.
  if (m_active == 0 && data.Explode != 0) {
    m_play = 0;
  }
  m_previousPosition = m_position;
}

bool PParticleEmitterCore::IsParticleActive(const PParticle& particle, int index) {
  // Dead particles of an explosion still count as active, which keeps the spawn branch from
  // reviving them one by one.
  return particle.remainingLife >= 0.0f || GetEmitData().Explode != 0;
}

void PParticleEmitterCore::InitParticle(PParticle& particle, int index) {
  m_active = 1;
  PParticleEmitData& data = GetEmitData();
  PParticleRandom& random = m_random;
  particle.friction = Jitter(random, data.Friction, data.FrictionRandom);
  const float base = m_sourceParticle != nullptr && m_particleType == kTypeStripe
                         ? m_sourceParticle->size
                         : data.Size;
  particle.size = Jitter(random, base, data.SizeRandom);
  particle.sizeFactor = 1.0f;
  particle.spinSpeed = Jitter(random, data.RotateSpritesSpeed, data.RotateSpeedRandom);
  // The factor in brackets runs from 0 to 2, so a value of 0.25 gives a start angle between 0 and
  // half a turn.
  particle.spinPhase = data.RotateInitialRandom > 0.0f
                           ? kTwoPi * data.RotateInitialRandom * (1.0f + random.Float(-1.0f, 1.0f))
                           : 0.0f;
  particle.lifeSpan = Jitter(random, data.LifeSpan, data.LifeSpanRandom);
  particle.remainingLife = particle.lifeSpan;
  const int animations = GetAnimationCount();
  // The upper bound is excluded, so the index is valid; -1 makes UpdateParticles skip the
  // animation.
  particle.animationIndex = animations > 0 ? random.Int(0, animations) : -1;
  for (int c = 0; c < 4; ++c) {
    particle.colour[c] = data.ColorStart[c];
  }
  if (m_textureCount > 0) {
    particle.textureIndex = std::uint16_t(random.Int(0, m_textureCount));
  }

  const PParticleFrameView& view = m_view;
  if (HasEmitterCurve()) {
    const PVec3 point = SampleEmitterCurve(random.Float(0.0f, 1.0f));
    particle.position = point;
    particle.previousPosition = point;
    PVec3 offset;
    Vec3Sub(offset, point, m_position);
    // Particles born on a curve leave it pointing away from the emitter's position. A point
    // exactly there has no direction, so the x axis is used.
    m_emissionAxis =
        Vec3LengthSquared(offset) > 0.0f ? Normalized(offset) : PVec3{1.0f, 0.0f, 0.0f};
  } else {
    particle.previousPosition = m_position;
    if (m_emitterType == 3 && view.hasOwner && view.hasOwnerBox) {
      const PVec3& lo = view.ownerBoxMin;
      const PVec3& hi = view.ownerBoxMax;
      const float r = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z);
      const PVec3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
      PVec3 point{0.0f, 0.0f, 0.0f};
      bool inside = false;
      // Up to three draws look for a point inside the circle of radius r, half the longer
      // horizontal side. For a 4 by 2 box r is 2, so the corner offset (2, 1) fails with 5 against
      // 4.
      for (int attempt = 0; attempt < 3 && !inside; ++attempt) {
        point.x = random.Float(lo.x, hi.x) - centre.x;
        point.z = random.Float(lo.z, hi.z) - centre.z;
        point.y = 0.0f;
        inside = Vec3LengthSquared(point) <= r * r;
      }
      if (!inside) {
        point = Scaled(Normalized(point), random.Float(0.0f, r * r));
      }
      Vec3TransformPoint(particle.previousPosition, point, view.ownerMatrix);
    } else if (m_emitterType == 4) {
      // Each spawn picks a new horizontal direction and stores it as the axis, which the cone
      // below then spreads.
      const float angle = random.Float(0.0f, kTwoPi);
      const PVec3 ring{std::cos(angle), 0.0f, std::sin(angle)};
      if (view.hasOwner) {
        Vec3TransformVector(m_emissionAxis, ring, view.ownerMatrix);
      } else {
        m_emissionAxis = ring;
      }
    }
    // The position is kept on request, but previousPosition has moved to the new spawn point
    // either way.
    if (data.KeepPosition == 0) {
      particle.position = particle.previousPosition;
    }
  }

  PVec3 direction = m_emissionAxis;
  const bool cone = (m_particleType == kTypeSprite &&
                     (m_emitterType == 0 || m_emitterType == 3 || m_emitterType == 4)) ||
                    (m_particleType == kTypeStripe && data.Explode != 0);
  if (m_particleType == kTypeObject) {
    // Object particles leave along the axis itself.
  } else if (cone) {
    m_emissionAxis = Normalized(m_emissionAxis);
    const PVec3& axis = m_emissionAxis;
    PVec3 u;
    // The helper vector must not be parallel to the axis, or the cross product vanishes. A steep
    // axis such as (0, 1, 0) is therefore crossed with x, a flatter one with y.
    if (std::fabs(axis.y) >= 0.5f) {
      Vec3Cross(u, PVec3{1.0f, 0.0f, 0.0f}, axis);
    } else {
      Vec3Cross(u, PVec3{0.0f, 1.0f, 0.0f}, axis);
    }
    PVec3 v;
    Vec3Cross(v, u, axis);
    u = Normalized(u);
    v = Normalized(v);
    // Two independent offsets across the axis: a SpreadFactor of 0.5 tilts the direction by at
    // most about 35 degrees, when both are at their limit.
    const float a = random.Float(-data.SpreadFactor, data.SpreadFactor);
    const float b = random.Float(-data.SpreadFactor, data.SpreadFactor);
    direction = Add(Add(axis, Scaled(v, a)), Scaled(u, b));
  } else if (m_emitterType == 1) {
    const float x = random.Float(-1.0f, 1.0f);
    const float y = random.Float(-1.0f, 1.0f);
    const float z = random.Float(-1.0f, 1.0f);
    direction = Normalized(PVec3{x, y, z});
  }
  // Normalised again, so the spread alters the direction but not the speed.
  particle.velocity = Scaled(Normalized(direction), Jitter(random, data.Speed, data.SpeedRandom));

  if (m_particleType == kTypeStripe && view.hasOwner) {
    Vec3TransformVector(particle.up, PVec3{0.0f, 1.0f, 0.0f}, view.ownerMatrix);
    Vec3TransformVector(particle.side, PVec3{1.0f, 0.0f, 0.0f}, view.ownerMatrix);
  }
  if (data.Axis == 5) {
    const float x = random.Float(-1.0f, 1.0f);
    const float y = random.Float(-1.0f, 1.0f);
    const float z = random.Float(-1.0f, 1.0f);
    particle.rotationAxis = Normalized(PVec3{x, y, z});
  }
}

void PParticleEmitterCore::MoveParticle(PParticle& particle, int index, float dt) {
  PParticleEmitData& data = GetEmitData();
  // Ribbon particles stay where they were spawned unless the emitter explodes.
  if (m_particleType == kTypeStripe && data.Explode == 0) {
    return;
  }
  // The inherited part is applied by itself, so gravity and friction never slow or bend it.
  particle.position = Add(particle.position, Scaled(particle.inheritedVelocity, dt));
  // Velocity is changed before it is applied to the position below, so this step's gravity already
  // counts in this step's move.
  particle.velocity.y -= dt * data.Gravity;
  if (data.Friction > 0.0f) {
    // A friction of 1 or more stops the particle's own velocity (no power of a negative base).
    // The scale is the same for every particle of a step.
    if (dt != m_frictionStep || data.Friction != m_frictionValue) {
      m_frictionStep = dt;
      m_frictionValue = data.Friction;
      // The exponent makes the loss independent of the frame rate: friction 0.1 leaves 0.9 after
      // one step of 0.05, and 0.81 after either two of them or one of 0.1.
      m_frictionScale = std::pow(std::max(1.0f - data.Friction, 0.0f), dt * 20.0f);
    }
    particle.velocity = Scaled(particle.velocity, m_frictionScale);
  }
  ApplyField(particle, dt);
  particle.position = Add(particle.position, Scaled(particle.velocity, dt));
}

void PParticleEmitterCore::AnimateParticleColor(PParticle& particle, int index, float dt) {
  const ColourStep& keys = m_colourStep;
  // After SetEmitData the keys are not ready until UpdateParticles has copied them from the new
  // record.
  if (m_colorAnimation == 0 || !keys.ready) {
    return;
  }
  const float t = particle.age;
  // Before midA segment 0, else before midB 1, else 2; as arithmetic, since ages spread over
  // the segments and a branch on them is mispredicted.
  const int pastA = !(t < keys.midA);
  const int pastB = !(t < keys.midB);
  // Mid times of 0.6 and 0.8 put age 0.3 in segment 0, 0.7 in 1 and 0.9 in 2. At 0.7 the fraction
  // is 0.1 x 5, halfway between the two middle colours.
  const int segment = pastA * (1 + pastB);
  const float scale = keys.inverseSpan[segment];
  // A segment without length ends at once.
  const float fraction = scale > 0.0f ? (t - keys.start[segment]) * scale : 1.0f;
  Lerp4(particle.colour, keys.keys[segment], keys.keys[segment + 1], fraction);
}

bool PParticleEmitterCore::UsesPerParticleRotation() {
  const PParticleEmitData& data = GetEmitData();
  // Random spin speeds or a per-particle axis turn particles of the same age differently.
  return data.RotateSpeedRandom != 0.0f || data.Axis == 5;
}

void PParticleEmitterCore::ComputeParticleRotation(float phase, PMatrix& out,
                                                   const PParticle* particle) {
  const PParticleEmitData& data = GetEmitData();
  const PParticleFrameView& view = m_view;
  const bool rotating = data.RotateSpritesSpeed != 0.0f || data.RotateSpeedRandom != 0.0f ||
                        data.RotateInitial != 0.0f || data.RotateInitialRandom != 0.0f;
  MatrixIdentity(out);
  if (!rotating && data.Axis == 4) {
    if (view.hasOwner) {
      out = view.ownerMatrix;
      // The result is a pure orientation, so the owner's translation is removed.
      out.m[12] = out.m[13] = out.m[14] = 0.0f;
    }
  } else if (rotating || data.Axis != 0) {
    // RotateInitial and phase are in whole turns: 0.25 in total is a quarter turn, about 1.57
    // radians.
    const float angle = (data.RotateInitial + phase) * kTwoPi;
    PVec3 axis{0.0f, 0.0f, 0.0f};
    bool turn = true;
    switch (data.Axis) {
      case 1:
        axis = PVec3{1.0f, 0.0f, 0.0f};
        break;
      case 2:
        axis = PVec3{0.0f, 1.0f, 0.0f};
        break;
      case 3:
        axis = PVec3{0.0f, 0.0f, 1.0f};
        break;
      case 4:
        axis = view.hasOwner
                   ? PVec3{view.ownerMatrix.m[0], view.ownerMatrix.m[1], view.ownerMatrix.m[2]}
                   : PVec3{1.0f, 0.0f, 0.0f};
        break;
      case 5:
        axis = particle != nullptr ? particle->rotationAxis : PVec3{1.0f, 0.0f, 0.0f};
        break;
      default:
        // Axis 0 or an unknown value leaves the identity, even when a spin is set.
        turn = false;
        break;
    }
    if (turn) {
      PQuat q;
      QuatFromAxisAngle(q, axis, angle);
      QuatToMatrix(q, out);
    }
  }
  if (data.ScaleX != 1.0f) {
    PMatrix scale;
    MatrixIdentity(scale);
    scale.m[0] = data.ScaleX;
    // The local x axis is stretched before the rotation.
    MatrixMultiply4x4(out, scale, out);
  }
  if (data.Billboard != 0 && data.BillboardType == 1 && view.hasCamera) {
    const PVec3& at = particle != nullptr ? particle->position : m_position;
    const PVec3 d =
        Normalized(PVec3{view.cameraPosition.x - at.x, 0.0f, view.cameraPosition.z - at.z});
    PMatrix facing;
    MatrixIdentity(facing);
    MatrixFromAtVector(facing, d);
    // Multiplied in last, so the sprite is spun and stretched in its own frame before it is turned
    // to the camera.
    MatrixMultiply4x4(facing, out, out);
  }
}
