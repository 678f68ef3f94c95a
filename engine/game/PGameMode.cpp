/*
 * Publishes only the active flag to scripts, through a getter and a setter; the mode queries have
 * no row in this description.
 */
#include "engine/game/PGameMode.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameMode) {
  static constexpr PClassRow kRows[] = {
      Script::Method<&PGameMode::GetIsActive>("GetIsActive"),
      Script::Action<&PGameMode::SetIsActive>("SetIsActive"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameMode",
      .rows = kRows,
      .scriptChain = kChainTo<PDNode>,  // scripts see a mode as a dynamic node
  };
};
PNODE_DEFINE(PGameMode);
