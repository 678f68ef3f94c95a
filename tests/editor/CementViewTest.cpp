// The editor's view: the controller mapping from keys, the pointer and the wheel to the
// camera's values and the editor's buttons, and the camera that follows them.
#include <gtest/gtest.h>

#include "GameTypesOnce.h"

#include <memory>

#include "editor/PCementCamera.h"
#include "editor/PCementControllerMapping.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PNodeFactory.h"
#include "gamemodule/GameStateFixture.h"
#include "services/input/IInputShell.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace {

using Mapping = PCementControllerMapping;

class WindowShell : public IInputShell {
 public:
  void GetViewSize(int* width, int* height) override {
    *width = 1280;
    *height = 720;
  }
  int GetClockTicks() override { return 0; }
};

class CementViewTest : public GameStateFixture {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    GameStateFixture::SetUp();
    InstallInputShell(&m_shell);
    m_location = PCementLevelLocation::CreateNamed("editor");
    m_location->SetStateIndex(PCementLevelLocation::EDITING);
    m_state->SetLevelLocation(m_location);
    Pointer(640.0f, 360.0f);
  }
  void TearDown() override {
    for (int code = 0; code < PControllerMaster::kKeyCount; ++code) {
      GetControllerMaster()->SetKey(code, 0);
    }
    Controller().ResetState();
    Controller().SetAxis(PController::kWheel, 0.0f);
    for (int axis = Mapping::kAxisMoveX; axis <= Mapping::kAxisMoveZ2; ++axis) {
      Controller().SetAxis(axis, 0.0f);
    }
    m_state->SetLevelLocation(nullptr);
    delete m_location;
    InstallInputShell(nullptr);
    GameStateFixture::TearDown();
  }

  static PController& Controller() { return *GetControllerMaster()->GetController(0); }
  static void Pointer(float x, float y) {
    Controller().SetPointerPosition(x, y);
    Controller().ReadPad();  // inside the window
  }
  static float Axis(int index) { return Controller().GetAxis(index); }
  // One frame of the mapping with the keys held.
  void Map(std::initializer_list<int> keys, float dt = 1.0f / 60.0f) {
    for (int code : keys) {
      GetControllerMaster()->SetKey(code, 1);
    }
    m_mapping.Map(&Controller(), dt);
    for (int code : keys) {
      GetControllerMaster()->SetKey(code, 0);
    }
  }

  WindowShell m_shell;
  PCementLevelLocation* m_location = nullptr;
  Mapping m_mapping;
};

TEST_F(CementViewTest, TheEdgeMarginIsAShareOfTheWidthOnEveryEdge) {
  struct Case {
    float x, y, mx, mz;
  };
  // 1280 wide: a margin of 32 pixels, also at the top and the bottom of the 720 rows.
  for (const Case& c :
       {Case{8, 360, -1.0f, 0.0f}, Case{24, 360, -0.5f, 0.0f}, Case{32, 360, 0.0f, 0.0f},
        Case{1272, 360, 1.0f, 0.0f}, Case{640, 24, 0.0f, -0.5f}, Case{640, 700, 0.0f, 0.75f},
        Case{640, 100, 0.0f, 0.0f}}) {
    Pointer(c.x, c.y);
    Map({});
    EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveX), c.mx) << c.x << ", " << c.y;
    EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveZ), c.mz) << c.x << ", " << c.y;
    EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveX2), c.mx);
  }
  // The pointer's main button held: no edge scrolling.
  Pointer(8, 360);
  Controller().SetButton(PController::kPointerLeft, 1);
  Map({});
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveX), 0.0f);
}

TEST_F(CementViewTest, KeysMoveAndTurnButNotWithCtrlWhichMakesTheShortcuts) {
  Map({17});  // W
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveZ), -1.0f);
  Map({205, 16});  // right arrow, Q
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveX), 1.0f);
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisTurn), 1.0f);
  Controller().ResetState();
  Map({29, 31});  // ctrl + S saves and does not move the camera back
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveZ), 0.0f);
  for (int button : {55, 65, 70}) {
    EXPECT_EQ(Controller().IsButtonDown(button), 1) << button;
  }
  Controller().ResetState();
  Map({31, 3, 57});  // S alone, 2, Space
  EXPECT_EQ(Controller().IsButtonDown(70), 0) << "S without ctrl is no save";
  EXPECT_EQ(Controller().IsButtonDown(58), 1);
  EXPECT_EQ(Controller().IsButtonDown(62), 1);
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveZ), 1.0f);
}

