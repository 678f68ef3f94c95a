#pragma once
#include "gfx/PMaterial.h"

// A material with the extra inputs of the richer shaders: bump and specular textures, a
// specular cosine power, environment blending, Fresnel rim values, a refraction switch and
// colour, and a motion-blur switch. Applied, compared, persisted and cloned on top of
// everything PMaterial does.
class PSuperMaterial : public PMaterial {
  PNODE_CLASS(PSuperMaterial, PMaterial)

 public:
  PSuperMaterial() = default;
  // The bump and specular nodes are deleted.
  ~PSuperMaterial() override;

  PNode* Clone(PNode* target) override;
  // PMaterial's clean-up, then the bump and specular nodes are cleaned up and deleted.
  void FinalCleanup() override;
  // After PMaterial's record: the specular node, then the bump node (flag, record).
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  // Specular w := CosinePower, the motion-blur switch, the bump and specular textures
  // (outside the shadow-map pass), then PMaterial::Apply.
  void Apply(PShape* shape, RpMaterial* material) override;
  PSuperMaterial* GetSuperMaterial() override { return this; }
  // PMaterial's comparison; against another super material also the added values.
  bool IsEqual(PMaterial* other) override;
  // PMaterial's fog, then the Fresnel and refraction values to the device.
  void ApplyFog() override;

  // Each stores and queues a change.
  void SetCosinePower(float value) { StoreQueued(m_cosinePower, value); }
  void SetEnvBlendMode(int value) { StoreQueued(m_envBlendMode, value); }
  void SetEnvAlpha(float value) { StoreQueued(m_envAlpha, value); }
  void SetBumpHeight(float value) { StoreQueued(m_bumpHeight, value); }
  void SetFresnelFuriness(float value) { StoreQueued(m_fresnelFuriness, value); }
  void SetFresnelIntensity(float value) { StoreQueued(m_fresnelIntensity, value); }
  void SetFresnelSheen(float value) { StoreQueued(m_fresnelSheen, value); }
  void SetFresnel(PVec4 colour) { StoreQueued(m_fresnel, colour); }
  void SetRefraction(int value) { StoreQueued(m_refraction, value); }
  void SetRefractionR(float value) { StoreQueued(m_refractionR, value); }
  void SetRefractionG(float value) { StoreQueued(m_refractionG, value); }
  void SetRefractionB(float value) { StoreQueued(m_refractionB, value); }
  void SetRefractionA(float value) { StoreQueued(m_refractionA, value); }
  void SetUseMotionBlur(int value) { StoreQueued(m_useMotionBlur, value); }
  float GetCosinePower() const { return m_cosinePower; }
  int GetEnvBlendMode() const { return m_envBlendMode; }
  float GetEnvAlpha() const { return m_envAlpha; }
  float GetBumpHeight() const { return m_bumpHeight; }
  float GetFresnelFuriness() const { return m_fresnelFuriness; }
  float GetFresnelIntensity() const { return m_fresnelIntensity; }
  float GetFresnelSheen() const { return m_fresnelSheen; }
  const PVec4& GetFresnel() const { return m_fresnel; }
  int GetRefraction() const { return m_refraction; }
  float GetRefractionR() const { return m_refractionR; }
  float GetRefractionG() const { return m_refractionG; }
  float GetRefractionB() const { return m_refractionB; }
  float GetRefractionA() const { return m_refractionA; }
  int GetUseMotionBlur() const { return m_useMotionBlur; }

  // With the node: its texture name and a queued change; without one nothing happens.
  void SetBumpTextureName(const char* name);
  void SetSpecTextureName(const char* name);
  const char* GetBumpTextureName() const;
  const char* GetSpecTextureName() const;
  void SetBumpTextureNode(PTexture* texture) { m_bumpTexture = texture; }
  void SetSpecTextureNode(PTexture* texture) { m_specTexture = texture; }
  PTexture* GetBumpTexture() const { return m_bumpTexture; }
  PTexture* GetSpecTexture() const { return m_specTexture; }

 private:
  float m_cosinePower = 20.0f;
  int m_envBlendMode = 0;
  float m_envAlpha = 1.0f;
  float m_bumpHeight = 1.0f;
  float m_fresnelFuriness = 20.0f;
  float m_fresnelIntensity = 4.0f;
  float m_fresnelSheen = 0.15f;
  PVec4 m_fresnel{0.0f, 0.0f, 0.0f, 0.0f};
  int m_refraction = 0;
  float m_refractionR = 0.5f;
  float m_refractionG = 0.5f;
  float m_refractionB = 0.5f;
  float m_refractionA = 0.5f;
  int m_useMotionBlur = 1;
  PTexture* m_bumpTexture = nullptr;
  PTexture* m_specTexture = nullptr;
};

// A new super material of that name.
PSuperMaterial* CreatePSuperMaterial(const char* name);
