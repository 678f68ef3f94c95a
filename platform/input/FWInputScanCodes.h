#pragma once

// Keyboard codes of the input layer: every key is reported by its DirectInput scan code
// (0-255), whatever the machine's own key numbering is. One table maps SDL's key positions
// (USB usage ids) to these codes; a key without a code reads 0.
namespace FWScanCode {
constexpr int kCount = 256;
}

// The scan code of an SDL key position (SDL_Scancode), 0 when the key has none.
int FWScanCodeFromSDL(int sdlScancode);
// The SDL key position of a scan code (the first one that maps to it), 0 when none does.
int FWSDLFromScanCode(int scanCode);
