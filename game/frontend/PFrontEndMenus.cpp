#include "game/frontend/PFrontEndMenus.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(POstrelCheatMenu, PMenuCharacter, "OstrelCheatMenu");

PNODE_PLAIN_DEFINE(PMenuSaveLoad, PMenuCharacter, "MenuSaveLoad");

PNODE_PLAIN_DEFINE(PMenuCredits, PMenuCharacter, "MenuCredits");

PNODE_PLAIN_DEFINE(PMenuLeaderboards, PMenuCharacter, "MenuLeaderboards");

PNODE_PLAIN_DEFINE(PMenuHelp, PMenuCharacter, "MenuHelp");
