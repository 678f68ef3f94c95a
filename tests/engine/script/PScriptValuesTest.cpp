/*
 * Checks the value types scripts compute with and the module's global functions by evaluating
 * short Python texts in the shared interpreter. EvalText and EvalInt compare results, while
 * ErrorOf runs a statement and returns the exception it raised as text. There is no fixture to
 * clean up: plain values such as c and v stay in __main__, and each test sets the ones it reads.
 * Handles on stack nodes are deleted at the end of the test body, while their nodes still exist.
 */
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/PScriptBinding.h"

using namespace scripttest;

namespace {

TEST(ScriptValuesTest, ConstructorsAndComponents) {
  EXPECT_EQ(EvalText("(type(Vec3()).__name__, Vec3().x, Vec3().y, Vec3().z)"),
            "('Vec3', 0.0, 0.0, 0.0)");
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_EQ(EvalText("(Vec3(1, 2, 3).x, Vec3(1, 2, 3).y, Vec3(1, 2, 3).z)"), "(1.0, 2.0, 3.0)");
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  // Vec4 is a second name for Color, so the type reports itself as Color.
  EXPECT_EQ(EvalText("type(Vec4(1, 2, 3, 4)).__name__"), "Color");
  // The letters rgba and xyzw reach the same four components, in the same order.
  EXPECT_EQ(EvalText("[getattr(Vec4(1, 2, 3, 4), n) for n in 'rgbaxyzw']"),
            "[1.0, 2.0, 3.0, 4.0, 1.0, 2.0, 3.0, 4.0]");
  EXPECT_EQ(EvalText("[Vec4().x, Vec4().w]"), "[0.0, 0.0]");
  EXPECT_EQ(EvalText("Color(0.5, 0.25, 1, 0.75).a"), "0.75");
  // Arguments of neither form: the second form's error.
  EXPECT_EQ(ErrorOf("Vec3(1, 2)"), "TypeError: Vec3() takes exactly 0 arguments (2 given)");
  EXPECT_NE(ErrorOf("Color(1, 2, 3)"), "");
}

TEST(ScriptValuesTest, SetForms) {
  // With three numbers the fourth component becomes 1: it starts at 0 here and reads 1.0
  // afterwards, under both of its names.
  RunScript("c = Color(0, 0, 0, 0)\nc.set(0.5, 0.25, 1.0)\n");
  EXPECT_EQ(EvalText("(c.a, c.w, c.r)"), "(1.0, 1.0, 0.5)");
  EXPECT_EQ(EvalInt("c.set(1, 2, 3, 4)"), 1);
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_EQ(EvalText("(c.r, c.a)"), "(1.0, 4.0)");
  RunScript("q = Vec4(1, 2, 3, 4)\nq = __import__('torva').Vec4(1, 2, 3, 4)\n");
  RunScript("v = Vec3(1, 2, 3)\n");
  // A set with the wrong number of arguments fails as a whole and leaves all three components as
  // they were.
  EXPECT_NE(ErrorOf("v.set(1, 2)"), "");
  EXPECT_EQ(EvalText("(v.x, v.y, v.z)"), "(1.0, 2.0, 3.0)");
  EXPECT_EQ(EvalInt("v.set(4, 5, 6)"), 1);
  EXPECT_EQ(EvalText("(v.x, v.y, v.z)"), "(4.0, 5.0, 6.0)");
}

TEST(ScriptValuesTest, QuaternionSetNeedsFour) {
  // A "vec3" comes from quaternion getters; its set takes exactly four numbers.
  PScriptTestNode node;
  SetGlobal("node", PScriptWrapNode(&node, PScriptTestNode::s_typeId));
  RunScript("r = node.GetRotation()\n");
  EXPECT_EQ(EvalText("type(r).__name__"), "vec3");
  EXPECT_NE(ErrorOf("r.set(1, 2, 3)"), "");
  // The refused set leaves the rotation at its starting value, with w at 1.
  EXPECT_EQ(EvalText("(r.x, r.y, r.z, r.w)"), "(0.0, 0.0, 0.0, 1.0)");
  RunScript("del node, r\n");
}

TEST(ScriptValuesTest, AttributeErrors) {
  RunScript("v = Vec3(1, 2, 3)\n");
  EXPECT_EQ(ErrorOf("v.w"), "AttributeError: 'Vec3' object has no attribute 'w'");
  EXPECT_EQ(ErrorOf("v.q"), "AttributeError: 'Vec3' object has no attribute 'q'");
  // Writing an unknown attribute gives just its name as the message, while reading one also names
  // the type.
  EXPECT_EQ(ErrorOf("v.q = 1"), "AttributeError: q");
  EXPECT_EQ(ErrorOf("Color(1, 2, 3, 4).red = 1"), "AttributeError: red");
  EXPECT_NE(ErrorOf("del v.x"), "");
  // A value that is not a number leaves the component and no error.
  EXPECT_EQ(ErrorOf("v.x = 'text'"), "");
  EXPECT_EQ(EvalText("v.x"), "1.0");
  EXPECT_EQ(ErrorOf("v.y = 7"), "");
  EXPECT_EQ(EvalText("v.y"), "7.0");
}

TEST(ScriptValuesTest, GlobalFunctions) {
  EXPECT_EQ(EvalInt("GetRandomInt(5, 5)"), 5);
  // Bounds in the wrong order give 0 instead of an error, while equal bounds give that bound.
  EXPECT_EQ(EvalInt("GetRandomInt(7, 3)"), 0);
  // The upper bound is excluded: 200 draws from 0 to 10 must all stay below 10.
  EXPECT_TRUE(EvalTrue("all(0 <= GetRandomInt(0, 10) < 10 for i in range(200))"));
  EXPECT_EQ(EvalText("GetStringFromFloat(0.1)"), "0.100000");
  // The text has six decimals, so 1/3 is cut to 0.333333 and 0.1 is padded to 0.100000.
  EXPECT_EQ(EvalText("GetStringFromFloat(1.0 / 3)"), "0.333333");
  EXPECT_EQ(EvalInt("AddStartupScript('later.py')"), 1);
  // Outside a route command, the event nodes are handles on no node.
  EXPECT_EQ(EvalText("(type(GetEventNode()).__name__, GetEventNode().GetName)"), "('PNode', None)");
  // Services not started answer a handle on no node of the named class, or 0.
  EXPECT_EQ(EvalText("type(GetLevel()).__name__"), "PLevel");
  EXPECT_EQ(EvalText("type(GetRessourceMaster()).__name__"), "PRessourceMaster");
  EXPECT_EQ(EvalInt("GetGameState()"), 0);
  EXPECT_EQ(
      EvalText("(type(GetInputMaster()).__name__, GetInputMaster().Equals(GetInputMaster()))"),
      "('PInput', 1)");
  EXPECT_EQ(
      EvalText(
          "(GetInputMaster().AddTestKey(30), type(CreatePMicrophoneController(\"mic\")).__name__,"
          " GetPMicrophoneControllerType() == GetPMicrophoneControllerType())"),
      "(1, 'PMicrophoneController', True)");
  EXPECT_EQ(EvalInt("GetCharacterCount()"), 0);
  // On a handle without a node the method name itself reads as None, so it is not called here.
  EXPECT_EQ(EvalText("GetCharacter(3).GetName"), "None");
  EXPECT_EQ(ErrorOf("SetGameState(5)"),
            "TypeError: SetGameState() argument 1 must be a node or None, not int");
  // None is a valid argument, unlike the number above, which is neither a node nor None.
  EXPECT_EQ(EvalInt("SetGameState(None)"), 1);
  EXPECT_EQ(EvalInt("GetPNodeType(1, 2)"), PNode::s_typeId);
  PDNode dnode;
  SetGlobal("dnode", PScriptWrapNode(&dnode, PDNode::s_typeId));
  EXPECT_EQ(ErrorOf("GetScriptPyObject(dnode)"),
            "SystemError: GetScriptPyObject(obj) obj is not of type PBehaviour!");
  EXPECT_EQ(EvalText("GetUserAttributeValueAsPyObject(dnode, 0)"), "None");
  // Only the first 12 characters are compared, the length of "SystemError:", so the message itself
  // may vary.
  EXPECT_EQ(ErrorOf("GetUserAttributeValueAsPyObject(Vec3(), 0)").substr(0, 12), "SystemError:");
  RunScript("del dnode\n");
}

}  // namespace
