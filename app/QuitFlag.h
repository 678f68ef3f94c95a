#pragma once

// The quit flag: one process-wide boolean, false at start. Set by the message loop when the
// quit message arrives, by the window layer when the game runs already or the display
// configuration is cancelled, by the quit question and by a menu's "quit_confirm" (through
// the shell's RequestQuit).
// Nothing in the game clears it; the turn loop ends once it is set.
bool IsQuitRequested();
void RequestQuit();
// For tests only: back to false.
void ResetQuitRequest();
