#pragma once

// The default aspect ratio of the start-up: the view size becomes the window's size, the
// colour depth 32 and the display record's vertical sync 0; an aspect ratio still 0 (full
// screen before a monitor's aspect is known) becomes 16:9 for more than 576 lines, else 4:3.
// Returns 1.
int InitAspectRatio();

// The default ratio for a view height.
float DefaultAspectRatio(int viewHeight);
