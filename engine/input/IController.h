#pragma once
#include "core/PVector.h"

// What game code reads of a controller: buttons by index (down, pressed this frame, released
// this frame), the pointer, and its index. The controller master's controller implements it.
// Button indexes: 0-15 pad buttons, 16-18 the mouse buttons, 19-199 game actions.
class IController {
 public:
  virtual ~IController() = default;
  virtual int IsButtonDown(int index) = 0;
  virtual int WasButtonPressed(int index) = 0;
  virtual int WasButtonReleased(int index) = 0;
  virtual int IsPointerInside() = 0;
  // x, y in client pixels.
  virtual const PVec2& GetPointerPosition() = 0;
  virtual int HasPointerMoved() = 0;
  virtual void SetIndex(int index) { m_index = index; }
  // 1 for a device controller.
  virtual int IsDeviceController() { return 0; }
  virtual void Update(float dt) {}
  // Writes the button's current value (0 clears its down state for the rest of the frame).
  virtual void SetButton(int index, int value) = 0;

  // -1 until set.
  int GetIndex() const { return m_index; }

 protected:
  int m_index = -1;
};

// The controller master's active controller (the first connected one), or null before the
// controller master exists. The controller master installs the source that answers it.
IController* GetActiveController();
void SetActiveControllerSource(IController* (*source)());
