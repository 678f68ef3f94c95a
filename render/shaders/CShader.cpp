/*
 * Loads vertex and fragment programs through g_ShaderMaster and keeps, for each, a table of
 * parameter handles indexed by ShaderParam. A subclass constructor calls Load, which fills a
 * program record and then looks up a handle for each name in a shared table; Bind and Unbind pass
 * the records on to the master. Lookups depend on m_loaded and on the record's program, so both
 * must be set before the handles are fetched. Unload destroys the programs and clears the handles
 * with them, and Reload runs Unload and Load around a change of context. The placeholder effects
 * keep the same interface but load and bind nothing.
 */
#include "render/shaders/CShader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/CLogFile.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/shaders/CShaderMaster.h"

namespace {

// The 131 names, formatted once.
struct ParamNames {
  // A row holds 31 characters and the terminator; the longest name built here,
  // "LightInfo[7].Attenuation", takes 24.
  char text[kShaderParamCount][32] = {};
  ParamNames() {
    // Position in this list is the parameter index (0 to 14), so its order must follow the enum.
    static const char* const kFirst[] = {
        "mWorld",           "mView",      "mWorldView",     "mProjection",     "mMain",
        "mPrevWorld",       "mPrevView",  "mPrevWorldView", "mPrevProjection", "mPrevMain",
        "mLightProjection", "mLightMain", "mTexture",       "mBones",          "mBonesInv"};
    int i = 0;
    for (const char* n : kFirst) {
      std::snprintf(text[i++], sizeof text[0], "%s", n);
    }
    // Bone 3, for example, lands at index 15 + 3 = 18 and its inverse at 31 + 3 = 34.
    for (int b = 0; b < kShaderBones; ++b) {
      std::snprintf(text[SP_mBonesElement0 + b], sizeof text[0], "mBones[%d]", b);
      std::snprintf(text[SP_mBonesInvElement0 + b], sizeof text[0], "mBonesInv[%d]", b);
    }
    static const char* const kMiddle[] = {
        "vEyePos",           "vFogData",          "vFocalData",
        "vCtrlData",         "vFeatures",         "I.BlendWeight",
        "I.BlendIndices",    "I.Tangent",         "FogColor",
        "GlobalAmbience",    "Material.Ambient",  "Material.Diffuse",
        "Material.Specular", "Material.Emissive", "",
        "Fresnel.Color",     "Fresnel.Furiness",  "Fresnel.Sheen",
        "Refraction",        "LightCtrl"};
    // The 20 entries fill 47 to 66, ending just before the lights at 67. The entry for index 61
    // only holds the place, so that the names after it stay aligned.
    i = SP_vEyePos;
    for (const char* n : kMiddle) {
      std::snprintf(text[i++], sizeof text[0], "%s", n);
    }
    static const char* const kLight[] = {"Position", "Direction", "Diffuse",
                                         "Specular", "Spot",      "Attenuation"};
    // The field order must match the kLightInfo values: light 2's Specular is 67 + 2 * 6 + 3 = 82.
    for (int l = 0; l < kShaderLights; ++l) {
      for (int f = 0; f < 6; ++f) {
        std::snprintf(text[LightInfoParam(l, f)], sizeof text[0], "LightInfo[%d].%s", l, kLight[f]);
      }
    }
    static const char* const kLast[] = {
        "SamplerDiffuse",  "SamplerLightmap", "SamplerDetail",    "SamplerNormal",
        "SamplerSpecular", "SamplerEnv",      "SamplerDepth",     "fBaseIntensity",
        "fBaseSaturation", "fBloomIntensity", "fBloomSaturation", "fBloomThreshold",
        "BlurSampleInfo",  "vScreenCenter",   "fSampleDistance",  "fSampleStrength"};
    // These 16 names fill 115 to 130, the last index of the table.
    i = SP_SamplerDiffuse;
    for (const char* n : kLast) {
      std::snprintf(text[i++], sizeof text[0], "%s", n);
    }
  }
};

// Built on the first call and shared by all shaders afterwards.
const ParamNames& Names() {
  static const ParamNames names;
  return names;
}

// Cuts text that does not fit, always terminates it, and stores an empty string for null.
void CopyText(char* target, size_t size, const char* text) {
  std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

}  // namespace

const char* ShaderParamName(int index) {
  if (index < 0 || index >= kShaderParamCount || index == SP_Unnamed61) {
    return nullptr;
  }
  return Names().text[index];
}

// The handles belong to the program, so they are cleared along with it. Kind, profile and word
// stay as they were, and a second call finds no program and destroys nothing.
void DestroyShaderProgram(tagSHADERPROGRAM* record) {
  if (record->program != nullptr) {
    cgDestroyProgram(record->program);
  }
  record->program = nullptr;
  std::memset(record->params, 0, sizeof record->params);
}

// CShader

CShader::CShader(int context, uint32_t word, const char* name, const char* defines)
    : m_word(word), m_context(context) {
  SetName(name);
  SetDefines(defines);
}

// Destroys no program: a subclass that loads one has to release it in its own destructor.
CShader::~CShader() { m_loaded = 0; }

void CShader::SetDefines(const char* defines) { CopyText(m_defines, sizeof m_defines, defines); }
void CShader::SetName(const char* name) { CopyText(m_name, sizeof m_name, name); }

int CShader::Load() { return m_loaded; }
void CShader::Release() { Unload(); }

// Unload comes first so that the old program is gone before Load fills the record again. Both
// calls are virtual, so a subclass reloads its own programs.
void CShader::Reload(int context) {
  Unload();
  m_context = context;
  Load();
}

void CShader::Unload() { m_loaded = 0; }
void CShader::Bind() { g_ShaderMaster.BindProgram(this, &m_program); }
void CShader::Unbind() { g_ShaderMaster.UnbindProgram(m_program.kind); }

// Leaves m_passCount and m_pass alone; only the sub-passes start over.
void CShader::ResetPasses() {
  m_subPassCount = 1;
  m_subPass = 0;
}

void CShader::Apply() {}
void CShader::BeginSubPass() {}
void CShader::EndSubPass() {}

// Index 61 has no name to look up, so its handle is simply null.
void CShader::GetParameters(tagSHADERPROGRAM* record) {
  for (int i = 0; i < kShaderParamCount; ++i) {
    if (i == SP_Unnamed61) {
      record->params[i] = nullptr;
      continue;
    }
    GetNamedParameter(record, &record->params[i], Names().text[i]);
  }
}

void CShader::GetOwnParameters() { GetParameters(&m_program); }

// In a non-zero language mode the handle keeps its former value. Otherwise it becomes null unless
// the shader is loaded, the record has a program and Cg finds the name.
void CShader::GetNamedParameter(tagSHADERPROGRAM* record, CGparameter* handle, const char* name) {
  if (g_ShaderLanguageMode != 0) {
    return;
  }
  *handle = nullptr;
  if (m_loaded && record->program != nullptr) {
    *handle = cgGetNamedParameter(record->program, name);
  }
}

void CShader::GetOwnNamedParameter(CGparameter* handle, const char* name) {
  GetNamedParameter(&m_program, handle, name);
}

namespace {

// Structs and arrays are opened recursively until plain parameters remain, and only those are
// logged. Array elements go through DumpOne one at a time because the loop already visits their
// neighbours.
void DumpOne(CShader* shader, CGparameter p) {
  const CGtype type = cgGetParameterType(p);
  if (type == CG_STRUCT) {
    shader->DumpParameters(cgGetFirstStructParameter(p));
  } else if (type == CG_ARRAY) {
    const int size = cgGetArraySize(p, 0);
    for (int i = 0; i < size; ++i) {
      CGparameter element = cgGetArrayParameter(p, i);
      if (element != nullptr) {
        DumpOne(shader, element);
      }
    }
  } else {
    CLogFile::Printf(g_pLogFile, 3, "%s, type %s, semantic %s", cgGetParameterName(p),
                     cgGetTypeString(type), cgGetParameterSemantic(p));
  }
}

}  // namespace

// Walks from the given parameter through its following siblings; null logs nothing.
void CShader::DumpParameters(CGparameter parameter) {
  for (CGparameter p = parameter; p != nullptr; p = cgGetNextParameter(p)) {
    DumpOne(this, p);
  }
}

// CShaderMaterial

CShaderMaterial::CShaderMaterial(int context, uint32_t word, const char* name, const char* defines)
    : CShader(context, word, name, defines) {
  m_type = kShaderTypeMaterial;
  // The base constructor has already stored the name, defines and word that Load reads. A virtual
  // call in a constructor reaches this class's Load, not that of a class derived from it.
  Load();
}

CShaderMaterial::~CShaderMaterial() { DestroyShaderProgram(&m_program); }

// m_loaded must be set before the handles are fetched; after a failed load the same call sets them
// to null in language mode 0.
int CShaderMaterial::Load() {
  m_loaded = g_ShaderMaster.LoadProgram(this, &m_program, m_word, m_name, m_defines, true) ? 1 : 0;
  GetOwnParameters();
  return m_loaded;
}

void CShaderMaterial::Unload() {
  DestroyShaderProgram(&m_program);
  m_loaded = 0;
}

// CShaderPipeline

CShaderPipeline::CShaderPipeline(int context, uint32_t word, const char* name, const char* defines)
    : CShader(context, word, name, defines) {
  m_type = kShaderTypeBloom;  // the pipeline stores 4
  Load();
}

CShaderPipeline::~CShaderPipeline() {
  DestroyShaderProgram(&m_program);
  DestroyShaderProgram(&m_pixel);
}

int CShaderPipeline::Load() {
  // Set ahead of both loads, since GetNamedParameter gives null handles while it is 0.
  m_loaded = 1;
  // The suffix adds six characters: a name of 259 gives 265 plus the terminator, within the 268
  // here.
  char name[kShaderNameChars + 8];
  std::string defines;
  std::snprintf(name, sizeof name, "%sVS.vpo", m_name);
  // The shader's own defines come first, then those built for the stage. The sum can outgrow
  // m_defines, hence a string.
  defines = std::string(m_defines) + BuildShaderDefines(SHADERF_VS);
  g_ShaderMaster.LoadProgram(this, &m_program, SHADERF_VS, name, defines.c_str(), true);
  GetParameters(&m_program);
  std::snprintf(name, sizeof name, "%sPS.fpo", m_name);
  defines = std::string(m_defines) + BuildShaderDefines(SHADERF_PS);
  g_ShaderMaster.LoadProgram(this, &m_pixel, SHADERF_PS, name, defines.c_str(), true);
  GetParameters(&m_pixel);
  // Replaces the word given to the constructor, which plays no part in this load.
  m_word = SHADERF_VS;
  return m_loaded;
}

void CShaderPipeline::Unload() {
  DestroyShaderProgram(&m_program);
  DestroyShaderProgram(&m_pixel);
  m_loaded = 0;
}

void CShaderPipeline::Bind() {
  g_ShaderMaster.BindProgram(this, &m_program);
  g_ShaderMaster.BindProgram(this, &m_pixel);
}

// Uses the fixed kinds instead of the records' own, in the reverse of the bind order.
void CShaderPipeline::Unbind() {
  g_ShaderMaster.UnbindProgram(kProgramFragment);
  g_ShaderMaster.UnbindProgram(kProgramVertex);
}

// The placeholder effects

CShaderPlaceholderEffect::CShaderPlaceholderEffect(int context, uint32_t word, const char* name,
                                                   const char* defines, int type)
    : CShader(context, word, name, defines) {
  m_type = type;
}

// Reports the effect as not loaded: m_loaded starts at 0 and nothing in this class raises it.
int CShaderPlaceholderEffect::Load() {
  if (!m_loaded) {
    Unload();
  }
  return m_loaded;
}

void CShaderPlaceholderEffect::Unload() { m_loaded = 0; }

// Binds nothing: the effect has no passes to draw.
void CShaderPlaceholderEffect::Bind() {
  // The base starts with one pass, so the count has to be brought to zero here.
  m_passCount = 0;
  m_pass = 0;
}
