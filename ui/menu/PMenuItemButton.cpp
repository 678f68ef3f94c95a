/*
 * Turns confirm input, a controller shortcut and touches into one action, Press, and builds an
 * option selector on top of it. The three ways in are HandleInput, CheckShortcut (run from
 * FrameMove) and TouchBegin to TouchEnd; Press then sends the event name to the button itself and
 * throws it to listeners. The time of the last shortcut press is static, so the buttons limit each
 * other. The arrow button uses left and right input to step an option, and keeps its caption and
 * two arrow styles in line with the option, the state and the held direction.
 */
#include "ui/menu/PMenuItemButton.h"

#include <cstdio>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuItemButton) {
  using T = PMenuItemButton;
  // The listed numbers run from 12 to 14 here and go on with 15 and 16 in PMenuItemArrowButton, so
  // a further row here must not reuse those.
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_pressedEvent, &T::SetPressedEvent>("PressedEvent").Listed(12),
      Attr::Int<&T::m_shortCutButtonID, &T::SetShortCutButtonID>("ShortCutButtonID").Listed(13),
      Attr::String<&T::m_pressedSound, &T::SetPressedSound>("PressedSound").Listed(14),
      Script::Method<&T::GetButtonStyle>("GetButtonStyle"),
      Script::Action<&T::SetButtonStyle>("SetButtonStyle"),
      Script::Action<&T::SetPressedEvent>("SetPressedEvent"),
      Script::Method<&T::GetPressedEvent>("GetPressedEvent"),
      Script::Action<&T::SetShortCutButtonID>("SetShortCutButtonID"),
      Script::Method<&T::GetShortCutButtonID>("GetShortCutButtonID"),
      Script::Action<&T::SetPressedSound>("SetPressedSound"),
      Script::Method<&T::GetPressedSound>("GetPressedSound"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemButton", .rows = kRows};
};
PNODE_DEFINE(PMenuItemButton);

PNODE_DESCRIPTION(PMenuItemArrowButton) {
  using T = PMenuItemArrowButton;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_arrowStyleLeft, &T::SetArrowStyleLeft>("ArrowStyleLeft").Listed(15),
      Attr::String<&T::m_arrowStyleRight, &T::SetArrowStyleRight>("ArrowStyleRight").Listed(16),
      Script::Method<&T::GetArrowStyleLeft>("GetArrowStyleLeft"),
      Script::Action<&T::SetArrowStyleLeft>("SetArrowStyleLeft"),
      Script::Method<&T::GetArrowStyleRight>("GetArrowStyleRight"),
      Script::Action<&T::SetArrowStyleRight>("SetArrowStyleRight"),
      Script::Method<&T::GetCurrOption>("GetCurrOption"),
      Script::Action<&T::SetCurrOption>("SetCurrOption"),
      Script::Method<&T::GetNumOptions>("GetNumOptions"),
      Script::Action<&T::SetNumOptions>("SetNumOptions"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemArrowButton", .rows = kRows};
};
PNODE_DEFINE(PMenuItemArrowButton);

namespace {

float LevelTime() {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  return level != nullptr ? level->GetLevelTime() : 0.0f;
}

// The helper's current menu is the item's menu.
bool InCurrentMenu(const PMenuItem& item, PMenuHelper* helper) {
  return helper != nullptr && helper->GetCurrentMenu() != nullptr &&
         helper->GetCurrentMenu() == item.GetParentMenuNode();
}

}  // namespace

// --- Button ---

void PMenuItemButton::SetShortcutClock(float (*clock)()) { s_clock = clock; }

float PMenuItemButton::Now() { return s_clock != nullptr ? s_clock() : LevelTime(); }

PNode* PMenuItemButton::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PMenuItem::Clone(target);
  // A passed target may be of another class, so the type is checked before the cast. The sound
  // effect is not copied; the copy makes its own from the name in PostInitOnce.
  if (target->IsOfType(PMenuItemButton::s_typeId)) {
    auto* copy = static_cast<PMenuItemButton*>(target);
    copy->m_pressedEvent = m_pressedEvent;
    copy->SetShortCutButtonID(m_shortCutButtonID);
    copy->m_pressedSound = m_pressedSound;
  }
  return target;
}

