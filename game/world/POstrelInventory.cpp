#include "game/world/POstrelInventory.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(POstrelInventory) {
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelInventory",
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelInventory);

PNode* POstrelInventory::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}
