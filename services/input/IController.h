#pragma once

// One key or button: this frame's value and the previous frame's.
struct PKeyButton {
  int current = 0;
  int previous = 0;

  bool IsDown() const { return current != 0; }
  bool WasPressed() const { return current != 0 && previous == 0; }
  bool WasReleased() const { return previous != 0 && current == 0; }
};

// What game code asks of a controller: buttons by index, the pointer, and the per-frame
// update.
class IController {
 public:
  IController() = default;
  virtual ~IController() = default;
  IController(const IController&) = delete;
  IController& operator=(const IController&) = delete;

  virtual int IsButtonDown(int index) = 0;
  virtual int WasButtonPressed(int index) = 0;
  virtual int WasButtonReleased(int index) = 0;
  virtual int IsPointerInside() = 0;
  // x, y in client pixels.
  virtual const float* GetPointerPosition() = 0;
  virtual int HasPointerMoved() = 0;
  virtual void SetIndex(int index) { m_index = index; }
  virtual void Update(float dt) {}

  int GetIndex() const { return m_index; }

 protected:
  int m_index = -1;
};
