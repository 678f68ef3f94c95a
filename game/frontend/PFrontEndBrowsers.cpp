#include "game/frontend/PFrontEndBrowsers.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PKWMenuCitySelect, PCementMenuNodeBrowser, "KWMenuCitySelect");

PNODE_PLAIN_DEFINE(PKWMenuMissionSelect, PCementMenuNodeBrowser, "KWMenuMissionSelect");

PNODE_PLAIN_DEFINE(PMenuCustomItemLevelSelect, PCementMenuNodeBrowser, "MenuCustomItemLevelSelect");

PNODE_PLAIN_DEFINE(PKWMenuSpacebuckStore, PCementMenuNodeBrowser, "KWMenuSpacebuckStore");

PNODE_PLAIN_DEFINE(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser, "KWMenuMissionSelectEarth");

PNODE_DESCRIPTION(PMenuCampaignSelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuCampaignSelect",
      .chain = kChainTo<PMenuCharacter>,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuCampaignSelect);

PNode* PMenuCampaignSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}
