/*
 * Draws a glow as a camera-facing quad, with an optional chain of flare quads, straight through
 * immediate mode. InitForObject takes the textures from the shape's materials. Render then passes
 * the owner's world matrix to RenderAt, which works out size, fade and brightness from the camera
 * and hands each quad to DrawQuad. The flare positions and sizes live in reference-counted lists
 * that clones share. A glow with lens flares also writes a strength into the current level's
 * render settings, so that value outlives the draw.
 */
#include "scene/render/PGlow.h"

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/queues/PRenderSettings.h"
#include "render/device/DeviceState.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwTexture.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PCloneTarget.h"
#include "scene/nodes/PObject.h"
#include "scene/query/PCollisionMaster.h"

PNODE_DESCRIPTION(PGlow) {
  using C = PGlow;
  // The list rows reach the lists through FlarePositions and FlareSizes, which make a missing list
  // on first access. The index limit in Store applies to the script setters only.
  static PStdArray<float>& Positions(C & c) { return c.FlarePositions(); }
  static void AddPosition(C & c, float value) { c.FlarePositions().Add(value); }
  static PStdArray<float>& Sizes(C & c) { return c.FlareSizes(); }
  static void AddSize(C & c, float value) { c.FlareSizes().Add(value); }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::GetDiffuseIsAlpha, &C::SetDiffuseIsAlpha>("DiffuseIsAlpha").Listed(0),
      Attr::Bool<&C::GetCheckVisibility, &C::SetCheckVisibility>("CheckVisibility").Listed(1),
      Attr::Bool<&C::GetLensFlares, &C::SetLensFlares>("LensFlares").Listed(2),
      Attr::Float<&C::GetLensFlareScreenBlendStrength, &C::SetLensFlareScreenBlendStrength>(
          "LensFlareScreenBlendStrength")
          .Listed(3),
      Attr::Float<&C::GetViewAngleX, &C::SetViewAngleX>("ViewAngleX").Listed(4),
      Attr::Float<&C::GetViewAngleY, &C::SetViewAngleY>("ViewAngleY").Listed(5),
      Attr::Float<&C::GetZDistance, &C::SetZDistance>("ZDistance").Listed(6),
      Attr::FloatList<&Positions, &AddPosition>("FlarePosition").Listed(7),
      Attr::FloatList<&Sizes, &AddSize>("FlareSize").Listed(8),
      Attr::Float<&C::GetScreenSize, &C::SetScreenSize>("ScreenSize").Listed(9),
      Script::Method<&C::GetDiffuseIsAlpha>("GetDiffuseIsAlpha"),
      Script::Action<&C::SetDiffuseIsAlpha>("SetDiffuseIsAlpha"),
      Script::Method<&C::GetScreenSize>("GetScreenSize"),
      Script::Action<&C::SetScreenSize>("SetScreenSize"),
      Script::Method<&C::GetFlareSize>("GetFlareSize"),
      Script::Method<&C::GetFlareSizeCount>("GetFlareSizeCount"),
      Script::Action<&C::SetFlareSize>("SetFlareSize"),
      Script::Method<&C::GetFlarePositionCount>("GetFlarePositionCount"),
      Script::Method<&C::GetFlarePosition>("GetFlarePosition"),
      Script::Action<&C::SetFlarePosition>("SetFlarePosition"),
      Script::Method<&C::GetCheckVisibility>("GetCheckVisibility"),
      Script::Action<&C::SetCheckVisibility>("SetCheckVisibility"),
      Script::Method<&C::GetLensFlares>("GetLensFlares"),
      Script::Action<&C::SetLensFlares>("SetLensFlares"),
      Script::Method<&C::GetViewAngleX>("GetViewAngleX"),
      Script::Action<&C::SetViewAngleX>("SetViewAngleX"),
      Script::Method<&C::GetViewAngleY>("GetViewAngleY"),
      Script::Action<&C::SetViewAngleY>("SetViewAngleY"),
      Script::Method<&C::GetZDistance>("GetZDistance"),
      Script::Action<&C::SetZDistance>("SetZDistance"),
      Script::Method<&C::GetLensFlareScreenBlendStrength>("GetLensFlareScreenBlendStrength"),
      Script::Action<&C::SetLensFlareScreenBlendStrength>("SetLensFlareScreenBlendStrength"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Glow", .rows = kRows};
};
PNODE_DEFINE(PGlow);

namespace {

constexpr std::uint32_t kQuadFlags = 25;

// The batch of the last quad: kept beyond the draw so the immediate-mode state stays valid.
RwIm3DVertex g_quad[4];

// The matrix's first row. Its length is the scale along x, which RenderAt uses for the halo's
// width.
PVec3 RightRow(const PMatrix& m) { return PVec3{m.m[0], m.m[1], m.m[2]}; }

PVec3 Rotated(const PVec3& v, const PMatrix& m) {
  PVec3 out;
  return Vec3TransformVector(out, v, m);
}

PVec3 Normalised(const PVec3& v) {
  PVec3 out = v;
  return Vec3Normalize(out, v);
}

PVec3 Plus(const PVec3& a, const PVec3& b, float s) {
  return PVec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

PVec3 Minus(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// Clamps before converting, because casting a float outside the byte's range is undefined. The
// negated test also sends NaN to 0; fractions are cut, so 191.25 gives 191.
std::uint8_t Byte(float value) {
  if (!(value > 0.0f)) {
    return 0;
  }
  return value >= 255.0f ? 255 : std::uint8_t(value);
}

PRenderSettings* LevelRenderSettings() {
  PLevel* level = GetCurrentLevel();
  return level != nullptr ? level->GetRenderSettings() : nullptr;
}

// Does nothing when there is no current level or it has no render settings.
void SetLensFlareValue(float value) {
  if (PRenderSettings* settings = LevelRenderSettings()) {
    settings->lensFlare = value;
  }
}

RwTexture* BaseTexture(PMaterial* material) {
  if (material == nullptr || material->GetRpMaterialCount() == 0) {
    return nullptr;
  }
  return RpMaterial::GetTexture(material->GetRpMaterial(0));
}

}  // namespace

PGlow::~PGlow() {
  if (m_positions != nullptr) {
    m_positions->Release();
  }
  if (m_sizes != nullptr) {
    m_sizes->Release();
  }
}

void PGlow::FinalCleanup() {
  PShape::FinalCleanup();
  m_flareTextures.Clear();
}

void PGlow::PrepareForCollision() {
  SetVisible(0);
  if (RpAtomic* atomic = GetAtomic()) {
    RpAtomic::SetFlags(atomic, 0);
  }
}

// --- Flare lists ---

PStdArray<float>& PGlow::Shared(PStdArray<float>*& list) {
  // The glow takes its own reference on the new list; the destructor gives it back.
  if (list == nullptr) {
    list = new PStdArray<float>;
    list->AddRef();
  }
  return *list;
}

// Makes both pointers name one list, so a value stored through either glow shows in both. A null
// source just drops the reference held before.
void PGlow::Share(PStdArray<float>*& into, PStdArray<float>* from) {
  if (into == from) {
    return;
  }
  if (from != nullptr) {
    from->AddRef();
  }
  if (into != nullptr) {
    into->Release();
  }
  into = from;
}

float PGlow::At(const PStdArray<float>* list, int index, const char* call) {
  if (index < 0 || index >= kMaxFlares) {
    PENGINE_WARNING("Glow %s: flare index %d refused (0 to %d)", call, index, kMaxFlares - 1);
    return 0.0f;
  }
  // An index within the limit but past the end gives 0 without a warning: with 3 entries, index 5
  // is silent and index 64 warns.
  return list != nullptr && index < list->GetCount() ? (*list)[index] : 0.0f;
}

void PGlow::Store(PStdArray<float>*& list, int index, float value, const char* call) {
  if (index < 0 || index >= kMaxFlares) {
    PENGINE_WARNING("Glow %s: flare index %d refused (0 to %d)", call, index, kMaxFlares - 1);
    return;
  }
  // Reached only after the index check, so a refused index does not create a list.
  PStdArray<float>& values = Shared(list);
  // Storing 0.5 at index 3 of a one-entry list first adds -1 at 1, 2 and 3, then overwrites the
  // last of them.
  while (values.GetCount() <= index) {
    values.Add(-1.0f);
  }
  values[index] = value;
}

// --- Initialisation and copies ---

void PGlow::InitForObject(PObject* object) {
  // Lens flares must be switched on before this call: the setter only stores the flag, and the
  // alpha priority and flare textures are settled here.
  if (m_lensFlares != 0) {
    SetAlphaPriority(1);
  }
  SetIsAlphaMesh(1);
  PShape::InitForObject(object);
  UpdateBoundingBox();
  PArray<PMaterial>& materials = *GetMaterialArray();
  m_firstMaterial = materials.GetCount() > 0 ? materials.GetAt(0) : nullptr;
  m_glowTexture = BaseTexture(m_firstMaterial);
  // Filled only while empty, so a second initialisation keeps the textures already collected until
  // FinalCleanup clears them.
  if (m_flareTextures.GetCount() == 0 && m_glowTexture != nullptr && m_lensFlares != 0) {
    // Reads one material fewer than there are sizes: 5 sizes look at materials 0 to 3, and a
    // single size gives no flare texture. Material 0 serves both the halo and the first flare.
    for (int i = 0; i <= GetFlareSizeCount() - 2 && i < materials.GetCount(); ++i) {
      // A material without a texture is skipped and later textures move down, so an index in this
      // list need not match the material's index.
      if (RwTexture* texture = BaseTexture(materials.GetAt(i))) {
        m_flareTextures.Add(texture);
      }
    }
  }
}

PNode* PGlow::Clone(PNode* target, PDNode* group) {
  PGlow* into = PCloneTarget<PGlow>(target, GetName());
  if (into == nullptr) {
    return target;
  }
  PShape::Clone(into, group);
  into->m_checkVisibility = m_checkVisibility;
  into->m_screenSize = m_screenSize;
  into->m_viewAngleX = m_viewAngleX;
  into->m_viewAngleY = m_viewAngleY;
  into->m_zDistance = m_zDistance;
  // A list that is null here stays null in the clone, and each glow then makes its own on first
  // use.
  Share(into->m_positions, m_positions);
  Share(into->m_sizes, m_sizes);
  return into;
}

// --- Drawing ---

void PGlow::Render(void* pass) {
  if (PObject* owner = GetOwnerObject()) {
    const PMatrix matrix = owner->GetWorldMatrix();
    RenderAt(&matrix, pass);
  }
}

void PGlow::DrawQuad(const PVec3& centre, float hw, float hh, const PVec3& right, const PVec3& up,
                     std::uint8_t colour, const PMatrix* matrix) {
  struct Corner {
    float r, u, tu, tv;
  };
  // Triangle-strip order: top left, bottom left, top right, bottom right. With half sizes 2 and 1
  // the offsets along right and up are (-2, 1), (-2, -1), (2, 1) and (2, -1).
  static constexpr Corner kCorners[4] = {
      {-1, 1, 0, 1}, {-1, -1, 0, 0}, {1, 1, 1, 1}, {1, -1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    const PVec3 p = Plus(Plus(centre, right, kCorners[i].r * hw), up, kCorners[i].u * hh);
    RwIm3DVertex& v = g_quad[i];
    v = RwIm3DVertex{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    // Every colour component gets the same value, so a fading glow dims in colour and not just in
    // alpha.
    for (auto& c : v.colour) {
      c = colour;
    }
    v.u = kCorners[i].tu;
    v.v = kCorners[i].tv;
  }
  // Turns blending on only when it is off. Neither this nor the blend indices below are put back
  // after the draw.
  if (g_DeviceState.blendMode == 0) {
    tagDEVICESTATE state;
    GetDeviceState(&state);
    state.blendMode = 1;
    SetDeviceState(&state);
  }
  if (m_diffuseIsAlpha != 0) {
    SetDestBlendIndex(2);
    SetSourceBlendIndex(2);
  } else {
    SetDestBlendIndex(6);
    SetSourceBlendIndex(5);
  }
  RwIm::Begin3D(g_quad, 4, matrix, kQuadFlags);
  RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
  RwIm::End3D();
}

// Measures the halo, tests for a blocked view, fades by angle, then draws the halo and its flares.
// Each early return therefore drops the flares together with the halo.
void PGlow::RenderAt(const PMatrix* matrix, void* pass) {
  PCamera* camera = GetCameraMaster()->GetCurrentCamera();
  PObject* cameraObject = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  if (matrix == nullptr || cameraObject == nullptr) {
    return;
  }
  const PBoundingBox& box = *GetLocalBoundingBox();
  // The matrix rows carry the object's scale: a box 2 wide under a right row of length 3 makes a
  // halo 6 wide.
  const float width = (box.GetMax().x - box.GetMin().x) * Vec3Length(RightRow(*matrix));
  const float height = (box.GetMax().y - box.GetMin().y) * Vec3Length(matrix->GetUp());
  const PVec3 pos = matrix->GetPos();

  const PMatrix& camFrame = cameraObject->GetWorldMatrix();
  const PVec3 camPos = camFrame.GetPos();
  const PVec3 camRight = RightRow(camFrame);
  const PVec3 camUp = camFrame.GetUp();
  // The camera looks along its local negative z.
  const PVec3 camForward = Rotated(PVec3{0.0f, 0.0f, -1.0f}, camFrame);
  const PVec3 toCam = Minus(camPos, pos);
  const PVec3 dirToCam = Normalised(toCam);

  if (m_lensFlares != 0 && m_checkVisibility != 0) {
    PVec3 point;
    PVec3 normal;
    PCollisionRayInfo info;
    // The ray runs from the glow to the camera. On a hit the level's flare value is zeroed before
    // leaving, or the strength from an earlier frame would remain.
    if (GetCollisionMaster()->RayCast(pos, camPos, point, normal, info) != 0) {
      SetLensFlareValue(0.0f);
      return;
    }
  }

  int alpha = 255;
  float fade = 1.0f;
  float scale = 1.0f;
  // Both angles must be nonzero to get here, and this branch takes precedence over the lens-flare
  // fade.
  if (m_viewAngleX != 0.0f && m_viewAngleY != 0.0f) {
    const PVec3 facing = Normalised(Rotated(PVec3{0.0f, 0.0f, -1.0f}, *matrix));
    // The distance between two unit vectors, not an angle: 0 when the glow faces the camera, about
    // 1.41 at 90 degrees and 2 when it faces away.
    const float d = Vec3Length(Minus(facing, dirToCam));
    // With m_viewAngleX at 1 and d at 0.25 the fade is 0.75 and alpha 191. The fade also shrinks
    // the quad further down.
    fade = (m_viewAngleX - d) / m_viewAngleX;
    if (fade < 0.0f) {
      return;
    }
    alpha = Byte(fade * 255.0f);
    if (alpha < kMinAlpha) {
      return;
    }
  } else if (m_lensFlares != 0) {
    // Again a distance between unit vectors: 0 when the glow is at the centre of the view, 1 when
    // it is 60 degrees off, beyond which nothing is drawn.
    const float c = Vec3Length(Minus(Normalised(Minus(pos, camPos)), camForward));
    // With the default strength 0.4 and c at 0.25 the level gets 0.3. The value is written before
    // the return below so that it drops to 0 once the glow leaves the cone.
    SetLensFlareValue(c < 1.0f ? m_blendStrength * (1.0f - c) : 0.0f);
    if (c > 1.0f) {
      return;
    }
    const float f = 1.0f - c;
    // Near the view centre the halo swells, from its normal size at f = 0.7 to five times that
    // when looked at directly.
    if (f > 0.7f) {
      scale = RemapClamped(f, 0.7f, 1.0f, 1.0f, 5.0f);
    }
    alpha = Byte(f * 255.0f);
  }

  float hw = fade * 0.5f * width;
  float hh = fade * 0.5f * height;
  // Growth linear in distance offsets the perspective shrinking: at distance 100 a screen size of
  // 0.02 adds 2 to the scale.
  if (m_screenSize != 0.0f) {
    scale += Vec3Length(toCam) * m_screenSize;
  }
  hw *= scale;
  hh *= scale;

  const float transparency = m_firstMaterial != nullptr ? m_firstMaterial->GetTransparency() : 0.0f;
  // A transparency of 0.25 and an alpha of 200 give 150.
  const std::uint8_t colour = Byte((1.0f - transparency) * float(alpha));
  // A positive z distance moves the quad towards the camera, in front of what surrounds the glow.
  const PVec3 centre = Plus(pos, dirToCam, m_zDistance);
  RwSetTextureRasterState(m_glowTexture != nullptr ? RwTexture::GetRaster(m_glowTexture) : nullptr);
  // The corners are already in world space, so the quad must not be transformed by the object's
  // matrix again.
  PMatrix identity;
  MatrixIdentity(identity);
  DrawQuad(centre, hw, hh, camRight, camUp, colour, &identity);

  if (m_lensFlares == 0) {
    return;
  }
  // Flare positions are distances from a point one unit in front of the camera, along the line to
  // the glow. A negative one lies on the other side of that point.
  const PVec3 start = Plus(camPos, camForward, 1.0f);
  const PVec3 axis = Normalised(Minus(pos, start));
  const int sizes = GetFlareSizeCount();
  for (int i = 0; i < GetFlarePositionCount(); ++i) {
    // A flare without a texture of its own keeps the raster set last, either an earlier flare's or
    // the halo's.
    if (i < m_flareTextures.GetCount()) {
      RwSetTextureRasterState(RwTexture::GetRaster(m_flareTextures[i]));
    }
    const PVec3 flareCentre = Plus(start, axis, (*m_positions)[i]);
    // Flare sizes are used as they are: distance and fade do not scale them, and only the shared
    // colour dims them.
    const float s = i < sizes ? (*m_sizes)[i] : kDefaultFlareSize;
    DrawQuad(flareCentre, s, s, camRight, camUp, colour, nullptr);
  }
}
