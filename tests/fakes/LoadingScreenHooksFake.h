#pragma once
#include <cstdint>
#include <string>
#include <vector>

class PCamera;

// Stand-ins for the cameras, worlds, 3D text and text master the loading screen draws through:
// every call is recorded as one line ("createCamera loadingCamera", "setText <key>|<value>").
// Install() installs them as the loading screen's scene, the camera master (its current
// camera) and the text master (its readiness); Uninstall() (also the destructor) puts the
// defaults back.
namespace fakes {

struct LoadingScreenWorld {
  LoadingScreenWorld();
  ~LoadingScreenWorld();
  LoadingScreenWorld(const LoadingScreenWorld&) = delete;
  LoadingScreenWorld& operator=(const LoadingScreenWorld&) = delete;

  void Install();
  void Uninstall();
  // Lines that start with prefix.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  bool Called(const std::string& line) const;

  std::vector<std::string> calls;
  bool textMasterReady = true;
  // What screenToWorld answers and the view window getViewWindow answers.
  float world[3] = {0.0f, 0.0f, 0.0f};
  float viewWindow[2] = {0.5f, 0.5f};
  float drop = 0.0f;           // what textDrop answers
  PCamera* current = nullptr;  // the camera master's current camera
  // Handles still alive (created and not deleted or released).
  int live = 0;
};

}  // namespace fakes
