/*
 * Keeps the current material, the default directional light and a list of point lights, and passes
 * them to fixed-function OpenGL. Material setters write only to g_ShadingParams, and
 * ApplyGLMaterial later sends those values to GL. Light slot 0 belongs to the directional light,
 * while SetupPointLights fills the slots from GL_LIGHT1 upward with the point lights nearest a
 * reference point. InitLighting has to run before calls that rely on the default light or
 * material. Point lights are gathered with AddPointLight, then sorted and sent, and stay listed
 * until ClearPointLights.
 */
#include "render/device/RenderFrame.h"
#include "render/device/RenderLighting.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"

tagSHADINGPARAMS g_ShadingParams;
LightingState g_Lighting;

namespace {

void Copy4(float* out, const float* in) { std::memcpy(out, in, 4 * sizeof(float)); }

// Scales 0..1 to 0..255 and truncates, so 0.5 gives 127. The mask keeps the low eight bits and
// does not clamp, so callers need to stay within 0..1.
uint8_t ColourByte(float value) {
  return static_cast<uint8_t>(static_cast<int>(value * 255.0f) & 0xFF);
}

// Red goes in the lowest byte and alpha in the highest: {1, 0.5, 0, 1} packs to 0xFF007FFF.
// SetMaterialColourPacked and AddPointLight unpack the same order.
uint32_t PackBytes(const float* rgba) {
  return static_cast<uint32_t>(ColourByte(rgba[0])) |
         static_cast<uint32_t>(ColourByte(rgba[1])) << 8 |
         static_cast<uint32_t>(ColourByte(rgba[2])) << 16 |
         static_cast<uint32_t>(ColourByte(rgba[3])) << 24;
}

// GL lighting goes on only when both the request and the device-wide g_DeviceState.lighting flag
// are set; either one being zero turns it off.
void ApplyLightingGL(int enabled) {
  if (enabled && g_DeviceState.lighting) {
    g_GL.glEnable(GL_LIGHTING);
  } else {
    g_GL.glDisable(GL_LIGHTING);
  }
}

// GL draws with the current colour while lighting is off, so the material's diffuse is copied
// there whenever the lighting state is switched.
void CurrentColourFromMaterial() {
  const float* d = g_ShadingParams.materialDiffuse;
  g_GL.glColor4f(d[0], d[1], d[2], d[3]);
}

// Works on a copy, so the stored default keeps its own diffuse. The ambient goes back to the
// default's value as a side effect.
void ApplyDefaultWithDiffuse(const float* diffuse) {
  tagMATERIALCOLOURS m = g_Lighting.defaultMaterial;
  Copy4(m.diffuse, diffuse);
  ApplyMaterialColours(&m);
}

float DistanceTo(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// qsort passes no context, so the reference point is read from g_Lighting and must be stored
// before sorting.
int CompareByDistance(const void* a, const void* b) {
  const float* ref = g_Lighting.reference;
  const float da = DistanceTo(static_cast<const tagLIGHT*>(a)->position, ref);
  const float db = DistanceTo(static_cast<const tagLIGHT*>(b)->position, ref);
  // Compared as floats, so the order is strict and weak: lights nearer than 1 unit apart still
  // sort by distance.
  if (da < db) {
    return -1;
  }
  return db < da ? 1 : 0;
}

}  // namespace

// Returns the previous state and also stores it in saved, even when nothing changes, so that a
// following RestoreLighting is correct in both cases. Only one level is remembered: a second call
// overwrites the first saved value.
int SetLightingEnabled(int enabled) {
  EndQuadRun();
  LightingState& l = g_Lighting;
  const int previous = l.enabled;
  l.saved = l.enabled;
  if (enabled != l.enabled) {
    l.enabled = enabled;
    ApplyLightingGL(enabled);
  }
  CurrentColourFromMaterial();
  return previous;
}

// Swaps enabled and saved. After SetLightingEnabled(0) from 1, this gives enabled 1 and saved 0,
// and calling it again would turn lighting off once more.
void RestoreLighting() {
  EndQuadRun();
  LightingState& l = g_Lighting;
  const int current = l.enabled;
  l.enabled = l.saved;
  l.saved = current;
  if (l.enabled != current) {
    ApplyLightingGL(l.enabled);
  }
  CurrentColourFromMaterial();
}

void SetSpecularSwitch(int enabled) { g_Lighting.specularSwitch = enabled; }

void InitLighting(int variant) {
  LightingState& l = g_Lighting;
  l.enabled = 1;
  l.specularSwitch = 0;

  tagLIGHT& d = l.defaultLight;
  std::memset(&d, 0, sizeof(d));
  d.type = kLightTypeDirectional;
  SetShadingVector(d.diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
  SetShadingVector(d.ambient, 0.5f, 0.5f, 0.5f, 1.0f);
  // Both variants point downwards; variant 1 mirrors x and z. After division by the length, about
  // 216.5, each component is 0.577 in size.
  const float dir[3] = {variant == 1 ? -125.0f : 125.0f, -125.0f, variant == 1 ? -125.0f : 125.0f};
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  for (int i = 0; i < 3; ++i) {
    d.direction[i] = dir[i] / len;
  }
  SetupDirectionalLight(&d);

  tagMATERIALCOLOURS& m = l.defaultMaterial;
  std::memset(&m, 0, sizeof(m));
  SetShadingVector(m.diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
  SetShadingVector(m.ambient, 0.25f, 0.25f, 0.25f, 1.0f);
  SetShadingVector(m.specular, 0.25f, 0.25f, 0.25f, 1.0f);
  m.power = 10.0f;
  SetMaterial(&m);

  SetShadingVector(l.reference, 0.0f, 0.0f, 0.0f, 0.0f);
  l.pointLightCount = 0;
  // With a budget of 1, SetupPointLights uses GL_LIGHT1 alone until the budget is changed.
  l.lightBudget = 1;
  l.saved = l.enabled;
  // Has to follow SetMaterial, because it reads the diffuse stored there.
  CurrentColourFromMaterial();
}

void SetupDirectionalLight(const tagLIGHT* light) {
  if (light == nullptr) {
    light = &g_Lighting.defaultLight;
  }
  SetDirectionalLightPosition(light);
  g_GL.glLightfv(GL_LIGHT0, GL_AMBIENT, light->ambient);
  g_GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, light->diffuse);
  g_GL.glLightfv(GL_LIGHT0, GL_SPECULAR, light->specular);
  g_GL.glEnable(GL_LIGHT0);
}

// GL transforms a light position by the modelview matrix in force at the time of the call, so this
// can be called again after the view changes without resending the colours.
void SetDirectionalLightPosition(const tagLIGHT* light) {
  if (light == nullptr) {
    light = &g_Lighting.defaultLight;
  }
  // GL wants the vector towards the light, hence the negated direction. A w of 0 marks the light
  // as directional, without distance attenuation.
  const float position[4] = {-light->direction[0], -light->direction[1], -light->direction[2],
                             0.0f};
  g_GL.glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void GetLightDirection(float* out) {
  const float* d = g_Lighting.defaultLight.direction;
  SetShadingVector(out, d[0], d[1], d[2], 0.0f);
}

void GetNegatedLightDirection(float* out) {
  const float* d = g_Lighting.defaultLight.direction;
  SetShadingVector(out, -d[0], -d[1], -d[2], 0.0f);
}

// Takes over ambient and diffuse only; specular, emissive and power in g_ShadingParams or the
// material play no part here.
void ApplyMaterialColours(const tagMATERIALCOLOURS* material) {
  Copy4(g_ShadingParams.materialAmbient, material->ambient);
  Copy4(g_ShadingParams.materialDiffuse, material->diffuse);
}

void SetMaterial(const tagMATERIALCOLOURS* material) {
  if (material == nullptr) {
    material = &g_Lighting.defaultMaterial;
  }
  ApplyMaterialColours(material);
  g_Lighting.packedColour = PackBytes(material->diffuse);
}

void SetMaterialColour(float r, float g, float b, float a) {
  const float diffuse[4] = {r, g, b, a};
  ApplyDefaultWithDiffuse(diffuse);
  g_Lighting.packedColour = PackBytes(diffuse);
}

// Returns early when the colour matches the last packed one. SetMaterial and SetMaterialColour
// update packedColour too, so the comparison also covers colours set through them.
void SetMaterialColourPacked(uint32_t colour) {
  if (colour == g_Lighting.packedColour) {
    return;
  }
  const float diffuse[4] = {static_cast<float>(colour & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
  ApplyDefaultWithDiffuse(diffuse);
  // Stored as given instead of being repacked, since the truncation in ColourByte could come out
  // one lower and defeat the comparison.
  g_Lighting.packedColour = colour;
}

void SetMaterialAmbient(float r, float g, float b, float a) {
  SetShadingVector(g_ShadingParams.materialAmbient, r, g, b, a);
}
void SetMaterialDiffuse(float r, float g, float b, float a) {
  SetShadingVector(g_ShadingParams.materialDiffuse, r, g, b, a);
}
void SetMaterialSpecular(float r, float g, float b, float a) {
  SetShadingVector(g_ShadingParams.materialSpecular, r, g, b, a);
}
void SetMaterialEmissive(float r, float g, float b, float a) {
  SetShadingVector(g_ShadingParams.materialEmissive, r, g, b, a);
}
void SetSpecularLevel(float level) { g_ShadingParams.specularLevel = level; }

void SetFresnel(const float* colour, float furiness, float sheen) {
  Copy4(g_ShadingParams.fresnelColour, colour);
  g_ShadingParams.fresnelFuriness = furiness;
  g_ShadingParams.fresnelSheen = sheen;
}

void SetRefraction(float a, float b, float c, float d) {
  SetShadingVector(g_ShadingParams.refraction, a, b, c, d);
}
void SetEyePosition(float x, float y, float z, float w) {
  SetShadingVector(g_ShadingParams.eyePosition, x, y, z, w);
}
void SetCameraVector(float a, float b, float c, float d) {
  SetShadingVector(g_ShadingParams.cameraVector, a, b, c, d);
}

void ClearPointLights() { g_Lighting.pointLightCount = 0; }

// Adds a light to the list without touching GL. Once kMaxPointLights are listed, further lights
// are dropped silently.
void AddPointLight(float x, float y, float z, float radius, uint32_t colour) {
  LightingState& l = g_Lighting;
  if (l.pointLightCount >= kMaxPointLights) {
    return;
  }
  tagLIGHT& light = l.pointLights[l.pointLightCount];
  std::memset(&light, 0, sizeof(light));
  light.type = kLightTypePoint;
  // The top byte is intensity, not opacity, and scales the colour. For 0x800000FF it is 128/255,
  // about 0.502, giving a diffuse red of 0.502 and an ambient red of 0.251.
  const float intensity = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
  const float r = static_cast<float>(colour & 0xFF) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  SetShadingVector(light.diffuse, r * intensity, g * intensity, b * intensity, intensity);
  SetShadingVector(light.specular, 0.25f, 0.25f, 0.25f, 1.0f);
  SetShadingVector(light.ambient, r * intensity / 2, g * intensity / 2, b * intensity / 2,
                   intensity / 2);
  light.position[0] = x;
  light.position[1] = y;
  light.position[2] = z;
  light.radius = radius;
  // GL divides by 0.01d + 0.001d², so a light is boosted five times at 10 units and falls to about
  // 0.09 at 100 units. With no constant term, brightness keeps rising as the distance nears zero.
  light.attenuation[0] = 0.0f;
  light.attenuation[1] = 0.01f;
  light.attenuation[2] = 0.001f;
  ++l.pointLightCount;
}

void AddPointLightAt(const float* point, float radius, uint32_t colour) {
  AddPointLight(point[0], point[1], point[2], radius, colour);
}

// Does nothing while lighting is disabled, leaving the GL slots as they were. The reference must
// hold four floats, though only the first three affect distance.
void SetupPointLights(const float* reference) {
  LightingState& l = g_Lighting;
  if (!l.enabled) {
    return;
  }
  Copy4(l.reference, reference);
  if (l.pointLightCount > 1) {
    // Sorts the list in place, so a pointer obtained earlier from FindNearestLight may afterwards
    // refer to a different light.
    std::qsort(l.pointLights, static_cast<size_t>(l.pointLightCount), sizeof(tagLIGHT),
               &CompareByDistance);
  }
  const int used = l.pointLightCount < l.lightBudget ? l.pointLightCount : l.lightBudget;
  for (int i = 0; i < used; ++i) {
    SetupLight(i + 1, &l.pointLights[i]);
  }
  // Switches off the budgeted slots left over, which could still hold lights from an earlier call.
  // With one light and a budget of 2, GL_LIGHT1 is set and GL_LIGHT2 disabled.
  for (int i = used; i < l.lightBudget; ++i) {
    g_GL.glDisable(GL_LIGHT1 + i);
  }
}

// Index 0 is the directional light's slot, so SetupPointLights passes i + 1. A null light selects
// the default one.
void SetupLight(int index, const tagLIGHT* light) {
  if (light == nullptr) {
    light = &g_Lighting.defaultLight;
  }
  const GLenum id = GL_LIGHT0 + index;
  float position[4];
  if (light->type == kLightTypePoint) {
    // A point light is placed where it is.
    SetShadingVector(position, light->position[0], light->position[1], light->position[2], 1.0f);
  } else {
    SetShadingVector(position, light->direction[0], light->direction[1], light->direction[2],
                     light->radius);
  }
  g_GL.glLightfv(id, GL_POSITION, position);
  g_GL.glLightfv(id, GL_AMBIENT, light->ambient);
  g_GL.glLightfv(id, GL_DIFFUSE, light->diffuse);
  g_GL.glLightfv(id, GL_SPECULAR, light->specular);
  g_GL.glLightf(id, GL_CONSTANT_ATTENUATION, light->attenuation[0]);
  g_GL.glLightf(id, GL_LINEAR_ATTENUATION, light->attenuation[1]);
  g_GL.glLightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation[2]);
  g_GL.glEnable(id);
}

// Scans the whole list, so it needs no prior sort and is not limited by the light budget. On equal
// distances the earlier entry wins. The result is null when lighting is off or the list is empty,
// and otherwise points into g_Lighting.
const tagLIGHT* FindNearestLight(const float* point) {
  const LightingState& l = g_Lighting;
  if (!l.enabled || l.pointLightCount == 0) {
    return nullptr;
  }
  const tagLIGHT* best = &l.pointLights[0];
  float bestDistance = DistanceTo(best->position, point);
  for (int i = 1; i < l.pointLightCount; ++i) {
    const float d = DistanceTo(l.pointLights[i].position, point);
    if (d < bestDistance) {
      bestDistance = d;
      best = &l.pointLights[i];
    }
  }
  return best;
}

void GetGlobalAmbience(float* out) {
  const tagSHADINGPARAMS& p = g_ShadingParams;
  const tagDEVICESTATE& s = g_DeviceState;
  for (int i = 0; i < 3; ++i) {
    out[i] = p.materialAmbient[i] * p.globalAmbient[i];
  }
  // The fourth component carries shadow darkness instead of alpha: half of shadowStrength during a
  // shadow pass with shadows on, otherwise 0.
  out[3] = s.shadows != 0 && s.shadowPass != 0 ? s.shadowStrength * 0.5f : 0.0f;
}

// Sends the gathered material to GL, so setter changes show in fixed-function drawing only after
// this call.
void ApplyGLMaterial() {
  const tagSHADINGPARAMS& p = g_ShadingParams;
  const float specular[4] = {p.materialSpecular[0] * p.specularLevel,
                             p.materialSpecular[1] * p.specularLevel,
                             p.materialSpecular[2] * p.specularLevel, 1.0f};
  // The fourth specular component holds the shininess exponent, which is why the specular alpha
  // sent to GL is a fixed 1.
  float shininess = p.materialSpecular[3];
  if (shininess < 0.0f) {
    shininess = 0.0f;
  }
  if (shininess > 128.0f) {
    shininess = 128.0f;  // GL's range
  }
  g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, p.materialAmbient);
  g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p.materialDiffuse);
  g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  g_GL.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, p.materialEmissive);
  g_GL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void ResetCameraShadingParams() {
  SetShadingVector(g_ShadingParams.eyePosition, 0.0f, 0.0f, 0.0f, 0.0f);
  SetShadingVector(g_ShadingParams.cameraVector, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Leaves the eye position and camera vector alone; ResetCameraShadingParams clears those
// separately.
void ResetShadingParams() {
  tagSHADINGPARAMS& p = g_ShadingParams;
  SetShadingVector(p.materialAmbient, 0.5f, 0.5f, 0.5f, 1.0f);
  SetShadingVector(p.materialDiffuse, 0.5f, 0.5f, 0.5f, 1.0f);
  SetShadingVector(p.materialSpecular, 0.0f, 0.0f, 0.0f, 0.0f);
  SetShadingVector(p.materialEmissive, 0.0f, 0.0f, 0.0f, 0.0f);
  // A level of 0 multiplies the specular colour to black, so highlights need both SetSpecularLevel
  // and SetMaterialSpecular after a reset.
  p.specularLevel = 0.0f;
  SetShadingVector(p.fresnelColour, 0.0f, 0.0f, 0.0f, 0.0f);
  p.fresnelFuriness = 20.0f;
  p.fresnelSheen = 0.15f;
  SetShadingVector(p.globalAmbient, 0.0f, 0.0f, 0.0f, 1.0f);
  SetShadingVector(p.refraction, 0.5f, 0.5f, 0.5f, 0.5f);
  SetShadingVector(p.reserved, 0.0f, 0.0f, 0.0f, 0.0f);
}
