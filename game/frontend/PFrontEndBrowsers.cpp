#include "game/frontend/PFrontEndBrowsers.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PKWMenuProfileSelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuProfileSelect",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuProfileSelect);

PNode* PKWMenuProfileSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuOptions) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuOptions",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuOptions);

PNode* PKWMenuOptions::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuCitySelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuCitySelect",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuCitySelect);

PNode* PKWMenuCitySelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuMissionSelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuMissionSelect",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuMissionSelect);

PNode* PKWMenuMissionSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PMenuCustomItemLevelSelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuCustomItemLevelSelect",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuCustomItemLevelSelect);

PNode* PMenuCustomItemLevelSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuSpacebuckStore) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuSpacebuckStore",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuSpacebuckStore);

PNode* PKWMenuSpacebuckStore::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuMissionSelectEarth) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuMissionSelectEarth",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuMissionSelectEarth);

PNode* PKWMenuMissionSelectEarth::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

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
