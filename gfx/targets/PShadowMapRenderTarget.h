#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "gfx/targets/PRenderTarget.h"

class CShader;
class PLight;

// The kind and vector of a shadow-casting light as the shadow camera needs them: a
// directional light's direction, or a point or spot light's world position.
struct PShadowLight {
  enum Kind { kOther, kDirectional, kPoint, kSpot };
  Kind kind = kOther;
  PVec3 vector{};
};
// The kind of the light, with its direction or world position; null is of another kind.
PShadowLight DescribeShadowLight(PLight* light);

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
  // Nothing without a light; else the shadow pass: shadow shaders bound, lighting off, the
  // shadow camera placed for the current camera's look-at point and the first light, the
  // clip distances 1 and 100, the projection fitted around the current view between them,
  // polygon offset and the shadow render mask.
  void BeginRender() override;
  // Polygon offset off, the shadow camera's own projection back, the clip distances,
  // lighting and shaders back, the shadow pass cleared. Nothing when no pass began.
  void EndRender() override;
  int GetTextureFlags() override { return 13; }

  // Each light at most once.
  void AddLight(PLight* light);
  void RemoveLight(PLight* light);
  bool FindLight(PLight* light) const { return m_lights.IndexOf(light) >= 0; }
  PBaseArray<PLight>& GetLights() { return m_lights; }

  // Where the last pass put the shadow camera and what it looked at.
  const PVec3& GetCameraPosition() const { return m_cameraPosition; }
  const PVec3& GetCameraTarget() const { return m_cameraTarget; }

  static PShadowMapRenderTarget* GetCurrent() { return s_current; }
  // Whether the projection is fitted orthographically in the light's frame (default 1) or
  // in perspective.
  static void SetOrthoFit(int on) { s_orthoFit = on; }
  static int GetOrthoFit() { return s_orthoFit; }

 private:
  float m_savedNear = 0.0f;
  float m_savedFar = 0.0f;
  int m_savedLighting = 0;  // the device's lighting switch before the pass
  PBaseArray<PLight> m_lights;
  PVec3 m_cameraPosition{};
  PVec3 m_cameraTarget{};
  PVec3 m_corners[8] = {};
  bool m_passBegun = false;
  bool m_vertexBound = false;
  bool m_pixelBound = false;

  static inline PShadowMapRenderTarget* s_current = nullptr;
  static inline int s_orthoFit = 1;
};
