#include "game/campaign/PMissionMenus.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PMenuMissionOptions, PMenuCharacter, "MenuMissionOptions");

PNODE_PLAIN_DEFINE(PMenuMissionSelection, PMenuCharacter, "MenuMissionSelection");

PNODE_PLAIN_DEFINE(PMenuMissionResults, PMenuCharacter, "MenuMissionResults");

PNODE_PLAIN_DEFINE(PMenuMissionEndDialog, PMenuCharacter, "MenuMissionEndDialog");

PNODE_PLAIN_DEFINE(PMenuSurvivalMissionResults, PMenuCharacter, "MenuSurvivalMissionResults");
