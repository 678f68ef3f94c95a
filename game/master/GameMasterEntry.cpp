#include "game/master/GameMasterEntry.h"

#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/OstrelTypes.h"
#include "game/campaign/PSocialHelper.h"

namespace {

void RegisterOstrelClasses() {
  BindModuleClasses(GetOstrelClasses());
  // A class of the list not built has its module functions but no method table.
  RegisterModuleScriptSet(GetOstrelClasses());
}

constexpr SLiveMethod kGameStatsLive[] = {KORVANTA_LIVE(IGameStats, IncrementStat)};

const SProviderRow kProviders[] = {
    ProviderRow<IGameStats, &GameStatsProvider>("IGameStats", kGameStatsLive),
};

// The front end's dialogs and in-game HUDs the mission flow reaches: the front end is not
// built.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IMissionFrontEnd>("IMissionFrontEnd"),
};

const SEntry kEntry{"game_master", &RegisterOstrelClasses, kProviders, kAwaited};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
