#include <gtest/gtest.h>

#include <cmath>

#include "services/input/HubTestFixture.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/TorvaMaster.h"
#include "gfx/camera/PCameraMaster.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "engine/ICameraMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/debug/PDebugCamera.h"
#include "fakes/ScopedInstall.h"
#include "gfx/camera/GfxCameraEntry.h"

namespace {

// The default camera's pose as the debug camera hands it over.
class PoseCameras : public PNullCameraMaster {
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

// The frame loop for real: a level in the main group, the engine frozen, mouse events through
// SDL and the hub, and the engine master's frame moving the level's debug camera, which places
// the camera master's default camera.
class FrozenEngineTest : public HubTest {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    StartEntry(GfxCameraEntry());
    HubTest::SetUp();
    master().Init();
  }
  void TearDown() override {
    GetSettings()->SetFreezeEngine(0);
    GetControllerMaster()->Reset();
    HubTest::TearDown();
  }
  static float Length(const PVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
};

TEST_F(FrozenEngineTest, TheMouseTurnsTheLevelsDebugCameraThroughTheEngineFrame) {
  GetCameraMaster()->CreateDefaultCamera();
  PObject* eye = GetCameraMaster()->GetDefaultCameraObject();
  ASSERT_NE(eye, nullptr);
  GetGlobalMainGroup()->LoadLevel("levels\\empty\\world");
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  ASSERT_NE(level, nullptr);
  PDebugCamera* camera = level->GetDebugCamera();
  ASSERT_NE(camera, nullptr);
  GetSettings()->SetFreezeEngine(1);
  LevelMaster().SetDebugCameraActive(level, true);
  g_fTimeStep = 1.0f / 30.0f;
  TorvaMaster engine;
  // One application turn: the kit and the hub, then the engine's frame.
  auto turn = [&] {
    Turn();
    engine.FrameBegin();
    engine.Update();
    engine.FrameEnd();
  };
  turn();
  const PVec3 before = eye->GetPosition();
  EXPECT_NEAR(Length(before), 20.0f, 1e-3f) << "twenty units from the centre";
  PushMouseMotion(100, 100, 100, 100);
  PushMouseButton(SDL_BUTTON_LEFT, true, 100, 100);
  turn();
  ASSERT_EQ(camera->IsDragging(), 1);
  PushMouseMotion(200, 150, 100, 50);
  turn();
  EXPECT_FLOAT_EQ(camera->GetPendingYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera->GetPendingPitch(), 0.4f);
  const PVec3 during = eye->GetPosition();
  EXPECT_GT(std::fabs(during.x - before.x), 1.0f) << "the view follows the drag at once";
  PushMouseButton(SDL_BUTTON_LEFT, false, 200, 150);
  turn();
  EXPECT_FLOAT_EQ(camera->GetYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera->GetPitch(), 0.4f);
  EXPECT_EQ(camera->IsDragging(), 0);
  EXPECT_NEAR(Length(eye->GetPosition()), 20.0f, 1e-3f);

  // A right drag far to the right pulls the camera in down to its floor of 0.1.
  PushMouseButton(SDL_BUTTON_RIGHT, true, 200, 150);
  turn();
  PushMouseMotion(600, 150, 400, 0);
  turn();
  PushMouseButton(SDL_BUTTON_RIGHT, false, 600, 150);
  turn();
  EXPECT_FLOAT_EQ(camera->GetDistance(), PDebugCamera::kMinDistance);
  EXPECT_NEAR(Length(eye->GetPosition()), 0.1f, 1e-4f);
  LevelMaster().SetDebugCameraActive(level, false);
  GetGlobalMainGroup()->UnloadLevel();
  GetCameraMaster()->Shutdown();
}

}  // namespace
