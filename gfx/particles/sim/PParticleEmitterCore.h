#pragma once
#include <cstdint>
#include <vector>

#include "core/PMatrix.h"
#include "core/PVector.h"
#include "gfx/particles/sim/PParticle.h"

class PParticleEmitData;
class PParticlePool;

// A stream of pseudo-random numbers of one emitter: the engine generator's step on a seed of
// its own, so emitters updating on different threads draw independently and a seed gives the
// same particles whichever thread runs the emitter.
class PParticleRandom {
 public:
  void Seed(std::uint32_t seed) { m_seed = seed; }
  std::uint32_t GetSeed() const { return m_seed; }
  // seed = seed * 1103515245 + 12345; bits 16-30.
  int Next() {
    m_seed = m_seed * 1103515245u + 12345u;
    return int((m_seed >> 16) & 0x7FFFu);
  }
  // min + Next mod (max - min), max excluded; min when equal; 0 when min > max.
  int Int(int min, int max);
  // One of 10,000 evenly spaced values from min up to, not including, max.
  float Float(float min, float max) { return min + float(Next() % 10000) * 0.0001f * (max - min); }

 private:
  std::uint32_t m_seed = 1;
};

// What an emitter's update reads of the scene, captured on the main thread before the update
// is run or queued, so an update on a particle worker never reads nodes the main thread may
// change meanwhile.
struct PParticleFrameView {
  bool hasOwner = false;
  PMatrix ownerMatrix{};  // the owner object's world matrix
  float ownerScaleX = 1.0f;
  bool ownerVisible = true;
  bool hasOwnerBox = false;
  PVec3 ownerBoxMin{0.0f, 0.0f, 0.0f};
  PVec3 ownerBoxMax{0.0f, 0.0f, 0.0f};
  bool hasCamera = false;
  PVec3 cameraPosition{0.0f, 0.0f, 0.0f};
  PMatrix cameraMatrix{};  // the current camera object's world matrix
  // The render device's particle display level 0-3 (0: no simulation, no drawing).
  int displayLevel = 3;
};

// The values a particle animation gives a particle in one step.
struct PParticleAnimationValues {
  float size = 1.0f;
  int textureIndex = 0;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The simulation of one emitter: the particles it holds from its level's pool, how many it
// spawns per step, how it spawns, moves, ages and colours them, and the rotation its modules
// draw them with. The scene's emitter node derives from it and answers the hooks; derived
// emitters may replace single steps. Update may run on a particle worker: it then touches
// only this object, its particles and its frame view.
class PParticleEmitterCore {
 public:
  static constexpr int kTypeNone = 0;
  static constexpr int kTypeSprite = 1;
  static constexpr int kTypeObject = 2;
  static constexpr int kTypeStripe = 3;
  static constexpr int kTypeStick = 4;
  // The most particles one emitter may hold.
  static constexpr int kMaxParticles = 8192;
  // The most textures an emitter's animated texture run reads (name0 .. name255).
  static constexpr int kMaxTextures = 256;

  PParticleEmitterCore() = default;
  // Leaves its emit data and the workers' job lists; held particles are given back.
  virtual ~PParticleEmitterCore();
  PParticleEmitterCore(const PParticleEmitterCore&) = delete;
  PParticleEmitterCore& operator=(const PParticleEmitterCore&) = delete;

  // The emitter's work of one frame (main thread or a worker): when initialised and active
  // or playing, counts the update, takes particles, places the emitter and runs one
  // simulation step and the module's update; otherwise gives its particles back.
  virtual void Update(float dt);
  // One simulation step.
  virtual void UpdateParticles(float dt);
  // Spawns the particle.
  virtual void InitParticle(PParticle& particle, int index);
  // Kills the particle and stops the child emitters bound to its index.
  virtual void ResetParticle(PParticle& particle, int index) {
    particle.Kill();
    StopChildEmitters(index);
  }
  // When the emit data's count differs from the particles held: the count clamped to 1..8192
  // and every particle given back. Then the emission rate.
  virtual void DataHasChanged();
  // Every held particle reset, then not active.
  virtual void KillParticles();
  // Alive, or (dead) the value of Explode.
  virtual bool IsParticleActive(const PParticle& particle, int index);
  virtual void MoveParticle(PParticle& particle, int index, float dt);
  virtual void AgeParticle(PParticle& particle, int index, float dt) {
    particle.remainingLife -= dt;
  }
  // The colour of the particle's age between the colour keys of the current step (the keys
  // UpdateParticles took from the emit data when the step began).
  virtual void AnimateParticleColor(PParticle& particle, int index, float dt);

