// Geometry drawing through the shader library on the test window: feature words, texture
// units, skinned draws, batches, and pixels of the GLSL path against the fixed-function one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/PMatrix.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/TextureList.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpLight.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwTexture.h"
#include "render/shaders/ShaderTestFixture.h"

namespace {

using Pixels = std::vector<std::array<int, 4>>;

constexpr uint32_t kQuadFlags = kGeometryPositions | kGeometryTextured | kGeometryNormals;

// Elements 12 and 13 hold the x and y offset, in the layout where the translation fills the last
// four of the sixteen floats.
PMatrix Translation(float x, float y) {
  PMatrix m;
  MatrixIdentity(m);
  m.m[12] = x;
  m.m[13] = y;
  return m;
}

// The device, the Rw layer and the shader library started; identity view and projection (so
// positions are clip coordinates), one white directional light towards the viewer, no fog; the
// compiled shaders shared by the program's tests.
class RpGeometryDrawTest : public ShaderTest {
 protected:
  // Set in the constructor because gtest runs it before SetUp, so the base class's SetUp already
  // finds the value.
  RpGeometryDrawTest() { m_sharedCache = true; }
  void SetUp() override {
    ShaderTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this one has to
    // look for it before touching the device.
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_EQ(RwEngineStart(), 1);
    PMatrix identity;
    MatrixIdentity(identity);
    SetViewMatrix(identity.m);
    SetProjectionMatrix(identity.m);
    SetWorldMatrix(identity.m);
    g_RpDrawState = RpDrawState{};
    g_DeviceFog.enabled = 0;
    g_DeviceFog.density = 0.0f;
    // A directional light turned 0.6 radians about x from shining straight into the screen.
    m_lightFrame = RwFrame::Create();
    PMatrix& tilt = m_lightFrame->GetModelling();
    // A rotation about x with cos 0.6 = 0.825 and sin 0.6 = 0.565. A surface facing +z then
    // receives 0.825 of the light's diffuse colour.
    tilt.m[5] = tilt.m[10] = std::cos(0.6f);
    tilt.m[6] = std::sin(0.6f);
    tilt.m[9] = -std::sin(0.6f);
    m_light = RpLight::Create(RpLight::kTypeDirectional);
    RwShape::SetFrame(m_light, m_lightFrame);
    const float diffuse[3] = {0.8f, 0.7f, 0.6f};
    RpLight::SetColor(m_light, diffuse);
    RpLight::SetHardwareSlot(m_light, 0, 1);
    // Runs after the frame, colour and slot are set, so that the shader's light list counts the
    // light checked below.
    UpdateLights();
    ASSERT_EQ(g_ShaderLights.active, 1);
    // With white ambient and diffuse material and black specular and emissive, lit red is 0.2 +
    // 0.8 x 0.825 = 0.86 and green 0.2 + 0.7 x 0.825 = 0.78 of the texel.
    SetShadingVector(g_ShadingParams.globalAmbient, 0.2f, 0.2f, 0.2f, 1.0f);
    SetShadingVector(g_ShadingParams.materialAmbient, 1.0f, 1.0f, 1.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialSpecular, 0.0f, 0.0f, 0.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialEmissive, 0.0f, 0.0f, 0.0f, 1.0f);
  }

  void TearDown() override {
    // Atomics go before the geometries they draw, and the geometries before the texture their
    // materials may use.
    for (RpAtomic* atomic : m_atomics) {
      atomic->Release();
    }
    // The light is still null when SetUp stopped early. Otherwise it is taken out of its slot and
    // off its frame before either is destroyed.
    if (m_light != nullptr) {
      RpLight::SetHardwareSlot(m_light, 0, 0);
      RwShape::SetFrame(m_light, nullptr);
      RpLight::Release(m_light);
      RwFrame::Destroy(m_lightFrame);
    }
    for (RpGeometry* g : m_geometries) {
      RpGeometry::Release(g);
    }
    if (m_texture != nullptr) {
      RwTexture::Release(m_texture);
    }
    g_RpDrawState = RpDrawState{};
    RwEngineStop();
    ShaderTest::TearDown();
  }

