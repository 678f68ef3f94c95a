#include "game/master/GameMasterEntry.h"

#include "game/campaign/ICementLevelRecords.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/ItemCampaign.h"
#include "game/registry/OstrelTypes.h"
#include "game/campaign/PSocialHelper.h"
#include "game/world/IItemHighlighter.h"

namespace {

constexpr SLiveMethod kGameStatsLive[] = {KORVANTA_LIVE(IGameStats, IncrementStat)};

const SProviderRow kProviders[] = {
    ProviderRow<IGameStats, &GameStatsProvider>("IGameStats", kGameStatsLive),
    ProviderRow<IItemCampaign, &ItemCampaignProvider>("IItemCampaign"),
};

// The front end's dialogs and in-game HUDs the mission flow reaches, and the item highlighter
// the items mark their char refs with: the front end is not built. The level editor's level
// records the mission's screens read: the editor's records are not built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IMissionFrontEnd>("IMissionFrontEnd"),
    AwaitedRow<IItemHighlighter>("IItemHighlighter"),
    AwaitedRow<ICementLevelRecords>("ICementLevelRecords"),
};

const SEntry kEntry{"game_master", &RegisterOstrelTypes, kProviders, kAwaited};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
