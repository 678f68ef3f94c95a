/*
 * Tests the controller master and its controller at three levels: the master fed straight from the
 * keyboard snapshot, a lone controller's layout tables, and the whole stack driven by SDL events.
 * The first level writes the snapshot and calls Update itself; the last pushes events and lets
 * Frame carry them through the kit, the hub and the master. Press and release edges last a single
 * update, so the number of frames between an action and its check matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "services/input/HubTestFixture.h"
#include "services/input/PControllerMapping.h"
#include "core/PString.h"

namespace {

// The controller master without a hub: keys come from the keyboard snapshot.
class PControllerMasterTest : public ::testing::Test {
 protected:
  // The master and the snapshot both outlive a test. A byte left at 0x80 would show up as a fresh
  // key press in the next test's first Update.
  void SetUp() override {
    master().Reset();
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
  }
  void TearDown() override {
    master().Reset();
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
  }
  static PControllerMaster& master() { return *GetControllerMaster(); }
};

// The same edges whether or not the key events' SetKey ran before each frame's Update, as the
// key-down and key-up callbacks do.
TEST_F(PControllerMasterTest, KeyEdgesOverFourFrames) {
  // A snapshot byte of 0x80 means held. Three held frames and one up give one press edge, two
  // frames of plain holding and one release edge.
  const int held[] = {0x80, 0x80, 0x80, 0x00};
  struct Seen {
    int down, pressed, released;
  };
  for (bool events : {false, true}) {
    master().Reset();
    std::vector<Seen> seen;
    int last = 0;
    for (int value : held) {
      // SetKey runs on changes alone: with these values before frame 0, with 1, and before frame
      // 3, with 0. The edge must not be lost or counted twice when Update then finds the same
      // state in the snapshot.
      if (events && value != last) {
        master().SetKey(0x1E, value != 0 ? 1 : 0);
      }
      last = value;
      g_KeyboardSnapshot[0x1E] = static_cast<std::uint8_t>(value);
      master().Update(0.1f);
      seen.push_back(
          {master().IsKeyDown(0x1E), master().WasKeyPressed(0x1E), master().WasKeyReleased(0x1E)});
    }
    const int expected[4][3] = {{1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int f = 0; f < 4; ++f) {
      EXPECT_EQ(seen[size_t(f)].down, expected[f][0]) << f << " events " << events;
      EXPECT_EQ(seen[size_t(f)].pressed, expected[f][1]) << f << " events " << events;
      EXPECT_EQ(seen[size_t(f)].released, expected[f][2]) << f << " events " << events;
    }
  }
  // Key codes run from 0 to 255; -1 and 256 are the first ones outside and read as up.
  EXPECT_EQ(master().IsKeyDown(-1), 0);
  EXPECT_EQ(master().IsKeyDown(256), 0);
  master().SetKey(300, 1);  // ignored
}

TEST_F(PControllerMasterTest, DumpsAndAnyInput) {
  EXPECT_EQ(master().AnyInput(), 0);
  // 0x39 is 57 in decimal, the code the dump prints.
  g_KeyboardSnapshot[0x39] = 0x80;
  master().Update(0.1f);
  EXPECT_EQ(master().AnyInput(), 1);
  PString keys;
  master().DumpKeys(keys);
  EXPECT_STREQ(keys.c_str(), "keyboard: code:57 active:1 pressed:1 released:0\n");
  g_KeyboardSnapshot[0x39] = 0;
  master().Update(0.1f);
  // Emptied so that the comparison holds for this dump alone, even if DumpKeys appends.
  keys = "";
  master().DumpKeys(keys);
  EXPECT_STREQ(keys.c_str(), "keyboard: code:57 active:0 pressed:0 released:1\n");
  // The released key was still listed after the update that saw it go up. One more update ends
  // that edge, and the master reports no input.
  master().Update(0.1f);
  EXPECT_EQ(master().AnyInput(), 0);

  PController& c = *master().GetController(0);
  EXPECT_EQ(master().GetController(1), nullptr);
  EXPECT_EQ(master().GetActiveController(), &c);
  // Three buttons are set but the dump has two lines: one with a name and one with an empty name,
  // which is also what GetButtonName gives for 19.
  c.SetButton(16, 1);
  c.SetButton(19, 1);
  c.SetButton(40, 1);
  PString buttons;
  c.DumpButtons(buttons);
  EXPECT_STREQ(buttons.c_str(),
               "controller: active:1 pressed:1 released:0  name:ScreenPointerL\n"
               "controller: active:1 pressed:1 released:0  name:\n");
  EXPECT_EQ(c.AnyInput(), 1);
  c.SetButton(16, 0);
  c.SetButton(19, 0);
  c.SetButton(40, 0);
  c.SetAxis(PController::kRightY, 0.5f);
  EXPECT_EQ(master().AnyInput(), 1);
  // The reset has to clear axes as well as buttons: right Y goes from 0.5 back to 0.
  master().ResetController();
  EXPECT_EQ(master().AnyInput(), 0);
  EXPECT_EQ(c.GetAxis(PController::kRightY), 0.0f);
  // Indexes that match no axis or button read as neutral.
  EXPECT_EQ(c.GetAxis(77), 0.0f);
  EXPECT_EQ(c.IsButtonDown(200), 0);
}

// A row is a layout, a column is a bit of the pad's state, and the value is the button that bit
// drives, with -1 for none. Several bits may share a button: in layout 0 bits 1 and 11 both drive
// button 1. One controller takes all the layouts in turn, so applying one must overwrite the whole
// table, or entries of the layout before would show through.
TEST(PControllerLayouts, Table) {
  PController c;
  const int expected[8][16] = {
      {0, 1, 2, 3, 4, 5, 9, 6, 8, 7, 10, 1, 12, 0, 14, 15},
      {1, 0, -1, -1, -1, -1, 6, 8, 7, 9, 10, 11, 12, 13, -1, -1},
      {9, 7, 6, 8, 10, 11, 12, 13, 1, 0, 14, 15, 4, 5, 2, 3},
      {0, 1, -1, -1, -1, -1, 6, 7, 8, 9, 10, 11, 12, 13, -1, -1},
      {0, 1, 2, 3, 4, 5, 9, 8, 6, 7, 10, 11, 12, 13, 14, 15},
      {9, 6, 7, 8, 10, 11, 12, -1, 0, -1, -1, 14, 15, -1, -1, -1},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
  };
  for (int layout = 0; layout < 8; ++layout) {
    c.ApplyLayout(layout);
    for (int bit = 0; bit < 16; ++bit) {
      EXPECT_EQ(c.GetLayoutEntry(bit), expected[layout][bit]) << layout << " " << bit;
    }
  }
  // The loop ended on 7, so the identity table of layout 6 must be gone: bit 6 no longer drives
  // button 6.
  EXPECT_EQ(c.GetLayoutEntry(6), -1);  // layout 7 is no layout
  c.ApplyLayout(0);
  EXPECT_EQ(c.GetLayoutEntry(6), 9);  // X drives "Cross/A" without a pad device
  EXPECT_STREQ(PController::GetButtonName(9), "Cross/A");
  EXPECT_STREQ(PController::GetButtonName(19), "");
}

// The flag is set in the constructor because HubTest::SetUp reads it before it starts the kit;
// setting it after that call would attach no pad. Init comes last, once the pad, the kit and the
// hub exist.
class PControllerPadTest : public HubTest {
 protected:
  PControllerPadTest() { withPad_ = true; }
  void SetUp() override {
    HubTest::SetUp();
    master().Init();
  }
};

TEST_F(PControllerPadTest, PadDeviceGetsLayoutSixAndSticksScale) {
  master().SetLayout(0);  // asked for 0: the pad device gets 6
  EXPECT_EQ(controller().GetLayoutEntry(6), 6);
  SetPadButton(SDL_CONTROLLER_BUTTON_X, true);
  SetPadButton(SDL_CONTROLLER_BUTTON_A, true);
  SetPadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f);
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTY, -0.5f);
  Frame();
  EXPECT_EQ(controller().IsButtonDown(PController::kSquare), 1);
  EXPECT_EQ(controller().IsButtonDown(PController::kCross), 1);
  EXPECT_EQ(controller().IsButtonDown(PController::kR1), 1);
  EXPECT_EQ(controller().WasButtonPressed(PController::kSquare), 1);
  EXPECT_EQ(controller().IsButtonDown(PController::kCircle), 0);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), 1.0f);       // 0.9 x 1.25, clamped
  // -0.5 x 1.25 is -0.625. SDL holds an axis as a 16-bit integer, so -0.5 does not come through
  // exactly and the check needs a tolerance; the clamped axis above does not.
  EXPECT_NEAR(controller().GetAxis(PController::kLeftY), -0.625f, 1e-3);  // up is negative
  Frame();
  EXPECT_EQ(controller().WasButtonPressed(PController::kSquare), 0);
  SetPadButton(SDL_CONTROLLER_BUTTON_X, false);
  Frame();
  EXPECT_EQ(controller().WasButtonReleased(PController::kSquare), 1);

  // The keys the hub merges never reach the controller.
  PushKey(SDL_SCANCODE_RETURN, true);
  Frame();
  EXPECT_EQ(controller().IsButtonDown(PController::kStart), 0);
  EXPECT_EQ(master().IsKeyDown(0x1C), 1);
}

// Strengths of running vibrations add up to at most 255: 200 and 100 make 300, held at 255. The
// first motor gets that strength times 257, which spreads 0 to 255 over 0 to 65535. The second
// motor is either off or at 0xFFFF: it goes on with the vibration of kind 1, whatever its
// strength.
TEST_F(PControllerPadTest, VibrationsCombineAndExpire) {
  controller().Vibrate(0, 200, 0.5f);
  ASSERT_EQ(rumbles_.size(), 1u);
  EXPECT_EQ(rumbles_.back(), (std::pair<Uint16, Uint16>{200 * 257, 0}));
  controller().Vibrate(1, 100, 2.0f);
  EXPECT_EQ(controller().GetVibrationStrength(), 255);
  EXPECT_EQ(controller().GetVibrationOn(), 1);
  ASSERT_EQ(rumbles_.size(), 2u);
  EXPECT_EQ(rumbles_.back(), (std::pair<Uint16, Uint16>{255 * 257, 0xFFFF}));
  // Two of the 32 slots are taken. The count is back at 32 further down, so expired vibrations
  // give their slots back.
  EXPECT_EQ(controller().GetFreeVibrationCount(), 30);

  // After 0.3 s both still run. At 0.6 s the first, of 0.5 s, is over, and the second has 1.4 s of
  // its 2 s left, which the frame of 2 s further down uses up.
  Frame(0.3f);
  EXPECT_EQ(rumbles_.size(), 2u);  // unchanged: nothing handed over
  Frame(0.3f);                     // the first one expires
  EXPECT_EQ(controller().GetVibrationStrength(), 100);
  ASSERT_EQ(rumbles_.size(), 3u);
  EXPECT_EQ(rumbles_.back(), (std::pair<Uint16, Uint16>{100 * 257, 0xFFFF}));
  EXPECT_EQ(controller().GetActiveVibrationCount(), 1);
  Frame(2.0f);
  EXPECT_EQ(controller().GetVibrationStrength(), 0);
  EXPECT_EQ(controller().GetVibrationOn(), 0);
  EXPECT_EQ(rumbles_.back(), (std::pair<Uint16, Uint16>{0, 0}));
  EXPECT_EQ(controller().GetFreeVibrationCount(), 32);

  // The switch is a global, so it must be back at 1 for the rest of this test and for later ones.
  g_VibrationSwitch = 0;
  controller().Vibrate(0, 50, 1.0f);
  EXPECT_EQ(controller().GetActiveVibrationCount(), 0);
  g_VibrationSwitch = 1;

  // A disabled controller neither reads the pad nor ages its vibrations.
  controller().Vibrate(0, 10, 0.1f);
  controller().SetEnabled(0);
  SetPadButton(SDL_CONTROLLER_BUTTON_A, true);
  // A full second would end a vibration of 0.1 s ten times over, so finding it still active shows
  // that its time stood still.
  Frame(1.0f);
  EXPECT_EQ(controller().GetActiveVibrationCount(), 1);
  EXPECT_EQ(controller().IsButtonDown(PController::kCross), 0);
}

class PControllerInputTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    master().Init();
  }
};

// Runs without a pad, so the mouse, the wheel and typed text are the sources here. The view is 640
// pixels wide, which makes x = 320 a normalized 0.5.
TEST_F(PControllerInputTest, MousePointerAndTypedText) {
  PushMouseMotion(320, 100, 0, 0);
  PushMouseButton(SDL_BUTTON_RIGHT, true, 320, 100);
  PushWheel(-1.0f);
  PushText("a\xC3\xA9");  // e acute: one byte in the code page
  Frame();
  EXPECT_EQ(controller().IsButtonDown(PController::kPointerRight), 1);
  EXPECT_FLOAT_EQ(controller().GetPointerPosition()[0], 320.0f);
  EXPECT_EQ(controller().HasPointerMoved(), 1);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kWheel), -1.0f);
  EXPECT_STREQ(master().GetTypedText().c_str(), "a\xE9");
  float nx = 0, ny = 0;
  controller().GetPointerPositionNormalized(&nx, &ny);
  EXPECT_FLOAT_EQ(nx, 0.5f);
  // Nothing is pushed before this frame: the moved flag and the typed text last one frame, while
  // the pointer keeps its position.
  Frame();
  EXPECT_EQ(controller().HasPointerMoved(), 0);
  EXPECT_EQ(controller().IsPointerInside(), 1);
  EXPECT_STREQ(master().GetTypedText().c_str(), "");
  PushMouseMotion(700, 100, 0, 0);
  Frame();
  Frame();
  EXPECT_EQ(controller().IsPointerInside(), 0);  // outside the 640 pixels of the view
}

TEST_F(PControllerInputTest, PointerStandsInForTouch) {
  // With a clock that stands still, press and release fall on the same instant, so the stroke
  // counts as a tap however slowly the test runs.
  inputtest::ManualClock clock;
  master().SetInputControls(PControllerMaster::kTouch);
  PushMouseButton(SDL_BUTTON_LEFT, true, 50, 60);
  Frame();
  PTouchMaster* touch = GetTouchMaster();
  PTouchStroke* stroke = touch->FindStroke(PControllerMaster::kPointerStrokeId);
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(touch->GetOwnStrokeCount(), 1);
  Frame();  // no movement: still one point
  EXPECT_EQ(stroke->GetPoints().GetCount(), 1);
  // The master drops the stroke on release, so the stroke pointer taken above is not used from
  // here on.
  PushMouseButton(SDL_BUTTON_LEFT, false, 50, 60);
  Frame();
  EXPECT_EQ(touch->FindStroke(PControllerMaster::kPointerStrokeId), nullptr);
  EXPECT_EQ(touch->GetTapState(), PTouchMaster::kTapJustEnded);

  // With a touch screen the pointer is only a pointer.
  master().SetTouchDigitizer(1);
  PushMouseButton(SDL_BUTTON_LEFT, true, 50, 60);
  Frame();
  EXPECT_EQ(touch->GetStrokeCount(), 0);
}

TEST_F(PControllerInputTest, MappingsRunInOrderWhileConnected) {
  // Writes one more than the state of the button before its own, which makes the order visible.
  // The first sets button 30 to 0 + 1 = 1, the second then sets 31 to 1 + 1 = 2; run the other way
  // round, 31 would get 1.
  struct Writer : PControllerMapping {
    explicit Writer(int button) : button(button) {}
    void Map(PController* c, float) override {
      c->SetButton(button, c->IsButtonDown(button - 1) + 1);
    }
    int button;
  } first(30), second(31);
  controller().AddMapping(&first);
  controller().AddMapping(&second);
  Frame();
  EXPECT_EQ(controller().GetButton(30)->current, 1);
  EXPECT_EQ(controller().GetButton(31)->current, 2);  // saw the first one's action
  controller().SetConnected(0);
  master().Update(0.1f);
  // Cleared a second time because Update may have set the flag again, and UpdateMappings must find
  // it off. Update has dropped the value of button 30, so a mapping that still ran would show as
  // 1.
  controller().SetConnected(0);
  master().UpdateMappings(0.1f);
  EXPECT_EQ(controller().GetButton(30)->current, 0);  // no mapping runs while disconnected
}

}  // namespace
