#pragma once
// What the engine master tests share: a clock that only yields move, and the hooks of the
// engine's neighbours recording their calls in order.
#include <string>
#include <vector>

#include "engine/PModule.h"

namespace mastertest {

// Seconds of the master's clock; each yield moves it on by kYieldSeconds.
struct FakeClock {
  static constexpr double kYieldSeconds = 0.001;
  double now = 100.0;
  int yields = 0;
};
FakeClock& Clock();
// Points the master's time functions at Clock() (fresh) and the render device's frame
// counter at the same clock; Uninstall restores both.
void InstallClock();
void UninstallClock();

// The test window (SDL's offscreen driver; it stays until the process ends) and the render
// device started on it, the view of the window's size; false, with the reason in error, when
// there is no GL context or the device does not start.
bool StartHeadlessDevice(const char* title, std::string* error);

// The neighbour hooks (audio, cameras, debug master, level, resources, text, game) filled
// with recorders; each call appends its name (with an argument where it matters). Clear
// empties every table again.
std::vector<std::string>& Calls();
void InstallRecordingHooks();
void ClearHooks();
// The calls named name.
int CountOf(const std::string& name);

// A module that counts its passes on top of PModule's own.
class CountingModule : public PModule {
 public:
  void Enter() override {
    ++enters;
    PModule::Enter();
  }
  void Leave() override {
    ++leaves;
    PModule::Leave();
  }
  void FrameMove(float dt) override {
    ++moves;
    PModule::FrameMove(dt);
  }
  void Render() override {
    ++renders;
    PModule::Render();
  }
  int enters = 0, leaves = 0, moves = 0, renders = 0;
};

}  // namespace mastertest
