#pragma once
#include "core/PInstalled.h"

class PLevel;

class PNullLevelGameHooks;

// The game state's level hooks.
class ILevelGameHooks {
 public:
  using Null = PNullLevelGameHooks;  // the default while no provider is installed
  virtual ~ILevelGameHooks() = default;
  // Loads the layers and screen layers the game adds to every level and sets the level's
  // include path.
  virtual void LoadLevelLayers(PLevel& level) = 0;
};
inline ILevelGameHooks& LevelGameHooks() { return PInstalled<ILevelGameHooks>::Get(); }
inline void InstallLevelGameHooks(ILevelGameHooks* hooks) {
  PInstalled<ILevelGameHooks>::Install(hooks);
}

// The default ILevelGameHooks, in place while no provider is installed.
class PNullLevelGameHooks : public ILevelGameHooks {
 public:
  void LoadLevelLayers(PLevel& level) override {}
};
