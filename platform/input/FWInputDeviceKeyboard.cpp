/*
 * Keeps key state and typed text from SDL's events. One key press can feed both: it marks its scan
 * code in the table, and a few control keys also append a character, while printable text arrives
 * through separate text events. The state changes only as events are handled, so Read has nothing
 * to do.
 */
#include "platform/input/FWInputDeviceKeyboard.h"

#include <SDL.h>

#include <cstring>

#include "platform/input/FWInputScanCodes.h"

FWInputDeviceKeyboard::FWInputDeviceKeyboard() : FWInputDevice(kKeyboard) {}

void FWInputDeviceKeyboard::ClearKeyTable() { std::memset(m_keys, 0, sizeof(m_keys)); }

void FWInputDeviceKeyboard::SetKeyState(int scanCode, bool down) {
  // Code 0 means a key without a scan code, so slot 0 is never written here.
  if (scanCode > 0 && scanCode < FWScanCode::kCount) {
    m_keys[scanCode] = down ? kDown : 0;
  }
}

bool FWInputDeviceKeyboard::GetKeyName(int scanCode, char* buffer, int size) const {
  int sdl = FWSDLFromScanCode(scanCode);
  if (sdl == 0 || buffer == nullptr || size <= 0) {
    return false;
  }
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
  if (name == nullptr) {
    name = "";
  }
  size_t n = std::strlen(name);
  if (n > size_t(size - 1)) {
    n = size_t(size - 1);
  }
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
  return true;
}

std::string FWInputDeviceKeyboard::TakeTypedText() {
  std::string text;
  text.swap(m_typed);
  return text;
}

void FWInputDeviceKeyboard::AppendText(const char* text, size_t length) {
  // Text is kept whole or dropped whole, so a multi-byte character is not split. With 1020 bytes
  // stored, 4 more fit but 5 are refused.
  if (m_typed.size() + length > kMaxTypedBytes) {
    return;
  }
  m_typed.append(text, length);
}

int FWInputDeviceKeyboard::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = event.type == SDL_KEYDOWN;
      if (down) {
        char control = 0;
        switch (event.key.keysym.scancode) {
          case SDL_SCANCODE_BACKSPACE:
            control = 0x08;
            break;
          case SDL_SCANCODE_TAB:
            control = 0x09;
            break;
          case SDL_SCANCODE_RETURN:
          case SDL_SCANCODE_KP_ENTER:
            control = 0x0D;
            break;
          case SDL_SCANCODE_ESCAPE:
            control = 0x1B;
            break;
          default:
            break;
        }
        // SDL's text events do not carry these control characters, so they are added on key down,
        // including repeats while the key is held.
        if (control != 0) {
          AppendText(&control, 1);
        }
      }
      int code = FWScanCodeFromSDL(event.key.keysym.scancode);
      SetKeyState(code, down);
      return code;
    }
    case SDL_TEXTINPUT:
      AppendText(event.text.text, strnlen(event.text.text, sizeof(event.text.text)));
      return 0;
    default:
      return 0;
  }
}
