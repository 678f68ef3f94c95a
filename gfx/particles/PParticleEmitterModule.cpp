/*
 * Draws an emitter's live particles in one of four ways: textured sprites, a ribbon threaded
 * through the particles, beams from the owner to the particles, or scene objects moved onto the
 * particles. Create picks the module from the particle type, and Init has to come next because
 * updating and drawing work through the emitter pointer it stores. Sprites and beams are built
 * while rendering, and objects are placed in Update. Ribbons are built in Update at display level
 * 3 and otherwise in Render. The stripe and stick modules share RenderParticleBeams, and the
 * stripe module uses one vertex buffer for both ribbons and beams.
 */
#include "gfx/particles/PParticleEmitterModule.h"

#include <algorithm>
#include <cmath>

#include "core/PMath.h"
#include "gfx/PMaterial.h"
#include "gfx/particles/PParticleEmitter.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwTexture.h"
#include "render/text/PRSprites.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr std::uint32_t kImFlags = 25;

PVec3 Add(const PVec3& a, const PVec3& b) { return PVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
PVec3 Sub(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Scaled(const PVec3& v, float s) { return PVec3{v.x * s, v.y * s, v.z * s}; }
PVec3 Cross(const PVec3& a, const PVec3& b) {
  PVec3 out;
  return Vec3Cross(out, a, b);
}
PVec3 Normalized(const PVec3& v) {
  PVec3 out;
  return Vec3Normalize(out, v);
}
// The result stays in 0 to 1 for negative input too, since floor rounds down: -0.25 gives 0.75.
float Frac(float x) { return x - std::floor(x); }

// The first material of the emitter's shape and its base texture.
void KeepFirstMaterial(PParticleEmitter* emitter, PMaterial*& material, RwTexture*& texture) {
  // Both outputs are cleared first, so each early way out leaves null rather than a stale pointer.
  // The texture can be null while the material is not.
  material = nullptr;
  texture = nullptr;
  PArray<PMaterial>* materials = emitter->GetMaterialArray();
  if (materials == nullptr || materials->GetCount() < 1) {
    return;
  }
  material = (*materials)[0];
  if (material != nullptr && material->GetRpMaterialCount() > 0 &&
      material->GetRpMaterial(0) != nullptr) {
    texture = RpMaterial::GetTexture(material->GetRpMaterial(0));
  }
}

void Put(RwIm3DVertex& v, const PVec3& p, const std::uint8_t colour[4], float u, float t) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  v.unused[0] = v.unused[1] = v.unused[2] = 0.0f;
  for (int c = 0; c < 4; ++c) {
    v.colour[c] = colour[c];
  }
  v.u = u;
  v.v = t;
}

}  // namespace

// Alpha alone takes the extra factor, and it is applied before the clamp. The conversion
// truncates: 0.5 becomes 127 (from 127.5), and an alpha of 0.5 with a factor of 0.5 becomes 63
// (from 63.75).
void PackParticleColour(std::uint8_t out[4], const float colour[4], float alphaFactor) {
  for (int c = 0; c < 4; ++c) {
    float value = c == 3 ? colour[c] * alphaFactor : colour[c];
    // NaN packs as 0.
    value = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    out[c] = std::uint8_t(int(value * 255.0f) & 0xFF);
  }
}

// A type outside the four gives null, so the caller must test the result before calling Init.
std::unique_ptr<PParticleEmitterModule> PParticleEmitterModule::Create(int particleType) {
  switch (particleType) {
    case PParticleEmitterCore::kTypeSprite:
      return std::make_unique<PParticleEmitterModuleSprite>();
    case PParticleEmitterCore::kTypeObject:
      return std::make_unique<PParticleEmitterModuleObject>();
    case PParticleEmitterCore::kTypeStripe:
      return std::make_unique<PParticleEmitterModuleStripe>();
    case PParticleEmitterCore::kTypeStick:
      return std::make_unique<PParticleEmitterModuleStick>();
    default:
      return nullptr;
  }
}

