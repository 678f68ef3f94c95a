#include "game/frontend/PEarthDisplays.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PMainEarthDisplay) {
  static constexpr PClassDescription kDescription{
      .typeName = "MainEarthDisplay",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMainEarthDisplay);

PNode* PMainEarthDisplay::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PMainEarthDisplayMobile) {
  static constexpr PClassDescription kDescription{
      .typeName = "MainEarthDisplayMobile",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMainEarthDisplayMobile);

PNode* PMainEarthDisplayMobile::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PKWMenuCityInfo) {
  static constexpr PClassDescription kDescription{
      .typeName = "KWMenuCityInfo",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PKWMenuCityInfo);

PNode* PKWMenuCityInfo::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PAnimatedTextToolTip) {
  static constexpr PClassDescription kDescription{
      .typeName = "AnimatedTextToolTip",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PAnimatedTextToolTip);

PNode* PAnimatedTextToolTip::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PLeaderboard) {
  static constexpr PClassDescription kDescription{
      .typeName = "Leaderboard",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PLeaderboard);

PNode* PLeaderboard::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }
