#pragma once
// What the engine master tests share: a clock that only yields move, and the hooks of the
// engine's neighbours recording their calls in order.
#include <string>
#include <vector>

#include "engine/PModule.h"

class PCamera;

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

// The neighbours (audio, cameras, debug master, level and import master, resources, text,
// animation, graphics) installed as recorders; each call appends its name (with an argument
// where it matters). Clear puts every default back, the shell's, the game's and the loading
// screen scene's included.
std::vector<std::string>& Calls();
// What the recording camera master answers (fresh with each install).
struct CameraAnswers {
  int bloomDebugMode = 0;
  bool clearSuppressed = false;
  PCamera* currentCamera = nullptr;
  bool hasDefaultCamera = true;  // false: making the default camera current answers null
};
CameraAnswers& Cameras();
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
