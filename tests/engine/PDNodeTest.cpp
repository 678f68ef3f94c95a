/*
 * Builds small PDNode trees and checks what the child lists, parents and parent groups hold after
 * each change. Make hands out named heap nodes that a parent takes over through AddChild, and
 * Names turns a child list into one string, so that order, count and membership are compared at
 * once. The fakes stand for entities, behaviours and groups; the fixture registers them ahead of
 * each test, before any lookup by type.
 */
#include "engine/PDNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PString.h"
#include "engine/PAttributeTypes.h"
#include "engine/PConsolePrint.h"
#include "fakes/SceneNodeFakes.h"

namespace {

template <class T>
T* Make(const char* name) {
  T* node = new T;
  node->SetName(name);
  return node;
}

std::string Names(PDNode& parent) {
  std::string out;
  for (int i = 0; i < parent.GetNumChildren(); ++i) {
    if (i) {
      out += ",";
    }
    out += parent.GetChild(i)->GetName();
  }
  return out;
}

class PDNodeTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSceneNodeFakes(); }
};

TEST_F(PDNodeTest, KindSortOrdersEntitiesBehavioursOthersCharRefs) {
  PDNode root;
  root.AddChild(Make<FakeObject>("object"));
  root.AddChild(Make<FakeBehaviour>("behaviour1"));
  root.AddChild(Make<FakeEntity>("entity"));
  root.AddChild(Make<FakeCharRef>("charref"));
  root.AddChild(Make<PDNode>("plain"));
  root.AddChild(Make<FakeBehaviour>("behaviour2"));
  root.AddChild(Make<FakeGroup>("group"));
  // PostInitOnce sorts the list by kind and keeps the order of arrival within a kind: behaviour1
  // stays ahead of behaviour2, and object, plain and group share one rank, so they remain as
  // added.
  root.PostInitOnce(&root);
  EXPECT_EQ(Names(root), "entity,behaviour1,behaviour2,object,plain,group,charref");
  root.SortChildren();
  EXPECT_EQ(Names(root), "entity,behaviour1,behaviour2,object,plain,group,charref");
  // Children appended after a sort, added, moved from another parent or listed, find their
  // places at the next sort; removing one keeps the order.
  PDNode other;
  other.AddChild(Make<FakeBehaviour>("moved"));
  root.AddChild(Make<FakeEntity>("late"));
  root.AddChild(other.GetChild(0));
  PDNode* listed = Make<FakeEntity>("listed");
  root.AppendChildEntry(listed);
  delete root.GetChild(root.GetChildIndexByName("plain"));
  // late and listed line up behind entity in the order they came, moved goes behind behaviour2,
  // and object and group close the gap left by plain.
  root.SortChildren();
  EXPECT_EQ(Names(root), "entity,late,listed,behaviour1,behaviour2,moved,object,group,charref");
}

// A child that adds a sibling during its InitOnce: the sibling is reached by the same loop and
// the parent's list is sorted once more afterwards.
class SpawningNode : public PDNode {
 public:
  void InitOnce(PDNode* group) override {
    PDNode::InitOnce(group);
    if (GetParent() != nullptr) {
      GetParent()->AddChild(Make<FakeEntity>("spawned"));
    }
  }
};

TEST_F(PDNodeTest, InitPassesLinkGroupsAndReachSpawnedSiblings) {
  FakeGroup group;
  group.SetName("group");
  PDNode* holder = Make<PDNode>("holder");
  group.AddChild(holder);  // the group had no group of its own: it gives itself
  EXPECT_EQ(holder->GetParentGroup(), &group);
  PDNode* plain = Make<PDNode>("plain");
  holder->AddChild(plain);
  EXPECT_EQ(plain->GetParentGroup(), &group);
  SpawningNode* spawner = Make<SpawningNode>("spawner");
  holder->AddChild(spawner);

  group.PreInitOnce(&group);
  EXPECT_EQ(group.GetParentGroup(), nullptr);  // the group is not its own group
  group.InitOnce(&group);
  EXPECT_TRUE(group.IsInitialized());
  // spawned was appended behind spawner while the loop ran; being an entity it sorts to the front,
  // and the other two keep their order.
  EXPECT_EQ(Names(*holder), "spawned,plain,spawner");
  PDNode* spawned = holder->GetChild(0);
  EXPECT_TRUE(spawned->IsInitialized());
  EXPECT_EQ(spawned->GetParentGroup(), &group);

  // The cleanup reaches grandchildren through holder but does not delete them: spawned can still
  // be asked for its state.
  group.FinalCleanup();
  EXPECT_EQ(spawned->GetNodeState(), PNode::kCleanedUp);
  EXPECT_FALSE(holder->IsInitialized());
}

