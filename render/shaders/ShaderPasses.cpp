/*
 * Draws the full-screen passes of three shader classes: a bloom, a separable shadow blur and a
 * screen blur. Each class loads its programs through LoadPass, and its Apply draws window-sized
 * quads with them inside a PassFrame, which sets up the 2D state and puts the former state back
 * when it goes out of scope. Bloom and shadow hold two half-size targets each and blur the picture
 * from one into the other. The screen blur holds none and reads the first target of the bloom it
 * points to, so that bloom has to have drawn before it.
 */
#include "render/shaders/ShaderPasses.h"

#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureList.h"
#include "render/device/VertexBuffer.h"
#include "render/shaders/CShaderMaster.h"

namespace {

int RenderWidth() { return g_RenderApp.windowWidth; }
int RenderHeight() { return g_RenderApp.windowHeight; }

// Only the added bit's defines are built here, after the shader's own m_defines. A bit of 0 adds
// nothing and loads the base program. GetParameters works on the record LoadProgram was given, so
// it comes last.
void LoadPass(CShader* shader, tagSHADERPROGRAM* record, uint32_t bit) {
  const uint32_t word = shader->m_word | bit;
  const std::string defines =
      std::string(shader->m_defines) + (bit != 0 ? BuildShaderDefines(bit) : "");
  g_ShaderMaster.LoadProgram(shader, record, word, shader->m_name, defines.c_str(), true);
  shader->GetParameters(record);
}

void CreateTargets(tagITEXINFO** targets, const char* first, const char* second) {
  // Integer halving drops an odd pixel: a window 1365 pixels wide gives a target 682 wide. The
  // size is taken once, at Load, so a new window size reaches the targets only through Unload and
  // Load.
  const int w = RenderWidth() / 2;
  const int h = RenderHeight() / 2;
  const int format = g_RenderApp.rtFormatMain != 0 ? g_RenderApp.rtFormatMain : GL_BGRA;
  targets[0] = CreateRenderTarget(format, w, h, kTextureKeyRenderTarget, first);
  targets[1] = CreateRenderTarget(format, w, h, kTextureKeyRenderTarget, second);
}

// The bloom's and shadow's destructors run this again on records an earlier Unload has been
// through, so DestroyShaderProgram has to accept a record it has already destroyed.
void DestroyPasses(tagSHADERPROGRAM* records, int count) {
  for (int i = 0; i < count; ++i) {
    DestroyShaderProgram(&records[i]);
  }
}

void ReleaseTargets(tagITEXINFO** targets) {
  for (int i = 0; i < 2; ++i) {
    if (targets[i] != nullptr) {
      DestroyRenderTarget(targets[i]);
      // The cleared pointer keeps a second Unload from releasing the target twice, and lets
      // CShaderBlur see null in place of a released record.
      targets[i] = nullptr;
    }
  }
}

// Programs of the passes bind outside the binding stacks.
void BindPass(const CShader* owner, const tagSHADERPROGRAM& r) {
  g_ShaderMaster.BindRecord(&r, owner);
}

void UnbindPass(const tagSHADERPROGRAM& r) { g_ShaderMaster.UnbindRecord(&r); }

// The state the passes draw in, and its restoration.
struct PassFrame {
  // Stays as read for the destructor, while work takes the changes made here and in
  // OpaquePassFrame.
  tagDEVICESTATE saved;
  tagDEVICESTATE work;

  PassFrame() {
    GetDeviceState(&saved);
    GetDeviceState(&work);
    work.wrapS = GL_CLAMP_TO_EDGE;
    work.wrapT = GL_CLAMP_TO_EDGE;
    SetDeviceState(&work);
    Set2DMatrices(-1.0f, 1.0f);
    BindBufferCached(GL_ARRAY_BUFFER, 0);
    SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
    g_GL.glDepthMask(GL_FALSE);
    g_GL.glDisable(GL_DEPTH_TEST);
    g_GL.glDisable(GL_CULL_FACE);
    g_GL.glDisable(GL_ALPHA_TEST);
    SetLightingEnabled(0);
  }

