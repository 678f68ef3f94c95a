#pragma once

class IOptionsShell;

// The application's side of the player's options: the display record the window is made from
// (saved with the display settings and read back from the options file at the next start),
// the monitors and modes of the display layer, vertical sync at once, and the renderer's
// texture, shadow and shader switches. Main thread only.
IOptionsShell& GetAppOptionsShell();
