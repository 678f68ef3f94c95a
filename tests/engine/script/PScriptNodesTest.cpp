// The interpreter as the engine's script host: script instances of behaviours, the script
// behaviours, Python behaviours and route commands.
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PRouteEvent.h"
#include "engine/script/PBehaviourPython.h"
#include "engine/script/PScriptBehaviour.h"
#include "engine/script/PScriptBinding.h"

using namespace scripttest;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a node into a memory stream and returns the bytes. The size the node announces has to
// match what it then writes, so each use of this helper also checks GetStreamSize against
// WriteToStream.
Bytes Record(PNode& node) {
  PStream stream;
  stream.OpenWriteMemory();
  const int size = node.GetStreamSize(&stream);
  node.WriteToStream(&stream);
  // Copied while the stream is still open, so the result does not depend on the stream's memory
  // after Close.
  Bytes bytes(stream.GetMemory().data, stream.GetMemory().data + stream.GetMemory().size);
  EXPECT_EQ(int(bytes.size()), size);
  stream.Close();
  return bytes;
}

// Makes a new node from recorded bytes, and the caller owns it. No bytes may be left over, which
// shows that reading consumes exactly what writing produced, even when a part of the record is
// skipped.
PNode* ReadBack(const Bytes& bytes) {
  PStream stream;
  stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  PNode* node = stream.ReadNewNode();
  EXPECT_EQ(stream.BytesLeft(), 0u);
  stream.Close();
  return node;
}

// Defines a fresh Counter class in __main__ for each test and counts script errors from the test's
// start. Counter logs the calls the engine makes into it, so tests can compare the log with a
// list.
class ScriptNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console is shared by all script tests and its error count is not reset here, so each
    // test measures from its own starting value.
    m_errors = ScriptConsole().errors;
    ASSERT_EQ(RunScript("class Counter:\n"
                        "    def __init__(self, node):\n"
                        "        self.node = node\n"
                        "        self.calls = []\n"
                        "    def EventIn(self, name, sender):\n"
                        "        self.calls.append((name, sender.GetName()))\n"
                        "        return 1\n"
                        "    def Value(self): return 7\n"
                        "    def Text(self): return 'yes'\n"
                        "    def Add(self, a, b): return a + int(b)\n"
                        "    def IntValue1Changed(self):\n"
                        "        self.calls.append(self.node.GetIntValue1())\n"),
              1);
  }
  void TearDown() override {
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
  }
  // Errors reported since SetUp, including those a test provokes on purpose.
  int NewErrors() const { return ScriptConsole().errors - m_errors; }
  int m_errors = 0;
};

TEST_F(ScriptNodesTest, BehaviourScriptInstances) {
  PBehaviour behaviour;
  behaviour.SetName("b");
  PDNode sender;
  sender.SetName("s");
  // The behaviour is passed on as the constructor's node argument, which Counter keeps and later
  // calls back into.
  behaviour.GetScript().CreateInstance("Counter", &behaviour);
  ASSERT_TRUE(behaviour.GetScript().HasInstance());
  EXPECT_EQ(behaviour.GetScript().CallMethod("Value"), 7);
  // The method returns the text 'yes', and a non-empty text counts as true.
  EXPECT_TRUE(behaviour.GetScript().CallBoolMethod("Text"));
  // The script computes 2 + int(3.5), which is 2 + 3 = 5.
  EXPECT_EQ(behaviour.GetScript().CallIntFloatMethod("Add", 2, 3.5f), 5);
  // A missing method answers 0 like a method that returns 0; only the error count tells them
  // apart.
  EXPECT_EQ(behaviour.GetScript().CallMethod("Missing"), 0);
  EXPECT_EQ(NewErrors(), 1);
  behaviour.EventIn("hit", &sender);  // the script answers 1: handled
  SetGlobal("h_b", PScriptWrapNode(&behaviour, PBehaviour::s_typeId));
  EXPECT_EQ(EvalText("GetScriptPyObject(h_b).calls"), "[('hit', 's')]");
  // Equals compares the nodes behind the handles, so it holds even if the instance keeps a
  // different handle object from h_b.
  EXPECT_TRUE(EvalTrue("GetScriptPyObject(h_b).node.Equals(h_b)"));
  // The same class from an empty name keeps the instance; a class that does not exist drops it.
  behaviour.GetScript().CreateInstance("", &behaviour);
  EXPECT_TRUE(behaviour.GetScript().HasInstance());
  behaviour.GetScript().CreateInstance("NoSuchClass", &behaviour);
  EXPECT_FALSE(behaviour.GetScript().HasInstance());
  // Without an instance the answer is the number 0 and not None, which EvalInt would report as a
  // failure.
  EXPECT_EQ(EvalInt("GetScriptPyObject(h_b)"), 0);
  // One error came from the missing method and one from the missing class; the empty name added
  // none.
  EXPECT_EQ(NewErrors(), 2);
}

