#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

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

  // A hidden window of 640 x 480 for the finger events.
  SDL_Window* window_ = nullptr;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
};