  // A texture of 8 x 8 coloured texels, nearest filtered.
  RwTexture* Checker() {
    // Made on first use and then shared within the test; TearDown releases it once.
    if (m_texture != nullptr) {
      return m_texture;
    }
    tagITEXINFO* record = CreateTexture(GL_RGBA, 8, 8, 0, "checker");
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
      // Red grows with the column and green with the row, so a shifted or flipped texture shows.
      // Texel 36, at column 4 and row 4, gets red 60 + 4 x 24 = 156, green 40 + 4 x 26 = 144 and
      // blue 0.
      texels[4 * size_t(i)] = uint8_t(60 + (i % 8) * 24);
      texels[4 * size_t(i) + 1] = uint8_t(40 + (i / 8) * 26);
      texels[4 * size_t(i) + 2] = uint8_t((i % 3) * 90);
      texels[4 * size_t(i) + 3] = 255;
    }
    g_GL.glBindTexture(GL_TEXTURE_2D, record->glName);
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
    // GL's default minifying filter needs mip levels, and just level 0 is uploaded here.
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The direct glBindTexture call bypassed the device's record of what the active unit holds.
    // Clearing the entry keeps a later bind from being skipped on stale information.
    g_DeviceState.boundTexture[g_DeviceState.activeUnit] = nullptr;
    m_texture = RwTexture::Create();
    RwTexture::SetDeviceTexture(m_texture, record);
    return m_texture;
  }

  // A square of half size `half` at the origin facing +z with one material; with bones, every
  // corner hangs on bone 1 and a third triangle off to the left spreads over eleven bones.
  RpGeometry* Quad(float half, uint32_t flags = kQuadFlags, bool skinned = false) {
    const int nv = skinned ? 7 : 4;
    const int nt = skinned ? 3 : 2;
    RpGeometry* g = RpGeometry::Create(nv, nt, flags);
    // Listed at once, so TearDown releases the geometry even if a later step fails.
    m_geometries.push_back(g);
    // Corners run bottom left, bottom right, top left, top right; both triangles are
    // counter-clockwise seen from +z.
    g->GetTriangles()[0] = RpTriangle{{0, 1, 2}, 0};
    g->GetTriangles()[1] = RpTriangle{{2, 1, 3}, 0};
    RpMorphTarget* t = g->GetMorphTarget(0);
    const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
    for (int v = 0; v < nv; ++v) {
      float* p = t->GetVertices() + 3 * v;
      // Vertices 4 to 6 are (-0.9, -0.9), (-0.7, -0.9) and (-0.9, -0.7), a small triangle in the
      // lower left corner of the screen.
      p[0] = v < 4 ? corners[v][0] : -0.9f + 0.2f * float(v % 2);
      p[1] = v < 4 ? corners[v][1] : -0.9f + 0.2f * float(v == 6);
      p[2] = 0.0f;
      if (float* n = t->GetNormals()) {
        n[3 * v + 2] = 1.0f;
      }
      if (float* uv = t->GetTexCoords(1)) {
        uv[2 * v] = p[0] > 0 ? 1.0f : 0.0f;
        uv[2 * v + 1] = p[1] > 0 ? 1.0f : 0.0f;
      }
    }
    RpMaterial* material = RpMaterial::Create();
    g->AddMaterial(material, -1);
    // The geometry holds the material from here on and hands it out through GetMaterial(0), so the
    // local reference can go.
    RpMaterial::Release(material);
    if (skinned) {
      g->GetTriangles()[2] = RpTriangle{{4, 5, 6}, 0};
      std::vector<float> weights(4 * size_t(nv), 0.0f);
      std::vector<uint8_t> bones(4 * size_t(nv), 0);
      for (int v = 0; v < 4; ++v) {
        weights[4 * size_t(v)] = 1.0f;
        bones[4 * size_t(v)] = 1;
      }
      for (int v = 4; v < 7; ++v) {
        for (int k = 0; k < 4; ++k) {
          weights[4 * size_t(v) + k] = 0.25f;
          // Vertex 4 takes bones 1 to 4, vertex 5 bones 5 to 8, and vertex 6 bones 9, 10, 11 and
          // 11 again, because index 12 would be past the twelve bones. That makes eleven different
          // bones, one more than a palette of 10 holds.
          bones[4 * size_t(v) + k] = uint8_t(std::min(1 + 4 * (v - 4) + k, 11));
        }
      }
      std::vector<PMatrix> inverse(12);
      for (PMatrix& m : inverse) {
        MatrixIdentity(m);
      }
      inverse[1] = Translation(-0.1f, 0.0f);
      RpSkin* skin = RpSkin::Create(nv, 12, weights.data(), bones.data(), inverse[0].m);
      g->SetSkin(skin);
    }
    EXPECT_TRUE(t->Instance(false));
    if (skinned) {
      // Sorts the triangles into bone subsets, so it needs the triangles, the material and the
      // skin in place.
      EXPECT_TRUE(g->GetSkin()->Rebuild(g));
    }
    return g;
  }

