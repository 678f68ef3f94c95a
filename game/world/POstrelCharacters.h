#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "game/world/PUFOCharacter.h"
#include "gamemodule/PModelCharacter.h"
#include "scene/curves/PWaypoints.h"
#include "engine/PNodePlain.h"

// The game's characters: walkable boxes, model characters, pedestrians, the player's
// characters, the UFO and its barriers, and the ghosts of the dead.

// A waypoint box pedestrians may walk on.
PNODE_PLAIN_CLASS(PWalkableBox, PWayPointBox, PWayPointBox);

// A model character of the game with health, a skin and eyes.
class POstrelModelCharacter : public PModelCharacter {
  PNODE_CLASS(POstrelModelCharacter, PModelCharacter)

 public:
  enum State { MODEL_ALIVE = 0, MODEL_DEAD = 1, MODEL_SPAWN_GHOST = 2, MODEL_FADE_OUT = 3 };

  PNode* Clone(PNode* target) override;
  void FadeOutCharacter() { SetStateIndex(MODEL_FADE_OUT); }
  // Store the skin or eye texture name the character wears.
  void SetSkinName(const char* name);
  void SetEyeName(const char* name);

 private:
  friend struct PNodeDescriptionOf<POstrelModelCharacter>;
  float m_health = 100.0f;
  PString m_skinName;
  PString m_eyeName;
};

// A pedestrian: its walk clip and the score its death gives.
class PPedestrian : public POstrelModelCharacter {
  PNODE_CLASS(PPedestrian, POstrelModelCharacter)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PPedestrian>;
  PString m_walkClipName;
  int m_deathScore = 0;
};

// A character the player steers, stunned for a while when hit.
class PPlayerCharacter : public POstrelModelCharacter {
  PNODE_CLASS(PPlayerCharacter, POstrelModelCharacter)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PPlayerCharacter>;
  float m_hitDisableTime = 0.0f;
  float m_hitVelocityMultipler = 1.0f;
};

// A walking player character that can jump.
class PWalkingPlayerCharacter : public PPlayerCharacter {
  PNODE_CLASS(PWalkingPlayerCharacter, PPlayerCharacter)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PWalkingPlayerCharacter>;
  float m_jumpAcc = 0.0f;
};

// A hovering player character.
PNODE_PLAIN_CLASS(PHoveringPlayerCharacter, PPlayerCharacter, PPlayerCharacter);

// The ghost that rises from a dead character and fades away.
class PCharacterGhost : public PStateMachine {
  PNODE_CLASS(PCharacterGhost, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCharacterGhost>;
  float m_fadeVel = 1.0f;
  float m_floatVel = 1.0f;
  float m_fullFloatTime = 5.0f;
  float m_targetFade = 0.5f;
};
