#pragma once
#include "core/PInstalled.h"

class PNullGameState;

// The current game state, as the settings ask it; the game-state library installs it.
class IGameState {
 public:
  using Null = PNullGameState;  // the default while no provider is installed
  virtual ~IGameState() = default;
  virtual bool PlayingCementLevel() = 0;  // plays a level-editor level
  virtual bool InLevelEditor() = 0;       // the level editor's state is current
};
inline IGameState& GameState() { return PInstalled<IGameState>::Get(); }
inline void InstallGameState(IGameState* state) { PInstalled<IGameState>::Install(state); }

// The default IGameState, in place while no provider is installed.
class PNullGameState : public IGameState {
 public:
  bool PlayingCementLevel() override { return false; }
  bool InLevelEditor() override { return false; }
};
