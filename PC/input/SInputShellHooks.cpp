/*
 * Holds the shared hook table and wraps its calls; sizes start at 0, and either output pointer may
 * be null.
 */
#include "PC/input/SInputShellHooks.h"

SInputShellHooks g_InputShellHooks;

void GetInputViewSize(int* width, int* height) {
  int w = 0, h = 0;
  if (g_InputShellHooks.getViewSize != nullptr) {
    g_InputShellHooks.getViewSize(&w, &h);
  }
  if (width != nullptr) {
    *width = w;
  }
  if (height != nullptr) {
    *height = h;
  }
}

int GetInputClockTicks() {
  return g_InputShellHooks.getClockTicks != nullptr ? g_InputShellHooks.getClockTicks() : 0;
}
