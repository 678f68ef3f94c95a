/*
 * Registers the node class under the type name SMPGameStateBase, without attribute or script rows.
 */
#include "engine/game/PSMPGameStateBase.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PSMPGameStateBase) {
  static constexpr PClassDescription kDescription{
      .typeName = "SMPGameStateBase",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PSMPGameStateBase);
