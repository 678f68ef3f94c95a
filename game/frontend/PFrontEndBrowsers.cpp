#include "game/frontend/PFrontEndBrowsers.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PMenuCustomItemLevelSelect, PCementMenuNodeBrowser, "MenuCustomItemLevelSelect");

PNODE_PLAIN_DEFINE(PKWMenuSpacebuckStore, PCementMenuNodeBrowser, "KWMenuSpacebuckStore");

PNODE_PLAIN_DEFINE(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser, "KWMenuMissionSelectEarth");
