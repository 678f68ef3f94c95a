#include "engine/game/PGameMode.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameMode) {
  static constexpr PScriptRow kScript[] = {
      Script::Method<&PGameMode::GetIsActive>("GetIsActive"),
      Script::Action<&PGameMode::SetIsActive>("SetIsActive"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameMode",
      .script = kScript,
      .scriptChain = kChainTo<PDNode>,  // scripts see a mode as a dynamic node
  };
};
PNODE_DEFINE(PGameMode);
