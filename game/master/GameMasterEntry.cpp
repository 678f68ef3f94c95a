#include "game/master/GameMasterEntry.h"

#include "game/campaign/IMissionFrontEnd.h"
#include "game/registry/OstrelTypes.h"
#include "game/campaign/PSocialHelper.h"

namespace {

constexpr SLiveMethod kGameStatsLive[] = {KORVANTA_LIVE(IGameStats, IncrementStat)};

const SProviderRow kProviders[] = {
    ProviderRow<IGameStats, &GameStatsProvider>("IGameStats", kGameStatsLive),
};

// The front end's dialogs and in-game HUDs the mission flow reaches: the front end is not
// built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IMissionFrontEnd>("IMissionFrontEnd"),
};

const SEntry kEntry{"game_master", &RegisterOstrelTypes, kProviders, kAwaited};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
