#pragma once
#include <cstdint>

#include "services/input/SInputShellHooks.h"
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

// The shell's view size and clock ticks, installed while it lives.
class FakeInputShell : public IInputShell {
 public:
  FakeInputShell(int width, int height) : width_(width), height_(height) {
    InstallInputShell(this);
  }
  ~FakeInputShell() override { InstallInputShell(nullptr); }
  FakeInputShell(const FakeInputShell&) = delete;
  FakeInputShell& operator=(const FakeInputShell&) = delete;
  void GetViewSize(int* width, int* height) override {
    *width = width_;
    *height = height_;
  }
  int GetClockTicks() override { return ticks_; }
  void SetTicks(int ticks) { ticks_ = ticks; }

 private:
  int width_, height_, ticks_ = 0;
};

}  // namespace inputtest
