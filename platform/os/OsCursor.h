#pragma once

// The mouse cursor of the application window, over SDL.
using OsCursor = void*;

// Shows the system's wait cursor; returns the cursor it replaced (null without a display).
OsCursor OsShowWaitCursor();
// Shows a cursor returned by OsShowWaitCursor again and frees the wait cursor.
void OsRestoreCursor(OsCursor previous);

// The system cursor's position in screen pixels; false (0, 0) without a display.
bool OsGetCursorPos(int* x, int* y);
// Moves the system cursor to the screen position. Nothing (false) without a display or while
// the window holds the mouse in relative mode, where the cursor stays put by itself.
bool OsSetCursorPos(int x, int y);
