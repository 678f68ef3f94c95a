/*
 * Draws a lit, textured quad through pairs of vertex and pixel variants and compares pixels read
 * back from the window, so a feature counts as working only when it changes the picture. The
 * fixture creates one texture per unit, feeds fixed parameter values, draws, and samples a grid of
 * pixels; Difference then reduces two such samples to one number. Other tests use the same path to
 * show that parked programs draw like bound ones and that the bloom and the wetness act where they
 * should. Values belong to a program and not to a draw, so they have to be set on the very shader
 * that is drawn with.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/VertexBuffer.h"
#include "render/shaders/ShaderPasses.h"
#include "render/shaders/ShaderTestFixture.h"

namespace {

using Pixels = std::vector<std::array<int, 4>>;

// Fills a column-major matrix with one scale on the three axes and a shift in elements 12 and 13.
// With scale 0.5 and a shift of 0.25, an x of 1 becomes 0.75.
void Identity(float m[16], float scale = 1.0f, float tx = 0.0f, float ty = 0.0f) {
  for (int i = 0; i < 16; ++i) {
    m[i] = 0.0f;
  }
  m[0] = m[5] = m[10] = scale;
  m[15] = 1.0f;
  m[12] = tx;
  m[13] = ty;
}

constexpr uint32_t kBaseVS = SHADERF_VS;
// The bits are chosen so that the feature test can flip one at a time: with a light, a material
// and a diffuse map present, removing one of them shows as clearly as adding another.
constexpr uint32_t kBasePS = SHADERF_PS | SHADERF_MATERIAL | SHADERF_LIGHT1 | SHADERF_DIFFUSEMAP;

// A lit, textured full-window quad drawn through one vertex and one pixel variant.
class ShaderPixelTest : public ShaderTest {
 protected:
  void SetUp() override {
    ShaderTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function. Without this check the
    // code would go on to call GL functions that may not have been loaded.
    if (HasFatalFailure()) {
      return;
    }
    g_GL.glGenTextures(7, m_textures);
    for (int unit = 0; unit < 7; ++unit) {
      g_GL.glActiveTexture(GL_TEXTURE0 + unit);
      g_GL.glBindTexture(GL_TEXTURE_2D, m_textures[unit]);
      if (unit == 3) {
        // The shadow map: all depth 0, compared, so every fragment is in shadow.
        std::vector<float> depth(64, 0.0f);
        g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 8, 8, 0, GL_DEPTH_COMPONENT,
                          GL_FLOAT, depth.data());
        // With comparison on, a lookup returns the result of "reference <= stored depth" instead
        // of the depth. The stored depth is 0, so a reference above 0 fails.
        g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      } else {
        std::vector<uint8_t> texels(8 * 8 * 4);
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            uint8_t* t = &texels[static_cast<size_t>((y * 8 + x) * 4)];
            // Red runs along x, green along y, and the unit shifts all three colours, so reading
            // the wrong unit or coordinate gives another colour. Unit 2 at x 7, y 0 holds 229, 66,
            // 160. The cast keeps the low eight bits, so 257 for unit 6 at x 7 is stored as 1.
            t[0] = static_cast<uint8_t>(40 + x * 25 + unit * 7);
            t[1] = static_cast<uint8_t>(40 + y * 25 + unit * 13);
            t[2] = static_cast<uint8_t>(200 - unit * 20);
            // Alpha alternates between 255 and 64 like a chessboard, which gives variants that
            // test or use alpha something to act on.
            t[3] = (x + y) % 2 != 0 ? 255 : 64;
          }
        }
        g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          texels.data());
      }
      // The default minifying filter expects mipmaps, and a texture with only level 0 would count
      // as incomplete. Nearest filtering also keeps texel colours unmixed.
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g_GL.glActiveTexture(GL_TEXTURE0);
  }

  void TearDown() override {
    // The pointer is null when SetUp stopped before the GL functions were loaded. The textures are
    // deleted before the base fixture is torn down.
    if (g_GL.glDeleteTextures != nullptr) {
      g_GL.glDeleteTextures(7, m_textures);
    }
    ShaderTest::TearDown();
  }

  static void FeedVertex(CShader* vs) {
    const CGparameter* p = vs->m_program.params;
    float m[16];
    // mMain and mWorld stay the identity, so the quad's corners at -1 and 1 fill the window. The
    // other matrices differ from it and from one another, so a variant that starts to read one of
    // them moves or retextures the quad.
    Identity(m);
    SetShaderMatrix(p[SP_mMain], m);
    SetShaderMatrix(p[SP_mWorld], m);
    Identity(m, 0.5f, 0.25f, 0.0f);
    SetShaderMatrix(p[SP_mLightMain], m);
    Identity(m, 0.3f, 0.2f, 0.1f);
    SetShaderMatrix(p[SP_mTexture], m);
    Identity(m, 0.7f, -0.2f, 0.1f);
    SetShaderMatrix(p[SP_mBonesElement0 + 1], m);
    Identity(m, 1.0f, 0.3f, -0.3f);
    SetShaderMatrix(p[SP_mBonesInvElement0 + 1], m);
  }

  static void FeedPixel(CShader* ps) {
    const CGparameter* p = ps->m_program.params;
    SetShaderVector4(p[SP_MaterialAmbient], 0.2f, 0.2f, 0.2f, 1.0f);
    SetShaderVector4(p[SP_MaterialDiffuse], 1.0f, 1.0f, 1.0f, 1.0f);
    SetShaderVector4(p[SP_MaterialSpecular], 0.5f, 0.5f, 0.5f, 8.0f);
    SetShaderVector4(p[SP_MaterialEmissive], 0.05f, 0.02f, 0.0f, 1.0f);
    SetShaderVector4(p[SP_GlobalAmbience], 0.15f, 0.15f, 0.15f, 0.25f);
    // The second component is the wetness and is 0 here; the wetness test overrides it after this
    // call.
    SetShaderVector4(p[SP_LightCtrl], 5.0f, 0.0f, 0.5f, 0.0f);
    SetShaderVector4(p[SP_Refraction], 0.08f, 0.05f, 0.02f, 0.01f);
    SetShaderVector4(p[SP_vCtrlData], 0.3f, 0.7f, 1.0f, 1.0f / 64.0f);
    SetShaderVector4(p[SP_vEyePos], 0.2f, 0.1f, 3.0f, 1.0f);
    SetShaderVector4(p[SP_FogColor], 0.9f, 0.1f, 0.5f, 1.0f);
    // Each light gets its own position and colour, so adding one more changes the sum. Light 0
    // stands at x -0.6 with red 0.1 and blue 0.25, light 4 at x 0.6 with red 0.5 and blue 0.05.
    for (int i = 0; i < 5; ++i) {
      SetShaderVector4(p[LightInfoParam(i, kLightInfoPosition)], 0.3f * i - 0.6f, 0.2f, 1.0f, 0.0f);
      SetShaderVector4(p[LightInfoParam(i, kLightInfoDiffuse)], 0.1f * (i + 1), 0.25f,
                       0.05f * (5 - i), 1.0f);
      SetShaderVector4(p[LightInfoParam(i, kLightInfoSpecular)], 0.2f, 0.1f * i, 0.2f, 1.0f);
      SetShaderVector4(p[LightInfoParam(i, kLightInfoSpot)], -1.0f, 0.0f, 0.0f, 0.0f);
      SetShaderVector4(p[LightInfoParam(i, kLightInfoAttenuation)], 1.0f, 0.0f, 0.0f, 0.0f);
    }
  }

  // Pass feed as false when the values already on the programs are what is being tested, since
  // feeding would overwrite them. The returned pixels come in a fixed order, so two results can be
  // compared index by index.
  Pixels Draw(CShader* vs, CShader* ps, bool feed = true) {
    if (feed) {
      FeedVertex(vs);
      FeedPixel(ps);
    }
    g_GL.glViewport(0, 0, kWidth, kHeight);
    g_GL.glDisable(GL_DEPTH_TEST);
    g_GL.glDisable(GL_BLEND);
    g_GL.glDisable(GL_CULL_FACE);
    g_GL.glDisable(GL_ALPHA_TEST);
    g_GL.glDisable(GL_SCISSOR_TEST);
    g_GL.glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
    // No array is set for unit 1, so this current value applies to all four vertices.
    g_GL.glMultiTexCoord4f(GL_TEXTURE1, 0.3f, 0.6f, 0.0f, 1.0f);
    // GL reads client arrays at glDrawArrays and not when the pointer is set, so the data has to
    // stay alive until then.
    static const float kPositions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    static const float kNormals[] = {0.1f, 0, 1, 0, 0.1f, 1, -0.1f, 0, 1, 0, -0.1f, 1};
    static const float kColours[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    static const float kUVs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // With a buffer bound, the pointers below would be taken as offsets into it instead of
    // addresses.
    BindBufferCached(GL_ARRAY_BUFFER, 0);
    g_GL.glEnableClientState(GL_VERTEX_ARRAY);
    g_GL.glEnableClientState(GL_NORMAL_ARRAY);
    g_GL.glEnableClientState(GL_COLOR_ARRAY);
    g_GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    g_GL.glVertexPointer(3, GL_FLOAT, 0, kPositions);
    g_GL.glNormalPointer(GL_FLOAT, 0, kNormals);
    g_GL.glColorPointer(4, GL_FLOAT, 0, kColours);
    g_GL.glTexCoordPointer(2, GL_FLOAT, 0, kUVs);
    g_ShaderMaster.BindProgram(vs, &vs->m_program);
    g_ShaderMaster.BindProgram(ps, &ps->m_program);
    g_GL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Each stage has its own binding stack, so both pushes need their own pop; a missing one would
    // leave the program bound for the next draw.
    g_ShaderMaster.UnbindProgram(kProgramFragment);
    g_ShaderMaster.UnbindProgram(kProgramVertex);
    g_GL.glDisableClientState(GL_NORMAL_ARRAY);
    Pixels out;
    for (int y = 8; y < kHeight; y += 20) {
      for (int x = 6; x < kWidth; x += 13) {
        out.push_back(Pixel(x, y));
      }
    }
    return out;
  }

  // Draws with a vertex and a pixel variant, then parks a second pair of the same variants
  // before their first bind, its vertex program fed before it is parked.
  struct ParkedPair {
    CShader* drawn = nullptr;  // the vertex program drawn with
    CShader* vs = nullptr;
    CShader* ps = nullptr;
    Pixels bound;
  };

  void DrawThenPark(ParkedPair* out) {
    // Cleared first, so that the pixel variant is built without a shadow bit left by another test.
    g_ShaderShadowBit = 0;
    out->drawn = g_ShaderMaster.CreateProgram(kBaseVS, "BasicVS.vpo", nullptr);
    CShader* ps = g_ShaderMaster.CreateProgram(kBasePS, "BasicPS.fpo", nullptr);
    ASSERT_NE(out->drawn, nullptr) << LogText();
    ASSERT_NE(ps, nullptr) << LogText();
    out->bound = Draw(out->drawn, ps);
    // CreateProgram makes a new object even for a word that already has one, which gives a pair
    // that has not been bound yet next to the pair just drawn with.
    out->vs = g_ShaderMaster.CreateProgram(kBaseVS, "BasicVS.vpo", nullptr);
    out->ps = g_ShaderMaster.CreateProgram(kBasePS, "BasicPS.fpo", nullptr);
    ASSERT_NE(out->vs, nullptr);
    ASSERT_NE(out->ps, nullptr);
    FeedVertex(out->vs);
    // At least two, because other programs that have not been bound can be parked by the same
    // call. A parked program is recognised by its GL id being 0.
    EXPECT_GE(g_ShaderMaster.ParkUnboundPrograms(), 2);
    ASSERT_EQ(cgGLGetProgramID(out->vs->m_program.program), 0u);
    ASSERT_EQ(cgGLGetProgramID(out->ps->m_program.program), 0u);
  }

  // Returns the largest difference in a single colour channel, leaving alpha out: (0, 128, 0)
  // against (10, 120, 0) gives 10. The loop runs over a, so b must be at least as long; two empty
  // inputs give 0.
  static int Difference(const Pixels& a, const Pixels& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        most =
            std::max(most, std::abs(a[i][static_cast<size_t>(c)] - b[i][static_cast<size_t>(c)]));
      }
    }
    return most;
  }

  GLuint m_textures[7] = {};
};

TEST_F(ShaderPixelTest, EveryFeatureBitChangesTheLitTexturedQuad) {
  CShader* baseVS = g_ShaderMaster.CreateProgram(kBaseVS, "BasicVS.vpo", nullptr);
  g_ShaderShadowBit = 0;
  CShader* basePS = g_ShaderMaster.CreateProgram(kBasePS, "BasicPS.fpo", nullptr);
  ASSERT_NE(baseVS, nullptr) << LogText();
  ASSERT_NE(basePS, nullptr) << LogText();
  const Pixels base = Draw(baseVS, basePS);
  // The comparison colour is the green that Draw clears to, 0.5 becoming 128. If the quad were not
  // drawn the later comparisons would be between empty windows, so the test stops here.
  ASSERT_GT(Difference(base, Pixels(base.size(), {0, 128, 0, 255})), 20) << "the quad is drawn";

  struct Case {
    const char* name;
    uint32_t bit;
  };
  const Case pixelBits[] = {
      {"_DECALS", SHADERF_DECALS},
      {"_DIFFUSEMAP", SHADERF_DIFFUSEMAP},
      {"_LIGHTMAP", SHADERF_LIGHTMAP},
      {"_DETAILMAP", SHADERF_DETAILMAP},
      {"_NORMALMAP", SHADERF_NORMALMAP},
      {"_ENVMAP", SHADERF_ENVMAP},
      {"_SPECULARMAP", SHADERF_SPECULARMAP},
      {"_DEPTHMAP", SHADERF_DEPTHMAP},
      {"_MATERIAL", SHADERF_MATERIAL},
      {"_SHADOW", SHADERF_SHADOW},
      {"_SHADOW2", SHADERF_SHADOW2},
      {"_SHADOW3", SHADERF_SHADOW3},
      {"_LIGHT1", SHADERF_LIGHT1},
      {"_LIGHT2", SHADERF_LIGHT2},
      {"_LIGHT3", SHADERF_LIGHT3},
      {"_LIGHT4", SHADERF_LIGHT4},
      {"_LIGHT5", SHADERF_LIGHT5},
      {"_REFRACTION", SHADERF_REFRACTION},
      {"_WATER", SHADERF_WATER},
      {"_ALPHAKILL", SHADERF_ALPHAKILL},
      {"_PSSHADOW", SHADERF_PSSHADOW},
  };
  for (const Case& c : pixelBits) {
    // Creation replaces a word's shadow bits by the current global one, so the global has to match
    // the case; for the other bits it becomes 0.
    g_ShaderShadowBit = c.bit & kShaderShadowMask;
    // The exclusive or adds a bit the base lacks and removes one it has, so _DIFFUSEMAP, _MATERIAL
    // and _LIGHT1 are tested by taking them away.
    CShader* ps = g_ShaderMaster.CreateProgram(kBasePS ^ c.bit, "BasicPS.fpo", nullptr);
    ASSERT_NE(ps, nullptr) << c.name << "\n" << LogText();
    EXPECT_GT(Difference(base, Draw(baseVS, ps)), 3) << c.name;
  }
  g_ShaderShadowBit = 0;

  // The last row holds two bits because the base already has SHADERF_VS: flipping both clears it
  // and leaves SHADERF_VSSHADOW alone.
  const Case vertexBits[] = {
      {"_INSTANCING", SHADERF_INSTANCING},          {"_SKINNING", SHADERF_SKINNING},
      {"_SKINNINGINV", SHADERF_SKINNINGINV},        {"_TEXCOORDSGEN", SHADERF_TEXCOORDSGEN},
      {"_VSSHADOW", SHADERF_VSSHADOW | SHADERF_VS},
  };
  for (const Case& c : vertexBits) {
    CShader* vs = g_ShaderMaster.CreateProgram(kBaseVS ^ c.bit, "BasicVS.vpo", nullptr);
    ASSERT_NE(vs, nullptr) << c.name << "\n" << LogText();
    // The instanced world rows: a smaller quad.
    g_GL.glMultiTexCoord4f(GL_TEXTURE2, 0.6f, 0.0f, 0.0f, 0.0f);
    g_GL.glMultiTexCoord4f(GL_TEXTURE3, 0.0f, 0.6f, 0.0f, 0.0f);
    g_GL.glMultiTexCoord4f(GL_TEXTURE4, 0.0f, 0.0f, 0.6f, 0.0f);
    g_GL.glMultiTexCoord4f(GL_TEXTURE5, 0.1f, 0.0f, 0.0f, 1.0f);
    EXPECT_GT(Difference(base, Draw(vs, basePS)), 3) << c.name;
    // Puts unit 2 back to (0, 0, 0, 1), GL's initial texture coordinate. Units 3 to 5 keep their
    // rows, and the check after the loop still has to draw with mWorld.
    g_GL.glMultiTexCoord4f(GL_TEXTURE2, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  // Without instanced rows the instancing variant draws with mWorld, as the base does.
  CShader* instanced =
      g_ShaderMaster.CreateProgram(kBaseVS | SHADERF_INSTANCING, "BasicVS.vpo", nullptr);
  EXPECT_LE(Difference(base, Draw(instanced, basePS)), 3);
}

// A program parked before its first bind draws as a bound one does: the values set on it before
// it was parked and those set while parked both reach the draw.
TEST_F(ShaderPixelTest, AParkedProgramDrawsWithWhatWasSetBeforeAndWhileParked) {
  if (!cgHasProgramObjects(g_ShaderContext)) {
    GTEST_SKIP() << "the driver offers no program binaries";
  }
  ParkedPair p;
  ASSERT_NO_FATAL_FAILURE(DrawThenPark(&p));
  EXPECT_NE(cgGLGetProgramID(p.drawn->m_program.program), 0u) << "a bound program stays";
  // The vertex program got its values before it was parked and the pixel program gets them now, so
  // this one draw covers both orders.
  FeedPixel(p.ps);
  // Drawn without feeding, so the pixels can match only if the stored values reached the programs
  // when the bind brought them back.
  EXPECT_EQ(Difference(p.bound, Draw(p.vs, p.ps, false)), 0);
  EXPECT_NE(cgGLGetProgramID(p.ps->m_program.program), 0u);
  EXPECT_EQ(g_ShaderMaster.ParkUnboundPrograms(), 0) << "a program once bound stays";
}

// When the driver refuses a parked program's binary at its bind, the program is compiled again
// from its source, keeps the values set on it and draws as before; the refusal is logged with
// the program's name. A program that does not know its source is never parked.
TEST_F(ShaderPixelTest, AParkedProgramWhoseBinaryIsRefusedIsCompiledAgainAndDrawsTheSame) {
  if (!cgHasProgramObjects(g_ShaderContext)) {
    GTEST_SKIP() << "the driver offers no program binaries";
  }
  ParkedPair p;
  ASSERT_NO_FATAL_FAILURE(DrawThenPark(&p));
  std::vector<uint8_t> object;
  ASSERT_TRUE(cgGetProgramObject(p.drawn->m_program.program, &object));
  // A program made from a binary has no source to be compiled from again, which makes it the case
  // that must not be parked.
  CGprogram sourceless = cgCreateProgramFromObject(
      g_ShaderContext, object.data(), static_cast<int>(object.size()), p.drawn->m_program.profile);
  ASSERT_NE(sourceless, nullptr);
  EXPECT_EQ(g_ShaderMaster.ParkUnboundPrograms(), 0);
  EXPECT_NE(cgGLGetProgramID(sourceless), 0u) << "it could not be made again";
  cgDestroyProgram(sourceless);

  // Switched on only now, because the program above was itself created from a binary.
  shaderbinds::RefuseBinaries(true);
  FeedPixel(p.ps);
  EXPECT_EQ(Difference(p.bound, Draw(p.vs, p.ps, false)), 0);
  EXPECT_NE(cgGLGetProgramID(p.vs->m_program.program), 0u);
  EXPECT_NE(cgGLGetProgramID(p.ps->m_program.program), 0u);
  EXPECT_TRUE(Logged("Shader BasicVS.vpo: the driver refused the binary of its vertex program "))
      << LogText();
  EXPECT_TRUE(Logged("Shader BasicPS.fpo: the driver refused the binary of its pixel program "))
      << LogText();
  EXPECT_TRUE(Logged("; it was compiled again from its source")) << LogText();
  // The bind has already taken the refusal in order to log it, so asking again finds none.
  EXPECT_FALSE(cgTakeProgramRefusal(p.ps->m_program.program)) << "reported once";
  EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(ShaderPixelTest, BloomBrightensWhatIsOverItsThreshold) {
  auto* bloom = static_cast<CShaderBloom*>(
      g_ShaderMaster.CreateShader(kShaderTypeBloom, 0x41000000, "BloomPS.fpo", nullptr));
  ASSERT_TRUE(bloom->m_loaded);
  // The left half white, the right half dark grey.
  g_GL.glDisable(GL_SCISSOR_TEST);
  g_GL.glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  g_GL.glEnable(GL_SCISSOR_TEST);
  g_GL.glScissor(0, 0, kWidth / 2, kHeight);
  g_GL.glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  g_GL.glDisable(GL_SCISSOR_TEST);
  // A clear value of 0.2 is stored as 0.2 * 255 = 51. Both readings are taken before the bloom
  // runs, one far from the white half and one four pixels beside it.
  const int dark = Pixel(kWidth - 4, kHeight / 2)[0];
  const int nearEdge = Pixel(kWidth / 2 + 4, kHeight / 2)[0];
  ASSERT_NEAR(dark, 51, 2);
  ASSERT_NEAR(nearEdge, 51, 2);

  bloom->Bind();
  // The pass counter has to be back at its start before Apply, since an Apply past its pass draws
  // nothing, as the end of this test shows.
  bloom->ResetPasses();
  bloom->Apply();
  bloom->Unbind();
  EXPECT_GT(Pixel(kWidth / 2 + 4, kHeight / 2)[0], nearEdge + 20) << "glow beside the light";
  EXPECT_NEAR(Pixel(kWidth - 4, kHeight / 2)[0], dark, 12) << "far from the light";
  EXPECT_GE(Pixel(8, kHeight / 2)[0], 250);

  // Not loaded, or past its pass, the bloom draws nothing.
  glrec::Clear();
  bloom->m_pass = 1;
  bloom->Apply();
  EXPECT_EQ(glrec::Count("glDrawArrays"), 0);
  bloom->m_pass = 0;
}

}  // namespace

// The shader wetness (LightCtrl.y) changes a lit material and leaves an unlit one as it was.
TEST_F(ShaderPixelTest, WetnessChangesOnlyTheLitMaterial) {
  g_ShaderShadowBit = 0;
  CShader* vs = g_ShaderMaster.CreateProgram(kBaseVS, "BasicVS.vpo", nullptr);
  CShader* lit = g_ShaderMaster.CreateProgram(kBasePS, "BasicPS.fpo", nullptr);
  CShader* unlit =
      g_ShaderMaster.CreateProgram(kBasePS & ~SHADERF_MATERIAL, "BasicPS.fpo", nullptr);
  ASSERT_NE(vs, nullptr) << LogText();
  ASSERT_NE(lit, nullptr) << LogText();
  ASSERT_NE(unlit, nullptr) << LogText();
  const auto wet = [&](CShader* ps) {
    FeedVertex(vs);
    FeedPixel(ps);
    // Has to follow FeedPixel, which sets the wetness to 0, and the draw must not feed again, or
    // the 0.4 would be lost.
    SetShaderVector4(ps->m_program.params[SP_LightCtrl], 5.0f, 0.4f, 0.5f, 0.0f);
    return Draw(vs, ps, false);
  };
  // The order in which the two arguments are evaluated is not fixed. Either order works, because
  // both draws set all their values first, and the plain one puts the wetness back to 0.
  EXPECT_GT(Difference(Draw(vs, lit), wet(lit)), 3);
  EXPECT_LE(Difference(Draw(vs, unlit), wet(unlit)), 1);
}
