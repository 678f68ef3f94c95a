/*
 * Exercises nodes directly, without a stream: the name buffer, life state, dump texts, class chain
 * and creation by name. Several checks compare the addresses returned by GetName, not the text,
 * since sharing and reuse of the buffer are what they pin down. The fixture registers the test
 * classes before a test runs, because type ids come from registration. It also empties the dump
 * texts before and after, as they are shared by the whole process and a leftover line would break
 * the exact comparisons.
 */
#include "engine/PNode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestNodeClasses.h"
#include "core/PString.h"
#include "engine/PNodeSearch.h"

namespace {

class PNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTestClasses());
    PNode::ResetDumpTexts();
  }
  void TearDown() override { PNode::ResetDumpTexts(); }
};

TEST_F(PNodeTest, NewNodeHasTheSharedEmptyNameAndIsNotInitialised) {
  PNode a, b;
  EXPECT_STREQ(a.GetName(), "");
  EXPECT_EQ(a.GetName(), PNode::SharedEmptyName());
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_FALSE(a.IsInitialized());
  EXPECT_EQ(a.GetNodeState(), PNode::kCreated);
}

// The null entry has to be stepped over. A query for PNode's id stops at plain, the first real
// entry, although the nodes after it derive from PNode too.
TEST_F(PNodeTest, FindNodeOfTypeTakesTheFirstOfTheTypeOrOneDerivedFromIt) {
  PNode plain;
  PTestBase base;
  PTestLeaf leaf, leaf2;
  PBaseArray<PNode> nodes;
  nodes.Add(nullptr);
  nodes.Add(&plain);
  nodes.Add(&leaf);
  nodes.Add(&base);
  nodes.Add(&leaf2);
  EXPECT_EQ(FindNodeOfType(nodes, PTestBase::s_typeId), &leaf);  // through the base type
  EXPECT_EQ(FindNodeOfType(nodes, PTestLeaf::s_typeId), &leaf);
  EXPECT_EQ(FindNodeOfType(nodes, PNode::s_typeId), &plain);
  EXPECT_EQ(FindNodeOfType(nodes, PTestSilent::s_typeId), nullptr);
  EXPECT_EQ(FindNodeOfType(PBaseArray<PNode>(), PNode::s_typeId), nullptr);
}

TEST_F(PNodeTest, NameBufferIsReusedOnlyWhenTheCurrentNameIsLongEnough) {
  PNode node;
  node.SetName("");  // a new node always gets a buffer of its own
  EXPECT_NE(node.GetName(), PNode::SharedEmptyName());
  EXPECT_STREQ(node.GetName(), "");

  node.SetName("alpha");
  // Kept for its address: "abc" must land in the same buffer as "alpha". The following "omega" has
  // 5 characters against the current 3, so it no longer counts as fitting.
  const char* five = node.GetName();
  node.SetName("abc");
  EXPECT_EQ(node.GetName(), five) << "shorter name reuses the buffer";
  EXPECT_STREQ(node.GetName(), "abc");
  // The test is against the current name's length, not the buffer's size.
  node.SetName("omega");
  EXPECT_STREQ(node.GetName(), "omega");

  node.SetName("abc");
  // Source and destination are the same memory here, so SetName must not free or clear the buffer
  // before it has copied the text.
  node.SetName(node.GetName());  // the same text in place
  EXPECT_STREQ(node.GetName(), "abc");
  node.SetName(nullptr);
  EXPECT_STREQ(node.GetName(), "");
}

TEST_F(PNodeTest, LongerNameAfterAShorterOneAllocates) {
  // The new buffer is taken before the old one is freed, so its address differs.
  PNode node;
  node.SetName("abcde");
  node.SetName("abc");
  // This pointer may dangle after the next SetName, so it is compared as an address and not read
  // through.
  const char* three = node.GetName();
  node.SetName("vwxyz");
  EXPECT_STREQ(node.GetName(), "vwxyz");
  EXPECT_NE(node.GetName(), three);
}

TEST_F(PNodeTest, StateAndIdentity) {
  PNode a, b;
  a.SetName("same");
  b.SetName("same");
  // Equality is identity: two nodes with the same name still differ.
  EXPECT_FALSE(a.Equals(&b));
  EXPECT_TRUE(a.Equals(&a));
  a.SetNodeState(PNode::kInitialized);
  EXPECT_TRUE(a.IsInitialized());
  a.FinalCleanup();
  EXPECT_EQ(a.GetNodeState(), PNode::kCleanedUp);
  EXPECT_FALSE(a.IsInitialized());
}