void PParticleEmitterModule::Init(PParticleEmitter* emitter) {
  m_emitter = emitter;
  m_state = kInitialised;
}

// ---------------------------------------------------------------------------------------
// Sprites

PParticleEmitterModuleSprite::~PParticleEmitterModuleSprite() {
  if (m_sprites != nullptr) {
    m_sprites->Release();
  }
}

void PParticleEmitterModuleSprite::Init(PParticleEmitter* emitter) {
  PParticleEmitterModule::Init(emitter);
  // A second Init gives back the earlier sprite batch before making a new one; otherwise it would
  // leak.
  if (m_sprites != nullptr) {
    m_sprites->Release();
  }
  m_sprites = new PRSprites;
  m_sprites->AcquireBuffers();
}

void PParticleEmitterModuleSprite::ApplySpriteRotation(float phase, const PParticle& particle,
                                                       bool billboard) {
  PMatrix rotation;
  m_emitter->ComputeParticleRotation(phase, rotation, &particle);
  m_sprites->Orient(billboard, &rotation);
}

// Makes one batch per texture slot, walking the whole particle list for each slot, so the cost
// grows with slots times particles. The orientation is set once up front, or before each sprite
// when particles spin on their own.
void PParticleEmitterModuleSprite::Render() {
  if (m_sprites == nullptr) {
    return;
  }
  PParticleEmitter& emitter = *m_emitter;
  PParticleEmitData& data = emitter.GetEmitData();
  const bool perParticle = emitter.UsesPerParticleRotation();
  const bool billboard = data.Billboard != 0 && data.BillboardType == 0;
  if (!perParticle) {
    // Rotation is counted in turns over the life span, and only the fraction is passed on: time 3,
    // life span 2 and speed 1 give 1.5 turns, so phase 0.5. A zero life span means no rotation
    // instead of a division by zero.
    const float turns =
        data.LifeSpan != 0.0f ? emitter.GetTime() / data.LifeSpan * data.RotateSpritesSpeed : 0.0f;
    PMatrix rotation;
    emitter.ComputeParticleRotation(Frac(turns), rotation, nullptr);
    m_sprites->Orient(billboard, &rotation);
  }
  PBaseArray<RwTexture>& textures = emitter.GetTextures();
  for (int slot = 0; slot < emitter.GetTextureCount(); ++slot) {
    RwTexture* texture = slot < textures.GetCount() ? textures[slot] : nullptr;
    // A slot without a texture is skipped whole, so the particles assigned to it are not drawn.
    if (texture == nullptr) {
      continue;
    }
    m_sprites->Begin();
    int written = 0;
    for (const PParticle* particle : emitter.GetParticles()) {
      if (!particle->IsAlive() || particle->textureIndex != slot) {
        continue;
      }
      if (perParticle) {
        ApplySpriteRotation(Frac(particle->age * particle->spinSpeed + particle->spinPhase),
                            *particle, billboard);
      }
      float colour[4];
      for (int c = 0; c < 4; ++c) {
        colour[c] = std::clamp(particle->colour[c], 0.0f, 1.0f);
      }
      m_sprites->AddSprite(written, particle->position, colour, particle->DrawnSize());
      // Counts drawn sprites, not list positions, so dead particles and those of other slots leave
      // no gaps in the batch.
      ++written;
    }
    m_sprites->End();
    if (written > 0) {
      m_sprites->Flush(RwTexture::GetDeviceTexture(texture), 0, std::min(written, kSpriteQuads));
    }
  }
  SetDepthTestCached(1);
  SetSrcBlendCode(2);
  SetDestBlendCode(1);
}

// ---------------------------------------------------------------------------------------
// Ribbons and beams

