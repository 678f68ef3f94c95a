#pragma once
#include "game/campaign/POstrelLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "engine/PNodePlain.h"

// The front end's plain menus and its level location.

// The cheat menu.
PNODE_PLAIN_CLASS(POstrelCheatMenu, PMenuCharacter, PMenuCharacter);

// The save and load menu.
PNODE_PLAIN_CLASS(PMenuSaveLoad, PMenuCharacter, PMenuCharacter);

// The credits menu.
PNODE_PLAIN_CLASS(PMenuCredits, PMenuCharacter, PMenuCharacter);

// The splash screen.
PNODE_PLAIN_CLASS(PKWMenuSplash, PMenuCharacter, PMenuCharacter);

// The new-profile menu.
PNODE_PLAIN_CLASS(PKWMenuNewProfile, PMenuCharacter, PMenuCharacter);

// The main menu.
PNODE_PLAIN_CLASS(PKWMenuMain, PMenuCharacter, PMenuCharacter);

// The leaderboards menu.
PNODE_PLAIN_CLASS(PMenuLeaderboards, PMenuCharacter, PMenuCharacter);

// The help pages.
PNODE_PLAIN_CLASS(PMenuHelp, PMenuCharacter, PMenuCharacter);

// The console profile select menu.
PNODE_PLAIN_CLASS(PKWMenuProfileSelectPS3, PMenuCharacter, PMenuCharacter);

// The level location of the front end.
PNODE_PLAIN_CLASS(PMain, POstrelLevelLocation, POstrelLevelLocation);
