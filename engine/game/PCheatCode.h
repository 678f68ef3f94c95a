#pragma once

class PController;

// Recognises a sequence of up to six controller buttons pressed in order while the hold
// button (11) is down. One matcher position per controller index 0 and 1; Check is one step
// of the matcher, called once per frame for each polled controller.
class PCheatCode {
 public:
  static constexpr int kMaxCodes = 6;
  static constexpr int kHoldButton = 11;
  static constexpr int kControllers = 2;

  PCheatCode() = default;
  virtual ~PCheatCode() = default;

  // Stores the buttons (-1 ends a shorter code) and starts both positions at 0.
  void Set(int c0, int c1, int c2, int c3, int c4, int c5);
  // The code at index 0-5; 0 with a logged warning outside.
  int GetCode(int index) const;
  // The position kept for a controller index (-1 before a code is set or outside 0-1).
  int GetPosition(int controllerIndex) const;

  // True once the code is complete: the position restarts and the hold button's down state
  // is cleared for the rest of the frame. Releasing the hold button restarts the code;
  // pressing the first button in the middle of it restarts it at its second step.
  bool Check(PController* controller);

 private:
  int m_position[kControllers] = {-1, -1};
  int m_codes[kMaxCodes] = {-1, -1, -1, -1, -1, -1};
};