TEST_F(PDNodeTest, PreInitOnceSetsTheFieldWithoutTheSubtree) {
  PDNode a, b;
  PDNode* child = Make<PDNode>("child");
  a.AddChild(child);
  FakeGroup group;
  // a is in no group, so the child has none until this call sets it.
  child->PreInitOnce(&group);
  EXPECT_EQ(child->GetParentGroup(), &group);
  child->InitOnce(&b);  // already has a group: kept
  EXPECT_EQ(child->GetParentGroup(), &group);
}

TEST_F(PDNodeTest, AddChildToPlainNodeKeepsTheChildsGroup) {
  FakeGroup group;
  PDNode plain;
  PDNode* child = Make<PDNode>("child");
  child->SetParentGroup(&group);
  plain.AddChild(child);
  EXPECT_EQ(child->GetParentGroup(), &group);
  EXPECT_EQ(child->GetParent(), &plain);
}

TEST_F(PDNodeTest, AddChildReparentsSoANodeHasOneOwner) {
  PDNode a, b;
  PDNode* child = Make<PDNode>("child");
  a.AddChild(child);
  a.AddChild(Make<PDNode>("other"));
  // No RemoveChild first: AddChild itself takes the child off a's list, otherwise both parents
  // would hold the same node.
  b.AddChild(child);
  EXPECT_EQ(Names(a), "other");
  EXPECT_EQ(Names(b), "child");
  EXPECT_EQ(child->GetParent(), &b);
  b.AddChild(child);  // again: still one entry
  EXPECT_EQ(b.GetNumChildren(), 1);
}

TEST_F(PDNodeTest, AddChildRefusesCycles) {
  PDNode root;
  PDNode* mid = Make<PDNode>("mid");
  PDNode* leaf = Make<PDNode>("leaf");
  root.AddChild(mid);
  mid->AddChild(leaf);
  // Taking root below leaf would close the loop root, mid, leaf, root, and a recursive walk down
  // the tree would not end. The refused calls change neither the lists nor the parent links.
  leaf->AddChild(&root);  // an ancestor
  mid->AddChild(mid);     // itself
  leaf->AddChild(nullptr);
  EXPECT_EQ(leaf->GetNumChildren(), 0);
  EXPECT_EQ(mid->GetNumChildren(), 1);
  EXPECT_EQ(root.GetParent(), nullptr);
}

TEST_F(PDNodeTest, RemoveChildAndDeletedChildLeaveNoEntry) {
  PDNode a, b;
  PDNode* x = Make<PDNode>("x");
  PDNode* y = Make<PDNode>("y");
  a.AddChild(x);
  a.AddChild(y);
  // A return of 0 does not tell the two outcomes apart: b refuses and has no children, while a
  // removes x and still has y. GetParent shows what happened.
  EXPECT_EQ(b.RemoveChild(x), 0);  // not b's child: the count, and x stays a's
  EXPECT_EQ(x->GetParent(), &a);
  EXPECT_EQ(a.RemoveChild(x), 0);
  EXPECT_EQ(x->GetParent(), nullptr);
  EXPECT_EQ(Names(a), "y");
  delete x;
  delete y;  // deleted by someone else: leaves a's list
  EXPECT_EQ(a.GetNumChildren(), 0);
}

