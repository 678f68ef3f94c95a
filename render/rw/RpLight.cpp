/*
 * Keeps each light as a 24-float record in the layout of a shader light entry, so that handing a
 * light to the shaders is mostly a copy. The setters and FrameChanged write the record;
 * SetHardwareSlot enters the light in the shared g_RpLights table and marks the table changed.
 * UpdateLights reads that table to refresh the ambient sum, the active count and the feature bits.
 * The table holds plain pointers without a reference, which is why the destructor takes the light
 * out.
 */
#include "render/rw/RpLight.h"

#include <cmath>
#include <cstring>
#include <new>

#include "render/device/DeviceState.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RwFrame.h"
#include "render/shaders/CShader.h"

RpLightState g_RpLights;

namespace {

// Both ways into m_type pass through here, so the other code meets one spot type only; values
// other than 5 pass unchanged.
int StoredType(int type) { return type == RpLight::kTypeSoftSpot ? RpLight::kTypeSpot : type; }

bool TurnsWithFrame(int type) {
  return type == RpLight::kTypeDirectional || type == RpLight::kTypeSpot ||
         type == RpLight::kTypeSoftSpot;
}

void SetColourEntries(float* entries, const float rgb[3]) {
  entries[0] = rgb[0];
  entries[1] = rgb[1];
  entries[2] = rgb[2];
  // The sum lets IsActive and UpdateLights test for black with one comparison: (0.5, 0.25, 0)
  // stores 0.75.
  entries[3] = rgb[0] + rgb[1] + rgb[2];
}

// The frame's (0, 0, -1) turned by its world matrix: the negated at row.
PVec3 FrameDirection(RwFrame* frame) {
  if (frame == nullptr) {
    return PVec3{0.0f, 0.0f, -1.0f};
  }
  const PVec3 down{0.0f, 0.0f, -1.0f};
  PVec3 out;
  Vec3TransformVector(out, down, RwFrame::GetWorldMatrix(frame));
  return out;
}

// The shader library's light source: the slotted lights in slot order.
void SlottedLightSource(ShaderLightState* state) {
  int index = 0;
  for (RpLight* light : g_RpLights.slots) {
    if (light != nullptr) {
      // An inactive light returns the index it was given, so the entries stay packed: active
      // lights in slots 0 and 3 land in entries 0 and 1.
      index = RpLight::WriteShaderRecord(light, index);
    }
  }
}

}  // namespace

RpLight::RpLight() {
  SetObjectTypeWord(kKindLight);
  ResetPlacement();
  m_record[18] = 1.0f;
  m_record[kFactors] = 1.0f;
}

// m_slot outlives a switch-off and a takeover by another light, so the entry is cleared only while
// it still points here; otherwise the slot's new light would be thrown out.
RpLight::~RpLight() {
  // A light that goes away leaves its slot.
  if (m_slot >= 0 && m_slot < kHardwareSlots && g_RpLights.slots[m_slot] == this) {
    g_RpLights.slots[m_slot] = nullptr;
    g_RpLights.changed = 1;
  }
}

void RpLight::ResetPlacement() {
  m_record[kPosition + 0] = 0.0f;
  m_record[kPosition + 1] = 0.0f;
  m_record[kPosition + 2] = 0.0f;
  m_record[kPosition + 3] = 1.0f;
  m_record[kDirection + 0] = 1.0f;
  m_record[kDirection + 1] = 0.0f;
  m_record[kDirection + 2] = 0.0f;
}

RpLight* RpLight::Create(int type) {
  auto* light = new (std::nothrow) RpLight();
  if (light == nullptr) {
    return nullptr;
  }
  light->m_type = StoredType(type);
  light->AddRef();
  return light;
}

int RpLight::Release(RpLight* light) {
  if (light != nullptr) {
    light->RwObject::Release();
  }
  return 1;
}

void RpLight::SetType(RpLight* light, int type) {
  light->m_type = StoredType(type);
  // This also drops a placement taken from the frame, until the next FrameChanged fills it again.
  light->ResetPlacement();
}

void RpLight::SetColor(RpLight* light, const float rgb[3]) {
  SetColourEntries(&light->m_record[kDiffuse], rgb);
}

void RpLight::SetSpecularColor(RpLight* light, const float rgb[3]) {
  SetColourEntries(&light->m_record[kSpecular], rgb);
}

void RpLight::SetInnerCone(RpLight* light, float angle) {
  light->m_record[kInnerCone] = std::cos(angle);
}

void RpLight::SetOuterCone(RpLight* light, float angle) {
  light->m_record[kOuterCone] = std::cos(angle);
}

void RpLight::SetFactors(RpLight* light, float a, float b, float c) {
  light->m_record[kFactors + 0] = a;
  light->m_record[kFactors + 1] = b;
  light->m_record[kFactors + 2] = c;
}

