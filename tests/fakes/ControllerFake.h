#pragma once
// A controller whose buttons the test sets frame by frame: Press(b) makes b down and
// pressed in this frame; NextFrame ends the frame (pressed and released edges clear).
#include "engine/input/IController.h"

class FakeController : public IController {
 public:
  static constexpr int kButtons = 200;

  explicit FakeController(int index = 0) { SetIndex(index); }

  int IsButtonDown(int b) override { return Valid(b) ? m_down[b] : 0; }
  int WasButtonPressed(int b) override { return Valid(b) ? m_down[b] && !m_before[b] : 0; }
  int WasButtonReleased(int b) override { return Valid(b) ? !m_down[b] && m_before[b] : 0; }
  int IsPointerInside() override { return 0; }
  const PVec2& GetPointerPosition() override { return m_pointer; }
  int HasPointerMoved() override { return 0; }
  void SetButton(int b, int value) override {
    if (Valid(b)) m_down[b] = value;
  }

  void Press(int b) { SetButton(b, 1); }
  void Release(int b) { SetButton(b, 0); }
  void NextFrame() {
    for (int b = 0; b < kButtons; ++b) m_before[b] = m_down[b];
  }
  // Releases every button but the held one, as happens between two presses.
  void ReleaseAllBut(int held) {
    for (int b = 0; b < kButtons; ++b)
      if (b != held) m_down[b] = 0;
  }

 private:
  static bool Valid(int b) { return b >= 0 && b < kButtons; }
  int m_down[kButtons] = {};
  int m_before[kButtons] = {};
  PVec2 m_pointer{};
};
