/*
 * Exercises the camera's lens values, its mapping between window pixels and world points, its
 * target tracking, its stored form and the master's choice of the current camera. A camera is the
 * shape of an object, and that object carries its position and rotation, so the mapping, tracking
 * and blending tests work on such pairs made by MakeCamera. The camera master and the window size
 * are global: the fixture sets the size before each test and clears the current camera after it.
 * Tests that create the default camera shut the master down themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ICameraMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/debug/PDebugMaster.h"
#include "fakes/ScopedInstall.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "registry/RegisterTypes.h"
#include "render/device/RenderShell.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/NodeRecord.h"
#include "scene/nodes/PObject.h"

namespace {

class PCameraTest : public ::testing::Test {
 protected:
  // The factory is reset and then gets the type names and the engine types, in that order. The
  // window size makes (320, 240) the centre pixel that the mapping tests rely on.
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    g_RenderApp.windowWidth = 640;
    g_RenderApp.windowHeight = 480;
  }

  // A camera on an initialised object of its own at position p.
  PCamera* MakeCamera(const char* name, PVec3 p = PVec3{0, 0, 0}) {
    // The camera's name is the object's with "Shape" appended, so FindCamera("game") finds
    // "gameShape". The shape is set before InitOnce, so the object is initialised with its camera
    // in place. Deleting the object takes the camera along, so a test must not delete the returned
    // pointer itself.
    PObject* object = PObject::CreateNamed(name);
    PCamera* camera = CreatePCamera((std::string(name) + "Shape").c_str());
    object->SetShape(camera);
    object->InitOnce(nullptr);
    object->SetPosition(p);
    m_objects.push_back(object);
    return camera;
  }

  void TearDown() override {
    for (PObject* object : m_objects) {
      object->FinalCleanup();
      delete object;
    }
    // The master outlives the test and must not keep one of its deleted cameras as the current
    // one.
    GetCameraMaster()->SetCurrentCamera(nullptr, 1);
  }

  std::vector<PObject*> m_objects;
};

TEST_F(PCameraTest, FocalLengthGivesTheFieldOfView) {
  struct Case {
    float focal;
    float fieldOfView;
    float focalAfter;
  };
  // 0 is ignored; 5 reaches the 90-degree clamp.
  const Case cases[] = {{35, 0.6589221f, 35}, {0, 0.6589221f, 35}, {5, 1.5707964f, 5}};
  // One camera runs through all cases, so the 0 case is expected to keep the values set by the 35
  // before it. At 5 the angle stops at 90 degrees while the focal length still reads 5.
  PCamera camera;
  EXPECT_FLOAT_EQ(camera.GetFocalLength(), 35.0f);
  // The window height is the tangent of half the angle: tan(0.6589221 / 2) is about 0.34192.
  EXPECT_NEAR(camera.GetViewWindowHeight(), 0.3419228f, 1e-6f);
  for (const Case& c : cases) {
    camera.SetFocalLength(c.focal);
    EXPECT_NEAR(camera.GetFieldOfView(), c.fieldOfView, 1e-6f) << c.focal;
    EXPECT_FLOAT_EQ(camera.GetFocalLength(), c.focalAfter) << c.focal;
  }
  camera.SetFieldOfView(0.0f);
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), PCamera::kMinFieldOfView);
}

TEST_F(PCameraTest, StoredValuesKeepTheirLimitsAndBytes) {
  PCamera camera;
  // Under the lower limit, so 0.06 is stored in its place.
  camera.SetMotionBlur(0.01f);
  EXPECT_FLOAT_EQ(camera.GetMotionBlur(), 0.06f);
  // The bytes are cut off, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
  // 63. The colour read back matches the bytes, 127 / 255 = 0.4980392, and so no longer equals
  // what was set.
  camera.SetBackgroundColor(PVec4{1.0f, 0.5f, 0.25f, 1.0f});
  const std::uint8_t* bytes = camera.GetBackgroundBytes();
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 127);
  EXPECT_EQ(bytes[2], 63);
  EXPECT_EQ(bytes[3], 255);
  const PVec4& back = camera.GetBackgroundColor();
  EXPECT_NEAR(back.y, 0.4980392f, 1e-6f);
  EXPECT_NEAR(back.z, 0.2470588f, 1e-6f);
}

TEST_F(PCameraTest, ScreenCentreMapsAlongTheViewDirectionAndBack) {
  PCamera* camera = MakeCamera("eye", PVec3{1, 2, 3});
  ASSERT_NE(camera->GetRwCamera(), nullptr);
  // Set by hand so that the result does not depend on the lens; 0.4 to 0.3 has the same 4 to 3
  // shape as the window.
  const float window[2] = {0.4f, 0.3f};
  RwCamera::SetViewWindow(camera->GetRwCamera(), window);
  const PMatrix& frame = RwFrame::GetWorldMatrix(camera->GetRwFrame());
  PVec3 world{};
  camera->ScreenToWorld(PVec2{320, 240}, 10.0f, world);
  // The centre pixel lies on the view axis, so at depth 10 the point is the camera's position plus
  // ten times the at vector.
  EXPECT_NEAR(world.x, 1 + 10 * frame.GetAt().x, 1e-4f);
  EXPECT_NEAR(world.y, 2 + 10 * frame.GetAt().y, 1e-4f);
  EXPECT_NEAR(world.z, 3 + 10 * frame.GetAt().z, 1e-4f);
  PVec2 screen{};
  ASSERT_EQ(camera->WorldToScreen(world, screen), 1);
  EXPECT_NEAR(screen.x, 320.0f, 1e-3f);
  EXPECT_NEAR(screen.y, 240.0f, 1e-3f);

  // An off-centre pixel comes back to itself; a point behind the camera is refused.
  camera->ScreenToWorld(PVec2{100, 400}, 7.0f, world);
  ASSERT_EQ(camera->WorldToScreen(world, screen), 1);
  EXPECT_NEAR(screen.x, 100.0f, 1e-2f);
  EXPECT_NEAR(screen.y, 400.0f, 1e-2f);
  camera->ScreenToWorld(PVec2{320, 240}, -5.0f, world);
  // The -1 values make it visible that a refusal leaves the output alone.
  PVec2 untouched{-1, -1};
  EXPECT_EQ(camera->WorldToScreen(world, untouched), 0);
  EXPECT_EQ(untouched.x, -1.0f);
}

TEST_F(PCameraTest, DebugTextsInTheWorldAreProjectedThroughTheCurrentCamera) {
  PCamera* camera = MakeCamera("eye", PVec3{1, 2, 3});
  PVec3 world{};
  camera->ScreenToWorld(PVec2{100, 400}, 7.0f, world);
  const float position[3] = {world.x, world.y, world.z};
  float screen[2] = {-1, -1};
  // Unlike the camera's own WorldToScreen, the debug projection writes (0, 0) when it cannot
  // project, so the -1 values are overwritten.
  DebugTextProjection().WorldToScreen(position, false, screen);
  EXPECT_EQ(screen[0], 0.0f) << "no current camera yet";
  EXPECT_EQ(screen[1], 0.0f);
  camera->SetIsCurrent(1);
  ASSERT_EQ(GetCameraMaster()->GetCurrentCamera(), camera);
  DebugTextProjection().WorldToScreen(position, false, screen);
  EXPECT_NEAR(screen[0], 100.0f, 1e-2f);
  EXPECT_NEAR(screen[1], 400.0f, 1e-2f);
  // Behind the camera, and through the level's screen camera (none): the origin.
  camera->ScreenToWorld(PVec2{320, 240}, -5.0f, world);
  const float behind[3] = {world.x, world.y, world.z};
  // Two separate failures: with false the point is behind the current camera; with true the point
  // would be visible, but there is no level camera to project it.
  for (bool levelCamera : {false, true}) {
    const float* p = levelCamera ? position : behind;
    DebugTextProjection().WorldToScreen(p, levelCamera, screen);
    EXPECT_EQ(screen[0], 0.0f) << levelCamera;
    EXPECT_EQ(screen[1], 0.0f) << levelCamera;
  }
}

TEST_F(PCameraTest, LookAtTargetTurnsTheObject) {
  PCamera* camera = MakeCamera("eye", PVec3{0, 0, 0});
  PObject* object = camera->GetOwnerObject();
  // Straight above: the fixed orientation at = (1, 0, 0).
  camera->SetTargetPosition(PVec3{0, 5, 0});
  // The direction (0, 1, 0) is parallel to the up vector and gives no heading, hence a fixed one.
  camera->LookAtTarget();
  PMatrix m = object->GetWorldMatrix();
  EXPECT_NEAR(m.GetAt().x, 1.0f, 1e-5f);
  EXPECT_NEAR(m.GetAt().y, 0.0f, 1e-5f);
  EXPECT_NEAR(m.GetUp().y, 1.0f, 1e-5f);

  // A target ahead: the camera frame looks at it.
  camera->SetTargetPosition(PVec3{3, 0, 4});
  // The offset (3, 0, 4) has length 5, so the unit direction is (0.6, 0, 0.8).
  camera->LookAtTarget();
  const PMatrix& frame = RwFrame::GetWorldMatrix(camera->GetRwFrame());
  EXPECT_NEAR(frame.GetAt().x, 0.6f, 1e-5f);
  EXPECT_NEAR(frame.GetAt().z, 0.8f, 1e-5f);

  // Nearer than 0.1 or not tracking: nothing moves.
  camera->SetTargetPosition(PVec3{0.05f, 0, 0});
  // The distance 0.05 is under the limit. A turn would have made the x part 1, so 0.6 shows the
  // direction of the target before.
  camera->LookAtTarget();
  EXPECT_NEAR(RwFrame::GetWorldMatrix(camera->GetRwFrame()).GetAt().x, 0.6f, 1e-5f);
}

TEST_F(PCameraTest, ReadCameraKeepsItsLensButNotItsTarget) {
  PCamera camera;
  camera.SetFocalLength(50.0f);
  camera.SetDepthOfField(1);
  camera.SetFocalRange(7.5f);
  camera.SetBackgroundColor(PVec4{1.0f, 0.5f, 0.25f, 1.0f});
  PNode* node = ReadRecord(WriteRecord(camera));
  ASSERT_NE(node, nullptr);
  // The type is checked before the cast below. The node that was read belongs to the test, which
  // deletes it at the end.
  ASSERT_TRUE(node->IsOfType(PCamera::s_typeId));
  auto* read = static_cast<PCamera*>(node);
  EXPECT_EQ(read->GetUseTargetPosition(), 0);
  EXPECT_EQ(read->GetRequestFlag(), 0);
  EXPECT_FLOAT_EQ(read->GetFocalLength(), 50.0f);
  EXPECT_EQ(read->GetDepthOfField(), 1);
  EXPECT_FLOAT_EQ(read->GetFocalRange(), 7.5f);
  // 63 is 0.25 after the cut to a byte, so the background comes through the record in its byte
  // form.
  EXPECT_EQ(read->GetBackgroundBytes()[2], 63);
  delete node;
}

// The level's debug camera, switchable.
class DebugCameraLevel : public PNullLevelMaster {
 public:
  // There is no PLevel behind this pointer. It is merely a non-null value to hand back to
  // DebugCameraActive, which ignores it, and must not be dereferenced.
  PLevel* CurrentLevel() override { return reinterpret_cast<PLevel*>(this); }
  bool DebugCameraActive(PLevel*) override { return active; }
  bool active = false;
};

TEST_F(PCameraTest, RequestsUnderTheDebugCameraAreRememberedAndRestored) {
  PCameraMaster* master = GetCameraMaster();
  master->CreateDefaultCamera();
  PCamera* game = MakeCamera("game");
  PCamera* other = MakeCamera("other");
  DebugCameraLevel level;
  ScopedInstall<ILevelMaster> installed(&level);

  game->SetIsCurrent(1);
  game->SetIsCurrent(1);  // a repeat makes no second request
  EXPECT_EQ(master->GetCurrentCamera(), game);
  game->SetIsCurrent(0);  // does not give up the current role
  EXPECT_EQ(master->GetCurrentCamera(), game);

  level.active = true;
  master->GetDefaultCamera()->SetIsCurrent(1);  // the default camera is always taken
  EXPECT_EQ(master->GetCurrentCamera(), master->GetDefaultCamera());
  // With the debug camera active, an ordinary camera's request is noted and the current camera
  // stays. RestoreRememberedCamera carries the request out later and empties the memory.
  other->SetIsCurrent(1);
  EXPECT_EQ(master->GetCurrentCamera(), master->GetDefaultCamera());
  EXPECT_EQ(master->GetRememberedCamera(), other);

  level.active = false;
  master->RestoreRememberedCamera();
  EXPECT_EQ(master->GetCurrentCamera(), other);
  EXPECT_EQ(master->GetRememberedCamera(), nullptr);

  // Removing the current camera leaves none; names find their "Shape" cameras.
  EXPECT_EQ(master->FindCamera("game"), game);
  EXPECT_EQ(master->FindCamera("nothing"), nullptr);
  master->RemoveCamera(other);
  EXPECT_EQ(master->GetCurrentCamera(), nullptr);
  // Registered again before the fixture cleans up the object it belongs to.
  master->AddCamera(other);
  // Drops the default camera that this test created; it is not on the fixture's list of objects.
  master->Shutdown();
  EXPECT_EQ(master->GetDefaultCamera(), nullptr);
}

TEST_F(PCameraTest, RenderStepFallsBackToTheDefaultCamera) {
  GetCameraMaster()->CreateDefaultCamera();
  // Rules out a current camera left from the creation, so that the change checked below comes from
  // MakeDefaultCameraCurrent.
  GetCameraMaster()->SetCurrentCamera(nullptr, 1);
  PCamera* camera = CameraMaster().MakeDefaultCameraCurrent();
  EXPECT_EQ(camera, GetCameraMaster()->GetDefaultCamera());
  EXPECT_EQ(CameraMaster().GetCurrentCamera(), camera);
  GetCameraMaster()->Shutdown();
}

TEST_F(PCameraTest, DeletedCameraLeavesTheMaster) {
  // Built without MakeCamera, because the object is deleted in the test and would be deleted a
  // second time from the fixture's list.
  PObject* object = PObject::CreateNamed("temporary");
  PCamera* camera = CreatePCamera("temporaryShape");
  object->SetShape(camera);
  object->InitOnce(nullptr);
  // Compared as a difference, since the global master may hold other cameras.
  const int count = GetCameraMaster()->GetCameraCount();
  camera->SetIsCurrent(1);
  ASSERT_EQ(GetCameraMaster()->GetCurrentCamera(), camera);
  delete object;  // without its clean-up
  EXPECT_EQ(GetCameraMaster()->GetCameraCount(), count - 1);
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), nullptr);
}

TEST_F(PCameraTest, BlendIsLinearInTime) {
  PCamera* driven = MakeCamera("driven", PVec3{0, 0, 0});
  PCamera* target = MakeCamera("target", PVec3{10, 0, -4});
  target->SetFocalLength(55.0f);
  PCameraBlender blender;
  blender.SetCamera(driven);
  blender.StartBlend(target, 2.0f);
  // The driven camera is the one shown; the target just supplies the goal.
  EXPECT_EQ(GetCameraMaster()->GetCurrentCamera(), driven);
  // Ten frames of 0.1 are half of the 2 seconds: x gets to 5 of 10, z to -2 of -4, and the focal
  // length from the default 35 to 45 on its way to 55.
  for (int i = 0; i < 10; ++i) {
    blender.FrameMove(0.1f);
  }
  EXPECT_NEAR(blender.GetBlendFactor(), 0.5f, 1e-5f);
  EXPECT_NEAR(driven->GetOwnerObject()->GetPosition().x, 5.0f, 1e-4f);
  EXPECT_NEAR(driven->GetOwnerObject()->GetPosition().z, -2.0f, 1e-4f);
  EXPECT_NEAR(driven->GetFocalLength(), 45.0f, 1e-4f);
  EXPECT_EQ(driven->GetUseTargetPosition(), 0);

  // Time 0 jumps onto the target at once.
  blender.StartBlend(target, 0.0f);
  // No FrameMove is needed in this case, since StartBlend itself has set the position and the
  // lens.
  EXPECT_NEAR(driven->GetOwnerObject()->GetPosition().x, 10.0f, 1e-4f);
  EXPECT_NEAR(driven->GetFocalLength(), 55.0f, 1e-4f);
  EXPECT_NEAR(blender.GetDistance(), 0.0f, 1e-4f);
}

}  // namespace