  // An atomic without a frame (it draws on the identity world matrix); a skinned geometry
  // gives it a hierarchy, as a copy does.
  RpAtomic* Atomic(RpGeometry* g) {
    RpAtomic* atomic = RpAtomic::Create();
    // This reference belongs to the fixture, and TearDown releases it through m_atomics.
    atomic->AddRef();
    RpAtomic::SetGeometry(atomic, g);
    if (g->GetSkin() != nullptr) {
      // The clone replaces the original, which is released here, so one atomic per call is listed.
      RpAtomic* copy = RpAtomic::Clone(atomic);
      copy->AddRef();
      atomic->Release();
      atomic = copy;
    }
    atomic->SetFade(0.0f);
    m_atomics.push_back(atomic);
    return atomic;
  }

  // Returns null for an atomic without a hierarchy. The count may be smaller than the skin's bone
  // count, which one test uses to provoke a refusal.
  static RpHAnimHierarchy* Bones(RpAtomic* atomic, int count) {
    RpHAnimHierarchy* h = RpAtomic::GetHierarchy(atomic);
    if (h == nullptr) {
      return nullptr;
    }
    h->Allocate(count);
    return h;
  }

  // Sets the GL state the pixel checks rely on: no test or blending can drop or mix the quad, and
  // the background is black, so an undrawn pixel reads near 0.
  static void Clear() {
    g_GL.glViewport(0, 0, kWidth, kHeight);
    g_GL.glDisable(GL_DEPTH_TEST);
    g_GL.glDisable(GL_CULL_FACE);
    g_GL.glDisable(GL_BLEND);
    g_GL.glDisable(GL_SCISSOR_TEST);
    g_GL.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
  }

  // Reads a fixed grid, so entry i of two samples is the same window position and can be compared
  // directly.
  static Pixels Sample() {
    Pixels out;
    for (int y = 14; y < kHeight - 12; y += 9) {
      for (int x = 16; x < kWidth - 14; x += 11) {
        out.push_back(Pixel(x, y));
      }
    }
    return out;
  }

  // (x, y) in clip coordinates to window pixels.
  static std::array<int, 4> ClipPixel(float x, float y) {
    // Maps -1 to 0 and 1 to the full size, so 0.5 lands at three quarters of the width. Exactly 1
    // would be one past the last pixel.
    return Pixel(int((x + 1.0f) * 0.5f * kWidth), int((y + 1.0f) * 0.5f * kHeight));
  }

  RwTexture* m_texture = nullptr;
  RwFrame* m_lightFrame = nullptr;
  RpLight* m_light = nullptr;
  // Holds one reference per geometry and, below, one per atomic; both lists are released in
  // TearDown.
  std::vector<RpGeometry*> m_geometries;
  std::vector<RpAtomic*> m_atomics;
};

TEST_F(RpGeometryDrawTest, GLSLPathDrawsTheLitTexturedQuadAsTheFixedFunctionPathDoes) {
  RpGeometry* g = Quad(0.8f);
  RpMaterial::SetTexture(g->GetMaterial(0), Checker());
  RpAtomic* atomic = Atomic(g);

  Clear();
  g_RpDrawState.shaderEffect = 0;
  // Zeroes the bind counter, so the next check sees this draw alone. It is still 0 before the
  // second draw, which needs no reset.
  shaderbinds::Reset();
  RpAtomic::Render(atomic);
  EXPECT_EQ(shaderbinds::Count(), 0) << "no program for the fixed-function draw";
  const Pixels fixed = Sample();

  Clear();
  g_RpDrawState.shaderEffect = 1;
  RpAtomic::Render(atomic);
  EXPECT_GT(shaderbinds::Count(), 0) << "the GLSL draw binds its programs";
  const Pixels shaded = Sample();

  int lit = 0;
  int most = 0;
  for (size_t i = 0; i < fixed.size(); ++i) {
    // Counting lit samples keeps two equally black images from passing as a match. The background
    // sums to 0, while the darkest texel's red alone is about 60 x 0.86 = 51.
    lit += fixed[i][0] + fixed[i][1] > 40 ? 1 : 0;
    for (size_t c = 0; c < 3; ++c) {
      most = std::max(most, std::abs(fixed[i][c] - shaded[i][c]));
    }
  }
  EXPECT_GT(lit, int(fixed.size()) / 2) << "the quad covers most samples";
  EXPECT_LE(most, 6);
  // Texel (4, 4) is (156, 144, 0), lit by ambient 0.2 and the light's (0.8, 0.7) x cos 0.6.
  const std::array<int, 4> centre = ClipPixel(0.05f, 0.05f);
  EXPECT_NEAR(centre[0], 156 * (0.2 + 0.8 * std::cos(0.6)), 4);
  EXPECT_NEAR(centre[1], 144 * (0.2 + 0.7 * std::cos(0.6)), 4);
  EXPECT_EQ(g_pCurrentVertexShader, nullptr);
  EXPECT_EQ(g_pCurrentPixelShader, nullptr);
}

