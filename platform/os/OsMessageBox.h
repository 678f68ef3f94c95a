#pragma once

// Modal message boxes over SDL. With no display (no X or Wayland display, or the
// "offscreen"/"dummy" SDL video driver) the box is written to stderr instead and the
// default answer is returned.
enum class OsBoxKind { Information, Error, Question };

// Shows the box, modal over owner (an SDL window, or null); returns 1 for OK or Yes, 0 for No
// (and for a question with no display).
int OsMessageBox(OsBoxKind kind, const char* caption, const char* text, void* owner = nullptr);

// True when boxes can be shown on screen.
bool OsHasDisplay();
