#pragma once
#include "core/PInstalled.h"

class PNullInputShell;

// What the input layer reads of the application shell: the view size of the application
// record and the application clock. The shell installs its implementation at start-up; the
// default reads 0.
class IInputShell {
 public:
  using Null = PNullInputShell;  // the default while no provider is installed
  virtual ~IInputShell() = default;
  // The view width and height in client pixels.
  virtual void GetViewSize(int* width, int* height) = 0;
  // The application clock's ticks (120 per second of running time).
  virtual int GetClockTicks() = 0;
};
inline IInputShell& InputShell() { return PInstalled<IInputShell>::Get(); }
inline void InstallInputShell(IInputShell* shell) { PInstalled<IInputShell>::Install(shell); }

// The default IInputShell, in place while no provider is installed.
class PNullInputShell : public IInputShell {
 public:
  void GetViewSize(int* width, int* height) override {
    *width = 0;
    *height = 0;
  }
  int GetClockTicks() override { return 0; }
};
