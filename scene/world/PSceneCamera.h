#pragma once
#include "gfx/queues/PRenderQueues.h"

class PCamera;
class PWorld;

// A camera node as the render queues see it during one scene pass: the world it was added to
// and that world's lights. Lives on the stack for the length of the pass.
class PSceneCamera : public IRenderQueueCamera {
 public:
  explicit PSceneCamera(PCamera* camera);
  bool HasWorld() override { return m_world != nullptr; }
  void DisableLights() override;
  void EnableLights() override;
  void EnableRwWorldLights(bool on) override;
  // The intensity of the world's own ambient light (none: nothing).
  void SetAmbientIntensity(float intensity) override;

 private:
  PWorld* m_world = nullptr;
};
