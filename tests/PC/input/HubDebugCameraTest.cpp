#include <gtest/gtest.h>

#include "PC/input/HubTestFixture.h"
#include "engine/PNeighbourHooks.h"
#include "engine/debug/PDebugCamera.h"
#include "fakes/ScopedInstall.h"

namespace {

// The default camera's pose as the debug camera hands it over.
class PoseCameras : public ICameraMaster {
 public:
  PCamera* GetDefaultCamera() override { return reinterpret_cast<PCamera*>(&marker); }
  void SetDefaultCameraPose(const float*, const float* p) override {
    position[0] = p[0];
    position[1] = p[1];
    position[2] = p[2];
  }
  int marker = 0;
  float position[3] = {};
};

class HubDebugCameraTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    master().Init();
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    HubTest::TearDown();
  }
  // One frame: the hub and the controller master, then the camera's move (what the frozen
  // engine master runs for the current level's active debug camera).
  void EngineFrame(PDebugCamera& camera) {
    Frame();
    camera.FrameMove(1.0f / 30.0f);
  }
  PoseCameras cameras;
  ScopedInstall<ICameraMaster> installCameras{&cameras};
};

TEST_F(HubDebugCameraTest, TheMouseTurnsTheDebugCameraThroughTheHub) {
  PDebugCamera camera;
  PushMouseMotion(100, 100, 100, 100);
  PushMouseButton(SDL_BUTTON_LEFT, true, 100, 100);
  EngineFrame(camera);
  ASSERT_EQ(camera.IsDragging(), 1);
  PushMouseMotion(200, 150, 100, 50);
  EngineFrame(camera);
  EXPECT_FLOAT_EQ(camera.GetPendingYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera.GetPendingPitch(), 0.4f);
  const float during[3] = {cameras.position[0], cameras.position[1], cameras.position[2]};
  EXPECT_GT(during[0] * during[0], 1.0f) << "the view follows the drag at once";
  PushMouseButton(SDL_BUTTON_LEFT, false, 200, 150);
  EngineFrame(camera);
  EXPECT_FLOAT_EQ(camera.GetYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera.GetPitch(), 0.4f);
  EXPECT_EQ(camera.IsDragging(), 0);
}

}  // namespace
