/*
 * Runs the frame's input in two phases around one controller and a table of keyboard keys. Update
 * first samples keys and typed text and updates the controller; UpdateMappings then feeds the
 * pointer to the touch master where wanted, runs the mappings on the fresh controller state and
 * lets the touch master advance its gestures last. The key table keeps a separate copy of each
 * key's value at the last Update, so SetKey calls between frames don't hide a change. A
 * process-wide switch turns the mappings on or off.
 */
#include "services/input/PControllerMaster.h"

#include <cstring>
#include <memory>
#include <string>

#include "services/input/CDI.h"
#include "services/input/InputSwitches.h"
#include "services/input/PControllerMapping.h"
#include "services/input/PTouchMaster.h"
#include "core/PSystem.h"
#include "platform/input/FWInput.h"
#include "platform/input/FWInputDeviceKeyboard.h"

// The process's master: static lifetime.
PControllerMaster g_ControllerMaster;

PControllerMaster* GetControllerMaster() { return &g_ControllerMaster; }

PControllerMaster::PControllerMaster() = default;

PControllerMaster::~PControllerMaster() = default;

// Marks the controller as connected, which UpdateMappings requires before it runs a mapping.
int PControllerMaster::Init() {
  m_anyConnected = 1;
  m_controller.SetConnected(1);
  return 1;
}

int PControllerMaster::Shutdown() { return 0; }

void PControllerMaster::Reset() {
  m_controller.Reset();
  m_anyConnected = 0;
  for (PKeyButton& key : m_keys) {
    key = PKeyButton{};
  }
  std::memset(m_keysAtUpdate, 0, sizeof m_keysAtUpdate);
  m_typedText = "";
  m_inputControls = kUnset;
  m_touchDigitizer = 0;
  SetKeyboardMapping(1);
}

void PControllerMaster::Update(float dt) {
  for (int code = 0; code < kKeyCount; ++code) {
    // The previous value comes from the saved copy, not from current, which SetKey may have
    // changed since. Example: a key saved as 0 is set to 1 by SetKey and its snapshot byte is
    // 0x80; previous becomes 0 and current 1, so the press is still seen.
    m_keys[code].previous = m_keysAtUpdate[code];
    m_keys[code].current = (g_KeyboardSnapshot[code] & 0x80) != 0;
    m_keysAtUpdate[code] = std::uint8_t(m_keys[code].current);
  }
  auto* keyboard = static_cast<FWInputDeviceKeyboard*>(FWInputFindDevice(FWInputDevice::kKeyboard));
  std::string typed = keyboard != nullptr ? keyboard->TakeTypedText() : std::string();
  if (typed.empty()) {
    m_typedText = "";
  } else {
    auto converted = std::make_unique<char[]>(typed.size() + 1);
    // A result of 0 means the conversion failed; the buffer is then cut to an empty string so that
    // no unset bytes are read as text.
    if (Utf8ToCodePage(typed.c_str(), converted.get(), typed.size() + 1) == 0) {
      converted[0] = '\0';
    }
    m_typedText = converted.get();
  }
  m_controller.Update(dt);
  // Read after the controller's Update, so a connection change made there shows in the same frame.
  m_anyConnected = m_controller.IsConnected();
}

// Compares the left button with the stroke that stands for the pointer: button down without a
// stroke starts one, down with a stroke moves it, up with a stroke ends it. While touch is locked
// AddStroke deletes the new stroke, so the next frame finds none and tries again at the pointer's
// current place.
void PControllerMaster::PointerAsTouch() {
  PTouchMaster* touch = GetTouchMaster();
  if (touch == nullptr) {
    return;
  }
  PTouchStroke* stroke = touch->FindStroke(kPointerStrokeId);
  if (m_controller.IsButtonDown(PController::kPointerLeft)) {
    const float* p = m_controller.GetPointerPosition();
    auto now = static_cast<std::uint32_t>(GetTimeSeconds() * 1000.0f);
    if (stroke == nullptr) {
      // The touch master takes ownership of the stroke, also when it drops it.
      touch->AddStroke(new PTouchStroke(kPointerStrokeId, p[0], p[1], 0.0f, now));
    } else {
      PVec3 last = stroke->GetLastPoint();
      float dx = p[0] - last.x, dy = p[1] - last.y, dz = 0.0f - last.z;
      // Compares squared distance, so the limit is 0.001: a shift of 0.002 gives 0.000004 and is
      // sent, while a resting pointer adds no points.
      if (dx * dx + dy * dy + dz * dz > 0.000001f) {
        touch->MoveStroke(kPointerStrokeId, p[0], p[1], 0.0f, now);
      }
    }
  } else if (stroke != nullptr) {
    touch->EndStroke(kPointerStrokeId);
  }
}

void PControllerMaster::UpdateMappings(float dt) {
  // The pointer goes first, so that the mappings and the touch master's Update below already see
  // this frame's stroke.
  if (m_inputControls == kTouch && m_touchDigitizer == 0) {
    PointerAsTouch();
  }
  if (m_controller.IsConnected() && GetKeyboardMapping() != 0) {
    for (int i = 0; i < m_controller.GetMappingCount(); ++i) {
      m_controller.GetMapping(i)->Map(&m_controller, dt);
    }
  }
  if (PTouchMaster* touch = GetTouchMaster()) {
    // Comes after the mappings because it clears the slow-release flag and ends finished taps; run
    // earlier, it would take those away before a mapping could read them.
    touch->Update();
  }
}

int PControllerMaster::IsKeyDown(int code) const {
  return code >= 0 && code < kKeyCount && m_keys[code].IsDown();
}

int PControllerMaster::WasKeyPressed(int code) const {
  return code >= 0 && code < kKeyCount && m_keys[code].WasPressed();
}

int PControllerMaster::WasKeyReleased(int code) const {
  return code >= 0 && code < kKeyCount && m_keys[code].WasReleased();
}

// Changes only the current value and lasts until the next Update, which reads the snapshot again.
void PControllerMaster::SetKey(int code, int value) {
  if (code >= 0 && code < kKeyCount) {
    m_keys[code].current = value;
  }
}

int PControllerMaster::AnyInput() const {
  if (m_controller.AnyInput()) {
    return 1;
  }
  for (const PKeyButton& key : m_keys) {
    if (key.IsDown()) {
      return 1;
    }
  }
  return 0;
}

void PControllerMaster::DumpKeys(PString& text) const {
  for (int code = 0; code < kKeyCount; ++code) {
    const PKeyButton& key = m_keys[code];
    // A key that is up but was down before is listed too, so its release shows.
    if (key.current != 0 || key.previous != 0) {
      text.AppendFormat("keyboard: code:%d active:%d pressed:%d released:%d\n", code,
                        int(key.IsDown()), int(key.WasPressed()), int(key.WasReleased()));
    }
  }
}

PController* PControllerMaster::GetController(int index) {
  return index == 0 ? &m_controller : nullptr;
}

PController* PControllerMaster::GetActiveController() { return &m_controller; }

namespace {
int g_keyboardMapping = 1;
}  // namespace

void ConsumeButtonPress(int button) {
  if (PControllerMaster* master = GetControllerMaster()) {
    if (PController* controller = master->GetActiveController()) {
      // A button held now counts as held before: no new press.
      controller->ConsumeButton(button);
    }
  }
}

// Stores any nonzero value as 1. At 0, UpdateMappings skips every mapping of the controller, not
// just those that read keys.
void SetKeyboardMapping(int on) { g_keyboardMapping = on != 0 ? 1 : 0; }
int GetKeyboardMapping() { return g_keyboardMapping; }
