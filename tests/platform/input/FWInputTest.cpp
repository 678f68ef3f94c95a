/*
 * Drives the input kit with synthetic SDL events and a virtual pad, and checks what its devices
 * report. Events pushed by a test stay pending until FWInputUpdate, which runs one turn: it
 * applies them to the key table, the raw channels and the callbacks. A press and release of one
 * key or button within a turn are split over two turns, so a short tap is still seen. Filters turn
 * raw channel values into scaled ones when a device updates. The fixtures start SDL before the kit
 * and stop them in reverse order.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/FWInput.h"
#include "platform/input/FWInputDevice.h"
#include "platform/input/FWInputDeviceDIPad.h"
#include "platform/input/FWInputDeviceKeyboard.h"
#include "platform/input/FWInputDeviceMouse.h"
#include "platform/input/SdlInputFixture.h"

namespace {

// A device whose raw values come straight from the test. Read does nothing, so Update has just the
// filters left to run over the values given to Set.
class FixedDevice : public FWInputDevice {
 public:
  FixedDevice() : FWInputDevice(kPad) {}
  void Set(int channel, float raw) { SetRaw(channel, raw); }

 protected:
  void Read() override {}
};

TEST(FWInputDevice, FiltersScaleBiasAndDeadZone) {
  FixedDevice device;
  // A filter yields raw / scale * gain + bias, and a result smaller in magnitude than deadZone
  // becomes 0. For the biased one, raw 5 gives 5 / 10 * -2 + 1 = 0.
  FWInputFilter stick{.channel = 0, .scale = 255.0f, .deadZone = 0.25f};
  FWInputFilter motion{.channel = 6, .gain = 4.44f, .scale = 1023.0f, .deadZone = 0.015f};
  FWInputFilter button{.channel = 47, .scale = 1023.0f};
  FWInputFilter biased{.channel = 2, .bias = 1.0f, .gain = -2.0f, .scale = 10.0f};
  ASSERT_TRUE(device.BindFilter(&stick));
  ASSERT_TRUE(device.BindFilter(&motion));
  ASSERT_TRUE(device.BindFilter(&button));
  ASSERT_TRUE(device.BindFilter(&biased));
  // Binding a filter that is already bound is refused, and so is a channel one past the last.
  EXPECT_FALSE(device.BindFilter(&stick));
  FWInputFilter outside{.channel = FWInputDevice::kChannelCount};
  EXPECT_FALSE(device.BindFilter(&outside));

  struct Case {
    float stickRaw, motionRaw, buttonRaw, biasedRaw;
    float stick, motion, biasedValue;
    bool down;
  };
  // The dead zone is applied after the gain: -10 / 1023 is about -0.0098, inside 0.015, yet with
  // the gain it becomes -0.0434 and passes. Values that pass are not rescaled, so 0.5 stays 0.5. A
  // button at 511 of 1023, just under half, is still up.
  const Case cases[] = {
      {127.5f, 1023.0f, 1023.0f, 5.0f, 0.5f, 4.44f, 0.0f, true},
      {-255.0f, 2.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, false},  // 4.44 x 2 / 1023 below 0.015
      {63.0f, -10.0f, 511.0f, 10.0f, 0.0f, -0.0434018f, -1.0f, false},  // 63/255 below 0.25
  };
  for (const Case& c : cases) {
    device.Set(0, c.stickRaw);
    device.Set(6, c.motionRaw);
    device.Set(47, c.buttonRaw);
    device.Set(2, c.biasedRaw);
    device.Update();
    EXPECT_FLOAT_EQ(stick.value, c.stick);
    EXPECT_NEAR(motion.value, c.motion, 1e-5);
    EXPECT_FLOAT_EQ(biased.value, c.biasedValue);
    EXPECT_EQ(button.down, c.down);
    EXPECT_FALSE(stick.down);  // axes have no down flag
  }
  device.UnbindFilter(&stick);
  device.Set(0, 255.0f);
  device.Update();
  // The last case left the value at 0. A filter still bound would now read 255 / 255 = 1.
  EXPECT_FLOAT_EQ(stick.value, 0.0f);
  EXPECT_EQ(device.GetFilterCount(), 3);
}

// Runs the kit with a mouse and a keyboard but no pad. The casts in the accessors rely on
// FWInputFindDevice returning a device of the type asked for.
class FWInputKitTest : public SdlInputTest {
 protected:
  void SetUp() override {
    SdlInputTest::SetUp();
    ASSERT_TRUE(FWInputInit());
  }
  void TearDown() override {
    // The callbacks hold a pointer to a log that lives in the test body and is already destroyed
    // here, so they are removed before the kit shuts down.
    FWInputSetKeyCallbacks(nullptr, nullptr, nullptr);
    FWInputShutdown();
    SdlInputTest::TearDown();
  }
  static FWInputDeviceKeyboard* Keyboard() {
    return static_cast<FWInputDeviceKeyboard*>(FWInputFindDevice(FWInputDevice::kKeyboard));
  }
  static FWInputDeviceMouse* Mouse() {
    return static_cast<FWInputDeviceMouse*>(FWInputFindDevice(FWInputDevice::kMouse));
  }
};

// Receives scan codes in the order the callbacks deliver them. It is passed as the user pointer
// because the lambdas must be free of captures to convert to plain function pointers.
struct KeyLog {
  std::vector<int> downs, ups;
};

TEST_F(FWInputKitTest, KeyEventsFillTheTableByScanCode) {
  ASSERT_EQ(FWInputGetDeviceCount(), 2);  // no pad attached
  EXPECT_EQ(FWInputGetDevice(0)->GetType(), FWInputDevice::kMouse);
  EXPECT_EQ(FWInputGetDevice(1)->GetType(), FWInputDevice::kKeyboard);
  EXPECT_EQ(FWInputFindDevice(FWInputDevice::kPad), nullptr);

  KeyLog log;
  FWInputSetKeyCallbacks(
      [](int code, void* user) { static_cast<KeyLog*>(user)->downs.push_back(code); },
      [](int code, void* user) { static_cast<KeyLog*>(user)->ups.push_back(code); }, &log);
  PushKey(SDL_SCANCODE_A, true);
  PushKey(SDL_SCANCODE_RIGHT, true);
  PushKey(SDL_SCANCODE_KP_HEXADECIMAL, true);     // no scan code: no table entry, no callback
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x1E], 0);  // nothing before the turn's update
  FWInputUpdate();
  // The table is indexed by scan code, and an entry is 0x80 while its key is down and 0 otherwise.
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x1E], 0x80);
  EXPECT_EQ(Keyboard()->GetKeyTable()[0xCD], 0x80);
  EXPECT_EQ(log.downs, (std::vector<int>{0x1E, 0xCD}));

  // A tap within one turn is down for that turn; its release and what follows it come with
  // the next turn, in order.
  PushKey(SDL_SCANCODE_RIGHT, false);
  PushKey(SDL_SCANCODE_SPACE, true);
  PushKey(SDL_SCANCODE_SPACE, false);
  // B is a different key, but it was pressed after the deferred release of Space. Letting it
  // through now would report the two out of order, so it waits as well.
  PushKey(SDL_SCANCODE_B, true);
  FWInputUpdate();
  EXPECT_EQ(Keyboard()->GetKeyTable()[0xCD], 0);
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x39], 0x80);
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x30], 0);
  EXPECT_EQ(log.ups, (std::vector<int>{0xCD}));
  FWInputUpdate();
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x39], 0);
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x30], 0x80);
  // A had no further events since the first turn. Its entry stays set until a release or
  // ClearKeyTable.
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x1E], 0x80);
  EXPECT_EQ(log.ups, (std::vector<int>{0xCD, 0x39}));

  Keyboard()->ClearKeyTable();
  EXPECT_EQ(Keyboard()->GetKeyTable()[0x1E], 0);
}

TEST_F(FWInputKitTest, TypedTextAndKeyNames) {
  // The text is "h" and an e with an acute accent in UTF-8. Backspace and Return produce no text
  // event, so the keyboard adds them as bytes 0x08 and 0x0D, in order with the typed characters.
  PushText("h\xC3\xA9");
  PushKey(SDL_SCANCODE_BACKSPACE, true);
  PushKey(SDL_SCANCODE_RETURN, true);
  PushKey(SDL_SCANCODE_A, true);  // its character comes as text, not from the key
  FWInputUpdate();
  EXPECT_EQ(Keyboard()->TakeTypedText(), "h\xC3\xA9\x08\x0D");
  // Taking the text empties the buffer.
  EXPECT_EQ(Keyboard()->TakeTypedText(), "");

  char name[32] = "untouched";
  // A code without a key fails and leaves the caller's buffer as it was.
  EXPECT_FALSE(Keyboard()->GetKeyName(0x54, name, sizeof(name)));
  EXPECT_STREQ(name, "untouched");
  ASSERT_TRUE(Keyboard()->GetKeyName(0x1E, name, sizeof(name)));
  EXPECT_STREQ(name, "A");
  // Four bytes hold three characters and the terminator, so "Space" is cut to "Spa" and the call
  // still succeeds.
  char small[4];
  ASSERT_TRUE(Keyboard()->GetKeyName(0x39, small, sizeof(small)));
  EXPECT_STREQ(small, "Spa");
}

TEST_F(FWInputKitTest, MouseChannels) {
  FWInputDeviceMouse* mouse = Mouse();
  PushMouseMotion(100, 50, 4, -2);
  PushMouseMotion(110, 45, 10, -5);
  PushMouseButton(SDL_BUTTON_LEFT, true, 110, 45);
  PushMouseButton(SDL_BUTTON_RIGHT, true, 110, 45);
  PushWheel(1.0f);
  PushWheel(0.5f);
  FWInputUpdate();
  // Relative until switched.
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelX), 14.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelY), -7.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelWheel), 180.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelLeft), FWInputDevice::kButtonRaw);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelMiddle), 0.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelRight), FWInputDevice::kButtonRaw);

  // From here X and Y report the pointer position instead of the movement. No motion is pushed
  // after the switch, so the 120 and 40 checked below come with the button events.
  mouse->SetAbsolute(true);
  PushMouseButton(SDL_BUTTON_LEFT, false, 120, 40);
  FWInputUpdate();
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelLeft), 0.0f);
  // A click that ends within the turn is down for it and up in the next one.
  PushMouseButton(SDL_BUTTON_LEFT, true, 120, 40);
  PushMouseButton(SDL_BUTTON_LEFT, false, 120, 40);
  FWInputUpdate();
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelLeft), FWInputDevice::kButtonRaw);
  // A second turn without new events delivers the release held back from the click.
  FWInputUpdate();
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelX), 120.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelY), 40.0f);
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelWheel), 0.0f);  // per turn
  EXPECT_FLOAT_EQ(mouse->GetRaw(FWInputDeviceMouse::kChannelLeft), 0.0f);
}

TEST_F(FWInputKitTest, PendingEventsAreBounded) {
  // Pushes 50 more events than the kit keeps. They are repeated presses of one key with no release
  // between them, so nothing is deferred and one turn delivers them all.
  for (int i = 0; i < kFWInputMaxPendingEvents + 50; ++i) {
    PushKey(SDL_SCANCODE_A, true);
    if (i % 1000 == 0) {
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // keep SDL's queue short
    }
  }
  KeyLog log;
  FWInputSetKeyCallbacks(
      [](int code, void* user) { static_cast<KeyLog*>(user)->downs.push_back(code); }, nullptr,
      &log);
  FWInputUpdate();
  // Each kept press reaches the callback, repeats included, and the surplus is dropped.
  EXPECT_EQ(log.downs.size(), size_t(kFWInputMaxPendingEvents));
}

// A virtual pad with the standard layout, attached before the kit starts.
class FWInputPadTest : public SdlInputTest {
 protected:
  void SetUp() override {
    SdlInputTest::SetUp();
    // A fatal assertion inside a helper returns from that helper alone. This wrapper makes SetUp
    // stop as well if the pad could not be attached.
    ASSERT_NO_FATAL_FAILURE(AttachVirtualPad());
    ASSERT_TRUE(FWInputInit());
  }
  void TearDown() override {
    FWInputShutdown();
    SdlInputTest::TearDown();
  }
  FWInputDeviceDIPad* Pad() {
    return static_cast<FWInputDeviceDIPad*>(FWInputFindDevice(FWInputDevice::kPad));
  }
};

TEST_F(FWInputPadTest, ChannelsFollowThePad) {
  FWInputDeviceDIPad* pad = Pad();
  ASSERT_NE(pad, nullptr);
  // The pad comes after the mouse at 0 and the keyboard at 1.
  EXPECT_EQ(FWInputGetDevice(2), pad);
  EXPECT_TRUE(pad->IsAttached());

  struct Button {
    SDL_GameControllerButton button;
    int channel;
  };
  // Channels 52 and 53 are missing from this table because they belong to the triggers, which SDL
  // reports as axes. They are checked further down.
  const Button buttons[] = {
      {SDL_CONTROLLER_BUTTON_X, 46},
      {SDL_CONTROLLER_BUTTON_A, 47},
      {SDL_CONTROLLER_BUTTON_B, 48},
      {SDL_CONTROLLER_BUTTON_Y, 49},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 50},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 51},
      {SDL_CONTROLLER_BUTTON_BACK, 54},
      {SDL_CONTROLLER_BUTTON_START, 55},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 56},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 57},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 58},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 59},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 60},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 61},
  };
  for (const Button& b : buttons) {
    SetPadButton(b.button, true);
    FWInputUpdate();
    // Looks at the whole button range for each press, so a button that also sets a neighbour's
    // channel is caught. The release below takes effect in the next turn, together with the next
    // press.
    for (int channel = 46; channel < 62; ++channel) {
      EXPECT_EQ(pad->GetRaw(channel), channel == b.channel ? FWInputDevice::kButtonRaw : 0.0f)
          << "button " << b.button << " channel " << channel;
    }
    SetPadButton(b.button, false);
  }

  // Full deflection is 255, with the sign kept. The -0.5 gives about -127.5, and the tolerance
  // allows for rounding in SDL's 16-bit axis values.
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
  SetPadAxis(SDL_CONTROLLER_AXIS_RIGHTX, -0.5f);
  SetPadAxis(SDL_CONTROLLER_AXIS_RIGHTY, 0.0f);
  // A trigger feeds two channels, an analog one and a button: the left uses 2 and 52, the right 5
  // and 53.
  SetPadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);  // full; the right one stays released
  FWInputUpdate();
  EXPECT_FLOAT_EQ(pad->GetRaw(0), 255.0f);
  EXPECT_FLOAT_EQ(pad->GetRaw(1), -255.0f);
  EXPECT_NEAR(pad->GetRaw(3), -127.5f, 0.1f);
  EXPECT_FLOAT_EQ(pad->GetRaw(4), 0.0f);
  EXPECT_FLOAT_EQ(pad->GetRaw(2), 255.0f);
  EXPECT_FLOAT_EQ(pad->GetRaw(5), 0.0f);
  EXPECT_FLOAT_EQ(pad->GetRaw(52), FWInputDevice::kButtonRaw);
  EXPECT_FLOAT_EQ(pad->GetRaw(53), 0.0f);
  // Nothing on this virtual pad drives channels 6 to 9, so they rest at 0.
  for (int channel = 6; channel <= 9; ++channel) {
    EXPECT_FLOAT_EQ(pad->GetRaw(channel), 0.0f);
  }
}

TEST_F(FWInputPadTest, RumbleReachesThePad) {
  ASSERT_NE(Pad(), nullptr);
  // The first argument switches one motor fully on or off, and the second sets the other from 0 to
  // 255. That strength is widened to 16 bits by 257: 255 becomes 65535 and 100 becomes 25700.
  EXPECT_TRUE(Pad()->Rumble(1, 255));
  EXPECT_TRUE(Pad()->Rumble(0, 100));
  EXPECT_TRUE(Pad()->Rumble(0, 0));
  ASSERT_EQ(rumbles_.size(), 3u);
  EXPECT_EQ(rumbles_[0], (std::pair<Uint16, Uint16>{65535, 65535}));
  EXPECT_EQ(rumbles_[1], (std::pair<Uint16, Uint16>{25700, 0}));
  EXPECT_EQ(rumbles_[2], (std::pair<Uint16, Uint16>{0, 0}));
}

TEST_F(FWInputPadTest, DetachedPadReadsZero) {
  SetPadButton(SDL_CONTROLLER_BUTTON_A, true);
  FWInputUpdate();
  ASSERT_EQ(Pad()->GetRaw(47), FWInputDevice::kButtonRaw);
  DetachVirtualPad();
  // Lets SDL process the removal before the kit's turn looks at the pad.
  SDL_JoystickUpdate();
  FWInputUpdate();
  // The device stays in the kit's list after the pad is gone, so it can still be found and asked.
  // The button was held when the pad was detached, so its 0 comes from the loss of the pad, not
  // from a release.
  EXPECT_FALSE(Pad()->IsAttached());
  EXPECT_EQ(Pad()->GetRaw(47), 0.0f);
  EXPECT_FALSE(Pad()->Rumble(1, 10));
}

}  // namespace
