/*
 * Gathers pad, mouse and keyboard input into plain records that other code polls, and turns touch
 * and gesture messages into strokes and fading values. The constructor binds filters to the
 * devices it finds. Each Update reads those filters into the raw pad record, copies that into the
 * merged one, and lays keyboard keys and direction bindings over the copy. Message handlers run
 * between updates and leave pan, zoom and rotation behind, which Update then shrinks. The bindings
 * start at zero, which counts as unbound, so ResetControls or LoadControls has to fill them before
 * they have any effect.
 */
#include "services/input/CDI.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "services/input/PControllerMaster.h"
#include "services/input/PScanCodes.h"
#include "services/input/PTouchMaster.h"
#include "services/input/SInputShellHooks.h"
#include "core/CIniFile.h"
#include "core/CLogFile.h"
#include "core/PSystem.h"
#include "platform/input/FWInput.h"
#include "platform/input/FWInputDeviceKeyboard.h"
#include "platform/input/FWInputDeviceMouse.h"
#include "platform/input/FWTouch.h"

int g_PadCount = 0;
int g_PadPresent = 0;
std::uint8_t g_KeyboardSnapshot[256] = {};

namespace {

CDI* g_inputHub = nullptr;

constexpr const char* kControlsSection = "Controls";
// Position i here is position i of SPadState::analog, so the order has to match what readers of
// that array expect.
constexpr std::uint32_t kAnalogBits[SPadState::kAnalogCount] = {
    SPadState::kA,
    SPadState::kB,
    SPadState::kX,
    SPadState::kY,
    SPadState::kLeftTrigger,
    SPadState::kRightTrigger,
    SPadState::kLeftShoulder,
    SPadState::kRightShoulder,
};
constexpr std::uint8_t kAnalogThreshold = 32;
// Applied once per Update, not per second: a value of 1.0 is down to about 0.35 after ten updates,
// so the fade speed follows the frame rate.
constexpr float kGestureDecay = 0.9f;
constexpr double kRotateTurn = 4.0 * 3.14159265;
constexpr double kRotateOffset = 6.2831853;
// Tablet pen feedback switched off: press-and-hold, tap feedback and flicks.
constexpr std::uint32_t kPenFeedbackOff = 0x10019;

// Maps 0..65535 linearly onto -2π..2π radians: 0 gives -2π, 65535 gives 2π, and the middle of the
// range gives about 0.
double GestureAngle(std::uint32_t argument) {
  return static_cast<double>(argument) / 65535.0 * kRotateTurn - kRotateOffset;
}

}  // namespace

const char* const CDI::kControlNames[kControlCount] = {
    "bLeft",         "bRight",        "bUp",          "bDown",           "bDPadLeft",
    "bDPadRight",    "bDPadUp",       "bDPadDown",    "bLTrigger",       "bRTrigger",
    "bLThumb",       "bRThumb",       "bAction",      "bJump",           "bSneak",
    "bMode",         "bInventory",    "bUse",         "bPrevItem",       "bNextItem",
    "bAssistant",    "bMenu",         "bButtonA",     "bButtonB",        "bButtonX",
    "bButtonY",      "bButtonWhite",  "bButtonBlack", "bButtonLTrigger", "bButtonRTrigger",
    "bButtonLThumb", "bButtonRThumb", "bButtonStart", "bButtonBack",
};

// Parallel to kControlNames: entry i is the default for name i, so both tables and the Control
// enum must be changed together.
const std::uint8_t CDI::kControlDefaults[kControlCount] = {
    0xCB, 0xCD, 0xC8, 0xD0, 0xD3, 0xD1, 0xC7, 0xCF, 0xD2, 0xC9, 0x2C, 0x2E,
    0x1D, 0x39, 0x38, 0x2A, 0x17, 0x1C, 0x1A, 0x1B, 0x3B, 0x01, 0,    1,
    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,
};

// Entry n feeds button bit 1 << n: entry 0, channel 55, drives kStart and entry 9, channel 47,
// drives kA (0x0200).
const int CDI::kButtonChannels[16] = {55, 54, 61, 59, 58, 60, 46, 48,
                                      49, 47, 50, 52, 51, 53, 56, 57};

CDI* GetInputHub() { return g_inputHub; }