void PParticleEmitterModuleStripe::Init(PParticleEmitter* emitter) {
  // The base Init comes first because SizeBuffers reads the emit data through m_emitter.
  PParticleEmitterModule::Init(emitter);
  MatrixIdentity(m_identity);
  emitter->SetMaxPerStep(1);
  KeepFirstMaterial(emitter, m_material, m_texture);
  SizeBuffers(emitter->GetEmitData().ParticleCount);
}

// Buffers grow but do not shrink, so a smaller count keeps the existing storage. Ten particles
// give a budget of 22 and 176 vertices for a ribbon, or 60 and 480 when exploding. Beams need at
// most 6 vertices per particle, which the exploding budget covers.
void PParticleEmitterModuleStripe::SizeBuffers(int particles) {
  particles = std::clamp(particles, 1, PParticleEmitterCore::kMaxParticles);
  const bool explode = m_emitter->GetEmitData().Explode != 0;
  const int budget = explode ? 6 * particles : 2 * particles + 2;
  const std::size_t vertices = std::size_t(8) * std::size_t(budget);
  if (vertices > m_vertices.size()) {
    m_vertices.resize(vertices, RwIm3DVertex{});
    m_indices.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
      // 16-bit indices: a strip longer than that is drawn from the arrays alone.
      m_indices[i] = std::uint16_t(i & 0xFFFF);
    }
  }
  // The extra entry is for the head particle that BuildStripes appends at the emitter's end.
  m_ribbon.reserve(std::size_t(particles) + 1);
}

void PParticleEmitterModuleStripe::ParticlesChanged() {
  // The larger of the configured count and the count held is used, so the buffers still fit when
  // the two differ.
  SizeBuffers(std::max(m_emitter->GetEmitData().ParticleCount, m_emitter->GetParticleCountHeld()));
}

void PParticleEmitterModuleStripe::Update(float dt) {
  // The counterpart of the test in Render, which skips the build when the device's particle
  // setting is 3. Exploding emitters build no ribbon, as their beams are made while drawing.
  if (m_emitter->GetFrameView().displayLevel == 3 && m_emitter->GetEmitData().Explode == 0) {
    BuildStripes();
  }
}

void PParticleEmitterModuleStripe::Render() {
  const bool explode = m_emitter->GetEmitData().Explode != 0;
  if (g_DeviceState.particles != 3 && !explode) {
    BuildStripes();
  }
  if (explode) {
    RenderBeams();
  } else {
    RenderStripes();
  }
}

// Quicksort in place over the inclusive range lo to hi, shortest remaining life first. With lives
// 3, 1, 2 the pivot is 2; the pass gives 1, 3, 2 and the final swap 1, 2, 3. Recursing into the
// smaller side keeps the stack depth logarithmic even for badly ordered input. Particles with
// equal lives may change order.
void PParticleEmitterModuleStripe::SortByLife(int lo, int hi) {
  while (lo < hi) {
    const float pivot = m_ribbon[std::size_t(hi)]->remainingLife;
    int store = lo;
    for (int i = lo; i < hi; ++i) {
      if (m_ribbon[std::size_t(i)]->remainingLife < pivot) {
        std::swap(m_ribbon[std::size_t(i)], m_ribbon[std::size_t(store)]);
        ++store;
      }
    }
    std::swap(m_ribbon[std::size_t(store)], m_ribbon[std::size_t(hi)]);
    // The smaller side recursively, the larger in the loop.
    if (store - lo < hi - store) {
      SortByLife(lo, store - 1);
      lo = store + 1;
    } else {
      SortByLife(store + 1, hi);
      hi = store - 1;
    }
  }
}

