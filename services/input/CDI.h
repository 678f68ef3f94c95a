#pragma once
#include <cstdint>

#include "platform/input/FWInputDevice.h"

class CIniFile;
class FWInputDeviceKeyboard;
class FWInputDeviceMouse;

// One pad state record of the input hub.
struct SPadState {
  // Button bits.
  enum : std::uint32_t {
    kStart = 0x0001,
    kBack = 0x0002,
    kDPadLeft = 0x0004,
    kDPadRight = 0x0008,
    kDPadUp = 0x0010,
    kDPadDown = 0x0020,
    kX = 0x0040,
    kB = 0x0080,
    kY = 0x0100,
    kA = 0x0200,
    kLeftShoulder = 0x0400,
    kLeftTrigger = 0x0800,
    kRightShoulder = 0x1000,
    kRightTrigger = 0x2000,
    kLeftThumb = 0x4000,
    kRightThumb = 0x8000,
  };
  static constexpr int kAnalogCount = 8;  // A, B, X, Y, left trigger, right trigger, shoulders

  std::int32_t connected = 0;
  std::uint32_t buttons = 0;
  std::uint32_t pressed = 0;               // merged record only
  std::uint8_t analog[kAnalogCount] = {};  // 0 or 255, merged record only
  std::uint8_t analogPressed[kAnalogCount] = {};
  std::uint32_t previousButtons = 0;
  std::uint8_t analogPrevious[kAnalogCount] = {};
  float leftX = 0.0f, leftY = 0.0f;  // y positive upwards
  float rightX = 0.0f, rightY = 0.0f;
  float motion[4] = {};
  FWInputDevice* device = nullptr;
};

// The application's desktop input hub: once per frame it turns the kit's pad, mouse and
// keyboard into plain state (a raw and a merged pad record, the keyboard table, the mouse);
// between frames it turns the window's touch messages into strokes of the touch master and
// its gesture messages into decaying pan, zoom and rotation values. It keeps the 34 bindings
// of the "Controls" section. Created after the settings tables, deleted at shutdown. Main
// thread only.
class CDI {
 public:
  static constexpr int kControlCount = 34;
  static constexpr int kPadFilterCount = 24;
  static constexpr int kMouseFilterCount = 6;
  // The bindings, in table order.
  enum Control {
    kLeft,
    kRight,
    kUp,
    kDown,
    kDPadLeft,
    kDPadRight,
    kDPadUp,
    kDPadDown,
    kLTrigger,
    kRTrigger,
    kLThumb,
    kRThumb,
    kAction,
    kJump,
    kSneak,
    kMode,
    kInventory,
    kUse,
    kPrevItem,
    kNextItem,
    kAssistant,
    kMenu,
    kButtonA,
    kButtonB,
    kButtonX,
    kButtonY,
    kButtonWhite,
    kButtonBlack,
    kButtonLTrigger,
    kButtonRTrigger,
    kButtonLThumb,
    kButtonRThumb,
    kButtonStart,
    kButtonBack,
  };
  static const char* const kControlNames[kControlCount];
  static const std::uint8_t kControlDefaults[kControlCount];
  // The kit's channel of each button bit, bit 0x0001 first.
  static const int kButtonChannels[16];

  // window: the application window (registered for touch when the system has a touch
  // screen); controls: the first settings table ("Controls"); keyNames: the second one (its
  // character map applies to key names). Either table may be null.
  CDI(void* window, CIniFile* controls, CIniFile* keyNames);
  ~CDI();
  CDI(const CDI&) = delete;
  CDI& operator=(const CDI&) = delete;

  void Update();

