#pragma once

// The renderer's global blur mode, read by the level's scene rendering: 0 off. No blur pass is
// built; the value is kept for the code that sets it. Main thread only.
int GetRenderBlurMode();
void SetRenderBlurMode(int mode);