// Collects the live particles in order of remaining life, adds a head at the emitter and has each
// band built from that list. The list holds pointers into the emitter's particles, so it is
// rebuilt from scratch on each call.
void PParticleEmitterModuleStripe::BuildStripes() {
  const int level = m_emitter->GetFrameView().displayLevel;
  if (level == 0) {
    return;
  }
  m_pairs = 0;
  m_opening = 0;
  m_ribbon.clear();
  const std::vector<PParticle*>& particles = m_emitter->GetParticles();
  m_ribbon.reserve(particles.size() + 1);
  bool sorted = true;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const PParticle* p = particles[i];
    if (!p->IsAlive()) {
      continue;
    }
    // A particle joins when it lies at least 0.001 units (squared, 1e-6) from its predecessor in
    // the emitter's list, which may itself be dead. The first entry has no predecessor and joins
    // if alive.
    bool joins = i == 0;
    if (!joins) {
      PVec3 d = Sub(p->position, particles[i - 1]->position);
      joins = Vec3LengthSquared(d) >= 1e-6f;
    }
    if (!joins) {
      continue;
    }
    // Watches for a drop in remaining life while collecting, so the sort is skipped when the list
    // is already in order.
    if (!m_ribbon.empty() && p->remainingLife < m_ribbon.back()->remainingLife) {
      sorted = false;
    }
    m_ribbon.push_back(p);
  }
  if (m_ribbon.empty()) {
    return;
  }
  const PParticle* newest = m_ribbon.back();
  if (!sorted) {
    SortByLife(0, int(m_ribbon.size()) - 1);
    newest = m_ribbon.back();
  }
  // The head is set up as a fresh particle, then takes the newest one's colour and size so the
  // ribbon's end matches its neighbour. The copies must follow InitParticle, or its values could
  // replace them. m_head is a member, so the pointer stored in the list outlives this call.
  m_emitter->InitParticle(m_head, 0);
  for (int c = 0; c < 4; ++c) {
    m_head.colour[c] = newest->colour[c];
  }
  m_head.size = newest->size;
  m_head.sizeFactor = newest->sizeFactor;
  m_ribbon.push_back(&m_head);
  for (int band = 0; band < m_bands; ++band) {
    // The width from -1 to 1 is split into equal bands, each with half-width h and a centre. One
    // band gives h 1 and centre 0; two bands give h 0.5 and centres -0.5 and 0.5.
    const float h = 1.0f / float(m_bands);
    BuildStripe(h, h - 1.0f + 2.0f * float(band) / float(m_bands), band);
  }
}

