#pragma once

// What the input layer reads of the application shell: the view size of the application
// record and the application clock. The shell fills them at start-up; an empty entry reads 0.
struct SInputShellHooks {
  // The view width and height in client pixels.
  void (*getViewSize)(int* width, int* height) = nullptr;
  // The application clock's ticks (120 per second of running time).
  int (*getClockTicks)() = nullptr;
};

extern SInputShellHooks g_InputShellHooks;

// The hooks' answers, 0 without them.
void GetInputViewSize(int* width, int* height);
int GetInputClockTicks();
