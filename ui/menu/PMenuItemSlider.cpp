/*
 * Turns key, arrow-button, script and touch input into one float value, shows it through the
 * slider style and reports it as an event. Steps, SetValue and SetRange store the value, then call
 * UpdateDisplay and ThrowValue, so the style is current before the event goes out. Touch callbacks
 * only record the finger; FrameMove does the dragging, tapping and flinging. AttachToMenu makes
 * the arrow buttons and PostInitOnce finds the slider style; until that has run, UpdateDisplay
 * only computes the normalised value.
 */
#include "ui/menu/PMenuItemSlider.h"

#include <cmath>
#include <cstring>

#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuItemSlider) {
  using T = PMenuItemSlider;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_rangeLower, &T::m_rangeLower>("RangeLower").Listed(12),
      Attr::Int<&T::m_rangeUpper, &T::m_rangeUpper>("RangeUpper").Listed(13),
      Attr::Int<&T::GetInitValue, &T::SetInitValueFloat>("InitValue").Listed(14),
      Attr::Bool<&T::m_enableMarker, &T::SetEnableMarkerAttr>("EnableMarker").Listed(15),
      Attr::String<&T::m_buttonStyleUp, &T::SetButtonStyleUp>("ButtonStyleUp").Listed(16),
      Attr::String<&T::m_buttonStyleDown, &T::SetButtonStyleDown>("ButtonStyleDown").Listed(17),
      Script::Method<&T::GetInitValue>("GetInitValue"),
      Script::Action<&T::SetInitValue>("SetInitValue"),
      Script::Method<&T::GetRangeUpper>("GetRangeUpper"),
      Script::Method<&T::GetRangeLower>("GetRangeLower"),
      Script::Action<&T::SetRangeUpper>("SetRangeUpper"),
      Script::Action<&T::SetRangeLower>("SetRangeLower"),
      Script::Method<&T::GetButtonStyleUp>("GetButtonStyleUp"),
      Script::Method<&T::GetButtonStyleDown>("GetButtonStyleDown"),
      Script::Action<&T::SetButtonStyleUp>("SetButtonStyleUp"),
      Script::Action<&T::SetButtonStyleDown>("SetButtonStyleDown"),
      Script::Method<&T::GetValue>("GetValue"),
      Script::Action<&T::SetValue>("SetValue"),
      Script::Action<&T::SetRange>("SetRange"),
      Script::Action<&T::SetStepSize>("SetStepSize"),
      Script::Action<&T::SetEnableMarker>("SetEnableMarker"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemSlider", .rows = kRows};
};
PNODE_DEFINE(PMenuItemSlider);

namespace {

float Clamp(float x, float lower, float upper) {
  return x < lower ? lower : (x > upper ? upper : x);
}

}  // namespace

PMenuItemSlider::PMenuItemSlider() : m_fling(1e-6f, 0.2f, 0.01f, 0) {}

PNode* PMenuItemSlider::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PMenuItem::Clone(target);
  if (target->IsOfType(PMenuItemSlider::s_typeId)) {
    auto* copy = static_cast<PMenuItemSlider*>(target);
    copy->m_rangeLower = m_rangeLower;
    copy->m_rangeUpper = m_rangeUpper;
    copy->m_value = float(int(m_value));
    copy->m_buttonStyleUp = m_buttonStyleUp;
    copy->m_buttonStyleDown = m_buttonStyleDown;
  }
  return target;
}

void PMenuItemSlider::ThrowValue() {
  // Listeners get a whole number: 49.9 arrives as 49 and -0.5 as 0, so a slow drag can throw the
  // same number repeatedly.
  PIntEventParameter parameter(static_cast<int>(m_value));
  ThrowEventId(kMenuEventGroup, eSliderValueChanged, this, &parameter);
}

void PMenuItemSlider::UpdateDisplay() {
  const float range = float(m_rangeUpper - m_rangeLower);
  if (range == 0.0f) {
    m_normalized = 0.0f;  // an empty range shows its start
  } else {
    // On a wheel m_value itself stays unwrapped and only the shown position wraps. With the range
    // 0 to 100, 250 gives 50 and so 0.5; for -30 fmod keeps the sign, and adding the range makes
    // it 70 and so 0.7.
    float v = m_value - float(m_rangeLower);
    if (m_wrap != 0) {
      v = std::fmod(v, range);
      if (v < 0.0f) {
        v += range;
      }
    }
    m_normalized = v / range;
  }
  if (m_sliderStyle != nullptr) {
    m_sliderStyle->SetSliderValue(m_normalized);
    // The rotation takes the unwrapped value, so a wheel turns on smoothly past the end of the
    // range.
    m_sliderStyle->SetWheelRotation(m_value *
                                    (m_wrap != 0 ? kWheelDegreesPerUnit : kMarkerDegreesPerUnit));
  }
}