void PMenuItemButton::SetShortCutButtonID(int id) {
  if (id != 0) {
    m_shortCutButtonID = id;
  }
}

void PMenuItemButton::InitOnce(PDNode* group) {
  PMenuItem::InitOnce(group);
  // The time of a new level may be lower than the stored one. An old shared time of 500 would make
  // the difference in CheckShortcut negative and block shortcuts until 500.35, so init resets it.
  s_shortcutTime = Now();
}

void PMenuItemButton::PostInitOnce(PDNode* group) {
  if (!m_pressedSound.IsEmpty() && m_pressedSoundFX == nullptr) {
    m_pressedSoundFX = GetAudioMaster()->Create2DSoundFX(m_pressedSound.c_str());
  }
  PMenuItem::PostInitOnce(group);
  if (GetSettings()->GetUseTouchInput() != 0) {
    JoinTouchMaster();
  }
}

void PMenuItemButton::FinalCleanup() {
  // Leaving comes first, so that no touch reaches the button once the item's clean-up has begun.
  LeaveTouchMaster();
  PMenuItem::FinalCleanup();
}

void PMenuItemButton::Press() {
  EventIn(m_pressedEvent.c_str(), this);
  PStringEventParameter parameter(m_pressedEvent.c_str());
  if (ThrowEventId(kMenuEventGroup, eButtonPressed, this, &parameter) != 0) {
    if (PController* controller = GetControllerMaster()->GetActiveController()) {
      controller->SetInputConsumed(1);
    }
  }
}

void PMenuItemButton::PlayPressSound() {
  // The button's own sound plays whatever GetPlaysSounds says; that setting only governs the
  // helper's select sound.
  if (m_pressedSoundFX != nullptr) {
    m_pressedSoundFX->SetPlay(1);
  } else if (GetPlaysSounds() != 0) {
    if (PMenuHelper* helper = FindMenuHelper()) {
      helper->PlaySFXSelect();
    }
  }
}

PMenuItem* PMenuItemButton::HandleInput(const PMenuInput& input, float dt) {
  (void)dt;
  // -1 means no shortcut. A button that has one ignores confirm here and is pressed through
  // CheckShortcut or a touch instead.
  if (GetStateIndex() == DISABLED || GetVisible() == 0 ||
      (input.flags & PMenuInput::kConfirm) == 0 || m_shortCutButtonID != -1) {
    return nullptr;
  }
  if (InCurrentMenu(*this, FindMenuHelper())) {
    PlayPressSound();
  }
  Press();
  return this;
}

void PMenuItemButton::FrameMove(float dt) {
  PMenuItem::FrameMove(dt);
  // The hold event is thrown even for an invisible button; only the shortcut asks for visibility.
  // It has the same text as the press, which lets PMenuItemAttrEditor replay it as a press.
  if (GetStateIndex() == PRESSED) {
    PStringEventParameter parameter(m_pressedEvent.c_str());
    ThrowEventId(kMenuEventGroup, eButtonPressHold, this, &parameter);
  }
  if (GetVisible() != 0) {
    CheckShortcut();
  }
}

void PMenuItemButton::CheckShortcut() {
  if (m_shortCutButtonID == -1 || GetPressable() == 0) {
    return;
  }
  PController* controller = GetControllerMaster()->GetActiveController();
  if (controller == nullptr || controller->IsButtonDown(m_shortCutButtonID) == 0) {
    return;
  }
  const float now = Now();
  // The button is tested as down, not as newly pressed, so holding it presses again every 0.35 s:
  // at 10.0, then from 10.35 on. Two buttons with one shortcut do not both fire in a frame, as the
  // first stores the shared time.
  if (now - s_shortcutTime < kShortcutRate) {
    return;
  }
  s_shortcutTime = now;
  PressWithButton(m_shortCutButtonID);
  Press();
}

// --- Touch ---

