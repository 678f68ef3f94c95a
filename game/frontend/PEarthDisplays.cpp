#include "game/frontend/PEarthDisplays.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PMainEarthDisplay, PStateMachine, "MainEarthDisplay");

PNODE_PLAIN_DEFINE(PMainEarthDisplayMobile, PStateMachine, "MainEarthDisplayMobile");

PNODE_PLAIN_DEFINE(PKWMenuCityInfo, PStateMachine, "KWMenuCityInfo");

PNODE_PLAIN_DEFINE(PAnimatedTextToolTip, PStateMachine, "AnimatedTextToolTip");

PNODE_PLAIN_DEFINE(PLeaderboard, PBehaviour, "Leaderboard");
