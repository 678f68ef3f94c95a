#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "render/rw/RwShape.h"

class RwFrame;

// A light hanging on a frame that feeds the shader lighting. A world switches up to eight
// lights into the eight hardware slots; UpdateLights brings the ambient sum and the active count
// up to date before geometry is drawn, and the shader library copies each slotted light into its
// light array with WriteShaderRecord. The record and copy are those of a plain shape.
class RpLight : public RwShape {
 public:
  // Light types. A soft-edged spot (5) is accepted at creation and stored as a spot.
  static constexpr int kTypeDirectional = 1;
  static constexpr int kTypeAmbient = 2;
  static constexpr int kTypePoint = 3;
  static constexpr int kTypeSpot = 4;
  static constexpr int kTypeSoftSpot = 5;

  static constexpr int kHardwareSlots = 8;

  // The light record: 24 floats, laid out as one entry of the shader light array (position,
  // direction, diffuse, specular, spot and attenuation vectors of four floats each).
  static constexpr int kRecordFloats = 24;
  static constexpr int kPosition = 0;    // x, y, z and its fourth value
  static constexpr int kDirection = 4;   // x, y, z; entry 7 a float of its own
  static constexpr int kDiffuse = 8;     // r, g, b and their sum
  static constexpr int kSpecular = 12;   // r, g, b and their sum
  static constexpr int kInnerCone = 16;  // cosine of the inner cone angle
  static constexpr int kOuterCone = 17;  // cosine of the outer cone angle
  static constexpr int kFactors = 20;    // three factors; entry 23 a float of its own
  // Distance a directional light's position is placed from the origin, against its direction.
  static constexpr float kDirectionalDistance = 1000000.0f;

  // A new light with one reference: the type as above, position (0, 0, 0, 1), direction
  // (1, 0, 0), black, out of every slot. Null without memory.
  static RpLight* Create(int type);
  // Drops a reference, deletes at 0; 1.
  static int Release(RpLight* light);

  // The same type rule as Create, and the same reset of position and direction.
  static void SetType(RpLight* light, int type);
  static int GetType(const RpLight* light) { return light->m_type; }
  // Colour r, g, b and its sum into the diffuse or the specular entries.
  static void SetColor(RpLight* light, const float rgb[3]);
  static void SetSpecularColor(RpLight* light, const float rgb[3]);
  // Store the cosine of angle (radians).
  static void SetInnerCone(RpLight* light, float angle);
  static void SetOuterCone(RpLight* light, float angle);
  static void SetFactors(RpLight* light, float a, float b, float c);
  // Nothing when on equals the light's on flag or index is not a slot (0 to 7). Otherwise the
  // light takes slot index (or leaves it when off) and the light slots are marked changed.
  static void SetHardwareSlot(RpLight* light, int index, int on);
  // On, not ambient, and the diffuse or the specular colour sum non-zero.
  static int IsActive(const RpLight* light);
  // The frame's (0, 0, -1) turned by its world matrix (no translation); (0, 0, -1) without a
  // frame.
  static PVec3& GetDirection(const RpLight* light, PVec3& out);
  static RwFrame* GetFrame(const RpLight* light) { return light->RwShape::GetFrame(); }
  // The word the engine's light nodes set: 3 while the light shines, 0 when switched off.
  static void SetFlags(RpLight* light, std::int32_t flags) { light->m_flags = flags; }
  static std::int32_t GetFlags(const RpLight* light) { return light->m_flags; }
  static int GetHardwareSlot(const RpLight* light) { return light->m_slot; }
  static int GetOn(const RpLight* light) { return light->m_on; }
  static const float* GetRecord(const RpLight* light) { return light->m_record; }

  // Writes the light into entry index of the shader light array and returns the next index;
  // an inactive light writes nothing and returns index, as does an index past the array. A
  // directional light is written as a far point against its direction (position =
  // -direction x 1000000, fourth value from entry 7) with the direction negated.
  static int WriteShaderRecord(const RpLight* light, int index);

  // The position takes the frame's position row; directional and spot lights turn (0, 0, -1)
  // by the world matrix into their direction.
  void FrameChanged() override;

 private:
  RpLight();
  ~RpLight() override;
  void ResetPlacement();

  std::int32_t m_type = kTypePoint;
  std::int32_t m_flags = 0;
  std::int32_t m_slot = -1;
  std::int32_t m_on = 0;
  float m_record[kRecordFloats] = {};
};

// The process-wide light state: the eight hardware slots, the changed flag, the ambient colour
// handed to the shaders, the number of active lights and the light feature bits derived from it
// (for the vertex and the pixel stage).
struct RpLightState {
  RpLight* slots[RpLight::kHardwareSlots] = {};
  int changed = 0;
  float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int active = 0;
  std::uint32_t vertexLightBits = 0;
  std::uint32_t pixelLightBits = 0;
};
extern RpLightState g_RpLights;

// Only while the light slots are marked changed: the ambient colour := the device's global
// ambient plus every slotted ambient light's colour, the active count := the slotted lights that
// are on with some colour (both only with "Lighting" on and outside a shadow pass), the light
// feature bits from that count; then the mark is cleared.
void UpdateLights();
// Every slot empty, the mark cleared, ambient and count zero (the render layer's start and
// stop). A light that still names a slot keeps its on flag.
void RpLightResetSlots();
// The shader library's light source: the slotted lights written in slot order into its light
// array. Installed by the render layer's start, removed by its stop.
void RpLightInstallShaderSource();
void RpLightRemoveShaderSource();
