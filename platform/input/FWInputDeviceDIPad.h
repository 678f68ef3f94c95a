#pragma once
#include "platform/input/FWInputDevice.h"

struct _SDL_GameController;
struct _SDL_Joystick;

// The game pad: the first pad the system knows, read once per turn. Raw channels: 0 left x,
// 1 left y, 3 right x, 4 right y (-255 to 255, y positive downwards), 2 and 5 the left and
// right trigger (0 to 255); 6-9 motion (always 0 here); buttons, 1023 while held:
//   46 X, 47 A, 48 B, 49 Y, 50 left shoulder, 51 right shoulder, 52 left trigger above 30,
//   53 right trigger above 30, 54 back, 55 start, 56 left thumb, 57 right thumb,
//   58 d-pad up, 59 right, 60 down, 61 left.
// A pad without the standard layout reports its axes 0-5 on channels 0-5, its button i on
// 46 + i and its first hat on 58-61. A pad that goes away leaves every channel at 0 until
// one is attached again.
class FWInputDeviceDIPad : public FWInputDevice {
 public:
  static constexpr float kAxisRaw = 255.0f;
  static constexpr float kTriggerThreshold = 30.0f;

  FWInputDeviceDIPad();
  ~FWInputDeviceDIPad() override;

  bool IsAttached() const { return m_joystick != nullptr; }

  // Vibration: the small motor runs while on is set, the large one at strength (0-255).
  // Answers false without a pad or when the pad cannot vibrate.
  bool Rumble(int on, int strength);

 protected:
  void Read() override;

 private:
  bool Open();
  void Close();

  _SDL_GameController* m_controller = nullptr;
  _SDL_Joystick* m_joystick = nullptr;
};
