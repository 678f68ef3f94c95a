#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

// SDL with events, video (offscreen) and game controllers for the input tests, and helpers
// that push events as the system would.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void PushKey(SDL_Scancode key, bool down);
  static void PushText(const char* text);
  static void PushMouseMotion(int x, int y, int dx, int dy);
  static void PushMouseButton(Uint8 button, bool down, int x, int y);
  static void PushWheel(float notches);
  // x, y in the window's pixels.
  void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y);

  // A virtual pad of the standard layout (triggers released), with our own handle for
  // setting its values; its rumbles are recorded. Detached again by TearDown.
  void AttachVirtualPad();
  void DetachVirtualPad();
  void SetPadButton(SDL_GameControllerButton button, bool down);
  void SetPadAxis(SDL_GameControllerAxis axis, float value);  // -1 to 1

  SDL_Joystick* joystick_ = nullptr;
  int padIndex_ = -1;
  std::vector<std::pair<Uint16, Uint16>> rumbles_;  // large, small motor

  // A hidden window of 640 x 480 for the finger events.
  SDL_Window* window_ = nullptr;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
};
