#pragma once
#include "core/PInstalled.h"

class PNullDebugTextProjection;

// The projection of a world position for screen texts; the camera master installs the real
// one. The default answers (0, 0).
class IDebugTextProjection {
 public:
  using Null = PNullDebugTextProjection;  // the default while no provider is installed
  virtual ~IDebugTextProjection() = default;
  // useLevelCamera: the current level's screen camera, else the current camera.
  virtual void WorldToScreen(const float world[3], bool useLevelCamera, float screen[2]) = 0;
};
IDebugTextProjection& DebugTextProjection();
void InstallDebugTextProjection(IDebugTextProjection* projection);

// The default IDebugTextProjection, in place while no provider is installed.
class PNullDebugTextProjection : public IDebugTextProjection {
 public:
  void WorldToScreen(const float world[3], bool useLevelCamera, float screen[2]) override {
    screen[0] = 0.0f;
    screen[1] = 0.0f;
  }
};