// Writes one band as pairs of edge vertices along the ribbon: an optional opening pair in the
// start colour, then a pair per accepted point. Texture coordinates are filled in afterwards, when
// the number of pairs is known.
void PParticleEmitterModuleStripe::BuildStripe(float h, float c, int band) {
  const PParticleFrameView& view = m_emitter->GetFrameView();
  if (view.displayLevel == 0 || m_ribbon.empty()) {
    return;
  }
  const PVec3 O = view.hasOwner ? view.ownerMatrix.GetPos() : m_emitter->GetPosition();
  const float s = view.ownerScaleX;
  const PVec3 E = view.hasCamera ? view.cameraPosition : PVec3{0.0f, 0.0f, 0.0f};
  const float alphaFactor = 1.0f - m_fade;
  const PParticleEmitData& data = m_emitter->GetEmitData();
  const bool align = data.ViewAlign != 0;
  // Each band owns an equal slice of the vertex buffer, and writePair drops pairs that would run
  // past its slice.
  const std::size_t capacity = m_vertices.size() / std::size_t(m_bands > 0 ? m_bands : 1);
  RwIm3DVertex* out = m_vertices.data() + std::size_t(band) * capacity;
  int pairs = 0;
  auto writePair = [&](const PVec3& at, const PVec3& side, float size, const float colour[4]) {
    if (std::size_t(2 * pairs + 2) > capacity) {
      return;
    }
    const PVec3 w = Scaled(side, size);
    const PVec3 mid = Add(at, Scaled(w, c));
    std::uint8_t packed[4];
    PackParticleColour(packed, colour, alphaFactor);
    // The coordinates already in the buffer pass through here; the last loop sets them for the
    // pairs after the opening one.
    Put(out[2 * pairs], Add(mid, Scaled(w, h)), packed, out[2 * pairs].u, out[2 * pairs].v);
    Put(out[2 * pairs + 1], Sub(mid, Scaled(w, h)), packed, out[2 * pairs + 1].u,
        out[2 * pairs + 1].v);
    ++pairs;
  };
  std::size_t start = 0;
  bool walk = true;
  m_opening = 0;
  const PParticle& first = *m_ribbon.front();
  if (align) {
    walk = false;
    for (std::size_t k = 0; k < m_ribbon.size(); ++k) {
      const PVec3& q = m_ribbon[k]->position;
      // Looks for the first point more than about 0.32 units (squared, 0.1) from the owner, as a
      // shorter offset gives no dependable direction. The cross product with the line to the
      // camera turns the strip to face the viewer. If no point is far enough, nothing is written
      // and the pair count is 0.
      if (Vec3LengthSquared(Sub(q, O)) > 0.1f) {
        const PVec3 side = Scaled(Normalized(Cross(Sub(q, O), Sub(E, q))), s);
        writePair(first.position, side, first.DrawnSize(), data.ColorStart);
        m_opening = 1;
        start = k;
        walk = true;
        break;
      }
    }
  } else {
    writePair(first.position, Scaled(first.side, s), first.DrawnSize(), data.ColorStart);
    m_opening = 1;
  }
  if (walk) {
    for (std::size_t k = start; k < m_ribbon.size(); ++k) {
      const PParticle& r = *m_ribbon[k];
      PVec3 side;
      if (align) {
        const PVec3 d = k == 0 ? r.position : Sub(r.position, m_ribbon[k - 1]->position);
        // Segments of about 0.32 units or less are skipped because their direction is too weak for
        // a cross product. A spacing of 0.3 gives 0.09 and writes no pair. The distance is taken
        // from the preceding list entry, whether or not that entry wrote a pair.
        if (Vec3LengthSquared(d) <= 0.1f) {
          continue;
        }
        side = Scaled(Normalized(Cross(d, Sub(E, r.position))), s);
      } else {
        side = Scaled(r.side, s);
      }
      writePair(r.position, side, r.DrawnSize(), r.colour);
    }
  }
  // c + h and c - h are the band's two edges. With two bands these run from -1 to 0 and from 0 to
  // 1, so neighbours get the same coordinate where they meet.
  const float u0 = RemapClamped(c + h, -1.0f, 1.0f, 0.9999f, 0.0001f);
  const float u1 = RemapClamped(c - h, -1.0f, 1.0f, 0.9999f, 0.0001f);
  // Counts the gaps between pairs, leaving out the opening pair. Six pairs with an opening give 4
  // steps, so v runs 0, 0.25, 0.5, 0.75, 1. The min stops rounding from pushing v past 1, and a
  // single pair gives 0 steps, which the test below keeps out of the division.
  const int steps = pairs - m_opening - 1;
  float v = 0.0f;
  for (int k = m_opening; k < pairs; ++k) {
    out[2 * k].u = u0;
    out[2 * k].v = v;
    out[2 * k + 1].u = u1;
    out[2 * k + 1].v = v;
    v = steps > 0 ? std::min(v + 1.0f / float(steps), 1.0f) : 1.0f;
  }
  m_pairs = pairs;
}

void PParticleEmitterModuleStripe::RenderStripes() {
  RwSetTextureRasterState(m_texture != nullptr ? RwTexture::GetRaster(m_texture) : nullptr);
  SetLightingEnabled(0);
  const int level = g_DeviceState.particles;
  // One pair makes no triangle, so at least two are needed.
  if (level != 0 && m_pairs > 1) {
    RwIm::Begin3D(m_vertices.data(), 2 * m_pairs, &m_identity, kImFlags);
    // 16-bit indices reach 65536 vertices at most; a longer strip, or level 1, is drawn straight
    // from the vertex order.
    if (level == 1 || 2 * m_pairs > 0x10000) {
      RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
    } else {
      RwIm::RenderIndexedPrimitive3D(RwIm::kTriangleStrip, m_indices.data(), 2 * m_pairs);
    }
  }
  RestoreLighting();
  RwIm::End3D();
}

