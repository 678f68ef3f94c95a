#pragma once

struct SAppRecord;
struct SSoundCalls;

// The application's sound device: the system's default output (or "Generic Hardware" when
// listed), bound for the wave and voice layer, and the debug menu's sounds on it. Without an
// output it runs disabled and the game is silent.
void OpenSoundDevice(SAppRecord& record);
// Shuts the device down, unbinds it and deletes it.
void CloseSoundDevice(SAppRecord& record);
// The OpenAL calls the next OpenSoundDevice opens the device with (null: the library's own);
// a test gives a loopback device this way. The calls must stay alive while the device lives.
void SetSoundDeviceCalls(const SSoundCalls* calls);
