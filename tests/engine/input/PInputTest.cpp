/*
 * Checks how keys, mouse and pad turn into controller state, and how mappings and input records
 * are stored. In the fixture tests, pushed events take effect in Step, which gives the hub its
 * turn and then updates the input state, so results are read only after a Step. The input master,
 * settings and keyboard snapshot are shared by the whole process, so the fixture clears what a
 * test could inherit or leave behind. Mapping and record tests work on objects of their own, with
 * memory streams or a fresh folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/LogCapture.h"
#include "services/input/HubTestFixture.h"
#include "render/stream/PStream.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/input/PInput.h"
#include "registry/RegisterTypes.h"
#include "services/save/SaveFolder.h"
#include "support/TestEnv.h"

namespace {

TEST(PInputSticks, ConditioningTable) {
  // The dead zone of 0.3 is taken off and the rest is stretched by 1 / 0.7. An axis below half of
  // the other is dropped, judged by the raw values: for (0.8, 0.5), y stays because 0.5 is above
  // 0.4, although its result 0.2 / 0.7 is less than half of 0.5 / 0.7.
  struct Case {
    float x, y, outX, outY;
  };
  const Case cases[] = {
      {0.29f, 0.9f, 0.0f, (0.9f - 0.3f) / 0.7f},  // dead zone
      {0.8f, 0.5f, 0.5f / 0.7f, 0.2f / 0.7f},     // both kept
      {-0.35f, 0.9f, 0.0f, 0.6f / 0.7f},          // x below half of y
      {0.9f, -0.4f, 0.6f / 0.7f, 0.0f},           // y below half of x
      {0.2f, -0.25f, 0.0f, 0.0f},
      {1.0f, -1.0f, 1.0f, -1.0f},
      {-0.65f, 0.0f, -0.35f / 0.7f, 0.0f},
  };
  for (const Case& c : cases) {
    // ConditionStick changes its arguments in place, so it works on copies and the case keeps its
    // input for the failure text.
    float x = c.x, y = c.y;
    PInput::ConditionStick(x, y);
    // Truncated to whole steps of 1/32760: at most one step below the exact value.
    EXPECT_NEAR(x, c.outX, 1.01f / 32760.0f) << c.x << "," << c.y;
    EXPECT_NEAR(y, c.outY, 1.01f / 32760.0f) << c.x << "," << c.y;
    // Scaling back gives a whole number, which shows that the result really lies on a step and is
    // not merely close to one.
    EXPECT_EQ(x * 32760.0f, std::trunc(x * 32760.0f));
    EXPECT_EQ(y * 32760.0f, std::trunc(y * 32760.0f));
  }
  // The curve for one axis is the same formula: (0.8 - 0.3) / 0.7 is about 0.7143. The tolerance
  // leaves room for the truncation to a step.
  EXPECT_NEAR(PInput::ResponseCurve(0.8f), 0.714285f, 1e-4);
  EXPECT_NEAR(PInput::ResponseCurve(0.5f), 0.285714f, 1e-4);
}

// The input state over the real hub (SDL offscreen) with a virtual pad.
class PInputTest : public HubTest {
 protected:
  // Set in the constructor so that it is in place before HubTest::SetUp runs.
  PInputTest() { withPad_ = true; }
  void SetUp() override {
    HubTest::SetUp();
    // The master outlives each test, so whatever an earlier one left is dropped before Init.
    input().Reset();
    input().Init();
    // The snapshot is a global array; a key left set in it would read as held in the next test.
    std::memset(g_KeyboardSnapshot, 0, sizeof(g_KeyboardSnapshot));
  }
  void TearDown() override {
    input().Reset();
    // Tests change settings freely and rely on this line to undo it. TearDown also runs after a
    // failed ASSERT.
    GetSettings()->ResetToDefaults();
    HubTest::TearDown();
  }
  static PInput& input() { return *GetInputMaster(); }
  // One engine frame: the kit's turn, the hub, then the input state.
  void Step(float dt = 1.0f / 30.0f) {
    // The order matters: the hub takes in the pushed events first, so the update works with this
    // frame's input and not the last one's.
    Turn();
    input().Update(dt);
  }
};

TEST_F(PInputTest, PadSticksAreConditioned) {
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f);
  SetPadAxis(SDL_CONTROLLER_AXIS_LEFTY, -0.4f);  // up
  SetPadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0.2f);  // inside the hub's dead zone
  Step();
  // The controller reads (0.75, -0.5) (x 1.25), conditioned to ((0.75 - 0.3) / 0.7, -0.2 / 0.7).
  EXPECT_NEAR(controller().GetAxis(PController::kLeftX), 0.642857f, 1e-3);
  // y is kept because 0.5 is more than half of 0.75, and it keeps its sign through the dead zone
  // step.
  EXPECT_NEAR(controller().GetAxis(PController::kLeftY), -0.285714f, 1e-3);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightX), 0.0f);
}

TEST_F(PInputTest, KeysPressPadButtons) {
  // A case names every button that its key presses. All 16 are compared, so a key that presses one
  // too many fails as well.
  struct Case {
    SDL_Scancode key;
    std::vector<int> buttons;
  };
  const Case cases[] = {
      {SDL_SCANCODE_J, {6}},      {SDL_SCANCODE_L, {7}},      {SDL_SCANCODE_I, {8}},
      {SDL_SCANCODE_K, {9}},      {SDL_SCANCODE_RETURN, {9}}, {SDL_SCANCODE_SPACE, {0}},
      {SDL_SCANCODE_R, {1}},      {SDL_SCANCODE_U, {10}},     {SDL_SCANCODE_1, {11}},
      {SDL_SCANCODE_O, {12}},     {SDL_SCANCODE_3, {13}},     {SDL_SCANCODE_T, {14, 15}},
      {SDL_SCANCODE_EQUALS, {1}}, {SDL_SCANCODE_MINUS, {0}},
  };
  for (const Case& c : cases) {
    PushKey(c.key, true);
    Step();
    for (int b = 0; b < 16; ++b) {
      bool expected = std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end();
      EXPECT_EQ(controller().IsButtonDown(b) != 0, expected)
          << SDL_GetScancodeName(c.key) << " button " << b;
    }
    // Releasing the key and stepping once more lets the next case start with no button held.
    PushKey(c.key, false);
    Step();
  }
  // Both keys belong to button 1. The button must read 1 and not 2, as presses are not added up.
  PushKey(SDL_SCANCODE_EQUALS, true);
  PushKey(SDL_SCANCODE_R, true);
  Step();
  for (int b = 0; b < 16; ++b) {
    EXPECT_EQ(controller().IsButtonDown(b), b == 1 ? 1 : 0) << b;
  }

  input().SetKeyboardPadButtons(0);  // a text entry takes the keys
  Step();
  EXPECT_EQ(controller().IsButtonDown(1), 0);
  // Only the step from keys to pad buttons is switched off; the master still reports the held key,
  // so text entry can read it.
  EXPECT_EQ(master().IsKeyDown(0x13), 1);
}

TEST_F(PInputTest, ArrowsMoveTheLeftStickAndAllFourReset) {
  PushKey(SDL_SCANCODE_LEFT, true);
  PushKey(SDL_SCANCODE_DOWN, true);
  Step();
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), -1.0f);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftY), 1.0f);  // y positive downwards
  EXPECT_EQ(controller().IsButtonDown(PController::kLeft), 1);
  PushKey(SDL_SCANCODE_RIGHT, true);
  PushKey(SDL_SCANCODE_UP, true);
  Step();
  EXPECT_EQ(controller().IsButtonDown(PController::kLeft), 0);  // every button zeroed
  // The buttons are cleared without a release being reported, so code that waits for a release
  // sees none.
  EXPECT_EQ(controller().WasButtonReleased(PController::kLeft), 0);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), 1.0f);  // the stored axes win
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftY), 1.0f);

  input().SetControllerIndex(1);  // the keys then leave controller 0's sticks alone
  Step();
  // The arrow keys are still held here, yet the stick is back at rest.
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), 0.0f);
}

TEST_F(PInputTest, MouseControlsDragTheSticks) {
  GetSettings()->SetAllowMouseControls(1);
  // Brings the pointer to a known place before the button goes down, so the drag starts at (100,
  // 100).
  PushMouseMotion(100, 100, 0, 0);
  Step();
  PushMouseButton(SDL_BUTTON_LEFT, true, 100, 100);
  Step();  // the drag's anchor
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), 0.0f);
  PushMouseMotion(164, 100, 64, 0);
  Step();
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftX), 3.0f);  // 64 / 128 x 6, not clamped
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kLeftY), 0.0f);
  PushMouseButton(SDL_BUTTON_LEFT, false, 164, 100);
  // One button goes up and the other down within a single frame. The step after it fixes the new
  // anchor at (164, 100); without it, the next motion would have no known starting point.
  PushMouseButton(SDL_BUTTON_RIGHT, true, 164, 100);
  Step();  // a new anchor
  PushMouseMotion(100, 228, -64, 128);
  Step();
  // The right stick's x is -64 / 128 x 0.5 = -0.25, far less sensitive than the left stick's
  // factor of 6.
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightX), -0.25f);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightY), 1.0f);  // no factor 0.5 for y
  PushMouseButton(SDL_BUTTON_RIGHT, false, 100, 228);
  // With mouse controls allowed, these keys push the right stick to its full left and down
  // positions.
  PushKey(SDL_SCANCODE_J, true);
  PushKey(SDL_SCANCODE_K, true);
  Step();
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightX), -1.0f);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightY), 1.0f);

  GetSettings()->SetAllowMouseControls(0);  // not allowed: the keys leave the sticks
  // Both keys are still held, so the zeros come from the setting alone.
  Step();
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightX), 0.0f);
  EXPECT_FLOAT_EQ(controller().GetAxis(PController::kRightY), 0.0f);
}

TEST_F(PInputTest, KeyCallbacksAndPadQueries) {
  // The callbacks reach the key state directly, so no Step is needed before reading it.
  input().KeyDown(0x1E);
  EXPECT_EQ(master().IsKeyDown(0x1E), 1);
  input().KeyUp(0x1E);
  EXPECT_EQ(master().IsKeyDown(0x1E), 0);
  // Key code 0 is ignored, so it never reads as held.
  input().KeyDown(0);
  EXPECT_EQ(master().IsKeyDown(0), 0);
  // A lower bound only, because the machine running the test may have pads of its own besides the
  // virtual one.
  EXPECT_GE(input().GetPadCount(), 1);
  EXPECT_STREQ(input().GetPadName(0).c_str(), "");
  // With no replay started, the replay counts as finished.
  EXPECT_EQ(input().IsReplayFinished(), 1);
  EXPECT_EQ(input().GetAcceptButton(), 9);
  EXPECT_EQ(input().GetBackButton(), 7);

  GetSettings()->SetUseGamePadLayout(2);         // applies it
  EXPECT_EQ(controller().GetLayoutEntry(0), 0);  // the pad device keeps layout 6
}

TEST(PInputMapping, StoresIndexZeroOnlyAndSavesOneLine) {
  PInputMapping mapping;
  // The first argument is the device and the second the index. Index 1 changes nothing, so the
  // device stays 0.
  mapping.SetInputMapping(5, 1);
  EXPECT_EQ(mapping.GetDevice(), 0);
  mapping.SetInputMapping(5, 0);
  EXPECT_EQ(mapping.GetDevice(), 5);

  EXPECT_FALSE(mapping.Save());  // no joystick folder: nothing anywhere
  std::string dir = testenv::FreshDir();
  std::string folder = dir;
  for (char& ch : folder) {
    if (ch == '/') {
      ch = '\\';  // the settings keep Windows separators
    }
  }
  // The file goes only under the save folder: here the test's folder.
  char savedFolder[kSaveFolderChars];
  // The save folder is a global buffer. It is copied whole here and put back before the first
  // ASSERT below, because a failing ASSERT leaves the function at once and would pass this test's
  // folder on to later ones.
  std::memcpy(savedFolder, g_SaveFolderPath, sizeof savedFolder);
  std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", dir.c_str());
  GetSettings()->SetJoystickPath(folder.c_str());
  const bool saved = mapping.Save();
  GetSettings()->SetJoystickPath("pads");  // a folder below the save folder that is missing
  const bool savedMissing = mapping.Save();
  std::string refused;
  // Four ways out of the save folder: an absolute path, a parent step, a climb through a subfolder
  // that starts harmlessly, and a drive letter. The ones for which Save succeeds are collected, so
  // a failure names them.
  for (const char* outside : {"/tmp", "..\\elsewhere", "pads\\..\\..\\up", "C:\\pads"}) {
    GetSettings()->SetJoystickPath(outside);
    if (mapping.Save()) {
      refused += std::string(outside) + " ";
    }
  }
  std::memcpy(g_SaveFolderPath, savedFolder, sizeof savedFolder);
  GetSettings()->ResetToDefaults();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(savedMissing);
  EXPECT_EQ(refused, "") << "saved outside the save folder";
  // Opened as binary so that the carriage return before the line feed is not lost on any platform.
  std::ifstream file(dir + "/joysticks.py", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "GetSettings().SetInputMapping(5, 0)\r\n");
  // SaveTo is given a folder directly and fails when it is missing instead of creating it.
  EXPECT_FALSE(mapping.SaveTo((dir + "/missing/folder").c_str()));
}

TEST(PInputMapping, ByGuidMatchesPadNames) {
  PInputMapping mapping;
  // Pretends that two pads are present without any hardware; the real count is put back at the end
  // for the other tests.
  const int pads = g_PadCount;
  g_PadCount = 2;
  mapping.SetInputMappingByGUID(0, "Some Pad");  // names are empty here
  EXPECT_EQ(mapping.GetDevice(), 0);
  // An empty name matches both pads, 0 and 1, so the later one stays.
  mapping.SetInputMappingByGUID(0, "");  // the last match wins
  EXPECT_EQ(mapping.GetDevice(), 1);
  mapping.SetInputMappingByGUID(0, nullptr);
  g_PadCount = pads;
}

TEST(PInputRecord, StreamForm) {
  PStream out;
  ASSERT_EQ(out.OpenWriteMemory(), 1);
  PInputRecord a;
  // The values are chosen to be exact: 0.25 has no rounding in a float, and -2 and 30000 cover the
  // sign and a number that needs two bytes.
  a.timeStep = 0.25f;
  a.values[0] = -2;
  a.values[3] = 30000;
  a.keys.Add(0x1E);
  a.keys.Add(0x1CB);  // the low byte is written
  PInputRecord many;
  // 300 keys are more than the single count byte can hold.
  for (int i = 0; i < 300; ++i) {
    many.keys.Add(i);
  }
  ASSERT_EQ(a.Write(&out), 1);
  ASSERT_EQ(many.Write(&out), 1);
  ASSERT_EQ(a.Write(&out), 1);
  const RwMemoryBlock& block = out.GetMemory();
  // A record is 4 bytes of time step, 8 of values, 1 of key count and 1 per key: 15 bytes for each
  // short record and 268 for the capped one, 298 in all.
  ASSERT_EQ(block.size, 2u * (4 + 8 + 1 + 2) + (4 + 8 + 1 + 255));
  const std::uint8_t* bytes = block.data;
  // The count sits at offset 12, right after the time step and the values.
  EXPECT_EQ(bytes[12], 2);
  EXPECT_EQ(bytes[13], 0x1E);
  EXPECT_EQ(bytes[14], 0xCB);
  EXPECT_EQ(bytes[15 + 12], 255);  // capped, so the next record starts where it should

  PStream in;
  ASSERT_EQ(in.OpenReadMemory(block.data, block.size), 1);
  PInputRecord r1, r2, r3;
  ASSERT_EQ(r1.Read(&in), 1);
  ASSERT_EQ(r2.Read(&in), 1);
  ASSERT_EQ(r3.Read(&in), 1);
  EXPECT_FLOAT_EQ(r1.timeStep, 0.25f);
  EXPECT_EQ(r1.values[0], -2);
  EXPECT_EQ(r1.values[3], 30000);
  ASSERT_EQ(r1.keys.GetCount(), 2);
  EXPECT_EQ(r1.keys[1], 0xCB);
  ASSERT_EQ(r2.keys.GetCount(), 255);
  // Keys 0 to 254 survive and the last 45 are dropped. Had the writer stored all 300 under a count
  // of 255, the third record would be read from the wrong place.
  EXPECT_EQ(r2.keys[254], 254);
  EXPECT_EQ(r3.keys.GetCount(), 2);
  EXPECT_EQ(in.BytesLeft(), 0u);

  // Reading into a record that has keys appends to them.
  PStream again;
  ASSERT_EQ(again.OpenReadMemory(block.data, block.size), 1);
  // r1 still holds its two keys from the first read, so two more make four. A caller that reuses a
  // record must empty its keys first.
  ASSERT_EQ(r1.Read(&again), 1);
  EXPECT_EQ(r1.keys.GetCount(), 4);
}

TEST(PInputRecord, ShortStreamsAreRejected) {
  // Time step, values, a count of 5 and only two keys.
  std::uint8_t data[4 + 8 + 1 + 2] = {};
  data[12] = 5;
  PStream in;
  ASSERT_EQ(in.OpenReadMemory(data, sizeof(data)), 1);
  PInputRecord r;
  // A key that is already there shows whether a failed read touches the list: the count must stay
  // 1, with neither of the two available keys added.
  r.keys.Add(7);
  EXPECT_EQ(r.Read(&in), 0);
  EXPECT_TRUE(in.HasError());
  EXPECT_EQ(r.keys.GetCount(), 1);

  PStream cut;
  // Six bytes hold the time step but end inside the values, so this read fails before it reaches
  // the key count.
  ASSERT_EQ(cut.OpenReadMemory(data, 6), 1);
  EXPECT_EQ(r.Read(&cut), 0);
  EXPECT_EQ(r.keys.GetCount(), 1);
  EXPECT_EQ(r.Read(nullptr), 0);
}

// A recorded time step that is not a finite number is refused with a logged error: the record
// keeps its own step and reads its values and keys.
TEST(PInputRecord, NonFiniteStepsAreRefused) {
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    PStream out;
    ASSERT_EQ(out.OpenWriteMemory(), 1);
    PInputRecord a;
    a.timeStep = bad;
    // A value and a key behind the bad step prove that reading goes on and stays aligned after the
    // refusal.
    a.values[1] = 12;
    a.keys.Add(0x1E);
    ASSERT_EQ(a.Write(&out), 1);
    PStream in;
    ASSERT_EQ(in.OpenReadMemory(out.GetMemory().data, out.GetMemory().size), 1);
    PInputRecord r;
    r.timeStep = 0.5f;
    LogCapture log;
    EXPECT_EQ(r.Read(&in), 1);
    EXPECT_EQ(r.timeStep, 0.5f);
    EXPECT_EQ(r.values[1], 12);
    EXPECT_EQ(r.keys.GetCount(), 1);
    EXPECT_TRUE(log.Contains("'input record time step' is not a finite number")) << log.Text();
  }
}

TEST(PInputMicrophones, CreatedUpToTheIndex) {
  // An object of its own instead of the shared master, so the count starts from nothing.
  PInput input;
  // Asking for index 2 also creates 0 and 1, so the list has no gaps and each number equals its
  // index.
  PMicrophoneController* third = input.GetMicrophoneController(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(input.GetMicrophoneControllerCount(), 3);
  EXPECT_EQ(third->GetControllerNumber(), 2);
  EXPECT_EQ(input.GetMicrophoneController(0)->GetControllerNumber(), 0);
  // Later calls return the same object, so callers can keep the pointer while the input lives.
  EXPECT_EQ(input.GetMicrophoneController(1), input.GetMicrophoneController(1));
  EXPECT_EQ(input.GetMicrophoneControllerCount(), 3);
  // Valid indices run from 0 to kMaxMicrophones - 1; others give null and create nothing to use.
  EXPECT_EQ(input.GetMicrophoneController(-1), nullptr);
  EXPECT_EQ(input.GetMicrophoneController(PInput::kMaxMicrophones), nullptr);
  EXPECT_EQ(third->GetValue(), -1);
}

TEST(PInputTypes, RegisteredWithTheirNames) {
  // The factory is shared, so types from an earlier test are removed before registering. The reset
  // at the end does the same for the tests that follow.
  GetNodeFactory()->Reset();
  RegisterAllTypes();
  PNode* input = GetNodeFactory()->CreateNodeByTypeName("PInput");
  ASSERT_NE(input, nullptr);
  // Two names are in play: nodes are created by class name with the leading P, but report their
  // type name without it.
  EXPECT_STREQ(input->GetTypeName(), "Input");
  EXPECT_TRUE(input->IsOfType(PInput::s_typeId));
  delete input;
  PNode* microphone = GetNodeFactory()->CreateNodeByTypeName("PMicrophoneController");
  ASSERT_NE(microphone, nullptr);
  EXPECT_STREQ(microphone->GetTypeName(), "MicrophoneController");
  const char* name = "mic";
  EXPECT_EQ(microphone->SetAttribute("Name", name), 1);
  EXPECT_STREQ(microphone->GetName(), "mic");
  EXPECT_EQ(static_cast<PMicrophoneController*>(microphone)->GetControllerNumber(), 0);
  delete microphone;
  GetNodeFactory()->Reset();
}

}  // namespace