void PParticleEmitterModuleStripe::RenderBeams() {
  m_beamVertices = RenderParticleBeams(m_emitter, m_material, m_texture, m_vertices);
}

// Draws a quad from the owner's position to each live particle, all joined in one triangle strip.
// The vector grows when too small and is otherwise reused. Returns the number of vertices drawn,
// or 0 when the owner is absent or hidden or no particle is alive.
int RenderParticleBeams(PParticleEmitter* emitter, PMaterial* material, RwTexture* texture,
                        std::vector<RwIm3DVertex>& vertices) {
  const PParticleFrameView& view = emitter->GetFrameView();
  PObject* owner = emitter->GetOwnerObject();
  if (owner == nullptr || owner->GetVisible() == 0) {
    return 0;
  }
  const PVec3 O = view.ownerMatrix.GetPos();
  const float s = view.ownerScaleX;
  PVec3 forward{0.0f, 0.0f, -1.0f};
  if (view.hasCamera) {
    Vec3TransformVector(forward, PVec3{0.0f, 0.0f, -1.0f}, view.cameraMatrix);
  }
  const PVec3 V = Scaled(forward, s);
  const float opacity = material == nullptr ? 1.0f : std::floor(1.0f - material->GetTransparency());
  const float S = emitter->GetEmitData().Size;
  const std::size_t needed = 6 * emitter->GetParticles().size();
  if (vertices.size() < needed) {
    vertices.resize(needed, RwIm3DVertex{});
  }
  int count = 0;
  int drawn = 0;
  for (const PParticle* particle : emitter->GetParticles()) {
    if (!particle->IsAlive()) {
      continue;
    }
    const PVec3 n = Normalized(Sub(particle->position, O));
    // The cross product is not normalised, so a beam narrows as it turns towards the viewing
    // direction and has no width when parallel to it.
    const PVec3 side = Cross(V, n);
    const PVec3 A = Add(O, Scaled(side, S));
    const PVec3 B = Sub(O, Scaled(side, S));
    const PVec3 C = Add(particle->position, Scaled(side, S));
    const PVec3 D = Sub(particle->position, Scaled(side, S));
    std::uint8_t colour[4];
    PackParticleColour(colour, particle->colour, opacity);
    RwIm3DVertex* v = vertices.data() + count;
    int k = 0;
    Put(v[k++], A, colour, 0.9999f, 0.9999f);
    // Repeated corners form triangles without area that link one quad to the next. The first quad
    // writes 5 vertices and later ones 6, so each quad's real corners start at an even strip
    // position and keep the same winding. Three beams write 17 vertices, of which 16 are drawn.
    if (drawn > 0) {
      Put(v[k++], A, colour, 0.9999f, 0.9999f);
    }
    Put(v[k++], B, colour, 0.0001f, 0.9999f);
    Put(v[k++], C, colour, 0.9999f, 0.0001f);
    Put(v[k++], D, colour, 0.0001f, 0.0001f);
    Put(v[k++], D, colour, 0.0001f, 0.0001f);
    count += k;
    ++drawn;
  }
  if (texture != nullptr) {
    RwSetTextureRasterState(RwTexture::GetRaster(texture));
  }
  if (drawn == 0) {
    return 0;
  }
  // The last quad's repeated corner closes the strip: 6 x quads - 2 vertices are drawn.
  const int drawnVertices = 6 * drawn - 2;
  SetSrcBlendCode(2);
  SetDestBlendCode(2);
  SetFaceCulling(1);
  SetDepthTestCached(1);
  SetDepthWriteCached(0);
  RwIm::Begin3D(vertices.data(), drawnVertices, nullptr, kImFlags);
  RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
  RwIm::End3D();
  SetFaceCulling(2);
  return drawnVertices;
}

