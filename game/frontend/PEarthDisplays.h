#pragma once
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"

// The globe displays, the city info panel, the animated tooltip and the leaderboard panel.

// The earth globe of the front end.
class PMainEarthDisplay : public PStateMachine {
  PNODE_CLASS(PMainEarthDisplay, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

// The earth globe of touch devices.
class PMainEarthDisplayMobile : public PStateMachine {
  PNODE_CLASS(PMainEarthDisplayMobile, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

// The city info panel.
class PKWMenuCityInfo : public PStateMachine {
  PNODE_CLASS(PKWMenuCityInfo, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

// An animated tooltip.
class PAnimatedTextToolTip : public PStateMachine {
  PNODE_CLASS(PAnimatedTextToolTip, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

// A leaderboard panel.
class PLeaderboard : public PBehaviour {
  PNODE_CLASS(PLeaderboard, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
};