TEST_F(RpGeometryDrawTest, AQuadMovedByOneBoneLandsWhereTheBonePutsIt) {
  RpGeometry* g = Quad(0.25f, kQuadFlags, true);
  ASSERT_EQ(g->GetSkin()->GetNumSubsets(), 1) << "the eleven-bone triangle fits no palette";
  RpAtomic* atomic = Atomic(g);
  RpHAnimHierarchy* h = Bones(atomic, 12);
  ASSERT_NE(h, nullptr);
  // Inverse bind (-0.1, 0) then the bone (0.6, 0.25): the quad moves by (0.5, 0.25).
  const PMatrix bone = Translation(0.6f, 0.25f);
  // A matrix is 16 floats, so this offset addresses bone 1, the one all four corners hang on.
  std::memcpy(h->GetMatrices() + 16, bone.m, sizeof bone.m);

  // The three skinning modes have to put the quad in the same place.
  for (int mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    g_RpDrawState.skinningMode = mode;
    Clear();
    g_DeviceState.triangles = 0;
    // What an atomic drawn before left as world matrix does not move a skinned one.
    const PMatrix before = Translation(-0.6f, -0.6f);
    // If this matrix were applied too, the quad would be centred on (-0.1, -0.35) and cover the
    // point (-0.2, -0.2), which is expected to be dark below.
    SetWorldMatrix(before.m);
    RpAtomic::Render(atomic);
    EXPECT_EQ(g_DeviceState.triangles, 2) << "two of the three triangles are drawn";
    // The moved quad spans x 0.25 to 0.75 and y 0 to 0.5, so this is its centre and the next point
    // lies near its corner. Lit white has a red of about 219, well above the limit.
    EXPECT_GT(ClipPixel(0.5f, 0.25f)[0], 128) << "where the bone put the quad";
    EXPECT_GT(ClipPixel(0.7f, 0.45f)[0], 128);
    EXPECT_LT(ClipPixel(-0.2f, -0.2f)[0], 20) << "where the quad was modelled";
    EXPECT_LT(ClipPixel(-0.78f, -0.8f)[0], 20) << "the eleven-bone triangle";
  }
  EXPECT_TRUE(Logged("1 triangles of geometry '' touch more than 10 bones"));
}

TEST_F(RpGeometryDrawTest, SkinsRefuseBonesPastTheirCountAndSubsetsPastTheLast) {
  // A bone index at the bone count.
  const float weights[4] = {1, 0, 0, 0};
  // With a count of 3 the valid indices are 0 to 2, so 3 is the first one refused.
  const uint8_t bones[4] = {3, 0, 0, 0};
  EXPECT_EQ(RpSkin::Create(1, 3, weights, bones, nullptr), nullptr);
  EXPECT_TRUE(Logged("bone index 3 of vertex 0 is not below the bone count 3"));

  // 256 triangles with ten bones each, no two sets alike: one subset each, and the subset
  // number has room for 255.
  constexpr int kTriangles = 256;
  RpGeometry* g = RpGeometry::Create(3 * kTriangles, kTriangles, kGeometryPositions);
  m_geometries.push_back(g);
  g->SetName("crowd");
  std::vector<float> w(4 * 3 * kTriangles, 0.0f);
  std::vector<uint8_t> b(4 * 3 * kTriangles, 0);
  for (int t = 0; t < kTriangles; ++t) {
    g->GetTriangles()[t] =
        RpTriangle{{uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)}, 0};
    // Triangles 254 and 255 start at the same bones as triangles 0 and 1, and the other step keeps
    // their sets different: triangle 0 uses 1, 26, 51 up to 226, triangle 254 uses 1, 27, 53 up to
    // 235.
    const int step = t < 254 ? 25 : 26;
    for (int k = 0; k < 10; ++k) {
      // Spreads ten bones over three vertices of four slots: four, four and two. For k = 9 that is
      // the third vertex, slot 1.
      const size_t slot = 4 * size_t(3 * t + k / 4) + size_t(k % 4);
      w[slot] = 0.25f;
      // Bones run from 1 to 254, which stays below the count of 255 and fits a byte.
      b[slot] = uint8_t(1 + (t % 254 + k * step) % 254);
    }
  }
  RpMaterial* material = RpMaterial::Create();
  g->AddMaterial(material, -1);
  RpMaterial::Release(material);
  g->SetSkin(RpSkin::Create(3 * kTriangles, 255, w.data(), b.data(), nullptr));
  ASSERT_NE(g->GetSkin(), nullptr);
  ASSERT_TRUE(g->GetSkin()->Rebuild(g));
  EXPECT_EQ(g->GetSkin()->GetNumSubsets(), 255);
  // The high byte of matIndex holds the subset number. Subsets are numbered 0 to 254, which leaves
  // 0xFF to mark a triangle that belongs to none.
  EXPECT_EQ(g->GetTriangles()[kTriangles - 1].matIndex >> 8, 0xFF) << "not drawn";
  EXPECT_EQ(g->GetTriangles()[kTriangles - 2].matIndex >> 8, 254);
  EXPECT_TRUE(Logged("geometry 'crowd' needs more than 255 skin subsets"));
}

TEST_F(RpGeometryDrawTest, ASkinnedDrawUsesBothStagesAndRestoresShaderUsage) {
  RpGeometry* g = Quad(0.25f, kQuadFlags, true);
  RpAtomic* atomic = Atomic(g);
  // Starts with both stages off, so the 3 seen during the draw comes from the skinned geometry,
  // and the 0 after RenderEnd shows that the setting was put back.
  g_DeviceState.shaderUsage = 0;
  RpMaterial* material = g->GetMaterial(0);

  const struct {
    int mode;
    uint32_t bit;
  } modes[] = {{2, SHADERF_SKINNINGINV}, {1, SHADERF_SKINNING}};
  for (const auto& m : modes) {
    g_RpDrawState.skinningMode = m.mode;
    g->RenderBegin(atomic, material);
    ASSERT_NE(g_pCurrentVertexShader, nullptr);
    ASSERT_NE(g_pCurrentPixelShader, nullptr);
    // Checks the requested word here and the bound program's own word next, so a program built for
    // another skinning mode would be noticed.
    EXPECT_EQ(g_RpDrawState.vertexWord, SHADERF_VS | m.bit);
    EXPECT_EQ(g_pCurrentVertexShader->m_word & 0x7, m.bit);
    EXPECT_EQ(g_DeviceState.shaderUsage, 3);
    // The result is the number of triangles drawn; the eleven-bone one is left out.
    EXPECT_EQ(g->RenderMaterial(atomic, 0, nullptr), 2);
    g->RenderEnd(atomic);
    EXPECT_EQ(g_DeviceState.shaderUsage, 0);
    EXPECT_EQ(g_pCurrentVertexShader, nullptr);
    EXPECT_EQ(g_pCurrentPixelShader, nullptr);
  }

  // A hierarchy shorter than the skin's bones is refused, logged once, never read past.
  Bones(atomic, 1);
  g->RenderBegin(atomic, material);
  EXPECT_EQ(g->RenderMaterial(atomic, 0, nullptr), 0);
  EXPECT_EQ(g->RenderMaterial(atomic, 0, nullptr), 0);
  g->RenderEnd(atomic);
  EXPECT_TRUE(Logged("has 1 bone matrices for a skin of 12 bones"));
}

