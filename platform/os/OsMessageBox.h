#pragma once

// Modal message boxes over SDL. With no display (no X or Wayland display, or the
// "offscreen"/"dummy" SDL video driver) the box is written to stderr instead and the
// default answer is returned.
enum class OsBoxKind { Information, Error, Question };

// Shows the box, modal over owner (an SDL window, or null); returns 1 for OK or Yes, 0 for No
// (and for a question with no display).
int OsMessageBox(OsBoxKind kind, const char* caption, const char* text, void* owner = nullptr);

// Shows the box with one button per label (at most 8; the first is the Return key's, the last
// the Escape key's) and returns the index of the one pressed; -1 when no box can be shown.
int OsChoiceBox(const char* caption, const char* text, const char* const* labels, int count,
                void* owner = nullptr);

// While a box is open the game's loop does not run, so a termination signal (SIGTERM, SIGINT,
// SIGHUP) arriving then ends the process at once with status 128 + the signal.

// True when boxes can be shown on screen.
bool OsHasDisplay();
