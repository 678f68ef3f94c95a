#pragma once
#include <cstdint>

// The window's touch and gesture interface. Touch contacts of the window reach the window's
// message handler (FWInputSetWindowMessageHandler) in one of two forms: a window registered
// for touch input gets one touch message per turn with a record for every contact that went
// down, moved, rose or is still held; any other window gets the gestures recognised from two
// fingers: one of zoom, pan and rotate (rotate only when the window asked for every gesture)
// per touch of two fingers, or a two-finger tap. A message carries a handle; the handler reads
// its records or gesture through the entry points below and closes the handle. A handle
// still open when the handler returns is closed by the default handling. Points are in the
// window's pixels; touch records hold hundredths of a pixel.

constexpr std::uint32_t kFWMessageGestureNotify = 0x011A;
constexpr std::uint32_t kFWMessageGesture = 0x0119;
constexpr std::uint32_t kFWMessageTouch = 0x0240;

using FWTouchHandle = std::uintptr_t;

// One contact of a touch message. wParam's low word holds the record count, lParam the
// handle.
struct FWTouchInput {
  std::int32_t x = 0;  // hundredths of a pixel
  std::int32_t y = 0;
  std::uintptr_t source = 0;
  std::uint32_t id = 0;  // the contact, the same from down to up
  std::uint32_t flags = 0;
  std::uint32_t mask = 0;
  std::uint32_t time = 0;  // milliseconds
  std::uintptr_t extraInfo = 0;
  std::uint32_t contactX = 0;
  std::uint32_t contactY = 0;
};
constexpr std::uint32_t kFWTouchMove = 0x1;
constexpr std::uint32_t kFWTouchDown = 0x2;
constexpr std::uint32_t kFWTouchUp = 0x4;

// One gesture message (lParam holds the handle).
struct FWGestureInfo {
  std::uint32_t size = sizeof(FWGestureInfo);
  std::uint32_t flags = 0;
  std::uint32_t id = 0;
  void* target = nullptr;
  std::int16_t x = 0;  // the gesture's point
  std::int16_t y = 0;
  std::uint32_t instance = 0;
  std::uint32_t sequence = 0;
  std::uint64_t arguments = 0;
  std::uint32_t extraArgs = 0;
};
// Gesture ids.
constexpr std::uint32_t kFWGestureBegin = 1;
constexpr std::uint32_t kFWGestureEnd = 2;
constexpr std::uint32_t kFWGestureZoom = 3;    // arguments: the distance between the fingers
constexpr std::uint32_t kFWGesturePan = 4;     // arguments: the distance; point: the centre
constexpr std::uint32_t kFWGestureRotate = 5;  // arguments: FWGestureRotateArgument (angle)
constexpr std::uint32_t kFWGestureTwoFingerTap = 6;
// Gesture flags.
constexpr std::uint32_t kFWGestureFlagBegin = 0x1;
constexpr std::uint32_t kFWGestureFlagInertia = 0x2;
constexpr std::uint32_t kFWGestureFlagEnd = 0x4;

// A gesture configuration record: which gestures (id 0: all of them) are wanted.
struct FWGestureConfig {
  std::uint32_t id = 0;
  std::uint32_t want = 0;
  std::uint32_t block = 0;
};
constexpr std::uint32_t kFWGestureConfigAll = 0x1;

// The rotation angle (radians, within +-2 pi) carried in a rotate gesture's arguments.
std::uint64_t FWGestureRotateArgument(double radians);

// The entry points, found by name: "SetGestureConfig", "GetGestureInfo",
// "CloseGestureInfoHandle", "RegisterTouchWindow", "GetTouchInputInfo",
// "CloseTouchInputHandle"; null for any other name.
using FWSetGestureConfigFn = int (*)(void* window, std::uint32_t reserved, std::uint32_t count,
                                     FWGestureConfig* configs, std::uint32_t size);
using FWGetGestureInfoFn = int (*)(FWTouchHandle handle, FWGestureInfo* info);
using FWCloseGestureInfoHandleFn = int (*)(FWTouchHandle handle);
using FWRegisterTouchWindowFn = int (*)(void* window, std::uint32_t flags);
using FWGetTouchInputInfoFn = int (*)(FWTouchHandle handle, std::uint32_t count,
                                      FWTouchInput* inputs, int size);
using FWCloseTouchInputHandleFn = int (*)(FWTouchHandle handle);
void* FWTouchGetProcAddress(const char* name);

// What the system has of touch screens: 0x40 (several contacts) | 0x80 (ready) while a touch
// screen is present, else 0.
int FWTouchGetDigitizer();

// The pen feedback switches of the window (press-and-hold, tap feedback, flicks); only kept.
void FWTouchSetPenFeedback(void* window, std::uint32_t flags);
std::uint32_t FWTouchGetPenFeedback();

// Whether the window was registered for touch messages (it stays so until the kit stops).
bool FWTouchIsWindowRegistered();
