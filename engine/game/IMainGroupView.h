#pragma once
class PGameStateBase;
class PLevel;

// What the engine's game classes reach of the main group, which the scene builds above them:
// the current level and the game state. The scene installs the main group at start-up; without
// it the default answers as an empty main group (no level, no game state).
class IMainGroupView {
 public:
  virtual ~IMainGroupView() = default;
  // The current level, null when none is loaded.
  virtual PLevel* GetLevel() const { return nullptr; }
  // The game state while it lives, else null.
  virtual PGameStateBase* GetGameState() const { return nullptr; }
};

// The installed main group, else the default.
IMainGroupView& GetMainGroupView();
// Installs view (null restores the default); it must stay alive while installed.
void InstallMainGroupView(IMainGroupView* view);
