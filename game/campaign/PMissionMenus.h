#pragma once
#include "gamemodule/PMenuCharacter.h"

class PMissionLevelLocation;
class PNode;
class POstrelMission;

// What the mission's menus share: the running mission's level location, the play mode and
// the active controller's presses.

// The current level location when it runs a mission, else null.
PMissionLevelLocation* CurrentMissionLocation();
// The mission manager's current mission, or null.
POstrelMission* CurrentMission();
// The level editor's level record of the current mission, or null.
PNode* CurrentLevelRecord();
// The mission manager's play mode (the campaign without a manager).
int CurrentPlayMode();
// The active controller's press of the button, consumed (its previous-frame state set to
// down, so no later reader sees it this frame); false when there was none.
bool TakeButtonPress(int button);

class PDNode;
class PMenuItem;
// The menu's item of that node name: in the group first, else in the menu's character; null
// when neither holds a menu item of that name.
PMenuItem* FindMenuItem(const PMenuCharacter* menu, PDNode* group, const char* name);
