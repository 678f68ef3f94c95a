#pragma once
#include <cstdint>

class FWInputDevice;

// The framework kit's input: the mouse, keyboard and pad devices over SDL, the keys' buffered
// events, the window's typed characters and its touch and gesture messages (FWTouch.h).
// SDL's events are gathered as they arrive, from any thread; everything else is main-thread
// work done by FWInputUpdate, once per turn after the window's message queue was emptied.

// Starts SDL's events and game controllers and creates the devices: the mouse (first), the
// keyboard, and the pad when the system knows one. False when SDL's events cannot start;
// without game controllers there is no pad.
bool FWInputInit();
// Deletes the devices and stops what FWInputInit started.
void FWInputShutdown();
bool FWInputIsStarted();

// Hands the events gathered since the previous call to the devices (key callbacks run for
// each key event with a scan code), delivers the turn's touch and gesture messages to the
// window's handler, then updates every device.
void FWInputUpdate();

int FWInputGetDeviceCount();
FWInputDevice* FWInputGetDevice(int index);
// The first device of a type (FWInputDevice::Type), or null.
FWInputDevice* FWInputFindDevice(int type);

// What the application hears of key events (scan codes; a held key repeats its down calls).
using FWKeyCallback = void (*)(int scanCode, void* user);
void FWInputSetKeyCallbacks(FWKeyCallback down, FWKeyCallback up, void* user);

// The window's handler of touch and gesture messages; its answer is the window procedure's.
using FWWindowMessageFn = std::intptr_t (*)(void* user, std::uint32_t message,
                                            std::uintptr_t wParam, std::intptr_t lParam);
void FWInputSetWindowMessageHandler(FWWindowMessageFn handler, void* user);

// Events gathered and not yet handed over; once this many wait, further ones are dropped.
constexpr int kFWInputMaxPendingEvents = 4096;
