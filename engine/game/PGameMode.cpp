#include "engine/game/PGameMode.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameMode) {
  static constexpr PClassDescription kDescription{
      .typeName = "GameMode",
  };
};
PNODE_DEFINE(PGameMode);
