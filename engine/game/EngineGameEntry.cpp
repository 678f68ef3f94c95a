#include "engine/game/EngineGameEntry.h"

#include "engine/IGameState.h"
#include "engine/game/PGameStateBase.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IGameState, &CurrentGameStateProvider>("IGameState"),
};

const SEntry kEntry{"engine_game", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineGameEntry() { return kEntry; }
