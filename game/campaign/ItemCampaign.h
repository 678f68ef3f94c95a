#pragma once
#include "game/world/IItemCampaign.h"

// The campaign's provider of what the items and the inventory reach above them, installed by
// the game master at start-up.
IItemCampaign& ItemCampaignProvider();
