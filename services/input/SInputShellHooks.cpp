/*
 * Forwards size and clock queries to the input shell; the size goes through locals, so null out
 * pointers never reach it.
 */
#include "services/input/SInputShellHooks.h"

void GetInputViewSize(int* width, int* height) {
  int w = 0, h = 0;
  InputShell().GetViewSize(&w, &h);
  if (width != nullptr) {
    *width = w;
  }
  if (height != nullptr) {
    *height = h;
  }
}

int GetInputClockTicks() { return InputShell().GetClockTicks(); }