TEST_F(PDNodeTest, LookupsByNameTypeAndPath) {
  PDNode root;
  PDNode* a = Make<PDNode>("A");
  PDNode* b = Make<PDNode>("B");
  PDNode* deepB = Make<PDNode>("B");
  PDNode* c = Make<FakeEntity>("C");
  root.AddChild(a);
  a->AddChild(deepB);
  root.AddChild(b);
  b->AddChild(c);
  PDNode* whole = Make<PDNode>("X|Y");
  c->AddChild(whole);

  EXPECT_EQ(root.GetChildByName("B"), deepB);  // depth first: A's subtree before B
  EXPECT_EQ(root.GetChildByName("none"), nullptr);
  EXPECT_EQ(root.GetChildIndexByName("B"), 1);
  EXPECT_EQ(root.GetChildIndexByName("C"), -1);
  EXPECT_EQ(b->GetChildOfType(FindTypeId("PEntity"), 0), c);
  EXPECT_EQ(b->GetChildOfType(FindTypeId("PEntity"), 1), nullptr);
  EXPECT_EQ(root.FindNodeByPath("A|B"), deepB);
  EXPECT_EQ(root.FindNodeByPath("B|C"), c);
  EXPECT_EQ(root.FindNodeByPath("X|Y"), whole);  // no child X: the subtrees are searched
  // A is found but holds no C, and the C below B is not taken in its place.
  EXPECT_EQ(root.FindNodeByPath("A|C"), nullptr);
}

TEST_F(PDNodeTest, PersistentChildrenAndCloneSkipOwnedBehaviours) {
  PDNode source;
  FakeEntity entity;
  FakeBehaviour* owned = Make<FakeBehaviour>("owned");
  // An entity set on the behaviour marks it as owned, which keeps it out of the persistent list
  // and out of the clone.
  owned->entity = &entity;
  source.AddChild(Make<FakeObject>("object"));
  source.AddChild(owned);
  FakeObject* nested = Make<FakeObject>("nested");
  source.GetChild(0)->AddChild(nested);
  source.AddChild(Make<PDNode>("plain"));  // clones to null: skipped
  PBaseArray<PDNode> persistent;
  source.GetPersistentChildren(persistent);
  // nested is missing because the list covers direct children; plain is in it although it cannot
  // be cloned.
  ASSERT_EQ(persistent.GetCount(), 2);
  EXPECT_STREQ(persistent[0]->GetName(), "object");
  EXPECT_STREQ(persistent[1]->GetName(), "plain");

  // A plain PDNode makes no copy of itself: with no target it returns null, with one it adds
  // copies of its children to that target and returns it.
  EXPECT_EQ(source.Clone(nullptr), nullptr);
  PDNode target;
  EXPECT_EQ(source.Clone(&target), &target);
  ASSERT_EQ(Names(target), "object");
  EXPECT_EQ(Names(*target.GetChild(0)), "nested");
}

TEST_F(PDNodeTest, FrameMoveModeRefilesOnlyInitialisedNodes) {
  FakeGroup group;
  PDNode* node = Make<PDNode>("n");
  group.AddChild(node);
  node->SetFrameMoveMode(3);
  EXPECT_TRUE(group.calls.empty());
  EXPECT_EQ(node->GetFrameMoveModeIndex(), 3);
  node->SetNodeState(PNode::kInitialized);
  node->SetDoFrameMove(false);
  node->SetFrameMoveMode(0);  // unchanged: filed again all the same
  // SetDoFrameMove(false) turns mode 3 into 0 and gives the first pair; the repeated 0 gives the
  // second.
  const std::vector<std::string> expected = {"remove n", "add n 0", "remove n", "add n 0"};
  EXPECT_EQ(group.calls, expected);
}

std::vector<std::string> g_console;
void CaptureConsole(const char* text) { g_console.emplace_back(text); }

