/*
 * Checks how Python code reaches engine nodes through handles: the module's functions, the method
 * table of each type, lookup, conversion of arguments and results, and what a handle answers once
 * its node is gone. Tests bind handles under names starting with "h_", evaluate Python expressions
 * on them and compare the result with the C++ node. A handle does not keep its node alive, so the
 * nodes live on the stack or are deleted by hand. The interpreter and the method tables are shared
 * between tests, so a test that swaps a table must put it back.
 */
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/PNodeClass.h"
#include "engine/PNodePtrArray.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptRow.h"
#include "gfx/text/P3DText.h"

using namespace scripttest;

namespace {

// Joins the row names in table order with a space after each, so callers can compare the start or
// end of the table as text. A type without a table gives an empty string.
std::string RowNames(int typeId) {
  const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(typeId);
  std::string names;
  for (int i = 0; table != nullptr && i < table->count; ++i) {
    names += std::string(table->rows[i]->name) + " ";
  }
  return names;
}

// Handles bound in "__main__" for a test, dropped at its end.
class ScriptBindingTest : public ::testing::Test {
 protected:
  // The type id chooses the script type the handle shows, which may be an upper type of the node's
  // class.
  void Bind(const char* name, PNode* node, int typeId) {
    SetGlobal(name, PScriptWrapNode(node, typeId));
  }
  // Runs after the test body, when nodes on its stack are already destroyed, so the handles
  // dropped here may refer to dead nodes.
  void TearDown() override {
    // The names are gathered into a list first, because deleting from globals() while iterating
    // over it would raise an error.
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
    // An error left pending is reported in the test that caused it and not in a later one.
    EXPECT_EQ(PyErr_Occurred(), nullptr);
  }
};

TEST_F(ScriptBindingTest, ModuleListFollowsTheClassLists) {
  // 208 engine classes (PNode has no pair), 30 physics, 18 game-module, 41 level-editor and
  // 142 game classes (the reserved "Unknown" slots have none): a Create and a Get...Type row each.
  EXPECT_EQ(PScriptBinding::GetModuleFunctionCount(), 416 + 60 + 36 + 82 + 284);
  // Functions come in pairs, Create at an even index and its Get...Type right after it. The 208
  // engine pairs fill 0 to 415, so 414 and 415 are the last of them.
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(0), "CreatePFont");
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(1), "GetPFontType");
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(414), "CreatePCementEntityAttributes");
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(415), "GetPCementEntityAttributesType");
  RunScript("import torva\n");
  // The 878 paired functions plus the 36 names listed below, GetPNodeType among them because PNode
  // has no pair.
  EXPECT_EQ(
      EvalInt("len([n for n in dir(torva) if callable(getattr(torva, n)) and not n[0] == '_'])"),
      878 + 36);
  EXPECT_TRUE(EvalTrue(
      "all(hasattr(torva, n) for n in ('Vec3 Vec4 Color AddLayerRef AddStartupScript GetLevel "
      "GetEventNode GetEventOutNode GetEventSenderNode GetEventParamsNode GetRandomInt "
      "GetMainGroup GetResourceMaster GetRessourceMaster GetSettings GetCharacter "
      "GetCharacterByName PAssert GetProfile GetCharacterCount getCurrentLoadedGroup "
      "SetGameState GetGameState GetCurrentLevel GetStringFromFloat GetDebugMaster GetPNodeType "
      "GetAudioMaster GetTestMaster GetScriptPyObject GetUserAttributeValueAsPyObject "
      "GetLevelPath warning GetInputMaster LogNotify LogDebug').split())"));
}