void PMenuItemSlider::SetValue(float x) {
  if (x == m_value) {
    return;
  }
  if (m_wrap == 0) {
    x = Clamp(x, float(m_rangeLower), float(m_rangeUpper));
  }
  m_value = x;
  UpdateDisplay();
  ThrowValue();
}

void PMenuItemSlider::SetRange(int a, int b) {
  // SetRange(10, 3) stores 3 to 10, and a value of 50 becomes 10, on a wheel too.
  m_rangeLower = a < b ? a : b;
  m_rangeUpper = a < b ? b : a;
  m_value = Clamp(m_value, float(m_rangeLower), float(m_rangeUpper));
  UpdateDisplay();
  ThrowValue();
}

void PMenuItemSlider::SetStepSize(int step) {
  if (step != 0) {
    m_stepSize = step;
  }
}

void PMenuItemSlider::SetEnableMarker(int flag) {
  m_enableMarker = flag != 0 ? 1 : 0;
  ApplyEnableMarker();
}

void PMenuItemSlider::ApplyEnableMarker() {
  m_wrap = m_enableMarker != 0 ? 0 : 1;
  if (m_sliderStyle != nullptr) {
    m_sliderStyle->SetMarkerMode(m_enableMarker);
  }
}

void PMenuItemSlider::StepUp() {
  // At the bound the step ends before the sound and the event, and a wheel stops here as well
  // instead of wrapping. A step of 7 from 98 is cut to an upper bound of 100 below.
  if (m_value >= float(m_rangeUpper)) {
    return;
  }
  if (PMenuHelper* helper = FindMenuHelper()) {
    helper->PlaySFXSlider();
  }
  m_value = std::fmin(float(m_rangeUpper), m_value + float(m_stepSize));
  UpdateDisplay();
  ThrowValue();
}

void PMenuItemSlider::StepDown() {
  if (m_value <= float(m_rangeLower)) {
    return;
  }
  if (PMenuHelper* helper = FindMenuHelper()) {
    helper->PlaySFXSlider();
  }
  m_value = std::fmax(float(m_rangeLower), m_value - float(m_stepSize));
  UpdateDisplay();
  ThrowValue();
}

// Right wins when both directions are set. While key repeat is blocked the slider still returns
// itself, so the base navigation does not see the held direction.
PMenuItem* PMenuItemSlider::HandleInput(const PMenuInput& input, float dt) {
  const bool right = input.stickX > 0.5f || (input.flags & PMenuInput::kRight) != 0;
  const bool left = input.stickX < -0.5f || (input.flags & PMenuInput::kLeft) != 0;
  if (!right && !left) {
    return PMenuItem::HandleInput(input, dt);
  }
  PMenuHelper* helper = FindMenuHelper();
  if (helper == nullptr || helper->IsKeyRepeatBlocked() == 0) {
    if (right) {
      StepUp();
    } else {
      StepDown();
    }
  }
  return this;
}

void PMenuItemSlider::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "slideUp") == 0) {
    StepUp();
  } else if (name != nullptr && std::strcmp(name, "slideDown") == 0) {
    StepDown();
  }
  PMenuItem::EventIn(name, sender);
}

PMenuItemButton* PMenuItemSlider::MakeButton(const char* suffix, const char* format,
                                             const char* event, PObject** transform) {
  // A slider named Volume looks for the object VolumeUp in its parent group and makes the button
  // Volume_up. Without that object the result is null, and the next AttachToMenu tries again.
  auto* group = dynamic_cast<PGroup*>(GetParentGroup());
  PDNode* found =
      group != nullptr ? group->GetObjectByName((PString(GetName()) + suffix).c_str()) : nullptr;
  auto* object = dynamic_cast<PObject*>(found);
  if (object == nullptr) {
    return nullptr;
  }
  PString name;
  name.Format(format, GetName());
  PMenuItemButton* button = PMenuItemButton::CreateNamed(name.c_str());
  button->SetPressedEvent(event);
  // The offer reaches only a styled button; the object is kept for when the style is bound.
  button->SetMenuItemTransform(object);
  *transform = object;
  AddMenuItem(button);
  return button;
}

void PMenuItemSlider::AttachToMenu(PMenu* menu) {
  PMenuItem::AttachToMenu(menu);
  if (m_upButton == nullptr) {
    m_upButton = MakeButton("Up", "%s_up", "slideUp", &m_upTransform);
  }
  if (m_downButton == nullptr) {
    m_downButton = MakeButton("Down", "%s_down", "slideDown", &m_downTransform);
  }
  m_fling = PSmoothDampValue(1e-6f, 0.2f, 0.01f, 0);
  // Buttons made before initialisation get their styles from PostInitOnce; later ones get them
  // here.
  if (GetNodeState() == kInitialized) {
    BindButtonStyles();
  }
}

