/*
 * Feeds matrices, material and lights from the device's global state to Cg program parameters, or
 * to OpenGL's fixed-function state when no shader takes them. UploadLights first asks the current
 * light source to fill g_ShaderLights; UploadMaterial and GetLightFeatureBits then work from what
 * that state holds, so lights should be refreshed before material colours that depend on them.
 * Null parameter handles are skipped throughout, which lets one routine serve programs that use
 * different subsets of the parameters. Parameter uploads stop when g_ShaderLanguageMode is not 0.
 */
#include <cstring>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"

ShaderLightState g_ShaderLights;

namespace {

// The device's directional light as the one light in use.
void DeviceLightSource(ShaderLightState* state) {
  const tagLIGHT& l = g_Lighting.defaultLight;
  tagSHADERLIGHT& r = state->lights[0];
  // Clears the fields that are not set below, and the fourth components that the shorter copies
  // leave out.
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.position, l.position, sizeof l.position);
  // The usual homogeneous form: w = 0 makes the position a direction, w = 1 a point in space.
  r.position[3] = l.type == kLightTypeDirectional ? 0.0f : 1.0f;
  std::memcpy(r.direction, l.direction, sizeof l.direction);
  std::memcpy(r.diffuse, l.diffuse, sizeof r.diffuse);
  std::memcpy(r.specular, l.specular, sizeof r.specular);
  r.spot[0] = -1.0f;
  std::memcpy(r.attenuation, l.attenuation, sizeof l.attenuation);
  // All three factors at zero would make the attenuation divisor zero; a constant factor of 1
  // means no falloff.
  if (r.attenuation[0] == 0.0f && r.attenuation[1] == 0.0f && r.attenuation[2] == 0.0f) {
    r.attenuation[0] = 1.0f;
  }
  // Slot 0 is filled even when lighting is off; the count of 0 is what keeps readers from using
  // it.
  state->active = g_Lighting.enabled ? 1 : 0;
}

// Never null: SetShaderLightSource puts the device light back when it is given null, so
// UploadLights calls it without a check.
ShaderLightSource g_lightSource = &DeviceLightSource;

bool Feeding() { return g_ShaderLanguageMode == 0; }

bool NoLighting() { return g_DeviceState.lighting == 0; }
bool ShaderLighting() { return (g_DeviceState.shaderUsage & 2) != 0; }

void Matrix(CGparameter h, const PMatrix& m) {
  if (h != nullptr) {
    // The "r" form reads the sixteen floats in row order, so PMatrix must hold them without gaps.
    cgGLSetMatrixParameterfr(h, reinterpret_cast<const float*>(&m));
  }
}

void Vector(CGparameter h, const float* v) {
  if (h != nullptr) {
    cgGLSetParameter4fv(h, v);
  }
}

// Multiplies two colours per channel and then by scale, with w fixed at 1: 0.5 and 0.8 with scale
// 2 give 0.8. Nothing is clamped.
void Colour3(CGparameter h, const float* a, const float* b, float scale) {
  if (h != nullptr) {
    const float v[4] = {a[0] * b[0] * scale, a[1] * b[1] * scale, a[2] * b[2] * scale, 1.0f};
    cgGLSetParameter4fv(h, v);
  }
}

void ViewMatrices(CGparameter* p) {
  const DeviceMatrices& m = g_DeviceMatrices;
  Matrix(p[SP_mView], m.view);
  Matrix(p[SP_mProjection], m.projection);
  Matrix(p[SP_mMain], m.viewProj);
  Matrix(p[SP_mLightMain], m.savedViewProj);
  Vector(p[SP_vEyePos], g_ShadingParams.eyePosition);
}

}  // namespace

void SetShaderLightSource(ShaderLightSource source) {
  g_lightSource = source != nullptr ? source : &DeviceLightSource;
}

// Brings one shader up to date, while the Broadcast functions write to every listed vertex shader.
// Only m_program is written, and the focal and control vectors are not part of it.
void UploadMatrices(CShader* shader) {
  if (!Feeding() || shader == nullptr) {
    return;
  }
  CGparameter* p = shader->m_program.params;
  Matrix(p[SP_mWorld], g_DeviceMatrices.world);
  Matrix(p[SP_mWorldView], g_DeviceMatrices.worldView);
  ViewMatrices(p);
}