TEST_F(ScriptNodesTest, BehaviourScriptRows) {
  PBehaviour behaviour, owner;
  PDNode target;
  target.SetName("t");
  SetGlobal("h_b", PScriptWrapNode(&behaviour, PBehaviour::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&owner, PBehaviour::s_typeId));
  SetGlobal("h_t", PScriptWrapNode(&target, PDNode::s_typeId));
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PBehaviour::s_typeId)->count, 62);
  // Inside a tuple Python prints the repr of each element, so a text would show quotes and None
  // here is really None.
  EXPECT_EQ(EvalText("(h_b.GetID(), h_b.GetTargetName(), h_b.IsOwned(), h_b.GetOwner())"),
            "(-1, None, 0, None)");
  RunScript("h_b.SetTargetName('x')\nh_b.SetTargetName('x')\nh_b.AddTargetName('x')\n");
  // Setting the same name twice leaves one entry, while AddTargetName appends even a duplicate: 1
  // + 1 = 2.
  EXPECT_EQ(behaviour.GetTargetNames().GetCount(), 2);
  // Python evaluates a tuple from left to right, so the setter has run before the getters beside
  // it. The leading 1 is the setter's own answer.
  EXPECT_EQ(EvalText("(h_b.SetOwner(h_o), h_b.IsOwned(), type(h_b.GetOwner()).__name__)"),
            "(1, 1, 'PBehaviour')");
  // None is accepted as an owner and clears the link.
  EXPECT_EQ(EvalText("(h_b.SetOwner(None), h_b.IsOwned(), h_b.GetOwner())"), "(1, 0, None)");
  EXPECT_EQ(EvalText("(h_b.AddTarget(h_t), h_b.GetTarget().GetName(), h_b.GetTargets().GetSize())"),
            "(1, 't', 1)");
  EXPECT_EQ(EvalText("(h_b.SetActive(0), h_b.GetActive())"), "(1, 0)");
}

TEST_F(ScriptNodesTest, ScriptBehaviourReportsChangesOnly) {
  PScriptBehaviour behaviour;
  behaviour.SetName("sb");
  behaviour.SetScriptClassName("Counter");
  behaviour.GetScript().CreateInstance("Counter", &behaviour);
  SetGlobal("h_sb", PScriptWrapNode(&behaviour, PScriptBehaviour::s_typeId));
  // Setting 4 a second time changes nothing and calls nothing, so three calls leave two log
  // entries. IntValue1Changed reads the value back from the node, so the new value must be stored
  // before the script is told.
  RunScript(
      "h_sb.SetIntValue1(4)\nh_sb.SetIntValue1(4)\nh_sb.SetIntValue1(5)\nh_sb.SetName1('n1')\n");
  EXPECT_EQ(EvalText("GetScriptPyObject(h_sb).calls"), "[4, 5]");
  EXPECT_EQ(EvalText("(h_sb.GetName1(), h_sb.GetIntValue1())"), "('n1', 5)");
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(&behaviour), 3);
  EXPECT_STREQ(factory.GetAttributeName(&behaviour, 2), "IntValue1");

  std::unique_ptr<PNode> read(ReadBack(Record(behaviour)));
  // The cast checks that the record led back to the right class, not just to some node.
  auto* copy = dynamic_cast<PScriptBehaviour*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName1(), "n1");
  EXPECT_EQ(copy->GetIntValue1(), 5);
  std::unique_ptr<PNode> cloned(behaviour.Clone(nullptr));
  auto* clone = static_cast<PScriptBehaviour*>(cloned.get());
  EXPECT_STREQ(clone->GetName(), "sb");
  EXPECT_STREQ(clone->GetScriptClassName(), "Counter");
  // A clone carries the name and the script class but not the value: it has 0 where the node read
  // from the record has 5.
  EXPECT_EQ(clone->GetIntValue1(), 0);
}

