/*
 * Swaps the SDL cursor for a wait cursor and back, and reads or moves the mouse position. Each
 * function checks that SDL video is running and does not start it.
 */
#include "platform/os/OsCursor.h"

#include <SDL.h>

namespace {
// Created at the first show and shared by nested ones until a restore frees it.
SDL_Cursor* g_waitCursor = nullptr;
}  // namespace

OsCursor OsShowWaitCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    return nullptr;
  }
  SDL_Cursor* previous = SDL_GetCursor();
  if (g_waitCursor == nullptr) {
    g_waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  }
  if (g_waitCursor != nullptr) {
    SDL_SetCursor(g_waitCursor);
  }
  return previous;
}

void OsRestoreCursor(OsCursor previous) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    return;
  }
  if (previous != nullptr) {
    SDL_SetCursor(static_cast<SDL_Cursor*>(previous));
  }
  // A nested show returns the wait cursor itself, so the inner restore leaves it current and must
  // not free it; the outer restore does.
  if (g_waitCursor != nullptr && SDL_GetCursor() != g_waitCursor) {
    SDL_FreeCursor(g_waitCursor);
    g_waitCursor = nullptr;
  }
}

bool OsGetCursorPos(int* x, int* y) {
  int gx = 0, gy = 0;
  const bool shown = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (shown) {
    SDL_GetGlobalMouseState(&gx, &gy);
  }
  if (x != nullptr) {
    *x = gx;
  }
  if (y != nullptr) {
    *y = gy;
  }
  return shown;
}

bool OsSetCursorPos(int x, int y) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetRelativeMouseMode() == SDL_TRUE) {
    return false;
  }
  return SDL_WarpMouseGlobal(x, y) == 0;
}
