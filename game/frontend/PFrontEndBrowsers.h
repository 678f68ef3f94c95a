#pragma once
#include "gamemodule/PCementMenuBases.h"
#include "engine/PNodePlain.h"
#include "game/frontend/PKWMenuOptions.h"

// The front end's list-browser menus.

// The mission select on the globe.
PNODE_PLAIN_CLASS(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
