#include "game/master/GameMasterEntry.h"

#include "game/campaign/BuildingCampaign.h"
#include "game/campaign/DayCycleCampaign.h"
#include "game/campaign/ItemCampaign.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/registry/OstrelTypes.h"
#include "game/campaign/PSocialHelper.h"
#include "game/world/IItemHighlighter.h"

namespace {

constexpr SLiveMethod kGameStatsLive[] = {KORVANTA_LIVE(IGameStats, IncrementStat)};

const SProviderRow kProviders[] = {
    ProviderRow<IGameStats, &GameStatsProvider>("IGameStats", kGameStatsLive),
    ProviderRow<IItemCampaign, &ItemCampaignProvider>("IItemCampaign"),
    ProviderRow<ICementMissions, &OstrelCementMissionsProvider>("ICementMissions"),
    ProviderRow<IBuildingCampaign, &BuildingCampaignProvider>("IBuildingCampaign"),
    ProviderRow<IDayCycleCampaign, &DayCycleCampaignProvider>("IDayCycleCampaign"),
};

// The item highlighter the items mark their char refs with: the HUD's highlighter is not built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IItemHighlighter>("IItemHighlighter"),
};

const SEntry kEntry{"game_master", &RegisterOstrelTypes, kProviders, kAwaited};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
