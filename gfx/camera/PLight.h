#pragma once
#include "gfx/camera/ILightWorlds.h"
#include "gfx/camera/IShadowMapTargets.h"
#include <cstdint>

#include "core/PInstalled.h"
#include "core/PVector.h"
#include "scene/nodes/PShape.h"

class PDNode;
class PLight;
class PNode;
class PObject;
class RpLight;
class RwFrame;

// A shape on an object that owns one Rw light. It keeps the Rw light's two colours (colour x
// intensity, each switched by its emit flag) and its membership in the current level's light
// list and in the shadow-map target's list up to date. The four kinds derive from it.
class PLight : public PShape {
  PNODE_CLASS(PLight, PShape)

 public:
  static constexpr int kTypeNone = -1;
  static constexpr int kTypeDirectional = 1;
  static constexpr int kTypeAmbient = 2;
  static constexpr int kTypePoint = 3;
  static constexpr int kTypeSpot = 5;

  PLight() = default;
  // The Rw light is destroyed.
  ~PLight() override;

  void FinalCleanup() override;
  // Creates the Rw light first, so the attribute block reaches it.
  int ReadFromStream(PStream* stream) override;
  void PostInitOnce(PDNode* group) override;
  bool GetActive() override { return m_active != 0; }
  // The argument is not stored: the lists follow the object's and group's visibility.
  void SetVisible(int visible) override;
  PNode* Clone(PNode* target, PDNode* group) override { return nullptr; }
  void InitForObject(PObject* object) override;
  virtual void CreateRwLight();
  virtual float GetColorFactor() const { return 1.0f; }

  void SetIntensity(float intensity);
  float GetIntensity() const { return m_intensity; }
  void SetColor(PVec4 colour);
  void SetColorRGB(float r, float g, float b) { SetColor(PVec4{r, g, b, 1.0f}); }
  // The colour in a static value (overwritten by the next call).
  const PVec4& GetColor() const;
  void SetRange(float range) { m_range = range; }
  float GetRange() const { return m_range; }
  void SetActive(int active) { m_active = active; }
  void SetCastsShadows(int on);
  int GetCastsShadows() const { return m_castsShadows; }
  void SetEmitDiffuse(int on);
  int GetEmitDiffuse() const { return m_emitDiffuse; }
  void SetEmitSpecular(int on);
  int GetEmitSpecular() const { return m_emitSpecular; }
  void SetShadowLight(int on) { m_shadowLight = on; }
  int GetShadowLight() const { return m_shadowLight; }
  void SetLocalLight(int on) { m_localLight = on; }
  int GetLocalLight() const { return m_localLight; }

  void UpdateColor();
  void UpdateLightLists();
  void EnableRwLight();
  void DisableRwLight();

  int GetLightType() const { return m_lightType; }
  RpLight* GetRwLight() const { return m_rwLight; }
  PNode* GetShadowMapTarget() const { return m_shadowTarget; }

 protected:
  explicit PLight(int type) : m_lightType(type) {}
  // Out of the current level's light list and the shadow-map target's list.
  void LeaveLists();

  float m_intensity = 1.0f;
  float m_range = 1000.0f;
  std::int32_t m_shadowLight = 0;
  std::int32_t m_localLight = 0;
  RpLight* m_rwLight = nullptr;
  std::int32_t m_active = 1;
  std::int32_t m_lightType = kTypeNone;
  float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t m_emitDiffuse = 1;
  std::int32_t m_emitSpecular = 1;
  std::int32_t m_castsShadows = 0;
  PNode* m_shadowTarget = nullptr;
  RwFrame* m_ownFrame = nullptr;
};

class PAmbientLight : public PLight {
  PNODE_CLASS(PAmbientLight, PLight)

 public:
  PAmbientLight() : PLight(kTypeAmbient) { m_castsShadows = 0; }
};

class PDirectionalLight : public PLight {
  PNODE_CLASS(PDirectionalLight, PLight)

 public:
  PDirectionalLight() : PLight(kTypeDirectional) {}
  // The normalised direction of the Rw light; out unchanged without one.
  void GetDirection(PVec3& out) const;
  PVec3 GetDirectionValue() const;
};

class PPointLight : public PLight {
  PNODE_CLASS(PPointLight, PLight)

 public:
  PPointLight() : PLight(kTypePoint) {}
  // 0, 1, 2 and 3 set the Rw light's attenuation; other values are only stored.
  void SetDecayRate(int rate);
  int GetDecayRate() const { return m_decayRate; }

 private:
  std::int32_t m_decayRate = 0;
};

class PSpotLight : public PLight {
  PNODE_CLASS(PSpotLight, PLight)

 public:
  PSpotLight() : PLight(kTypeSpot) {}
  void CreateRwLight() override;
  // Degrees: the inner cone is half the cone, the outer half the cone plus the penumbra.
  void SetConeAngle(float degrees);
  float GetConeAngle() const { return m_coneAngle; }
  void SetPenumbraAngle(float degrees);
  float GetPenumbraAngle() const { return m_penumbraAngle; }
  // Stored only.
  void SetDecayRate(int rate) { m_decayRate = rate; }
  int GetDecayRate() const { return m_decayRate; }

 private:
  void ApplyCone();

  std::int32_t m_decayRate = 0;
  float m_coneAngle = 45.0f;
  float m_penumbraAngle = 0.0f;
};

PLight* CreatePLight(const char* name);
PAmbientLight* CreatePAmbientLight(const char* name);
PDirectionalLight* CreatePDirectionalLight(const char* name);
PPointLight* CreatePPointLight(const char* name);
PSpotLight* CreatePSpotLight(const char* name);
