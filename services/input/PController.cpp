/*
 * Holds one controller's buttons, axes, pointer and vibration, refreshed from the input hub.
 * Update moves this frame's button values into the previous ones, reads the hub's pad record, maps
 * its bits to buttons through the active layout and adds the mouse, so the hub has to be updated
 * first for fresh values. Press and release queries compare the two stored frames. Vibration
 * requests move between a free and an active list, and their summed strength goes to the pad when
 * it changes.
 */
#include "services/input/PController.h"

#include <algorithm>
#include <cstring>

#include "services/input/CDI.h"
#include "services/input/PControllerMapping.h"
#include "services/input/SInputShellHooks.h"
#include "core/PString.h"
#include "platform/input/FWInputDeviceDIPad.h"

// Zero refuses new vibration requests; those already running still play out.
int g_VibrationSwitch = 1;

namespace {

// Only ever counts up, so controllers are numbered in order of construction. The number selects
// the hub record: 0 reads the raw pad, 1 the merged one, and higher ones find no record.
int g_controllerCount = 0;

// Rows are layouts, columns are bits of the pad word, and values are button indexes, with -1 for a
// bit that drives nothing. In row 2, bit 0 drives button 9. Row 0 sends bits 1 and 11 both to
// button 1.
constexpr int kLayouts[7][PController::kLayoutBits] = {
    {0, 1, 2, 3, 4, 5, 9, 6, 8, 7, 10, 1, 12, 0, 14, 15},
    {1, 0, -1, -1, -1, -1, 6, 8, 7, 9, 10, 11, 12, 13, -1, -1},
    {9, 7, 6, 8, 10, 11, 12, 13, 1, 0, 14, 15, 4, 5, 2, 3},
    {0, 1, -1, -1, -1, -1, 6, 7, 8, 9, 10, 11, 12, 13, -1, -1},
    {0, 1, 2, 3, 4, 5, 9, 8, 6, 7, 10, 11, 12, 13, 14, 15},
    {9, 6, 7, 8, 10, 11, 12, -1, 0, -1, -1, 14, 15, -1, -1, -1},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
};
// The row that maps each bit to the button of the same number. It is also the highest valid
// layout, which ApplyLayout uses as its upper bound.
constexpr int kPadDeviceLayout = 6;

constexpr const char* kButtonNames[PController::kFirstAction] = {
    "Start",
    "Select",
    "Left",
    "Right",
    "Up",
    "Down",
    "Square/minus",
    "Circle/B",
    "Triangle/plus",
    "Cross/A",
    "L1",
    "L2",
    "R1",
    "R2",
    "C1/L3",
    "C2/R3",
    "ScreenPointerL",
    "ScreenPointerM",
    "ScreenPointerR",
};

// Clamped because the factor could push a deflected stick beyond full scale.
float StickAxis(float value) { return std::clamp(value * PController::kStickFactor, -1.0f, 1.0f); }

// The device type is checked before the downcast. Null without a hub, a device or a pad, so
// callers must test the result.
FWInputDeviceDIPad* HubPadDevice() {
  CDI* hub = GetInputHub();
  FWInputDevice* device = hub != nullptr ? hub->GetRawPad().device : nullptr;
  return device != nullptr && device->GetType() == FWInputDevice::kPad
             ? static_cast<FWInputDeviceDIPad*>(device)
             : nullptr;
}

}  // namespace

PController::PController() {
  SetIndex(g_controllerCount++);
  // The records are allocated up front, so Vibrate normally takes one from the pool. A setting is
  // in exactly one of the two lists at a time, which lets the destructor delete both lists without
  // freeing anything twice.
  m_activeVibrations.SetCapacity(kVibrationRecords);
  m_freeVibrations.SetCapacity(kVibrationRecords);
  for (int i = 0; i < kVibrationRecords; ++i) {
    m_freeVibrations.Add(new VibrationSetting);
  }
  ApplyLayout(0);
}

PController::~PController() {
  m_activeVibrations.DeleteAll();
  m_freeVibrations.DeleteAll();
}

void PController::Reset() {
  m_connected = 0;
  m_enabled = 1;
  ResetState();
  std::fill(std::begin(m_axes), std::end(m_axes), 0.0f);
  m_pointer[0] = m_pointer[1] = 0.0f;
  m_pointerInside = m_pointerMoved = 0;
  m_inputConsumed = 0;
  // Mappings are dropped, not restored to a default, so they have to be added again after a reset.
  // The controller's index is kept.
  m_mappings.Clear();
  // Running vibrations go back to the free list instead of being deleted, so the pool keeps its
  // size.
  while (!m_activeVibrations.IsEmpty()) {
    m_freeVibrations.Add(m_activeVibrations.GetAt(0));
    m_activeVibrations.RemoveAt(0);
  }
  m_vibrationOn = 0;
  m_vibrationStrength = 0;
  m_padWord = 0;
  ApplyLayout(0);
}