void PMenuItemSlider::BindButtonStyles() {
  const struct {
    PMenuItemButton* button;
    const PString& style;
    PObject* transform;
  } buttons[] = {{m_upButton, m_buttonStyleUp, m_upTransform},
                 {m_downButton, m_buttonStyleDown, m_downTransform}};
  // Both callers may run for the same buttons, so one that already has a style is skipped. The
  // transform is offered again only after a successful bind.
  for (const auto& b : buttons) {
    if (b.button != nullptr && b.button->GetStyle() == nullptr && !b.style.IsEmpty() &&
        b.button->BindStyleByName(b.style.c_str()) != 0 && b.transform != nullptr) {
      b.button->SetMenuItemTransform(b.transform);
    }
  }
}

void PMenuItemSlider::PostInitOnce(PDNode* group) {
  PMenuItem::PostInitOnce(group);
  BindButtonStyles();
  PMenuItemStyle* style = GetStyle();
  // The style pointer has to be set before UpdateDisplay below, which passes the value and
  // rotation to it.
  m_sliderStyle = style != nullptr && style->IsOfType(PMenuItemSliderStyle::s_typeId)
                      ? static_cast<PMenuItemSliderStyle*>(style)
                      : nullptr;
  m_wrap = m_enableMarker != 0 ? 0 : 1;
  if (m_sliderStyle != nullptr) {
    m_sliderStyle->SetMarkerMode(m_enableMarker);
  }
  UpdateDisplay();
  JoinTouchMaster();
}

void PMenuItemSlider::FinalCleanup() {
  PMenuItem::FinalCleanup();
  LeaveTouchMaster();
}

// --- Touch ---

float PMenuItemSlider::ProjectTouch(const PVec3& point) const {
  if (m_sliderStyle == nullptr) {
    return 0.0f;
  }
  const PVec3& a = m_sliderStyle->GetAxis();
  const float length2 = a.x * a.x + a.y * a.y + a.z * a.z;
  if (length2 <= 0.0f) {
    return 0.0f;  // a style without an axis projects nothing
  }
  const PVec3 s = m_sliderStyle->GetStartPosition();
  // Dividing the dot product by the squared axis length gives the fraction along the axis. With
  // the start at 0, an axis of 4 along x and a touch at x = 1, that is 4 / 16 = 0.25, or 25 in a
  // range of 0 to 100.
  const float dot = (point.x - s.x) * a.x + (point.y - s.y) * a.y + (point.z - s.z) * a.z;
  return dot / length2 * float(m_rangeUpper);
}

int PMenuItemSlider::TouchBegin(int id, const PVec3& point) {
  // One finger at a time: while a touch is held, a second press is refused.
  if (GetVisible() == 0 || m_touchId != -1 || GetStyle() == nullptr ||
      GetStyle()->HitTest(point) == 0) {
    return 0;
  }
  m_touchPoint = point;
  m_touchId = id;
  // Starting from the pressed spot keeps the value from jumping on the first frame of the drag.
  m_lastProjected = ProjectTouch(point);
  m_holdTime = 0.0f;
  return 1;
}

void PMenuItemSlider::TouchMove(int id, const PVec3& point) {
  if (id == m_touchId) {
    m_touchPoint = point;
  }
}

void PMenuItemSlider::TouchEnd(int id) {
  // Hold time and fling velocity stay as they are; the next FrameMove reads them to tell a tap
  // from a fling.
  if (id == m_touchId) {
    m_touchId = -1;
  }
}

void PMenuItemSlider::FrameMove(float dt) {
  PMenuItem::FrameMove(dt);
  if (GetSettings()->GetUseTouchInput() == 0) {
    return;
  }
  m_moved = 0;
  if (m_touchId == -1) {
    // The hold time is 0 or more here only in the first pass after a release, since it is set to
    // -1 below. A wheel has no tap jump.
    if (m_wrap == 0 && m_holdTime >= 0.0f && m_holdTime < kTapSeconds &&
        std::fabs(m_fling.value) <= kTapFling) {
      m_moved = 1;
      SetValue(ProjectTouch(m_touchPoint));
    } else {
      m_fling.target = 0.0f;
      m_fling.Update(dt);
      const float d = m_fling.value * dt;
      // The limit is on the movement per frame: at 0.02 s a velocity of 10 moves 0.2, while 4
      // gives 0.08 and leaves the value alone.
      if (std::fabs(d) > kFlingStep) {
        m_moved = 1;
        SetValue(m_value + d);
      }
    }
    m_holdTime = -1.0f;
    return;
  }
  const float previous = m_lastProjected;
  const float current = ProjectTouch(m_touchPoint);
  m_lastProjected = current;
  m_moved = 1;
  // Adds the movement since the last frame rather than the absolute position, so the slider can be
  // grabbed anywhere. Moving 2 units in 0.02 s leaves a fling velocity of 100.
  SetValue(m_value + (current - previous));
  if (dt > 0.0f) {
    m_fling.value = (current - previous) / dt;  // a zero step keeps the last velocity
  }
  m_holdTime += dt;
}
