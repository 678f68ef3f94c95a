#include "engine/game/EngineGameEntry.h"

#include "engine/IGameState.h"
#include "engine/game/PGameStateBase.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kGameStateLive[] = {
    KORVANTA_LIVE(IGameState, PlayingCementLevel),
};

const SProviderRow kProviders[] = {
    ProviderRow<IGameState, &CurrentGameStateProvider>("IGameState", kGameStateLive),
};

const SEntry kEntry{"engine_game", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineGameEntry() { return kEntry; }
