#pragma once
#include "game/world/IDayCycleCampaign.h"

// The campaign's provider of the day time carried between levels, installed by the game master
// at start-up.
IDayCycleCampaign& DayCycleCampaignProvider();
