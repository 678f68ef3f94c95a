#pragma once
#include "core/PInstalled.h"

// What the input layer reads of the application shell: the view size of the application
// record and the application clock. The shell installs its implementation at start-up; the
// default reads 0.
class IInputShell {
 public:
  virtual ~IInputShell() = default;
  // The view width and height in client pixels.
  virtual void GetViewSize(int* width, int* height) {
    *width = 0;
    *height = 0;
  }
  // The application clock's ticks (120 per second of running time).
  virtual int GetClockTicks() { return 0; }
};
inline IInputShell& InputShell() { return PInstalled<IInputShell>::Get(); }
inline void InstallInputShell(IInputShell* shell) { PInstalled<IInputShell>::Install(shell); }

// The shell's answers; either out pointer may be null.
void GetInputViewSize(int* width, int* height);
int GetInputClockTicks();