// ---------------------------------------------------------------------------------------
// Sticks

void PParticleEmitterModuleStick::Init(PParticleEmitter* emitter) {
  PParticleEmitterModule::Init(emitter);
  KeepFirstMaterial(emitter, m_material, m_texture);
}

void PParticleEmitterModuleStick::Render() {
  // The buffer is local, so a stick emitter allocates it on each draw and keeps no vertices
  // between frames.
  std::vector<RwIm3DVertex> vertices;
  m_beamVertices = RenderParticleBeams(m_emitter, m_material, m_texture, vertices);
  if (m_beamVertices == 0) {
    RwIm::End3D();
  }
}

// ---------------------------------------------------------------------------------------
// Objects

void PParticleEmitterModuleObject::Init(PParticleEmitter* emitter) {
  PParticleEmitterModule::Init(emitter);
  // Cleared before the lookup, so a failed search leaves no group from an earlier Init. The group
  // is searched for in the emitter's parent group.
  m_group = nullptr;
  PDNode* parent = emitter->GetParentGroup();
  if (parent == nullptr || !parent->IsOfType(PGroup::s_typeId)) {
    return;
  }
  m_group = static_cast<PGroup*>(parent)->GetObjectByName(emitter->GetObjectParticleGroup());
  if (m_group == nullptr) {
    return;
  }
  for (int i = 0; i < m_group->GetNumChildren(); ++i) {
    if (auto* child = dynamic_cast<PObject*>(m_group->GetChild(i))) {
      // Objects start hidden; Update shows those whose particle is alive.
      child->SetVisibleIncludeChilds(0);
    }
  }
}

int PParticleEmitterModuleObject::GetObjectCount() const {
  return m_group != nullptr ? m_group->GetNumChildren() : 0;
}

// Pairs particle i with child i of the group and copies size, position and rotation to it. With 5
// children and 8 particles, particles 5 to 7 are killed because no object can show them. Without a
// group the count is 0, so every particle is killed and m_group is not dereferenced.
void PParticleEmitterModuleObject::Update(float dt) {
  PParticleEmitter& emitter = *m_emitter;
  const bool perParticle = emitter.UsesPerParticleRotation();
  PMatrix rotation;
  MatrixIdentity(rotation);
  if (!perParticle) {
    const float life = emitter.GetEmitData().LifeSpan;
    emitter.ComputeParticleRotation(
        life != 0.0f ? emitter.GetTime() / life * emitter.GetEmitData().RotateSpritesSpeed : 0.0f,
        rotation, nullptr);
  }
  const int children = GetObjectCount();
  std::vector<PParticle*>& particles = emitter.GetParticles();
  for (std::size_t i = 0; i < particles.size(); ++i) {
    PParticle& particle = *particles[i];
    if (int(i) >= children) {
      particle.Kill();
      continue;
    }
    auto* child = dynamic_cast<PObject*>(m_group->GetChild(int(i)));
    // A child that is not an object still uses up its index, so its particle lives on without
    // being shown.
    if (child == nullptr) {
      continue;
    }
    if (!particle.IsAlive()) {
      child->SetVisibleIncludeChilds(0);
      continue;
    }
    const float size = particle.DrawnSize();
    child->SetScale(PVec3{size, size, size});
    child->SetWorldPosition(particle.position);
    if (perParticle) {
      emitter.ComputeParticleRotation(particle.age * particle.spinSpeed + particle.spinPhase,
                                      rotation, &particle);
    }
    if (child->GetFrame() != nullptr) {
      PMatrix local;
      // The modelling matrix is read after the scale and position calls, so whatever they put in
      // the frame is carried into the product. A separate result matrix keeps the shared rotation
      // intact for the next child.
      MatrixMultiply4x4(rotation, child->GetFrame()->GetModelling(), local);
      child->SetLocalMatrix(local);
    }
    child->SetVisibleIncludeChilds(1);
  }
}
