/*
 * Sets up the input stack for hub tests, turns it frame by frame and takes it down. The controller
 * and touch masters outlive a test, so both ends reset them. Window messages pass through a
 * handler to the hub, and gesture answers are also kept for the tests to read.
 */
#include "services/input/HubTestFixture.h"

#include "platform/input/FWTouch.h"

void HubTest::SetUp() {
  SdlInputTest::SetUp();
  // A fatal failure in the base SetUp returns from that function alone, so it is checked here
  // before the kit starts.
  if (HasFatalFailure()) {
    return;
  }
  GetControllerMaster()->Reset();
  GetTouchMaster()->Reset();
  if (withPad_) {
    ASSERT_NO_FATAL_FAILURE(AttachVirtualPad());
  }
  ASSERT_TRUE(FWInputInit());
  FWInputSetWindowMessageHandler(
      [](void* user, std::uint32_t message, std::uintptr_t wParam,
         std::intptr_t lParam) -> std::intptr_t {
        auto* self = static_cast<HubTest*>(user);
        // The handler is installed before the hub is built and removed after it is destroyed, so
        // hub_ can be null here.
        if (!self->hub_) {
          return 0;
        }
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