// m_records points into this object, and the devices are given the addresses of its filters, so a
// hub has to stay at one address for its whole life.
CDI::CDI(void* window, CIniFile* controls, CIniFile* keyNames)
    : m_records{&m_raw, &m_merged},
      m_window(window),
      m_controlsTable(controls),
      m_keyNameTable(keyNames) {
  std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
  g_PadCount = 0;
  g_PadPresent = 0;

  FWInputDevice* pad = FWInputFindDevice(FWInputDevice::kPad);
  if (pad != nullptr) {
    m_raw.connected = 1;
    m_raw.device = pad;
    // Filter slots are fixed and Update relies on them: 0-3 hold the stick axes, 4-7 the motion
    // channels 6-9, and 8-23 the sixteen buttons in bit order.
    const int sticks[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
      m_padFilters[i] = FWInputFilter{.channel = sticks[i], .scale = 255.0f, .deadZone = 0.25f};
      m_padFilters[4 + i] =
          FWInputFilter{.channel = 6 + i, .gain = 4.44f, .scale = 1023.0f, .deadZone = 0.015f};
    }
    for (int bit = 0; bit < 16; ++bit) {
      m_padFilters[8 + bit] = FWInputFilter{.channel = kButtonChannels[bit], .scale = 1023.0f};
    }
    for (FWInputFilter& filter : m_padFilters) {
      pad->BindFilter(&filter);
    }
    ++g_PadCount;
    g_PadPresent = 1;
  }

  m_mouse = FWInputFindDevice(FWInputDevice::kMouse);
  if (m_mouse != nullptr) {
    // Update subtracts the previous position from the filter value to get the movement, which
    // works only if the mouse reports positions and not steps.
    static_cast<FWInputDeviceMouse*>(m_mouse)->SetAbsolute(true);
    const int channels[kMouseFilterCount] = {
        FWInputDeviceMouse::kChannelX,     FWInputDeviceMouse::kChannelY,
        FWInputDeviceMouse::kChannelWheel, FWInputDeviceMouse::kChannelLeft,
        FWInputDeviceMouse::kChannelRight, FWInputDeviceMouse::kChannelMiddle,
    };
    // The first three slots are x, y and wheel, read through their value; the last three are
    // buttons, read through their down flag.
    for (int i = 0; i < kMouseFilterCount; ++i) {
      m_mouseFilters[i] = i < 3 ? FWInputFilter{.channel = channels[i], .deadZone = 0.25f}
                                : FWInputFilter{.channel = channels[i], .scale = 1023.0f};
      m_mouse->BindFilter(&m_mouseFilters[i]);
    }
  }
  m_keyboard = static_cast<FWInputDeviceKeyboard*>(FWInputFindDevice(FWInputDevice::kKeyboard));

  // The touch functions are looked up at run time and may be absent. The pointers stay untyped
  // here, and each handler tests the ones it needs before casting and calling them.
  m_setGestureConfig = FWTouchGetProcAddress("SetGestureConfig");
  m_getGestureInfo = FWTouchGetProcAddress("GetGestureInfo");
  m_closeGestureInfoHandle = FWTouchGetProcAddress("CloseGestureInfoHandle");
  m_registerTouchWindow = FWTouchGetProcAddress("RegisterTouchWindow");
  m_getTouchInputInfo = FWTouchGetProcAddress("GetTouchInputInfo");
  m_closeTouchInputHandle = FWTouchGetProcAddress("CloseTouchInputHandle");
  // Either of the two masked bits is enough. The controller master is used without a null test, so
  // it has to be available by the time a hub is built on such a system.
  if ((FWTouchGetDigitizer() & 0xC0) != 0) {
    GetControllerMaster()->SetTouchDigitizer(1);
    if (m_registerTouchWindow != nullptr) {
      reinterpret_cast<FWRegisterTouchWindowFn>(m_registerTouchWindow)(m_window, 0);
    }
  }
  FWTouchSetPenFeedback(m_window, kPenFeedbackOff);
  // Published last, so GetInputHub does not hand out this hub before its devices and filters are
  // set up.
  g_inputHub = this;
}

// Filters are unbound before the members holding them are destroyed. The global is cleared only if
// it still names this hub, so a hub created later stays published.
CDI::~CDI() {
  ReleaseDevices();
  if (g_inputHub == this) {
    g_inputHub = nullptr;
  }
}