// "Create" + class makes a free node of exactly that class, named, in its own script type.
TEST_F(ScriptBindingTest, CreateP3DTextMakesANamedTextShape) {
  RunScript("h_text = CreateP3DText('title')\n");
  PyObject* handle = Eval("h_text");
  // The cast proves the C++ class of the node, which the handle's type name alone would not.
  auto* text = dynamic_cast<P3DText*>(PScriptGetNode(handle));
  // Only this extra reference is dropped; h_text stays bound, and the node is deleted by hand
  // further down.
  Py_XDECREF(handle);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetOwnerObject(), nullptr) << "attached to nothing";
  EXPECT_EQ(EvalText("(type(h_text).__name__, h_text.GetName(), h_text.GetText())"),
            "('P3DText', 'title', 'EMPTY')");
  EXPECT_EQ(EvalInt("GetP3DTextType()"), P3DText::s_typeId);
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(P3DText::s_typeId)->count, 118);
  // Its own rows: flow boxes of 0 or less read back as 1, bold has no storage, a key on a text
  // not set up is only stored.
  EXPECT_EQ(EvalText("(h_text.SetFlowBoxWidth(-3), h_text.GetFlowBoxWidth(), "
                     "h_text.SetFlowBoxHeight(0), h_text.GetFlowBoxHeight())"),
            "(1, 1.0, 1, 1.0)");
  EXPECT_EQ(EvalText("(h_text.SetBold(1), h_text.GetBold())"), "(1, 0)");
  EXPECT_EQ(EvalText("(h_text.SetTextKey('/global/loading'), h_text.GetTextKey(), "
                     "h_text.GetText())"),
            "(1, '/global/loading', 'EMPTY')");
  EXPECT_EQ(EvalText("(h_text.SetText('LOADING'), h_text.GetText())"), "(1, 'LOADING')");
  // The handle is still bound, so the lookup that follows meets a node that no longer exists.
  delete text;
  EXPECT_EQ(EvalText("h_text.GetText"), "None");
}

TEST_F(ScriptBindingTest, TablesAreFlattenedOwnRowsFirst) {
  EXPECT_EQ(RowNames(PNode::s_typeId),
            "GetTypeName GetExtendTypeName IsOfType SetName GetName GetUpperType Equals "
            "GetExtendType Dump DumpDetails ");
  // 33 rows stand ahead of the 10 that come from PNode.
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PDNode::s_typeId)->count, 43);
  EXPECT_EQ(RowNames(PDNode::s_typeId).substr(0, 18), "GetATTRTYPE_FLOAT ");
  // 31 is the length of the expected ending with its trailing space; the same row names end
  // PNode's own table.
  EXPECT_EQ(RowNames(PDNode::s_typeId).substr(RowNames(PDNode::s_typeId).size() - 31),
            "GetExtendType Dump DumpDetails ");
  // A class without rows of its own carries its upper type's table.
  EXPECT_EQ(RowNames(PNodePtrArray::s_typeId), RowNames(PNode::s_typeId));
  // The leaf's 2 rows, 21 of PScriptTestNode and 43 of PDNode. The inherited GetValue is still
  // counted although the leaf has its own, so a lookup has to take the first match.
  EXPECT_EQ(PScriptBinding::GetTypeMethodTable(PScriptTestLeaf::s_typeId)->count, 2 + 21 + 43);
  EXPECT_EQ(RowNames(PScriptTestLeaf::s_typeId).substr(0, 21), "GetValue GetLeafOnly ");
}

TEST_F(ScriptBindingTest, LookupByTheNodesOwnClass) {
  PScriptTestLeaf leaf;
  // The leaf's own GetValue row answers ten times the stored value, so 4 reads as 40 and tells it
  // apart from the inherited row.
  leaf.SetValue(4);
  Bind("h_leaf", &leaf, PNode::s_typeId);  // handed out as a plain PNode
  EXPECT_EQ(EvalText("type(h_leaf).__name__"), "PNode");
  EXPECT_EQ(EvalInt("h_leaf.GetLeafOnly()"), 42);
  EXPECT_EQ(EvalInt("h_leaf.GetValue()"), 40);  // its own row hides the inherited one
  // An unknown name answers None where Python would normally raise AttributeError, so scripts can
  // test for a method by comparing with None.
  EXPECT_EQ(EvalText("h_leaf.NoSuchMethod"), "None");
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_TRUE(EvalTrue("'GetLeafOnly' in h_leaf.__methods__"));
  EXPECT_EQ(EvalText("h_leaf.__class__.__name__"), "PNode");
  // A class without a table answers None for every name.
  const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(PScriptTestLeaf::s_typeId);
  // GetName exists in PNode's table too, but the lookup does not fall back to the table of an
  // upper type or of the handle's script type.
  PScriptBinding::SetTypeMethodTable(PScriptTestLeaf::s_typeId, nullptr);
  EXPECT_EQ(EvalText("h_leaf.GetName"), "None");
  // Later tests use the same table, so it must be restored.
  PScriptBinding::SetTypeMethodTable(PScriptTestLeaf::s_typeId, table);
  // A handle on no node (a character index outside the level's) answers None for every name.
  EXPECT_EQ(EvalText("(GetCharacter(-1).GetName, GetCharacter(-1).GetName is None)"),
            "(None, True)");
}