  // Depth and culling are put back one by one because the constructor changed them outside the
  // device state record. Viewport and scissor go to the window size whatever they were before, so
  // a caller drawing into a smaller target has to set them again.
  ~PassFrame() {
    g_GL.glDepthMask(saved.depthWrite ? GL_TRUE : GL_FALSE);
    if (saved.depthTest) {
      g_GL.glEnable(GL_DEPTH_TEST);
    }
    ApplyFaceCulling(saved.faceCulling);
    g_GL.glEnable(GL_ALPHA_TEST);
    RestoreLighting();
    SetViewport(0, 0, RenderWidth(), RenderHeight());
    SetScissor(0, 0, RenderWidth(), RenderHeight());
    SetDeviceState(&saved);
  }
};

// The passes' frame with blending off: the draws replace every channel, alpha included.
struct OpaquePassFrame : PassFrame {
  // The base constructor has already run, so work holds the clamped wrap modes and only blending
  // changes. The base destructor brings blending back through saved.
  OpaquePassFrame() {
    work.blendMode = 0;
    SetDeviceState(&work);
  }
};

// The quad is measured in window pixels even when a smaller target is bound; the viewport set by
// IntoTarget does the scaling. While u runs from 0 to u1, v runs from v0 to 0, which is why the
// bloom's combine hands its vertical scale in as v0.
void FullScreen(float u1 = 1.0f, float v0 = 1.0f) {
  DrawQuad2D(0.0f, 0.0f, 0.1f, static_cast<float>(RenderWidth()),
             static_cast<float>(RenderHeight()), 0.0f, v0, u1, 0.0f, 0xFFFFFFFFu);
}

void IntoTarget(tagITEXINFO* target) {
  PushRenderTarget(target);
  // The zeroed info makes a null target, or one without a size, fall back to the window size.
  tagITEXINFO info{};
  if (target != nullptr) {
    CopyTextureInfo(target, &info);
  }
  const int w = info.width > 0 ? info.width : RenderWidth();
  const int h = info.height > 0 ? info.height : RenderHeight();
  SetViewport(0, 0, w, h);
  SetScissor(0, 0, w, h);
}

void OutOfTarget(tagITEXINFO* target) {
  PopRenderTarget(target);
  // The viewport returns to the window size, not to that of a target pushed earlier, so nesting
  // inside a smaller target needs the viewport set again.
  SetViewport(0, 0, RenderWidth(), RenderHeight());
  SetScissor(0, 0, RenderWidth(), RenderHeight());
}

// Callers divide by this, so a missing or empty target counts as 1 and the texel step stays
// finite.
float TargetWidth(const tagITEXINFO* t) { return t != nullptr && t->width > 0 ? t->width : 1.0f; }
float TargetHeight(const tagITEXINFO* t) {
  return t != nullptr && t->height > 0 ? t->height : 1.0f;
}

// The two blur draws: horizontally from the first target into the second, then vertically back.
void SeparableBlur(const CShader* owner, const tagSHADERPROGRAM& blur, float sigma, bool loaded,
                   tagITEXINFO* source, tagITEXINFO* first, tagITEXINFO* second,
                   tagITEXINFO* back) {
  float table[kGaussianSamples][4];
  BindPass(owner, blur);
  IntoTarget(second);
  if (loaded) {
    // The step is one texel of the target being written: at a width of 640, du is 0.0015625 and
    // the nearest pair is read 1.5 texels, about 0.00234, to each side.
    BuildGaussianSamples(sigma, 1.0f / TargetWidth(second), 0.0f, table);
    SetShaderVectorArray(blur.params[SP_BlurSampleInfo], kGaussianSamples, &table[0][0]);
  }
  BindTexture(0, source != nullptr ? source : first);
  FullScreen();
  OutOfTarget(second);
  // back may be the texture the first draw read, as it is for the bloom: that draw is finished and
  // this one reads only second. back and second must differ.
  IntoTarget(back);
  if (loaded) {
    BuildGaussianSamples(sigma, 0.0f, 1.0f / TargetHeight(back), table);
    SetShaderVectorArray(blur.params[SP_BlurSampleInfo], kGaussianSamples, &table[0][0]);
  }
  BindTexture(0, second);
  FullScreen();
  OutOfTarget(back);
  UnbindPass(blur);
}

}  // namespace