  // The rotation for a phase (turns) and, for per-particle axes, the particle (or null).
  void ComputeParticleRotation(float phase, PMatrix& out, const PParticle* particle);
  // RotateSpeedRandom is not 0 or Axis is 5.
  bool UsesPerParticleRotation();

  // The emit data, made with its defaults and joined when there is none.
  PParticleEmitData& GetEmitData() {
    if (m_emitData == nullptr) {
      CreateEmitData();
    }
    return *m_emitData;
  }
  PParticleEmitData* FindEmitData() const { return m_emitData; }
  // Leaves the current record (when it lists this emitter) and joins the new one; the
  // reference moves to it.
  virtual void SetEmitData(PParticleEmitData* data);
  // ParticleCount / LifeSpan when LifeSpan > 0.
  void UpdateEmitRate();
  // The emission rate and its carried fraction set to 0: the emitter spawns nothing by itself
  // until its emit data sets the rate again (a field that spawns the particles itself).
  void StopOwnEmission() {
    m_emissionRate = 0.0f;
    m_carry = 0.0f;
  }
  // Stores the count (no clamping), tells the sharing emitters, then the emission rate.
  void SetParticleCount(int count);
  void SetLifeSpan(float seconds);

  // Takes free particles of the pool, in pool order, up to ParticleCount, when none are
  // held (at least one when one is free); then OnParticlesChanged.
  void AcquireFrom(PParticlePool& pool);
  // Every held particle's owner cleared; the list emptied.
  void ReleaseParticles();
  // The list emptied without touching the particles (their pool is going).
  void ForgetParticles() { m_particles.clear(); }

  // Position = the source particle's or the owner's world position; emission axis = the up
  // row of the owner's world matrix.
  void UpdateEmitterPosition();
  // Starts the emission at the emitter's place: time 0, previous position = position, and
  // for Explode every held particle spawned at once.
  void RestartEmission();

  // Nothing when unchanged; stores the flag; switched on: takes particles and, once
  // initialised, restarts the emission at the emitter's place.
  void SetPlay(int on);
  // Nothing when unchanged; stores the flag; switched on with Explode set: a fresh burst.
  void SetTriggerExplosion(int on);
  int GetTriggerExplosion() const { return m_triggerExplosion; }

  // The scheduling rule: runs Update at once when the workers are not running or the emitter
  // must stay on the main thread, else queues it with dt on the next worker.
  void ScheduleUpdate(float dt);
  // Child emitter sets, particle animations, object particles or no particles yet: such an
  // emitter changes the pool or objects shared with other emitters.
  virtual bool MustUpdateOnMainThread();

  // Hooks the scene's emitter answers.
  virtual bool IsInitialised() { return m_initialised != 0; }
  virtual bool IsRenderable() { return m_initialised != 0 && m_active != 0; }
  // Takes its particles from its level's pool (main thread); here from the pool set with
  // SetPool.
  virtual void AcquireParticles();
  // Fills the frame view (main thread).
  virtual void CaptureFrameView() {}
  // The module's part of the update.
  virtual void UpdateModule(float dt) {}
  // The module's particles were taken or given back.
  virtual void OnParticlesChanged() {}
  // True for the plain emitter class, whose newborn particles wait one step.
  virtual bool IsPlainEmitter() { return true; }
  virtual int GetAnimationCount() { return 0; }
  // The values of animation index for the particle this step; false when there is none.
  virtual bool ApplyAnimation(int index, PParticle& particle, PParticleAnimationValues& out) {
    return false;
  }
  // Whether particles spawn on the emitter object's curve, and its point at parameter t in
  // world space.
  virtual bool HasEmitterCurve() { return false; }
  virtual PVec3 SampleEmitterCurve(float t) { return m_position; }
  virtual bool HasChildEmitterSets() { return false; }
  // The particles of every child emitter bound to particle index are killed.
  virtual void StopChildEmitters(int index) {}
  // Once per update while particles are held: the child emitter sets follow the particles
  // (main thread).
  virtual void UpdateChildEmitterSets() {}
  // Main thread, before the update runs or is queued: what the step needs of shared scene
  // objects (the particle field's per-frame update).
  virtual void PrepareStep(float dt) {}
  // Inside the particle motion, after gravity and friction, before the move by velocity:
  // the particle field acts on the particle. It only reads what PrepareStep left.
  virtual void ApplyField(PParticle& particle, float dt) {}

