/*
 * Checks the two-way mapping between SDL scancodes and one-byte keyboard scan codes. One test pins
 * known pairs, one sweeps the whole SDL range for gaps and bad values, and one covers input that
 * has no mapping. Zero means "no code" in both directions, and the tests lean on that to tell
 * unmapped keys from mapped ones.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/input/FWInputScanCodes.h"

namespace {

TEST(FWInputScanCodes, KeysReportTheirScanCodes) {
  struct Case {
    SDL_Scancode sdl;
    int code;
  };
  // Some codes from 0x80 up are a lower code plus 0x80: Return is 0x1C and keypad Enter 0x9C, left
  // Ctrl 0x1D and right Ctrl 0x9D, left Alt 0x38 and right Alt 0xB8.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},           {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_MINUS, 0x0C},     {SDL_SCANCODE_EQUALS, 0x0D},      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_W, 0x11},         {SDL_SCANCODE_R, 0x13},           {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_I, 0x17},         {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},     {SDL_SCANCODE_A, 0x1E},           {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},         {SDL_SCANCODE_J, 0x24},           {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},         {SDL_SCANCODE_LSHIFT, 0x2A},      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_C, 0x2E},         {SDL_SCANCODE_LALT, 0x38},        {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_F1, 0x3B},        {SDL_SCANCODE_F6, 0x40},          {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_KP_4, 0x4B},      {SDL_SCANCODE_KP_5, 0x4C},        {SDL_SCANCODE_KP_1, 0x4F},
      {SDL_SCANCODE_KP_2, 0x50},      {SDL_SCANCODE_KP_3, 0x51},        {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},       {SDL_SCANCODE_KP_ENTER, 0x9C},    {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8},        {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_UP, 0xC8},        {SDL_SCANCODE_PAGEUP, 0xC9},      {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},     {SDL_SCANCODE_END, 0xCF},         {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},  {SDL_SCANCODE_INSERT, 0xD2},      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},      {SDL_SCANCODE_APPLICATION, 0xDD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FWScanCodeFromSDL(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
    // The round trip starts from the code and compares codes, not SDL keys. It would therefore
    // still hold if several SDL keys shared one code.
    EXPECT_EQ(FWScanCodeFromSDL(FWSDLFromScanCode(c.code)), c.code) << c.code;
  }
}

TEST(FWInputScanCodes, TableIsCompleteAndConsistent) {
  // Every printable key of a standard board has a code, and each code goes back to a key
  // position that reports it.
  std::set<int> codes;
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
    // The sweep covers unassigned SDL values as well, which are skipped when they report 0.
    int code = FWScanCodeFromSDL(sdl);
    if (code == 0) {
      continue;
    }
    // A code has to fit a table of 256 entries with entry 0 unused.
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 256);
    codes.insert(code);
    EXPECT_EQ(FWScanCodeFromSDL(FWSDLFromScanCode(code)), code);
  }
  // SDL numbers these keys without a gap, from 4 for A to 99 for the keypad period, so a plain
  // loop visits the letters, digits, function keys, navigation keys and keypad.
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_KP_PERIOD; ++sdl) {
    EXPECT_NE(FWScanCodeFromSDL(sdl), 0) << SDL_GetScancodeName(SDL_Scancode(sdl));
  }
  // The eight modifier keys form a separate run, 224 to 231.
  for (int sdl = SDL_SCANCODE_LCTRL; sdl <= SDL_SCANCODE_RGUI; ++sdl) {
    EXPECT_NE(FWScanCodeFromSDL(sdl), 0) << SDL_GetScancodeName(SDL_Scancode(sdl));
  }
  // The set holds distinct codes, so SDL keys that share a code count once.
  EXPECT_GE(codes.size(), 130u);
  // 0x01 to 0x53 must be filled without a hole; 0x54 is the first code with no key, as the next
  // test checks.
  for (int code = 0x01; code <= 0x53; ++code) {
    EXPECT_TRUE(codes.count(code)) << code;
  }
}

TEST(FWInputScanCodes, UnknownAndOutOfRange) {
  EXPECT_EQ(FWScanCodeFromSDL(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(FWScanCodeFromSDL(SDL_SCANCODE_KP_HEXADECIMAL), 0);
  // The values just outside each range, -1 and SDL_NUM_SCANCODES here and 256 below, must give 0
  // rather than index past a table.
  EXPECT_EQ(FWScanCodeFromSDL(-1), 0);
  EXPECT_EQ(FWScanCodeFromSDL(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(FWSDLFromScanCode(0), 0);
  EXPECT_EQ(FWSDLFromScanCode(0x54), 0);
  EXPECT_EQ(FWSDLFromScanCode(256), 0);
  EXPECT_EQ(FWSDLFromScanCode(-3), 0);
}

}  // namespace
