#include "game/campaign/PMissionLevelLocations.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PPuzzleLevelLocation, PMissionLevelLocation, "PuzzleLevelLocation");

PNODE_PLAIN_DEFINE(PActionLevelLocation, PMissionLevelLocation, "ActionLevelLocation");

PNODE_PLAIN_DEFINE(PSurvivalLevelLocation, PActionLevelLocation, "SurvivalLevelLocation");
