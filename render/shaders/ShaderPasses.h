#pragma once
#include "render/shaders/CShader.h"

struct tagITEXINFO;

constexpr int kGaussianSamples = 15;

// Fills the fifteen (x offset, y offset, weight, 1) samples of a separable Gaussian blur step
// (du, dv) in texture coordinates: pairs of texels read through bilinear filtering, the weights
// normalised to sum 1.
void BuildGaussianSamples(float sigma, float du, float dv, float out[kGaussianSamples][4]);

// Bright pass, separable Gaussian blur at half resolution and combine.
class CShaderBloom : public CShader {
 public:
  CShaderBloom(int context, uint32_t word, const char* name, const char* defines);
  ~CShaderBloom() override;
  int Load() override;
  void Unload() override;
  void Bind() override {}
  void Unbind() override {}
  void ResetPasses() override;
  void Apply() override;

  // The table for the blur record; all weights 0 while the shader is not loaded.
  void SampleTable(float du, float dv, float out[kGaussianSamples][4]) const;

  float m_sigma = 2.0f;
  float m_baseIntensity = 1.0f;
  float m_baseSaturation = 1.0f;
  float m_bloomIntensity = 1.0f;
  float m_bloomSaturation = 0.125f;
  float m_bloomThreshold = 0.95f;
  tagSHADERPROGRAM m_passes[3];  // bright, blur, combine
  tagITEXINFO* m_source = nullptr;
  tagITEXINFO* m_targets[2] = {nullptr, nullptr};
};

// A separable Gaussian blur of a source texture into two half-size targets. Its two draws
// also serve a caller's own targets: one blur step, and a half-size resample with the
// second program.
class CShaderShadow : public CShader {
 public:
  CShaderShadow(int context, uint32_t word, const char* name, const char* defines);
  ~CShaderShadow() override;
  int Load() override;
  void Unload() override;
  void Bind() override {}
  void Unbind() override {}
  void ResetPasses() override;
  void Apply() override;

  // One blur draw of source over the whole of the current target with the first program and
  // the Gaussian table for the step (du, dv), in the passes' 2D state. Nothing while not
  // loaded.
  void BlurStep(tagITEXINFO* source, float du, float dv);
  // Source drawn over the whole of the current target with the second program, its texture
  // coordinates moved by offset on both axes; into a half-size target with an offset of half
  // a target texel every pixel reads the bilinear average of one 2 x 2 block. Nothing while
  // not loaded.
  void Resample(tagITEXINFO* source, float offset);

  float m_sigma = 2.0f;
  tagITEXINFO* m_source = nullptr;
  tagITEXINFO* m_targets[2] = {nullptr, nullptr};
  tagSHADERPROGRAM m_passes[2];
};

// One full-screen blur pass with one of four program variants, reading the bloom's blurred
// frame.
class CShaderBlur : public CShader {
 public:
  CShaderBlur(int context, uint32_t word, const char* name, const char* defines);
  ~CShaderBlur() override;
  int Load() override;
  void Unload() override;
  void Bind() override {}
  void Unbind() override {}
  void ResetPasses() override;
  void Apply() override;

  float m_screenCenter[4] = {0.5f, 0.5f, 0.0f, 1.0f};
  float m_sampleDistance = 0.125f;
  float m_sampleStrength = 3.5f;
  float m_samples[10] = {-0.08f, -0.05f, -0.03f, -0.02f, -0.01f, 0.01f, 0.02f, 0.03f, 0.05f, 0.08f};
  int m_program = 0;  // 0 to 3: the blur setting minus one
  tagSHADERPROGRAM m_passes[4];
  // The bloom whose first target holds the blurred frame (the level's start-up bloom).
  CShaderBloom* m_bloom = nullptr;
};
