#pragma once
#include "core/PInstalled.h"

class PGameStateBase;
class PLevel;
class PNullMainGroupView;

// What the engine reaches of the main group, which the scene builds above it: the game classes
// read the current level and the game state, the engine master drives the frame and the
// shutdown and hands the game state over. The scene installs the main group at start-up;
// without it the default answers as an empty main group (no level, no game state, nothing
// done).
class IMainGroupView {
 public:
  using Null = PNullMainGroupView;  // the default while no provider is installed
  virtual ~IMainGroupView() = default;
  // The current level, null when none is loaded.
  virtual PLevel* GetLevel() const { return nullptr; }
  // The game state while it lives, else null.
  virtual PGameStateBase* GetGameState() const { return nullptr; }
  // The main group takes the game state (null: none).
  virtual void SetGameState(PGameStateBase* state) {}
  virtual void FrameMove(float dt) {}
  virtual void PostRender() {}
  // The level goes (the dictionary is finished first when it is kept).
  virtual void Shutdown() {}
};

// The default IMainGroupView: an empty main group.
class PNullMainGroupView : public IMainGroupView {};

// The installed main group, else the default.
inline IMainGroupView& GetMainGroupView() { return PInstalled<IMainGroupView>::Get(); }
// Installs view (null restores the default); it must stay alive while installed.
inline void InstallMainGroupView(IMainGroupView* view) {
  PInstalled<IMainGroupView>::Install(view);
}
