#pragma once

// Switches of the game's input beside the controller master's state. Main thread only.

// Marks a press of the active controller's button as consumed: its previous-frame state is
// taken as pressed, so later readers in the same frame see no new press.
void ConsumeButtonPress(int button);

// Off: the keys no longer feed the controller's buttons through its mappings (while a name is
// typed); the pointer and the touch master go on. On after a reset of the controller master.
void SetKeyboardMapping(int on);
int GetKeyboardMapping();