bool PMenuItemButton::IsShownInHierarchy(const PMenuItem& item) {
  // An item outside a PCharacter, or whose character has no char ref, counts as hidden. The walk
  // starts at the char ref and goes up, and nodes that are no PObject are passed over.
  auto* character = dynamic_cast<PCharacter*>(const_cast<PMenuItem&>(item).GetParentGroup());
  PDNode* node = character != nullptr ? character->GetCharRef() : nullptr;
  if (node == nullptr) {
    return false;
  }
  for (; node != nullptr; node = node->GetParent()) {
    auto* object = dynamic_cast<PObject*>(node);
    if (object != nullptr && object->GetVisible() == 0) {
      return false;
    }
  }
  return true;
}

int PMenuItemButton::TouchBegin(int id, const PVec3& point) {
  // Only one touch can hold the button; a second finger gets 0 while m_touchId is taken.
  if (!IsShownInHierarchy(*this) || GetVisible() == 0 || GetStateIndex() == DISABLED ||
      m_touchId != -1 || GetStyle() == nullptr || GetStyle()->HitTest(point) == 0) {
    return 0;
  }
  m_touchId = id;
  SetTouchHeld(1);
  SetStateIndex(PRESSED);
  if (PMenuItem* parent = GetParentItem()) {
    parent->SetHighlightedChild(this);
  }
  return 1;
}

void PMenuItemButton::TouchMove(int id, const PVec3& point) {
  if (id != m_touchId) {
    return;
  }
  PMenuItem* parent = GetParentItem();
  if (GetStyle() != nullptr && GetStyle()->HitTest(point) != 0) {
    SetTouchHeld(1);
    SetStateIndex(PRESSED);
    if (parent != nullptr) {
      parent->SetHighlightedChild(this);
    }
    return;
  }
  // The touch id is kept when the finger slides off, so sliding back holds the button again. With
  // the held flag cleared, lifting the finger outside presses nothing.
  SetTouchHeld(0);
  SetStateIndex(ENABLED);
  if (parent != nullptr && parent->GetHighlightedChild() == this) {
    parent->SetHighlightedChild(nullptr);
  }
}

void PMenuItemButton::TouchEnd(int id) {
  if (id == m_touchId && GetTouchHeld() != 0) {
    PlayPressSound();
    Press();
    SetTouchHeld(0);
    // A listener of Press may have disabled the button; that state must not be overwritten with
    // ENABLED.
    if (GetStateIndex() != DISABLED) {
      SetStateIndex(ENABLED);
    }
    PMenuItem* parent = GetParentItem();
    if (parent != nullptr && parent->GetHighlightedChild() == this) {
      parent->SetHighlightedChild(nullptr);
    }
  }
  m_touchId = -1;
}

// --- Arrow button ---

PNode* PMenuItemArrowButton::Clone(PNode* target) {
  // The target is made here so that it becomes an arrow button; PMenuItemButton::Clone would make
  // a plain one. Option and count are not copied, so a new copy starts at option 0 of 10.
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PMenuItemButton::Clone(target);
  if (target->IsOfType(PMenuItemArrowButton::s_typeId)) {
    auto* copy = static_cast<PMenuItemArrowButton*>(target);
    copy->m_arrowStyleLeft = m_arrowStyleLeft;
    copy->m_arrowStyleRight = m_arrowStyleRight;
  }
  return target;
}

void PMenuItemArrowButton::FinalCleanup() {
  // The styles are only forgotten, not deleted. With null pointers RefreshArrows touches no style,
  // so a state change during the base clean-up does no harm to them.
  m_leftArrow = nullptr;
  m_rightArrow = nullptr;
  PMenuItemButton::FinalCleanup();
}

void PMenuItemArrowButton::PostInitOnce(PDNode* group) {
  PMenuItemButton::PostInitOnce(group);
  m_leftArrow = BindNamedStyle("Left", m_arrowStyleLeft.c_str());
  m_rightArrow = BindNamedStyle("Right", m_arrowStyleRight.c_str());
  RefreshArrows();
}

void PMenuItemArrowButton::OnStateChanged() {
  PMenuItemButton::OnStateChanged();
  RefreshArrows();
}

void PMenuItemArrowButton::PlaceArrows() {
  for (PMenuItemStyle* arrow : {m_leftArrow, m_rightArrow}) {
    if (arrow != nullptr) {
      arrow->UpdateTransform();
    }
  }
}