TEST_F(RpGeometryDrawTest, FeatureWordsFollowTheMaterialAndTheSettings) {
  // The second texture set is what allows a light map on this geometry.
  RpGeometry* plain = Quad(0.5f, kQuadFlags | kGeometryTextured2);
  RpGeometry* skinned = Quad(0.25f, kQuadFlags, true);
  RpMaterial* m = plain->GetMaterial(0);
  RwTexture* texture = Checker();
  tagDEVICESTATE& s = g_DeviceState;
  // Without a default bump texture the white one is expected in its place.
  tagITEXINFO* bumpUnit =
      g_DefaultTextures.bump != nullptr ? g_DefaultTextures.bump : g_DefaultTextures.white;

  uint32_t word = 0;
  RpMaterial::SetTexture(m, texture);
  plain->GetPixelShaderFeatures(&word, m);
  EXPECT_EQ(word, SHADERF_PS | g_RpLights.pixelLightBits | SHADERF_DIFFUSEMAP);
  // Guards the check above, which would also hold if no light had contributed any bits.
  EXPECT_NE(g_RpLights.pixelLightBits, 0u);

  // A detail map other than the base one is the light map of a two-set geometry.
  RpMaterial::SetDualTexture(m, texture, 0, 0);
  word = 0;
  plain->BindMaterialTextures(&word, m);
  EXPECT_EQ(word & SHADERF_LIGHTMAP, 0u) << "the same texture";
  // With the base texture gone, the detail texture differs from it and counts as a light map.
  RpMaterial::SetTexture(m, nullptr);
  word = 0;
  plain->BindMaterialTextures(&word, m);
  EXPECT_EQ(word, SHADERF_LIGHTMAP);
  RpMaterial::SetDualTexture(m, nullptr, 0, 0);

  // "Normal Maps" 2 without a normal map: the bit and the default normal map on unit 4.
  s.normalMaps = 2;
  word = 0;
  plain->BindMaterialTextures(&word, m);
  EXPECT_EQ(word, SHADERF_NORMALMAP);
  EXPECT_EQ(s.boundTexture[4], bumpUnit);
  // Back to 1, so the words tested next carry no normal-map bit.
  s.normalMaps = 1;

  // "Env Maps" 2: the environment map replaces the specular map, unless blending is 1.
  RpMaterial::SetSpecTexture(m, texture);
  s.blendMode = 0;
  s.envMaps = 2;
  word = 0;
  plain->BindMaterialTextures(&word, m);
  EXPECT_EQ(word, SHADERF_ENVMAP);
  s.blendMode = 1;
  word = 0;
  plain->BindMaterialTextures(&word, m);
  EXPECT_EQ(word, SHADERF_SPECULARMAP);
  s.blendMode = 0;
  s.envMaps = 1;

  // Vertex words.
  g_RpDrawState.pixelWord = SHADERF_PS | SHADERF_NORMALMAP | SHADERF_SPECULARMAP;
  g_RpDrawState.materialWater = 1;
  s.instancing = 1;
  // The word still holds the specular bit from the last bind and the expected value does not, so
  // this call replaces the whole word. From the pixel word it takes over the normal-map bit but
  // not the specular one.
  plain->GetVertexShaderFeatures(&word, m);
  EXPECT_EQ(word, SHADERF_VS | SHADERF_INSTANCING | SHADERF_NORMALMAP | SHADERF_TEXCOORDSGEN);
  g_RpDrawState.materialWater = 0;
  // Mode 0 leaves the skinning bits out of the word even though this geometry has a skin.
  g_RpDrawState.skinningMode = 0;
  skinned->GetVertexShaderFeatures(&word, m);
  EXPECT_EQ(word, SHADERF_VS | SHADERF_INSTANCING | SHADERF_NORMALMAP);

  // The shadow-map pass.
  s.shadowPass = 1;
  skinned->GetVertexShaderFeatures(&word, m);
  EXPECT_EQ(word, SHADERF_VSSHADOW | SHADERF_INSTANCING);
  // Set to 1 beforehand, so that the reset to 0 by the shadow-pass pixel word can be seen.
  g_ShaderLights.active = 1;
  plain->GetPixelShaderFeatures(&word, m);
  EXPECT_EQ(word, SHADERF_PSSHADOW);
  EXPECT_EQ(g_ShaderLights.active, 0);
  s.shadowPass = 0;
}

