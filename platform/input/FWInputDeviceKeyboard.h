#pragma once
#include <cstdint>
#include <string>

#include "platform/input/FWInputDevice.h"

union SDL_Event;

// The keyboard: a 256-byte table indexed by DirectInput scan code, in which each buffered key
// event of the turn writes its data byte (0x80 down, 0 up), so bit 7 is set while the key is
// down; and the characters the window received, collected until taken. It has no channels.
class FWInputDeviceKeyboard : public FWInputDevice {
 public:
  static constexpr std::uint8_t kDown = 0x80;
  // Typed text kept between two takes; further characters are dropped.
  static constexpr size_t kMaxTypedBytes = 1024;

  FWInputDeviceKeyboard();

  const std::uint8_t* GetKeyTable() const { return m_keys; }
  void ClearKeyTable();
  // Writes a key's data byte as a buffered key event does.
  void SetKeyState(int scanCode, bool down);

  // The key's name in UTF-8, terminated and cut to fit; false (buffer untouched) for a code
  // that no key has.
  bool GetKeyName(int scanCode, char* buffer, int size) const;

  // The characters (UTF-8) collected since the previous take, then forgets them. Control
  // keys add their characters as the window receives them: backspace 0x08, tab 0x09,
  // enter 0x0D, escape 0x1B.
  std::string TakeTypedText();

  // A key or text event of the turn (called by the kit). Answers the scan code of a key event
  // (0 for other events and keys without a code).
  int HandleEvent(const SDL_Event& event);

 protected:
  void Read() override {}

 private:
  void AppendText(const char* text, size_t length);

  std::uint8_t m_keys[256] = {};
  std::string m_typed;
};
