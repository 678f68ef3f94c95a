#pragma once
#include "gamemodule/PMenuCharacter.h"

// The base of the HUDs of the level editor and the game's front end: a menu character with
// nothing of its own (its attributes are the state machine's). Main thread only.
class PCementHUD : public PMenuCharacter {
  PNODE_CLASS(PCementHUD, PMenuCharacter)

 public:
  PCementHUD() = default;
};

// The base of the menus of the level editor and the game's front end: a menu character
// whose start of showing puts an editor level location into its menu state. Main thread only.
class PCementMenu : public PMenuCharacter {
  PNODE_CLASS(PCementMenu, PMenuCharacter)

 public:
  // The editor level location's state index of its menus ("PCementLevelLocation::MENU").
  static constexpr int kLocationMenuState = 1;

  PCementMenu() = default;

  // The menu character's; on TRANSITION_IN an editor level location that is current
  // switches to its menu state.
  void OnStateChanged() override;
};