void BroadcastWorldMatrix() {
  if (!Feeding()) {
    return;
  }
  // Goes through all listed vertex shaders, bound or not, so the cost of each world change grows
  // with the number of variants created.
  for (CShader* shader : g_ShaderMaster.VertexShaders()) {
    CGparameter* p = shader->m_program.params;
    Matrix(p[SP_mWorld], g_DeviceMatrices.world);
    Matrix(p[SP_mWorldView], g_DeviceMatrices.worldView);
  }
}

void BroadcastViewMatrices() {
  if (!Feeding()) {
    return;
  }
  for (CShader* shader : g_ShaderMaster.VertexShaders()) {
    CGparameter* p = shader->m_program.params;
    ViewMatrices(p);
    Vector(p[SP_vFocalData], g_ShadingParams.focalData);
    Vector(p[SP_vCtrlData], g_ShadingParams.ctrlData);
  }
}

void UploadMaterial(CShader* vertexShader) {
  if (NoLighting()) {
    return;
  }
  const tagSHADINGPARAMS& s = g_ShadingParams;
  // Without a vertex shader, or with the shader-lighting bit clear, the material goes to the
  // fixed-function state below instead.
  if (vertexShader != nullptr && ShaderLighting()) {
    if (Feeding()) {
      // The values go to both stages' programs of the shader that is drawn.
      CShader* shaders[2] = {vertexShader, g_pCurrentPixelShader};
      for (CShader* shader : shaders) {
        if (shader == nullptr) {
          continue;
        }
        tagSHADERPROGRAM* records[2] = {&shader->m_program, nullptr};
        // A pipeline carries a second program for the pixel stage in m_pixel, which needs the same
        // values; a plain shader has only m_program.
        if (auto* pipeline = dynamic_cast<CShaderPipeline*>(shader)) {
          records[1] = &pipeline->m_pixel;
        }
        for (tagSHADERPROGRAM* r : records) {
          if (r == nullptr) {
            continue;
          }
          CGparameter* p = r->params;
          Vector(p[SP_MaterialAmbient], s.materialAmbient);
          Vector(p[SP_MaterialSpecular], s.materialSpecular);
          // The fourth component carries the specular level, not an alpha value.
          const float emissive[4] = {s.materialEmissive[0], s.materialEmissive[1],
                                     s.materialEmissive[2], s.specularLevel};
          Vector(p[SP_MaterialEmissive], emissive);
          Vector(p[SP_FresnelColor], s.fresnelColour);
          SetShaderFloat(p[SP_FresnelFuriness], s.fresnelFuriness);
          SetShaderFloat(p[SP_FresnelSheen], s.fresnelSheen);
          Vector(p[SP_Refraction], s.refraction);
          const bool shadowed = g_DeviceState.shadows != 0 && g_DeviceState.shadowMapRendered != 0;
          float ambient[4];
          GetShaderAmbient(ambient);
          // The fourth component is half the shadow strength, but only when shadows are on and the
          // shadow map has been rendered: strength 0.8 gives 0.4, otherwise 0.
          const float ambience[4] = {s.materialAmbient[0] * ambient[0],
                                     s.materialAmbient[1] * ambient[1],
                                     s.materialAmbient[2] * ambient[2],
                                     shadowed ? g_DeviceState.shadowStrength * 0.5f : 0.0f};
          Vector(p[SP_GlobalAmbience], ambience);
          // Uses the lights already in g_ShaderLights without asking the source again. The second
          // bound guards the array when active exceeds its size.
          for (int i = 0; i < g_ShaderLights.active && i < kShaderLights; ++i) {
            const tagSHADERLIGHT& l = g_ShaderLights.lights[i];
            // Light and material colours are multiplied here, so a change of either needs a new
            // upload.
            Colour3(p[LightInfoParam(i, kLightInfoDiffuse)], l.diffuse, s.materialDiffuse, 1.0f);
            Colour3(p[LightInfoParam(i, kLightInfoSpecular)], l.specular, s.materialSpecular,
                    s.specularLevel);
          }
        }
      }
    }
  } else {
    // Fixed-function material has no separate specular level, so it is multiplied into the colour.
    // The fourth component stays unscaled because it is also the shininess exponent set below.
    const float specular[4] = {s.materialSpecular[0] * s.specularLevel,
                               s.materialSpecular[1] * s.specularLevel,
                               s.materialSpecular[2] * s.specularLevel, s.materialSpecular[3]};
    g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, s.materialAmbient);
    g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, s.materialDiffuse);
    g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, s.materialEmissive);
    g_GL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s.materialSpecular[3]);
  }
  ++g_DeviceState.stateChanges;
}

