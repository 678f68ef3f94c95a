/*
 * Feeds simulated keyboard, mouse, pad and finger events to the input hub and checks the records
 * and values it derives from them. In the fixture tests the push and set helpers hand over input,
 * Turn() carries it through the hub, and only then are the getters read. Keys, buttons and fingers
 * stay down across turns until a release is pushed, so each step starts from what the one before
 * left held. Two tests build a CDI of their own, because they need an ini file for the bindings or
 * for the key names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "services/input/HubTestFixture.h"
#include "core/CIniFile.h"
#include "platform/input/FWTouch.h"

namespace {

class CDIKeyboardTest : public HubTest {};

TEST_F(CDIKeyboardTest, FixedKeysMergeIntoTheSecondRecordOnly) {
  PushKey(SDL_SCANCODE_LEFT, true);
  PushKey(SDL_SCANCODE_RIGHT, true);
  PushKey(SDL_SCANCODE_UP, true);
  PushKey(SDL_SCANCODE_RETURN, true);
  Turn();
  // The keyboard array is indexed by scan code, 0xCB for Left and 0xCD for Right, and a key that
  // is down reads 0x80. The global snapshot shows the same state after the turn.
  EXPECT_EQ(hub().GetKeyboard()[0xCB], 0x80);
  EXPECT_EQ(g_KeyboardSnapshot[0xCD], 0x80);
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftX, 1.0f);  // Right is applied after Left
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftY, 1.0f);
  EXPECT_EQ(hub().GetMergedPad().buttons, SPadState::kStart);
  EXPECT_EQ(hub().GetRawPad().buttons, 0u);
  EXPECT_FLOAT_EQ(hub().GetRawPad().leftX, 0.0f);
  EXPECT_EQ(hub().GetRawPad().connected, 0);  // no pad
  EXPECT_EQ(g_PadCount, 0);
  EXPECT_EQ(g_PadPresent, 0);

  // Held keys carry over into the next turn, so these releases are needed before Down, F6 and D
  // can be checked without Up, Right and Return mixed in.
  PushKey(SDL_SCANCODE_LEFT, false);
  PushKey(SDL_SCANCODE_RIGHT, false);
  PushKey(SDL_SCANCODE_UP, false);
  PushKey(SDL_SCANCODE_RETURN, false);
  PushKey(SDL_SCANCODE_DOWN, true);
  PushKey(SDL_SCANCODE_F6, true);
  PushKey(SDL_SCANCODE_D, true);
  Turn();
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftX, 0.0f);
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftY, -1.0f);
  EXPECT_EQ(hub().GetMergedPad().buttons, 0x1401u | SPadState::kB);
}

// The key stays down for three turns. The press edge and the analog press count show up in the
// first turn only, while the analog value stays at 255 for as long as the key is held.
TEST_F(CDIKeyboardTest, EdgesAndAnalogButtonsCountAPressOnce) {
  PushKey(SDL_SCANCODE_S, true);  // the A button
  std::vector<std::uint32_t> pressed;
  std::vector<int> analogPressed;
  for (int frame = 0; frame < 3; ++frame) {
    Turn();
    pressed.push_back(hub().GetMergedPad().pressed);
    analogPressed.push_back(hub().GetMergedPad().analogPressed[0]);
    EXPECT_EQ(hub().GetMergedPad().analog[0], 255);
  }
  EXPECT_EQ(pressed, (std::vector<std::uint32_t>{SPadState::kA, 0, 0}));
  EXPECT_EQ(analogPressed, (std::vector<int>{1, 0, 0}));
  // The release gets a turn of its own, which brings the analog value back to 0, and the push
  // after it then counts as a new press.
  PushKey(SDL_SCANCODE_S, false);
  Turn();
  EXPECT_EQ(hub().GetMergedPad().analog[0], 0);
  PushKey(SDL_SCANCODE_S, true);
  Turn();
  EXPECT_EQ(hub().GetMergedPad().analogPressed[0], 1);
}

TEST_F(CDIKeyboardTest, Bindings) {
  // All bindings 0 (construction): only the fixed keys act.
  for (int i = 0; i < CDI::kControlCount; ++i) {
    EXPECT_EQ(hub().GetControl(i), 0) << i;
  }
  PushKey(SDL_SCANCODE_A, true);
  Turn();
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftX, 0.0f);

  hub().ResetControls();
  EXPECT_EQ(hub().GetControl(CDI::kLeft), 0xCB);
  EXPECT_EQ(hub().GetControl(CDI::kMenu), 0x01);
  EXPECT_EQ(hub().GetControl(CDI::kButtonBack), 11);
  // The A key is still down from the push above, so the new binding acts at the next turn without
  // another key event.
  hub().SetControl(CDI::kLeft, 0x1E);  // A steers left
  Turn();
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftX, -1.0f);
}

TEST(CDIControls, LoadSaveAndReset) {
  CIniFile controls;
  // The four entries cover the cases of loading: two usable codes, one that is too large and one
  // that is negative. The keys not listed, such as bRight, must come through the load unchanged.
  const char text[] = "[Controls]\nbLeft=30\nbJump=300\nbButtonA=-2\nbMenu=16\n";
  controls.LoadText(text, sizeof(text) - 1);
  CDI hub(nullptr, &controls, nullptr);
  hub.ResetControls();
  hub.LoadControls();
  EXPECT_EQ(hub.GetControl(CDI::kLeft), 30);
  EXPECT_EQ(hub.GetControl(CDI::kMenu), 16);
  EXPECT_EQ(hub.GetControl(CDI::kJump), 0x39);  // out of range: the current value stays
  // The -2 from the file does not get through as a binding; the control reads 0 after the load.
  EXPECT_EQ(hub.GetControl(CDI::kButtonA), 0);
  EXPECT_EQ(hub.GetControl(CDI::kRight), 0xCD);  // missing: the current value

  hub.SetControl(CDI::kButtonBack, 42);
  hub.SaveControls();
  EXPECT_EQ(controls.GetInt("Controls", "bButtonBack", -1), 42);
  // 57 is 0x39, the binding kept when 300 was refused, so saving replaces the bad number in the
  // ini data.
  EXPECT_EQ(controls.GetInt("Controls", "bJump", -1), 57);
  char value[16];
  controls.GetString("Controls", "bRight", "", value, sizeof(value));
  EXPECT_STREQ(value, "205");
  // Saving writes an entry for each control, including those the loaded text never had.
  for (int i = 0; i < CDI::kControlCount; ++i) {
    EXPECT_NE(controls.FindKey("Controls", CDI::kControlNames[i]), nullptr)
        << CDI::kControlNames[i];
  }
}

TEST_F(CDIKeyboardTest, HasInputWaitsForTheHoldOff) {
  SPadState state;
  EXPECT_EQ(hub().HasInput(state), 0);
  state.analog[3] = 255;
  EXPECT_EQ(hub().HasInput(state), 1);
  // The state is cleared so that the stick alone has to count as input, with no analog button
  // helping.
  state = SPadState{};
  state.leftY = -1.0f;
  EXPECT_EQ(hub().HasInput(state), 1);
  hub().SetLastAcceptedTick(100);
  hub().SetHoldOffTicks(25);
  // The last accepted tick is 100 and the hold-off 25, so tick 124 is one too early and 125 is the
  // first at which input counts again.
  shell_.SetTicks(124);
  EXPECT_EQ(hub().HasInput(state), 0);
  shell_.SetTicks(125);
  EXPECT_EQ(hub().HasInput(state), 1);
}

TEST_F(CDIKeyboardTest, KeyNamesThroughTheCharacterMap) {
  CIniFile names;
  // The table line maps A to Z, which is why scan code 0x1E, the A key, is named "Z" below.
  const char text[] = "[Map]\nTable=AZ\n";
  names.LoadText(text, sizeof(text) - 1);
  ASSERT_EQ(names.LoadCharacterMap("Map"), 1);
  CDI mapped(window_, nullptr, &names);
  char buffer[32] = "untouched";
  // A code without a key leaves the buffer as it was, so a caller has to fill it beforehand to
  // have something defined to show.
  mapped.GetKeyName(0x54, buffer, sizeof(buffer));  // no key has it
  EXPECT_STREQ(buffer, "untouched");
  mapped.GetKeyName(0x1E, buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "Z");
  // A size of 4 leaves room for three characters and the terminator, so the name is cut to "Spa".
  mapped.GetKeyName(0x39, buffer, 4);
  EXPECT_STREQ(buffer, "Spa");
}

TEST_F(CDIKeyboardTest, Mouse) {
  PushMouseMotion(100, 50, 0, 0);
  PushMouseButton(SDL_BUTTON_LEFT, true, 100, 50);
  PushMouseButton(SDL_BUTTON_MIDDLE, true, 100, 50);
  PushWheel(2.0f);
  Turn();
  EXPECT_EQ(hub().GetMouseX(), 100);
  EXPECT_EQ(hub().GetMouseY(), 50);
  // The event carried a relative movement of 0, so this 100 comes from the change in position, not
  // from the event's own delta.
  EXPECT_EQ(hub().GetMouseDX(), 100);
  EXPECT_TRUE(hub().IsMouseLeftDown());
  EXPECT_TRUE(hub().IsMouseMiddleDown());
  EXPECT_FALSE(hub().IsMouseRightDown());
  EXPECT_FLOAT_EQ(hub().GetWheel(), 2.0f);
  PushMouseMotion(90, 58, -10, 8);
  PushMouseButton(SDL_BUTTON_LEFT, false, 90, 58);
  Turn();
  EXPECT_EQ(hub().GetMouseDX(), -10);
  EXPECT_EQ(hub().GetMouseDY(), 8);
  EXPECT_FLOAT_EQ(hub().GetMouseMoveY(), 8.0f);
  EXPECT_FALSE(hub().IsMouseLeftDown());
  // The wheel value covers one turn only and falls back to 0 when no new wheel event arrives.
  EXPECT_FLOAT_EQ(hub().GetWheel(), 0.0f);
}

class CDIPadTest : public HubTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the flag is already set when the
  // set-up runs.
  CDIPadTest() { withPad_ = true; }
};

TEST_F(CDIPadTest, PadRecordFromThePad) {
  EXPECT_EQ(hub().GetRawPad().connected, 1);
  EXPECT_EQ(g_PadCount, 1);
  EXPECT_EQ(g_PadPresent, 1);
  const struct {
    SDL_GameControllerButton button;
    std::uint32_t bit;
  } buttons[] = {
      {SDL_CONTROLLER_BUTTON_START, SPadState::kStart},
      {SDL_CONTROLLER_BUTTON_BACK, SPadState::kBack},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SPadState::kDPadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SPadState::kDPadRight},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, SPadState::kDPadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SPadState::kDPadDown},
      {SDL_CONTROLLER_BUTTON_X, SPadState::kX},
      {SDL_CONTROLLER_BUTTON_B, SPadState::kB},
      {SDL_CONTROLLER_BUTTON_Y, SPadState::kY},
      {SDL_CONTROLLER_BUTTON_A, SPadState::kA},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SPadState::kLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SPadState::kRightShoulder},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, SPadState::kLeftThumb},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, SPadState::kRightThumb},
  };
  for (const auto& b : buttons) {
    SetPadButton(b.button, true);
    Turn();
    EXPECT_EQ(hub().GetRawPad().buttons, b.bit) << b.button;
    EXPECT_EQ(hub().GetMergedPad().pressed, b.bit) << b.button;
    // No turn follows the release here. It is taken in together with the next button's press, and
    // the exact comparison above then shows that the old bit has gone.
    SetPadButton(b.button, false);
  }
  SetPadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);
  Turn();
  EXPECT_EQ(hub().GetRawPad().buttons, SPadState::kLeftTrigger);
  EXPECT_EQ(hub().GetMergedPad().analog[4], 255);
  SetPadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1.0f);

  // Sticks: the dead zone, and y positive upwards in the record.
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.2f);
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
  SetPadAxis(SDL_CONTROLLER_AXIS_RIGHTX, -0.6f);
  SetPadAxis(SDL_CONTROLLER_AXIS_RIGHTY, -0.5f);
  Turn();
  EXPECT_FLOAT_EQ(hub().GetRawPad().leftX, 0.0f);
  EXPECT_NEAR(hub().GetRawPad().leftY, -1.0f, 1e-4);
  // Outside the dead zone the value is not rescaled: -0.6 comes out as -0.6.
  EXPECT_NEAR(hub().GetRawPad().rightX, -0.6f, 1e-3);
  EXPECT_NEAR(hub().GetRawPad().rightY, 0.5f, 1e-3);
  for (float m : hub().GetRawPad().motion) {
    EXPECT_FLOAT_EQ(m, 0.0f);
  }
}

// The Right key alone would give leftX 1.0. The pad's left direction is applied later and
// overwrites it with -1.0, in the merged record only.
TEST_F(CDIPadTest, DPadRulesRunAfterTheKeys) {
  SetPadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  PushKey(SDL_SCANCODE_RIGHT, true);
  Turn();
  EXPECT_FLOAT_EQ(hub().GetMergedPad().leftX, -1.0f);
  EXPECT_FLOAT_EQ(hub().GetRawPad().leftX, 0.0f);
}

// Gestures of two fingers on a window that is not registered for touch.
TEST_F(CDIKeyboardTest, GesturesBecomeDecayingValues) {
  PushFinger(SDL_FINGERDOWN, 1, 100, 100);
  PushFinger(SDL_FINGERDOWN, 2, 200, 100);
  Turn();
  ASSERT_EQ(gestureAnswers_, (std::vector<std::intptr_t>{-1}));  // the begin goes on

  // Spreading to 150 and 200 pixels: a zoom of (0 + 150/100) and then + 200/150.
  PushFinger(SDL_FINGERMOTION, 2, 250, 100);
  PushFinger(SDL_FINGERMOTION, 2, 300, 100);
  Turn();
  EXPECT_EQ(hub().GetActiveGesture(), 3);
  // The decay already applies in the turn that receives the messages: 1.5 + 1.3333 = 2.8333, times
  // 0.9 gives 2.55. The next turn, without messages, brings it to 2.295.
  EXPECT_NEAR(hub().GetZoom(), (1.5f + 200.0f / 150.0f) * 0.9f, 1e-4);
  float zoom = hub().GetZoom();
  Turn();
  EXPECT_NEAR(hub().GetZoom(), zoom * 0.9f, 1e-6);
  PushFinger(SDL_FINGERUP, 2, 300, 100);
  Turn();
  EXPECT_EQ(hub().GetActiveGesture(), 0);
  EXPECT_EQ(gestureAnswers_.back(), -1);  // the end goes on

  // Moving together: two pan messages in one turn leave only the last movement.
  PushFinger(SDL_FINGERDOWN, 3, 200, 100);
  PushFinger(SDL_FINGERMOTION, 1, 102, 100);
  PushFinger(SDL_FINGERMOTION, 3, 202, 100);
  PushFinger(SDL_FINGERMOTION, 1, 104, 100);  // the pan starts: centre 150 -> 153
  PushFinger(SDL_FINGERMOTION, 3, 210, 100);  // centre 157
  Turn();
  // The centre moves from 153 to 157, so the last message is worth 4 / 32 = 0.125, and one decay
  // makes it 0.1125. The earlier move from 150 to 153 is replaced, not added.
  EXPECT_NEAR(hub().GetPanX(), 4.0f / 32.0f * 0.9f, 1e-5);
  EXPECT_FLOAT_EQ(hub().GetPanY(), 0.0f);
  Turn();
  EXPECT_NEAR(hub().GetPanX(), 4.0f / 32.0f * 0.81f, 1e-5);
  PushFinger(SDL_FINGERUP, 1, 104, 100);
  PushFinger(SDL_FINGERUP, 3, 210, 100);
  Turn();

  // A quarter turn (the hub asked for every gesture when the first one came).
  PushFinger(SDL_FINGERDOWN, 1, 100, 100);
  PushFinger(SDL_FINGERDOWN, 2, 300, 100);
  // Finger 2 goes from the right of finger 1 to below it, staying 200 pixels away, so the angle
  // changes by a quarter turn while the spacing does not.
  PushFinger(SDL_FINGERMOTION, 2, 100, 300);
  Turn();
  EXPECT_NEAR(hub().GetRotation(), 3.14159265f / 2.0f * 0.9f, 2e-3);
  PushFinger(SDL_FINGERUP, 2, 100, 300);
  PushFinger(SDL_FINGERUP, 1, 100, 100);
  Turn();

  // Both fingers land and lift within one turn and never move, which is what makes this a tap and
  // not a zoom or a pan.
  PushFinger(SDL_FINGERDOWN, 3, 100, 100);
  PushFinger(SDL_FINGERDOWN, 4, 120, 100);
  PushFinger(SDL_FINGERUP, 3, 100, 100);
  PushFinger(SDL_FINGERUP, 4, 120, 100);
  Turn();
  EXPECT_EQ(hub().GetTouchCount(), 2);  // a two-finger tap
}

// A window registered for touch: contacts become strokes of the touch master.
TEST_F(CDIKeyboardTest, TouchContactsBecomeStrokes) {
  // The function is looked up by name and cast to its type. Once the window is registered, the
  // contacts pushed below arrive as strokes.
  auto registerWindow =
      reinterpret_cast<FWRegisterTouchWindowFn>(FWTouchGetProcAddress("RegisterTouchWindow"));
  registerWindow(window_, 0);
  PushFinger(SDL_FINGERDOWN, 1, 100.5f, 40.25f);
  PushFinger(SDL_FINGERDOWN, 2, 300, 200);
  Turn();
  PTouchMaster* touch = GetTouchMaster();
  ASSERT_EQ(touch->GetStrokeCount(), 2);
  EXPECT_EQ(hub().GetTouchCount(), 2);
  PTouchStroke* first = touch->GetOwnStroke(0);
  EXPECT_NEAR(first->GetLastPoint().x, 100.5f, 0.01f);
  EXPECT_NEAR(first->GetLastPoint().y, 40.25f, 0.01f);
  PushFinger(SDL_FINGERMOTION, 1, 110, 40);
  Turn();
  EXPECT_NEAR(first->GetLastPoint().x, 110.0f, 0.01f);
  EXPECT_EQ(touch->GetOwnStroke(1)->GetPoints().GetCount(), 2);  // the held contact reports too

  PushFinger(SDL_FINGERUP, 1, 110, 40);
  Turn();
  // Only the lifted finger's stroke goes; the one that is left belongs to finger 2, which is still
  // down.
  EXPECT_EQ(touch->GetStrokeCount(), 1);

  LockTouchInput();
  PushFinger(SDL_FINGERDOWN, 5, 10, 10);
  Turn();
  EXPECT_EQ(touch->GetStrokeCount(), 1);  // dropped while locked
  // The lock is taken through a free function and not through this test's hub, so it is released
  // here rather than left set for whatever runs next.
  UnlockTouchInput();
}

}  // namespace