TEST_F(CementViewTest, TheWheelSpeedsUpOnQuickNotchesTheSameWay) {
  Controller().SetAxis(PController::kWheel, -1.0f);
  Map({}, 0.5f);
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisZoom), 6.0f);
  Map({}, 0.05f);
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisZoom), 6.0f * 1.333f) << "within 0.1 s";
  Controller().SetAxis(PController::kWheel, 1.0f);
  Map({}, 0.05f);
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisZoom), -6.0f) << "the other way starts again";
  Controller().SetAxis(PController::kWheel, 0.0f);
  // The middle button's drag: 125 pixels right turns at half rate until released.
  Controller().SetButton(PController::kPointerMiddle, 1);
  Map({});
  Pointer(765.0f, 360.0f);
  Map({});
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisTurn), 0.5f);
  Controller().SetButton(PController::kPointerMiddle, 0);
  Map({});
  EXPECT_FLOAT_EQ(Axis(Mapping::kAxisTurn), 0.0f);
}

TEST_F(CementViewTest, OutsideEditingNothingIsWritten) {
  Controller().SetAxis(Mapping::kAxisMoveZ, 0.25f);
  for (int state : {PCementLevelLocation::MENU, PCementLevelLocation::TAKE_SCREENSHOT}) {
    m_location->SetStateIndex(state);
    Map({17, 29, 44});
    EXPECT_FLOAT_EQ(Axis(Mapping::kAxisMoveZ), 0.25f) << state;
    EXPECT_EQ(Controller().IsButtonDown(67), 0) << state;
  }
}

// The camera at yaw 0 with the controller's values: the zoom range, the eye by the zoom, the
// speed factor and the shadow strength.
TEST_F(CementViewTest, TheCameraKeepsItsZoomRangeAndPlacesTheEyeByTheZoom) {
  std::unique_ptr<PCementCamera> node(PCementCamera::CreateNamed("cementCamera"));
  PCementCamera& camera = *node;
  EXPECT_EQ(PCementCamera::GetInstance(), &camera);
  const float stored = 135.0f;
  GetNodeFactory()->SetAttribute(&camera, "CameraMaxZoom", &stored);
  camera.InitOnce(nullptr);
  EXPECT_FLOAT_EQ(camera.GetMaxZoom(), 100.0f);
  EXPECT_FLOAT_EQ(camera.GetZoom(), 100.0f);
  const auto offset = [&camera](int i) {
    const PVec3 eye = camera.GetEye(), target = camera.GetTarget();
    return i == 0 ? eye.y - target.y : eye.z - target.z;
  };
  EXPECT_NEAR(offset(0), 200.0f, 1e-3f);
  EXPECT_NEAR(offset(1), 105.0f, 1e-3f);
  Controller().SetAxis(Mapping::kAxisZoom, -100.0f);
  camera.UpdateView(1.0f, false);
  EXPECT_FLOAT_EQ(camera.GetZoom(), 7.0f);
  EXPECT_NEAR(offset(0), 2.933f, 1e-3f);
  EXPECT_NEAR(offset(1), 12.0f, 1e-3f);
  Controller().SetAxis(Mapping::kAxisZoom, 100.0f);
  camera.UpdateView(1.0f, false);
  EXPECT_FLOAT_EQ(camera.GetZoom(), 100.0f);
  Controller().SetAxis(Mapping::kAxisZoom, 0.0f);

  // Full deflection doubles the ground speed at most; letting go brings it back at once.
  Controller().SetAxis(Mapping::kAxisMoveX, 1.0f);
  for (int frame = 0; frame < 3; ++frame) {
    camera.UpdateView(0.1f, false);
  }
  EXPECT_FLOAT_EQ(camera.GetSpeedFactor(), 2.0f);
  EXPECT_NEAR(camera.GetTarget().x, 3 * 2.0f * 14.0f * 0.1f, 1e-4f);
  Controller().SetAxis(Mapping::kAxisMoveX, 0.0f);
  camera.UpdateView(0.1f, false);
  EXPECT_FLOAT_EQ(camera.GetSpeedFactor(), 1.0f);

  // Turning: the inverted axis turns the other way.
  Controller().SetAxis(Mapping::kAxisTurn, 1.0f);
  camera.UpdateView(0.5f, false);
  EXPECT_FLOAT_EQ(camera.GetYaw(), -1.0f);
  const int off = 0;
  GetNodeFactory()->SetAttribute(&camera, "CameraInvertX", &off);
  camera.UpdateView(0.5f, false);
  EXPECT_FLOAT_EQ(camera.GetYaw(), 0.0f);

  struct Case {
    float zoom, shadow;
  };
  // 0.75 over the nearer half (up to 53.5), down to 0 over the next 15 % (at 67.45).
  for (const Case& c : {Case{7.0f, 0.75f}, Case{53.5f, 0.75f}, Case{60.475f, 0.375f},
                        Case{67.45f, 0.0f}, Case{100.0f, 0.0f}}) {
    EXPECT_NEAR(camera.ShadowStrengthAt(c.zoom), c.shadow, 1e-4f) << c.zoom;
  }
  node->FinalCleanup();
  node.reset();
  EXPECT_EQ(PCementCamera::GetInstance(), nullptr) << "the destructor clears the instance";
}

}  // namespace
