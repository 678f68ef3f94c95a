#include "game/frontend/PContextHUD.h"

#include <cstdio>

#include "engine/PNodeDescription.h"
#include "game/world/IContextOption.h"
#include "gamemodule/PLevelLocation.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PContextHUDOption) {
  using T = PContextHUDOption;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_useButton, &T::SetUseButton>("UseButton").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContextHUDOption",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextHUDOption);

PNode* PContextHUDOption::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PContextHUDOption::SetUseButton(int button) {
  m_useButton = button;
  m_buttonText = "";
}

PNODE_DESCRIPTION(PContextHUD) {
  static constexpr PClassDescription kDescription{.typeName = "ContextHUD", .scratchGets = true};
};
PNODE_DEFINE(PContextHUD);

PNode* PContextHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PContextHUD::~PContextHUD() = default;

PContextHUD* PContextHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PContextHUD*>(menu);
}

void PContextHUD::SetButtonOption(int button, IContextOption* option) {
  if (button < 0 || button >= kButtonCount) {
    return;
  }
  m_options[button] = option;
  if (option == nullptr) {
    m_texts[button] = "";
  }
}

IContextOption* PContextHUD::GetButtonOption(int button) const {
  return button >= 0 && button < kButtonCount ? m_options[button] : nullptr;
}

const char* PContextHUD::GetShownText(int button) const {
  return button >= 0 && button < kButtonCount ? m_texts[button].c_str() : "";
}

void PContextHUD::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  if (IsEnabled() == 0) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  for (int button = 0; button < kButtonCount; ++button) {
    IContextOption* option = m_options[button];
    if (option == nullptr || !option->IsContextOffered(button)) {
      m_texts[button] = "";
      continue;
    }
    PString text;
    option->GetContextText(button, text);
    if (!(text == m_texts[button])) {
      m_texts[button] = text;
      char name[32];
      std::snprintf(name, sizeof name, "contextText%d", button);
      SetText(name, text.c_str());
    }
    const int pad = kControllerButtons[button];
    if (controller == nullptr || pad < 0 || controller->WasButtonPressed(pad) == 0 ||
        !option->IsContextEnabled(button)) {
      continue;
    }
    controller->ConsumeButton(pad);
    // The option may withdraw itself, or others, as it is carried out.
    option->ActivateContext(button);
  }
}
