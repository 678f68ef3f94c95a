#pragma once
// What the front end's game runs do to its menus: read whether a menu is shown, press a
// named item of the current menu as the keyboard's confirm does, type text.
#include <SDL.h>

#include <cstring>

#include "gamemodule/PMenuCharacter.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

namespace frontendrun {

inline bool MenuReady(PMenuCharacter* menu) {
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

// The item of that name below parent (in a row or not), depth first.
inline PMenuItem* FindItem(PMenuItem* parent, const char* name) {
  for (int i = 0; parent != nullptr && i < parent->GetSize(); ++i) {
    PMenuItem* item = parent->Get(i);
    if (item != nullptr && std::strcmp(item->GetName(), name) == 0) {
      return item;
    }
    if (PMenuItem* below = FindItem(item, name)) {
      return below;
    }
  }
  return nullptr;
}

// Highlights the named item of the current menu and confirms it, as the keyboard does.
inline bool Press(const char* name) {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  PMenuItem* item = FindItem(menu != nullptr ? menu->GetItemContainer() : nullptr, name);
  return item != nullptr && item->SimulatePress() != 0;
}

// The text as the keyboard types it.
inline void PushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  SDL_PushEvent(&event);
}

}  // namespace frontendrun
