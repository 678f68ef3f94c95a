#include "game/world/POstrelCharacters.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PWalkableBox, PWayPointBox, "WalkableBox");

PNODE_DESCRIPTION(POstrelModelCharacter) {
  using T = POstrelModelCharacter;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_health, &T::m_health>("Health").Listed(0),
      Attr::String<&T::m_skinName, &T::SetSkinName>("SkinName").Listed(1),
      Attr::String<&T::m_eyeName, &T::SetEyeName>("EyeName").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelModelCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelModelCharacter);

PNode* POstrelModelCharacter::Clone(PNode* target) {
  return PCloneFromRows<PModelCharacter>(*this, target);
}

void POstrelModelCharacter::SetSkinName(const char* name) { m_skinName = name; }

void POstrelModelCharacter::SetEyeName(const char* name) { m_eyeName = name; }

PNODE_DESCRIPTION(PPedestrian) {
  using T = PPedestrian;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_walkClipName, &T::m_walkClipName>("WalkClipName").Listed(0),
      Attr::Int<&T::m_deathScore, &T::m_deathScore>("DeathScore").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Pedestrian",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPedestrian);

PNode* PPedestrian::Clone(PNode* target) {
  return PCloneFromRows<POstrelModelCharacter>(*this, target);
}

PNODE_DESCRIPTION(PPlayerCharacter) {
  using T = PPlayerCharacter;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_hitDisableTime, &T::m_hitDisableTime>("HitDisableTime").Listed(0),
      Attr::Float<&T::m_hitVelocityMultipler, &T::m_hitVelocityMultipler>("HitVelocityMultipler")
          .Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PlayerCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPlayerCharacter);

PNode* PPlayerCharacter::Clone(PNode* target) {
  return PCloneFromRows<POstrelModelCharacter>(*this, target);
}

PNODE_DESCRIPTION(PWalkingPlayerCharacter) {
  using T = PWalkingPlayerCharacter;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_jumpAcc, &T::m_jumpAcc>("JumpAcc").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "WalkingPlayerCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PWalkingPlayerCharacter);

PNode* PWalkingPlayerCharacter::Clone(PNode* target) {
  return PCloneFromRows<PPlayerCharacter>(*this, target);
}

PNODE_PLAIN_DEFINE(PHoveringPlayerCharacter, PPlayerCharacter, "HoveringPlayerCharacter");

PNODE_DESCRIPTION(PCharacterGhost) {
  using T = PCharacterGhost;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_fadeVel, &T::m_fadeVel>("FadeVel").Listed(0),
      Attr::Float<&T::m_floatVel, &T::m_floatVel>("FloatVel").Listed(1),
      Attr::Float<&T::m_fullFloatTime, &T::m_fullFloatTime>("FullFloatTime").Listed(2),
      Attr::Float<&T::m_targetFade, &T::m_targetFade>("TargetFade").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharacterGhost",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharacterGhost);

PNode* PCharacterGhost::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}