  // The window's messages. OnGesture answers -1 when the message must also get the default
  // handling (gesture begin and end).
  std::intptr_t OnGestureNotify(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnGesture(std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t OnTouch(std::uintptr_t wParam, std::intptr_t lParam);

  void Scroll(int dx, int dy);
  int HasInput(const SPadState& state) const;
  void ClearKeyboard();
  void ReleaseDevices();

  void LoadControls();
  void SaveControls();
  void ResetControls();
  // The key's name in the code page, the key-name table's character map applied. Without a
  // keyboard (or for a code no key has) the buffer is left alone.
  void GetKeyName(int scanCode, char* buffer, int size) const;

  // Record 0 is the raw one, 1 the merged one; null for other indexes.
  const SPadState* GetPadState(int index) const;
  const SPadState& GetRawPad() const { return m_raw; }
  const SPadState& GetMergedPad() const { return m_merged; }
  const std::uint8_t* GetKeyboard() const { return m_keys; }
  // The merged record and the keyboard table for readers that consume what they act on (the
  // debug menu clears the buttons and keys it took).
  SPadState& GetMergedPadForUpdate() { return m_merged; }
  std::uint8_t* GetKeyboardForUpdate() { return m_keys; }
  // Forgets the pointer movement of this frame (a reader that consumed it).
  void ClearPointerMovement() {
    m_mouseDX = m_mouseDY = 0;
    m_mouseMoveX = m_mouseMoveY = 0.0f;
  }
  int GetMouseX() const { return m_mouseX; }
  int GetMouseY() const { return m_mouseY; }
  int GetMouseDX() const { return m_mouseDX; }
  int GetMouseDY() const { return m_mouseDY; }
  float GetMouseMoveX() const { return m_mouseMoveX; }
  float GetMouseMoveY() const { return m_mouseMoveY; }
  bool IsMouseLeftDown() const { return m_mouseLeft != 0; }
  bool IsMouseRightDown() const { return m_mouseRight != 0; }
  bool IsMouseMiddleDown() const { return m_mouseMiddle != 0; }
  float GetWheel() const { return m_wheel; }
  float GetPanX() const { return m_panX; }
  float GetPanY() const { return m_panY; }
  float GetZoom() const { return m_zoom; }
  float GetRotation() const { return m_rotation; }
  int GetTouchCount() const { return m_touchCount; }
  int GetActiveGesture() const { return m_activeGesture; }
  std::uint8_t GetControl(int index) const;
  void SetControl(int index, std::uint8_t key);

  int GetLastAcceptedTick() const { return m_lastAcceptedTick; }
  void SetLastAcceptedTick(int tick) { m_lastAcceptedTick = tick; }
  int GetHoldOffTicks() const { return m_holdOffTicks; }
  void SetHoldOffTicks(int ticks) { m_holdOffTicks = ticks; }

 private:
  bool KeyDown(int scanCode) const { return (m_keys[scanCode & 0xFF] & 0x80) != 0; }
  bool ControlDown(int control) const;
  void RememberGesture(std::uint32_t argument);

  SPadState m_raw;
  SPadState m_merged;
  SPadState* m_records[2];
  std::uint8_t m_keys[256] = {};
  int m_mouseX = 0, m_mouseY = 0;
  int m_mouseDX = 0, m_mouseDY = 0;
  float m_mouseMoveX = 0.0f, m_mouseMoveY = 0.0f;
  std::uint8_t m_mouseLeft = 0, m_mouseRight = 0, m_mouseMiddle = 0;
  float m_wheel = 0.0f;
  float m_panX = 0.0f, m_panY = 0.0f, m_zoom = 0.0f, m_rotation = 0.0f;
  float m_panScaleX = 32.0f, m_panScaleY = 32.0f, m_zoomScale = 1.0f, m_rotationScale = 1.0f;
  int m_touchCount = 0;
  int m_activeGesture = 0;
  std::uint32_t m_lastGestureArgument = 0;
  int m_lastGesturePoint[2] = {};
  int m_gesturePoint[2] = {};
  std::uint8_t m_controls[kControlCount] = {};
  int m_lastAcceptedTick = 0;
  int m_holdOffTicks = 0;
  void* m_setGestureConfig = nullptr;
  void* m_getGestureInfo = nullptr;
  void* m_closeGestureInfoHandle = nullptr;
  void* m_registerTouchWindow = nullptr;
  void* m_getTouchInputInfo = nullptr;
  void* m_closeTouchInputHandle = nullptr;

  void* m_window;
  CIniFile* m_controlsTable;
  CIniFile* m_keyNameTable;
  FWInputDevice* m_mouse = nullptr;
  FWInputDeviceKeyboard* m_keyboard = nullptr;
  FWInputFilter m_padFilters[kPadFilterCount];
  FWInputFilter m_mouseFilters[kMouseFilterCount];
};

// The hub while it exists, else null.
CDI* GetInputHub();

// The pads the hub found at its construction, and whether there was one.
extern int g_PadCount;
extern int g_PadPresent;
// The keyboard table as copied by the hub's last update; the controller master reads it.
extern std::uint8_t g_KeyboardSnapshot[256];
