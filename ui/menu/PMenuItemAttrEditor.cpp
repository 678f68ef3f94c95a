/*
 * Shows one integer attribute of a node as text and changes it with a plus and a minus button.
 * PostInitOnce makes the buttons and leaves the item hidden; SetTarget then supplies the node and
 * the definition through which values are read and written. A press comes back to OnEvent as a
 * text and goes through Step to SetValue, which writes the value, rebuilds the caption and throws
 * the change. A held button sends an event per frame, which OnEvent thins out by time and turns
 * into further presses.
 */
#include "ui/menu/PMenuItemAttrEditor.h"

#include <cstdio>
#include <cstring>

#include "core/PSystem.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuItemAttrEditor) {
  static constexpr PClassDescription kDescription{.typeName = "MenuItemAttrEditor"};
};
PNODE_DEFINE(PMenuItemAttrEditor);

void PMenuItemAttrEditor::SetRepeatClock(float (*clock)()) { s_clock = clock; }

float PMenuItemAttrEditor::Now() { return s_clock != nullptr ? s_clock() : GetTimeSeconds(); }

PNode* PMenuItemAttrEditor::Clone(PNode* target) {
  // The copy has to be created here to be of this class. Target, definition and buttons are not
  // copied by this method; a new copy gets its buttons in its own PostInitOnce.
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  return PMenuItem::Clone(target);
}

PMenuItemButton* PMenuItemAttrEditor::MakeButton(PDNode* character, const char* object,
                                                 const char* format, const char* event,
                                                 const char* style) {
  auto* group = dynamic_cast<PGroup*>(character);
  auto* transform =
      group != nullptr ? dynamic_cast<PObject*>(group->GetObjectByName(object)) : nullptr;
  if (transform == nullptr) {
    return nullptr;
  }
  PString name;
  name.Format(format, GetName());
  PMenuItemButton* button = PMenuItemButton::CreateNamed(name.c_str());
  AddMenuItem(button);
  button->SetPressedEvent(event);
  button->SetEnabled(1);
  button->SetStyleName(style);
  button->SetMenuItemTransform(transform);
  return button;
}

void PMenuItemAttrEditor::PostInitOnce(PDNode* group) {
  PMenuItem::PostInitOnce(group);
  PMenuItemStyle* style = GetStyle();
  if (style == nullptr) {
    return;
  }
  POCharRef* charRef = style->GetStyleCharRef();
  PDNode* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  const bool attrStyle = style->IsOfType(PMenuItemAttrEditorStyle::s_typeId);
  // The pointer is valid as this type only when attrStyle is true; each use below tests that first
  // and otherwise passes an empty style name.
  auto* own = static_cast<PMenuItemAttrEditorStyle*>(style);
  // The null tests keep buttons made by an earlier call, so a repeated init adds no second pair.
  if (m_plus == nullptr) {
    m_plus = MakeButton(character, "btnAttributePlus", "%s_plus", "attributePlus",
                        attrStyle ? own->GetButtonStyleUp() : "");
  }
  if (m_minus == nullptr) {
    m_minus = MakeButton(character, "btnAttributeMinus", "%s_minus", "attributeMinus",
                         attrStyle ? own->GetButtonStyleDown() : "");
  }
  m_target = nullptr;
  m_definition = nullptr;
  SetEnabled(0);
  SetButtonsEnabled(0);
  style->SetText("");
  SetVisibleRecursive(0);
}

void PMenuItemAttrEditor::SetButtonsEnabled(int enabled) {
  for (PMenuItemButton* button : {m_plus, m_minus}) {
    if (button != nullptr) {
      button->SetEnabled(enabled);
    }
  }
}

void PMenuItemAttrEditor::SetTarget(PNode* node, PCementAttribute* definition) {
  m_target = node;
  m_definition = definition;
  PMenuItemStyle* style = GetStyle();
  if (style == nullptr) {
    return;
  }
  if (node != nullptr) {
    SetEnabled(1);
    SetButtonsEnabled(1);
    RefreshValueText();
    SetVisibleRecursive(1);
  } else {
    SetEnabled(0);
    SetButtonsEnabled(0);
    style->SetText("");
    SetVisibleRecursive(0);
  }
}

int PMenuItemAttrEditor::GetValue() const {
  return m_definition != nullptr ? m_definition->GetIntValue(m_target) : 0;
}

