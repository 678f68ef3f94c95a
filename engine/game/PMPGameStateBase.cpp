/*
 * Registers the multi-player add-on class under the type name "MPGameStateBase".
 */
#include "engine/game/PMPGameStateBase.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PMPGameStateBase) {
  static constexpr PClassDescription kDescription{
      .typeName = "MPGameStateBase",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PMPGameStateBase);
