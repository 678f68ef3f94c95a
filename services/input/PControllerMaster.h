#pragma once
#include <cstdint>

#include "services/input/IController.h"
#include "services/input/PController.h"
#include "core/PString.h"

// The one owner of everything the game reads as controller input: the controller, the 256
// keyboard keys by scan code, the text typed since the last frame, the input control kind
// and whether the system has a touch screen. Updated by the input state in two phases each
// frame. Main thread only.
class PControllerMaster {
 public:
  static constexpr int kKeyCount = 256;
  // Input control kinds (3 until the settings choose).
  enum InputControls { kPad = 0, kKeyboardMouse = 1, kTouch = 2, kUnset = 3 };
  // The stroke id of the pointer when it stands in for a touch screen.
  static constexpr int kPointerStrokeId = 1;

  PControllerMaster();
  virtual ~PControllerMaster();
  PControllerMaster(const PControllerMaster&) = delete;
  PControllerMaster& operator=(const PControllerMaster&) = delete;

  virtual int Init();
  virtual int Shutdown();
  // The construction state again (tests).
  void Reset();

  // First phase: keys, typed text, controller. A key's previous value is its value at the last
  // Update, so a key event's SetKey in between (the key-down callbacks run before the frame's
  // Update) leaves the frame its press or release.
  void Update(float dt);
  // Second phase: the pointer as a touch (touch mode without a touch screen), the
  // controller's mappings, the touch master.
  void UpdateMappings(float dt);

  // Codes outside 0-255 read 0 and set nothing.
  int IsKeyDown(int code) const;
  int WasKeyPressed(int code) const;
  int WasKeyReleased(int code) const;
  void SetKey(int code, int value);
  int AnyInput() const;
  void DumpKeys(PString& text) const;
  const PString& GetTypedText() const { return m_typedText; }

  // Only controller 0 exists.
  PController* GetController(int index);
  PController* GetActiveController();
  void SetLayout(int layout) { m_controller.ApplyLayout(layout); }
  void ResetController() { m_controller.ResetState(); }

  int GetInputControls() const { return m_inputControls; }
  void SetInputControls(int kind) { m_inputControls = kind; }
  int GetTouchDigitizer() const { return m_touchDigitizer; }
  void SetTouchDigitizer(int flag) { m_touchDigitizer = flag; }
  int GetAnyConnected() const { return m_anyConnected; }

 private:
  void PointerAsTouch();

  PController m_controller;
  int m_anyConnected = 0;
  PKeyButton m_keys[kKeyCount];
  std::uint8_t m_keysAtUpdate[kKeyCount] = {};  // each key's current value after the last Update
  PString m_typedText;
  int m_inputControls = kUnset;
  int m_touchDigitizer = 0;
};

// The process-wide controller master.
PControllerMaster* GetControllerMaster();
