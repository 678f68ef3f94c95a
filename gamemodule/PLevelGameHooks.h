#pragma once
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILevelRender.h"

// The game module's side of a level load: the main group hands each loaded level to the game
// state, which loads the layers the game adds to every level. The game installs it once at
// start-up.
class PGameLevelHooks : public PNullLevelGameHooks {
 public:
  // The game state's OnLevelLoaded; nothing without the game module's game state.
  void LoadLevelLayers(PLevel& level) override;
};

// The one instance the game installs.
PGameLevelHooks& GetGameLevelHooks();
