/*
 * Drives one controller mapping frame by frame and checks the numbered actions and axes it leaves
 * in controller 0, plus the camera zoom and yaw it sets through a fake world. A frame updates the
 * controller master, puts raw buttons or axes into the controller and then maps them, in that
 * order. Keys and touch strokes live in global state instead and are placed before the frame, so
 * set-up and tear-down both clear them. Presses, the steering ramp and gestures depend on earlier
 * frames, which is why many tests run idle or repeated frames. The touch fixture reuses the
 * keyboard set-up and then changes the input kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "services/input/InputTestSupport.h"
#include "game/input/POstrelControllerMapping.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "services/input/CDI.h"
#include "fakes/OstrelMappingWorldFake.h"

namespace {

// Frames of the controller master without a hub: keys through the keyboard snapshot, the
// pointer and pad buttons written into the controller before the mapping runs.
class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master().Reset();
    GetTouchMaster()->Reset();
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
    master().Init();
    master().SetInputControls(PControllerMaster::kKeyboardMouse);
    c().SetPointerPosition(500.0f, 300.0f);  // away from the edges
  }
  void TearDown() override {
    master().Reset();
    GetTouchMaster()->Reset();
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
    // SetUp does not touch this global, so a test that turned it on and stopped early would pass
    // it to the next one; gtest runs TearDown even after a fatal assertion.
    g_CameraDPadSwitch = 0;
  }
  static PControllerMaster& master() { return *GetControllerMaster(); }
  static PController& c() { return *GetControllerMaster()->GetController(0); }

  // Replaces the whole snapshot rather than adding to it: a key missing from the list counts as
  // released, and an empty list lets go of everything. The snapshot then stays as it is over later
  // frames, which is how a key is held.
  void Keys(std::initializer_list<int> codes) {
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
    for (int code : codes) {
      g_KeyboardSnapshot[code] = 0x80;
    }
  }
  // One frame: the first phase, then the given buttons held, then the mapping.
  void Frame(float dt = 0.025f, std::initializer_list<int> buttons = {}) {
    // Must come before the buttons are written, since they stand for what this frame's device read
    // would have found. A button has to be passed again on each frame to stay held; a frame
    // without it is a release.
    master().Update(dt);
    for (int b : buttons) {
      c().SetButton(b, 1);
    }
    mapping_.Map(&c(), dt);
  }

  // The expected numbers of the edge tests depend on this 1000 by 600 screen. The mapping keeps a
  // pointer to the world, so the world is declared before it and, as members are destroyed in
  // reverse order, outlives it.
  inputtest::FakeInputShell shell_{1000, 600};
  fakes::OstrelMappingWorld world_;
  POstrelControllerMapping mapping_{&world_};
};

TEST_F(MappingTest, RegistersAsTheGameMapping) {
  EXPECT_EQ(GetGameMapping(), &mapping_);
  {
    // Constructing a mapping registers it, even without a world. Destroying the registered one
    // leaves null and does not bring back the fixture's mapping, which still exists; the other
    // tests are unaffected because Frame calls that object directly.
    POstrelControllerMapping other;
    EXPECT_EQ(GetGameMapping(), &other);  // the newest one
  }
  EXPECT_EQ(GetGameMapping(), nullptr);
}

TEST_F(MappingTest, EdgeScrollingWithThePointer) {
  struct Case {
    float x, y, scrollX, scrollY;
  };
  // Band 0.1 x 1000 = 100 pixels, horizontally and vertically.
  const Case cases[] = {
      {80.0f, 300.0f, -0.8f, 0.0f}, {75.0f, 300.0f, -1.0f, 0.0f}, {5.0f, 300.0f, -1.0f, 0.0f},
      {500.0f, 300.0f, 0.0f, 0.0f}, {920.0f, 300.0f, 0.8f, 0.0f}, {999.0f, 50.0f, 1.0f, -1.0f},
      {500.0f, 550.0f, 0.0f, 1.0f}, {500.0f, 90.0f, 0.0f, -0.4f},
  };
  // The expected values follow a ramp over the outer part of the band, full strength being reached
  // 75 pixels from the edge. At x = 80 that is (100 - 80) / 25 = 0.8, negative towards the left;
  // at y = 90 it is (100 - 90) / 25 = 0.4. At y = 550 the bottom edge is 50 pixels away, so the
  // value is already 1.
  for (const Case& k : cases) {
    c().SetPointerPosition(k.x, k.y);
    Frame();  // the pad read finds the pointer inside
    Frame();
    EXPECT_NEAR(c().GetAxis(8), k.scrollX, 1e-5) << k.x << "," << k.y;
    EXPECT_NEAR(c().GetAxis(9), k.scrollY, 1e-5) << k.x << "," << k.y;
    // Axes 12 and 13 carry the same scroll as 8 and 9 here.
    EXPECT_NEAR(c().GetAxis(12), k.scrollX, 1e-5);
    EXPECT_NEAR(c().GetAxis(13), k.scrollY, 1e-5);
  }
  // This position gave -0.8 in the table above, so a zero below can come from nothing but the
  // world flag. The flags are raised one at a time to show that each suffices alone.
  c().SetPointerPosition(80.0f, 300.0f);
  world_.edgeScrollDisabled = true;
  Frame();
  EXPECT_EQ(c().GetAxis(8), 0.0f);
  world_.edgeScrollDisabled = false;
  world_.firstScreenCursorActive = true;
  Frame();
  EXPECT_EQ(c().GetAxis(8), 0.0f);
}

// Steering builds up at 4 per second: four frames of 0.025 s give 0.4. Changing direction restarts
// from zero, so one frame of D gives +0.1 and not -0.3. Forty more frames would add 4.0, but the
// axis stops at 1, and releasing the key returns it to 0 within one frame.
TEST_F(MappingTest, SteeringRamp) {
  Keys({0x1E});  // A
  for (int i = 0; i < 4; ++i) {
    Frame(0.025f);
  }
  EXPECT_NEAR(c().GetAxis(1), -0.4f, 1e-5);
  EXPECT_EQ(c().IsButtonDown(92), 1);
  EXPECT_NEAR(c().GetAxis(8), -1.0f, 1e-6);  // A scrolls too
  Keys({0x20});                              // D: the negative part is dropped first
  Frame(0.025f);
  EXPECT_NEAR(c().GetAxis(1), 0.1f, 1e-5);
  EXPECT_EQ(c().IsButtonDown(91), 1);  // D pressed this frame
  for (int i = 0; i < 40; ++i) {
    Frame(0.025f);
  }
  EXPECT_FLOAT_EQ(c().GetAxis(1), 1.0f);
  EXPECT_EQ(c().IsButtonDown(91), 0);
  Keys({});
  Frame(0.025f);
  EXPECT_FLOAT_EQ(c().GetAxis(1), 0.0f);

  world_.hasCarHud = true;
  world_.carLeft = true;
  // A single long frame gives the same -0.4 as the four short ones, so the ramp depends on elapsed
  // time and not on the number of frames. The input comes from the car HUD, with no key held.
  Frame(0.1f);
  EXPECT_NEAR(c().GetAxis(1), -0.4f, 1e-5);
}

// While the latch is set, direction keys do not scroll. A newly pressed direction key clears it,
// but scrolling resumes one frame later; a key that was already down does not clear it.
TEST_F(MappingTest, DirectionLatch) {
  mapping_.SetDirectionLatch(1);
  Keys({0x1E});
  Frame();  // a fresh press of A: the latch goes, this frame does not scroll
  EXPECT_EQ(mapping_.GetDirectionLatch(), 0);
  EXPECT_EQ(c().GetAxis(8), 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(c().GetAxis(8), -1.0f);

  mapping_.SetDirectionLatch(1);
  Frame();  // A only held: the latch stays and nothing scrolls
  EXPECT_EQ(mapping_.GetDirectionLatch(), 1);
  EXPECT_EQ(c().GetAxis(8), 0.0f);
  Keys({0x1E, 0xD0});
  Frame();  // Down newly pressed
  EXPECT_EQ(mapping_.GetDirectionLatch(), 0);
  Frame();
  EXPECT_FLOAT_EQ(c().GetAxis(8), -1.0f);
  EXPECT_FLOAT_EQ(c().GetAxis(9), 1.0f);
}

TEST_F(MappingTest, KeyboardActions) {
  struct Case {
    // Both lists are initialised in place inside the array, so their backing storage lives as long
    // as the array does. Building a case in a helper function and returning it would leave them
    // dangling.
    std::initializer_list<int> keys;
    std::initializer_list<int> actions;
  };
  const Case cases[] = {
      {{0x1D, 0x2E}, {76}},                                      // Control + C
      {{0x9D, 0x2E}, {76}}, {{0x13}, {82}},                      // R
      {{0x39}, {83, 89}},                                        // Space (89 on its press)
      {{0x01}, {79, 88}},                                        // Escape
      {{0x2C}, {88}},                                            // Z
      {{0x1A}, {85}},       {{0x1B}, {86}}, {{0x1C}, {87, 89}},  // Enter
      {{0x14}, {90}},                                            // T
      {{0x3B}, {95}},                                            // F1
      {{0x11}, {19, 33}},                                        // W
      {{0x4C}, {33}},       {{0x50}, {34}},
  };
  for (const Case& k : cases) {
    // The idle frame makes the keys of the next one fresh presses; without it, actions that fire
    // on the press alone could be missed.
    Keys({});
    Frame();
    Keys(k.keys);
    Frame();
    // Walks the full range, so an action that fires without being listed fails the test just as a
    // missing one does. A new binding within 19 to 96 therefore has to be added to the table.
    for (int action = 19; action <= 96; ++action) {
      bool expected = std::find(k.actions.begin(), k.actions.end(), action) != k.actions.end();
      EXPECT_EQ(c().IsButtonDown(action) != 0, expected)
          << "key " << *k.keys.begin() << " action " << action;
    }
  }
  Keys({0x01});
  // An open modal takes action 88 away from Escape but leaves 79, so the two must not be merged
  // although the same key triggers both.
  world_.modal = true;
  Frame();
  EXPECT_EQ(c().IsButtonDown(88), 0);
  EXPECT_EQ(c().IsButtonDown(79), 1);

  Keys({0x10});  // Q rotates
  Frame();
  EXPECT_FLOAT_EQ(c().GetAxis(10), 1.0f);
  Keys({0xC9});
  Frame();
  EXPECT_FLOAT_EQ(c().GetAxis(10), -1.0f);
  // The key for -1 is still in the snapshot; holding the middle pointer button suppresses key
  // rotation.
  Frame(0.025f, {PController::kPointerMiddle});
  EXPECT_FLOAT_EQ(c().GetAxis(10), 0.0f);
}

TEST_F(MappingTest, PointerActionsAndMenuCursor) {
  Frame(0.025f, {PController::kPointerLeft, PController::kPointerRight, 23});
  for (int action : {77, 78, 80, 81, 84, 89, 94}) {
    EXPECT_EQ(c().IsButtonDown(action), 1) << action;
  }
  Frame(0.025f, {PController::kPointerLeft, PController::kPointerRight, 23});  // held: no presses
  for (int action : {77, 78, 80, 81, 89}) {
    EXPECT_EQ(c().IsButtonDown(action), 0) << action;
  }
  // Action 84 follows the button for as long as it is held, unlike the press actions checked
  // above.
  EXPECT_EQ(c().IsButtonDown(84), 1);

  world_.hasMenuCursor = true;
  world_.menuCursor.state = 1;
  world_.menuCursor.dragging = true;
  world_.hasMenu = true;
  // Releases button 23 so that the next frame sees a new press. Otherwise action 78 would be
  // absent simply because the button was held, and the check of the busy cursor would prove
  // nothing.
  Frame();
  Frame(0.025f, {23});
  EXPECT_EQ(c().IsButtonDown(78), 0);  // the cursor is busy
  world_.menuCursor.dragging = false;
  Frame();
  Frame(0.025f, {23});
  EXPECT_EQ(c().IsButtonDown(78), 1);
}

TEST_F(MappingTest, WheelZoom) {
  // The steps of Frame are written out because the wheel is an axis and Frame can inject buttons
  // alone. A wheel value of 2 becomes -0.5, a factor of -0.25.
  master().Update(0.025f);
  c().SetAxis(PController::kWheel, 2.0f);
  mapping_.Map(&c(), 0.025f);
  EXPECT_FLOAT_EQ(c().GetAxis(11), -0.5f);
}

TEST_F(MappingTest, PadKindWithTheDPadCamera) {
  master().SetInputControls(PControllerMaster::kPad);
  g_CameraDPadSwitch = 1;
  master().Update(0.025f);
  c().SetButton(PController::kLeft, 1);
  c().SetButton(PController::kUp, 1);
  c().SetAxis(PController::kRightX, 0.5f);
  c().SetAxis(PController::kRightY, 0.5f);
  c().SetAxis(PController::kLeftX, 0.4f);
  c().SetAxis(PController::kLeftY, 0.2f);
  mapping_.Map(&c(), 0.025f);
  // Stick and D-pad add up: the right stick gives 0.5 and Left takes away 1. Zoom works alike at a
  // scale of 0.08, giving 0.04 - 0.08 = -0.04. With the switch on, the left stick leaves axes 8
  // and 9 at zero but still reaches axis 12.
  EXPECT_FLOAT_EQ(c().GetAxis(10), 0.5f - 1.0f);
  EXPECT_FLOAT_EQ(c().GetAxis(11), 0.5f * 0.08f - 0.08f);
  EXPECT_FLOAT_EQ(c().GetAxis(8), 0.0f);
  EXPECT_FLOAT_EQ(c().GetAxis(9), 0.0f);
  EXPECT_FLOAT_EQ(c().GetAxis(1), 0.3f);
  EXPECT_FLOAT_EQ(c().GetAxis(12), 0.4f);

  g_CameraDPadSwitch = 0;
  master().Update(0.025f);
  c().SetButton(PController::kLeft, 1);
  c().SetAxis(PController::kLeftX, 0.4f);
  c().SetAxis(PController::kLeftY, 0.2f);
  c().SetAxis(PController::kMotion, 0.7f);
  mapping_.Map(&c(), 0.025f);
  EXPECT_FLOAT_EQ(c().GetAxis(8), 0.4f);
  EXPECT_FLOAT_EQ(c().GetAxis(9), 0.2f);
  master().Update(0.025f);  // sticks at rest: the motion channels
  c().SetAxis(PController::kMotion, 0.7f);
  c().SetAxis(PController::kMotion + 2, -0.3f);
  mapping_.Map(&c(), 0.025f);
  EXPECT_FLOAT_EQ(c().GetAxis(12), 0.7f);
  EXPECT_FLOAT_EQ(c().GetAxis(13), -0.3f);
}

TEST_F(MappingTest, PadButtons) {
  master().SetInputControls(PControllerMaster::kPad);
  world_.acceptButton = PController::kSquare;
  world_.backButton = PController::kTriangle;
  struct Case {
    int button;
    std::initializer_list<int> actions;
  };
  const Case cases[] = {
      {PController::kCross, {19, 77, 80}},
      {PController::kCircle, {81, 82}},
      {PController::kTriangle, {79, 90, 91}},
      {PController::kSquare, {78, 96}},
      {PController::kR1, {83}},
      {PController::kL1, {84, 94}},
      {PController::kSelect, {87, 95}},
      {PController::kStart, {88, 89}},
      {PController::kL2, {96}},
  };
  for (const Case& k : cases) {
    // Lets go of the previous row's button, so that each row starts with a new press and carries
    // nothing over.
    Frame();
    Frame(0.025f, {k.button});
    for (int action = 19; action <= 96; ++action) {
      bool expected = std::find(k.actions.begin(), k.actions.end(), action) != k.actions.end();
      EXPECT_EQ(c().IsButtonDown(action) != 0, expected)
          << "button " << k.button << " action " << action;
    }
  }
}

TEST_F(MappingTest, ConsolePlatformsUseOnlyThePadRules) {
  world_.platform = 2;
  Keys({0x1E, 0x01});
  Frame();
  EXPECT_EQ(c().IsButtonDown(31), 0);
  EXPECT_EQ(c().IsButtonDown(79), 0);
  EXPECT_EQ(c().IsButtonDown(19), 0);
  EXPECT_EQ(c().IsButtonDown(92), 0);  // the common tail: 92 follows action 31, not set here

  // The snapshot still holds both keys, so this frame shows that the level flag turns keyboard
  // rules off even on a platform that otherwise has them.
  world_.platform = 0;
  world_.playingCementLevel = true;
  Frame();
  EXPECT_EQ(c().IsButtonDown(31), 0);
  EXPECT_EQ(c().IsButtonDown(79), 0);
}

class TouchMappingTest : public MappingTest {
 protected:
  void SetUp() override {
    // Has to run first: the base set-up resets the master and selects keyboard and mouse, which
    // would undo the touch settings below.
    MappingTest::SetUp();
    master().SetInputControls(PControllerMaster::kTouch);
    master().SetTouchDigitizer(1);
    world_.gameCursor = POstrelMappingWorld::kCursorHidden;
  }
  PTouchMaster& touch() { return *GetTouchMaster(); }
  void Down(int id, float x, float y) { touch().AddStroke(new PTouchStroke(id, x, y, 0, 0)); }
  // The counter grows with each move, so no two moves carry the same value, and the first one is
  // already past the 0 given when the stroke was added.
  void Move(int id, float x, float y) { touch().MoveStroke(id, x, y, 0, ++ms_); }
  std::uint32_t ms_ = 0;
};

TEST_F(TouchMappingTest, PendingActionAndTap) {
  world_.gameCursor = POstrelMappingWorld::kCursorVisible;
  // A pending action lasts for one frame: mapping it also sets it back to 0, which is why 77 is
  // gone in the following frame.
  mapping_.SetPendingTouchAction(3);
  Frame();
  EXPECT_EQ(c().IsButtonDown(77), 1);
  EXPECT_EQ(c().IsButtonDown(82), 0);
  EXPECT_EQ(mapping_.GetPendingTouchAction(), 0);
  mapping_.SetPendingTouchAction(2);
  world_.hasItemTouchHud = true;
  world_.itemTouchHud.state = 1;
  Frame();
  EXPECT_EQ(c().IsButtonDown(82), 1);
  EXPECT_EQ(c().IsButtonDown(84), 1);
  EXPECT_EQ(c().IsButtonDown(77), 0);

  world_.gameCursor = POstrelMappingWorld::kCursorHidden;
  touch().SetTapState(PTouchMaster::kTapJustEnded);
  Frame();
  EXPECT_EQ(c().IsButtonDown(90), 1);
  EXPECT_EQ(c().IsButtonDown(77), 0);
}

TEST_F(TouchMappingTest, HudDragScrollsWithTheWiderBand) {
  world_.gameCursor = POstrelMappingWorld::kCursorVisible;
  world_.hasItemTouchHud = true;
  world_.itemTouchHud.active = true;
  world_.itemTouchHud.state = 2;
  // The wider band doubles the ramp too, so the strength is (200 - 160) / 50 = 0.8. Under the 100
  // pixel band this position would not scroll at all, and the pointer itself is still at the
  // centre.
  world_.itemTouchHud.dragX = 160.0f;  // band 200: (160 - 150) / 50 of the way in
  world_.itemTouchHud.dragY = 300.0f;
  Frame();
  EXPECT_NEAR(c().GetAxis(8), -0.8f, 1e-5);
  world_.itemTouchHud.state = 4;
  Frame();
  EXPECT_EQ(c().GetAxis(8), 0.0f);
}

TEST_F(TouchMappingTest, PinchDoublesTheZoomAndGlidesOn) {
  world_.cameraZoom = 3.0f;
  Down(1, 100, 300);
  Down(2, 300, 300);  // 200 pixels apart
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  Move(2, 290, 300);  // 5 %: undecided
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  EXPECT_FLOAT_EQ(world_.cameraZoom, 3.0f);
  // Zoom scales with the starting distance over the current one: 3 x 200 / 100 = 6. Measuring from
  // the previous frame's 190 pixels would give 5.7. The velocity is the change over the frame
  // time, (6 - 3) / 0.1 = 30, and feeds the glide after release.
  Move(2, 200, 300);  // 100 pixels apart
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kPinch);
  EXPECT_FLOAT_EQ(world_.cameraZoom, 6.0f);
  EXPECT_NEAR(mapping_.GetZoomVelocity(), 30.0f, 1e-3);
  EXPECT_EQ(mapping_.GetGestureFrames(), 1);

  // Letting go: the gesture state goes and the zoom glides on.
  touch().EndStroke(2);
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  EXPECT_GT(world_.cameraZoom, 6.0f);
  EXPECT_LT(mapping_.GetZoomVelocity(), 30.0f);
  EXPECT_EQ(mapping_.GetGestureFrames(), 0);
}

TEST_F(TouchMappingTest, FingersOnOneSpotDoNotDivideByZero) {
  world_.cameraZoom = 2.0f;
  Down(1, 100, 300);
  Down(2, 300, 300);
  Frame(0.1f);
  Move(2, 200, 300);
  Frame(0.1f);
  ASSERT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kPinch);
  // The distance is now zero, so no ratio exists and the zoom keeps its last value of 4. The frame
  // of zero length below tests the other division, by the frame time.
  Move(2, 100, 300);  // on top of finger 1
  Frame(0.1f);
  EXPECT_FLOAT_EQ(world_.cameraZoom, 4.0f);
  Frame(0.0f);  // and a frame without time
  EXPECT_TRUE(std::isfinite(mapping_.GetZoomVelocity()));
  touch().EndStroke(1);
  touch().EndStroke(2);
  Frame(0.1f);

  // Starting on one spot: neither a pinch nor a twist can be measured.
  float zoom = world_.cameraZoom;
  Down(3, 100, 300);
  Down(4, 100, 300);
  Frame(0.1f);
  Move(4, 200, 300);
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  EXPECT_TRUE(std::isfinite(world_.cameraZoom));
  EXPECT_TRUE(std::isfinite(world_.cameraYaw));
  EXPECT_GE(world_.cameraZoom, zoom);
}

TEST_F(TouchMappingTest, SmallTwistStaysUndecidedLargeTwistTurns) {
  world_.cameraYaw = 1.0f;
  Down(1, 300, 300);
  Down(2, 400, 300);
  Frame(0.1f);
  const float a = 0.05f;
  // Finger 2 moves on a circle of radius 100 around finger 1, so the distance stays constant and
  // no pinch can be detected. The 0.05 radians are too few to decide on a twist, and the yaw is
  // not written at all.
  Move(2, 300 + 100 * std::cos(a), 300 + 100 * std::sin(a));
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  EXPECT_EQ(world_.yawSets, 0);
  const float b = 0.3f;
  Move(2, 300 + 100 * std::cos(b), 300 + 100 * std::sin(b));
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kTwist);
  // The full 0.3 radians since the fingers went down are applied, not just the 0.25 since the last
  // frame, so the part turned while undecided is not lost.
  EXPECT_NEAR(world_.cameraYaw, 1.0f + b, 1e-4);
}

TEST_F(TouchMappingTest, CameraOnlyInAnActionMission) {
  world_.actionMission = false;
  Down(1, 100, 300);
  Down(2, 300, 300);
  Frame(0.1f);
  // Halving the distance would be a clear pinch in an action mission, as the pinch test shows;
  // here the gesture is not even classified.
  Move(2, 200, 300);
  Frame(0.1f);
  EXPECT_EQ(mapping_.GetGestureMode(), POstrelControllerMapping::kUndecided);
  EXPECT_FLOAT_EQ(world_.cameraZoom, 1.0f);
  world_.actionMission = true;
  world_.modal = true;
  Frame(0.1f);
  // Counts writes instead of comparing the zoom, so setting an unchanged value would also fail. A
  // modal blocks the camera even once the mission allows it.
  EXPECT_EQ(world_.zoomSets, 0);
}

}  // namespace