const SPadState* CDI::GetPadState(int index) const {
  return index == 0 || index == 1 ? m_records[index] : nullptr;
}

std::uint8_t CDI::GetControl(int index) const {
  return index >= 0 && index < kControlCount ? m_controls[index] : 0;
}

void CDI::SetControl(int index, std::uint8_t key) {
  if (index >= 0 && index < kControlCount) {
    m_controls[index] = key;
  }
}

// Zero means unbound and is never looked up in the key table. The index is not range-checked, so
// callers pass Control values only.
bool CDI::ControlDown(int control) const {
  std::uint8_t key = m_controls[control];
  return key != 0 && KeyDown(key);
}

// Meant to run once per frame, before anything reads the records. The order of the steps matters:
// keys are laid over the copied pad state, edges are taken once all buttons are in, and the analog
// values are derived from the final buttons.
void CDI::Update() {
  // 1. The pad, as it reports itself.
  if (m_raw.device != nullptr) {
    m_raw.leftX = m_padFilters[0].value;
    // The sign is flipped so that up is positive, as in the rest of the record.
    m_raw.leftY = -m_padFilters[1].value;
    m_raw.rightX = m_padFilters[2].value;
    m_raw.rightY = -m_padFilters[3].value;
    for (int i = 0; i < 4; ++i) {
      m_raw.motion[i] = m_padFilters[4 + i].value;
    }
    for (int bit = 0; bit < 16; ++bit) {
      // Bits are set and cleared one by one from the filters, so a released button leaves the word
      // in the same update.
      if (m_padFilters[8 + bit].down) {
        m_raw.buttons |= 1u << bit;
      } else {
        m_raw.buttons &= ~(1u << bit);
      }
    }
  } else {
    m_raw.leftX = m_raw.leftY = m_raw.rightX = m_raw.rightY = 0.0f;
    for (float& m : m_raw.motion) {
      m = 0.0f;
    }
    m_raw.buttons = 0;
  }

  // 2. The merged record starts as the raw one; its edge history is its own.
  m_merged.connected = m_raw.connected;
  // Copied field by field on purpose: previousButtons in the raw record is never written, so
  // assigning the whole struct would zero the history and make each held button look newly pressed
  // on every frame.
  m_merged.buttons = m_raw.buttons;
  m_merged.leftX = m_raw.leftX;
  m_merged.leftY = m_raw.leftY;
  m_merged.rightX = m_raw.rightX;
  m_merged.rightY = m_raw.rightY;
  std::memcpy(m_merged.motion, m_raw.motion, sizeof(m_merged.motion));
  m_merged.device = m_raw.device;

  // 3. The keyboard.
  if (m_keyboard != nullptr) {
    // Without a keyboard this is skipped and m_keys keeps what it held. The global snapshot gets
    // the same bytes, so a reader that later clears keys in m_keys does not alter the snapshot.
    std::memcpy(m_keys, m_keyboard->GetKeyTable(), sizeof(m_keys));
    std::memcpy(g_KeyboardSnapshot, m_keys, sizeof(m_keys));
  }

  // 4. Fixed keys and the direction bindings into the merged record; later rules win.
  if (KeyDown(kKeyLeft) || ControlDown(kLeft)) {
    m_merged.leftX = -1.0f;
  }
  if (KeyDown(kKeyRight) || ControlDown(kRight)) {
    m_merged.leftX = 1.0f;
  }
  if (KeyDown(kKeyUp) || ControlDown(kUp)) {
    m_merged.leftY = 1.0f;
  }
  if (KeyDown(kKeyDown) || ControlDown(kDown)) {
    m_merged.leftY = -1.0f;
  }
  if (KeyDown(kKeyEnter)) {
    m_merged.buttons |= SPadState::kStart;
  }
  // One key stands for three buttons held together.
  if (KeyDown(kKeyF6)) {
    m_merged.buttons |= SPadState::kStart | SPadState::kLeftShoulder | SPadState::kRightShoulder;
  }
  if (KeyDown(kKeyS)) {
    m_merged.buttons |= SPadState::kA;
  }
  if (KeyDown(kKeyD)) {
    m_merged.buttons |= SPadState::kB;
  }

  // 5. Edges, then the d-pad moves the left stick.
  m_merged.pressed = m_merged.buttons & ~m_merged.previousButtons;
  m_merged.previousButtons = m_merged.buttons;
  // Runs after the keyboard rules, so a d-pad direction overrides an arrow key on the same axis.
  // Only the stick changes here, so the edges just computed stay valid.
  if (m_merged.buttons & SPadState::kDPadLeft) {
    m_merged.leftX = -1.0f;
  }
  if (m_merged.buttons & SPadState::kDPadRight) {
    m_merged.leftX = 1.0f;
  }
  if (m_merged.buttons & SPadState::kDPadUp) {
    m_merged.leftY = 1.0f;
  }
  if (m_merged.buttons & SPadState::kDPadDown) {
    m_merged.leftY = -1.0f;
  }

  // 6. Analog buttons.
  for (int i = 0; i < SPadState::kAnalogCount; ++i) {
    // The buttons are digital, so the value is either 0 or 255 and the threshold simply separates
    // the two. analogPressed is 1 for the single update in which the button goes down.
    m_merged.analog[i] = (m_merged.buttons & kAnalogBits[i]) != 0 ? 255 : 0;
    bool held = m_merged.analog[i] >= kAnalogThreshold;
    m_merged.analogPressed[i] = held && m_merged.analogPrevious[i] == 0;
    m_merged.analogPrevious[i] = held;
  }

  // 7. The mouse.
  if (m_mouse != nullptr) {
    float x = m_mouseFilters[0].value;
    float y = m_mouseFilters[1].value;
    // The movement has to be taken before m_mouseX and m_mouseY are overwritten: going from 100 to
    // 103 gives 3. The first update measures from 0, 0.
    m_mouseMoveX = x - static_cast<float>(m_mouseX);
    m_mouseMoveY = y - static_cast<float>(m_mouseY);
    m_mouseX = static_cast<int>(x);
    m_mouseY = static_cast<int>(y);
    m_mouseDX = static_cast<int>(m_mouseMoveX);
    m_mouseDY = static_cast<int>(m_mouseMoveY);
    m_mouseLeft = m_mouseFilters[3].down;
    m_mouseRight = m_mouseFilters[4].down;
    m_mouseMiddle = m_mouseFilters[5].down;
    // Converts the raw wheel value to notches.
    m_wheel = m_mouseFilters[2].value / FWInputDeviceMouse::kWheelNotch;
  }

  // 8. Gestures fade.
  m_panX *= kGestureDecay;
  m_panY *= kGestureDecay;
  m_zoom *= kGestureDecay;
  m_rotation *= kGestureDecay;
}

