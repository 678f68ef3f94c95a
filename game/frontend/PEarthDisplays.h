#pragma once
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

// The globe displays, the city info panel, the animated tooltip and the leaderboard panel.

// The earth globe of the front end.
PNODE_PLAIN_CLASS(PMainEarthDisplay, PStateMachine, PStateMachine);

// The earth globe of touch devices.
PNODE_PLAIN_CLASS(PMainEarthDisplayMobile, PStateMachine, PStateMachine);

// The city info panel.
PNODE_PLAIN_CLASS(PKWMenuCityInfo, PStateMachine, PStateMachine);

// An animated tooltip.
PNODE_PLAIN_CLASS(PAnimatedTextToolTip, PStateMachine, PStateMachine);

// A leaderboard panel.
PNODE_PLAIN_CLASS(PLeaderboard, PBehaviour, PBehaviour);
