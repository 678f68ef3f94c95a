/*
 * Tests the render device by holding three things against each other: the cached g_DeviceState,
 * the GL calls the recorder has noted, and what GL itself answers. Start-up tests use a fixture
 * that can restart the device with a faked version, extension list or varying count, which have to
 * be set before the restart. The parsing tests work on plain strings and need no device. Device
 * state and settings are global, so several tests put back what they changed as their last step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/PRenderMath.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"

namespace {

// glGetString and glGetIntegerv with some answers replaced, over the recorder.
const char* g_fakeVersion = nullptr;
// FakeGetString hands out a pointer into this string, so changing the text makes a pointer
// obtained earlier invalid.
std::string g_fakeExtensions;
// Kept apart from the text because an empty list is itself an answer to test.
bool g_fakeExtensionsOn = false;
// A negative value lets GL's own number through.
int g_fakeVaryings = -1;

// The underlying function is looked up on the first call and kept. Names without a fake in force
// go on to it, so a test replaces just the answers it set.
const GLubyte* GLAPIENTRY FakeGetString(GLenum name) {
  static auto real =
      reinterpret_cast<const GLubyte*(GLAPIENTRY*)(GLenum)>(glrec::RealProc("glGetString"));
  if (name == GL_VERSION && g_fakeVersion != nullptr) {
    return reinterpret_cast<const GLubyte*>(g_fakeVersion);
  }
  if (name == GL_EXTENSIONS && g_fakeExtensionsOn) {
    return reinterpret_cast<const GLubyte*>(g_fakeExtensions.c_str());
  }
  return real(name);
}

void GLAPIENTRY FakeGetIntegerv(GLenum name, GLint* value) {
  static auto real =
      reinterpret_cast<void(GLAPIENTRY*)(GLenum, GLint*)>(glrec::RealProc("glGetIntegerv"));
  // The query runs first and the fake then overwrites its result; in the other order GL would undo
  // the fake.
  real(name, value);
  if (name == GL_MAX_VARYING_FLOATS && g_fakeVaryings >= 0) {
    *value = g_fakeVaryings;
  }
}

// Swaps in the two queries by name and leaves the rest to the recorder's loader, so other GL calls
// are still recorded after a restart.
void* FakeLoader(const char* name) {
  if (std::strcmp(name, "glGetString") == 0) {
    return reinterpret_cast<void*>(&FakeGetString);
  }
  if (std::strcmp(name, "glGetIntegerv") == 0) {
    return reinterpret_cast<void*>(&FakeGetIntegerv);
  }
  return glrec::Loader(name);
}

class RenderDeviceStartTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    // The fakes are globals and outlive a test, so they are cleared before the base fixture's
    // set-up runs.
    g_fakeVersion = nullptr;
    g_fakeExtensions.clear();
    g_fakeExtensionsOn = false;
    g_fakeVaryings = -1;
    RenderDeviceTest::SetUp();
  }
  // Starts the device again over the faked answers.
  void Restart() {
    ShutdownRenderDevice();
    PrepareDevice();
    // The loader has to be in place before InitRenderDevice, whose detection is what should see
    // the fakes.
    SetGLProcLoader(&FakeLoader);
    // A failed ASSERT leaves only this helper: the textures are then not made, but the calling
    // test carries on.
    ASSERT_EQ(InitRenderDevice(), 1);
    MakeMissingDefaultTextures();
  }
};

// Asks GL and not the cache, so a switch that was cached but not sent shows up.
bool GLEnabled(GLenum cap) { return g_GL.glIsEnabled(cap) == GL_TRUE; }

}  // namespace

TEST_F(RenderDeviceStartTest, DetectsTheRealImplementation) {
  const tagDEVICESTATE& s = g_DeviceState;
  EXPECT_GE(s.glMajor, 3);
  EXPECT_NE(s.caps & RCAPS_DXT_ALL, 0u);
  EXPECT_EQ(s.dxtUpload, 1);
  EXPECT_EQ(s.caps & RCAPS_VAO, 0u);
  EXPECT_TRUE(g_DeviceDetection.fboUsable);
  EXPECT_TRUE(g_DeviceDetection.glslUsable);
  EXPECT_FALSE(g_DeviceDetection.pbufferUsable);
  EXPECT_GT(s.maxTextureSize, 0);
  // 43 is the highest count known here to bring on limited mode, as
  // LimitedModeOnOldVersionsAndFewVaryings shows, so a full start needs more.
  EXPECT_GT(s.maxVaryingFloats, 43);
  EXPECT_EQ(s.limitedRendering, 0);
  EXPECT_EQ(s.defaultMinFilter, GL_LINEAR_MIPMAP_LINEAR);
  // Detection can be run again on a started device and still reports success.
  EXPECT_EQ(DetectCapabilities(), 1);

  const auto& n = fakes::Neighbours();
  EXPECT_TRUE(n.Logged("GL Extensions:"));
  EXPECT_TRUE(n.Logged("GL_EXT_texture_compression_s3tc"));
  EXPECT_TRUE(n.Logged("Max texture units: 8"));
  EXPECT_TRUE(n.Logged("Screen dimensions: 128x96 32 bit"));
  EXPECT_TRUE(n.Logged("Using regular vertices padded to 0 bytes, stripify off"));
  char caps[512];
  // The expected line is made from the detected mask, so the check holds whichever capabilities
  // the driver offers.
  FormatCapsText(s.caps, caps, sizeof(caps));
  EXPECT_TRUE(n.Logged(std::string("Caps: ") + caps)) << caps;
  EXPECT_NE(std::string(caps).find("RCAPS_DXT5_RGBA "), std::string::npos);
}

TEST_F(RenderDeviceStartTest, StartUpValuesAndGLState) {
  const tagDEVICESTATE& s = g_DeviceState;
  EXPECT_EQ(s.blendMode, 1);
  EXPECT_EQ(s.depthFunc, GL_LEQUAL);
  // GL_ALWAYS lets every fragment pass, so the alpha test can be on from the start, as checked
  // below, without discarding anything.
  EXPECT_EQ(s.alphaFunc, GL_ALWAYS);
  EXPECT_EQ(s.faceCulling, GL_CCW);
  EXPECT_EQ(s.sFlags, 0x80000000u);
  EXPECT_EQ(s.shaderUsage, 3);
  EXPECT_EQ(s.allowedClientMask, 239);
  EXPECT_EQ(s.clientMask, CLIENT_POSITION | CLIENT_NORMAL | CLIENT_TEXCOORD0);
  EXPECT_EQ(s.shaderQuality, 5);
  EXPECT_FLOAT_EQ(s.shadowStrength, 0.5f);
  EXPECT_EQ(s.bloom, 1);
  EXPECT_EQ(s.normalMaps, 1);
  EXPECT_TRUE(GLEnabled(GL_SCISSOR_TEST));
  EXPECT_TRUE(GLEnabled(GL_CULL_FACE));
  EXPECT_TRUE(GLEnabled(GL_BLEND));
  EXPECT_TRUE(GLEnabled(GL_LIGHTING));
  EXPECT_TRUE(GLEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(GLEnabled(GL_DITHER));
  EXPECT_FALSE(GLEnabled(GL_COLOR_MATERIAL));
  EXPECT_EQ(g_RenderApp.anisotropyAvailable, 1);
  EXPECT_EQ(g_RenderApp.anisotropy, 34047);
  EXPECT_EQ(s.boundTexture[2], g_DefaultTextures.env);
}

// A device started again in the same context: the last start left unit 2 active, and a unit
// left enabled would texture every later draw with whatever is bound there.
TEST_F(RenderDeviceStartTest, ARestartSetsEveryTextureUnitAsTheCacheHasIt) {
  // Leaves a unit on that a fresh start expects off; without this the loop below could pass with
  // no work done by the restart.
  SetTextureEnabled(5, 1);
  Restart();
  const tagDEVICESTATE& s = g_DeviceState;
  GLint active = -1;
  // Read before the loop, which changes the active unit itself.
  g_GL.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GLint(GL_TEXTURE0) + s.activeUnit);
  for (int unit = 0; unit < kDeviceTextureUnits; ++unit) {
    // GL_TEXTURE_2D is a separate switch in each unit, and glIsEnabled answers for the active one.
    // Cache and GL are both checked, since a disagreement would make later changes be skipped
    // wrongly.
    g_GL.glActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_EQ(GLEnabled(GL_TEXTURE_2D), unit == 0) << "unit " << unit;
    EXPECT_EQ(s.unitEnabled[unit], unit == 0 ? 1 : 0) << "unit " << unit;
  }
}

TEST(RenderDeviceParse, ExtensionStringOfAnyLength) {
  std::string text;
  // The filler takes the text past 40000 characters and the names that matter follow it, so a
  // parser that cut the text at a fixed length would miss them.
  for (int i = 0; text.size() < 40000; ++i) {
    text += "GL_FAKE_filler_extension_" + std::to_string(i) + " ";
  }
  // Names only count whole and in their exact case.
  text +=
      "GL_EXT_bgraX gl_arb_texture_non_power_of_two GL_EXT_texture_filter_anisotropic  "
      "GL_OES_vertex_array_object";
  // The last name has no space after it, so the end of the text must also close a word. The
  // doubled space further up checks that an empty word does no harm.
  text += " GL_EXT_texture_compression_s3tc";
  tagDEVICESTATE s{};
  const uint32_t caps = ParseExtensionString(text.c_str(), &s);
  // The near misses add nothing: GL_EXT_bgraX only begins with a known name, and the lower-case
  // one differs in case.
  EXPECT_EQ(caps, RCAPS_DXT_ALL | RCAPS_ANISOTROPY | RCAPS_VAO);
  EXPECT_EQ(s.dxtUpload, 1);

  // DXT1 alone gives its two bits and leaves dxtUpload at 0, whereas the DXT5 name stands for the
  // whole DXT group and sets it.
  struct Case {
    const char* extensions;
    uint32_t caps;
    int dxtUpload;
  } cases[] = {
      {"", 0, 0},
      {"GL_EXT_texture_compression_dxt1", RCAPS_DXT1_RGB | RCAPS_DXT1_RGBA, 0},
      {"GL_ANGLE_texture_compression_dxt5", RCAPS_DXT_ALL, 1},
      {"GL_OES_texture_format_BGRA8888 GL_OES_depth_texture GL_OES_depth24",
       RCAPS_BGRA | RCAPS_DEPTHTEX | RCAPS_DEPTH24, 0},
      {"GL_NV_half_float GL_EXT_framebuffer_object GL_APPLE_framebuffer_multisample",
       RCAPS_HALFFLOAT | RCAPS_FBO | RCAPS_FBO_MSAA, 0},
      {"GL_IMG_texture_compression_pvrtc GL_AMD_compressed_ATC_texture "
       "GL_OES_compressed_ETC1_RGB8_texture "
       "GL_OES_matrix_palette",
       RCAPS_PVRTC | RCAPS_AMDTC | RCAPS_ETC | RCAPS_MATRIX_PALETTE, 0},
  };
  for (const Case& c : cases) {
    // Made anew for each case because the parser writes dxtUpload into it; a shared record would
    // carry a 1 into the next case.
    tagDEVICESTATE state{};
    EXPECT_EQ(ParseExtensionString(c.extensions, &state), c.caps) << c.extensions;
    EXPECT_EQ(state.dxtUpload, c.dxtUpload) << c.extensions;
  }

  // A group whose force-off word is set is skipped.
  tagDEVICESTATE forced{};
  forced.forceOffDXT = 1;
  forced.forceOffDepth24 = 1;
  EXPECT_EQ(
      ParseExtensionString("GL_EXT_texture_compression_s3tc GL_OES_depth24 GL_EXT_bgra", &forced),
      RCAPS_BGRA);
  EXPECT_EQ(forced.dxtUpload, 0);
}

TEST(RenderDeviceParse, VersionAndCapsText) {
  // The first number pair joined by a dot counts, wherever it stands: "2.1.2 NVIDIA 1.0" gives 2
  // and 1, and the later 1.0 is ignored. A lone 7 is no version.
  struct Case {
    const char* text;
    bool found;
    int major, minor;
  } cases[] = {
      {"2.1.2 NVIDIA 1.0", true, 2, 1},   {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
      {"OpenGL ES 3.0 Mesa", true, 3, 0}, {"OpenGL ES-CM 1.1", true, 1, 1},
      {"no numbers here 7", false, 1, 0},
  };
  for (const Case& c : cases) {
    // These starting values are what the failing case expects to find untouched.
    int major = 1, minor = 0;
    EXPECT_EQ(ParseGLVersion(c.text, &major, &minor), c.found) << c.text;
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
  }
  char text[256];
  FormatCapsText(RCAPS_FBO | RCAPS_SWAPINTERVAL | RCAPS_BGRA, text, sizeof(text));
  // Names come out in a fixed order, each followed by a space, the last one too. With no bits set
  // the buffer still has to be ended, as the next check shows.
  EXPECT_STREQ(text, "RCAPS_SWAPINTERVAL RCAPS_BGRA RCAPS_FBO ");
  FormatCapsText(0, text, sizeof(text));
  EXPECT_STREQ(text, "");
}

TEST_F(RenderDeviceStartTest, LimitedModeOnOldVersionsAndFewVaryings) {
  // Version 2.1 is enough to select limited mode, whatever else the driver offers. The checks
  // below cover both the device state and the shell's switch word, where the choice is recorded as
  // well.
  g_fakeVersion = "2.1.2 Fake";
  Restart();
  const tagDEVICESTATE& s = g_DeviceState;
  EXPECT_EQ(s.glMajor, 2);
  EXPECT_EQ(s.glMinor, 1);
  EXPECT_NE(g_DisplaySettings.switches & kSwitchLimitedRendering, 0u);
  EXPECT_EQ(s.limitedRendering, 1);
  EXPECT_EQ(s.instancing, 0);
  EXPECT_EQ(s.lightmaps, 0);
  EXPECT_EQ(s.featuresFlag, 0);
  EXPECT_EQ(s.shaderUsage, 0);
  EXPECT_EQ(s.shaderQuality, 2);
  EXPECT_EQ(s.shadows, 0);
  EXPECT_EQ(s.bloom, 0);
  EXPECT_EQ(s.qualityLevel, 1);
  EXPECT_EQ(s.video, 1);
  EXPECT_EQ(s.caps & RCAPS_ANISOTROPY, 0u);
  EXPECT_EQ(g_RenderApp.anisotropyAvailable, 0);
  EXPECT_EQ(g_RenderApp.shadowWidth, 256);
  EXPECT_EQ(g_RenderApp.shadowHeight, 256);

  // GL 4 with 43 varying floats: limited, but the switches that only GL 2 loses stay on.
  g_fakeVersion = nullptr;
  // The limit itself: DetectsTheRealImplementation expects more than 43 for full rendering, so 43
  // must already be too few.
  g_fakeVaryings = 43;
  Restart();
  EXPECT_EQ(g_DeviceState.limitedRendering, 1);
  EXPECT_EQ(g_DeviceState.instancing, 1);
  EXPECT_EQ(g_DeviceState.lightmaps, 1);
  EXPECT_EQ(g_DeviceState.normalMaps, 0);

  // The shell's switch word alone selects it too.
  g_fakeVaryings = -1;
  ShutdownRenderDevice();
  PrepareDevice();
  // Set after PrepareDevice and before InitRenderDevice, which reads it. Both fakes are off by
  // now, so nothing but this word can bring on limited mode.
  g_DisplaySettings.switches = kSwitchLimitedRendering;
  ASSERT_EQ(InitRenderDevice(), 1);
  MakeMissingDefaultTextures();
  EXPECT_EQ(g_DeviceState.limitedRendering, 1);
  EXPECT_EQ(g_DeviceState.shaderUsage, 0);
}

TEST_F(RenderDeviceStartTest, ExtensionsFromTheContextOfAnyLength) {
  g_fakeExtensionsOn = true;
  for (int i = 0; g_fakeExtensions.size() < 20000; ++i) {
    g_fakeExtensions += "GL_X_padding_" + std::to_string(i) + " ";
  }
  // The two known names come after 20000 characters of padding, and the exact comparison below
  // shows that the padding sets no bit.
  g_fakeExtensions += "GL_ARB_depth_texture GL_ARB_half_float_vertex";
  g_RenderApp.shadowWidth = 0;
  Restart();
  EXPECT_EQ(g_DeviceState.caps, static_cast<uint32_t>(RCAPS_DEPTHTEX | RCAPS_HALFFLOAT));

  // An empty string leaves every bit clear and the shadow map at 8 x 8.
  g_fakeExtensions.clear();
  Restart();
  EXPECT_EQ(g_DeviceState.caps, 0u);
  EXPECT_EQ(g_RenderApp.shadowWidth, 8);
  EXPECT_EQ(g_RenderApp.shadowHeight, 8);
  // A missing extension list does not by itself select limited mode; version, varyings and the
  // switch word do.
  EXPECT_EQ(g_DeviceState.limitedRendering, 0);
  EXPECT_EQ(g_DeviceState.halfFloatMask, 0);
  EXPECT_FALSE(fakes::Neighbours().Logged("GL Extensions:"));
}

// The record is read, altered and handed back, as callers do it. Its fields keep their values from
// step to step, so each call differs from the cache only by the lines just above it.
TEST_F(RenderDeviceTest, SetDeviceStateAppliesOnlyDifferences) {
  tagDEVICESTATE copy;
  GetDeviceState(&copy);
  EXPECT_EQ(SetDeviceState(&copy), 0);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  EXPECT_EQ(g_DeviceState.stateChanges, 0);

  // The alpha reference alone counts two changes.
  copy.alphaRef = 128;
  SetDeviceState(&copy);
  // The counter and the GL traffic are separate: two changes are counted here for a single
  // glAlphaFunc.
  EXPECT_EQ(g_DeviceState.stateChanges, 2);
  EXPECT_EQ(glrec::Count("glAlphaFunc"), 1);
  EXPECT_EQ(glrec::Calls().size(), 1u) << glrec::Dump();

  glrec::Clear();
  copy.blendMode = 2;
  copy.depthWrite = 0;
  copy.wireframe = 1;
  copy.texturing = 0;
  SetDeviceState(&copy);
  // Four fields changed on top of the 2 counted before. The counter runs on, because glrec::Clear
  // empties only the list of calls.
  EXPECT_EQ(g_DeviceState.stateChanges, 6);
  // Blending was on already: only its function reaches GL.
  EXPECT_EQ(glrec::CountText("glBlendFunc(770, 1)"), 1);
  EXPECT_EQ(glrec::CountText("glDepthMask(0)"), 1);
  EXPECT_EQ(glrec::CountText("glPolygonMode(1032, 6913)"), 1);
  // Three calls for four fields: texturing is counted and cached but sends nothing to GL.
  EXPECT_EQ(glrec::Calls().size(), 3u) << glrec::Dump();
  EXPECT_TRUE(GLEnabled(GL_BLEND));

  // A blend mode that is only cached, and the wraps, issue nothing.
  glrec::Clear();
  copy.blendMode = 7;
  copy.wrapS = GL_CLAMP_TO_EDGE;
  copy.wireframe = 0;
  SetDeviceState(&copy);
  // The single call belongs to wireframe going back to 0.
  EXPECT_EQ(glrec::Calls().size(), 1u) << glrec::Dump();
  EXPECT_EQ(g_DeviceState.blendMode, 7);
  EXPECT_EQ(g_DeviceState.wrapS, GL_CLAMP_TO_EDGE);
}

TEST_F(RenderDeviceTest, FaceCullingInBothEncodings) {
  InvalidateGLState();  // so that GL is told even what it holds already
  // A mode out of range is refused with 0 and changes nothing, so the counts below belong to mode
  // 2 alone.
  EXPECT_EQ(SetFaceCulling(5), 0);
  EXPECT_EQ(SetFaceCulling(2), 1);
  // Setting the same mode again succeeds too, but adds neither a GL call nor a state change.
  EXPECT_EQ(SetFaceCulling(2), 1);
  EXPECT_EQ(glrec::Count("glFrontFace"), 1);
  EXPECT_EQ(g_DeviceState.stateChanges, 1);

  EXPECT_EQ(SetFaceCulling(1), 1);
  EXPECT_FALSE(GLEnabled(GL_CULL_FACE));
  // Taken while culling is off, so this record carries the small mode number 1 where others hold a
  // GL winding.
  tagDEVICESTATE culledOff;
  GetDeviceState(&culledOff);
  SetFaceCulling(3);
  GLint front = 0;
  g_GL.glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CW);
  EXPECT_TRUE(GLEnabled(GL_CULL_FACE));
  // Handing back a record that holds the mode 1 turns culling off (not glFrontFace(1)).
  SetDeviceState(&culledOff);
  EXPECT_FALSE(GLEnabled(GL_CULL_FACE));
  // The state record's 0 is off for ApplyFaceCulling too.
  ApplyFaceCulling(GL_CW);
  EXPECT_TRUE(GLEnabled(GL_CULL_FACE));
  ApplyFaceCulling(0);
  EXPECT_FALSE(GLEnabled(GL_CULL_FACE));
  ApplyFaceCulling(GL_CCW);
  g_GL.glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CCW);
}

TEST_F(RenderDeviceTest, AlphaTestAllowedSwitch) {
  // Disallowing clears the cached enable as well as GL's, which is why allowing it again does not
  // bring the test back.
  SetAlphaTestAllowed(0);
  EXPECT_FALSE(GLEnabled(GL_ALPHA_TEST));
  EXPECT_EQ(g_DeviceState.alphaTestEnable, 0);
  SetAlphaTestAllowed(1);
  EXPECT_FALSE(GLEnabled(GL_ALPHA_TEST)) << "stays off until a state record enables it";
  // While not allowed, records and SetAlphaFunc change the cache but not GL.
  SetAlphaTestAllowed(0);
  glrec::Clear();
  tagDEVICESTATE copy;
  GetDeviceState(&copy);
  copy.alphaTestEnable = 1;
  copy.alphaFunc = GL_GREATER;
  SetDeviceState(&copy);
  SetAlphaFunc(GL_GREATER, 10);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  // Allowing it again sends the cached enable and function to GL, so what was set in the meantime
  // is not lost.
  SetAlphaTestAllowed(1);
  EXPECT_TRUE(GLEnabled(GL_ALPHA_TEST));
  GLint func = 0;
  g_GL.glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
  EXPECT_EQ(func, GL_GREATER);
}

TEST_F(RenderDeviceTest, MatricesAndTheInstancedWorldPath) {
  float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  view[12] = 5.0f;  // translate x
  world[0] = 2.0f;  // scale x
  SetViewMatrix(view);
  SetWorldMatrix(world);
  EXPECT_EQ(g_DeviceState.viewChanges, 1);
  EXPECT_EQ(g_DeviceState.worldChanges, 1);
  float modelview[16];
  g_GL.glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  EXPECT_FLOAT_EQ(modelview[0], 2.0f);
  // The world matrix acts first: x becomes 2x + 5. Multiplied the other way round, the translation
  // would be scaled too and this would read 10.
  EXPECT_FLOAT_EQ(modelview[12], 5.0f);

  // Instanced: the rows go to texture sets 2-5 of the current vertex and nothing else happens.
  fakes::Neighbours().vertexProgramBound = true;
  glrec::Clear();
  world[13] = 7.0f;
  SetWorldMatrix(world);
  EXPECT_EQ(glrec::Count("glMultiTexCoord4f"), 4);
  // 33989 is GL_TEXTURE5, which takes the last four values of the matrix, the translation. The
  // cached world matrix follows too, though worldChanges does not.
  EXPECT_EQ(glrec::CountText("glMultiTexCoord4f(33989, 0, 7, 0, 1)"), 1) << glrec::Dump();
  EXPECT_EQ(glrec::Count("glLoadMatrixf"), 0);
  EXPECT_EQ(g_DeviceState.worldChanges, 1);
  EXPECT_FLOAT_EQ(g_DeviceMatrices.world.m[13], 7.0f);
  float current[4];
  // Current texture coordinates are read for the active unit, so unit 5 is selected for the query
  // and unit 0 afterwards.
  g_GL.glActiveTexture(GL_TEXTURE5);
  g_GL.glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
  g_GL.glActiveTexture(GL_TEXTURE0);
  EXPECT_FLOAT_EQ(current[1], 7.0f);

  Set2DMatrices(-1.0f, 1.0f);
  float projection[16];
  g_GL.glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // Pixels map onto -1 to 1: x = 0 gives -1, and x = kWidth gives 2 - 1 = 1. Depth -1 to 1 spans
  // 2, hence -2 / 2 = -1 in element 10.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / kWidth);
  EXPECT_FLOAT_EQ(projection[5], 2.0f / kHeight);
  EXPECT_FLOAT_EQ(projection[10], -1.0f);
  EXPECT_FLOAT_EQ(projection[12], -1.0f);
  EXPECT_FLOAT_EQ(projection[13], -1.0f);
  GLint mode = 0;
  g_GL.glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Later matrix loads rely on the modelview stack being selected, so it must be current again
  // after the projection was set.
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(g_DeviceState.projChanges, 1);
}

TEST_F(RenderDeviceTest, FogAndClearColour) {
  SetFog(1);
  EXPECT_TRUE(GLEnabled(GL_FOG));
  float clear[4];
  g_GL.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  // Turning fog on also makes the clear colour the fog's, so empty background matches fully fogged
  // geometry; turning it off goes back to opaque black.
  EXPECT_FLOAT_EQ(clear[0], 0.75f);
  EXPECT_FLOAT_EQ(clear[1], 0.85f);
  GLint fogMode = 0;
  g_GL.glGetIntegerv(GL_FOG_MODE, &fogMode);
  EXPECT_EQ(fogMode, GL_LINEAR);
  SetFog(0);
  EXPECT_FALSE(GLEnabled(GL_FOG));
  g_GL.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);
  EXPECT_FLOAT_EQ(clear[3], 1.0f);
}

TEST_F(RenderDeviceTest, EngineSettingsSection) {
  auto& settings = fakes::Neighbours().settings;
  settings["Engine/Wireframe"] = "1";
  settings["Engine/Texture"] = "0";
  // The fields are enabled, start, end, density and four colour bytes. Bytes are held as
  // fractions, 128 as 128 / 255, and must come back as the same bytes when saved.
  settings["Engine/Fog"] = "0 0.5 20.0 0.25 255 128 0 255";
  EXPECT_EQ(LoadDeviceSettings(), 1);
  EXPECT_EQ(g_DeviceState.wireframe, 1);
  EXPECT_EQ(g_DeviceState.texturing, 0);
  EXPECT_EQ(g_DeviceFog.enabled, 0);
  EXPECT_FLOAT_EQ(g_DeviceFog.end, 20.0f);
  EXPECT_NEAR(g_DeviceFog.colour[1], 128.0f / 255.0f, 1e-6);
  EXPECT_FALSE(GLEnabled(GL_FOG));
  SaveDeviceSettings();
  EXPECT_EQ(settings["Engine/Wireframe"], "1");
  EXPECT_EQ(settings["Engine/Texture"], "0");
  EXPECT_EQ(settings["Engine/Fog"], "0 0.5000 20.0000 0.2500 255 128 0 255");

  // Distances that are not finite numbers are refused: the fog keeps its own; the rest reads.
  settings["Engine/Fog"] = "1 nan inf 0.5 0 0 255 255";
  EXPECT_EQ(LoadDeviceSettings(), 1);
  EXPECT_FLOAT_EQ(g_DeviceFog.start, 0.5f);
  EXPECT_FLOAT_EQ(g_DeviceFog.end, 20.0f);
  // The three numbers are refused together: 0.5 in the text is a valid density, yet the old 0.25
  // stays. The enable and the colour are still taken.
  EXPECT_FLOAT_EQ(g_DeviceFog.density, 0.25f);
  EXPECT_EQ(g_DeviceFog.enabled, 1);
  EXPECT_FLOAT_EQ(g_DeviceFog.colour[2], 1.0f);
  // Fog is on after the line above, so a good line is loaded to turn it off again.
  settings["Engine/Fog"] = "0 0.5 20.0 0.25 255 128 0 255";
  EXPECT_EQ(LoadDeviceSettings(), 1);
}

// The order gives each check something to detect: the additive preset turns culling off before the
// opaque one must turn it on, and the opaque one turns blending off before the default must
// restore it.
TEST_F(RenderDeviceTest, Presets) {
  tagDEVICESTATE state;
  GetDeviceState(&state);
  SetAdditiveRenderState(&state);
  EXPECT_EQ(g_DeviceState.renderMode, 3);
  EXPECT_FALSE(GLEnabled(GL_CULL_FACE));
  GLint dst = 0;
  g_GL.glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ONE);
  GLint depthMask = 1;
  g_GL.glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, 0);
  SetOpaqueRenderState(&state);
  EXPECT_FALSE(GLEnabled(GL_BLEND));
  EXPECT_TRUE(GLEnabled(GL_CULL_FACE));
  SetDefaultRenderState(&state);
  EXPECT_TRUE(GLEnabled(GL_BLEND));
  g_GL.glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(RenderDeviceTest, DepthBiasAndBlendEquation) {
  SetDepthBias(4);
  EXPECT_TRUE(GLEnabled(GL_POLYGON_OFFSET_FILL));
  float units = 0.0f;
  g_GL.glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
  // The sign is turned round: a bias of 4 becomes -4 units, which pulls polygons towards the
  // viewer. A negative bias switches the offset off.
  EXPECT_FLOAT_EQ(units, -4.0f);
  SetDepthBias(-1);
  EXPECT_FALSE(GLEnabled(GL_POLYGON_OFFSET_FILL));
  SetBlendEquation(1);
  GLint equation = 0;
  g_GL.glGetIntegerv(GL_BLEND_EQUATION, &equation);
  EXPECT_EQ(equation, GL_FUNC_REVERSE_SUBTRACT);
  SetBlendEquation(3);
  EXPECT_EQ(g_DeviceState.blendEquation, 3);
  // Puts the equation back to 0 so that the subtracting or cached mode does not outlast the test.
  SetBlendEquation(0);
}

TEST_F(RenderDeviceTest, ProjectorMatrixAndViewportMapping) {
  const float eye[3] = {0, 0, -5}, target[3] = {1, 2, 3}, up[3] = {0, 1, 0};
  SetTextureProjectorMatrix(eye, target, up, 0.0f, 1.0f, 1.0f, 0.1f, 100.0f, 1.0f);
  // The target projects onto the texture's centre.
  const float* m = g_DeviceMatrices.texture.m;
  float p[4];
  for (int j = 0; j < 4; ++j) {
    // Multiplies the point as a row vector, with the translation in elements 12 to 15. Dividing by
    // p[3] then gives texture coordinates from 0 to 1, so a point on the viewing axis must land on
    // 0.5.
    p[j] = target[0] * m[j] + target[1] * m[4 + j] + target[2] * m[8 + j] + m[12 + j];
  }
  EXPECT_NEAR(p[0] / p[3], 0.5f, 1e-4);
  EXPECT_NEAR(p[1] / p[3], 0.5f, 1e-4);

  SetViewport(8, 4, 100, 60);
  // Scales are half the viewport's size, 100 / 2 and 60 / 2, and the y scale is negative because
  // screen rows run downwards. The x offset is the left edge, not the middle.
  EXPECT_FLOAT_EQ(g_ScreenTransform.scaleX, 50.0f);
  EXPECT_FLOAT_EQ(g_ScreenTransform.scaleY, -30.0f);
  EXPECT_FLOAT_EQ(g_ScreenTransform.offsetX, 8.0f);
  SetViewport(0, 0, kWidth, kHeight);
}
