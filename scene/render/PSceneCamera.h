#pragma once
#include "gfx/queues/PRenderQueues.h"

class PCamera;
class RpWorld;

// A camera node as the render queues see it during one scene pass: its Rw camera's world and
// that world's lights. Lives on the stack for the length of the pass.
class PSceneCamera : public IRenderQueueCamera {
 public:
  explicit PSceneCamera(PCamera* camera);
  bool HasWorld() override { return m_world != nullptr; }
  void DisableLights() override;
  void EnableLights() override;
  void EnableRwWorldLights(bool on) override;
  // The world keeps no ambient light of its own here: the intensity is not applied.
  void SetAmbientIntensity(float intensity) override {}

 private:
  RpWorld* m_world = nullptr;
};
