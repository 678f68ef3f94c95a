/*
 * Builds the constant entry that gives the engine the game's type registration function and a
 * table tying interface names to the providers that supply them; GameMasterEntry returns a
 * reference to that single object.
 */
#include "game/master/GameMasterEntry.h"

#include "game/campaign/BuildingCampaign.h"
#include "game/campaign/DayCycleCampaign.h"
#include "game/campaign/ItemCampaign.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/registry/OstrelTypes.h"
#include "game/campaign/PSocialHelper.h"

namespace {

constexpr SLiveMethod kGameStatsLive[] = {KORVANTA_LIVE(IGameStats, IncrementStat)};

// Only the IGameStats row passes a live-method list; the others give just their name.
const SProviderRow kProviders[] = {
    ProviderRow<IGameStats, &GameStatsProvider>("IGameStats", kGameStatsLive),
    ProviderRow<IItemCampaign, &ItemCampaignProvider>("IItemCampaign"),
    ProviderRow<ICementMissions, &OstrelCementMissionsProvider>("ICementMissions"),
    ProviderRow<IBuildingCampaign, &BuildingCampaignProvider>("IBuildingCampaign"),
    ProviderRow<IDayCycleCampaign, &DayCycleCampaignProvider>("IDayCycleCampaign"),
};

const SEntry kEntry{"game_master", &RegisterOstrelTypes, kProviders};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