void UploadMaterialDiffuse(CShader* shader, const float* colour) {
  if (NoLighting()) {
    return;
  }
  if (shader != nullptr && ShaderLighting()) {
    if (Feeding()) {
      Vector(shader->m_program.params[SP_MaterialDiffuse], colour);
      if (auto* pipeline = dynamic_cast<CShaderPipeline*>(shader)) {
        Vector(pipeline->m_pixel.params[SP_MaterialDiffuse], colour);
      }
    }
  } else {
    g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    // The current colour is set as well, since OpenGL takes the diffuse value from it when colour
    // material is enabled.
    g_GL.glColor4f(colour[0], colour[1], colour[2], colour[3]);
  }
  ++g_DeviceState.stateChanges;
}

// Adds the ambient lights to the global colour per channel without clamping; alpha comes from the
// global colour alone.
void GetShaderAmbient(float out[4]) {
  const float* global = g_ShadingParams.globalAmbient;
  for (int i = 0; i < 3; ++i) {
    out[i] = global[i] + g_ShaderLights.ambientLights[i];
  }
  out[3] = global[3];
}

void SetShaderWetness(float wetness) {
  // Clamps to 0..1: 1.7 becomes 1 and -0.2 becomes 0. A NaN fails the first comparison and also
  // becomes 0.
  g_ShaderLights.wetness = wetness > 0.0f ? (wetness < 1.0f ? wetness : 1.0f) : 0.0f;
}

float GetShaderWetness() { return g_ShaderLights.wetness; }

void UploadLights(CShader* vertexShader, CShader* pixelShader) {
  if (NoLighting()) {
    return;
  }
  // Has to come before the count is read, because the source rewrites both the lights and the
  // count.
  g_lightSource(&g_ShaderLights);
  ShaderLightState& L = g_ShaderLights;
  const int active = L.active < kShaderLights ? L.active : kShaderLights;
  if (Feeding() && vertexShader != nullptr) {
    for (int i = 0; i < active; ++i) {
      Vector(vertexShader->m_program.params[LightInfoParam(i, kLightInfoPosition)],
             L.lights[i].position);
    }
  }
  if (Feeding() && pixelShader != nullptr) {
    // In a pipeline m_program is the vertex program, so the pixel values must go to m_pixel
    // instead.
    tagSHADERPROGRAM* r = &pixelShader->m_program;
    if (auto* pipeline = dynamic_cast<CShaderPipeline*>(pixelShader)) {
      r = &pipeline->m_pixel;
    }
    const float density = g_DeviceFog.density;
    // Packs four unrelated values: the light count, the wetness, the alpha reference scaled from
    // 0..255 to 0..1 (128 gives about 0.502), and a fog factor from the squared density (0.1 gives
    // about -0.0144).
    const float control[4] = {static_cast<float>(active), L.wetness,
                              static_cast<float>(g_DeviceState.alphaRef) / 255.0f,
                              -(density * density) * 1.442695f};
    Vector(r->params[SP_LightCtrl], control);
    for (int i = 0; i < active; ++i) {
      Vector(r->params[LightInfoParam(i, kLightInfoPosition)], L.lights[i].position);
      Vector(r->params[LightInfoParam(i, kLightInfoDirection)], L.lights[i].direction);
      Vector(r->params[LightInfoParam(i, kLightInfoSpot)], L.lights[i].spot);
      Vector(r->params[LightInfoParam(i, kLightInfoAttenuation)], L.lights[i].attenuation);
    }
  }
  // Depends on the bound shaders, not on the arguments: fixed-function lights are set only when
  // neither stage has a current shader.
  if (g_pCurrentVertexShader == nullptr && g_pCurrentPixelShader == nullptr) {
    static const float kAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Light positions are given in view space: the modelview is the view while they are set,
    // then the device's WorldView again.
    g_GL.glMatrixMode(GL_MODELVIEW);
    g_GL.glLoadMatrixf(reinterpret_cast<const float*>(&g_DeviceMatrices.view));
    for (int i = 0; i < kShaderLights; ++i) {
      const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
      // Slots beyond the count are switched off, or lights from an earlier call with more of them
      // would stay on.
      if (i >= active) {
        g_GL.glDisable(light);
        continue;
      }
      const tagSHADERLIGHT& l = L.lights[i];
      g_GL.glEnable(light);
      // Each light's own ambient is black because all ambient light is set once through the light
      // model below.
      g_GL.glLightfv(light, GL_AMBIENT, kAmbient);
      g_GL.glLightfv(light, GL_DIFFUSE, l.diffuse);
      g_GL.glLightfv(light, GL_SPECULAR, l.specular);
      g_GL.glLightfv(light, GL_POSITION, l.position);
      g_GL.glLightf(light, GL_CONSTANT_ATTENUATION, l.attenuation[0]);
      g_GL.glLightf(light, GL_LINEAR_ATTENUATION, l.attenuation[1]);
      g_GL.glLightf(light, GL_QUADRATIC_ATTENUATION, l.attenuation[2]);
    }
    g_GL.glLoadMatrixf(reinterpret_cast<const float*>(&g_DeviceMatrices.worldView));
    float ambient[4];
    GetShaderAmbient(ambient);
    g_GL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  }
}