// Asks for all gestures with a single configuration entry. Without the system function it does
// nothing, and the answer is 0 either way.
std::intptr_t CDI::OnGestureNotify(std::uintptr_t, std::intptr_t) {
  if (m_setGestureConfig != nullptr) {
    FWGestureConfig config{0, kFWGestureConfigAll, 0};
    reinterpret_cast<FWSetGestureConfigFn>(m_setGestureConfig)(m_window, 0, 1, &config,
                                                               sizeof(config));
  }
  return 0;
}

// Stores the reference that the next message of the gesture is compared with. m_gesturePoint must
// already hold the current message's point.
void CDI::RememberGesture(std::uint32_t argument) {
  m_lastGestureArgument = argument;
  m_lastGesturePoint[0] = m_gesturePoint[0];
  m_lastGesturePoint[1] = m_gesturePoint[1];
}

std::intptr_t CDI::OnGesture(std::uintptr_t, std::intptr_t lParam) {
  if (m_getGestureInfo == nullptr || m_closeGestureInfoHandle == nullptr) {
    return 0;
  }
  auto handle = static_cast<FWTouchHandle>(lParam);
  auto close = reinterpret_cast<FWCloseGestureInfoHandleFn>(m_closeGestureInfoHandle);
  FWGestureInfo info;
  // Even when the details cannot be read, the handle is closed, because the message is answered
  // here and not passed on.
  if (reinterpret_cast<FWGetGestureInfoFn>(m_getGestureInfo)(handle, &info) == 0) {
    close(handle);
    return 0;
  }
  auto argument = static_cast<std::uint32_t>(info.arguments);
  bool begin = (info.flags & kFWGestureFlagBegin) != 0;
  // Begin takes precedence: a message carrying both flags is treated as a begin.
  bool end = !begin && (info.flags & kFWGestureFlagEnd) != 0;
  m_gesturePoint[0] = info.x;
  m_gesturePoint[1] = info.y;
  switch (info.id) {
    case kFWGestureBegin:
    case kFWGestureEnd:
      // The handle is deliberately left open, since the default handling that follows a -1 still
      // needs it and closes it.
      return -1;
    case kFWGestureZoom:
      m_activeGesture = static_cast<int>(kFWGestureZoom);
      if (begin) {
        RememberGesture(argument);
        m_zoom = 0.0f;
      } else if (end) {
        m_activeGesture = 0;
      } else if (m_lastGestureArgument != 0) {
        float ratio = static_cast<float>(argument) / static_cast<float>(m_lastGestureArgument);
        RememberGesture(argument);
        // The ratio to the previous message's distance is added to what is left of the earlier
        // zoom: from 0, a distance going from 200 to 220 gives 1.1 at scale 1.
        m_zoom = (m_zoom + ratio) / m_zoomScale;
      } else {
        RememberGesture(argument);  // no distance to compare with yet
      }
      break;
    case kFWGesturePan:
      if (begin) {
        RememberGesture(argument);
      } else if (end) {
        m_activeGesture = 0;
      } else {
        // Pan is replaced, not summed: it covers only the step since the previous message, so 64
        // pixels give 2.0 at the default scale of 32.
        m_panX = static_cast<float>(m_gesturePoint[0] - m_lastGesturePoint[0]) / m_panScaleX;
        m_panY = static_cast<float>(m_gesturePoint[1] - m_lastGesturePoint[1]) / m_panScaleY;
        m_lastGesturePoint[0] = m_gesturePoint[0];
        m_lastGesturePoint[1] = m_gesturePoint[1];
      }
      break;
    case kFWGestureRotate:
      if (begin) {
        RememberGesture(argument);
        m_rotation = 0.0f;
      } else if (end) {
        m_activeGesture = 0;
      } else {
        // The fixed offset cancels in the subtraction, leaving the turn since the last message: a
        // difference of 1000 in the argument is about 0.19 radians. Unlike pan, it is added to the
        // remaining rotation.
        double turn = GestureAngle(argument) - GestureAngle(m_lastGestureArgument);
        m_rotation = static_cast<float>((m_rotation + turn) / m_rotationScale);
        RememberGesture(argument);
      }
      break;
    case kFWGestureTwoFingerTap:
      if (begin) {
        m_touchCount = 2;
      } else if (end) {
        m_activeGesture = 0;
      }
      break;
    default:
      break;
  }
  // Each case that breaks out of the switch ends here, unknown gestures included, so the handle is
  // released once.
  close(handle);
  return 0;
}