void RpLight::SetHardwareSlot(RpLight* light, int index, int on) {
  // The flag is compared before the index, so a light that is on has to be switched off before it
  // can move to another slot. When switching off, index must be the light's own slot, since that
  // entry is emptied whatever it holds.
  if (on == light->m_on || index < 0 || index >= kHardwareSlots) {
    return;
  }
  light->m_on = on;
  light->m_slot = index;
  g_RpLights.slots[index] = on ? light : nullptr;
  g_RpLights.changed = 1;
}

int RpLight::IsActive(const RpLight* light) {
  return light->m_on && light->m_type != kTypeAmbient &&
                 (light->m_record[kDiffuse + 3] != 0.0f || light->m_record[kSpecular + 3] != 0.0f)
             ? 1
             : 0;
}

PVec3& RpLight::GetDirection(const RpLight* light, PVec3& out) {
  out = FrameDirection(light->RwShape::GetFrame());
  return out;
}

void RpLight::FrameChanged() {
  RwFrame* frame = RwShape::GetFrame();
  if (frame == nullptr) {
    return;
  }
  const PMatrix& world = RwFrame::GetWorldMatrix(frame);
  // Four floats are taken, so m[15] becomes the position's fourth value. Without a frame the last
  // placement stays.
  std::memcpy(&m_record[kPosition], &world.m[12], 4 * sizeof(float));
  if (TurnsWithFrame(m_type)) {
    const PVec3 direction = FrameDirection(frame);
    m_record[kDirection + 0] = direction.x;
    m_record[kDirection + 1] = direction.y;
    m_record[kDirection + 2] = direction.z;
  }
}

int RpLight::WriteShaderRecord(const RpLight* light, int index) {
  if (!IsActive(light) || index < 0 || index >= kShaderLights) {
    return index;
  }
  static_assert(sizeof(tagSHADERLIGHT) == kRecordFloats * sizeof(float), "light record layout");
  auto* out = reinterpret_cast<float*>(&g_ShaderLights.lights[index]);
  const float* in = light->m_record;
  if (light->m_type == kTypeDirectional) {
    for (int i = 0; i < 3; ++i) {
      // A direction of (0, -1, 0) gives position (0, 1000000, 0) and direction (0, 1, 0).
      out[kPosition + i] = -in[kDirection + i] * kDirectionalDistance;
      out[kDirection + i] = -in[kDirection + i];
    }
    out[kPosition + 3] = in[kDirection + 3];
    // Entries 7 to 23, 17 floats, go over unchanged.
    std::memcpy(&out[kDirection + 3], &in[kDirection + 3],
                (kRecordFloats - kDirection - 3) * sizeof(float));
  } else {
    std::memcpy(out, in, kRecordFloats * sizeof(float));
  }
  return index + 1;
}

void UpdateLights() {
  RpLightState& s = g_RpLights;
  if (!s.changed) {
    return;
  }
  std::memcpy(s.ambient, g_ShadingParams.globalAmbient, sizeof s.ambient);
  float* ambientLights = g_ShaderLights.ambientLights;
  ambientLights[0] = ambientLights[1] = ambientLights[2] = 0.0f;
  s.active = 0;
  if (g_DeviceState.lighting != 0 && g_DeviceState.shadowPass == 0) {
    for (const RpLight* light : s.slots) {
      if (light == nullptr) {
        continue;
      }
      const float* record = RpLight::GetRecord(light);
      // An ambient light counts by being slotted; it adds to both sums and stays out of the active
      // count.
      if (RpLight::GetType(light) == RpLight::kTypeAmbient) {
        for (int i = 0; i < 3; ++i) {
          s.ambient[i] += record[RpLight::kDiffuse + i];
          ambientLights[i] += record[RpLight::kDiffuse + i];
        }
      } else if (RpLight::GetOn(light) && (record[RpLight::kDiffuse + 3] != 0.0f ||
                                           record[RpLight::kSpecular + 3] != 0.0f)) {
        ++s.active;
      }
    }
  }
  // The count has to be in the shader state before the next call, which can lower it there.
  g_ShaderLights.active = s.active;
  GetLightFeatureBits(&s.vertexLightBits, &s.pixelLightBits);
  s.active = g_ShaderLights.active;  // lowered to the configured maximum
  s.changed = 0;
}

void RpLightResetSlots() {
  g_RpLights = RpLightState{};
  for (float& c : g_ShaderLights.ambientLights) {
    c = 0.0f;
  }
}

void RpLightInstallShaderSource() { SetShaderLightSource(&SlottedLightSource); }

void RpLightRemoveShaderSource() { SetShaderLightSource(nullptr); }