TEST_F(PNodeTest, CloneOfAPlainNodeReturnsItsTarget) {
  PNode node, target;
  EXPECT_EQ(node.Clone(nullptr), nullptr);
  EXPECT_EQ(node.Clone(&target), &target);
}

// Each call appends a line and returns the whole text so far, so b's Dump still begins with A's
// line. DumpDetails collects in a text of its own, and DumpInto writes to the caller's string,
// which therefore holds A's line alone.
TEST_F(PNodeTest, DumpsAccumulateInTwoSeparateProcessWideTexts) {
  PNode a, b;
  a.SetName("A");
  b.SetName("B");
  EXPECT_STREQ(a.Dump(), "Node: 'A'\n");
  EXPECT_STREQ(b.Dump(), "Node: 'A'\nNode: 'B'\n");
  EXPECT_STREQ(b.DumpDetails(), "Node: 'B'\n");
  PTestLeaf leaf;
  leaf.SetName("L");
  EXPECT_STREQ(leaf.DumpDetails(), "Node: 'B'\nTestLeaf: 'L'\n");
  PString own;
  EXPECT_STREQ(a.DumpInto(own), "Node: 'A'\n");
}

TEST_F(PNodeTest, PNodeEndsEveryChain) {
  PNode node;
  EXPECT_EQ(PNode::s_typeId, 1);
  EXPECT_EQ(node.GetUpperType(), 1);
  EXPECT_TRUE(node.IsOfType(1));
  EXPECT_FALSE(node.IsOfType(0));
  EXPECT_FALSE(node.IsOfType(PTestBase::s_typeId));
  // -1 means there is no parent class. Asking for the name of an unknown id such as 77 falls back
  // to "Node" instead of null.
  EXPECT_EQ(node.GetExtendType(1), -1);
  EXPECT_STREQ(node.GetTypeName(), "Node");
  EXPECT_STREQ(node.GetExtendTypeName(1), "Node");
  EXPECT_STREQ(node.GetExtendTypeName(77), "Node");
}

// The chain is TestLeaf, TestBase, Node. GetExtendType gives the parent of the id passed in, while
// GetExtendTypeName gives the name of that id itself. An id outside the chain gets -1, the same
// answer as the root's.
TEST_F(PNodeTest, ClassChainOperations) {
  PTestLeaf leaf;
  const int leafId = PTestLeaf::s_typeId, baseId = PTestBase::s_typeId;
  EXPECT_EQ(leaf.GetUpperType(), leafId);
  EXPECT_STREQ(leaf.GetTypeName(), "TestLeaf");

  EXPECT_TRUE(leaf.IsOfType(leafId));
  EXPECT_TRUE(leaf.IsOfType(baseId));
  EXPECT_TRUE(leaf.IsOfType(1));
  EXPECT_FALSE(leaf.IsOfType(0));
  EXPECT_FALSE(leaf.IsOfType(PTestSplit::s_typeId)) << "a subclass is not an ancestor";

  EXPECT_EQ(leaf.GetExtendType(leafId), baseId);
  EXPECT_EQ(leaf.GetExtendType(baseId), 1);
  EXPECT_EQ(leaf.GetExtendType(1), -1);
  EXPECT_EQ(leaf.GetExtendType(PTestMap::s_typeId), -1);

  EXPECT_STREQ(leaf.GetExtendTypeName(leafId), "TestLeaf");
  EXPECT_STREQ(leaf.GetExtendTypeName(baseId), "TestBase");
  EXPECT_STREQ(leaf.GetExtendTypeName(1), "Node");
  EXPECT_STREQ(leaf.GetExtendTypeName(0), "Node");

  EXPECT_TRUE(PTestSplit::StaticIsOfType(baseId));
  EXPECT_FALSE(PTestBase::StaticIsOfType(leafId));
}

TEST_F(PNodeTest, CreateNamedNamesTheNewNode) {
  PTestLeaf* leaf = PTestLeaf::CreateNamed("guide");
  ASSERT_NE(leaf, nullptr);
  EXPECT_STREQ(leaf->GetName(), "guide");
  delete leaf;
  // Classes that cannot be built give null, so a caller must test the result before using it.
  EXPECT_EQ(PNode::CreateNamed("x"), nullptr);
  EXPECT_EQ(PTestAbstract::CreateNamed("x"), nullptr);
}

}  // namespace