TEST_F(ScriptNodesTest, PythonBehaviourDrivesItsObject) {
  // Driven takes no node because the script creates it itself; the behaviour only looks it up. The
  // object sits inside another one, so the dotted name holder.inner has to be followed step by
  // step.
  ASSERT_EQ(RunScript("class Driven:\n"
                      "    def __init__(self): self.calls = []\n"
                      "    def InitOnce(self): self.calls.append('InitOnce')\n"
                      "    def InitRun(self): self.calls.append('InitRun')\n"
                      "    def FinalCleanup(self): self.calls.append('FinalCleanup')\n"
                      "class Holder: pass\n"
                      "holder = Holder()\n"
                      "holder.inner = Driven()\n"),
            1);
  // Allocated with new because it becomes a child of the group, which takes over its deletion.
  auto* behaviour = new PBehaviourPython;
  SetGlobal("h_py", PScriptWrapNode(behaviour, PBehaviourPython::s_typeId));
  EXPECT_EQ(EvalInt("h_py.SetScript('driven.py', 'holder.inner')"), 1);
  PDNode group;
  group.AddChild(behaviour);
  // The call goes to the group and reaches the behaviour as its child, which is where the
  // 'InitOnce' entry in the log comes from.
  group.InitOnce(&group);
  EXPECT_FALSE(behaviour->GetActive());
  // The behaviour is inactive by now, yet direct calls still reach its object.
  behaviour->InitRun();
  behaviour->FinalCleanup();
  EXPECT_EQ(EvalText("holder.inner.calls"), "['InitOnce', 'InitRun', 'FinalCleanup']");
  // The object name is looked up, never run: a name that is code only fails to be found.
  EXPECT_EQ(EvalInt("h_py.SetObjectName('holder; raise SystemExit')"), 1);
  behaviour->InitRun();
  // The failed lookup counts as a single error. Had the text been run, it would have raised
  // SystemExit instead.
  EXPECT_EQ(NewErrors(), 1);
  EXPECT_EQ(GetNodeFactory()->GetAttributeType(behaviour, "Name"), 1000);
}

TEST_F(ScriptNodesTest, RouteCommandsRunWithTheRouteContext) {
  // The event types must be registered before an event id can be looked up by name.
  RegisterEventTypes();
  const int out = GetEventIdByName("eItemUsed");
  PDNode group, source, target;
  source.SetName("src");
  target.SetName("dst");
  auto* route = new PRouteEvent;
  route->SetName("route");
  group.AddChild(route);
  group.AddChild(&source);
  group.AddChild(&target);
  // The route knows its two ends by name only, so both nodes are named and placed in the same
  // group before InitOnce.
  route->SetEventOutNode("src");
  route->SetEventOut(out);
  route->SetEventInNode("dst");
  route->SetFireOnceOnly(0);
  route->SetEventInCommand(
      "seen = (GetEventNode().GetName(), GetEventOutNode().GetName(), "
      "GetEventSenderNode().GetName())\n");
  group.InitOnce(&group);
  PIntEventParameter parameter(1);
  source.ThrowEventId(GetEventGroupById(out), out, &source, &parameter);
  // The command has set a global in __main__, the module in which EvalText looks names up.
  EXPECT_EQ(EvalText("seen"), "('dst', 'src', 'src')");
  EXPECT_EQ(EvalText("GetEventNode().GetName"), "None");  // cleared after the command

  // Written, the command is compiled; read back, it runs in "torva" without its text.
  Bytes bytes = Record(*route);
  std::unique_ptr<PNode> read(ReadBack(bytes));
  auto* copy = static_cast<PRouteEvent*>(read.get());
  // The text is gone after reading, so the copy can answer an event only through its compiled
  // command.
  EXPECT_EQ(copy->GetEventInCommand(), nullptr);
  EXPECT_TRUE(copy->HasCompiledCommand());
  // Writing the copy again gives the same bytes, so a node without the text still keeps all that
  // its record needs.
  EXPECT_EQ(Record(*copy), bytes);
  group.AddChild(copy);
  // The group owns the copy from here on; without the release it would be deleted twice.
  read.release();
  copy->InitOnce(&group);
  // Setting seen to None in torva first means the later check can pass only if the copy's command
  // has run.
  RunScript("import torva\ntorva.seen = None\n");
  // With the first route switched off, only the copy answers the second event.
  route->SetActive(false);
  source.ThrowEventId(GetEventGroupById(out), out, &source, &parameter);
  // The import statement is not allowed inside an expression, so the module is fetched with
  // __import__.
  EXPECT_EQ(EvalText("__import__('torva').seen"), "('dst', 'src', 'src')");

  // From an untrusted load the compiled command is skipped, the rest of the record read.
  PScriptTrustScope untrusted(false);
  // The scope object lasts until the end of the test, so it covers this read and none of the
  // earlier ones. ReadBack still expects no bytes left, so the skipped command has to be stepped
  // over in full.
  std::unique_ptr<PNode> dropped(ReadBack(bytes));
  ASSERT_NE(dropped, nullptr);
  EXPECT_FALSE(static_cast<PRouteEvent*>(dropped.get())->HasCompiledCommand());
  EXPECT_EQ(static_cast<PRouteEvent*>(dropped.get())->GetEventOut(), out);
  // The two nodes live on the stack and must leave the group before it deletes its children. The
  // route and its copy stay, as they were allocated for the group to own.
  group.RemoveChild(&source);
  group.RemoveChild(&target);
}

}  // namespace