  // State.
  float GetTime() const { return m_time; }
  float GetEmissionRate() const { return m_emissionRate; }
  int GetActiveFlag() const { return m_active; }
  void SetActiveFlag(int active) { m_active = active; }
  float GetCarry() const { return m_carry; }
  const PVec3& GetPosition() const { return m_position; }
  const PVec3& GetPreviousPosition() const { return m_previousPosition; }
  const PVec3& GetEmissionAxis() const { return m_emissionAxis; }
  int GetPlay() const { return m_play; }
  int GetParticleType() const { return m_particleType; }
  // 0 to 4; other values are ignored.
  void SetParticleType(int type);
  int GetEmitterType() const { return m_emitterType; }
  void SetEmitterType(int type) { m_emitterType = type; }
  int GetTextureCount() const { return m_textureCount; }
  void SetTextureCount(int count) { m_textureCount = count; }
  int GetColorAnimation() const { return m_colorAnimation; }
  void SetColorAnimation(int on) { m_colorAnimation = on; }
  int GetMaxPerStep() const { return m_maxPerStep; }
  void SetMaxPerStep(int count) { m_maxPerStep = count; }
  const PParticle* GetSourceParticle() const { return m_sourceParticle; }
  void SetSourceParticle(const PParticle* particle) { m_sourceParticle = particle; }
  float GetQueuedStep() const { return m_queuedStep; }
  int GetParticleCountHeld() const { return int(m_particles.size()); }
  std::vector<PParticle*>& GetParticles() { return m_particles; }
  const std::vector<PParticle*>& GetParticles() const { return m_particles; }
  void ReserveParticles(int count);
  PParticleRandom& GetRandom() { return m_random; }
  PParticleFrameView& GetFrameView() { return m_view; }
  const PParticleFrameView& GetFrameView() const { return m_view; }
  void SetInitialised(int on) { m_initialised = on; }
  void SetPool(PParticlePool* pool) { m_pool = pool; }

 protected:
  // Stores the play flag only.
  void StorePlay(int on) { m_play = on; }
  // Makes and joins the emit data with its defaults.
  void CreateEmitData();
  // The emitter's velocity of this step: the move over dt, none for a zero or negative dt.
  PVec3 StepVelocity(float dt) const;
  // Spawns particle i of the step and gives it the emitter's velocity share.
  void SpawnInStep(PParticle& particle, int index, const PVec3& velocity, bool inherit);

  float m_time = 0.0f;
  float m_emissionRate = -1.0f;
  std::int32_t m_active = 0;
  float m_carry = 0.0f;
  PVec3 m_previousPosition{0.0f, 0.0f, 0.0f};
  PVec3 m_emissionAxis{0.0f, 0.0f, 0.0f};
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  std::int32_t m_play = 0;
  PParticleEmitData* m_emitData = nullptr;
  std::vector<PParticle*> m_particles;
  std::int32_t m_colorAnimation = 0;
  std::int32_t m_textureCount = 0;
  std::int32_t m_emitterType = 0;
  std::int32_t m_particleType = kTypeSprite;
  std::int32_t m_initialised = 0;
  std::int32_t m_maxPerStep = 0;
  std::int32_t m_triggerExplosion = 0;
  PParticlePool* m_pool = nullptr;
  const PParticle* m_sourceParticle = nullptr;
  float m_queuedStep = 0.0f;
  // The friction's velocity scale of the current step and the step and friction it is for.
  float m_frictionStep = -1.0f;
  float m_frictionValue = 0.0f;
  float m_frictionScale = 1.0f;
  // The colour keys of the current step: where the middle keys sit in the particle's life,
  // where each segment starts (0, midA, midB), each segment's 1 / length (0 for a segment
  // without length, which ends at once) and copies of the four key colours of the emit data.
  // Not ready until a step took the keys.
  struct ColourStep {
    bool ready = false;
    float midA = 0.0f;
    float midB = 0.0f;
    float start[3] = {0.0f, 0.0f, 0.0f};
    float inverseSpan[3] = {0.0f, 0.0f, 0.0f};
    float keys[4][4] = {};
  };
  ColourStep m_colourStep;
  PParticleRandom m_random;
  PParticleFrameView m_view;
};
