#pragma once
#include <cstdint>

#include "services/input/IController.h"
#include "core/PArray.h"

class PControllerMapping;
class PString;

// One queued vibration: motor (nonzero: the motor whose flag is reported as on), strength and
// the seconds left.
struct VibrationSetting {
  int motor = 0;
  std::uint8_t strength = 0;
  float remaining = 0.0f;
};

// The controller that stands for the pad, the mouse pointer and the keyboard together.
// Buttons 0-15 are the pad's (through the layout), 16-18 the mouse's, 19-199 game actions that
// the mappings and the input state write each frame. Axes: 0 wheel notches of the frame,
// 20-23 the sticks (y positive downwards), 24-27 motion, further ones the mappings'.
class PController : public IController {
 public:
  static constexpr int kButtonCount = 200;
  static constexpr int kAxisCount = 77;
  static constexpr int kLayoutBits = 16;
  static constexpr int kVibrationRecords = 32;
  // Button indexes.
  enum Button {
    kStart = 0,
    kSelect = 1,
    kLeft = 2,
    kRight = 3,
    kUp = 4,
    kDown = 5,
    kSquare = 6,
    kCircle = 7,
    kTriangle = 8,
    kCross = 9,
    kL1 = 10,
    kL2 = 11,
    kR1 = 12,
    kR2 = 13,
    kC1 = 14,
    kC2 = 15,
    kPointerLeft = 16,
    kPointerMiddle = 17,
    kPointerRight = 18,
    kFirstAction = 19,
  };
  // Axis indexes.
  enum Axis {
    kWheel = 0,
    kSteer = 1,  // written by the game's mapping
    kLeftX = 20,
    kLeftY = 21,
    kRightX = 22,
    kRightY = 23,
    kMotion = 24
  };
  static constexpr float kStickFactor = 1.25f;

  PController();
  ~PController() override;

  int IsButtonDown(int index) override;
  int WasButtonPressed(int index) override;
  int WasButtonReleased(int index) override;
  int IsPointerInside() override { return m_pointerInside; }
  const float* GetPointerPosition() override { return m_pointer; }
  int HasPointerMoved() override { return m_pointerMoved; }
  void Update(float dt) override;

  // Index checked: 0-199 and 0-76; others are ignored (and read 0).
  void SetButton(int index, int value);
  // The button's change of this frame is taken: for the rest of the frame it reads as neither
  // pressed nor released (its down state stays).
  void ConsumeButton(int index);
  const PKeyButton* GetButton(int index) const;
  void SetAxis(int index, float value);
  float GetAxis(int index) const;

  void AddMapping(PControllerMapping* mapping) { m_mappings.Add(mapping); }
  int GetMappingCount() const { return m_mappings.GetCount(); }
  PControllerMapping* GetMapping(int index) const { return m_mappings.GetAt(index); }
  void ClearMappings() { m_mappings.Clear(); }
  // Takes the mapping out of the list, the others keeping their order; 1 when it was listed.
  int RemoveMapping(PControllerMapping* mapping) { return m_mappings.Remove(mapping); }

  void Vibrate(int motor, int strength, float seconds);
  void UpdateVibration(float dt);
  int GetVibrationOn() const { return m_vibrationOn; }
  int GetVibrationStrength() const { return m_vibrationStrength; }
  int GetActiveVibrationCount() const { return m_activeVibrations.GetCount(); }
  int GetFreeVibrationCount() const { return m_freeVibrations.GetCount(); }

  void SetPointerPosition(float x, float y);
  // (x / view width, y / view height); 0 for an axis of the view with no size.
  void GetPointerPositionNormalized(float* x, float* y) const;
  int AnyInput() const;
  void DumpButtons(PString& text) const;

  // Layouts 0-6 (a pad device of the kit always gets 6); others leave every bit unbound.
  void ApplyLayout(int layout);
  int GetLayoutEntry(int bit) const { return bit >= 0 && bit < kLayoutBits ? m_layout[bit] : -1; }
  void ReadPad();

  int IsConnected() const { return m_connected; }
  void SetConnected(int connected) { m_connected = connected; }
  int IsEnabled() const { return m_enabled; }
  void SetEnabled(int enabled) { m_enabled = enabled; }
  // Set when a menu button's pressed event was taken by a listener; cleared at the next Update.
  void SetInputConsumed(int flag) { m_inputConsumed = flag; }
  int GetInputConsumed() const { return m_inputConsumed; }
  // Zeroes the sticks and both values of every button.
  void ResetState();
  // The construction state, keeping the index (tests).
  void Reset();

  static const char* GetButtonName(int index);

 private:
  void HandOverVibration(int on, int strength);

  int m_connected = 0;
  int m_enabled = 1;
  int m_layout[kLayoutBits];
  PKeyButton m_buttons[kButtonCount];
  float m_axes[kAxisCount] = {};
  float m_pointer[2] = {0.0f, 0.0f};
  int m_pointerInside = 0;
  int m_pointerMoved = 0;
  int m_inputConsumed = 0;
  PBaseArray<PControllerMapping> m_mappings;
  PArray<VibrationSetting, kVibrationRecords> m_activeVibrations;
  PArray<VibrationSetting, kVibrationRecords> m_freeVibrations;
  int m_vibrationOn = 0;
  std::uint8_t m_vibrationStrength = 0;
  std::uint32_t m_padWord = 0;
};

// The process-wide vibration switch (the settings' rumble effects, on by default): while it
// is 0, Vibrate does nothing.
extern int g_VibrationSwitch;