std::intptr_t CDI::OnTouch(std::uintptr_t wParam, std::intptr_t lParam) {
  if (m_getTouchInputInfo == nullptr || m_closeTouchInputHandle == nullptr) {
    return 0;
  }
  auto handle = static_cast<FWTouchHandle>(lParam);
  // The low word of wParam carries the number of touch points in the message.
  unsigned n = static_cast<unsigned>(wParam & 0xFFFF);
  std::unique_ptr<FWTouchInput[]> records(new FWTouchInput[n > 0 ? n : 1]);
  if (reinterpret_cast<FWGetTouchInputInfoFn>(m_getTouchInputInfo)(
          handle, n, records.get(), int(sizeof(FWTouchInput))) == 0) {
    return 0;
  }
  PTouchMaster* master = GetTouchMaster();
  // Without a touch master the strokes are dropped, but the handle is still closed and the touch
  // count still updated.
  for (unsigned i = 0; i < n && master != nullptr; ++i) {
    const FWTouchInput& r = records[i];
    // Touch coordinates arrive in hundredths of a pixel: 12345 becomes 123.45.
    float x = static_cast<float>(r.x) / 100.0f;
    float y = static_cast<float>(r.y) / 100.0f;
    int id = static_cast<int>(r.id);
    // One action per record, with down tested first: a record flagged both down and moved only
    // starts a stroke. The new stroke is handed to the master, and no pointer to it is kept here.
    if (r.flags & kFWTouchDown) {
      master->AddStroke(new PTouchStroke(id, x, y, 0.0f, r.time));
    } else if (r.flags & kFWTouchMove) {
      master->MoveStroke(id, x, y, 0.0f, r.time);
    } else if (r.flags & kFWTouchUp) {
      master->EndStroke(id);
    }
  }
  reinterpret_cast<FWCloseTouchInputHandleFn>(m_closeTouchInputHandle)(handle);
  m_touchCount = static_cast<int>(n);
  return 0;
}

