/*
 * Suppresses the campaign's army countdown on use; a drop is allowed only while a countdown exists
 * and is not yet suppressed, so a successful use also makes CanBeDropped false, since both work on
 * the same campaign state.
 */
#include "game/world/PArmyStopperItem.h"

#include "engine/PNodeDescription.h"
#include "game/world/IItemCampaign.h"

PNODE_DESCRIPTION(PArmyStopperItem) {
  static constexpr PClassDescription kDescription{.typeName = "ArmyStopperItem",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PArmyStopperItem);

PNode* PArmyStopperItem::Clone(PNode* target) { return PCloneFromRows<PActionItem>(*this, target); }

void PArmyStopperItem::Use() {
  if (ItemCampaign().HasArmyCountdown()) {
    ItemCampaign().SetArmyCountdownSuppressed(true);
  }
}

bool PArmyStopperItem::CanBeDropped() {
  IItemCampaign& campaign = ItemCampaign();
  return campaign.HasArmyCountdown() && !campaign.IsArmyCountdownSuppressed();
}
