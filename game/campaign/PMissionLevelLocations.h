#pragma once
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelRecords.h"
#include "scene/nodes/PObject.h"
#include "engine/PNodePlain.h"

// The puzzle, action and survival level locations of missions.

// The level location of puzzle missions.
PNODE_PLAIN_CLASS(PPuzzleLevelLocation, PMissionLevelLocation, PMissionLevelLocation);

// The level location of action missions.
PNODE_PLAIN_CLASS(PActionLevelLocation, PMissionLevelLocation, PMissionLevelLocation);

// The level location of survival runs.
PNODE_PLAIN_CLASS(PSurvivalLevelLocation, PActionLevelLocation, PActionLevelLocation);
