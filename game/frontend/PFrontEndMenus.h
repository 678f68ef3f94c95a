#pragma once
#include "gamemodule/PMenuCharacter.h"
#include "engine/PNodePlain.h"

// The front end's plain menus.

// The cheat menu.
PNODE_PLAIN_CLASS(POstrelCheatMenu, PMenuCharacter, PMenuCharacter);

// The save and load menu.
PNODE_PLAIN_CLASS(PMenuSaveLoad, PMenuCharacter, PMenuCharacter);

// The credits menu.
PNODE_PLAIN_CLASS(PMenuCredits, PMenuCharacter, PMenuCharacter);

// The leaderboards menu.
PNODE_PLAIN_CLASS(PMenuLeaderboards, PMenuCharacter, PMenuCharacter);

// The help pages.
PNODE_PLAIN_CLASS(PMenuHelp, PMenuCharacter, PMenuCharacter);
