#pragma once
#include <cstdint>

#include "platform/shader/ShaderRuntime.h"

struct tagITEXINFO;

// The named parameters of a program record, in table order.
enum ShaderParam : int {
  SP_mWorld = 0,
  SP_mView,
  SP_mWorldView,
  SP_mProjection,
  SP_mMain,
  SP_mPrevWorld,
  SP_mPrevView,
  SP_mPrevWorldView,
  SP_mPrevProjection,
  SP_mPrevMain,
  SP_mLightProjection,
  SP_mLightMain,
  SP_mTexture,
  SP_mBones,
  SP_mBonesInv,
  SP_mBonesElement0 = 15,     // "mBones[0]" .. "mBones[15]"
  SP_mBonesInvElement0 = 31,  // "mBonesInv[0]" .. "mBonesInv[15]"
  SP_vEyePos = 47,
  SP_vFogData,
  SP_vFocalData,
  SP_vCtrlData,
  SP_vFeatures,
  SP_BlendWeight,   // "I.BlendWeight"
  SP_BlendIndices,  // "I.BlendIndices"
  SP_Tangent,       // "I.Tangent"
  SP_FogColor,
  SP_GlobalAmbience,
  SP_MaterialAmbient,
  SP_MaterialDiffuse,
  SP_MaterialSpecular,
  SP_MaterialEmissive,
  SP_Unnamed61,
  SP_FresnelColor,
  SP_FresnelFuriness,
  SP_FresnelSheen,
  SP_Refraction,
  SP_LightCtrl,
  SP_LightInfo0 = 67,  // six per light: Position, Direction, Diffuse, Specular, Spot, Attenuation
  SP_SamplerDiffuse = 115,
  SP_SamplerLightmap,
  SP_SamplerDetail,
  SP_SamplerNormal,
  SP_SamplerSpecular,
  SP_SamplerEnv,
  SP_SamplerDepth,
  SP_fBaseIntensity,
  SP_fBaseSaturation,
  SP_fBloomIntensity,
  SP_fBloomSaturation,
  SP_fBloomThreshold,
  SP_BlurSampleInfo,
  SP_vScreenCenter,
  SP_fSampleDistance,
  SP_fSampleStrength,
  kShaderParamCount
};
static_assert(kShaderParamCount == 131);

constexpr int kShaderBones = 16;
constexpr int kShaderLights = 8;
enum : int {
  kLightInfoPosition,
  kLightInfoDirection,
  kLightInfoDiffuse,
  kLightInfoSpecular,
  kLightInfoSpot,
  kLightInfoAttenuation
};
inline int LightInfoParam(int light, int field) { return SP_LightInfo0 + light * 6 + field; }

// The name of a parameter index (null for index 61).
const char* ShaderParamName(int index);

// Program kinds of a record.
constexpr int kProgramVertex = 8;
constexpr int kProgramFragment = 9;

// One compiled program and the handles of its named parameters (0 when it lacks one).
struct tagSHADERPROGRAM {
  int kind = 0;  // 8 vertex, 9 fragment, 0 none
  int reserved = 0;
  CGprogram program = nullptr;
  CGprofile profile = CG_PROFILE_UNKNOWN;
  CGparameter params[kShaderParamCount] = {};
  uint32_t word = 0;  // the feature word the program was loaded for
};

// Shader types of CShaderMaster::CreateShader.
enum : int {
  kShaderTypePlain = 0,
  kShaderTypeVertexProgram = 1,
  kShaderTypePixelProgram = 2,
  kShaderTypeShadow = 3,
  kShaderTypeBloom = 4,
  kShaderTypePlaceholder = 5,
  kShaderTypeBlur = 6,
  kShaderTypeBW = 7,
  kShaderTypeFabric = 8,
  kShaderTypeToon = 9,
  kShaderTypeToon2 = 10,
  kShaderTypePipeline = 256,
  kShaderTypeMaterial = 0x10000,
};

constexpr int kShaderNameChars = 260;
constexpr int kShaderDefinesChars = 1032;

// A shader object: one or more programs with their parameter tables. The base class holds one
// record and loads nothing; subclasses load their programs in Load.
class CShader {
 public:
  CShader(int context, uint32_t word, const char* name, const char* defines);
  virtual ~CShader();
  CShader(const CShader&) = delete;
  CShader& operator=(const CShader&) = delete;

  virtual int Load();
  virtual void Release();
  virtual void Reload(int context);
  virtual void Unload();
  virtual void Bind();
  virtual void Unbind();
  virtual void ResetPasses();
  virtual void Apply();
  virtual void BeginSubPass();
  virtual void EndSubPass();
  virtual void GetParameters(tagSHADERPROGRAM* record);
  virtual void GetOwnParameters();
  virtual void GetNamedParameter(tagSHADERPROGRAM* record, CGparameter* handle, const char* name);
  virtual void GetOwnNamedParameter(CGparameter* handle, const char* name);
  virtual void DumpParameters(CGparameter parameter);

  void SetDefines(const char* defines);
  void SetName(const char* name);