void BuildGaussianSamples(float sigma, float du, float dv, float out[kGaussianSamples][4]) {
  // sigma must be above zero. norm is common to all weights and cancels in the final division, so
  // only the ratios given by the exponential matter.
  const float norm = std::sqrt(2.0f * 3.14159265f * sigma);
  auto w = [&](float x) { return std::exp(-(x * x) / (2.0f * sigma * sigma)) / norm; };
  for (int i = 0; i < kGaussianSamples; ++i) {
    out[i][0] = out[i][1] = out[i][2] = 0.0f;
    out[i][3] = 1.0f;
  }
  out[0][2] = w(0.0f);
  for (int k = 0; k < 7; ++k) {
    // Offsets of 1.5, 3.5 and so on to 13.5 steps fall midway between two texels, so fifteen reads
    // cover 29 texels. The weight goes by the pair's number k + 1 and not by its distance, so
    // sigma counts pairs, not texels.
    const float o = 2.0f * k + 1.5f;
    const float weight = w(static_cast<float>(k + 1));
    float* a = out[2 * k + 1];
    float* b = out[2 * k + 2];
    a[0] = o * du;
    a[1] = o * dv;
    a[2] = weight;
    b[0] = -o * du;
    b[1] = -o * dv;
    b[2] = weight;
  }
  float sum = 0.0f;
  for (int i = 0; i < kGaussianSamples; ++i) {
    sum += out[i][2];
  }
  // With sigma 2 the centre and the first pair stand at 1 to 0.8825 and the sum at about 5.012 on
  // that scale, so they end near 0.1995 and 0.176. A sum of 1 keeps the brightness of the picture.
  for (int i = 0; i < kGaussianSamples; ++i) {
    out[i][2] /= sum;
  }
}

// CShaderBloom

CShaderBloom::CShaderBloom(int context, uint32_t word, const char* name, const char* defines)
    : CShader(context, word, name, defines) {
  m_type = kShaderTypeBloom;
  Load();
}

// The render targets are the texture list's records: Unload (the library's shutdown) releases
// them. A bloom still holding them at static tear-down leaves them to the list, which may have
// freed them already.
CShaderBloom::~CShaderBloom() { DestroyPasses(m_passes, static_cast<int>(std::size(m_passes))); }

// The order of the records is the one Apply indexes: bright, blur, combine. Unload has to come
// before a second Load, because CreateTargets overwrites the target pointers without releasing
// them.
int CShaderBloom::Load() {
  m_loaded = 1;
  LoadPass(this, &m_passes[0], SHADERF_SFXPASS1);
  LoadPass(this, &m_passes[1], SHADERF_SFXPASS2);
  LoadPass(this, &m_passes[2], SHADERF_SFXPASS3);
  CreateTargets(m_targets, "CShaderBloom_1", "CShaderBloom_2");
  return m_loaded;
}

void CShaderBloom::Unload() {
  DestroyPasses(m_passes, static_cast<int>(std::size(m_passes)));
  ReleaseTargets(m_targets);
  m_loaded = 0;
}

void CShaderBloom::ResetPasses() {
  m_subPassCount = 0;
  m_subPass = 0;
}

void CShaderBloom::SampleTable(float du, float dv, float out[kGaussianSamples][4]) const {
  if (!m_loaded) {
    for (int i = 0; i < kGaussianSamples; ++i) {
      out[i][0] = out[i][1] = out[i][2] = 0.0f;
      out[i][3] = 1.0f;
    }
    return;
  }
  BuildGaussianSamples(m_sigma, du, dv, out);
}

