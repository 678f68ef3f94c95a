/*
 * Runs SDL on an offscreen video driver and feeds made-up input into it for the tests. The Push
 * helpers fill a zeroed SDL_Event and queue it, so the code that polls SDL meets it like real
 * input. The pad helpers take another path: they change the state of a virtual joystick and leave
 * it to SDL to turn that into events when it next updates its joysticks. SetPadButton and
 * SetPadAxis use the handle that AttachVirtualPad opens, so that call comes first.
 */
#include "platform/input/SdlInputFixture.h"

#include <cstring>

#include "support/PlatformLeakSuppressions.h"

// SDL and the GL driver keep some allocations of their own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

void SdlInputTest::SetUp() {
  // The hint has to be set before the video subsystem starts, because SDL picks its driver there.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0)
      << SDL_GetError();
  window_ = SDL_CreateWindow("input", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  // Creating the window queues events of its own; dropping them lets a test begin with an empty
  // queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void SdlInputTest::TearDown() {
  // The pad goes first, while the joystick subsystem that owns it is still running.
  DetachVirtualPad();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void SdlInputTest::PushKey(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = key;
  e.key.keysym.sym = SDL_GetKeyFromScancode(key);
  SDL_PushEvent(&e);
}

void SdlInputTest::PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // One byte less than the field is copied into a zeroed event, so the text stays terminated even
  // when it is cut.
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  SDL_PushEvent(&e);
}

void SdlInputTest::PushMouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void SdlInputTest::PushMouseButton(Uint8 button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void SdlInputTest::PushWheel(float notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The cast drops the fraction: 0.5 notches gives y 0 and preciseY 0.5.
  e.wheel.y = static_cast<Sint32>(notches);
  e.wheel.preciseY = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

void SdlInputTest::PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  // SDL reports touches as fractions of the window, so x 320 becomes 0.5.
  e.tfinger.x = x / float(kWidth);
  e.tfinger.y = y / float(kHeight);
  e.tfinger.windowID = SDL_GetWindowID(window_);
  SDL_PushEvent(&e);
}

void SdlInputTest::AttachVirtualPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  // The rumble callback captures nothing and reaches rumbles_ through this pointer, so the pad
  // must not outlive the fixture.
  desc.userdata = this;
  desc.Rumble = [](void* user, Uint16 large, Uint16 small) {
    static_cast<SdlInputTest*>(user)->rumbles_.push_back({large, small});
    return 0;
  };
  padIndex_ = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(padIndex_, 0) << SDL_GetError();
  joystick_ = SDL_JoystickOpen(padIndex_);
  ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  // A trigger's raw axis runs over the full signed range, so its initial 0 would read as half
  // pulled.
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

// Resetting the handle and the index makes a second call do nothing, so a test may detach the pad
// itself before TearDown does.
void SdlInputTest::DetachVirtualPad() {
  if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
  }
  joystick_ = nullptr;
  if (padIndex_ >= 0) {
    SDL_JoystickDetachVirtual(padIndex_);
  }
  padIndex_ = -1;
}

void SdlInputTest::SetPadButton(SDL_GameControllerButton button, bool down) {
  SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void SdlInputTest::SetPadAxis(SDL_GameControllerAxis axis, float value) {
  // 1 gives 32767, -1 gives -32767 and 0.5 gives 16383. For a trigger -1 is released and 1 fully
  // pulled.
  SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value * 32767.0f));
}
