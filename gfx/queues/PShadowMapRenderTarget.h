#pragma once
#include "core/PInstalled.h"
#include "core/PVector.h"
#include "gfx/queues/PRenderTarget.h"

// The kind and vector of a shadow-casting light as the shadow camera needs them: a
// directional light's direction, or a point or spot light's world position.
struct PShadowLight {
  enum Kind { kOther, kDirectional, kPoint, kSpot };
  Kind kind = kOther;
  PVec3 vector{};
};

// What the shadow map asks of the lights it lists. The light subsystem installs it; the
// default describes every light as one of another kind.
class IShadowLights {
 public:
  virtual ~IShadowLights() = default;
  virtual PShadowLight Describe(PNode* light) { return {}; }
};
inline IShadowLights& ShadowLights() { return PInstalled<IShadowLights>::Get(); }
inline void InstallShadowLights(IShadowLights* lights) {
  PInstalled<IShadowLights>::Install(lights);
}

// Where the shadow camera stands for focus point F: F - 100 x direction for a directional
// light, F + 100 x norm(position - F) for a point or spot light (norm(30, 100, 30) when the
// light is within 0.1 of F), (30, 100, 30) for any other.
PVec3 ShadowCameraPosition(const PVec3& focus, const PShadowLight& light);

// The level's one shadow-map target: the depth of the shadow-casting shapes seen from the
// first listed light, rendered into a depth texture the material shaders sample. The most
// recently constructed one is current.
class PShadowMapRenderTarget : public PRenderTarget {
  PNODE_CLASS(PShadowMapRenderTarget, PRenderTarget)

 public:
  static constexpr float kCameraDistance = 100.0f;
  static constexpr float kNearClip = 1.0f;
  static constexpr float kFarClip = 100.0f;
  static constexpr float kOffsetFactor = 4.0f;
  static constexpr float kOffsetUnits = 4.0f;
  static constexpr std::uint32_t kShadowMask = 0x8;

  PShadowMapRenderTarget();
  // No shadow map is current afterwards when this one was.
  ~PShadowMapRenderTarget() override;

  // A depth raster, then the base pass.
  void PostInitOnce(PDNode* group) override;
  // Shadows on and a light listed.
  bool IsNeeded() override;
  // Nothing without a light; else the shadow pass for the view camera's focus point.
  void BeginRender() override;
  // The shadow pass, the shadow camera placed for focus point F and the first light.
  void BeginShadow(const PVec3& focus);
  // Polygon offset off, the clip distances and lighting back, the shadow pass cleared.
  void EndRender() override;
  int GetTextureFlags() override { return 13; }

  // Each light at most once.
  void AddLight(PNode* light);
  void RemoveLight(PNode* light);
  bool FindLight(PNode* light) const { return m_lights.IndexOf(light) >= 0; }
  PBaseArray<PNode>& GetLights() { return m_lights; }

  // Where the last pass put the shadow camera and what it looked at.
  const PVec3& GetCameraPosition() const { return m_cameraPosition; }
  const PVec3& GetCameraTarget() const { return m_cameraTarget; }

  static PShadowMapRenderTarget* GetCurrent() { return s_current; }

 private:
  float m_savedNear = 0.0f;
  float m_savedFar = 0.0f;
  PBaseArray<PNode> m_lights;
  PVec3 m_cameraPosition{};
  PVec3 m_cameraTarget{};
  bool m_passBegun = false;

  static inline PShadowMapRenderTarget* s_current = nullptr;
};