// A lookup keeps its method for the handle and name, so looking it up again makes none. What
// is kept answers for no other handle and does not outlive a change of the tables.
TEST_F(ScriptBindingTest, RepeatedLookupsAnswerTheKeptMethod) {
  PScriptTestLeaf a, b;
  a.SetValue(4);
  b.SetValue(5);
  Bind("h_a", &a, PScriptTestLeaf::s_typeId);
  Bind("h_b", &b, PNode::s_typeId);
  // "is" compares identity, so this fails if a second lookup builds a new method object.
  EXPECT_TRUE(EvalTrue("h_a.GetValue is h_a.GetValue"));
  // Switching between two nodes of one class shows that a kept method belongs to its handle: 4
  // gives 40 and 5 gives 50 every time.
  EXPECT_EQ(EvalText("[h.GetValue() for h in (h_a, h_b, h_a, h_b)]"), "[40, 50, 40, 50]");
  a.SetValue(6);
  // The method is kept but not its result: 6 now reads as 60, and 100 calls add up to 6000.
  EXPECT_EQ(EvalInt("sum(h_a.GetValue() for i in range(100))"), 6000);
  const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(PScriptTestLeaf::s_typeId);
  // Changing the table has to discard the kept methods, or both handles would go on answering from
  // the old one.
  PScriptBinding::SetTypeMethodTable(PScriptTestLeaf::s_typeId, nullptr);
  EXPECT_EQ(EvalText("(h_a.GetValue, h_b.GetValue)"), "(None, None)");
  PScriptBinding::SetTypeMethodTable(PScriptTestLeaf::s_typeId, table);
  // The None answered while the table was missing must not be kept either.
  EXPECT_EQ(EvalInt("h_b.GetValue()"), 50);
}

TEST_F(ScriptBindingTest, HandleOfADeletedNodeIsSafe) {
  auto* leaf = new PScriptTestLeaf;
  Bind("h_gone", leaf, PScriptTestLeaf::s_typeId);
  // Both objects are taken while the node lives. The array handle refers to a list inside the
  // node, so it too must notice the deletion before it reads anything.
  RunScript("h_method = h_gone.GetValue\nh_array = h_gone.GetList()\n");
  delete leaf;
  EXPECT_EQ(EvalText("h_gone.GetValue"), "None");
  EXPECT_EQ(EvalText("h_method()"), "None");  // looked up before, called after
  EXPECT_EQ(EvalInt("h_array.GetSize()"), 0);
  EXPECT_EQ(EvalText("h_array.Get(0)"), "None");
  PDNode other;
  Bind("h_other", &other, PDNode::s_typeId);
  // A handle whose node is gone is accepted as an argument and equals no live node.
  EXPECT_EQ(EvalInt("h_other.Equals(h_gone)"), 0);
}

TEST_F(ScriptBindingTest, ArgumentsAndResults) {
  PScriptTestNode node;
  node.SetName("n");
  Bind("h_n", &node, PScriptTestNode::s_typeId);
  EXPECT_EQ(EvalInt("h_n.SetValue(12)"), 1);
  EXPECT_EQ(node.m_value, 12);
  // Both calls answer 1: the setter reports success and the 5 reads back as 1. A flag kept as 5
  // would make the sum 6.
  EXPECT_EQ(EvalInt("h_n.SetOn(5) + h_n.IsOn()"), 2);
  // The setter answers 1, so "and" goes on to the getter; an int is accepted where a float is
  // wanted.
  EXPECT_EQ(EvalFloat("h_n.SetScale(2) and h_n.GetScale()"), 2.0);
  EXPECT_EQ(EvalInt("h_n.Sum(1, 2.5, 'abc')"), 6);
  EXPECT_EQ(EvalText("h_n.GetLabel()"), "None");  // a null text
  // Bytes cross unchanged: UTF-8 as text, other bytes as escaped surrogates.
  RunScript("h_n.SetLabel('\\xe9\\udcff')\n");
  // U+00E9 becomes the two UTF-8 bytes c3 a9, while the surrogate U+DCFF stands for the single raw
  // byte ff.
  EXPECT_STREQ(node.m_label.c_str(), "\xc3\xa9\xff");
  EXPECT_TRUE(EvalTrue("h_n.GetLabel() == '\\xe9\\udcff'"));

  // Failures leave the node as it was.
  EXPECT_EQ(ErrorOf("h_n.SetName()"), "TypeError: SetName() takes exactly 1 argument (0 given)");
  EXPECT_EQ(ErrorOf("h_n.SetName(5)"), "TypeError: SetName() argument 1 must be str, not int");
  EXPECT_EQ(ErrorOf("h_n.GetName(1)"), "TypeError: GetName() takes no arguments (1 given)");
  // A float is refused and not cut to 1.
  EXPECT_EQ(ErrorOf("h_n.SetValue(1.5)"),
            "TypeError: SetValue() argument 1 must be int, not float");
  EXPECT_EQ(ErrorOf("h_n.SetValue(2**40)"),
            "OverflowError: SetValue() argument 1 does not fit a 32-bit int");
  EXPECT_EQ(ErrorOf("h_n.SetValue(value=1)"), "TypeError: SetValue() takes no keyword arguments");
  // A C string ends at its first null, so without this check the name would silently become "a".
  EXPECT_EQ(ErrorOf("h_n.SetName('a\\0b')"),
            "ValueError: SetName() argument 1: embedded null character");
  EXPECT_STREQ(node.GetName(), "n");
  EXPECT_EQ(node.m_value, 12);
}

