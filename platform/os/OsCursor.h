#pragma once

// The mouse cursor of the application window, over SDL.
using OsCursor = void*;

// Shows the system's wait cursor; returns the cursor it replaced (null without a display).
OsCursor OsShowWaitCursor();
// Shows a cursor returned by OsShowWaitCursor again and frees the wait cursor.
void OsRestoreCursor(OsCursor previous);
