/*
 * Lists displays and their modes through SDL and switches the game window to a fullscreen mode.
 * Each public function checks its cheap arguments first, then starts SDL video if needed, and only
 * then compares the display number with SDL's count.
 */
#include "platform/os/OsDisplay.h"

#include <SDL.h>

#include <cstdio>

#include "platform/os/OsGLWindow.h"

namespace {
// SDL counts subsystem starts, so the check avoids adding one on every call.
bool VideoReady() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    return true;
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Counts storage, not colour depth: a 24-bit colour format kept in 4 bytes gives 32.
int BitsPerPixel(Uint32 format) { return SDL_BYTESPERPIXEL(format) * 8; }
}  // namespace

bool OsEnumDisplayDevice(int number, OsDisplayDevice* out) {
  if (out == nullptr || number < 0 || !VideoReady() || number >= SDL_GetNumVideoDisplays()) {
    return false;
  }
  *out = OsDisplayDevice{};
  // Names count from 1 while SDL counts from 0, so number 0 becomes DISPLAY1.
  std::snprintf(out->name, sizeof out->name, "DISPLAY%d", number + 1);
  const char* name = SDL_GetDisplayName(number);
  std::snprintf(out->string, sizeof out->string, "%s", name != nullptr ? name : "Display");
  out->attachedToDesktop = true;
  out->primary = number == 0;
  return true;
}

bool OsEnumDisplaySettings(int device, int modeNumber, OsDisplayMode* out) {
  if (out == nullptr || device < 0 || !VideoReady() || device >= SDL_GetNumVideoDisplays()) {
    return false;
  }
  // The caller's structure is reset before the mode is looked up, so a failed lookup leaves it at
  // its defaults.
  SDL_DisplayMode mode{};
  *out = OsDisplayMode{};
  if (modeNumber == kOsCurrentMode) {
    if (SDL_GetDesktopDisplayMode(device, &mode) != 0) {
      return false;
    }
    // Only the current mode reports a desktop position; failing to get the bounds does not fail
    // the call.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(device, &bounds) == 0) {
      out->x = bounds.x;
      out->y = bounds.y;
    }
  } else if (modeNumber < 0 || modeNumber >= SDL_GetNumDisplayModes(device) ||
             SDL_GetDisplayMode(device, modeNumber, &mode) != 0) {
    return false;
  }
  out->width = mode.w;
  out->height = mode.h;
  out->bitsPerPixel = BitsPerPixel(mode.format);
  out->refreshRate = mode.refresh_rate;
  return true;
}

bool OsChangeDisplaySettings(int device, const OsDisplayMode& mode) {
  auto* window = static_cast<SDL_Window*>(OsGLWindowHandle());
  if (window == nullptr || !VideoReady() || device < 0 || device >= SDL_GetNumVideoDisplays()) {
    return false;
  }
  // Size and refresh rate alone guide the search; mode.bitsPerPixel is not used.
  SDL_DisplayMode wanted{};
  wanted.w = mode.width;
  wanted.h = mode.height;
  wanted.refresh_rate = mode.refreshRate;
  SDL_DisplayMode closest{};
  if (SDL_GetClosestDisplayMode(device, &wanted, &closest) == nullptr) {
    return false;
  }
  // SDL goes fullscreen on the display that holds the window, so the window is moved there first.
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(device, &bounds) == 0) {
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
  }
  // The mode is set before entering fullscreen, and a refused mode leaves the fullscreen state as
  // it was.
  return SDL_SetWindowDisplayMode(window, &closest) == 0 &&
         SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}
