#pragma once

class CSoundDevice;

// The sound device the wave and voice layer plays on: the one bound by the game at start-up,
// else a device that was never opened (disabled: every call returns at once).
CSoundDevice& GetSoundDevice();
// Null binds the unopened device again.
void BindSoundDevice(CSoundDevice* device);
