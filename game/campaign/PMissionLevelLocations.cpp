#include "game/campaign/PMissionLevelLocations.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PPuzzleLevelLocation) {
  static constexpr PClassDescription kDescription{
      .typeName = "PuzzleLevelLocation",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPuzzleLevelLocation);

PNode* PPuzzleLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PMissionLevelLocation>(*this, target);
}

PNODE_DESCRIPTION(PActionLevelLocation) {
  static constexpr PClassDescription kDescription{
      .typeName = "ActionLevelLocation",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionLevelLocation);

PNode* PActionLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PMissionLevelLocation>(*this, target);
}

PNODE_DESCRIPTION(PSurvivalLevelLocation) {
  static constexpr PClassDescription kDescription{
      .typeName = "SurvivalLevelLocation",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PSurvivalLevelLocation);

PNode* PSurvivalLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PActionLevelLocation>(*this, target);
}