void CShaderBloom::Apply() {
  // Later passes return before PassFrame is built, so they leave the device state alone.
  if (!m_loaded || m_pass != 0) {
    return;
  }
  PassFrame frame;
  // Read twice, by the bright pass and by the combine; the draws in between write only to
  // m_targets.
  tagITEXINFO* source = g_DeviceState.shaderUsage == 2 ? GetMainRenderTarget() : GetFrameTexture(1);
  m_source = source;
  // Bright pass.
  BindPass(this, m_passes[0]);
  SetShaderFloat(m_passes[0].params[SP_fBloomThreshold], m_bloomThreshold);
  IntoTarget(m_targets[0]);
  BindTexture(0, source);
  FullScreen();
  OutOfTarget(m_targets[0]);
  UnbindPass(m_passes[0]);
  // Blur at half resolution.
  SeparableBlur(this, m_passes[1], m_sigma, true, m_targets[0], m_targets[0], m_targets[1],
                m_targets[0]);
  // Combine: the untouched source on unit 0, the blurred bloom on unit 1.
  BindPass(this, m_passes[2]);
  const tagSHADERPROGRAM& c = m_passes[2];
  SetShaderFloat(c.params[SP_fBaseIntensity], m_baseIntensity);
  SetShaderFloat(c.params[SP_fBaseSaturation], m_baseSaturation);
  SetShaderFloat(c.params[SP_fBloomIntensity], m_bloomIntensity);
  SetShaderFloat(c.params[SP_fBloomSaturation], m_bloomSaturation);
  // The combine pushes no target: it draws into whatever was bound when Apply was called.
  SetViewport(0, 0, RenderWidth(), RenderHeight());
  BindTexture(0, source);
  BindTexture(1, m_targets[0]);
  // The picture may fill only part of its texture, so the quad's coordinates stop at the scale; a
  // scale of zero or less counts as 1.
  const float u = source != nullptr && source->scaleU > 0.0f ? source->scaleU : 1.0f;
  const float v = source != nullptr && source->scaleV > 0.0f ? source->scaleV : 1.0f;
  FullScreen(u, v);
  BindTexture(1, nullptr);
  UnbindPass(m_passes[2]);
  // A blurred copy of the combined frame for the blur pass.
  if (g_DeviceState.blur != 0) {
    // Fetched anew because source may have been the main render target. The first target is free
    // to be overwritten once the combine has read it, and it ends up with the copy
    // CShaderBlur::Apply binds on unit 1.
    tagITEXINFO* frameTexture = GetFrameTexture(1);
    IntoTarget(m_targets[0]);
    BindTexture(0, frameTexture);
    FullScreen();
    OutOfTarget(m_targets[0]);
    SeparableBlur(this, m_passes[1], m_sigma, true, m_targets[0], m_targets[0], m_targets[1],
                  m_targets[0]);
  }
}

// CShaderShadow

CShaderShadow::CShaderShadow(int context, uint32_t word, const char* name, const char* defines)
    : CShader(context, word, name, defines) {
  m_type = kShaderTypeShadow;
  Load();
}

// As the bloom's: the render targets are left to the texture list.
CShaderShadow::~CShaderShadow() { DestroyPasses(m_passes, static_cast<int>(std::size(m_passes))); }

int CShaderShadow::Load() {
  m_loaded = 1;
  LoadPass(this, &m_passes[0], SHADERF_SFXPASS1);
  LoadPass(this, &m_passes[1], SHADERF_SFXPASS2);
  CreateTargets(m_targets, "CShaderShadow_1", "CShaderShadow_2");
  // Loading clears the source, so it has to be set between Load and Apply.
  m_source = nullptr;
  return m_loaded;
}

void CShaderShadow::Unload() {
  DestroyPasses(m_passes, static_cast<int>(std::size(m_passes)));
  ReleaseTargets(m_targets);
  m_loaded = 0;
}

void CShaderShadow::ResetPasses() {
  m_subPassCount = 0;
  m_subPass = 0;
}

void CShaderShadow::Apply() {
  if (!m_loaded || m_pass != 0) {
    return;
  }
  PassFrame frame;
  float table[kGaussianSamples][4];
  // The program stays bound for both draws and only its table changes. The finished blur lies in
  // the second target, not in the first as with the bloom.
  BindPass(this, m_passes[0]);
  IntoTarget(m_targets[0]);
  BuildGaussianSamples(m_sigma, 1.0f / TargetWidth(m_targets[0]), 0.0f, table);
  SetShaderVectorArray(m_passes[0].params[SP_BlurSampleInfo], kGaussianSamples, &table[0][0]);
  BindTexture(0, m_source);
  FullScreen();
  OutOfTarget(m_targets[0]);
  IntoTarget(m_targets[1]);
  BuildGaussianSamples(m_sigma, 0.0f, 1.0f / TargetHeight(m_targets[1]), table);
  SetShaderVectorArray(m_passes[0].params[SP_BlurSampleInfo], kGaussianSamples, &table[0][0]);
  BindTexture(0, m_targets[0]);
  FullScreen();
  OutOfTarget(m_targets[1]);
  UnbindPass(m_passes[0]);
}