TEST_F(PDNodeTest, ReadBackUsesTheEntityOfABehaviour) {
  g_console.clear();
  SetConsolePrint(&CaptureConsole);
  FakeGroup group;
  group.SetName("G");
  FakeEntity* entity = Make<FakeEntity>("E");
  group.AddChild(entity);
  FakeBehaviour* behaviour = Make<FakeBehaviour>("B");
  behaviour->entity = entity;
  entity->AddChild(behaviour);
  // The behaviour hands on its entity: the message names E, not B.
  behaviour->AddToReadBack();
  group.readBackAnswer = false;
  entity->AddToReadBack();
  PDNode loose;
  loose.SetName("L");
  loose.AddToReadBack();
  SetConsolePrint(nullptr);
  const std::vector<std::string> expected = {
      "Node E added to readback of pParentGroup G OK!\n",
      "Node E adding to readback of pParentGroup G FAILED!\n",
      "Node L is not in a pParentGroup - readback adding failed!\n"};
  EXPECT_EQ(g_console, expected);
}

TEST_F(PDNodeTest, ScreenGroupTestFollowsALayersReference) {
  FakeScreenGroup screen;
  FakeGroup layer, plain;
  PDNode ref, node;
  EXPECT_FALSE(node.IsInScreenGroup());
  node.SetParentGroup(&screen);
  EXPECT_TRUE(node.IsInScreenGroup());
  node.SetParentGroup(&plain);
  EXPECT_FALSE(node.IsInScreenGroup());
  ref.SetParentGroup(&screen);
  // layer is no screen group itself, but it refers to ref, whose group is one; the answer is taken
  // from there. plain has no such reference and stays false.
  layer.layerRef = &ref;
  node.SetParentGroup(&layer);
  EXPECT_TRUE(node.IsInScreenGroup());
}

TEST_F(PDNodeTest, DumpFollowsTheParentGroups) {
  FakeGroup outer, inner;
  outer.SetName("outer");
  inner.SetName("inner");
  inner.SetParentGroup(&outer);
  PDNode node;
  node.SetName("n");
  node.SetParentGroup(&inner);
  PString text;
  EXPECT_STREQ(node.DumpInto(text),
               "DNode: 'n'\nParentGroup:\nGroup: 'inner'\nParentGroup:\nGroup: 'outer'\n"
               "parentGroup == NULL\n");
}

TEST_F(PDNodeTest, AttributeTable) {
  PDNode node, other;
  PNodeFactory* f = GetNodeFactory();
  EXPECT_EQ(f->GetAttributeType(&node, "DisplayEvents"), ATTRTYPE_BOOL);
  EXPECT_EQ(f->GetAttributeType(&node, "Children"), ATTRTYPE_NODE_LIST);
  EXPECT_EQ(f->GetAttributeType(&node, "Name"), ATTRTYPE_STRING);  // through PNode
  EXPECT_EQ(f->GetAttributeType(&node, "Nothing"), ATTRTYPE_UNKNOWN);
  // Attributes are found by name although counting and listing by index give nothing.
  EXPECT_EQ(f->GetAttributeCount(&node), 0);
  EXPECT_STREQ(f->GetAttributeName(&node, 0), "");
  // The write has no effect: after setting 1 the value still reads 0. There is an int behind the
  // pointer although the type is ATTRTYPE_BOOL.
  int on = 1;
  f->SetAttribute(&node, "DisplayEvents", &on);
  EXPECT_EQ(*static_cast<int*>(f->GetAttribute(&node, "DisplayEvents")), 0);

  FakeGroup group;
  PDNode* child = Make<PDNode>("c");
  group.AddChild(child);  // child of the group, in its group
  // Setting Children adds one node to the list instead of replacing it, and moves the node away
  // from its former parent.
  f->SetAttribute(&node, "Children", child);
  f->SetAttribute(&node, "Children", child);  // already listed: one entry
  EXPECT_EQ(f->GetAttribute(&node, "Children"), static_cast<void*>(&node.GetChildren()));
  EXPECT_EQ(node.GetNumChildren(), 1);
  EXPECT_EQ(group.GetNumChildren(), 0);        // one owner
  EXPECT_EQ(child->GetParentGroup(), &group);  // no group link: ReadXml makes it
  // ReadXml hands the node's current group to its children even when given null, replacing the
  // link to group.
  node.SetParentGroup(&other);
  EXPECT_EQ(node.ReadXml(nullptr), 1);
  EXPECT_EQ(child->GetParentGroup(), &other);
}

}  // namespace
