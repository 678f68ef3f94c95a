/*
 * Attaches a listener to each menu character of a level location and turns two of their events
 * into actions: a confirmed quit goes to the shell, a cancelled one switches back to the menu that
 * asked. Start registers the listeners, and Stop, which the destructor also runs, deregisters them
 * before freeing them.
 */
#include "game/frontend/QuitAnswers.h"

#include <cstring>

#include "engine/IShell.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "ui/menu/PMenuHelper.h"

QuitAnswers::~QuitAnswers() { Stop(); }

QuitAnswers::Listener::Listener(PMenuCharacter* menu) : character(menu) {}

void QuitAnswers::Listener::EventIn(const char* name, PDNode* sender) {
  if (name == nullptr) {
    return;
  }
  if (std::strcmp(name, "quit_confirm") == 0) {
    Shell().RequestQuit();
    return;
  }
  // The question closed the menus: the menu that asked is current again.
  PMenuCharacter* menu = character.Get();
  PMenuHelper* helper = GetLevelMenuHelper();
  if (std::strcmp(name, "quit_cancel") == 0 && menu != nullptr && helper != nullptr &&
      menu->GetMenu() != nullptr) {
    helper->SwitchToMenu(menu->GetMenu(), 0);
  }
}

void QuitAnswers::Start(PLevelLocation& location) {
  // A repeated Start replaces the earlier listeners, so a menu does not answer twice.
  Stop();
  for (int i = 0; i < location.GetMenuCharacterCount(); ++i) {
    PMenuCharacter* menu = location.GetMenuCharacter(i);
    if (menu == nullptr) {
      continue;
    }
    auto listener = std::make_unique<Listener>(menu);
    // The menu gets a plain pointer; the listener lives on the heap, so its address holds when the
    // vector grows.
    menu->RegisterEventListener(listener.get());
    m_listeners.push_back(std::move(listener));
  }
}

void QuitAnswers::Stop() {
  for (const std::unique_ptr<Listener>& listener : m_listeners) {
    if (PMenuCharacter* menu = listener->character.Get()) {
      menu->DeregisterEventListener(listener.get());
    }
  }
  m_listeners.clear();
}