TEST_F(ScriptBindingTest, NodeArgumentsAndResults) {
  PScriptTestNode node, partner;
  PDNode plain;
  Bind("h_n", &node, PScriptTestNode::s_typeId);
  Bind("h_p", &partner, PScriptTestNode::s_typeId);
  Bind("h_plain", &plain, PDNode::s_typeId);
  EXPECT_EQ(EvalText("h_n.GetPartner()"), "None");
  EXPECT_EQ(EvalInt("h_n.SetPartner(h_p)"), 1);
  EXPECT_EQ(node.m_partner, &partner);
  EXPECT_EQ(EvalText("type(h_n.GetPartner()).__name__"), "PScriptTestNode");
  // The same partner comes back under another script type: the type follows the method that hands
  // the node out, not the node's class.
  EXPECT_EQ(EvalText("type(h_n.GetPartnerAsNode()).__name__"), "PNode");
  // The check looks at the node's class: a PDNode is a node, but not the kind this method takes.
  EXPECT_EQ(ErrorOf("h_n.SetPartner(h_plain)"),
            "TypeError: SetPartner() argument 1 must be a PScriptTestNode node or None");
  EXPECT_EQ(ErrorOf("h_n.SetPartner(Vec3())"),
            "TypeError: SetPartner() argument 1 must be a node or None, not Vec3");
  // Both refused calls must leave the earlier partner in place.
  EXPECT_EQ(node.m_partner, &partner);
  EXPECT_EQ(EvalInt("h_n.SetPartner(None)"), 1);
  EXPECT_EQ(node.m_partner, nullptr);
  // Two handles on one node are distinct objects that compare equal.
  EXPECT_EQ(EvalText("(h_n.SetPartner(h_p), h_n.GetPartner() is h_n.GetPartner(), "
                     "h_n.GetPartner().Equals(h_n.GetPartner()), h_n.Equals(None))"),
            "(1, False, 1, 0)");
}

TEST_F(ScriptBindingTest, ValueArgumentsAreCopies) {
  PScriptTestNode node;
  Bind("h_n", &node, PScriptTestNode::s_typeId);
  RunScript("h_pos = h_n.GetPosition()\nh_pos.x = 9\n");
  // The script changed its own copy, so the node keeps 1 until SetPosition hands the value back.
  EXPECT_EQ(node.m_position.x, 1.0f);
  EXPECT_EQ(EvalInt("h_n.SetPosition(h_pos)"), 1);
  EXPECT_EQ(node.m_position.x, 9.0f);
  EXPECT_EQ(EvalInt("h_n.SetPosition(Color(4, 5, 6, 7))"), 1);  // four floats serve as three
  EXPECT_EQ(node.m_position.z, 6.0f);
  // The other direction is refused: three floats cannot fill a value of four.
  EXPECT_EQ(ErrorOf("h_n.SetTint(Vec3(1, 2, 3))"),
            "TypeError: SetTint() argument 1 must be a value of four floats, not Vec3");
  EXPECT_EQ(EvalText("[type(h_n.GetTint()).__name__, h_n.GetTint().a, h_n.GetRotation().w]"),
            "['Color', 0.75, 1.0]");
  EXPECT_EQ(EvalInt("h_n.SetRotation(Vec4(0, 1, 0, 0))"), 1);
  EXPECT_EQ(node.m_rotation.y, 1.0f);
  // The getter now has no position to point to, and a null result reaches the script as None.
  node.m_hasPosition = false;
  EXPECT_EQ(EvalText("h_n.GetPositionOrNull()"), "None");
}

