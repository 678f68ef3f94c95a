#pragma once
#include <SDL.h>

#include <memory>
#include <vector>

#include "services/input/CDI.h"
#include "services/input/InputTestSupport.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "platform/input/FWInput.h"
#include "platform/input/SdlInputFixture.h"

// The kit over SDL (offscreen) with, on request, a virtual pad of the standard layout, the
// hub on top, and the window's touch and gesture messages routed to the hub as the window
// procedure routes them.
class HubTest : public SdlInputTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attach before the kit starts (SetUp) by setting this in the test's constructor.
  bool withPad_ = false;

  // One turn: the kit's devices, then the hub.
  void Turn();
  // One frame as the input state drives it: a turn, then both phases of the controller
  // master.
  void Frame(float dt = 1.0f / 30.0f);

  CDI& hub() { return *hub_; }
  PControllerMaster& master() { return *GetControllerMaster(); }
  PController& controller() { return *GetControllerMaster()->GetController(0); }

  std::unique_ptr<CDI> hub_;
  inputtest::FakeInputShell shell_{640, 480};
  std::vector<std::intptr_t> gestureAnswers_;
};
