#pragma once
#include "game/world/IBuildingCampaign.h"

// The campaign's provider of what the buildings reach above them, installed by the game master
// at start-up.
IBuildingCampaign& BuildingCampaignProvider();
