/*
 * Publishes the mode settings. The single-player flag and the mode number are both attributes and
 * script values, while hot seat and variant level have script methods only. The mode list has no
 * row, and the number is independent of it: setting NumGameModes to 4 adds no mode.
 */
#include "engine/game/PGameModeManager.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameModeManager) {
  using S = PGameModeManager;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&PGameModeManager::m_numGameModes, &PGameModeManager::m_numGameModes>(
          "NumGameModes"),
      Attr::Bool<&PGameModeManager::m_singlePlayer, &PGameModeManager::m_singlePlayer>(
          "SinglePlayer"),
      Script::Method<&S::GetSinglePlayer>("GetSinglePlayer"),
      Script::Method<&S::GetNumGameModes>("GetNumGameModes"),
      Script::Method<&S::GetIsHotSeatMode>("GetIsHotSeatMode"),
      Script::Method<&S::GetVariantLevel>("GetVariantLevel"),
      Script::Action<&S::SetNumGameModes>("SetNumGameModes"),
      Script::Action<&S::SetSinglePlayer>("SetSinglePlayer"),
      Script::Action<&S::SetHotSeatMode>("SetHotSeatMode"),
      Script::Action<&S::SetVariantLevel>("SetVariantLevel"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameModeManager",
      .rows = kRows,
  };
};
PNODE_DEFINE(PGameModeManager);