const char* PController::GetButtonName(int index) {
  return index >= 0 && index < kFirstAction ? kButtonNames[index] : "";
}

int PController::IsButtonDown(int index) {
  const PKeyButton* b = GetButton(index);
  return b != nullptr && b->IsDown();
}

int PController::WasButtonPressed(int index) {
  const PKeyButton* b = GetButton(index);
  return b != nullptr && b->WasPressed();
}

int PController::WasButtonReleased(int index) {
  const PKeyButton* b = GetButton(index);
  return b != nullptr && b->WasReleased();
}

const PKeyButton* PController::GetButton(int index) const {
  return index >= 0 && index < kButtonCount ? &m_buttons[index] : nullptr;
}

// Changes only the current value. Update clears it at the start of each frame, so a value has to
// be set after Update to be seen.
void PController::SetButton(int index, int value) {
  if (index >= 0 && index < kButtonCount) {
    m_buttons[index].current = value;
  }
}

// Hides the edge but not the state: a new press (current 1, previous 0) becomes 1 and 1, so
// WasPressed turns false while IsDown stays true. A release is hidden in the same way.
void PController::ConsumeButton(int index) {
  if (index >= 0 && index < kButtonCount) {
    m_buttons[index].previous = m_buttons[index].current;
  }
}

void PController::SetAxis(int index, float value) {
  if (index >= 0 && index < kAxisCount) {
    m_axes[index] = value;
  }
}

float PController::GetAxis(int index) const {
  return index >= 0 && index < kAxisCount ? m_axes[index] : 0.0f;
}

// A pad device on the hub overrides the requested layout. This is checked only at the call, so a
// pad that turns up later needs another call. A layout out of range maps all bits to -1.
void PController::ApplyLayout(int layout) {
  if (HubPadDevice() != nullptr) {
    layout = kPadDeviceLayout;
  }
  for (int bit = 0; bit < kLayoutBits; ++bit) {
    m_layout[bit] = layout >= 0 && layout <= kPadDeviceLayout ? kLayouts[layout][bit] : -1;
  }
}

void PController::ReadPad() {
  m_connected = 1;
  CDI* hub = GetInputHub();
  const SPadState* pad = hub != nullptr ? hub->GetPadState(m_index) : nullptr;
  if (pad != nullptr) {
    m_padWord = pad->buttons;
    m_axes[kLeftX] = StickAxis(pad->leftX);
    // The hub's y axis is positive upwards; here it is turned so that down is positive.
    m_axes[kLeftY] = StickAxis(-pad->leftY);
    m_axes[kRightX] = StickAxis(pad->rightX);
    m_axes[kRightY] = StickAxis(-pad->rightY);
    for (int i = 0; i < 4; ++i) {
      m_axes[kMotion + i] = pad->motion[i];
    }
  } else {
    m_padWord = 0;
    for (int i = kLeftX; i < kMotion + 4; ++i) {
      m_axes[i] = 0.0f;
    }
  }
  int w = 0, h = 0;
  GetInputViewSize(&w, &h);
  // The far edges are outside: in a view 800 wide, x 799 is inside and 800 is not. A view size of
  // 0 leaves the pointer outside.
  m_pointerInside = m_pointer[0] >= 0.0f && m_pointer[0] < float(w) && m_pointer[1] >= 0.0f &&
                    m_pointer[1] < float(h);
}

void PController::Update(float dt) {
  m_inputConsumed = 0;
  // Must come before anything sets a button, since the press and release tests depend on last
  // frame's value being kept here.
  for (PKeyButton& b : m_buttons) {
    b.previous = b.current;
    b.current = 0;
  }
  // While disabled, the pad is not read and vibration times do not run down; the mouse below is
  // still read.
  if (m_enabled) {
    ReadPad();
    UpdateVibration(dt);
  }
  // Several bits may drive one button: any of them holds it.
  for (int bit = 0; bit < kLayoutBits; ++bit) {
    if (m_layout[bit] >= 0 && (m_padWord & (1u << bit)) != 0) {
      m_buttons[m_layout[bit]].current = 1;
    }
  }
  CDI* hub = GetInputHub();
  if (hub != nullptr) {
    // Or-ed in, so a button already held through another source stays held.
    m_buttons[kPointerLeft].current |= hub->IsMouseLeftDown();
    m_buttons[kPointerMiddle].current |= hub->IsMouseMiddleDown();
    m_buttons[kPointerRight].current |= hub->IsMouseRightDown();
    SetPointerPosition(static_cast<float>(hub->GetMouseX()), static_cast<float>(hub->GetMouseY()));
    m_axes[kWheel] = hub->GetWheel();
  } else {
    m_pointerMoved = 0;
    m_axes[kWheel] = 0.0f;
  }
}

