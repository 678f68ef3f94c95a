#include "game/campaign/PMissionMenus.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PMenuMissionOptions) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuMissionOptions",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuMissionOptions);

PNode* PMenuMissionOptions::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuMissionSelection) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuMissionSelection",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuMissionSelection);

PNode* PMenuMissionSelection::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuMissionResults) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuMissionResults",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuMissionResults);

PNode* PMenuMissionResults::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuMissionEndDialog) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuMissionEndDialog",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuMissionEndDialog);

PNode* PMenuMissionEndDialog::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PMenuSurvivalMissionResults) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuSurvivalMissionResults",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuSurvivalMissionResults);

PNode* PMenuSurvivalMissionResults::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}
