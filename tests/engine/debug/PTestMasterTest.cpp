/*
 * Tests the script-driven test master from both sides: Python code starts and stops it, and C++
 * code plays the frames. The fixture defines a script function that appends the steps it receives
 * to a list, and the tests read that list back as text. The remaining tests check test masters
 * created by scripts, their type information and the script access to the debug master.
 */
#include "engine/script/ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PTestMaster.h"
#include "engine/script/PScriptBinding.h"

using namespace scripttest;

namespace {

// The engine master's frame rule: the process-wide test master is updated once per frame
// whose time step is not frozen, with that frame's step.
void Frame(float dt, bool frozen) {
  if (!frozen) {
    GetTestMaster()->Update(dt);
  }
}

class PTestMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console's error count runs on between tests, so the tests compare against this starting
    // value.
    m_errors = ScriptConsole().errors;
    RunScript("steps = []\ndef Test_UpdateGameState(dt): steps.append(dt)\n");
  }
  void TearDown() override { GetTestMaster()->StopTesting(); }
  int m_errors = 0;
};

// The frozen frame of 0.05 is missing from the list, but a frame with a zero step is not frozen
// and still reaches the script.
TEST_F(PTestMasterTest, CallsTheScriptOncePerUnfrozenFrameWhileTesting) {
  Frame(0.016f, false);
  EXPECT_EQ(EvalText("steps"), "[]");  // off: nothing runs
  EXPECT_EQ(EvalInt("GetTestMaster().StartTesting()"), 1);
  EXPECT_TRUE(GetTestMaster()->IsTesting());
  Frame(0.05f, true);
  Frame(0.016f, false);
  Frame(0.0f, false);
  EXPECT_EQ(EvalText("steps"), "[0.016, 0.0]");
  EXPECT_EQ(EvalInt("GetTestMaster().StopTesting()"), 1);
  Frame(0.016f, false);
  EXPECT_EQ(EvalInt("len(steps)"), 2);
}

TEST_F(PTestMasterTest, AMissingFunctionIsReportedEveryFrame) {
  RunScript("del Test_UpdateGameState\n");
  GetTestMaster()->StartTesting();
  Frame(0.016f, false);
  Frame(0.016f, false);
  EXPECT_EQ(ScriptConsole().errors - m_errors, 2);
  EXPECT_TRUE(GetTestMaster()->IsTesting());
}

TEST_F(PTestMasterTest, ScriptMadeTestMastersAreOrdinaryNodes) {
  RunScript("made = CreatePTestMaster('mine')\nmade.StartTesting()\n");
  // Eval returns a reference the caller has to release; the script variable still holds its own.
  PyObject* handle = Eval("made");
  PNode* made = PScriptGetNode(handle);
  Py_XDECREF(handle);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(static_cast<PTestMaster*>(made)->IsTesting());
  EXPECT_FALSE(GetTestMaster()->IsTesting());
  EXPECT_EQ(EvalText("(made.GetName(), made.GetTypeName(), type(made).__name__, "
                     "GetTestMaster().Equals(GetTestMaster()), made.Equals(GetTestMaster()))"),
            "('mine', 'TestMaster', 'PTestMaster', 1, 0)");
  const std::string ids =
      "(" + std::to_string(PTestMaster::s_typeId) + ", " + std::to_string(PNode::s_typeId) + ")";
  // GetExtendType gives the parent's type id, and -1 for PNode, which has none.
  EXPECT_EQ(EvalText("[made.GetExtendTypeName(i) for i in " + ids +
                     "] + [made.GetExtendType(i) for i in " + ids + "]"),
            "['TestMaster', 'Node', " + std::to_string(PNode::s_typeId) + ", -1]");
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PTestMaster::s_typeId)->count, 12);
  // The script lets go of its handle first; the node itself is then deleted from C++.
  RunScript("del made\n");
  delete made;
}

// The module function hands scripts the one debug master.
TEST(ScriptDebugMasterTest, GetDebugMasterAnswersTheEnginesDebugMaster) {
  PyObject* handle = Eval("GetDebugMaster()");
  EXPECT_EQ(PScriptGetNode(handle), GetDebugMaster());
  Py_XDECREF(handle);
  EXPECT_EQ(EvalText("type(GetDebugMaster()).__name__"), "PDebugMaster");
}

}  // namespace
