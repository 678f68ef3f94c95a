// The settings node as scripts reach it: "GetSettings()" and its generated methods.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestEnv.h"
#include "engine/PSettings.h"
#include "engine/EngineEntry.h"

using namespace scripttest;

namespace {

// Starts the engine's entry before the settings node is used and resets the node on both sides of
// each test. The node is shared, so a value left changed would reach later tests.
class PSettingsScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEntry(EngineEntry());
    GetSettings()->ResetToDefaults();
  }
  void TearDown() override { GetSettings()->ResetToDefaults(); }
};

TEST_F(PSettingsScriptTest, MethodsForwardToTheNode) {
  EXPECT_EQ(EvalText("type(GetSettings()).__name__"), "PSettings");
  EXPECT_EQ(EvalText("GetSettings().GetName()"), "Settings");
  EXPECT_EQ(EvalInt("GetSettings().SetVSync(5)"), 1);
  // A script does not get its own number back: 5 is stored as code 1002, and GetVSync answers 1.
  EXPECT_EQ(GetSettings()->GetVSyncCode(), 1002);
  EXPECT_EQ(EvalInt("GetSettings().GetVSync()"), 1);

  ASSERT_EQ(RunScript("s = GetSettings()\n"
                      "s.SetStaticFramesPerSecond(60.0)\n"
                      "s.SetTextureNameSuffix('_hi')\n"
                      "s.SetMemoryDebugParam(3, 9)\n"
                      "s.SetFogColor(Color(0.5, 0.25, 0.125, 1.0))\n"
                      "s.SetWindow(640, 480)\n"
                      "s.SaveInputMapping()\n"),
            1);
  // Some values set by the script are read back through C++ and others through a script, so both
  // views must agree on one node.
  EXPECT_FLOAT_EQ(GetSettings()->GetStaticFramesPerSecond(), 60.0f);
  EXPECT_EQ(EvalText("GetSettings().GetTextureNameSuffix()"), "_hi");
  EXPECT_EQ(EvalInt("GetSettings().GetMemoryDebugParam(3)"), 9);
  // 0.25 is exact in binary, so the exact comparison holds even if the component is kept as a
  // float.
  EXPECT_DOUBLE_EQ(EvalFloat("GetSettings().GetFogColor().g"), 0.25);
  EXPECT_EQ(EvalInt("GetSettings().GetUseTouchInput()"), 0);
  EXPECT_EQ(EvalText("GetSettings().GetInputControls"), "None");  // C++ only
  EXPECT_EQ(EvalInt("GetSettings().IsOfType(GetPSettingsType())"), 1);
  // The global s would otherwise stay in __main__ after the test.
  RunScript("del s\n");
}

// The module's types name it as theirs (making one then raises no "no __module__" warning),
// and keep their plain names for scripts and messages.
TEST_F(PSettingsScriptTest, TheModulesTypesNameTheModule) {
  // One sample of each kind of type: a node handle, a plain value, and a method read from a handle
  // without calling it.
  for (const char* value : {"GetSettings()", "Vec3(1, 2, 3)", "GetSettings().GetName"}) {
    EXPECT_EQ(EvalText(std::string("type(") + value + ").__module__"), "torva") << value;
  }
  EXPECT_EQ(EvalText("type(GetSettings()).__name__"), "PSettings");
  EXPECT_EQ(EvalText("repr(type(Vec3(1, 2, 3)))"), "<class 'torva.Vec3'>");
}

}  // namespace
