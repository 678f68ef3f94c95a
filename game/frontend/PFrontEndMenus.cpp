#include "game/frontend/PFrontEndMenus.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(POstrelCheatMenu, PMenuCharacter, "OstrelCheatMenu");

PNODE_PLAIN_DEFINE(PMenuSaveLoad, PMenuCharacter, "MenuSaveLoad");

PNODE_PLAIN_DEFINE(PMenuCredits, PMenuCharacter, "MenuCredits");

PNODE_PLAIN_DEFINE(PKWMenuSplash, PMenuCharacter, "KWMenuSplash");

PNODE_PLAIN_DEFINE(PKWMenuNewProfile, PMenuCharacter, "KWMenuNewProfile");

PNODE_PLAIN_DEFINE(PKWMenuMain, PMenuCharacter, "KWMenuMain");

PNODE_PLAIN_DEFINE(PMenuLeaderboards, PMenuCharacter, "MenuLeaderboards");

PNODE_PLAIN_DEFINE(PMenuHelp, PMenuCharacter, "MenuHelp");

PNODE_PLAIN_DEFINE(PKWMenuProfileSelectPS3, PMenuCharacter, "KWMenuProfileSelectPS3");

PNODE_PLAIN_DEFINE(PMain, POstrelLevelLocation, "Main");