  int m_loaded = 0;
  int m_type = kShaderTypePlain;
  uint32_t m_word = 0;
  int m_context = 0;
  int m_active = 0;
  tagSHADERPROGRAM m_program;
  int m_passCount = 1;
  int m_pass = 0;
  int m_subPassCount = 1;
  int m_subPass = 0;
  char m_name[kShaderNameChars] = {};
  char m_defines[kShaderDefinesChars] = {};
};

// A plain program holder with the base behaviour.
class CProgram : public CShader {
 public:
  using CShader::CShader;
};

// One vertex or fragment program (types 1, 2 and 0x10000).
class CShaderMaterial : public CShader {
 public:
  CShaderMaterial(int context, uint32_t word, const char* name, const char* defines);
  ~CShaderMaterial() override;
  int Load() override;
  void Unload() override;
};

// A vertex program ("<name>VS.vpo") and a pixel program ("<name>PS.fpo") bound together.
class CShaderPipeline : public CShader {
 public:
  CShaderPipeline(int context, uint32_t word, const char* name, const char* defines);
  ~CShaderPipeline() override;
  int Load() override;
  void Unload() override;
  void Bind() override;
  void Unbind() override;

  tagSHADERPROGRAM m_pixel;
};

// Effect placeholders that load nothing.
class CShaderPlaceholderEffect : public CShader {
 public:
  CShaderPlaceholderEffect(int context, uint32_t word, const char* name, const char* defines,
                           int type);
  int Load() override;
  void Unload() override;
  void Bind() override;
  void ResetPasses() override {}
  void Apply() override {}
};
class CShaderBW : public CShaderPlaceholderEffect {
 public:
  CShaderBW(int context, uint32_t word, const char* name, const char* defines)
      : CShaderPlaceholderEffect(context, word, name, defines, kShaderTypeBW) {}
};
class CShaderFabric : public CShaderPlaceholderEffect {
 public:
  CShaderFabric(int context, uint32_t word, const char* name, const char* defines)
      : CShaderPlaceholderEffect(context, word, name, defines, kShaderTypeFabric) {}
};
class CShaderToon : public CShaderPlaceholderEffect {
 public:
  CShaderToon(int context, uint32_t word, const char* name, const char* defines)
      : CShaderPlaceholderEffect(context, word, name, defines, kShaderTypeToon) {}
};
class CShaderToon2 : public CShaderPlaceholderEffect {
 public:
  CShaderToon2(int context, uint32_t word, const char* name, const char* defines)
      : CShaderPlaceholderEffect(context, word, name, defines, kShaderTypeToon2) {}
};

// Destroys the record's program and clears its handles.
void DestroyShaderProgram(tagSHADERPROGRAM* record);

// Parameter feeding: nothing in the fixed-function language mode; each value only when its
// handle is not 0.
void UploadMatrices(CShader* shader);
void BroadcastWorldMatrix();
void BroadcastViewMatrices();
void UploadMaterial(CShader* vertexShader);
void UploadMaterialDiffuse(CShader* shader, const float* colour);
void UploadLights(CShader* vertexShader, CShader* pixelShader);
void SetShaderVector(CGparameter handle, const float* vector);
void SetShaderFloat(CGparameter handle, float value);
void SetShaderFloatArray(CGparameter handle, int count, const float* values);
void SetShaderVector4(CGparameter handle, float x, float y, float z, float w);
void SetShaderVectorArray(CGparameter handle, int count, const float* vectors);
void SetShaderMatrix(CGparameter handle, const float* matrix);

// The light records the shader lighting reads: up to eight lights, the active count and the
// configured maximum (refreshed from the registered lights before each upload).
struct tagSHADERLIGHT {
  float position[4];
  float direction[4];
  float diffuse[4];
  float specular[4];
  float spot[4];
  float attenuation[4];
};
struct ShaderLightState {
  tagSHADERLIGHT lights[kShaderLights];
  int active = 0;
  int maximum = 5;
  // The shader wetness the material programs read (LightCtrl.y): 0 dry to 1 soaked.
  float wetness = 0.0f;
  // The slotted ambient lights' colour sum, added to the device's global ambient colour in the
  // ambient handed to the shaders (written when the light slots are brought up to date).
  float ambientLights[3] = {0.0f, 0.0f, 0.0f};
};
// The ambient colour the shaders and the fixed-function light model get: the device's global
// ambient colour plus the slotted ambient lights, the fourth value the global one's.
void GetShaderAmbient(float out[4]);
extern ShaderLightState g_ShaderLights;
// The shader wetness (see ShaderLightState), clamped to [0, 1]: wet materials draw darker with a
// stronger highlight. The day's rain sets it.
void SetShaderWetness(float wetness);
float GetShaderWetness();
// The source the light records are refreshed from (the registered lights); by default the
// device's directional light and its nearest point lights.
using ShaderLightSource = void (*)(ShaderLightState* state);
void SetShaderLightSource(ShaderLightSource source);

// The light-count bit for the lights in use, in both outputs (see CShaderMaster).
void GetLightFeatureBits(uint32_t* vertexBits, uint32_t* pixelBits);