TEST_F(ScriptBindingTest, NodeAndDynamicNodeRows) {
  PDNode parent, other;
  auto* child = new PScriptTestLeaf;
  child->SetName("kid");
  parent.SetName("p");
  // From here on the child belongs to the parent, so the test does not delete it.
  parent.AddChild(child);
  Bind("h_p", &parent, PDNode::s_typeId);
  Bind("h_o", &other, PDNode::s_typeId);
  std::string ids =
      "(" + std::to_string(PNode::s_typeId) + ", " + std::to_string(PDNode::s_typeId) + ")";
  RunScript("h_node, h_dnode = " + ids + "\n");
  EXPECT_EQ(
      EvalText("(h_p.GetTypeName(), h_p.GetExtendTypeName(h_dnode), h_p.GetExtendTypeName(h_node), "
               "h_p.GetExtendTypeName(9999))"),
      "('DNode', 'DNode', 'Node', 'Node')");
  // GetUpperType answers the node's own type here, while GetExtendType answers the type above the
  // one passed, or -1 for PNode, which has none above it.
  EXPECT_EQ(EvalText("(h_p.IsOfType(h_node), h_p.IsOfType(9999), h_p.GetExtendType(h_node), "
                     "h_p.GetExtendType(h_dnode) == h_node, h_p.GetUpperType() == h_dnode)"),
            "(1, 0, -1, True, True)");
  EXPECT_NE(EvalText("h_p.Dump()").find("DNode: 'p'"), std::string::npos);
  EXPECT_EQ(EvalText("[getattr(h_p, 'GetATTRTYPE_' + t)() for t in "
                     "('FLOAT', 'FLOAT3', 'FLOAT4', 'FLOAT4X4', 'TEXTURE', 'INT', 'BOOL')]"),
            "[0, 1, 2, 3, 4, 5, 6]");
  EXPECT_EQ(
      EvalText(
          "(h_p.GetUserAttributeName(0), h_p.GetUserAttributeCount(), h_p.GetDisplayEvents())"),
      "('', 0, 0)");
  // GetChild hands out a PDNode handle; the child's own methods stay reachable.
  EXPECT_EQ(EvalText("(type(h_p.GetChild(0)).__name__, h_p.GetChild(0).GetLeafOnly())"),
            "('PDNode', 42)");
  // An index past the end and a negative one both give None; a negative index does not count from
  // the end as in a Python list.
  EXPECT_EQ(EvalText("(h_p.GetChild(1), h_p.GetChild(-1), h_p.GetChildByName('kid').GetName())"),
            "(None, None, 'kid')");
  EXPECT_EQ(EvalInt("h_p.RegisterEventListener(h_o) + h_p.HasEventListener(h_o)"), 2);
  EXPECT_EQ(EvalInt("h_p.SetFrameMoveMode(4) and h_p.GetFrameMoveModeIndex()"), 4);
  EXPECT_EQ(ErrorOf("h_p.AddChild(GetEventNode())"), "");  // a handle on no node: refused, logged
  EXPECT_EQ(ErrorOf("h_p.AddChild(GetTestMaster())"),      // a PNode that is no PDNode
            "TypeError: AddChild() argument 1 must be a PDNode node or None");
  // Neither refused call added anything beside the first child.
  EXPECT_EQ(parent.GetNumChildren(), 1);
}

TEST_F(ScriptBindingTest, ChildArrayKeepsTheTreeWhole) {
  auto* parent = new PDNode;
  auto* a = new PDNode;
  auto* b = new PDNode;
  a->SetName("a");
  b->SetName("b");
  parent->AddChild(a);
  parent->AddChild(b);
  Bind("h_p", parent, PDNode::s_typeId);
  RunScript("h_kids = h_p.GetChildren()\n");
  EXPECT_EQ(EvalText("(type(h_kids).__name__, h_kids.GetSize(), h_kids.Get(1).GetName())"),
            "('PNodeArray', 2, 'b')");
  // Resetting this array must also clear the parent of each child, unlike the plain node list,
  // which leaves its nodes alone.
  EXPECT_EQ(EvalInt("h_kids.Reset()"), 1);
  EXPECT_EQ(parent->GetNumChildren(), 0);
  // The children live on without a parent: deleting the parent first never reaches them.
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(EvalInt("h_kids.Add(GetEventNode())"), 1);  // a null node is refused by AddChild
  delete parent;
  // The array lived in the deleted parent, so its handle now reports an empty list.
  EXPECT_EQ(EvalInt("h_kids.GetSize()"), 0);
  // Detached by Reset, the two nodes are the test's to delete.
  delete a;
  delete b;
}

