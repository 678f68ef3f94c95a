#pragma once
#include "gamemodule/PMenuCharacter.h"
#include "engine/PNodePlain.h"

// The menus of a mission: options, selection, results, end dialog and the survival results.

// The in-game pause menu.
PNODE_PLAIN_CLASS(PMenuMissionOptions, PMenuCharacter, PMenuCharacter);

// The mission selection screen.
PNODE_PLAIN_CLASS(PMenuMissionSelection, PMenuCharacter, PMenuCharacter);

// The mission results screen.
PNODE_PLAIN_CLASS(PMenuMissionResults, PMenuCharacter, PMenuCharacter);

// The dialog at a mission's end.
PNODE_PLAIN_CLASS(PMenuMissionEndDialog, PMenuCharacter, PMenuCharacter);

// The survival results screen.
PNODE_PLAIN_CLASS(PMenuSurvivalMissionResults, PMenuCharacter, PMenuCharacter);
