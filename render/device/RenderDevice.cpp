/*
 * Starts and stops the OpenGL device and keeps a CPU record of its state beside GL.
 * DetectCapabilities loads the entry points and fills the capability bits, InitRenderDevice then
 * sets the record and GL to matching values, and ShutdownRenderDevice releases what was loaded.
 * Afterwards SetDeviceState compares a wanted record with g_DeviceState and sends GL only the
 * differences, which works only while the two agree. Matrix setters keep the derived products
 * current and notify the shader library. Many setters first call EndQuadRun, so that queued quads
 * are drawn under the state they were queued with.
 */
#include "render/device/RenderDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "core/CLogFile.h"
#include "core/PFiniteValues.h"
#include "core/PFileUtils.h"
#include "core/PRenderMath.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/VertexBuffer.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureList.h"
#include "render/device/VideoTexture.h"

tagDEVICESTATE g_DeviceState;
DeviceDetection g_DeviceDetection;
DeviceMatrices g_DeviceMatrices;
DeviceFog g_DeviceFog;
DisplaySettings g_DisplaySettings;
RenderAppSettings g_RenderApp;

namespace {

float g_deviceScalar = 0.5f;
// Grows with each glBlendFunc sent through EnableBlendPair. A holder of its own blend cache can
// compare two readings to learn that the factors were set in between; turning blending off does
// not count.
uint32_t g_blendPairChanges = 0;
// Set by DetectCapabilities and read by InitRenderDevice, because the detection's return value
// tells about off-screen rendering, not about the core entry points.
bool g_coreFound = false;

constexpr int kAnisotropyMax = 34047;

// Extension names and the capability bits they give.
enum ExtGroup {
  // Extensions in this group have no switch that forces them off.
  kGroupNone,
  kGroupDepth24,
  kGroupDXT,
  kGroupPVRTC,
  kGroupATC,
  kGroupETC,
  kGroupVAO
};
// One row for each extension name. Several names may give the same bit, so any one of them is
// enough.
struct ExtensionBits {
  const char* name;
  uint32_t bits;
  ExtGroup group;
  bool s3tc;  // turns on DXT uploads
};

constexpr uint32_t kDxtGroupBits = RCAPS_DXT_ALL;
const ExtensionBits kExtensionTable[] = {
    {"GL_OES_depth24", RCAPS_DEPTH24, kGroupDepth24, false},
    {"GL_EXT_texture_compression_dxt1", RCAPS_DXT1_RGB | RCAPS_DXT1_RGBA, kGroupDXT, false},
    {"GL_EXT_texture_compression_s3tc", kDxtGroupBits, kGroupDXT, true},
    {"GL_ANGLE_texture_compression_dxt3", kDxtGroupBits, kGroupDXT, true},
    {"GL_ANGLE_texture_compression_dxt5", kDxtGroupBits, kGroupDXT, true},
    {"GL_IMG_texture_compression_pvrtc", RCAPS_PVRTC, kGroupPVRTC, false},
    {"GL_AMD_compressed_ATC_texture", RCAPS_AMDTC, kGroupATC, false},
    {"GL_OES_compressed_ETC1_RGB8_texture", RCAPS_ETC, kGroupETC, false},
    {"GL_EXT_bgra", RCAPS_BGRA, kGroupNone, false},
    {"GL_EXT_texture_format_BGRA8888", RCAPS_BGRA, kGroupNone, false},
    {"GL_OES_texture_format_BGRA8888", RCAPS_BGRA, kGroupNone, false},
    {"GL_ARB_texture_non_power_of_two", RCAPS_NONPOW2, kGroupNone, false},
    {"GL_OES_texture_npot", RCAPS_NONPOW2, kGroupNone, false},
    {"GL_IMG_texture_npot", RCAPS_NONPOW2, kGroupNone, false},
    {"GL_NV_texture_npot_2D_mipmap", RCAPS_NONPOW2, kGroupNone, false},
    {"GL_EXT_texture_filter_anisotropic", RCAPS_ANISOTROPY, kGroupNone, false},
    {"GL_ARB_depth_texture", RCAPS_DEPTHTEX, kGroupNone, false},
    {"GL_OES_depth_texture", RCAPS_DEPTHTEX, kGroupNone, false},
    {"GL_ANGLE_depth_texture", RCAPS_DEPTHTEX, kGroupNone, false},
    {"GL_OES_matrix_palette", RCAPS_MATRIX_PALETTE, kGroupNone, false},
    {"GL_ARB_half_float_vertex", RCAPS_HALFFLOAT, kGroupNone, false},
    {"GL_NV_half_float", RCAPS_HALFFLOAT, kGroupNone, false},
    {"GL_OES_vertex_half_float", RCAPS_HALFFLOAT, kGroupNone, false},
    {"GL_OES_vertex_array_object", RCAPS_VAO, kGroupVAO, false},
    {"GL_EXT_framebuffer_object", RCAPS_FBO, kGroupNone, false},
    {"GL_OES_framebuffer_object", RCAPS_FBO, kGroupNone, false},
    {"GL_OES_fbo_render_mipmap", RCAPS_FBO, kGroupNone, false},
    {"GL_EXT_framebuffer_multisample", RCAPS_FBO_MSAA, kGroupNone, false},
    {"GL_OES_framebuffer_multisample", RCAPS_FBO_MSAA, kGroupNone, false},
    {"GL_ANGLE_framebuffer_multisample", RCAPS_FBO_MSAA, kGroupNone, false},
    {"GL_APPLE_framebuffer_multisample", RCAPS_FBO_MSAA, kGroupNone, false},
};

const struct {
  uint32_t bit;
  const char* name;
} kCapsNames[] = {
    {RCAPS_SWAPINTERVAL, "RCAPS_SWAPINTERVAL"},
    {RCAPS_DEPTH24, "RCAPS_DEPTH24"},
    {RCAPS_DXT1_RGB, "RCAPS_DXT1_RGB"},
    {RCAPS_DXT1_RGBA, "RCAPS_DXT1_RGBA"},
    {RCAPS_DXT3_RGBA, "RCAPS_DXT3_RGBA"},
    {RCAPS_DXT5_RGBA, "RCAPS_DXT5_RGBA"},
    {RCAPS_PVRTC, "RCAPS_PVRTC"},
    {RCAPS_AMDTC, "RCAPS_AMDTC"},
    {RCAPS_ETC, "RCAPS_ETC"},
    {RCAPS_BGRA, "RCAPS_BGRA"},
    {RCAPS_NONPOW2, "RCAPS_NONPOW2"},
    {RCAPS_ANISOTROPY, "RCAPS_ANISOTROPY"},
    {RCAPS_DEPTHTEX, "RCAPS_DEPTHTEX"},
    {RCAPS_MATRIX_PALETTE, "RCAPS_MATRIX_PALETTE"},
    {RCAPS_HALFFLOAT, "RCAPS_HALFFLOAT"},
    {RCAPS_VAO, "RCAPS_VAO"},
    {RCAPS_FBO, "RCAPS_FBO"},
    {RCAPS_FBO_MSAA, "RCAPS_FBO_MSAA"},
};

bool GroupForcedOff(ExtGroup group, const tagDEVICESTATE& s) {
  switch (group) {
    case kGroupDepth24:
      return s.forceOffDepth24 != 0;
    case kGroupDXT:
      return s.forceOffDXT != 0;
    case kGroupPVRTC:
      return s.forceOffPVRTC != 0;
    case kGroupATC:
      return s.forceOffATC != 0;
    case kGroupETC:
      return s.forceOffETC != 0;
    case kGroupVAO:
      return s.forceOffVAO != 0;
    case kGroupNone:
      return false;
  }
  return false;
}

// Calls fn(token, length) for each blank-separated token of text.
template <class Fn>
void ForEachToken(const char* text, Fn fn) {
  // Runs of blanks, and blanks at either end, yield no empty tokens.
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ') {
      ++p;
    }
    const char* start = p;
    while (*p != '\0' && *p != ' ') {
      ++p;
    }
    if (p > start) {
      fn(start, static_cast<size_t>(p - start));
    }
  }
}

