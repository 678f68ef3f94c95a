#pragma once
#include <cstdint>

// The window message queue: the window system's events of the application window, turned into
// window messages with the Windows numbers, and messages posted by the program itself. Main
// thread only, except that any thread may post.

struct OsMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

constexpr uint32_t OS_WM_DESTROY = 0x0002;
constexpr uint32_t OS_WM_SIZE = 0x0005;      // wParam OS_SIZE_*, lParam width | height << 16
constexpr uint32_t OS_WM_ACTIVATE = 0x0006;  // wParam 0 inactive, 1 active
constexpr uint32_t OS_WM_PAINT = 0x000F;
constexpr uint32_t OS_WM_CLOSE = 0x0010;  // the frame's close button
constexpr uint32_t OS_WM_QUIT = 0x0012;   // wParam the exit code
constexpr uint32_t OS_WM_ERASEBKGND = 0x0014;
constexpr uint32_t OS_WM_HSCROLL = 0x0114;
constexpr uint32_t OS_WM_VSCROLL = 0x0115;
constexpr uint32_t OS_WM_GESTURE = 0x0119;
constexpr uint32_t OS_WM_GESTURENOTIFY = 0x011A;
constexpr uint32_t OS_WM_TOUCH = 0x0240;
constexpr uint32_t OS_WM_USER = 0x0400;

constexpr uintptr_t OS_SIZE_RESTORED = 0;
constexpr uintptr_t OS_SIZE_MINIMIZED = 1;
constexpr uintptr_t OS_SIZE_MAXIMIZED = 2;

inline intptr_t OsMakeSizeParam(int width, int height) {
  return intptr_t((uint32_t(width) & 0xFFFFu) | ((uint32_t(height) & 0xFFFFu) << 16));
}
inline int OsSizeParamWidth(intptr_t lParam) { return int(uint32_t(lParam) & 0xFFFFu); }
inline int OsSizeParamHeight(intptr_t lParam) { return int((uint32_t(lParam) >> 16) & 0xFFFFu); }

// Takes the next waiting message into out; false when none waits. The window system's events
// come first, then the posted messages in order; a posted quit comes only once nothing else
// waits. A quit request of the process (SIGINT, SIGTERM) arrives as OS_WM_QUIT.
bool OsPeekMessage(OsMessage* out);
// Whether a message waits, without taking it.
bool OsHasMessage();

// Appends a message to the queue. At most kOsMaxPostedMessages wait; further ones are dropped
// (false).
constexpr int kOsMaxPostedMessages = 1024;
bool OsPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Posts OS_WM_QUIT with the exit code.
void OsPostQuitMessage(int exitCode);

// Forgets every posted message (the window system's events stay).
void OsClearPostedMessages();