// Only writes a log line; no scroll state is kept.
void CDI::Scroll(int dx, int dy) { CLogFile::Printf(g_pLogFile, 3, "CDI::Scroll(%d, %d)", dx, dy); }

// Answers 0 during the hold-off: with 60 hold-off ticks and the last accepted input at 950, tick
// 1000 is refused and 1010 is let through. The accepted tick is not set here, so the caller has to
// record it. The right stick and motion values are not considered.
int CDI::HasInput(const SPadState& state) const {
  if (GetInputClockTicks() - m_lastAcceptedTick < m_holdOffTicks) {
    return 0;
  }
  if (state.buttons != 0 || state.leftX != 0.0f || state.leftY != 0.0f) {
    return 1;
  }
  for (std::uint8_t value : state.analog) {
    if (value != 0) {
      return 1;
    }
  }
  return 0;
}

// Clears the device's table, not the hub's copy: m_keys and the snapshot keep their contents until
// the next Update.
void CDI::ClearKeyboard() {
  if (m_keyboard != nullptr) {
    m_keyboard->ClearKeyTable();
  }
}

// The devices hold pointers to these filters, so they must be unbound before the hub goes away.
// The keyboard has none, as its table is copied directly.
void CDI::ReleaseDevices() {
  if (m_raw.device != nullptr) {
    for (FWInputFilter& filter : m_padFilters) {
      m_raw.device->UnbindFilter(&filter);
    }
  }
  if (m_mouse != nullptr) {
    for (FWInputFilter& filter : m_mouseFilters) {
      m_mouse->UnbindFilter(&filter);
    }
  }
}

void CDI::LoadControls() {
  if (m_controlsTable == nullptr) {
    return;
  }
  for (int i = 0; i < kControlCount; ++i) {
    // The current binding is passed as the fallback, so a missing entry leaves it unchanged. Call
    // ResetControls first if missing entries should get the defaults.
    int value = m_controlsTable->GetInt(kControlsSection, kControlNames[i], m_controls[i]);
    // Checked before narrowing to a byte: 300 would otherwise turn silently into 44. A bad entry
    // skips only itself, and the rest are still loaded.
    if (value < 0 || value > 255) {
      CLogFile::Printf(g_pLogFile, 1, "Controls: %s=%d is not a key or button; %d kept",
                       kControlNames[i], value, m_controls[i]);
      continue;
    }
    m_controls[i] = static_cast<std::uint8_t>(value);
  }
}

// Puts the bindings into the settings table as decimal text, the form LoadControls reads back with
// GetInt.
void CDI::SaveControls() {
  if (m_controlsTable == nullptr) {
    return;
  }
  char text[16];
  for (int i = 0; i < kControlCount; ++i) {
    std::snprintf(text, sizeof(text), "%d", m_controls[i]);
    m_controlsTable->SetValue(kControlsSection, kControlNames[i], text);
  }
}

void CDI::ResetControls() { std::memcpy(m_controls, kControlDefaults, sizeof(m_controls)); }

void CDI::GetKeyName(int scanCode, char* buffer, int size) const {
  if (m_keyboard == nullptr || buffer == nullptr || size <= 0) {
    return;
  }
  char name[128];
  if (!m_keyboard->GetKeyName(scanCode, name, sizeof(name))) {
    return;
  }
  // Leaves room for the converted text to take up to three times the bytes of the original name.
  char converted[3 * sizeof(name)];
  // A failed conversion yields an empty name, so the caller's buffer is then emptied, unlike the
  // early returns above, which leave it untouched.
  if (Utf8ToCodePage(name, converted, sizeof(converted)) == 0) {
    converted[0] = '\0';
  }
  // Cuts the name to the caller's size and terminates it. The character map runs afterwards, in
  // place on the shortened text.
  std::snprintf(buffer, size_t(size), "%s", converted);
  if (m_keyNameTable != nullptr) {
    m_keyNameTable->MapCharacters(buffer);
  }
}
