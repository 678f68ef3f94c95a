/*
 * Replays button presses against a PCheatCode one simulated frame at a time, then checks how a
 * script name becomes a load request. Frame rebuilds the pad state and returns the matcher's
 * answer, so a test reads as a list of presses. Progress lives in the PCheatCode and carries over
 * between calls, which makes the order of the presses part of each test. The script test looks at
 * the calls its fake host recorded.
 */
#include "engine/game/PCheatCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/input/PController.h"
#include "engine/LogCapture.h"
#include "engine/game/PInitActionPython.h"
#include "fakes/ScriptHostFake.h"

namespace {

constexpr int kHold = PCheatCode::kHoldButton;

// One frame (no input hub: every button starts up): the hold button as given and `press`
// down (-1: none); the check's answer.
bool Frame(PCheatCode& code, PController& pad, int press, bool hold = true) {
  // Has to come before the SetButton calls: it releases what the last frame pressed, and run after
  // them it would wipe this frame's presses.
  pad.Update(0.0f);
  if (hold) {
    pad.SetButton(kHold, 1);
  }
  if (press >= 0) {
    pad.SetButton(press, 1);
  }
  return code.Check(&pad);
}

// A controller with the given index.
struct Pad : PController {
  explicit Pad(int index = 0) { SetIndex(index); }
};

TEST(PCheatCodeTest, FourButtonCodeCompletesOnTheFifthCheck) {
  PCheatCode code;
  code.Set(2, 5, 3, 4, -1, -1);
  Pad pad;
  std::vector<bool> answers;
  // The closing -1 is a frame with just the hold button. The fourth press brings the position to
  // 4, and the check after it answers true and starts over at 0.
  for (int press : {2, 5, 3, 4, -1}) {
    answers.push_back(Frame(code, pad, press));
  }
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(pad.IsButtonDown(kHold), 0) << "the hold button is cleared for the rest of the frame";
  EXPECT_EQ(code.GetPosition(0), 0);
}

TEST(PCheatCodeTest, SixButtonCodeCompletesOnItsLastPress) {
  PCheatCode code;
  code.Set(1, 2, 3, 4, 5, 6);
  Pad pad;
  // With all six entries in use no -1 ends the code, so the sixth press itself completes it and no
  // extra frame is needed.
  for (int press : {1, 2, 3, 4, 5}) {
    EXPECT_FALSE(Frame(code, pad, press));
  }
  EXPECT_TRUE(Frame(code, pad, 6));
}

TEST(PCheatCodeTest, RestartsAndIgnoredPresses) {
  PCheatCode code;
  code.Set(2, 5, 3, 4, -1, -1);
  Pad pad;
  struct Step {
    int press;
    bool hold;
    int position;  // after the check
  } steps[] = {
      {2, true, 1},   {5, true, 2}, {9, true, 2},  // another button does not reset
      {-1, false, 0},                              // releasing the hold button restarts
      {5, true, 0},   {2, true, 1}, {5, true, 2},
      {2, true, 1},  // the first button in the middle restarts at the second step
      {5, true, 2},   {3, true, 3}, {4, true, 4},
  };
  // The rows share one PCheatCode, so a row's position builds on the rows before it and they can't
  // be reordered.
  for (const Step& s : steps) {
    EXPECT_FALSE(Frame(code, pad, s.press, s.hold));
    EXPECT_EQ(code.GetPosition(0), s.position) << "after " << s.press;
  }
  EXPECT_TRUE(Frame(code, pad, -1));
}

TEST(PCheatCodeTest, PositionsPerControllerAndCodesByIndex) {
  PCheatCode code;
  Pad first(0), third(2);
  EXPECT_FALSE(Frame(code, first, 1)) << "no code set yet";
  EXPECT_EQ(code.GetPosition(0), -1);
  code.Set(7, -1, -1, -1, -1, -1);
  EXPECT_FALSE(Frame(code, first, 7));
  EXPECT_EQ(code.GetPosition(0), 1);
  EXPECT_EQ(code.GetPosition(1), 0);
  EXPECT_TRUE(Frame(code, first, -1));
  EXPECT_FALSE(Frame(code, third, 7)) << "only controllers 0 and 1 are matched";
  EXPECT_EQ(code.GetCode(0), 7);
  EXPECT_EQ(code.GetCode(5), -1);
  LogCapture log;
  // Valid indexes are 0 to 5. An unused entry answers -1, but an index outside answers 0 and is
  // logged.
  EXPECT_EQ(code.GetCode(6), 0);
  EXPECT_TRUE(log.Contains("no code at index 6"));
  EXPECT_EQ(code.GetCode(-1), 0);
  EXPECT_FALSE(code.Check(nullptr));
}

TEST(PInitActionPythonTest, ExecuteLoadsTheNamedScriptIntoTheLevel) {
  FakeScriptHost host;
  // Backslashes become slashes, the text splits after the last slash and .py is appended. Dots
  // inside a name such as a..b are accepted, while a parent step, a leading slash or a drive
  // letter loads nothing.
  struct Case {
    const char* name;
    const char* load;  // "" when nothing is loaded
  } cases[] = {
      {"levels\\city/Scene1", "load levels/city/ Scene1.py"},
      {"Scene", "load  Scene.py"},
      {"a..b\\c", "load a..b/ c.py"},
      {"", ""},
      {"../outside", ""},
      {"levels/../../x", ""},
      {"/absolute/x", ""},
      {"\\\\share\\x", ""},
      {"c:\\x", ""},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    PInitActionPython action;
    action.SetScriptName(c.name);
    action.Execute(nullptr);
    EXPECT_EQ(host.calls,
              c.load[0] != '\0' ? std::vector<std::string>{c.load} : std::vector<std::string>{})
        << c.name;
  }
  PInitAction plain;
  plain.Execute(&plain);  // the base does nothing
}

}  // namespace