// Logs each token of an extension string at a level.
void LogTokens(const char* text, int level) {
  char token[512];
  ForEachToken(text, [&](const char* start, size_t length) {
    // A longer name is cut to 511 characters for the log only; the capability parse reads the full
    // text.
    if (length >= sizeof(token)) {
      length = sizeof(token) - 1;
    }
    std::memcpy(token, start, length);
    token[length] = '\0';
    CLogFile::Printf(g_pLogFile, level, "%s", token);
  });
}

const char* GLText(GLenum name) {
  const GLubyte* text = g_GL.glGetString(name);
  // An empty string in place of null lets callers print, search and index the result without a
  // test.
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int GetGLInt(GLenum name) {
  // Starts at zero because GL leaves the variable alone when it does not know the query. An
  // unsupported limit therefore reads as 0.
  GLint value = 0;
  g_GL.glGetIntegerv(name, &value);
  return value;
}

void LoadModelview(const PMatrix& m) {
  g_GL.glMatrixMode(GL_MODELVIEW);
  g_GL.glLoadMatrixf(m.m);
}

void LoadProjection(const PMatrix& m) {
  g_GL.glMatrixMode(GL_PROJECTION);
  g_GL.glLoadMatrixf(m.m);
  // Modelview stays the current matrix mode after every load, so other fixed-function matrix calls
  // find it there.
  g_GL.glMatrixMode(GL_MODELVIEW);
}

void CopyMatrix(PMatrix& out, const float* m) { std::memcpy(out.m, m, sizeof(out.m)); }

// a x b for row vectors: a acts first.
void Combine(const PMatrix& a, const PMatrix& b, PMatrix& out) { MatrixMultiply4x4(b, a, out); }

// Blending on with a pair of factors, counted for the render layer's blend cache.
void EnableBlendPair(GLenum src, GLenum dst) {
  g_GL.glEnable(GL_BLEND);
  g_GL.glBlendFunc(src, dst);
  ++g_blendPairChanges;
}

// Turns a blend mode into GL calls. Modes other than 0, 1, 2 and 4 reach the record through
// SetDeviceState but leave GL blending as the previous mode set it.
void SetBlendGL(int mode) {
  switch (mode) {
    case 0:
      g_GL.glDisable(GL_BLEND);
      break;
    case 1:
      EnableBlendPair(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      EnableBlendPair(GL_SRC_ALPHA, GL_ONE);
      break;
    case 4:
      EnableBlendPair(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
      break;
    default:
      break;  // only cached
  }
}

// Culling from either encoding of the field: 0 and 1 off, 3 and GL_CW clockwise, else
// counter-clockwise.
void CullingGL(int value) {
  if (value == 0 || value == 1) {
    g_GL.glDisable(GL_CULL_FACE);
    return;
  }
  // Only the front-face winding is switched. The culled side stays GL_BACK, set once in
  // InitRenderDevice, so 2 and GL_CCW both keep counter-clockwise faces.
  g_GL.glFrontFace(value == 3 || value == GL_CW ? GL_CW : GL_CCW);
  g_GL.glEnable(GL_CULL_FACE);
}

void ApplyClearColourGL() {
  const float* c = g_DeviceFog.clearColour;
  g_GL.glClearColor(c[0], c[1], c[2], c[3]);
}

// Fills the record only and makes no GL call. InitRenderDevice later sends the matching GL state;
// a value changed here must be changed there too, or SetDeviceState would skip a change that GL
// still needs.
void SetInitialStates(tagDEVICESTATE& s) {
  s.renderMode = 1;
  s.blendMode = 1;
  s.blendEquation = 0;
  s.depthTest = 1;
  s.depthWrite = 1;
  s.depthFunc = GL_LEQUAL;
  s.alphaTestAllowed = 1;
  s.alphaTestEnable = 1;
  s.alphaRef = 0;
  s.alphaFunc = GL_ALWAYS;
  s.faceCulling = GL_CCW;
  s.wireframe = 0;
  s.lighting = 1;
  s.specular = 1;
  s.texturing = 1;
  s.forceTextures = 0;
  s.ddsOnly = 0;
  s.cachedWord = 0;
  s.qualityLevel = 2;
  s.mirrors = 2;
  s.shadows = 2;
  s.shadowPass = 0;
  s.shadowMapRendered = 0;
  s.bkgd = 0;
  s.reducedView = 0;
  s.noFixedFunctionAttribs = 0;
  s.clientMask = 0;
  s.arrayBuffer = 0;
  s.elementBuffer = 0;
  s.materialFlags = 0;
  s.currentShader = nullptr;
  s.activeUnit = 0;
  for (int i = 0; i < kDeviceTextureUnits; ++i) {
    s.unitEnabled[i] = i == 0 ? 1 : 0;
    s.boundTexture[i] = nullptr;
  }
}

// Switches to reduced rendering when GL is older than 3, when fewer than 44 varying floats are
// reported, or when the settings switch or the record already asks for it. A limit that GL does
// not report reads as 0 and so counts as too few. It must run after the feature defaults are
// assigned, since they would overwrite its zeros.
void ApplyLimitedMode(tagDEVICESTATE& s) {
  if (s.glMajor < 3 || s.maxVaryingFloats < 44) {
    // The decision is written to the display settings, so it still holds if the device is started
    // again with the same settings.
    g_DisplaySettings.switches |= kSwitchLimitedRendering;
  }
  if (s.glMajor < 3) {
    s.featuresFlag = 0;
    s.lightmaps = 0;
    s.normalMaps = 0;
    s.specularMaps = 0;
    s.envMaps = 0;
    s.instancing = 0;
  }
  if ((g_DisplaySettings.switches & kSwitchLimitedRendering) != 0) {
    s.limitedRendering = 1;
  }
  if (s.limitedRendering == 0) {
    return;
  }
  // Clearing the bit here makes the anisotropy step later in InitRenderDevice choose 1.
  s.caps &= ~static_cast<uint32_t>(RCAPS_ANISOTROPY);
  g_RenderApp.shadowWidth = 256;
  g_RenderApp.shadowHeight = 256;
  s.shaderUsage = 0;
  s.shaderQuality = 2;
  s.shadows = 0;
  ShaderLibrary().ShadowSettingChanged(0);
  s.featuresFlag = 0;
  s.normalMaps = 0;
  s.specularMaps = 0;
  s.envMaps = 0;
  s.refractions = 0;
  s.bloom = 0;
  s.blur = 0;
  s.qualityLevel = 1;
}

tagITEXINFO* LoadDefaultTexture(const char* file) {
  // The appended path has 13 characters, so 16 extra bytes hold it with any folder that fits its
  // field. No separator is inserted: dataFolder must be empty or end in one.
  char folder[sizeof g_RenderApp.dataFolder + 16];
  std::snprintf(folder, sizeof folder, "%sData/Res/Tex/", g_RenderApp.dataFolder);
  char path[600];
  // A file that cannot be resolved gives a null texture and start-up goes on;
  // ReleaseDefaultTexture accepts that null.
  if (ResolveContentPath(folder, folder, file, true, path, sizeof path) < 0) {
    return nullptr;
  }
  return LoadTexture(path, 0);
}

// Takes the pointer by reference so that it can be nulled, which makes a second release harmless.
void ReleaseDefaultTexture(tagITEXINFO*& texture) {
  if (texture != nullptr) {
    ReleaseTexture(texture);
  }
  texture = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Detection

uint32_t ParseExtensionString(const char* extensions, tagDEVICESTATE* state) {
  uint32_t caps = 0;
  if (extensions == nullptr) {
    return 0;
  }
  ForEachToken(extensions, [&](const char* start, size_t length) {
    for (const ExtensionBits& e : kExtensionTable) {
      // Length and bytes must both match, so a longer name that merely begins with a table entry
      // is not taken for it.
      if (std::strlen(e.name) != length || std::memcmp(e.name, start, length) != 0) {
        continue;
      }
      if (state != nullptr && GroupForcedOff(e.group, *state)) {
        continue;
      }
      caps |= e.bits;
      if (e.s3tc) {
        if (state != nullptr) {
          state->dxtUpload = 1;
        }
        g_DeviceDetection.softwareDXT = false;
      }
    }
  });
  return caps;
}

// Takes the first token that reads as number, dot, number, and leaves the outputs untouched when
// there is none. "4.6.0 Example" gives 4 and 6; in "OpenGL ES 3.2" the first two tokens fail and
// the third gives 3 and 2.
bool ParseGLVersion(const char* version, int* major, int* minor) {
  if (version == nullptr) {
    return false;
  }
  bool found = false;
  char token[64];
  ForEachToken(version, [&](const char* start, size_t length) {
    if (found) {
      return;
    }
    if (length >= sizeof(token)) {
      length = sizeof(token) - 1;
    }
    std::memcpy(token, start, length);
    token[length] = '\0';
    int a = 0, b = 0;
    if (std::sscanf(token, "%d.%d", &a, &b) == 2) {
      *major = a;
      *minor = b;
      found = true;
    }
  });
  return found;
}

void FormatCapsText(uint32_t caps, char* buffer, int size) {
  if (size <= 0) {
    return;
  }
  buffer[0] = '\0';
  int used = 0;
  for (const auto& entry : kCapsNames) {
    if ((caps & entry.bit) == 0) {
      continue;
    }
    const int n = std::snprintf(buffer + used, static_cast<size_t>(size - used), "%s ", entry.name);
    // snprintf returns the length it wanted, so reaching size means that this name was cut. The
    // buffer is still terminated, and the loop stops before used could pass the end.
    if (n < 0 || used + n >= size) {
      break;
    }
    used += n;
  }
}

// Reads what the current GL context offers into g_DeviceState and g_DeviceDetection. The entry
// points are loaded first because the queries go through g_GL. Returns 1 when off-screen rendering
// is usable, which here comes down to framebuffer objects; 0 does not by itself mean that start-up
// failed.
int DetectCapabilities() {
  tagDEVICESTATE& s = g_DeviceState;
  const PGLGroupsFound groups = LoadGLEntryPoints();
  ReleaseFrameFence();  // of an earlier context, if any (its error is cleared below)
  g_coreFound = groups.core;
  g_DeviceDetection.fboUsable = false;
  g_DeviceDetection.pbufferUsable = false;
  g_DeviceDetection.glslUsable = false;
  g_DeviceDetection.frameFences = false;
  if (!groups.core) {
    CLogFile::Printf(g_pLogFile, 0, "GL core entry points missing");
    return 0;
  }

  // Version 1.0 stands when the version string cannot be parsed, which later leads to limited
  // rendering.
  s.glMajor = 1;
  s.glMinor = 0;
  const char* vendor = GLText(GL_VENDOR);
  std::snprintf(g_DeviceDetection.vendor, sizeof(g_DeviceDetection.vendor), "%s", vendor);
  CLogFile::Printf(g_pLogFile, 3, "GL_VENDOR: %s", vendor);
  CLogFile::Printf(g_pLogFile, 3, "GL_RENDERER: %s", GLText(GL_RENDERER));
  const char* version = GLText(GL_VERSION);
  CLogFile::Printf(g_pLogFile, 3, "GL_VERSION: %s", version);
  ParseGLVersion(version, &s.glMajor, &s.glMinor);
  CLogFile::Printf(g_pLogFile, 3, "Version %d.%d", s.glMajor, s.glMinor);

  s.defaultMinFilter = GL_LINEAR_MIPMAP_LINEAR;
  // Reset before the parse, which only ever turns uploads on and software decoding off. Without
  // this an earlier context's answer would survive.
  s.dxtUpload = 0;
  g_DeviceDetection.softwareDXT = true;
  s.caps = 0;
  const char* extensions = GLText(GL_EXTENSIONS);
  if (extensions[0] != '\0') {
    CLogFile::Printf(g_pLogFile, 3, "GL Extensions:");
    LogTokens(extensions, 3);
    s.caps = ParseExtensionString(extensions, &s);
  }

  // Without depth textures the shadow size drops to 8 by 8.
  if ((s.caps & RCAPS_DEPTHTEX) == 0) {
    g_RenderApp.shadowWidth = 8;
    g_RenderApp.shadowHeight = 8;
  }

  g_DeviceDetection.fboUsable = groups.fbo;

  const char* wsExtensions = OsGLWindowSystemExtensions();
  if (wsExtensions != nullptr && wsExtensions[0] != '\0') {
    CLogFile::Printf(g_pLogFile, 3, "WGL Extensions:");
    LogTokens(wsExtensions, 4);
  }
  g_DeviceDetection.swapControl = OsGLHasSwapControl();
  // The window system offers no pixel-buffer textures here.
  g_DeviceDetection.pbufferUsable = false;

  g_DeviceDetection.glslUsable = groups.shaders;
  // Fences need the entry points as well as a promise that they work: version 3.2 or later, or
  // GL_ARB_sync in the list. A 3.1 context without the extension gets none.
  g_DeviceDetection.frameFences =
      groups.sync && (s.glMajor > 3 || (s.glMajor == 3 && s.glMinor >= 2) ||
                      std::strstr(extensions, "GL_ARB_sync") != nullptr);

  // The device's vertex-array-object switch is off.
  s.caps &= ~static_cast<uint32_t>(RCAPS_VAO);

  if (s.caps != 0) {
    char text[512];
    FormatCapsText(s.caps, text, sizeof(text));
    CLogFile::Printf(g_pLogFile, 3, "Caps: %s", text);
  }

  s.maxTextureSize = GetGLInt(GL_MAX_TEXTURE_SIZE);
  s.textureUnits = GetGLInt(GL_MAX_TEXTURE_UNITS);
  s.textureImageUnits = GetGLInt(GL_MAX_TEXTURE_IMAGE_UNITS);
  s.maxVertexAttribs = GetGLInt(GL_MAX_VERTEX_ATTRIBS);
  s.maxVaryingFloats = GetGLInt(GL_MAX_VARYING_FLOATS);
  CLogFile::Printf(g_pLogFile, 3, "Max texture size: %d", s.maxTextureSize);
  CLogFile::Printf(g_pLogFile, 3, "Max texture units: %d", s.textureUnits);
  CLogFile::Printf(g_pLogFile, 3, "Max texture image units: %d", s.textureImageUnits);
  CLogFile::Printf(g_pLogFile, 3, "Max vertex attribs: %d", s.maxVertexAttribs);
  CLogFile::Printf(g_pLogFile, 3, "Max varying floats: %d", s.maxVaryingFloats);
  CLogFile::Printf(g_pLogFile, 3, "Screen dimensions: %dx%d %d bit", g_RenderApp.windowWidth,
                   g_RenderApp.windowHeight, g_RenderApp.colourDepth);
  CLogFile::Printf(g_pLogFile, 3, "Anti-Aliasing: %d", g_DisplaySettings.aaSamples);
  // Records whatever is bound now as the default, so detection must run before any other
  // framebuffer or renderbuffer is bound.
  s.defaultFramebuffer = GetGLInt(GL_FRAMEBUFFER_BINDING_EXT);
  s.defaultRenderbuffer = GetGLInt(GL_RENDERBUFFER_BINDING_EXT);
  // Leave no error of a query the implementation does not know behind.
  while (g_GL.glGetError() != GL_NO_ERROR) {}

  return g_DeviceDetection.fboUsable || g_DeviceDetection.pbufferUsable ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

int InitRenderDevice() {
  tagDEVICESTATE& s = g_DeviceState;
  DetectCapabilities();
  if (!g_coreFound) {
    return 0;
  }

  s.aa = 1;
  g_GL.glEnable(GL_MULTISAMPLE);

  DeviceMatrices& m = g_DeviceMatrices;
  // The matrix setters combine a new matrix with the stored others, so all of them need valid
  // contents before the first setter runs.
  for (PMatrix* matrix : {&m.world, &m.view, &m.projection, &m.worldView, &m.viewProj,
                          &m.savedViewProj, &m.texture, &m.aux[0], &m.aux[1]}) {
    MatrixSetIdentity(*matrix);
  }
  ResetCameraShadingParams();
  s.wrapS = GL_REPEAT;
  s.wrapT = GL_REPEAT;
  SetShadingVector(g_ShadingParams.focalData, 30.0f, 20.0f, 2.0f, 2.0f);
  SetShadingVector(g_ShadingParams.ctrlData, 0.0f, 0.03125f, 1.0f, 1.0f);

  SetInitialStates(s);
  ShaderLibrary().ShadowSettingChanged(s.shadows);

  s.sFlags = 0x80000000u;
  s.shadowFlag = 1;
  s.decals = 1;
  s.particles = 3;
  s.featuresFlag = s.lightmaps = s.normalMaps = s.specularMaps = s.envMaps = s.refractions =
      s.video = s.bloom = 1;
  s.blur = 0;
  s.shaderUsage = 3;
  s.allowedClientMask = 239;
  // Without half-float vertices the mask is cleared, and the log line below then reports regular
  // vertices.
  if ((s.caps & RCAPS_HALFFLOAT) == 0) {
    s.halfFloatMask = 0;
  }

  CLogFile::Printf(g_pLogFile, 3, "Using %s vertices padded to %d bytes, stripify %s",
                   s.halfFloatMask != 0 ? "packed" : "regular", s.strideAlign,
                   s.stripify ? "on" : "off");

  s.shadowStrength = 0.5f;
  s.drawBuffers = 0;
  s.aa = 1;
  s.instancing = 1;
  s.shaderQuality = 5;

  ApplyLimitedMode(s);

  // Normal mapping needs tangents, so it goes off when the tangent array is not allowed.
  if ((s.allowedClientMask & CLIENT_TANGENT) == 0) {
    s.normalMaps = 0;
  }

  g_DeviceFog.enabled = 1;
  g_DeviceFog.start = 0.003f;
  g_DeviceFog.end = 1.0f;
  g_DeviceFog.density = 1.0f;
  const float fogColour[4] = {0.75f, 0.85f, 1.0f, 1.0f};
  std::memcpy(g_DeviceFog.colour, fogColour, sizeof(fogColour));
  // The fog colour is stored as the clear colour, while GL itself starts with black. ClearBuffers
  // sends the stored colour before it clears.
  std::memcpy(g_DeviceFog.clearColour, fogColour, sizeof(fogColour));
  ClearLoadingScreenTextures();
  g_GL.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

  // Scissoring stays on from here, so clears and draws are confined to the current scissor
  // rectangle.
  g_GL.glEnable(GL_SCISSOR_TEST);
  // GL starts where the cache says it is.
  g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  g_GL.glDepthMask(GL_TRUE);
  // The blend equation entry point is optional and may be null.
  if (g_GL.glBlendEquationEXT != nullptr) {
    g_GL.glBlendEquationEXT(GL_FUNC_ADD);
  }
  g_GL.glDepthFunc(GL_LEQUAL);
  g_GL.glEnable(GL_DEPTH_TEST);
  g_GL.glFrontFace(GL_CCW);
  g_GL.glCullFace(GL_BACK);
  g_GL.glEnable(GL_CULL_FACE);
  // The record holds GL_ALWAYS with reference 0, so the alpha test starts enabled but rejects
  // nothing.
  SetAlphaTestAllowed(s.alphaTestAllowed);
  SetClientArrays(CLIENT_POSITION | CLIENT_NORMAL | CLIENT_TEXCOORD0, 1);
  // Every unit, not only the active one: a device started before in this context leaves
  // another unit active and may leave units enabled.
  for (int unit = kDeviceTextureUnits - 1; unit >= 0; --unit) {
    SetTextureEnabled(unit, unit == 0 ? 1 : 0);
  }
  g_GL.glEnable(GL_NORMALIZE);
  g_GL.glDisable(GL_DITHER);
  g_GL.glEnable(GL_BLEND);
  // These are the factors of blend mode 1, which the record already names.
  g_GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g_GL.glEnable(GL_LIGHTING);
  InitLighting(0);
  g_GL.glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  g_GL.glDisable(GL_COLOR_MATERIAL);
  ResetShadingParams();

  // Each entry holds its own texture reference. env and env2 load the same file and are released
  // separately.
  DefaultTextures& t = g_DefaultTextures;
  t.dummy = LoadDefaultTexture("Dummy.dds");
  t.white = LoadDefaultTexture("White.dds");
  t.red = LoadDefaultTexture("Red.dds");
  t.env = LoadDefaultTexture("Env.dds");
  t.env2 = LoadDefaultTexture("Env.dds");
  t.bump = LoadDefaultTexture("Bump.dds");
  t.noise = LoadDefaultTexture("Noise.dds");
  t.water = LoadDefaultTexture("Water.dds");
  BindTexture(2, t.env);

  char path[600];
  std::snprintf(path, sizeof(path), "%sData/Res/Fnt/Arial", g_RenderApp.dataFolder);
  FontManager().CreateFontList(path);

  ResetVideoTexture();
  SetScreenMessageHooks();

  // Read only after ApplyLimitedMode, which may have removed the capability.
  if ((s.caps & RCAPS_ANISOTROPY) != 0) {
    g_RenderApp.anisotropyAvailable = 1;
    g_RenderApp.anisotropy = kAnisotropyMax;
  } else {
    g_RenderApp.anisotropyAvailable = 0;
    g_RenderApp.anisotropy = 1;
  }
  g_RenderApp.anisotropyUnit4 = 1;

  if (g_DeviceDetection.swapControl) {
    OsGLSetSwapInterval(g_DisplaySettings.verticalSync);
  }

  // The render targets' start begins with the shader library's, when it has no context yet.
  ShaderLibrary().StartShaders();
  InitRenderTargets();
  return 1;
}

// Takes the device down while the GL context is still needed. Video goes first, then render
// targets and shaders, then the font and the default textures, and the texture list last.
void ShutdownRenderDevice() {
  ReleaseFrameFence();
  StopVideo();
  // Waits until the video reports that it is idle before anything is destroyed. The loop has no
  // time limit.
  while (IsVideoBusy() != 0) {
    std::this_thread::yield();
  }
  DestroyRenderTargets();
  ShaderLibrary().ShutdownShaders();
  FontManager().FreeFontList();
  DefaultTextures& t = g_DefaultTextures;
  ReleaseDefaultTexture(t.background);
  ReleaseDefaultTexture(t.water);
  ReleaseDefaultTexture(t.noise);
  ReleaseDefaultTexture(t.bump);
  ReleaseDefaultTexture(t.env2);
  ReleaseDefaultTexture(t.env);
  ReleaseDefaultTexture(t.red);
  ReleaseDefaultTexture(t.white);
  ReleaseDefaultTexture(t.dummy);
  ReleaseTextureList();
  // The textures are gone, so the cached bindings must not keep pointing at them.
  for (tagITEXINFO*& bound : g_DeviceState.boundTexture) {
    bound = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// State record

uint32_t DeviceBlendPairChanges() { return g_blendPairChanges; }

void GetDeviceState(tagDEVICESTATE* out) {
  if (out != nullptr) {
    *out = g_DeviceState;
  }
}

// Makes the device match the wanted record, field by field, and returns the number of changes
// counted, also added to stateChanges. Equal fields cost no GL call. Only the fields compared
// below take effect; others, such as blendEquation or lighting, are ignored. Null gives 0, though
// the quad run has ended by then. The usual pattern is to take a copy with GetDeviceState, edit it
// and pass it back, as LoadDeviceSettings does.
int SetDeviceState(const tagDEVICESTATE* desired) {
  EndQuadRun();
  if (desired == nullptr) {
    return 0;
  }
  tagDEVICESTATE& s = g_DeviceState;
  const tagDEVICESTATE& d = *desired;
  int changes = 0;

  if (d.renderMode != s.renderMode) {
    s.renderMode = d.renderMode;
    ++changes;
  }
  if (d.blendMode != s.blendMode) {
    s.blendMode = d.blendMode;
    ++changes;
    SetBlendGL(d.blendMode);
  }
  if (d.depthWrite != s.depthWrite) {
    s.depthWrite = d.depthWrite;
    ++changes;
    g_GL.glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
  }
  if (d.depthTest != s.depthTest) {
    s.depthTest = d.depthTest;
    ++changes;
    if (d.depthTest) {
      g_GL.glEnable(GL_DEPTH_TEST);
    } else {
      g_GL.glDisable(GL_DEPTH_TEST);
    }
  }
  if (d.depthFunc != s.depthFunc) {
    s.depthFunc = d.depthFunc;
    ++changes;
    g_GL.glDepthFunc(static_cast<GLenum>(d.depthFunc));
  }
  // GL takes function and reference in one call, so both are sent and two changes are counted even
  // if only one differs. The reference is stored as 0 to 255 and scaled for GL: 128 becomes about
  // 0.502.
  if (d.alphaRef != s.alphaRef || d.alphaFunc != s.alphaFunc) {
    s.alphaRef = d.alphaRef;
    s.alphaFunc = d.alphaFunc;
    changes += 2;
    if (s.alphaTestAllowed) {
      g_GL.glAlphaFunc(static_cast<GLenum>(d.alphaFunc), static_cast<float>(d.alphaRef) / 255.0f);
    }
  }
  if (d.alphaTestEnable != s.alphaTestEnable) {
    s.alphaTestEnable = d.alphaTestEnable;
    ++changes;
    // While the alpha test is not allowed only the record changes. SetAlphaTestAllowed sends the
    // recorded function when it enables the test.
    if (s.alphaTestAllowed) {
      if (d.alphaTestEnable) {
        g_GL.glEnable(GL_ALPHA_TEST);
      } else {
        g_GL.glDisable(GL_ALPHA_TEST);
      }
    }
  }
  if (d.faceCulling != s.faceCulling) {
    s.faceCulling = d.faceCulling;
    ++changes;
    CullingGL(d.faceCulling);
  }
  // This field and the next ones, up to cachedWord, are only recorded; no GL call is made for them
  // here.
  if (d.texturing != s.texturing) {
    s.texturing = d.texturing;
    ++changes;
  }
  if (d.forceTextures != s.forceTextures) {
    s.forceTextures = d.forceTextures;
    ++changes;
  }
  if (d.wrapS != s.wrapS) {
    s.wrapS = d.wrapS;
    ++changes;
  }
  if (d.wrapT != s.wrapT) {
    s.wrapT = d.wrapT;
    ++changes;
  }
  if (d.cachedWord != s.cachedWord) {
    s.cachedWord = d.cachedWord;
    ++changes;
  }
  if (d.wireframe != s.wireframe) {
    s.wireframe = d.wireframe;
    ++changes;
    g_GL.glPolygonMode(GL_FRONT_AND_BACK, d.wireframe ? GL_LINE : GL_FILL);
  }
  s.stateChanges += changes;
  return changes;
}

// ---------------------------------------------------------------------------------------------
// State operations

int SetFaceCulling(int mode) {
  EndQuadRun();
  if (mode < 1 || mode > 3) {
    return 0;
  }
  tagDEVICESTATE& s = g_DeviceState;
  if (mode == s.faceCulling) {
    return 1;
  }
  s.faceCulling = mode;
  CullingGL(mode);
  ++s.stateChanges;
  return 1;
}

// Changes GL without touching the recorded faceCulling, for a temporary override. SetDeviceState
// cannot see the difference, so the caller restores culling by calling this again with the
// recorded value.
void ApplyFaceCulling(int value) {
  EndQuadRun();
  CullingGL(value);
  ++g_DeviceState.stateChanges;
}

// Sends the stored fog range and colour to GL, or turns fog off. The clear colour follows, so that
// the empty background matches fully fogged geometry; without fog it becomes opaque black.
// f.colour is kept, so fog can be turned on again unchanged. f.enabled is left to the caller.
void SetFog(int enabled) {
  DeviceFog& f = g_DeviceFog;
  if (enabled) {
    g_GL.glEnable(GL_FOG);
    g_GL.glFogi(GL_FOG_MODE, GL_LINEAR);
    g_GL.glHint(GL_FOG_HINT, GL_NICEST);
    g_GL.glFogf(GL_FOG_START, f.start);
    g_GL.glFogf(GL_FOG_END, f.end);
    g_GL.glFogfv(GL_FOG_COLOR, f.colour);
    std::memcpy(f.clearColour, f.colour, sizeof(f.clearColour));
  } else {
    g_GL.glDisable(GL_FOG);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(f.clearColour, black, sizeof(black));
  }
  ApplyClearColourGL();
}

// Sends the recorded mode again without comparing, for use after other code has changed GL
// blending directly.
void ApplyCachedBlend() { SetBlendGL(g_DeviceState.blendMode); }

// Restores depth test and depth writing from the record after direct GL changes. The depth
// function is not sent.
void ApplyCachedDepth() {
  EndQuadRun();
  const tagDEVICESTATE& s = g_DeviceState;
  if (s.depthTest) {
    g_GL.glEnable(GL_DEPTH_TEST);
  } else {
    g_GL.glDisable(GL_DEPTH_TEST);
  }
  g_GL.glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
}

void SetMultisampleEnabled(int enabled) {
  g_DeviceState.aa = enabled ? 1 : 0;
  if (enabled) {
    g_GL.glEnable(GL_MULTISAMPLE);
  } else {
    g_GL.glDisable(GL_MULTISAMPLE);
  }
}

// Clears colour and depth of the current target. GL limits the clear to the scissor rectangle and
// skips depth while depth writing is off, so both must be set suitably beforehand.
void ClearBuffers() {
  EndQuadRun();
  ApplyClearColourGL();
  g_GL.glClearDepth(1.0);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Master switch over the alpha test. Disallowing it also clears alphaTestEnable, so allowing it
// again does not bring the test back until SetDeviceState enables it.
void SetAlphaTestAllowed(int allowed) {
  tagDEVICESTATE& s = g_DeviceState;
  s.alphaTestAllowed = allowed ? 1 : 0;
  if (!allowed) {
    s.alphaTestEnable = 0;
    g_GL.glDisable(GL_ALPHA_TEST);
    return;
  }
  if (s.alphaTestEnable) {
    g_GL.glEnable(GL_ALPHA_TEST);
    g_GL.glAlphaFunc(static_cast<GLenum>(s.alphaFunc), static_cast<float>(s.alphaRef) / 255.0f);
  } else {
    g_GL.glDisable(GL_ALPHA_TEST);
  }
}

// Sends only the recorded on or off state; the argument is not used and the function and reference
// stay as GL has them.
void ApplyAlphaTestState(int) {
  const tagDEVICESTATE& s = g_DeviceState;
  if (!s.alphaTestAllowed) {
    return;
  }
  if (s.alphaTestEnable) {
    g_GL.glEnable(GL_ALPHA_TEST);
  } else {
    g_GL.glDisable(GL_ALPHA_TEST);
  }
}

// Goes straight to GL and leaves the recorded function and reference alone, so SetDeviceState
// still compares against the old pair.
void SetAlphaFunc(int func, int reference) {
  if (g_DeviceState.alphaTestAllowed) {
    g_GL.glAlphaFunc(static_cast<GLenum>(func), static_cast<float>(reference) / 255.0f);
  }
}

// The value is recorded even when GL has no such entry point. 0 adds and 1 subtracts the source
// from the destination; other values leave the GL equation as it was.
void SetBlendEquation(int equation) {
  g_DeviceState.blendEquation = equation;
  if (g_GL.glBlendEquationEXT == nullptr) {
    return;
  }
  if (equation == 0) {
    g_GL.glBlendEquationEXT(GL_FUNC_ADD);
  }
  if (equation == 1) {
    g_GL.glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT);
  }
}

// -1 is reserved for switching the offset off. Other values are negated, so a positive bias pulls
// polygons towards the viewer under the usual depth range: 4 gives an offset of -4 units.
void SetDepthBias(int units) {
  if (units == -1) {
    g_GL.glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  g_GL.glPolygonOffset(0.0f, static_cast<float>(-units));
  g_GL.glEnable(GL_POLYGON_OFFSET_FILL);
}

void SetPolygonOffset(float factor, float units) {
  g_GL.glPolygonOffset(factor, units);
  g_GL.glEnable(GL_POLYGON_OFFSET_FILL);
}

void SetSwapInterval(int interval) {
  if (g_DeviceDetection.swapControl) {
    OsGLSetSwapInterval(interval);
  }
}

int IsFullScreen() { return g_RenderApp.fullScreen; }

// The screen transform gets half the size, with the height negated because GL's y axis points up
// while screen rows run down. For 1280 by 720 at the origin it receives 640, -360, 0 and 0.
void SetViewport(int x, int y, int width, int height) {
  g_GL.glViewport(x, y, width, height);
  // The screen mapping of the projection helpers follows the viewport.
  SetScreenTransform(static_cast<float>(width) * 0.5f, -static_cast<float>(height) * 0.5f,
                     static_cast<float>(x), static_cast<float>(y));
}

void SetScissor(int x, int y, int width, int height) { g_GL.glScissor(x, y, width, height); }

void SetDeviceScalar(float value) { g_deviceScalar = value; }

// All three outputs get the same value; null ones are skipped.
void GetDeviceScalar3(float* a, float* b, float* c) {
  if (a) {
    *a = g_deviceScalar;
  }
  if (b) {
    *b = g_deviceScalar;
  }
  if (c) {
    *c = g_deviceScalar;
  }
}

void GetScreenSize(int* width, int* height) {
  if (width) {
    *width = g_RenderApp.windowWidth;
  }
  if (height) {
    *height = g_RenderApp.windowHeight;
  }
}

// ---------------------------------------------------------------------------------------------
// Matrices

void SetWorldMatrix(const float* m) {
  EndQuadRun();
  const tagDEVICESTATE& s = g_DeviceState;
  if (s.instancing && (s.shaderUsage & 1) != 0 && ShaderLibrary().VertexProgramBound()) {
    DeviceMatrices& d = g_DeviceMatrices;
    CopyMatrix(d.world, m);
    Combine(d.world, d.view, d.worldView);
    // Rows 0 to 3 go to texture units 2 to 5 as current attributes. The GL modelview matrix is not
    // loaded and the shader library is not notified on this path, so the bound program has to take
    // the world matrix from these coordinates.
    for (int row = 0; row < 4; ++row) {
      g_GL.glMultiTexCoord4f(GL_TEXTURE2 + row, m[row * 4 + 0], m[row * 4 + 1], m[row * 4 + 2],
                             m[row * 4 + 3]);
    }
    return;
  }
  SetWorldMatrixDirect(m);
}

// Always loads the GL modelview and notifies the shader library. Code that relies on the
// fixed-function matrix must use this rather than SetWorldMatrix.
void SetWorldMatrixDirect(const float* m) {
  EndQuadRun();
  DeviceMatrices& d = g_DeviceMatrices;
  CopyMatrix(d.world, m);
  Combine(d.world, d.view, d.worldView);
  LoadModelview(d.worldView);
  ShaderLibrary().WorldMatricesChanged();
  ++g_DeviceState.worldChanges;
}

// The view takes part in both products, so worldView and viewProj are rebuilt before the shader
// library is told. It must see finished matrices.
void SetViewMatrix(const float* m) {
  EndQuadRun();
  DeviceMatrices& d = g_DeviceMatrices;
  CopyMatrix(d.view, m);
  Combine(d.world, d.view, d.worldView);
  Combine(d.view, d.projection, d.viewProj);
  LoadProjection(d.projection);
  LoadModelview(d.worldView);
  ShaderLibrary().CameraMatricesChanged();
  ++g_DeviceState.viewChanges;
}

// worldView does not depend on the projection, so only viewProj is rebuilt.
void SetProjectionMatrix(const float* m) {
  EndQuadRun();
  DeviceMatrices& d = g_DeviceMatrices;
  CopyMatrix(d.projection, m);
  Combine(d.view, d.projection, d.viewProj);
  LoadProjection(d.projection);
  ShaderLibrary().CameraMatricesChanged();
  ++g_DeviceState.projChanges;
}

// Sets up drawing in window pixels, x from 0 to the window width and y from 0 to its height. It
// uses the direct world setter so that the modelview is really loaded. The previous matrices are
// not saved; the caller sets them again for 3D drawing.
void Set2DMatrices(float zNear, float zFar) {
  PMatrix m;
  MatrixSetIdentity(m);
  SetWorldMatrixDirect(m.m);
  SetViewMatrix(m.m);
  MatrixOrtho(m, 0.0f, static_cast<float>(g_RenderApp.windowWidth), 0.0f,
              static_cast<float>(g_RenderApp.windowHeight), zNear, zFar);
  SetProjectionMatrix(m.m);
}

// Avoids ending a quad run and reloading matrices when the 2D set-up is already in place. Returns
// true when it had to set them.
bool Set2DMatricesIfChanged(float zNear, float zFar) {
  const DeviceMatrices& d = g_DeviceMatrices;
  PMatrix m;
  MatrixSetIdentity(m);
  // The comparison is by bytes, so a matrix that is equal in value but holds a negative zero
  // counts as different. That costs only a repeated set-up.
  const bool identities =
      std::memcmp(d.world.m, m.m, sizeof m.m) == 0 && std::memcmp(d.view.m, m.m, sizeof m.m) == 0;
  MatrixOrtho(m, 0.0f, static_cast<float>(g_RenderApp.windowWidth), 0.0f,
              static_cast<float>(g_RenderApp.windowHeight), zNear, zFar);
  if (identities && std::memcmp(d.projection.m, m.m, sizeof m.m) == 0) {
    return false;
  }
  Set2DMatrices(zNear, zFar);
  return true;
}

void SetSavedViewProj(const float* m) { CopyMatrix(g_DeviceMatrices.savedViewProj, m); }

void SetTextureMatrix(const float* m) { CopyMatrix(g_DeviceMatrices.texture, m); }

// An index other than 0 or 1 is ignored.
void SetAuxMatrix(int index, const float* m) {
  if (index == 0 || index == 1) {
    CopyMatrix(g_DeviceMatrices.aux[index], m);
  }
}

// Builds the matrix that projects a texture from eye towards target: look-at first, then
// perspective, then the bias. The result goes only into the stored texture matrix, not to GL.
void SetTextureProjectorMatrix(const float* eye, const float* target, const float* up, float roll,
                               float fov, float aspect, float zNear, float zFar, float scale) {
  PMatrix lookAt, perspective, bias, combined;
  MatrixLookAt(lookAt, PVec3{eye[0], eye[1], eye[2]}, PVec3{target[0], target[1], target[2]},
               PVec3{up[0], up[1], up[2]}, roll);
  MatrixPerspective(perspective, zNear, zFar, fov, aspect);
  MatrixSetIdentity(bias);
  // Maps clip coordinates from -1..1 to texture coordinates. With scale 1, x becomes 0.5x + 0.5
  // and covers 0..1; with scale 2 it becomes 0.25x + 0.5 and covers 0.25..0.75. The offset sits in
  // elements 12 to 14 because vectors are rows. scale must not be zero.
  bias.m[0] = bias.m[5] = bias.m[10] = 0.5f / scale;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
  Combine(lookAt, perspective, combined);
  Combine(combined, bias, g_DeviceMatrices.texture);
}

// ---------------------------------------------------------------------------------------------
// Settings

int LoadDeviceSettings() {
  tagDEVICESTATE copy;
  GetDeviceState(&copy);
  copy.wireframe = RenderShell().SettingsGetInt("Engine", "Wireframe", 0);
  copy.texturing = RenderShell().SettingsGetInt("Engine", "Texture", 1);
  SetDeviceState(&copy);
  char text[256];
  if (RenderShell().SettingsGetString("Engine", "Fog", "", text, sizeof(text))) {
    DeviceFog& f = g_DeviceFog;
    int enabled = f.enabled;
    // Seeded with the current colour, because sscanf stops at the first field it cannot read and
    // leaves the rest. "1 0.1 0.9" changes the switch, start and end but keeps density and colour.
    int rgba[4];
    for (int i = 0; i < 4; ++i) {
      rgba[i] = static_cast<int>(f.colour[i] * 255.0f);
    }
    // Distances and density that are not all finite are refused: the fog keeps its own.
    float range[3] = {f.start, f.end, f.density};
    std::sscanf(text, "%d %f %f %f %d %d %d %d", &enabled, &range[0], &range[1], &range[2],
                &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    // The three values are taken or refused together; the switch and the colour are applied either
    // way.
    if (FiniteOrRefused("settings", "Engine Fog", range, 3)) {
      f.start = range[0];
      f.end = range[1];
      f.density = range[2];
    }
    f.enabled = enabled;
    for (int i = 0; i < 4; ++i) {
      f.colour[i] = static_cast<float>(rgba[i]) / 255.0f;
    }
    SetFog(f.enabled);
  }
  SetScreenFrameToWindow();
  return 1;
}

// Writes the entries that LoadDeviceSettings reads, with the fog fields in the same order as its
// sscanf. Colours are cut to whole numbers, so 0.75 is saved as 191. The start-up fog gives "1
// 0.0030 1.0000 1.0000 191 216 255 255".
void SaveDeviceSettings() {
  const tagDEVICESTATE& s = g_DeviceState;
  RenderShell().SettingsSetValue("Engine", "Wireframe", s.wireframe ? "1" : "0");
  RenderShell().SettingsSetValue("Engine", "Texture", s.texturing ? "1" : "0");
  const DeviceFog& f = g_DeviceFog;
  char text[256];
  std::snprintf(text, sizeof(text), "%d %.4f %.4f %.4f %d %d %d %d", f.enabled, f.start, f.end,
                f.density, static_cast<int>(f.colour[0] * 255.0f),
                static_cast<int>(f.colour[1] * 255.0f), static_cast<int>(f.colour[2] * 255.0f),
                static_cast<int>(f.colour[3] * 255.0f));
  RenderShell().SettingsSetValue("Engine", "Fog", text);
}

// ---------------------------------------------------------------------------------------------
// Presets

void SetDefaultRenderState(tagDEVICESTATE* state) {
  state->renderMode = 1;
  state->blendMode = 1;
  state->depthWrite = 1;
  state->cachedWord = 0;
  state->faceCulling = GL_CCW;
  state->wrapS = GL_REPEAT;
  state->wrapT = GL_REPEAT;
  SetDeviceState(state);
}

// Blend mode 2 adds the source, weighted by its alpha, to what is already there. Depth writing is
// off so that overlapping surfaces do not hide one another, and culling is off so that both sides
// show.
void SetAdditiveRenderState(tagDEVICESTATE* state) {
  state->depthWrite = 0;
  state->faceCulling = 0;
  state->renderMode = 3;
  state->blendMode = 2;
  state->cachedWord = 0;
  state->wrapS = GL_REPEAT;
  state->wrapT = GL_REPEAT;
  SetDeviceState(state);
}

// Blend mode 0 switches blending off. Depth writing and culling are set explicitly because an
// additive pass with the same record would have left both off.
void SetOpaqueRenderState(tagDEVICESTATE* state) {
  state->blendMode = 0;
  state->renderMode = 5;
  state->depthWrite = 1;
  state->faceCulling = GL_CCW;
  state->cachedWord = 0;
  state->wrapS = GL_REPEAT;
  state->wrapT = GL_REPEAT;
  SetDeviceState(state);
}
