#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PShape.h"

class PSoundFX;

// A 3D sound placed in a model: a shape that is never drawn, owning one 3D sound effect at its
// object. Its character tells it each frame whether the character is visible: loops stop
// while it is hidden and start again when it shows; a one-shot cannot start while it is
// hidden. The getters read the live effect, so a save keeps its current values.
class PSound3DNode : public PShape, public ICharSoundNode {
  PNODE_CLASS(PSound3DNode, PShape)

 public:
  ~PSound3DNode() override;
  // The shape's, then the effect stops and goes, and the node leaves its character.
  void FinalCleanup() override;
  // Hidden, as its geometry is never drawn.
  void PrepareForCollision() override;
  // Does nothing: the node is never shown.
  void SetVisible(int visible) override {}
  PNode* Clone(PNode* target, PDNode* group) override;
  // The shape's, then the effect (a plain wave takes the node's volume, distances and
  // frequency), its loop and play flags, and the character that lists the node.
  void InitForObject(PObject* object) override;

  void UpdateActivity(int visible) override;

  void SetFilename(const char* name) { m_filename = name != nullptr ? name : ""; }
  const char* GetFilename() const { return m_filename.c_str(); }
  // Ignored when unchanged; a one-shot start is refused while the character is hidden.
  void SetPlay(int play);
  int GetPlay();
  void SetLoop(int loop);
  int GetLoop();
  void SetVolume(float volume);
  float GetVolume();
  void SetMaxDistance(float distance);
  float GetMaxDistance();
  void SetMinDistance(float distance);
  float GetMinDistance();
  void SetFrequency(float frequency);
  float GetFrequency();
  void SetIsMovingSound(int moving) { m_isMovingSound = moving; }
  int GetIsMovingSound() const { return m_isMovingSound; }
  void SetIsAnimated(int animated) { m_isAnimated = animated; }
  int GetIsAnimated() const { return m_isAnimated; }

  PSoundFX* GetSoundFX() const { return m_effect; }
  PCharacter* GetCharacter() const { return m_character.Get(); }

 private:
  PObject* Object() const { return GetOwnerObject(); }

  PString m_filename;
  PSoundFX* m_effect = nullptr;
  int m_play = 0;
  int m_loop = 0;
  float m_volume = 1.0f;
  float m_maxDistance = 100.0f;
  float m_minDistance = 1.0f;
  float m_frequency = 1.0f;
  int m_isMovingSound = 0;
  int m_isAnimated = 0;
  PNodeHandle<PCharacter> m_character;
  PNodeHandle<PObject> m_rootObject;
};
