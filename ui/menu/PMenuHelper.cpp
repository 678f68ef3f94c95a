#include "ui/menu/PMenuHelper.h"

#include <cstring>

#include "audio/PSoundFX.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/input/PMenuControllerMapping.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "ui/menu/PMenu.h"

PNODE_DESCRIPTION(PMenuHelper) {
  using T = PMenuHelper;
  static void AppendMenu(T & helper, PMenu * menu) { helper.AppendMenuEntry(menu); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_menus, &AppendMenu>("Menus"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MenuHelper", .rows = kRows, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PMenuHelper);

PMenuHelper* GetLevelMenuHelper() {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  PNode* node = level != nullptr ? level->GetLevelMenuHelper() : nullptr;
  return node != nullptr && node->IsOfType(PMenuHelper::s_typeId) ? static_cast<PMenuHelper*>(node)
                                                                  : nullptr;
}

PMenuHelper::PMenuHelper() = default;

PMenuHelper::~PMenuHelper() {
  for (PMenu* menu : m_ownMenus) {
    delete menu;
  }
}

void PMenuHelper::ResetKeyRepeat() {
  s_keyRepeat = kDefaultKeyRepeat;
  s_lastKey = -1.0e9f;
}

void PMenuHelper::Init() {
  m_pointerMode = GetSettings()->GetUseGamePad() != 0 ? 0 : 1;
  m_currentMenu = nullptr;
  ClearLegendSource();
  PBehaviour::InitOnce(nullptr);
}

void PMenuHelper::FinalCleanup() {
  PBehaviour::FinalCleanup();
  for (PMenu* menu : m_menus) {
    menu->DeregisterEventListener(this);
    menu->FinalCleanup();
  }
  m_currentMenu = nullptr;
  m_previousMenu = nullptr;
}

PMenu* PMenuHelper::GetMenuByName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (PMenu* menu : m_menus) {
    if (std::strcmp(menu->GetName(), name) == 0) {
      return menu;
    }
  }
  return nullptr;
}

void PMenuHelper::AddMenuNoListen(PMenu* menu, int noListen) {
  if (menu == nullptr) {
    return;
  }
  if (!menu->IsInitialized()) {
    menu->Setup();
  }
  m_menus.Add(menu);
  menu->SetMenuHelper(this);
  if (noListen == 0) {
    menu->RegisterEventListener(this);
  }
}

PMenu* PMenuHelper::CreateMenu(const char* name) {
  PMenu* menu = PMenu::CreateWithName(name);
  if (menu != nullptr) {
    m_ownMenus.Add(menu);
    AddMenu(menu);
  }
  return menu;
}

const char* PMenuHelper::GetCurrentMenuName() const {
  return m_currentMenu != nullptr ? m_currentMenu->GetName() : "";
}

void PMenuHelper::ChangeMenu(const char* name) {
  PMenu* menu = GetMenuByName(name);
  if (menu != m_currentMenu || menu == nullptr) {
    ChangeMenuTo(menu, nullptr, 0);
  }
}

void PMenuHelper::SwitchToMenu(PMenu* menu, int sound) {
  if (menu != m_currentMenu) {
    ChangeMenuTo(menu, nullptr, sound);
  }
}

void PMenuHelper::ChangeMenuTo(PMenu* menu, PMenu* returnMenu, int sound) {
  // The press that changed the menu must not press in the new one.
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    const PKeyButton* pointer = controller->GetButton(PController::kPointerLeft);
    if (pointer != nullptr) {
      const_cast<PKeyButton*>(pointer)->previous = 1;
    }
  }
  PMenu* current = m_currentMenu;
  if (current != nullptr && current->GetActive()) {
    const bool keep = m_pointerMode != 0 && menu != nullptr && current->GetKeepActive() != 0 &&
                      menu->GetKeepActive() != 0;
    if (!keep) {
      current->DeActivate();
    }
  }
  if (menu != current && menu != m_previousMenu) {
    m_previousMenu = current;
  }
  m_currentMenu = menu;
  if (menu != nullptr) {
    menu->SetCurrentContextMenu(returnMenu);
    menu->Activate();
    if (!menu->GetActive() && m_previousMenu != menu) {
      ChangeMenuTo(m_previousMenu, nullptr, 0);
      return;
    }
  } else {
    SetFinished();
  }
  ThrowEvent("menu_changed");
}

int PMenuHelper::IsFinished() const {
  return m_currentMenu != nullptr && m_currentMenu->GetActive() ? 0 : 1;
}

void PMenuHelper::SetFinished() {
  HideHelp();
  if (m_currentMenu != nullptr) {
    m_currentMenu->DeActivate();
  }
  m_legendShown = 0;
  m_currentMenu = nullptr;
}

void PMenuHelper::ShowHelp(const char* text) {
  if (m_currentMenu != nullptr && m_currentMenu->GetActive() && IsInitialized()) {
    m_helpText = text != nullptr ? text : "";
    m_helpShown = 1;
  }
}

void PMenuHelper::HideHelp() {
  if (IsInitialized()) {
    m_helpShown = 0;
    m_helpText = "";
  }
}

void PMenuHelper::SetLegendSource(PStringArray* entries) {
  m_legendSource = entries;
  m_legendShown = 1;
}

void PMenuHelper::ClearLegendSource() {
  m_legendSource = nullptr;
  m_legendShown = 0;
}

int PMenuHelper::IsKeyRepeatBlocked() {
  if (m_time - s_lastKey < s_keyRepeat) {
    return 1;
  }
  s_lastKey = m_time;
  return 0;
}

PController* PMenuHelper::GetInputController() const {
  PControllerMaster* master = GetControllerMaster();
  PController* active = master->GetActiveController();
  if (active != nullptr && !active->IsConnected() && active != master->GetController(0)) {
    return master->GetController(0);
  }
  return active;
}

PMenuInput PMenuHelper::BuildInput(PController* c) const {
  using M = PMenuControllerMapping;
  PMenuInput input;
  if (c == nullptr) {
    return input;
  }
  input.stickX = c->GetAxis(PController::kLeftX);
  input.stickY = c->GetAxis(PController::kLeftY);
  auto flag = [&input](bool on, int bit) {
    if (on) {
      input.flags |= bit;
    }
  };
  if (m_pointerMode == 0) {
    flag(c->WasButtonPressed(M::kConfirm) != 0, PMenuInput::kConfirm | PMenuInput::kSelect);
    flag(c->WasButtonPressed(M::kSkip) != 0, PMenuInput::kSkip);
    flag(c->IsButtonDown(M::kUp) != 0, PMenuInput::kUp);
    flag(c->IsButtonDown(M::kDown) != 0, PMenuInput::kDown);
    flag(c->IsButtonDown(M::kLeft) != 0, PMenuInput::kLeft);
    flag(c->IsButtonDown(M::kRight) != 0, PMenuInput::kRight);
    flag(c->WasButtonPressed(M::kStart) != 0, PMenuInput::kStart);
    flag(c->WasButtonPressed(M::kGameStart) != 0, PMenuInput::kGameStart);
  }
  flag(c->WasButtonPressed(M::kBack) != 0, PMenuInput::kBack);
  PController* active = GetControllerMaster()->GetActiveController();
  const float wheel = active != nullptr ? active->GetAxis(PController::kWheel) : 0.0f;
  flag(wheel > 0.0f, PMenuInput::kWheelUp);
  flag(wheel < 0.0f, PMenuInput::kWheelDown);
  return input;
}

void PMenuHelper::FrameMove(float dt) {
  m_time += dt;
  if (m_currentMenu == nullptr) {
    SetFinished();
    return;
  }
  m_pointerMode = GetSettings()->GetUseGamePad() != 0 ? 0 : 1;
  const PMenuInput input = BuildInput(GetInputController());
  if (input.flags != 0 || input.stickX != 0.0f || input.stickY != 0.0f) {
    m_currentMenu->HandleInput(input, dt);
  }
  if (m_currentMenu != nullptr) {
    m_currentMenu->FrameMove(dt);
  }
}

void PMenuHelper::EventIn(const char* name, PDNode* sender) {
  m_lastEvent = name != nullptr ? name : "";
  m_lastSender = sender;
  PBehaviour::EventIn(name, sender);
}

// --- Interface sounds ---

void PMenuHelper::SetInterfaceSound(int kind, PSoundFX* sound) {
  if (kind >= 0 && kind < kSoundKinds) {
    m_sounds[kind] = sound;
  }
}

PSoundFX* PMenuHelper::GetInterfaceSound(int kind) const {
  return kind >= 0 && kind < kSoundKinds ? m_sounds[kind] : nullptr;
}

int PMenuHelper::PlayInterfaceSound(int kind) {
  PSoundFX* sound = GetInterfaceSound(kind);
  if (sound == nullptr) {
    return 0;
  }
  for (PSoundFX* other : m_sounds) {
    if (other != nullptr && other->IsPlaying()) {
      return 0;
    }
  }
  sound->SetMuted(0);
  sound->SetPlay(1);
  return 1;
}