void PMenuItemArrowButton::ShowArrows(int visible) {
  for (PMenuItemStyle* arrow : {m_leftArrow, m_rightArrow}) {
    if (arrow != nullptr) {
      arrow->SetVisible(visible);
    }
  }
}

void PMenuItemArrowButton::Update() {
  PMenuItemButton::Update();
  PlaceArrows();
  RefreshLabel();
}

void PMenuItemArrowButton::Show() {
  PMenuItemButton::Show();
  ShowArrows(1);
}

void PMenuItemArrowButton::Hide() {
  PMenuItemButton::Hide();
  ShowArrows(0);
}

PMenuItem* PMenuItemArrowButton::HandleInput(const PMenuInput& input, float dt) {
  // This calls PMenuItem's method and skips PMenuItemButton's, so the confirm handling there does
  // not run for an arrow button.
  if (PMenuItem* result = PMenuItem::HandleInput(input, dt)) {
    return result;
  }
  int step = 0;
  if (input.stickX > 0.5f || (input.flags & PMenuInput::kRight) != 0) {
    // The direction is noted even while key repeat is blocked, so the arrow can stay lit between
    // steps.
    m_heldDirection = kRight;
    step = 1;
  } else if (input.stickX < -0.5f || (input.flags & PMenuInput::kLeft) != 0) {
    m_heldDirection = kLeft;
    step = -1;
  } else {
    return nullptr;
  }
  PMenuHelper* helper = FindMenuHelper();
  if (helper == nullptr || helper->IsKeyRepeatBlocked() == 0) {
    const int option = m_currOption + step;
    if (option >= 0 && option < m_numOptions) {
      SetCurrOption(option);
    }
  }
  return nullptr;
}

void PMenuItemArrowButton::SetCurrOption(int option) {
  // The upper clamp must come before the lower: with no options, 5 becomes -1 and then 0, so the
  // option does not end up negative.
  if (option > m_numOptions - 1) {
    option = m_numOptions - 1;
  }
  if (option < 0) {
    option = 0;
  }
  if (option == m_currOption) {
    return;
  }
  m_currOption = option;
  SetDirty(1);
  ThrowEvent2("curr_option_changed", this);
}

void PMenuItemArrowButton::RefreshLabel() {
  char caption[32];
  std::snprintf(caption, sizeof caption, "%d / %d", m_currOption + 1, m_numOptions);
  SetText(caption);
  RefreshArrows();
}

int PMenuItemArrowButton::ArrowState(bool lit, bool atEnd, int buttonState) {
  // The end wins over lit: with 10 options, at option 9 the right arrow is DISABLED even while
  // right is held; with one option both arrows are.
  if (atEnd) {
    return DISABLED;
  }
  return lit ? PRESSED : buttonState;
}

void PMenuItemArrowButton::RefreshArrows() {
  const bool highlighted = GetStateIndex() == HIGHLIGHTED;
  const bool leftLit = highlighted && (m_heldDirection == kLeft || m_heldDirection == kDown);
  const bool rightLit = highlighted && (m_heldDirection == kRight || m_heldDirection == kUp);
  const int state = GetStateIndex();
  if (m_leftArrow != nullptr) {
    m_leftArrow->SetStateIndex(ArrowState(leftLit, m_currOption == 0, state));
  }
  if (m_rightArrow != nullptr) {
    m_rightArrow->SetStateIndex(ArrowState(rightLit, m_currOption + 1 == m_numOptions, state));
  }
}

void PMenuItemArrowButton::FrameMove(float dt) {
  if (GetActive() && GetStateIndex() == HIGHLIGHTED && m_heldDirection != kNone) {
    // Direction values double as controller button numbers, so the held one can be asked for
    // directly. Without a controller it counts as released.
    PController* controller = GetControllerMaster()->GetActiveController();
    if (controller == nullptr || controller->IsButtonDown(m_heldDirection) == 0) {
      m_heldDirection = kNone;
      RefreshArrows();
    }
  }
  if (GetActive() && GetVisible() != 0) {
    PlaceArrows();
  }
  PMenuItemButton::FrameMove(dt);
}
