#include "game/frontend/PFrontEndMenus.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(POstrelCheatMenu) {
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelCheatMenu",
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelCheatMenu);

PNode* POstrelCheatMenu::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuSaveLoad) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuSaveLoad",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuSaveLoad);

PNode* PMenuSaveLoad::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PMenuCredits) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuCredits",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuCredits);

PNode* PMenuCredits::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PKWMenuSplash) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuSplash",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuSplash);

PNode* PKWMenuSplash::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PKWMenuNewProfile) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuNewProfile",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuNewProfile);

PNode* PKWMenuNewProfile::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuMain) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuMain",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuMain);

PNode* PKWMenuMain::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PMenuLeaderboards) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuLeaderboards",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuLeaderboards);

PNode* PMenuLeaderboards::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuHelp) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuHelp",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuHelp);

PNode* PMenuHelp::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PKWMenuProfileSelectPS3) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuProfileSelectPS3",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuProfileSelectPS3);

PNode* PKWMenuProfileSelectPS3::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMain) {
  static constexpr PClassDescription kDescription{
      .typeName = "Main",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMain);

PNode* PMain::Clone(PNode* target) { return PCloneFromRows<POstrelLevelLocation>(*this, target); }
