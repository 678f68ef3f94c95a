/*
 * Passes a loaded level on to the game state, if there is one.
 */
#include "gamemodule/PLevelGameHooks.h"

#include "gamemodule/PGameState.h"

void PGameLevelHooks::LoadLevelLayers(PLevel& level) {
  if (PGameState* state = GetGameState()) {
    state->OnLevelLoaded(level);
  }
}

PGameLevelHooks& GetGameLevelHooks() {
  static PGameLevelHooks hooks;
  return hooks;
}
