/*
 * Keeps no state of its own: each cursor call looks up the application window afresh and sets or
 * reads SDL's mouse rectangle on it, so without a window nothing is confined; the screen saver
 * calls go straight to SDL.
 */
#include "platform/os/OsWindowState.h"

#include <SDL.h>

#include "platform/os/OsGLWindow.h"

bool OsConfineCursor(int x, int y, int width, int height) {
  SDL_Window* window = static_cast<SDL_Window*>(OsGLWindowHandle());
  if (window == nullptr || width <= 0 || height <= 0) {
    return false;
  }
  const SDL_Rect rect{x, y, width, height};
  return SDL_SetWindowMouseRect(window, &rect) == 0;
}

void OsReleaseCursor() {
  SDL_Window* window = static_cast<SDL_Window*>(OsGLWindowHandle());
  if (window != nullptr) {
    // A null rectangle lifts the confinement.
    SDL_SetWindowMouseRect(window, nullptr);
  }
}

bool OsIsCursorConfined() {
  SDL_Window* window = static_cast<SDL_Window*>(OsGLWindowHandle());
  return window != nullptr && SDL_GetWindowMouseRect(window) != nullptr;
}

bool OsIsScreenSaverEnabled() { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void OsSetScreenSaverEnabled(bool enabled) {
  if (enabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}
