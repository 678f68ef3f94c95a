#pragma once
class PGameStateBase;
class PLevel;

// What the engine reaches of the main group, which the scene builds above it: the game classes
// read the current level and the game state, the engine master drives the frame and the
// shutdown and hands the game state over. The scene installs the main group at start-up;
// without it the default answers as an empty main group (no level, no game state, nothing
// done).
class IMainGroupView {
 public:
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

// The installed main group, else the default.
IMainGroupView& GetMainGroupView();
// Installs view (null restores the default); it must stay alive while installed.
void InstallMainGroupView(IMainGroupView* view);
