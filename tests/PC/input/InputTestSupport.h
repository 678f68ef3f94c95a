#pragma once
#include <cstdint>

#include "PC/input/SInputShellHooks.h"
#include "core/PSystemTimer.h"

namespace inputtest {

// A clock that moves only when told, installed as the engine clock while it lives.
class ManualClock : public PClockSource {
 public:
  ManualClock() { PSystemTimer::Global().Start(this); }
  ~ManualClock() override { PSystemTimer::Global().Start(nullptr); }
  void AdvanceSeconds(double seconds) { micros_ += static_cast<int64_t>(seconds * 1e6 + 0.5); }

  int64_t QueryCounter() override { return micros_; }
  int64_t QueryFrequency() override { return 1000000; }
  uint32_t GetTickCount() override { return static_cast<uint32_t>(micros_ / 1000); }
  void GetAffinityMasks(uint32_t* p, uint32_t* s) override { *p = *s = 1; }
  void PinThread(uint32_t) override {}
  void UnpinThread() override {}

 private:
  int64_t micros_ = 1000000;
};

// The shell's view size and clock ticks while it lives.
class ShellHooks {
 public:
  ShellHooks(int width, int height) {
    s_width = width;
    s_height = height;
    s_ticks = 0;
    g_InputShellHooks.getViewSize = [](int* w, int* h) {
      *w = s_width;
      *h = s_height;
    };
    g_InputShellHooks.getClockTicks = [] { return s_ticks; };
  }
  ~ShellHooks() { g_InputShellHooks = SInputShellHooks{}; }
  void SetTicks(int ticks) { s_ticks = ticks; }

 private:
  static inline int s_width = 0, s_height = 0, s_ticks = 0;
};

}  // namespace inputtest