void SetShaderVector(CGparameter handle, const float* vector) {
  if (Feeding() && handle != nullptr) {
    cgGLSetParameter4fv(handle, vector);
  }
}

void SetShaderFloat(CGparameter handle, float value) {
  if (Feeding() && handle != nullptr) {
    cgGLSetParameter1f(handle, value);
  }
}

void SetShaderFloatArray(CGparameter handle, int count, const float* values) {
  if (Feeding() && handle != nullptr) {
    cgGLSetParameterArray1f(handle, 0, count, values);
  }
}

void SetShaderVector4(CGparameter handle, float x, float y, float z, float w) {
  if (Feeding() && handle != nullptr) {
    cgGLSetParameter4f(handle, x, y, z, w);
  }
}

// Reads four floats per element, so count 3 needs 12 floats at vectors.
void SetShaderVectorArray(CGparameter handle, int count, const float* vectors) {
  if (Feeding() && handle != nullptr) {
    cgGLSetParameterArray4f(handle, 0, count, vectors);
  }
}

void SetShaderMatrix(CGparameter handle, const float* matrix) {
  if (Feeding() && handle != nullptr) {
    cgGLSetMatrixParameterfr(handle, matrix);
  }
}

// Gives both stages the same single light bit, or 0 without lights. The bit stands for a count and
// is not combined with lower ones.
void GetLightFeatureBits(uint32_t* vertexBits, uint32_t* pixelBits) {
  int n = g_ShaderLights.active;
  const int m = g_ShaderLights.maximum;
  if (n >= m) {
    n = m;
    // The clamped count is stored back, so later readers such as UploadMaterial see it too, until
    // the light source sets it again.
    g_ShaderLights.active = m;
  }
  uint32_t bit = 0;
  if (n > 0) {
    // Limited mode picks the bit by the lights in use: 3 lights give 0x40000. Otherwise the
    // maximum decides, so a maximum of 4 gives 0x80000 for 1 to 4 lights and the variant does not
    // change with the count. After the clamp, n > 0 means m is at least 1, so neither shift is
    // negative.
    bit = g_ShaderLimited ? (0x10000u << (n - 1)) : (0x10000u << (m - 1));
  }
  *vertexBits = bit;
  *pixelBits = bit;
}
