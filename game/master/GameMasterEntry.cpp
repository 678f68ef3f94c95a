#include "game/master/GameMasterEntry.h"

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

const SEntry kEntry{"game_master", &RegisterOstrelClasses, kProviders};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
