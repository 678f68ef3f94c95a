#pragma once
#include "gamemodule/PCementMenuBases.h"
#include "engine/PNodePlain.h"
#include "game/frontend/PKWMenuOptions.h"

// The front end's list-browser menus.

// The custom item level select menu.
PNODE_PLAIN_CLASS(PMenuCustomItemLevelSelect, PCementMenuNodeBrowser, PCementMenuNodeBrowser);

// The spacebuck store.
PNODE_PLAIN_CLASS(PKWMenuSpacebuckStore, PCementMenuNodeBrowser, PCementMenuNodeBrowser);

// The mission select on the globe.
PNODE_PLAIN_CLASS(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser, PCementMenuNodeBrowser);
