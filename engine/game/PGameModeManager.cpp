#include "engine/game/PGameModeManager.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameModeManager) {
  static constexpr PAttrRow kRows[] = {
      Attr::Int<&PGameModeManager::m_numGameModes, &PGameModeManager::m_numGameModes>(
          "NumGameModes"),
      Attr::Bool<&PGameModeManager::m_singlePlayer, &PGameModeManager::m_singlePlayer>(
          "SinglePlayer"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameModeManager",
      .rows = kRows,
  };
};
PNODE_DEFINE(PGameModeManager);