TEST_F(RpGeometryDrawTest, DecalPassesWorldSectorsAndBatches) {
  RpGeometry* g = Quad(0.5f);
  RpAtomic* atomic = Atomic(g);
  tagDEVICESTATE& s = g_DeviceState;

  // The projected-decal pass draws only with "Decals" 2.
  g_RpDrawState.decalPass = 1;
  for (int decals = 0; decals <= 2; ++decals) {
    s.decals = decals;
    g->RenderBegin(atomic, g->GetMaterial(0));
    EXPECT_EQ(g->RenderMaterial(atomic, 0, nullptr), decals == 2 ? 2 : 0) << decals;
    g->RenderEnd(atomic);
  }
  g_RpDrawState.decalPass = 0;

  // A plain geometry draws white; world-sector geometry keeps the material colour.
  RpGeometry* sector = Quad(0.5f, kQuadFlags | kGeometryWorldSector);
  sector->AddMaterial(sector->GetMaterial(0), 0);  // world material 0 draws list 0
  RpAtomic* sectorAtomic = Atomic(sector);
  for (RpAtomic* a : {atomic, sectorAtomic}) {
    // Set anew for each atomic, since the plain geometry's draw overwrites it with white.
    SetShadingVector(g_ShadingParams.materialDiffuse, 0.5f, 0.25f, 0.75f, 1.0f);
    RpGeometry* geometry = RpAtomic::GetGeometry(a);
    geometry->RenderBegin(a, geometry->GetMaterial(0));
    EXPECT_EQ(geometry->RenderMaterial(a, 0, nullptr), 2);
    geometry->RenderEnd(a);
    // Red alone tells the cases apart: 1.0 means it was replaced by white, 0.5 that the material
    // colour survived.
    EXPECT_EQ(g_ShadingParams.materialDiffuse[0], a == atomic ? 1.0f : 0.5f);
  }

  // A batch: one group of three sharing the geometry (one skipped), one single.
  RpAtomic* second = Atomic(g);
  RpAtomic* skipped = Atomic(g);
  skipped->SetSkip(1);
  RpAtomic* members[3] = {atomic, second, skipped};
  const RpAtomicGroup group{members, 3};
  // Has a geometry of its own, so the batch mixes shared and separate geometry.
  RpAtomic* single = Atomic(Quad(0.2f));
  RpAtomic* singles[1] = {single};
  const RpInstanceSet batch{&group, 1, singles, 1};
  // The counters add up over draws, so they are cleared to measure this batch alone.
  s.batches = s.reusedBatches = s.drawSubsetCalls = 0;
  g->RenderBegin(atomic, g->GetMaterial(0));
  g->RenderMaterial(atomic, 0, &batch);
  g->RenderEnd(atomic);
  // The whole batch goes through one subset call, although three atomics are drawn.
  EXPECT_EQ(s.drawSubsetCalls, 1);
  EXPECT_EQ(s.batches, 3) << "two group members and the single";
  EXPECT_EQ(s.reusedBatches, 2);
  // Batching suspended: the atomic alone.
  g_RpDrawState.batchingSuspended = 1;
  s.batches = 0;
  // The same batch is passed again, but while batching is suspended its members are ignored,
  // giving one batch instead of three.
  g->RenderMaterial(atomic, 0, &batch);
  EXPECT_EQ(s.batches, 1);
}

TEST_F(RpGeometryDrawTest, AMorphedGeometryDrawsThroughTheVertexStage) {
  RpGeometry* g = Quad(0.5f);
  RpAtomic* atomic = Atomic(g);
  g->RenderBegin(atomic, g->GetMaterial(0));
  EXPECT_EQ(g_RpDrawState.useVertexShader, 0);
  g->RenderEnd(atomic);
  // Updating the vertex buffer marks the geometry as morphed. The same quad, drawn without a
  // vertex program just before, now gets one while its pixel stage stays fixed-function.
  ASSERT_TRUE(g->GetMorphTarget(0)->UpdateVertexBuffer(kGeometryPositions));
  g->RenderBegin(atomic, g->GetMaterial(0));
  EXPECT_EQ(g_RpDrawState.useVertexShader, 1);
  EXPECT_EQ(g_RpDrawState.usePixelShader, 0);
  EXPECT_NE(g_pCurrentVertexShader, nullptr);
  g->RenderEnd(atomic);
  // "Shader Usage" without its vertex bit keeps the fixed-function stage.
  g_DeviceState.shaderUsage = 2;
  g->RenderBegin(atomic, g->GetMaterial(0));
  EXPECT_EQ(g_RpDrawState.useVertexShader, 0);
  g->RenderEnd(atomic);
}

}  // namespace