TEST_F(ScriptBindingTest, NodeArrayHandle) {
  PScriptTestNode node;
  PDNode n0, n1, n2;
  n0.SetName("zero");
  n1.SetName("one");
  n2.SetName("two");
  PNodePtrArray ptrs;
  Bind("h_n", &node, PScriptTestNode::s_typeId);
  Bind("h_0", &n0, PDNode::s_typeId);
  Bind("h_1", &n1, PDNode::s_typeId);
  Bind("h_2", &n2, PDNode::s_typeId);
  Bind("h_ptrs", &ptrs, PNodePtrArray::s_typeId);
  RunScript("h_list = h_n.GetList()\n");
  EXPECT_EQ(EvalInt("h_list.Add(h_0)"), 1);
  // The capacity doubles when the list is full: 1, 2, then 4 for the third node, which leaves room
  // for the fourth without growing.
  EXPECT_EQ(node.m_list.GetCapacity(), 1);
  EXPECT_EQ(EvalInt("h_list.Add(h_1)"), 1);
  EXPECT_EQ(node.m_list.GetCapacity(), 2);
  EXPECT_EQ(EvalInt("h_list.Add(h_2) + h_list.Add(h_ptrs)"), 2);
  EXPECT_EQ(node.m_list.GetCapacity(), 4);
  EXPECT_EQ(EvalText("(h_list.GetSize(), h_list.GetIndex(h_1), h_list.GetIndex(h_n), "
                     "h_list.GetByName('two').GetName(), h_list.GetByName('none'), "
                     "type(h_list.Get(0)).__name__)"),
            "(4, 1, -1, 'two', None, 'PNode')");
  EXPECT_EQ(EvalText("h_list.GetByType(GetPNodePtrArrayType()).Equals(h_ptrs)"), "1");
  // The last entry goes first, while index 3 is still valid. Removing 0 then shifts the others
  // down and leaves 'one' and 'two'.
  EXPECT_EQ(EvalInt("h_list.Remove(3) + h_list.Remove(0)"), 2);
  EXPECT_EQ(EvalText("[h_list.Get(i).GetName() for i in range(h_list.GetSize())]"),
            "['one', 'two']");
  // Remove answers 1 even for an index outside the list, so only the unchanged size shows that
  // nothing was removed.
  EXPECT_EQ(EvalText("(h_list.Get(2), h_list.Get(-1), h_list.Remove(7), h_list.GetSize())"),
            "(None, None, 1, 2)");
  EXPECT_EQ(ErrorOf("h_list.Add(5)"),
            "TypeError: Add() argument 1 must be a node or None, not int");
  EXPECT_EQ(EvalInt("h_list.Reset() and h_list.GetSize()"), 0);
  EXPECT_STREQ(n0.GetName(), "zero");  // neither released nor detached
}

TEST_F(ScriptBindingTest, StringArrayHandle) {
  PScriptTestNode node;
  node.m_names.Add("first");
  node.m_names.Add("second");
  Bind("h_n", &node, PScriptTestNode::s_typeId);
  // Index 2 is just past the two names and gives None.
  EXPECT_EQ(EvalText("(h_n.GetNames().GetSize(), h_n.GetNames().Get(1), h_n.GetNames().Get(2), "
                     "type(h_n.GetNames()).__name__)"),
            "(2, 'second', None, 'PStringArray')");
}

TEST_F(ScriptBindingTest, ClassFunctions) {
  RunScript("h_made = CreatePDNode('made')\n");
  // These Python calls return borrowed references, so there is nothing to release here.
  PNode* made = PScriptGetNode(
      PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "h_made"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(EvalText("(type(h_made).__name__, h_made.GetName(), h_made.GetTypeName())"),
            "('PDNode', 'made', 'DNode')");
  delete made;
  // The type functions ignore whatever arguments they are given.
  EXPECT_EQ(EvalInt("GetPDNodeType(1, 'x')"), PDNode::s_typeId);
  // Unlike the errors of node methods, this message does not name the function that was called.
  EXPECT_EQ(ErrorOf("CreatePDNode()"), "TypeError: function takes exactly 1 argument (0 given)");
}

}  // namespace
