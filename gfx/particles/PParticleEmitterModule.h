#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/PMatrix.h"
#include "gfx/particles/sim/PParticle.h"
#include "render/rw/RwIm.h"

class PDNode;
class PMaterial;
class PParticleEmitter;
class PRSprites;
class RwTexture;

// The part of an emitter that makes its particles visible, chosen by its particle type when
// it initialises. Only its own emitter touches it: Update inside the emitter's update (maybe
// on a particle worker), Render on the main thread after the workers are done.
class PParticleEmitterModule {
 public:
  enum State { kConstructed = 0, kInitialised = 1, kReleased = 2 };

  PParticleEmitterModule() = default;
  virtual ~PParticleEmitterModule() = default;
  PParticleEmitterModule(const PParticleEmitterModule&) = delete;
  PParticleEmitterModule& operator=(const PParticleEmitterModule&) = delete;

  // The module of a particle type (1 sprite, 2 object, 3 stripe, 4 stick), null for others.
  static std::unique_ptr<PParticleEmitterModule> Create(int particleType);

  // Stores the emitter; state 1.
  virtual void Init(PParticleEmitter* emitter);
  virtual void Update(float dt) {}
  virtual void Render() {}
  // State 2.
  virtual void Release() { m_state = kReleased; }
  virtual void ParticlesChanged() {}

  PParticleEmitter* GetEmitter() const { return m_emitter; }
  int GetState() const { return m_state; }
  int GetBandCount() const { return m_bands; }
  float GetFade() const { return m_fade; }

 protected:
  PParticleEmitter* m_emitter = nullptr;
  int m_bands = 1;
  float m_fade = 0.0f;
  int m_state = kConstructed;
};

// Camera-facing textured quads, batched per texture through the shared sprite buffers.
class PParticleEmitterModuleSprite : public PParticleEmitterModule {
 public:
  ~PParticleEmitterModuleSprite() override;
  // Makes the sprite object and joins the shared buffers.
  void Init(PParticleEmitter* emitter) override;
  // One batch per texture slot that has a texture and live particles of that slot.
  void Render() override;
  PRSprites* GetSprites() const { return m_sprites; }

 private:
  // The rotation of one particle turned into the sprite corners.
  void ApplySpriteRotation(float phase, const PParticle& particle, bool billboard);
  PRSprites* m_sprites = nullptr;
};

// Colours packed from floats, each channel clamped to 0..1 first.
void PackParticleColour(std::uint8_t out[4], const float colour[4], float alphaFactor);

// A ribbon through the particles, or (Explode) beams from the owner to each particle.
class PParticleEmitterModuleStripe : public PParticleEmitterModule {
 public:
  // One new point per step; buffers for the particle count of this moment.
  void Init(PParticleEmitter* emitter) override;
  // At display level 3 (no Explode) the ribbon is built here.
  void Update(float dt) override;
  void Render() override;
  // The buffers follow a grown particle count.
  void ParticlesChanged() override;

  // Builds the ribbon list and its vertices.
  void BuildStripes();
  void BuildStripe(float halfWidth, float centre, int band);
  void RenderStripes();
  void RenderBeams();

  int GetPairCount() const { return m_pairs; }
  int GetVertexCapacity() const { return int(m_vertices.size()); }
  const std::vector<RwIm3DVertex>& GetVertices() const { return m_vertices; }
  const std::vector<const PParticle*>& GetRibbon() const { return m_ribbon; }
  // The vertices the last beam drawing gave.
  int GetBeamVertexCount() const { return m_beamVertices; }

 private:
  // Vertex and index buffers for a budget of particles.
  void SizeBuffers(int particles);
  void SortByLife(int lo, int hi);

  PMatrix m_identity{};
  PMaterial* m_material = nullptr;
  RwTexture* m_texture = nullptr;
  std::vector<RwIm3DVertex> m_vertices;
  std::vector<std::uint16_t> m_indices;
  std::vector<const PParticle*> m_ribbon;
  int m_pairs = 0;
  int m_opening = 0;
  int m_beamVertices = 0;
  PParticle m_head;
};

// Beams from the emitter's object to every live particle. The vertices are returned.
int RenderParticleBeams(PParticleEmitter* emitter, PMaterial* material, RwTexture* texture,
                        std::vector<RwIm3DVertex>& vertices);

class PParticleEmitterModuleStick : public PParticleEmitterModule {
 public:
  void Init(PParticleEmitter* emitter) override;
  void Render() override;
  // Stays initialised.
  void Release() override {}
  int GetBeamVertexCount() const { return m_beamVertices; }

 private:
  PMaterial* m_material = nullptr;
  RwTexture* m_texture = nullptr;
  int m_beamVertices = 0;
};

// The children of a node of the emitter's group placed, scaled and turned like the particles.
class PParticleEmitterModuleObject : public PParticleEmitterModule {
 public:
  // The group named by the emitter's ObjectParticleGroup; every child hidden.
  void Init(PParticleEmitter* emitter) override;
  void Update(float dt) override;
  // The group's children; 0 without a group.
  int GetObjectCount() const;
  PDNode* GetObjectGroup() const { return m_group; }

 private:
  PDNode* m_group = nullptr;
};
