/*
 * Registers the init action base class under the type name "InitAction".
 */
#include "engine/game/PInitAction.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PInitAction) {
  static constexpr PClassDescription kDescription{
      .typeName = "InitAction",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PInitAction);
