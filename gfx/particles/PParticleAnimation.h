#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"

struct PParticle;
class PAniControllerBase;

// Shapes the particles of the emitters naming it: an offset added to a particle's position,
// a size and colour factor and a texture index, each an attribute that animation controllers
// drive over the particle's age (AnimLoopCount cycles per life). The emitter applies it to
// each of its living particles whose animation index selects it, on the main thread.
//
// Block: Position (vec3), Size (float), Color (4 floats), TextureIndex (int32),
// AnimLoopCount (float), AniControllerNames (string list).
class PParticleAnimation : public PBehaviour {
  PNODE_CLASS(PParticleAnimation, PBehaviour)

 public:
  PParticleAnimation() = default;

  PNode* Clone(PNode* target) override;
  // The behaviour's pass; the first name entry split at commas; the controllers by name.
  void PreInitOnce(PDNode* group) override;

  // position += Position (as the last evaluation left it); then, with AnimLoopCount > 0,
  // every controller is put at the particle's phase (the fraction of AnimLoopCount x age).
  void ApplyToParticle(PParticle& particle);

  const PVec3& GetPosition() const { return m_position; }
  void SetPosition(const PVec3& position) { m_position = position; }
  float GetSize() const { return m_size; }
  void SetSize(float size) { m_size = size; }
  const PVec4& GetColor() const { return m_color; }
  void SetColor(const PVec4& color) { m_color = color; }
  int GetTextureIndex() const { return m_textureIndex; }
  void SetTextureIndex(int index) { m_textureIndex = index; }
  float GetAnimLoopCount() const { return m_animLoopCount; }
  void SetAnimLoopCount(float count) { m_animLoopCount = count; }
  PStringArray& GetAniControllerNames() { return m_controllerNames; }
  PBaseArray<PDNode>& GetAniControllers() { return m_controllers; }

 private:
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  float m_size = 1.0f;
  PVec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t m_textureIndex = 0;
  float m_animLoopCount = 1.0f;
  PStringArray m_controllerNames;
  PBaseArray<PDNode> m_controllers;
};
