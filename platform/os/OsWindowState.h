#pragma once

// The application window's cursor confinement and the system's screen saver, over SDL.

// Confines the mouse cursor to the window's client rectangle (x, y, width, height in client
// pixels); false without a window or when the system refuses.
bool OsConfineCursor(int x, int y, int width, int height);
// Lets the cursor leave the window again.
void OsReleaseCursor();
bool OsIsCursorConfined();

// Whether the screen saver may start, and switching it on or off.
bool OsIsScreenSaverEnabled();
void OsSetScreenSaverEnabled(bool enabled);
