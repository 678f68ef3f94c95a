/*
 * Checks the shader library from the pure functions up to the running system: feature words turn
 * into define text and hashes, words and source names turn into compiled programs, and programs go
 * on and off the binding stacks. Most tests use the ShaderTest fixture and the global
 * g_ShaderMaster, read the recorded GL calls, binds and log text, and restart the library where a
 * result has to survive on disk. The quality, light and limited-mode settings are globals, so a
 * test sets them, runs the matching update call, and then looks at the shaders. Counters such as
 * m_compiled and the texture count are compared against a value taken earlier or against a fresh
 * start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/CIniFile.h"
#include "render/device/DeviceState.h"
#include "render/device/GLStateShadow.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/TextureList.h"
#include "render/shaders/ShaderPasses.h"
#include "render/shaders/ShaderTestFixture.h"

namespace {

// Binary mode keeps the "\r\n" line ends as they stand in the file, which the cache test compares
// literally. A file that cannot be opened gives an empty string, so the caller's text check fails
// and nothing is thrown.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Each set bit adds one "#define" line, and "\r\n\r\n" closes the text even for the word 0. With
// two bits the result is therefore two lines followed by two empty line ends.
TEST(ShaderFeatures, DefinesAndLabelsWalkFromTheLastRow) {
  EXPECT_STREQ(BuildShaderDefines(0), "\r\n\r\n");
  EXPECT_STREQ(BuildShaderDefines(SHADERF_VS | SHADERF_INSTANCING),
               "#define _VS\r\n#define _INSTANCING\r\n\r\n\r\n");
  // _LIGHTMAP stands in the earlier row, so _DETAILMAP comes first.
  EXPECT_STREQ(BuildShaderDefines(SHADERF_LIGHTMAP | SHADERF_DETAILMAP),
               "#define _DETAILMAP\r\n#define _LIGHTMAP\r\n\r\n\r\n");
  // The label joins the names with " | " and puts no separator after the last one, so the word 0
  // gives an empty string and not a lone separator.
  EXPECT_STREQ(ShaderFeatureLabel(SHADERF_VS | SHADERF_INSTANCING),
               "SHADERF_VS | SHADERF_INSTANCING");
  EXPECT_STREQ(ShaderFeatureLabel(0), "");
  // _LIGHT0 has no bit: the full word lists 32 rows.
  const std::string all = BuildShaderDefines(0xFFFFFFFFu);
  EXPECT_EQ(all.find("_LIGHT0"), std::string::npos);
  // rfind with position 0 can only match at the start, so this is a prefix test: the last row of
  // the table has to come out first.
  EXPECT_EQ(all.rfind("#define _PSSHADOW\r\n", 0), 0u);
  EXPECT_NE(std::string(ShaderFeatureLabel(0xFFFFFFFFu)).find("SHADERF_PSSHADOW | SHADERF_PS |"),
            std::string::npos);
}

// The expected value is the hash multiplied out. Starting from 5381 and doing h = h * 33 + byte
// four times, low byte first, the first byte ends up multiplied by 33 cubed (35937), the next by
// 1089, then 33, then 1. The start value contributes 5381 * 33^4 = 6381440901, which wraps in 32
// bits to 2086473605, the hash of the word 0.
TEST(ShaderFeatures, HashIsDjb2OverTheFourBytes) {
  EXPECT_EQ(ShaderWordHash(0), 2086473605u);
  // 3973 is the remainder of 2086473605 divided by 4096.
  EXPECT_EQ(ShaderWordBucket(ShaderWordHash(0)), 3973u);
  // The words put different values in different bytes, so a hash that took the bytes in the
  // opposite order would fail for 0x12345678 even though it passes for 0 and 0xFFFFFFFF.
  for (uint32_t word : {0x10000001u, 0x40000000u, 0x80000000u, 0x12345678u, 0xFFFFFFFFu}) {
    const uint32_t b0 = word & 0xFF, b1 = (word >> 8) & 0xFF, b2 = (word >> 16) & 0xFF,
                   b3 = word >> 24;
    EXPECT_EQ(ShaderWordHash(word), b0 * 35937u + b1 * 1089u + b2 * 33u + b3 + 2086473605u)
        << std::hex << word;
  }
}

TEST(ShaderPasses, GaussianWeightsSumToOneAndPairOffsets) {
  float table[kGaussianSamples][4];
  // The second and third arguments are the x and y steps of one texel, here 0.01 and 0, so the
  // samples spread along x only. Column 0 of a row is the x offset and column 2 its weight.
  BuildGaussianSamples(2.0f, 0.01f, 0.0f, table);
  float sum = 0.0f;
  for (auto& row : table) {
    sum += row[2];
    EXPECT_FLOAT_EQ(row[3], 1.0f);
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(table[0][0], 0.0f);
  // After the centre row the samples come in pairs of opposite sign with equal weight. An offset
  // of 1.5 texels lies halfway between two texels, so one linearly filtered read covers both; row
  // 13 continues this at 13.5 * 0.01 = 0.135.
  EXPECT_FLOAT_EQ(table[1][0], 0.015f);  // 1.5 texels
  EXPECT_FLOAT_EQ(table[2][0], -0.015f);
  EXPECT_FLOAT_EQ(table[13][0], 0.135f);  // 13.5 texels
  EXPECT_GT(table[0][2], table[1][2]);
  EXPECT_FLOAT_EQ(table[1][2], table[2][2]);
}

TEST_F(ShaderTest, BuiltinsAndStartupProgramsCompileAndLink) {
  const ShaderLibraryEntry* library = g_ShaderMaster.Library();
  for (int i = 0; i < kShaderLibraryEntries; ++i) {
    // A fatal check, because the next lines dereference the pointer. The log text is added to the
    // program check so that a compiler message shows up in the failure output.
    ASSERT_NE(library[i].shader, nullptr) << i;
    EXPECT_TRUE(library[i].shader->m_loaded) << i << " " << library[i].name;
    EXPECT_NE(library[i].shader->m_program.program, nullptr) << i << "\n" << LogText();
  }
  EXPECT_EQ(g_pDefaultVertexShader, library[0].shader);
  EXPECT_EQ(g_pDefaultPixelShader, library[2].shader);
  // The first entry of the shader list is a plain shader. Later tests borrow it as the owner that
  // CompileProgram asks for.
  EXPECT_EQ(g_ShaderMaster.Shaders()[0]->m_type, kShaderTypePlain);
  // Rows 14 and 24 share their word: both are in the table.
  EXPECT_EQ(g_ShaderMaster.CountVariants(g_ShaderBuiltins[14].word), 2);

  auto* fresnelVS = g_ShaderMaster.CreateShader(0x10000, 0x10001000, "FresnelVS.vpo", nullptr);
  auto* fresnelPS = g_ShaderMaster.CreateShader(0x10000, 0x40001000, "FresnelPS.fpo", nullptr);
  // The cast is unchecked and holds only because the type argument asks for a bloom; changing one
  // without the other would read the wrong object layout. The same goes for the blur and pipeline
  // casts below.
  auto* bloom = static_cast<CShaderBloom*>(
      g_ShaderMaster.CreateShader(kShaderTypeBloom, 0x41000000, "BloomPS.fpo", nullptr));
  auto* placeholder =
      g_ShaderMaster.CreateShader(kShaderTypePlaceholder, 0x41000000, "BloomPS.fpo", nullptr);
  auto* blur = static_cast<CShaderBlur*>(
      g_ShaderMaster.CreateShader(kShaderTypeBlur, 0x41000000, "Blur2PS.fpo", nullptr));
  // The pipeline type takes a base name without an extension and fills two programs, m_program for
  // the vertex stage and m_pixel for the pixel stage. Its own word ends up as SHADERF_VS, although
  // SHADERF_INSTANCING was passed in.
  auto* sprite = static_cast<CShaderPipeline*>(
      g_ShaderMaster.CreateShader(kShaderTypePipeline, SHADERF_INSTANCING, "Sprite", nullptr));
  CShader* water = g_ShaderMaster.FindShader(
      SHADERF_PS | SHADERF_WATER | SHADERF_NORMALMAP | SHADERF_DIFFUSEMAP, "WaterPS.fpo");
  // FindShader answers a failed build with the stage's default shader and not with null, so
  // success has to be tested as "differs from the default".
  EXPECT_NE(water, g_pDefaultPixelShader) << LogText();
  EXPECT_NE(fresnelVS->m_program.program, nullptr) << LogText();
  EXPECT_NE(fresnelPS->m_program.program, nullptr) << LogText();
  for (const tagSHADERPROGRAM& r : bloom->m_passes) {
    EXPECT_NE(r.program, nullptr) << LogText();
  }
  EXPECT_NE(bloom->m_targets[0], nullptr);
  // The placeholder is created with the same word and source as the bloom but stays unloaded,
  // which shows that the type decides and not the source.
  EXPECT_FALSE(placeholder->m_loaded);
  for (const tagSHADERPROGRAM& r : blur->m_passes) {
    EXPECT_NE(r.program, nullptr) << LogText();
  }
  EXPECT_NE(sprite->m_program.program, nullptr) << LogText();
  EXPECT_NE(sprite->m_pixel.program, nullptr) << LogText();
  EXPECT_EQ(sprite->m_word, SHADERF_VS);
  EXPECT_NE(sprite->m_pixel.params[SP_vFeatures], nullptr);
  // Named parameters are the programs' uniforms.
  EXPECT_NE(sprite->m_program.params[SP_mMain], nullptr);
  EXPECT_NE(fresnelPS->m_program.params[SP_FresnelColor], nullptr);
  // A handle is null when the program does not use that parameter, so a null here is the expected
  // answer for a pixel program without the light matrix.
  EXPECT_EQ(fresnelPS->m_program.params[SP_mLightMain], nullptr);
  // The passes of one bloom are separate programs with separate parameters: the first reads the
  // threshold, the second the blur taps. A handle taken from one pass must not be used for
  // another.
  EXPECT_NE(bloom->m_passes[0].params[SP_fBloomThreshold], nullptr);
  EXPECT_NE(bloom->m_passes[1].params[SP_BlurSampleInfo], nullptr);
}

TEST_F(ShaderTest, ParameterNamesReachUniformsAndAttributes) {
  CShader* vs = g_ShaderMaster.CreateProgram(SHADERF_VS | SHADERF_SKINNING | SHADERF_NORMALMAP,
                                             "BasicVS.vpo", nullptr);
  CShader* ps = g_ShaderMaster.CreateProgram(
      SHADERF_PS | SHADERF_MATERIAL | SHADERF_LIGHT3 | SHADERF_DIFFUSEMAP, "BasicPS.fpo", nullptr);
  ASSERT_NE(vs, nullptr) << LogText();
  ASSERT_NE(ps, nullptr) << LogText();
  const CGparameter* v = vs->m_program.params;
  const CGparameter* p = ps->m_program.params;
  // Array elements occupy consecutive parameter slots, so element 3 of the bones is the first slot
  // plus 3.
  EXPECT_NE(v[SP_mBonesElement0 + 3], nullptr);
  EXPECT_NE(v[SP_BlendWeight], nullptr);
  EXPECT_NE(v[SP_BlendIndices], nullptr);
  EXPECT_NE(v[SP_Tangent], nullptr);
  // This slot has no name, as the ShaderParamName check below shows, so no lookup can give it a
  // handle.
  EXPECT_EQ(v[SP_Unnamed61], nullptr);
  EXPECT_NE(p[SP_MaterialDiffuse], nullptr);
  // Light indices count from zero: index 2 is the third light, the last one that SHADERF_LIGHT3
  // brings in.
  EXPECT_NE(p[LightInfoParam(2, kLightInfoDiffuse)], nullptr);
  EXPECT_STREQ(ShaderParamName(LightInfoParam(2, kLightInfoPosition)), "LightInfo[2].Position");
  EXPECT_STREQ(ShaderParamName(SP_mBonesInvElement0 + 15), "mBonesInv[15]");
  EXPECT_STREQ(ShaderParamName(SP_fSampleStrength), "fSampleStrength");
  EXPECT_EQ(ShaderParamName(SP_Unnamed61), nullptr);
  // Three lights in the variant: the fourth light's record is not used.
  EXPECT_EQ(p[LightInfoParam(3, kLightInfoDiffuse)], nullptr);

  // In the fixed-function language mode lookups keep the handles and nothing is fed.
  g_ShaderLanguageMode = 1;
  // The whole record is copied first, so that the byte comparison after GetOwnParameters detects a
  // change in any single handle.
  tagSHADERPROGRAM copy = ps->m_program;
  ps->GetOwnParameters();
  EXPECT_EQ(std::memcmp(copy.params, ps->m_program.params, sizeof copy.params), 0);
  // The records are emptied after the lookup, so the count at the end covers only the parameter
  // set and the matrix upload.
  glrec::Clear();
  shaderbinds::Reset();
  SetShaderVector4(p[SP_LightCtrl], 1, 2, 3, 4);
  UploadMatrices(vs);
  // The mode is a global, so it goes back to 0 before the test ends.
  g_ShaderLanguageMode = 0;
  EXPECT_EQ(glrec::Count("glGetUniformLocation"), 0);
}

TEST_F(ShaderTest, WordsNormaliseAndShadowBitsFollowTheQuality) {
  const ShaderLibraryEntry* library = g_ShaderMaster.Library();
  EXPECT_EQ(g_ShaderMaster.FindShaderByWord(SHADERF_PSSHADOW | SHADERF_DIFFUSEMAP | SHADERF_PS),
            library[3].shader);
  // With the detail switch on and no light bit, _MATERIAL is dropped.
  EXPECT_EQ(g_ShaderMaster.FindShaderByWord(SHADERF_PS | SHADERF_MATERIAL), library[2].shader);

  struct Case {
    int quality;
    uint32_t expected;
  };
  // Quality 0 gives no shadow bit and 1, 2 and 3 give _SHADOW, _SHADOW2 and _SHADOW3. The order 2,
  // 0, 3, 1 makes the bit change at each step, so a stale bit from the previous case cannot pass
  // by chance.
  for (const Case& c :
       {Case{2, SHADERF_SHADOW2}, Case{0, 0u}, Case{3, SHADERF_SHADOW3}, Case{1, SHADERF_SHADOW}}) {
    g_DeviceState.shadows = c.quality;
    // The shadow bit is derived from the quality by this call. Without it the shader below would
    // be created with the bit of the previous case.
    UpdateShadowShaderFlags();
    // The request uses the general SHADERF_SHADOW; creation swaps it for the bit of the current
    // quality, or drops it at quality 0. A plain shader may be created without a name.
    CShader* s = g_ShaderMaster.CreateShader(kShaderTypePlain, SHADERF_PS | SHADERF_SHADOW, nullptr,
                                             nullptr);
    EXPECT_EQ(s->m_word, SHADERF_PS | c.expected) << c.quality;
  }

  // Switching the quality re-targets the shadowed shaders; switched off they stay off.
  g_DeviceState.shadows = 3;
  UpdateShadowShaderFlags();
  // The pointer is kept across the updates on purpose: UpdateFeatures changes the word and the
  // defines inside the same object, so code that holds the shader need not look it up again.
  CShader* lit = library[11].shader;
  g_ShaderMaster.UpdateFeatures(kShaderShadowMask);
  EXPECT_EQ(lit->m_word & kShaderShadowMask, SHADERF_SHADOW3);
  EXPECT_TRUE(lit->m_loaded);
  EXPECT_NE(std::string(lit->m_defines).find("#define _SHADOW3"), std::string::npos);
  g_DeviceState.shadows = 0;
  UpdateShadowShaderFlags();
  g_ShaderMaster.UpdateFeatures(kShaderShadowMask);
  EXPECT_EQ(lit->m_word & kShaderShadowMask, 0u);
  g_DeviceState.shadows = 2;
  UpdateShadowShaderFlags();
  g_ShaderMaster.UpdateFeatures(kShaderShadowMask);
  // At quality 3 the word carried _SHADOW3, and at 0 it lost its shadow bits. Going to 2 finds no
  // such bit left to exchange, so the word still has none.
  EXPECT_EQ(lit->m_word & kShaderShadowMask, 0u);
}

TEST_F(ShaderTest, FindShaderKeepsWordsApartInOneBucket) {
  // Two pixel words in one bucket.
  const uint32_t a = SHADERF_PS | SHADERF_DIFFUSEMAP | SHADERF_ENVMAP;
  uint32_t b = 0;
  // Tries the low 16 bits on top of SHADERF_PS until a different word lands in the same bucket,
  // and stops at the first hit because b is then no longer 0. Excluding a itself matters, since a
  // word always shares its own bucket.
  for (uint32_t x = 1; x < 0x10000 && b == 0; ++x) {
    const uint32_t w = SHADERF_PS | x;
    if (w != a && ShaderWordBucket(ShaderWordHash(w)) == ShaderWordBucket(ShaderWordHash(a))) {
      b = w;
    }
  }
  // If the search finds nothing, b is still 0 and this compares the bucket of a with that of the
  // word 0, which stops the test before it looks up a meaningless word.
  ASSERT_EQ(ShaderWordBucket(ShaderWordHash(a)), ShaderWordBucket(ShaderWordHash(b)));
  CShader* first = g_ShaderMaster.FindShader(a, "BasicPS.fpo");
  CShader* second = g_ShaderMaster.FindShader(b, "BasicPS.fpo");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->m_word, a);
  // A second lookup returns the existing object, and the count of 1 shows that neither it nor the
  // colliding word added another entry for a.
  EXPECT_EQ(g_ShaderMaster.FindShader(a, "BasicPS.fpo"), first);
  EXPECT_EQ(g_ShaderMaster.CountVariants(a), 1);
}

TEST_F(ShaderTest, StacksBindOncePerRecordAndAreBounded) {
  CShader* vs = g_pDefaultVertexShader;
  shaderbinds::Reset();
  // Both pushes name the same record. The stack grows to 2 but only the first push reaches the
  // runtime, so the bind count is 1; the first pop leaves it at 1, and the pop that empties the
  // stack counts as the second call.
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  EXPECT_EQ(g_ShaderMaster.StackTop(kProgramVertex), 2);
  EXPECT_EQ(shaderbinds::Count(), 1);
  EXPECT_EQ(g_pCurrentVertexShader, vs);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  EXPECT_EQ(shaderbinds::Count(), 1);  // the same record stays on top
  EXPECT_EQ(cgGLGetBoundProgram(vs->m_program.profile), vs->m_program.program);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  EXPECT_EQ(shaderbinds::Count(), 2);
  EXPECT_EQ(cgGLGetBoundProgram(vs->m_program.profile), nullptr);
  EXPECT_EQ(g_pCurrentVertexShader, nullptr);

  // A pop of the empty stack and a push on the full one are refused and logged.
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  EXPECT_EQ(g_ShaderMaster.StackTop(kProgramVertex), 0);
  EXPECT_TRUE(Logged("the vertex binding stack is empty"));
  // The stack is empty at this point, so seven pushes bring it exactly to its limit and the eighth
  // is the first one refused.
  for (int i = 0; i < 7; ++i) {
    g_ShaderMaster.BindProgram(vs, &vs->m_program);
  }
  EXPECT_EQ(g_ShaderMaster.StackTop(kProgramVertex), 7);
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  EXPECT_EQ(g_ShaderMaster.StackTop(kProgramVertex), 7);
  EXPECT_TRUE(Logged("the vertex binding stack is full"));

  // A nested different record is bound and the outer one restored on the pop.
  CShader* other = g_ShaderMaster.Library()[4].shader;
  // Clears the seven entries left by the loop, so that the nesting below starts from an empty
  // stack.
  g_ShaderMaster.ResetBindStacks();
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  g_ShaderMaster.BindProgram(other, &other->m_program);
  EXPECT_EQ(cgGLGetBoundProgram(vs->m_program.profile), other->m_program.program);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  EXPECT_EQ(cgGLGetBoundProgram(vs->m_program.profile), vs->m_program.program);
  EXPECT_EQ(g_pCurrentVertexShader, vs);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
}

TEST_F(ShaderTest, BrokenSourceFallsBackAndLogsTheCompilerMessage) {
  const uint32_t word = SHADERF_PS | SHADERF_ENVMAP;
  // The third argument supplies the source text in place of the file. The name still matters,
  // because it goes into the logged message and its extension selects the stage.
  EXPECT_EQ(g_ShaderMaster.CreateProgram(word, "BasicPS.fpo", "#error deliberately broken"),
            nullptr);
  EXPECT_TRUE(
      Logged("cgCreateProgram(Data/Shaders/BasicPS.cg SHADERF_PS | SHADERF_ENVMAP) "
             "returned The compile returned an error."))
      << LogText();
  EXPECT_TRUE(Logged("deliberately broken")) << LogText();
  // A failed build leaves no entry behind, so a failure is not counted as a variant of the word.
  EXPECT_EQ(g_ShaderMaster.CountVariants(word), 0);
  // A missing source or a name without a stage extension fails without a message.
  EXPECT_EQ(g_ShaderMaster.FindShader(word, "Missing.fpo"), g_pDefaultPixelShader);
  // The fallback follows the stage: a vertex word gets the default vertex shader and a pixel word
  // the default pixel shader.
  EXPECT_EQ(g_ShaderMaster.FindShader(SHADERF_VS, "Missing.vpo"), g_pDefaultVertexShader);
  EXPECT_EQ(g_ShaderMaster.FindShader(word, "BasicPS"), g_pDefaultPixelShader);
  EXPECT_FALSE(Logged("Missing"));
  // An unloaded shader binds the stage's default.
  CShader* plain = g_ShaderMaster.Shaders()[0];
  // Only the kind is filled in. That is enough for the bind to know which stage's default has to
  // stand in for the absent program.
  tagSHADERPROGRAM pixel;
  pixel.kind = kProgramFragment;
  g_ShaderMaster.BindProgram(plain, &pixel);
  EXPECT_EQ(g_pCurrentPixelShader, g_pDefaultPixelShader);
  g_ShaderMaster.UnbindProgram(kProgramFragment);
  // A type 0x10000 shader needs a name.
  EXPECT_EQ(g_ShaderMaster.CreateShader(kShaderTypeMaterial, SHADERF_PS, "", nullptr), nullptr);
}

TEST_F(ShaderTest, ProfilesFollowTheStageAndLimitedMode) {
  tagSHADERPROGRAM r;
  CShader* owner = g_ShaderMaster.Shaders()[0];
  const char* shadowDefines = BuildShaderDefines(SHADERF_VSSHADOW);
  // SHADERF_VSSHADOW without SHADERF_VS still compiles as a vertex program in the ordinary GLSL
  // profile.
  ASSERT_TRUE(g_ShaderMaster.CompileProgram(owner, &r, SHADERF_VSSHADOW, "BasicVS.vpo",
                                            shadowDefines, true));
  EXPECT_EQ(r.kind, kProgramVertex);
  EXPECT_EQ(r.profile, CG_PROFILE_GLSLV);
  // The record is reused for the next compile, so its program is destroyed first; otherwise the
  // handle would be overwritten and the program would stay in the context.
  DestroyShaderProgram(&r);
  // In limited mode the same two sources compile to the ARB assembly profiles. The flag is read at
  // compile time, so it has to be set before CompileProgram and put back afterwards.
  g_ShaderLimited = 1;
  ASSERT_TRUE(g_ShaderMaster.CompileProgram(owner, &r, SHADERF_VS, "BasicVS.vpo",
                                            BuildShaderDefines(SHADERF_VS), true))
      << LogText();
  EXPECT_EQ(r.profile, CG_PROFILE_ARBVP1);
  DestroyShaderProgram(&r);
  ASSERT_TRUE(g_ShaderMaster.CompileProgram(owner, &r, SHADERF_PS, "BasicPS.fpo",
                                            BuildShaderDefines(SHADERF_PS), true));
  EXPECT_EQ(r.profile, CG_PROFILE_ARBFP1);
  DestroyShaderProgram(&r);
  g_ShaderLimited = 0;
  // The extension picks the stage. With ".txt" there is none, so the call fails and the record's
  // kind reads 0.
  EXPECT_FALSE(g_ShaderMaster.CompileProgram(owner, &r, SHADERF_PS, "BasicPS.txt", "", true));
  EXPECT_EQ(r.kind, 0);
}

TEST_F(ShaderTest, CacheListsVariantsAndASecondStartCompilesOnlyThose) {
  const uint32_t extra = SHADERF_PS | SHADERF_LIGHT2 | SHADERF_MATERIAL | SHADERF_DETAILMAP;
  ASSERT_NE(g_ShaderMaster.FindShaderByWord(extra), g_pDefaultPixelShader);
  const int firstStart = g_ShaderMaster.m_compiled;
  // A library row is either compiled from source or loaded from a kept binary, depending on what
  // the cache directory holds, so only the sum of the two counters has a lower bound.
  EXPECT_GE(firstStart + g_ShaderMaster.m_fromBinary, kShaderLibraryEntries);
  // The list is read after Shutdown, when the variants built in this run, extra among them, have
  // been written to it.
  g_ShaderMaster.Shutdown();
  const std::string text = ReadFile(m_cacheDir + "Torva.shd");
  // A line has the form name and hexadecimal word, repeated on both sides of the "=". The word
  // extra appears as 40021020.
  EXPECT_EQ(text.rfind("[Shaders]\r\nBasicVS.vpo 10000001=BasicVS.vpo 10000001\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("BasicPS.fpo 40021020=BasicPS.fpo 40021020"), std::string::npos) << text;

  // Lines the library did not write are skipped: only plain names with a stage extension.
  {
    std::ofstream out(m_cacheDir + "Torva.shd", std::ios::app | std::ios::binary);
    // Each line breaks one rule: the first has a path in its name, the second a word that is not
    // hexadecimal, the third an extension that belongs to no stage.
    out << "../evil.fpo 40000010=../evil.fpo 40000010\r\n"
        << "BasicPS.fpo zz=BasicPS.fpo zz\r\n"
        << "BasicPS.exe 40000010=BasicPS.exe 40000010\r\n";
  }
  Restart();
  EXPECT_EQ(g_ShaderMaster.CountVariants(extra), 1);
  EXPECT_EQ(g_ShaderMaster.CountVariants(0x40000010), 1);  // built-in 8 only
  EXPECT_TRUE(Logged("line \"../evil.fpo 40000010\" skipped")) << LogText();
  // Only a driver that can return program binaries lets the second start avoid compiling; without
  // them the listed variants are built from source again.
  if (cgHasProgramObjects(g_ShaderContext)) {
    EXPECT_EQ(g_ShaderMaster.m_compiled, 0);
    EXPECT_GE(g_ShaderMaster.m_fromBinary, kShaderLibraryEntries);
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/../evil.fpo"));
}

// Programs of one name and word compiled from different texts (a pass of a bloom and a library
// variant of its word) share one kept file under its plain name, each finding its own binary;
// a damaged file is compiled over.
TEST_F(ShaderTest, ProgramsOfOneNameAndWordKeepAndFindTheirOwnBinaries) {
  if (!cgHasProgramObjects(g_ShaderContext)) {
    GTEST_SKIP() << "the driver offers no program binaries";
  }
  const uint32_t word = 0x41000000;
  CShader* owner = g_ShaderMaster.Shaders()[0];
  // Two texts under one name and word: the bright pass reads the threshold, the blur the taps.
  struct Text {
    const char* defines;
    const char* has;
    const char* lacks;
  };
  const Text texts[] = {{"#define _SFXPASS1\r\n", "fBloomThreshold", "BlurSampleInfo"},
                        {"#define _SFXPASS2\r\n", "BlurSampleInfo", "fBloomThreshold"}};
  // The fatal check inside leaves only the lambda, not the test, so after a failure the loop below
  // still goes on. Having one uniform and lacking the other shows that each text got its own
  // binary and not that of its neighbour.
  auto compileBoth = [&] {
    for (const Text& t : texts) {
      tagSHADERPROGRAM r;
      ASSERT_TRUE(g_ShaderMaster.CompileProgram(owner, &r, word, "BloomPS.fpo", t.defines, true))
          << LogText();
      EXPECT_NE(cgGetNamedParameter(r.program, t.has), nullptr) << t.defines;
      EXPECT_EQ(cgGetNamedParameter(r.program, t.lacks), nullptr) << t.defines;
      DestroyShaderProgram(&r);
    }
  };
  // The file name is made of the source name and the word and does not include the defines, which
  // is why both texts meet in this one file.
  const std::string kept = m_cacheDir + "XBloomPS41000000PC.fpo";
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    // The counter is read anew in each round, so programs compiled by the restart itself do not
    // enter the difference.
    const int compiled = g_ShaderMaster.m_compiled;
    compileBoth();
    // The first start compiles both; the second finds both; the third follows a damaged file.
    EXPECT_EQ(g_ShaderMaster.m_compiled - compiled, start == 1 ? 0 : 2);
    compileBoth();
    // The second call runs in the same session and must add nothing, so in round 0 the difference
    // stays 2 and does not become 4. In round 1 both calls find the kept file and it stays 0.
    EXPECT_EQ(g_ShaderMaster.m_compiled - compiled, start == 1 ? 0 : 2) << "kept and found";
    ASSERT_TRUE(std::filesystem::exists(kept));
    Restart();
    if (start == 1) {
      std::filesystem::resize_file(kept, 32);  // cut inside the first object
    }
  }

  // The game's case: the bloom's passes and the variants the cache lists for their words.
  CShader* bloom = g_ShaderMaster.CreateShader(kShaderTypeBloom, word, "BloomPS.fpo", nullptr);
  ASSERT_TRUE(bloom != nullptr && bloom->m_loaded);
  // The first restart may still build variants that the list names but that have no binary yet.
  // The second finds them all kept, and that is the start whose counter has to be 0.
  Restart();  // builds the listed variants of the pass words
  ASSERT_NE(g_ShaderMaster.FindShader(word | SHADERF_SFXPASS1, "BloomPS.fpo"), nullptr);
  Restart();
  EXPECT_EQ(g_ShaderMaster.CountVariants(word | SHADERF_SFXPASS3), 1);
  bloom = g_ShaderMaster.CreateShader(kShaderTypeBloom, word, "BloomPS.fpo", nullptr);
  ASSERT_TRUE(bloom != nullptr && bloom->m_loaded);
  EXPECT_EQ(g_ShaderMaster.m_compiled, 0) << "a later start compiles nothing from source";
}

TEST(ShaderLights, LightBitsFollowTheLightsInUseOrTheMaximum) {
  struct Case {
    int active, maximum, limited;
    uint32_t bit;
    int activeAfter;
  };
  // With limited set, the bit follows the active lights; otherwise it follows the maximum, so 2
  // active of 5 gives _LIGHT2 or _LIGHT5. The active count is first cut to the maximum, so 7 of 5
  // becomes 5, and no active light gives no bit at all.
  const Case cases[] = {
      {0, 5, 0, 0u, 0},
      {2, 5, 1, SHADERF_LIGHT2, 2},
      {2, 5, 0, SHADERF_LIGHT5, 2},
      {7, 5, 1, SHADERF_LIGHT5, 5},
      {5, 3, 0, SHADERF_LIGHT3, 3},
  };
  for (const Case& c : cases) {
    g_ShaderLights.active = c.active;
    g_ShaderLights.maximum = c.maximum;
    g_ShaderLimited = c.limited;
    // Both start as 1 so that the case without lights fails if the function leaves its outputs
    // unwritten.
    uint32_t vertex = 1, pixel = 1;
    GetLightFeatureBits(&vertex, &pixel);
    EXPECT_EQ(vertex, c.bit) << c.active << "/" << c.maximum;
    EXPECT_EQ(pixel, c.bit);
    EXPECT_EQ(g_ShaderLights.active, c.activeAfter);
  }
  g_ShaderLights = ShaderLightState{};
  g_ShaderLimited = 0;
}

TEST_F(ShaderTest, WithoutShadersMaterialAndLightsGoToFixedFunction) {
  g_DeviceState.lighting = 1;
  g_DeviceState.shaderUsage = 3;
  const int changes = g_DeviceState.stateChanges;
  UploadMaterial(nullptr);
  // Four vector calls and one scalar call: glMaterialf accepts only the shininess, so the colours
  // have to go through glMaterialfv.
  EXPECT_EQ(glrec::Count("glMaterialfv"), 4);
  EXPECT_EQ(glrec::Count("glMaterialf"), 1);
  EXPECT_EQ(g_DeviceState.stateChanges, changes + 1);

  // The callback fills all the light records but declares only two active, so the checks below
  // show that the count decides what is enabled and not the contents.
  SetShaderLightSource([](ShaderLightState* state) {
    state->active = 2;
    for (tagSHADERLIGHT& l : state->lights) {
      l = tagSHADERLIGHT{{0, 0, 1, 0}, {0, 0, -1, 0}, {1, 1, 1, 1},
                         {1, 1, 1, 1}, {-1, 0, 0, 0}, {1, 0, 0, 0}};
    }
  });
  glrec::Clear();
  InvalidateGLState();  // so that GL is told even what it holds already
  UploadLights(nullptr, nullptr);
  EXPECT_EQ(glrec::CountText("glEnable(16384)"), 1);  // GL_LIGHT0
  EXPECT_EQ(glrec::CountText("glEnable(16385)"), 1);
  // GL numbers its lights upward from 16384, so 16386 is the first one past the two active and
  // 16391 is GL_LIGHT7. The unused lights are switched off explicitly, or they would keep shining
  // from an earlier upload.
  EXPECT_EQ(glrec::CountText("glDisable(16386)"), 1);
  EXPECT_EQ(glrec::CountText("glDisable(16391)"), 1);
  EXPECT_EQ(glrec::Count("glLightModelfv"), 1);

  // With a bound shader the fixed-function lights stay as they are.
  CShader* vs = g_pDefaultVertexShader;
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  glrec::Clear();
  UploadLights(vs, g_pDefaultPixelShader);
  EXPECT_EQ(glrec::Count("glEnable"), 0);
  g_ShaderMaster.UnbindProgram(kProgramVertex);

  // The no-lighting switch skips everything.
  g_DeviceState.lighting = 0;
  glrec::Clear();
  UploadMaterial(nullptr);
  UploadLights(nullptr, nullptr);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  // Removes the callback, which would otherwise go on supplying these two lights.
  SetShaderLightSource(nullptr);
}

TEST_F(ShaderTest, EffectPlaceholdersBindNothing) {
  for (int type : {kShaderTypeBW, kShaderTypeFabric, kShaderTypeToon, kShaderTypeToon2,
                   kShaderTypePlaceholder}) {
    CShader* s = g_ShaderMaster.CreateShader(type, SHADERF_PS, "BasicPS.fpo", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->m_loaded) << type;
    // The bind record is cleared for each type, so the count of 0 belongs to this one Bind.
    shaderbinds::Reset();
    s->Bind();
    EXPECT_EQ(shaderbinds::Count(), 0) << type;
    if (type != kShaderTypePlaceholder) {
      EXPECT_EQ(s->m_passCount, 0) << type;
      EXPECT_EQ(s->m_pass, 0) << type;
    }
    s->Unbind();
  }
  // The blur's records: the word alone, then the three pass bits.
  auto* blur = static_cast<CShaderBlur*>(
      g_ShaderMaster.CreateShader(kShaderTypeBlur, 0x41000000, "Blur2PS.fpo", nullptr));
  EXPECT_NE(blur->m_passes[0].program, blur->m_passes[3].program);
  g_ShaderMaster.Shutdown();
  const std::string text = ReadFile(m_cacheDir + "Torva.shd");
  // 49000000 is the base word 41000000 with the pass bit 08000000 added, so the list names the
  // base program and a pass program separately.
  EXPECT_NE(text.find("Blur2PS.fpo 41000000="), std::string::npos);
  EXPECT_NE(text.find("Blur2PS.fpo 49000000="), std::string::npos);
}

// The runtime's pipeline is bound only while a stage holds a program: an empty one left bound
// would make every fixed-function draw fail.
TEST_F(ShaderTest, ThePipelineIsBoundOnlyWhileAStageHoldsAProgram) {
  auto pipeline = [] {
    // Starts at -1, a value the query does not return, so a query that writes nothing is not
    // mistaken for "no pipeline bound".
    GLint bound = -1;
    g_GL.glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound);
    return bound;
  };
  CShader* vs = g_pDefaultVertexShader;
  g_ShaderMaster.BindProgram(vs, &vs->m_program);
  ShaderLibrary().RebindPrograms();
  EXPECT_NE(pipeline(), 0);
  ShaderLibrary().UnbindPrograms();
  EXPECT_EQ(pipeline(), 0);
  // UnbindPrograms leaves the binding stack alone, so RebindPrograms can restore the vertex
  // program without a new BindProgram. Once the stack is popped there is nothing left to restore.
  ShaderLibrary().RebindPrograms();
  EXPECT_NE(pipeline(), 0);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
  ShaderLibrary().UnbindPrograms();
  EXPECT_EQ(pipeline(), 0);
}

// The passes' render targets are records of the texture list. The library's shutdown releases
// them; a library that ends after the list (static tear-down at exit) frees its shader objects
// without reaching records the list has freed.
TEST_F(ShaderTest, PassTargetsGoAtShutdownAndAreLeftAloneAfterTheList) {
  const int before = GetTextureCount();
  auto* bloom = static_cast<CShaderBloom*>(
      g_ShaderMaster.CreateShader(kShaderTypeBloom, 0x41000000, "BloomPS.fpo", nullptr));
  ASSERT_NE(bloom->m_targets[0], nullptr);
  EXPECT_EQ(GetTextureCount(), before + 2);
  g_ShaderMaster.Shutdown();
  // The shader object is still read after Shutdown, so Shutdown has to clear the target pointers
  // and keep the object itself.
  EXPECT_EQ(bloom->m_targets[0], nullptr);
  EXPECT_EQ(bloom->m_targets[1], nullptr);
  EXPECT_EQ(GetTextureCount(), before);
  // Starts the library again, because the rest of the test and the fixture work with a running
  // one.
  ASSERT_EQ(g_ShaderMaster.Init(), 1);

  // A second library with its own lifetime, so that its destructor can be run at a chosen moment
  // while g_ShaderMaster stays up.
  auto library = std::make_unique<CShaderMaster>();
  auto* late = static_cast<CShaderBloom*>(
      library->CreateShader(kShaderTypeBloom, 0x41000000, "BloomPS.fpo", nullptr));
  auto* shadow = static_cast<CShaderShadow*>(
      library->CreateShader(kShaderTypeShadow, 0x41000000, "ShadowPS.fpo", nullptr));
  for (tagITEXINFO* t :
       {late->m_targets[0], late->m_targets[1], shadow->m_targets[0], shadow->m_targets[1]}) {
    ASSERT_NE(t, nullptr);
    // Releases the records while the shaders still point at them, as when the texture list ends
    // first. The destructor run by reset must then leave those pointers alone, since following
    // them would touch freed records.
    ReleaseTexture(t);
  }
  EXPECT_EQ(GetTextureCount(), before);
  library.reset();
}