void PController::SetPointerPosition(float x, float y) {
  // Compared before the old position is overwritten; any difference counts, with no tolerance.
  m_pointerMoved = x != m_pointer[0] || y != m_pointer[1];
  m_pointer[0] = x;
  m_pointer[1] = y;
}

// Either output may be null. x 200 in a view 800 wide gives 0.25; a pointer outside the view gives
// values below 0 or from 1 up. An empty view gives 0 instead of dividing by zero.
void PController::GetPointerPositionNormalized(float* x, float* y) const {
  int w = 0, h = 0;
  GetInputViewSize(&w, &h);
  if (x != nullptr) {
    *x = w > 0 ? m_pointer[0] / float(w) : 0.0f;
  }
  if (y != nullptr) {
    *y = h > 0 ? m_pointer[1] / float(h) : 0.0f;
  }
}

// Looks at the sticks and all buttons, mouse buttons included; motion and wheel values do not
// count.
int PController::AnyInput() const {
  for (int i = kLeftX; i <= kRightY; ++i) {
    if (m_axes[i] != 0.0f) {
      return 1;
    }
  }
  for (const PKeyButton& b : m_buttons) {
    if (b.IsDown()) {
      return 1;
    }
  }
  return 0;
}

void PController::DumpButtons(PString& text) const {
  for (int i = 0; i <= kFirstAction; ++i) {
    const PKeyButton& b = m_buttons[i];
    if (b.IsDown() || b.WasPressed() || b.WasReleased()) {
      text.AppendFormat("controller: active:%d pressed:%d released:%d  name:%s\n", int(b.IsDown()),
                        int(b.WasPressed()), int(b.WasReleased()), GetButtonName(i));
    }
  }
}

void PController::ResetState() {
  for (int i = kLeftX; i <= kRightY; ++i) {
    m_axes[i] = 0.0f;
  }
  // Clears both frames, so a button held at this moment shows no release afterwards.
  for (PKeyButton& b : m_buttons) {
    b = PKeyButton{};
  }
}

void PController::Vibrate(int motor, int strength, float seconds) {
  if (g_VibrationSwitch == 0) {
    return;
  }
  VibrationSetting* setting = nullptr;
  if (!m_freeVibrations.IsEmpty()) {
    setting = m_freeVibrations.GetAt(0);
    m_freeVibrations.RemoveAt(0);
  } else {
    // With the pool empty a new record is allocated; it joins the free list when it ends, so the
    // pool grows to the highest number in use at once.
    setting = new VibrationSetting;
  }
  setting->motor = motor;
  setting->strength = static_cast<std::uint8_t>(std::clamp(strength, 0, 255));
  setting->remaining = seconds;
  m_activeVibrations.Add(setting);
  // A step of 0 ages nothing but recomputes the total, so the pad starts at once instead of on the
  // next frame.
  UpdateVibration(0.0f);
}

void PController::UpdateVibration(float dt) {
  if (dt > 0.0f) {
    // Walked backwards because removing an entry shifts those after it, and a forward loop would
    // skip one.
    for (int i = m_activeVibrations.GetCount() - 1; i >= 0; --i) {
      VibrationSetting* setting = m_activeVibrations.GetAt(i);
      setting->remaining -= dt;
      if (setting->remaining <= 0.0f) {
        m_activeVibrations.RemoveAt(i);
        m_freeVibrations.Add(setting);
      }
    }
  }
  int on = 0;
  int strength = 0;
  for (const VibrationSetting* setting : m_activeVibrations) {
    if (setting->motor != 0) {
      on = 1;
    }
    // Overlapping requests add up but stop at 255: 100 and 200 together give 255, not 300.
    strength = std::min(255, strength + setting->strength);
  }
  // The device is not called while the totals stay the same, which spares it a command on every
  // frame.
  if ((on != m_vibrationOn && strength == 0) || strength != m_vibrationStrength) {
    HandOverVibration(on, strength);
  }
}

void PController::HandOverVibration(int on, int strength) {
  if (FWInputDeviceDIPad* pad = HubPadDevice()) {
    pad->Rumble(on, strength);
  }
  // Recorded even when no pad is there to receive it, so the next comparison is against the last
  // total worked out.
  m_vibrationOn = on;
  m_vibrationStrength = static_cast<std::uint8_t>(strength);
}
