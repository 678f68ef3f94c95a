#include "platform/os/OsMessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool OsHasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    return false;
  }
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

int OsMessageBox(OsBoxKind kind, const char* caption, const char* text, void* owner) {
  if (!caption) {
    caption = "";
  }
  if (!text) {
    text = "";
  }
  if (OsHasDisplay()) {
    SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
    SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
                                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"}};
    SDL_MessageBoxData box{};
    box.flags = kind == OsBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    box.window = static_cast<SDL_Window*>(owner);
    box.title = caption;
    box.message = text;
    if (kind == OsBoxKind::Question) {
      box.numbuttons = 2;
      box.buttons = yesNo;
    } else {
      box.numbuttons = 1;
      box.buttons = ok;
    }
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
      return pressed == 1 ? 1 : 0;
    }
  }
  static const char* const kinds[] = {"information", "error", "question"};
  std::fprintf(stderr, "[%s] %s: %s\n", kinds[static_cast<int>(kind)], caption, text);
  std::fflush(stderr);
  return kind == OsBoxKind::Question ? 0 : 1;
}
