#pragma once
#include <cstdint>

// Fixed-function lighting and the global shading parameters that both the GL path and the
// shader library read.

struct tagLIGHT {
  int type;  // 1 point, 3 directional
  float diffuse[4];
  float specular[4];
  float ambient[4];
  float position[3];
  float direction[3];  // unit length (directional)
  float radius;        // point lights
  float reserved[3];
  float attenuation[3];  // constant, linear, quadratic
};

constexpr int kLightTypePoint = 1;
constexpr int kLightTypeDirectional = 3;
constexpr int kMaxPointLights = 64;

struct tagMATERIALCOLOURS {
  float diffuse[4];
  float ambient[4];
  float specular[4];
  float emissive[4];
  float power;
  uint8_t diffuseBytes[4];
};

// The global shading parameter block, under the shader parameter names of each value.
struct tagSHADINGPARAMS {
  float eyePosition[4];  // "vEyePos"
  float cameraVector[4];
  float focalData[4];         // "vFocalData"
  float ctrlData[4];          // "vCtrlData": scroll phase 0, phase 1, 1, 1 / shadow-map width
  float materialAmbient[4];   // "Material.Ambient"
  float materialDiffuse[4];   // "Material.Diffuse"; also the GL current colour
  float materialSpecular[4];  // "Material.Specular": RGB and the power
  float materialEmissive[4];  // "Material.Emissive"
  float specularLevel;
  float fresnelColour[4];  // "Fresnel.Color"
  float fresnelFuriness;   // "Fresnel.Furiness"
  float fresnelSheen;      // "Fresnel.Sheen"
  float globalAmbient[4];
  float refraction[4];  // "Refraction"
  float reserved[4];
};

extern tagSHADINGPARAMS g_ShadingParams;

// The lighting state: the default directional light, the point lights and the switch.
struct LightingState {
  int enabled;
  int saved;
  int specularSwitch;
  tagLIGHT defaultLight;
  tagMATERIALCOLOURS defaultMaterial;
  uint32_t packedColour;  // the last packed colour applied
  tagLIGHT pointLights[kMaxPointLights];
  int pointLightCount;
  int lightBudget;
  float reference[4];
};

extern LightingState g_Lighting;

int SetLightingEnabled(int enabled);
void RestoreLighting();
void SetSpecularSwitch(int enabled);
void InitLighting(int variant);
void SetupDirectionalLight(const tagLIGHT* light);
void SetDirectionalLightPosition(const tagLIGHT* light);
void GetLightDirection(float* out);
void GetNegatedLightDirection(float* out);
void SetMaterial(const tagMATERIALCOLOURS* material);
void SetMaterialColour(float r, float g, float b, float a);
void SetMaterialColourPacked(uint32_t colour);
void ApplyMaterialColours(const tagMATERIALCOLOURS* material);
void SetMaterialAmbient(float r, float g, float b, float a);
void SetMaterialDiffuse(float r, float g, float b, float a);
void SetMaterialSpecular(float r, float g, float b, float a);
void SetMaterialEmissive(float r, float g, float b, float a);
void SetSpecularLevel(float level);
void SetFresnel(const float* colour, float furiness, float sheen);
void SetRefraction(float a, float b, float c, float d);
void SetEyePosition(float x, float y, float z, float w);
void SetCameraVector(float a, float b, float c, float d);
void ClearPointLights();
void AddPointLight(float x, float y, float z, float radius, uint32_t colour);
void AddPointLightAt(const float* point, float radius, uint32_t colour);
void SetupPointLights(const float* reference);
void SetupLight(int index, const tagLIGHT* light);
const tagLIGHT* FindNearestLight(const float* point);

// "GlobalAmbience": material ambient x global ambient; w half the shadow strength while
// "Shadows" is on and a shadow pass is active, else 0.
void GetGlobalAmbience(float* out);
// The fixed-function material of the block on GL_FRONT_AND_BACK.
void ApplyGLMaterial();

// Start-up values of the block: the camera values, and the material and shading values.
void ResetCameraShadingParams();
void ResetShadingParams();
inline void SetShadingVector(float* v, float a, float b, float c, float d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}
