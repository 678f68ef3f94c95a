#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/rw/RwObject.h"

class CShader;
class RwStream;
class RwTexture;

// How a part of a geometry is drawn: up to five textures (base, environment, bump, dual,
// specular), each with its parameters, three surface values, an RGBA colour and an optional
// texture matrix. The user pointer holds the engine material node.
//
// Record (32-bit little-endian, after the object header): per slot in that order a flag 0 or
// 1 and, when 1, the texture record and the slot's parameters (environment, bump and specular
// one float; dual two 32-bit integers; base none); then the three surface values and the four
// colour bytes. The texture matrix and its flag are not stored.
class RpMaterial : public RwObject {
 public:
  using RwObject::Release;
  enum Slot { kBase, kEnvironment, kBump, kDual, kSpecular, kSlotCount };

  // A new material with one reference.
  static RpMaterial* Create();
  // Drops a reference, deletes at 0; 1.
  static int Release(RpMaterial* material);

  // Counted replace: the new texture gains a reference, the old one loses its.
  static RpMaterial* SetTexture(RpMaterial* material, RwTexture* texture);
  static RpMaterial* SetEnvTexture(RpMaterial* material, RwTexture* texture);
  static RpMaterial* SetBumpTexture(RpMaterial* material, RwTexture* texture);
  static RpMaterial* SetDualTexture(RpMaterial* material, RwTexture* texture, std::int32_t first,
                                    std::int32_t second);
  static RpMaterial* SetSpecTexture(RpMaterial* material, RwTexture* texture);
  static RwTexture* GetTexture(const RpMaterial* material);
  static RwTexture* GetEnvTexture(const RpMaterial* material);
  RwTexture* GetSlotTexture(Slot slot) const { return m_textures[slot]; }

  static RpMaterial* SetColor(RpMaterial* material, const std::uint8_t rgba[4]);
  static const std::uint8_t* GetColor(const RpMaterial* material);
  static RpMaterial* SetEnvParameter(RpMaterial* material, float value);
  static RpMaterial* SetBumpParameter(RpMaterial* material, float value);
  static RpMaterial* SetSpecParameter(RpMaterial* material, float value);
  static RpMaterial* SetSurfaceProperties(RpMaterial* material, float a, float b, float c);
  // 64 bytes copied.
  static RpMaterial* SetTextureMatrix(RpMaterial* material, const PMatrix& matrix);
  static RpMaterial* SetTextureMatrixFlag(RpMaterial* material, std::int32_t flag);
  // The shader the material is drawn with; none by default. Not owned, not stored.
  static RpMaterial* SetShader(RpMaterial* material, CShader* shader);
  static CShader* GetShader(const RpMaterial* material) { return material->m_shader; }

  float GetEnvParameter() const { return m_envParameter; }
  float GetBumpParameter() const { return m_bumpParameter; }
  float GetSpecParameter() const { return m_specParameter; }
  std::int32_t GetDualParameter(int index) const { return m_dualParameters[index & 1]; }
  const float* GetSurfaceProperties() const { return m_surface; }
  const PMatrix& GetTextureMatrix() const { return m_textureMatrix; }
  std::int32_t GetTextureMatrixFlag() const { return m_textureMatrixFlag; }

  // A new material for a null target; copies only name and type.
  RwObject* CopyInto(RwObject* target) const override;
  bool StreamWrite(RwStream* stream) const override;
  // Each named texture is resolved through the texture dictionaries; on a mobile platform
  // target the four textures after the base one are resolved by name only.
  bool StreamRead(RwStream* stream) override;
  std::int32_t StreamSize() const override;

 protected:
  ~RpMaterial() override;

 private:
  RpMaterial();
  void SetSlot(Slot slot, RwTexture* texture);

  RwTexture* m_textures[kSlotCount] = {};
  float m_envParameter = 1.0f;
  float m_bumpParameter = 1.0f;
  std::int32_t m_dualParameters[2] = {0, 0};
  float m_specParameter = 20.0f;
  float m_surface[3] = {0, 0, 0};
  std::uint8_t m_colour[4] = {255, 255, 255, 255};
  PMatrix m_textureMatrix;
  std::int32_t m_textureMatrixFlag = 0;
  CShader* m_shader = nullptr;
};