void PMenuItemAttrEditor::SetValue(int value) {
  if (m_definition != nullptr) {
    m_definition->SetIntValue(value, m_target);
  }
  RefreshValueText();
  // The event carries the value passed in, not one read back from the definition, and is thrown
  // even when the value did not change.
  PIntEventParameter parameter(value);
  ThrowEventId(kMenuEventGroup, eAttrValueChanged, this, &parameter);
}

PString PMenuItemAttrEditor::GetValueCaption() const {
  if (m_target == nullptr || m_definition == nullptr) {
    return PString("");
  }
  PString caption(m_definition->GetAttributeName());
  // A list element reads like "Speed 2 = 5"; a negative index adds nothing to the name.
  if (m_definition->GetArrayIndex() >= 0) {
    char index[16];
    std::snprintf(index, sizeof index, " %d", m_definition->GetArrayIndex());
    caption += index;
  }
  caption += " = ";
  if (m_definition->GetEnumValues().GetCount() == 0) {
    PString digits;
    FormatThousands(digits, GetValue());
    if (digits.IsEmpty()) {
      digits.Format("%d", GetValue());  // texts without a separator still show the value
    }
    caption += digits;
  } else {
    caption += m_definition->GetValueText(m_target);
  }
  return caption;
}

void PMenuItemAttrEditor::RefreshValueText() {
  if (PMenuItemStyle* style = GetStyle()) {
    style->SetText(GetValueCaption().c_str());
  }
}

bool PMenuItemAttrEditor::IsOptionSkipped(const char* name) {
  return name != nullptr && std::strcmp(name, "UNSUPPORTED") == 0;
}

void PMenuItemAttrEditor::Step(int direction) {
  if (m_definition == nullptr) {
    return;
  }
  PStringArray& names = m_definition->GetEnumValues();
  const int value = GetValue();
  if (names.GetCount() == 0) {
    SetValue(value + direction * static_cast<int>(m_definition->GetStepping()));
    return;
  }
  int v = value + direction;
  // With three names and a value of 5, a step down gives 4, which is moved to 2, the last index; a
  // step up from 5 finds nothing and leaves the value alone.
  if (direction < 0 && v >= names.GetCount()) {
    v = names.GetCount() - 1;  // a value past the names steps down into them
  }
  // The value is used as an index into the names. If only skipped names remain in this direction,
  // the loop runs out and nothing is written or thrown.
  for (; v >= 0 && v < names.GetCount(); v += direction) {
    if (!IsOptionSkipped(names[v].c_str())) {
      SetValue(v);
      return;
    }
  }
}

int PMenuItemAttrEditor::OnEvent(int groupId, int eventId, PDNode* sender,
                                 PEventParameter* parameter) {
  const bool fromButton = sender != nullptr && sender->IsOfType(PMenuItemButton::s_typeId);
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  if (groupId == kMenuEventGroup && eventId == eButtonPressed && fromButton && text != nullptr) {
    if (std::strcmp(text->GetText(), "attributeMinus") == 0) {
      Step(-1);
      return 1;
    }
    if (std::strcmp(text->GetText(), "attributePlus") == 0) {
      Step(1);
      return 1;
    }
    m_lastRepeat = Now();
    m_repeatInterval = kRepeatReset;
  } else if (groupId == kMenuEventGroup && eventId == eButtonPressHold && fromButton) {
    const float now = Now();
    const float elapsed = now - m_lastRepeat;
    bool repeat = false;
    // A gap over 0.5 s counts as a new hold: it steps at once and sets the interval to 0.25 s.
    if (elapsed > kFirstRepeat) {
      m_lastRepeat = now;
      m_repeatInterval = kRepeatStart;
      repeat = true;
    } else if (elapsed > m_repeatInterval) {
      m_lastRepeat = now;
      // The floor is tested before the subtraction, so the interval goes 0.25, 0.22, 0.19 and so
      // on to 0.04, and a last time to about 0.01, where it stays.
      if (m_repeatInterval > kRepeatFloor) {
        m_repeatInterval -= kRepeatShrink;
      }
      repeat = true;
    }
    if (repeat) {
      // The hold event carries the same text as the press, so passing it on as a press reaches
      // Step above. The result is dropped, and the hold itself still goes to the base class.
      OnEvent(groupId, eButtonPressed, sender, parameter);
    }
  }
  return PMenuItem::OnEvent(groupId, eventId, sender, parameter);
}