void CShaderShadow::BlurStep(tagITEXINFO* source, float du, float dv) {
  if (!m_loaded) {
    return;
  }
  // Target and viewport are the caller's. Leaving this scope sets the viewport to the window size,
  // so a caller with a smaller target sets its own again before the next step.
  OpaquePassFrame frame;
  float table[kGaussianSamples][4];
  BuildGaussianSamples(m_sigma, du, dv, table);
  BindPass(this, m_passes[0]);
  SetShaderVectorArray(m_passes[0].params[SP_BlurSampleInfo], kGaussianSamples, &table[0][0]);
  BindTexture(0, source);
  FullScreen();
  UnbindPass(m_passes[0]);
}

void CShaderShadow::Resample(tagITEXINFO* source, float offset) {
  if (!m_loaded) {
    return;
  }
  OpaquePassFrame frame;
  BindPass(this, m_passes[1]);
  BindTexture(0, source);
  // With a source 8 texels wide, a target 4 wide and an offset of 0.125, the first pixel reads u =
  // 0.25, the border of texels 1 and 2. The last reads u = 1, where the clamped wrap mode supplies
  // the edge texel.
  DrawQuad2D(0.0f, 0.0f, 0.1f, static_cast<float>(RenderWidth()),
             static_cast<float>(RenderHeight()), offset, 1.0f + offset, 1.0f + offset, offset,
             0xFFFFFFFFu);
  UnbindPass(m_passes[1]);
}

// CShaderBlur

CShaderBlur::CShaderBlur(int context, uint32_t word, const char* name, const char* defines)
    : CShader(context, word, name, defines) {
  m_type = kShaderTypeBlur;
  Load();
}

CShaderBlur::~CShaderBlur() { Unload(); }

int CShaderBlur::Load() {
  m_loaded = 1;
  // The program without an added bit is variant 0, so m_program indexes the records directly.
  LoadPass(this, &m_passes[0], 0);
  LoadPass(this, &m_passes[1], SHADERF_SFXPASS1);
  LoadPass(this, &m_passes[2], SHADERF_SFXPASS2);
  LoadPass(this, &m_passes[3], SHADERF_SFXPASS3);
  return m_loaded;
}

void CShaderBlur::Unload() {
  DestroyPasses(m_passes, static_cast<int>(std::size(m_passes)));
  m_loaded = 0;
}

void CShaderBlur::ResetPasses() {
  m_subPassCount = 0;
  m_subPass = 0;
}

void CShaderBlur::Apply() {
  if (!m_loaded || m_pass != 0 || m_program < 0 || m_program > 3) {
    return;
  }
  PassFrame frame;
  tagITEXINFO* source = GetFrameTexture(1);
  const tagSHADERPROGRAM& r = m_passes[m_program];
  BindPass(this, r);
  SetShaderVector(r.params[SP_vScreenCenter], m_screenCenter);
  SetShaderFloat(r.params[SP_fSampleDistance], m_sampleDistance);
  SetShaderFloat(r.params[SP_fSampleStrength], m_sampleStrength);
  // This parameter takes ten plain floats here, not the fifteen vectors of the Gaussian table.
  SetShaderFloatArray(r.params[SP_BlurSampleInfo], 10, m_samples);
  SetShaderVector(r.params[SP_vCtrlData], g_ShadingParams.ctrlData);
  BindTexture(0, source);
  // Null when no bloom is set or when it has been unloaded. The pointer is borrowed, so a bloom
  // that is set must still exist at this draw.
  BindTexture(1, m_bloom != nullptr ? m_bloom->m_targets[0] : nullptr);
  BindTexture(2, GetExtraRenderTarget1());
  BindTexture(3, g_DefaultTextures.noise);
  FullScreen();
  BindTexture(2, nullptr);
  BindTexture(3, nullptr);
  UnbindPass(r);
}
