/*
 * Feeds keys, pad buttons or stick positions into a controller and checks which menu slots one Map
 * call sets. The input kind held by the controller master decides which sources are read, and the
 * input master supplies the accept and back buttons for pads. The mapping reads from and writes to
 * the same controller, so a test resets it between two checks.
 */
#include "engine/input/PMenuControllerMapping.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PScanCodes.h"
#include "engine/input/PInput.h"

namespace {

using M = PMenuControllerMapping;

// One frame of the mapping on a fresh controller of the given input kind.
class MenuMappingTest : public ::testing::Test {
 protected:
  // Keys and input kind live in a shared master, so both ends of a test clear it.
  void SetUp() override { GetControllerMaster()->Reset(); }
  void TearDown() override {
    GetControllerMaster()->Reset();
    GetInputMaster()->Reset();
  }
  // The menu slots (21-34, 48) that are down after one map.
  std::vector<int> MapOnce(int kind) {
    // The kind must be set before Map, which chooses its sources by it.
    GetControllerMaster()->SetInputControls(kind);
    mapping_.Map(&controller_, 0.016f);
    std::vector<int> down;
    // Slots are tested in rising order, so the expected lists must be sorted as well.
    for (int slot : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 48}) {
      if (controller_.IsButtonDown(slot) != 0) {
        down.push_back(slot);
      }
    }
    return down;
  }
  PController controller_;
  M mapping_;
};

TEST_F(MenuMappingTest, KeyboardConfirmAndCancelSetTheirSlotsTogether) {
  GetControllerMaster()->SetKey(kKeyEnter, 1);
  EXPECT_EQ(MapOnce(PControllerMaster::kKeyboardMouse), (std::vector<int>{21, 22, 23}));
  GetControllerMaster()->SetKey(kKeyEnter, 0);
  // Removes the slots that the previous Map set; otherwise confirm would still show beside cancel.
  controller_.ResetState();
  GetControllerMaster()->SetKey(kKeyEscape, 1);
  EXPECT_EQ(MapOnce(PControllerMaster::kKeyboardMouse), (std::vector<int>{24, 25, 26}));
  GetControllerMaster()->SetKey(kKeyEscape, 0);
  controller_.ResetState();
  controller_.SetButton(PController::kPointerLeft, 1);
  // The left pointer button confirms just like Enter, and sets slot 30 in addition.
  EXPECT_EQ(MapOnce(PControllerMaster::kKeyboardMouse), (std::vector<int>{21, 22, 23, 30}));
}

TEST_F(MenuMappingTest, PadSlotsFollowTheInputStatesButtons) {
  GetInputMaster()->SetAcceptButton(PController::kCross);
  GetInputMaster()->SetBackButton(PController::kCircle);
  controller_.SetButton(PController::kCross, 1);
  controller_.SetButton(PController::kL1, 1);
  // On a pad the accept button brings only slot 23, without the 21 and 22 that Enter sets on a
  // keyboard.
  EXPECT_EQ(MapOnce(PControllerMaster::kPad), (std::vector<int>{23, 28}));
  controller_.ResetState();
  controller_.SetButton(PController::kStart, 1);
  controller_.SetButton(PController::kCircle, 1);
  EXPECT_EQ(MapOnce(PControllerMaster::kPad), (std::vector<int>{21, 22, 24, 25, 26}));
}

TEST_F(MenuMappingTest, SticksSetDirectionsOnlyBeyondHalf) {
  // The limit is strict: 0.5 sets nothing in either direction, while 0.51 sets slot 32. Negative y
  // is up, so -0.6 gives 33 and 0.9 gives 34.
  struct Case {
    float x, y;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {0.5f, 0.5f, {}},     {-0.5f, -0.5f, {}},  {0.51f, 0.0f, {32}},
      {-0.51f, 0.0f, {31}}, {0.0f, -0.6f, {33}}, {0.0f, 0.9f, {34}},
  };
  for (const Case& c : cases) {
    controller_.ResetState();
    controller_.SetAxis(PController::kLeftX, c.x);
    controller_.SetAxis(PController::kLeftY, c.y);
    EXPECT_EQ(MapOnce(PControllerMaster::kPad), c.slots) << c.x << "," << c.y;
  }
  controller_.ResetState();
  // The up button leads to the same slot 33 as pushing the stick up, here with touch as the input
  // kind.
  controller_.SetButton(PController::kUp, 1);
  EXPECT_EQ(MapOnce(PControllerMaster::kTouch), (std::vector<int>{33}));
}

}  // namespace
