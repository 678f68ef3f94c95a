/*
 * Registers the globe's mission select as a plain PCementMenuNodeBrowser under its type name.
 */
#include "game/frontend/PFrontEndBrowsers.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PKWMenuMissionSelectEarth, PCementMenuNodeBrowser, "KWMenuMissionSelectEarth");
