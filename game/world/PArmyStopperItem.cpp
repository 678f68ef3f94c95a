#include "game/world/PArmyStopperItem.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PArmyStopperItem) {
  static constexpr PClassDescription kDescription{
      .typeName = "ArmyStopperItem",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PArmyStopperItem);

PNode* PArmyStopperItem::Clone(PNode* target) { return PCloneFromRows<PActionItem>(*this, target); }
