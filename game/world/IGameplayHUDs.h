#pragma once
#include "core/PInstalled.h"

class IContextOption;
class PNullGameplayHUDs;

// What the game world reaches of the in-game HUDs above it: the context HUD's buttons, the
// place-items HUD's game-state text and target counter, and the touch HUDs' selections. The
// front end installs its provider at start-up. Main thread only.
class IGameplayHUDs {
 public:
  using Null = PNullGameplayHUDs;  // the default while no provider is installed
  virtual ~IGameplayHUDs() = default;

  // The option shown on one context button (0-13) of the level location's context HUD; null
  // withdraws it.
  virtual void SetContextOption(int button, IContextOption* option) = 0;
  // The option a context button shows now (null for none).
  virtual IContextOption* GetContextOption(int button) = 0;
  // The place-items HUD's "gameStateText" (null clears it).
  virtual void SetGameStateText(const char* text) = 0;
  // The place-items HUD's mission target counter.
  virtual void SetMissionTargetCounter(const char* text) = 0;
  // Whether the custom-item-level selection menu is shown.
  virtual bool IsCustomItemLevelMenuShown() = 0;
  // The touch item bar's selected entry (-1 for none).
  virtual int GetTouchItemEntry() = 0;
};
inline IGameplayHUDs& GameplayHUDs() { return PInstalled<IGameplayHUDs>::Get(); }

// The default IGameplayHUDs: no HUD shows anything.
class PNullGameplayHUDs : public IGameplayHUDs {
 public:
  void SetContextOption(int button, IContextOption* option) override {}
  IContextOption* GetContextOption(int button) override { return nullptr; }
  void SetGameStateText(const char* text) override {}
  void SetMissionTargetCounter(const char* text) override {}
  bool IsCustomItemLevelMenuShown() override { return false; }
  int GetTouchItemEntry() override { return -1; }
};
