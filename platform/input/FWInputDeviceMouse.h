#pragma once
#include "platform/input/FWInputDevice.h"

union SDL_Event;

// The mouse. Channels: 0 x and 1 y (the cursor in client pixels in absolute mode, else the
// movement since the previous turn), 2 the wheel movement of the turn in system units (120 a
// notch, positive away from the user); buttons 46 left, 47 middle, 48 right.
class FWInputDeviceMouse : public FWInputDevice {
 public:
  static constexpr int kChannelX = 0;
  static constexpr int kChannelY = 1;
  static constexpr int kChannelWheel = 2;
  static constexpr int kChannelLeft = 46;
  static constexpr int kChannelMiddle = 47;
  static constexpr int kChannelRight = 48;
  static constexpr float kWheelNotch = 120.0f;

  FWInputDeviceMouse();

  void SetAbsolute(bool absolute) { m_absolute = absolute; }
  bool IsAbsolute() const { return m_absolute; }

  // A mouse event of the turn (called by the kit).
  void HandleEvent(const SDL_Event& event);

 protected:
  void Read() override;

 private:
  bool m_absolute = false;
  float m_x = 0.0f, m_y = 0.0f;
  float m_moveX = 0.0f, m_moveY = 0.0f;  // since the previous read
  float m_wheel = 0.0f;                  // since the previous read
  bool m_left = false, m_middle = false, m_right = false;
};
