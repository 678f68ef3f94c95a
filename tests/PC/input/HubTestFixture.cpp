/*
 * Drives a hub object through the input layer. SetUp prepares the shared masters, an optional SDL
 * virtual pad and the window message route before it builds the hub; TearDown starts by destroying
 * the hub. Tests set pad state and then call Turn or Frame, which feed input to the hub before the
 * controller master is updated. Gesture answers and rumble calls are kept in the fixture for tests
 * to inspect.
 */
#include "PC/input/HubTestFixture.h"

#include "platform/input/FWTouch.h"

void HubTest::SetUp() {
  SdlInputTest::SetUp();
  // A failed ASSERT in the base SetUp leaves only that function, so it has to be checked here.
  if (HasFatalFailure()) return;
  GetControllerMaster()->Reset();
  GetTouchMaster()->Reset();
  if (withPad_) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    desc.userdata = this;
    desc.Rumble = [](void* user, Uint16 large, Uint16 small) {
      static_cast<HubTest*>(user)->rumbles_.push_back({large, small});
      return 0;
    };
    padIndex_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(padIndex_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(padIndex_);
    ASSERT_NE(joystick_, nullptr);
    // SDL maps the full raw range onto a trigger's pull, so a raw 0 would read as half pressed;
    // -32768 is released.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  ASSERT_TRUE(FWInputInit());
  FWInputSetWindowMessageHandler(
      [](void* user, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
        auto* self = static_cast<HubTest*>(user);
        // The handler is installed before the hub exists and outlives it in TearDown.
        if (!self->hub_) return 0;
        switch (message) {
          case kFWMessageGestureNotify:
            return self->hub_->OnGestureNotify(wParam, lParam);
          case kFWMessageGesture: {
            std::intptr_t answer = self->hub_->OnGesture(wParam, lParam);
            self->gestureAnswers_.push_back(answer);
            return answer;
          }
          case kFWMessageTouch:
            return self->hub_->OnTouch(wParam, lParam);
          default:
            return 0;
        }
      },
      this);
  hub_ = std::make_unique<CDI>(window_, nullptr, nullptr);
  GetControllerMaster()->SetLayout(0);
}

void HubTest::TearDown() {
  hub_.reset();
  GetControllerMaster()->Reset();
  GetTouchMaster()->Reset();
  FWInputSetWindowMessageHandler(nullptr, nullptr);
  FWInputShutdown();
  if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
  if (padIndex_ >= 0) SDL_JoystickDetachVirtual(padIndex_);
  SdlInputTest::TearDown();
}

void HubTest::Turn() {
  FWInputUpdate();
  hub_->Update();
}

void HubTest::Frame(float dt) {
  Turn();
  master().Update(dt);
  master().UpdateMappings(dt);
}

void HubTest::SetPadButton(SDL_GameControllerButton button, bool down) {
  SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void HubTest::SetPadAxis(SDL_GameControllerAxis axis, float value) {
  // 1.0 becomes 32767 and -1.0 becomes -32767; larger values do not fit Sint16.
  SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value * 32767.0f));
}
