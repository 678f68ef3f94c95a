/*
 * Checks what the module calls on the camera, audio and debug layers by comparing a recorded list
 * of call texts. The fixture installs the recording hooks before a test and clears them after it.
 * The list is shared and keeps growing, so the tests empty it between steps, and a comparison of
 * the whole list covers the order of the calls and the absence of others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MasterTestSupport.h"
#include "engine/PModule.h"

namespace {

using mastertest::Calls;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { mastertest::InstallRecordingHooks(); }
  void TearDown() override { mastertest::ClearHooks(); }
  PModule module_;
};

TEST_F(ModuleTest, EnterAndLeave) {
  EXPECT_EQ(module_.IsActive(), 0);
  module_.Enter();
  module_.Enter();
  // Two enters and one leave end inactive, so activity is a flag and not a nesting count.
  EXPECT_EQ(module_.IsActive(), 1);
  module_.Leave();
  EXPECT_EQ(module_.IsActive(), 0);
  EXPECT_EQ(module_.ReservedQuery(), 0);
  module_.SetModuleName("torvaGame_module");
  EXPECT_STREQ(module_.GetModuleName().c_str(), "torvaGame_module");
}

TEST_F(ModuleTest, WithoutALevelOnlyTheAudioMoves) {
  module_.FrameMove(0.25f);
  EXPECT_EQ(Calls(), std::vector<std::string>{"audio.frameMove 0.250000"});
  Calls().clear();
  module_.UpdateLevel(0.5f);
  EXPECT_EQ(Calls(), std::vector<std::string>{"camera.countDown 0.500000"});
}

TEST_F(ModuleTest, RenderClearsTheCameraButDrawsNoLevel) {
  const std::vector<std::string> prefix = {"camera.makeDefaultCameraCurrent", "camera.lookAtTarget",
                                           "camera.orthoNormalizeFrames"};
  // Suppression drops the clear in mode 0, but mode 2 makes its keep-background call either way.
  struct Case {
    int bloom;
    bool suppressed;
    const char* clear;  // null: none
  } cases[] = {
      {0, false, "camera.clear"},
      {1, false, "camera.clear"},
      {2, false, "camera.keepBackground"},
      {2, true, "camera.keepBackground"},
      {0, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bloom << " " << c.suppressed);
    mastertest::Cameras().bloomDebugMode = c.bloom;
    mastertest::Cameras().clearSuppressed = c.suppressed;
    Calls().clear();
    module_.Render();
    std::vector<std::string> expected = prefix;
    if (c.clear) {
      expected.push_back(c.clear);
    }
    expected.push_back("debug.resetFrameCounters");
    EXPECT_EQ(Calls(), expected);
  }

  // A current camera is used as it is; without any camera only the counters are reset.
  mastertest::Cameras().currentCamera = reinterpret_cast<PCamera*>(0x2000);
  Calls().clear();
  module_.Render();
  EXPECT_EQ(Calls().front(), "camera.lookAtTarget");
  mastertest::Cameras().currentCamera = nullptr;
  // The default camera has to go as well, or Render could fall back on it as in the cases above.
  mastertest::Cameras().hasDefaultCamera = false;
  Calls().clear();
  module_.Render();
  EXPECT_EQ(Calls(), std::vector<std::string>{"debug.resetFrameCounters"});
}

}  // namespace
