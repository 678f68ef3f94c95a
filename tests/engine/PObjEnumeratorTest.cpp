/*
 * Walks small hand-built trees with the enumerator template to pin its order, type filter, shape
 * lookup and depth limit, then checks how PNodePtrArray grows and removes. Start or StartOfType
 * sets the root and restarts the walk, after which each NextNode or NextShape call moves it on.
 * The trees use plain structs in place of engine objects.
 */
#include "engine/PObjEnumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/LogCapture.h"
#include "engine/PNodePtrArray.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"

namespace {

// An object of the hierarchy: a type, child objects and an optional shape.
struct Shape {
  int type;
  bool IsOfType(int t) const { return t == type; }
};

// Children and shape are borrowed pointers, so whoever builds the tree must keep them alive during
// the walk. GetChildObject does not check its index.
struct Object {
  explicit Object(std::string n = "", int t = 0) : name(std::move(n)), type(t) {}
  std::string name;
  int type;
  Shape* shape = nullptr;
  std::vector<Object*> children;
  int GetChildObjectCount() const { return int(children.size()); }
  Object* GetChildObject(int i) const { return children[i]; }
  Shape* GetShape() const { return shape; }
  bool IsOfType(int t) const { return t == type; }
};

using Enumerator = PObjEnumeratorOf<Object>;

// root(1) -> a(2) -> [b(1), c(2)], d(1)
struct Tree {
  // The links point at members of this same Tree, so a copy would still refer to the original's
  // objects.
  Object root{"root", 1}, a{"a", 2}, b{"b", 1}, c{"c", 2}, d{"d", 1};
  Shape shapeA{7}, shapeC{8};
  Tree() {
    root.children = {&a, &d};
    a.children = {&b, &c};
    a.shape = &shapeA;
    c.shape = &shapeC;
  }
};

std::string Walk(Enumerator& e) {
  std::string out;
  while (Object* o = e.NextNode()) {
    out += o->name;
  }
  return out;
}

// The filter decides what is returned, not where the walk goes: b has type 1 and is found although
// its parent a, of type 2, is passed over.
TEST(PObjEnumeratorTest, PreOrderByType) {
  Tree t;
  Enumerator e;
  e.Start(&t.root);
  EXPECT_EQ(Walk(e), "rootabcd");
  EXPECT_EQ(e.NextNode(), nullptr);
  e.StartOfType(&t.root, 1);
  EXPECT_EQ(Walk(e), "rootbd");
  e.StartOfType(&t.root, 2);
  EXPECT_EQ(Walk(e), "ac");
}

TEST(PObjEnumeratorTest, LoneRootOfAnotherType) {
  Object lone{"lone", 3};
  Enumerator e;
  e.StartOfType(&lone, 1);
  EXPECT_EQ(e.NextNode(), nullptr);
  EXPECT_EQ(e.NextNode(), nullptr);
}

TEST(PObjEnumeratorTest, Shapes) {
  Tree t;
  Enumerator e;
  // Here the type is matched against the shape, not the object: c has type 2, but its shape has
  // type 8.
  e.StartOfType(&t.root, 8);
  EXPECT_EQ(e.NextShape(), &t.shapeC);
  EXPECT_EQ(e.NextShape(), nullptr);
  e.Start(&t.root);
  EXPECT_EQ(e.NextShape(), nullptr);  // the root has none: a caller's loop ends here
  EXPECT_EQ(e.NextShape(), &t.shapeA);
}

TEST(PObjEnumeratorTest, DeeperThanTheStacksIsCutWithAnError) {
  // The chain has 56 objects, depths 0 to 55, so the last five are cut off. The sibling "y" under
  // the root shows that the walk resumes after the cut.
  const int levels = Enumerator::kMaxDepth + 5;
  std::vector<std::unique_ptr<Object>> chain;
  for (int i = 0; i <= levels; ++i) {
    chain.push_back(std::make_unique<Object>());
    chain.back()->name = "x";
    if (i > 0) {
      chain[i - 1]->children.push_back(chain[i].get());
    }
  }
  Object sibling{"y", 0};
  chain[0]->children.push_back(&sibling);
  LogCapture log;
  Enumerator e;
  e.Start(chain[0].get());
  std::string seen = Walk(e);
  EXPECT_EQ(seen, std::string(Enumerator::kMaxDepth + 1, 'x') + "y");  // depths 0..50, then on
  EXPECT_TRUE(log.Contains("deeper than 50 levels"));
}

TEST(PNodePtrArrayTest, GrowsAndKeepsEntries) {
  GetNodeFactory()->Reset();
  RegisterAllTypes();
  PNode* made = GetNodeFactory()->CreateNodeByTypeName("PNodePtrArray");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "NodePtrArray");
  EXPECT_EQ(GetNodeFactory()->GetAttributeType(made, "Name"), 1000);  // no attributes at all
  delete made;

  PNodePtrArray array;
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 30);
  // The array must not delete its entries: these nodes live on the stack and are destroyed before
  // it.
  PNode nodes[31];
  for (int i = 0; i < 30; ++i) {
    nodes[i].SetName(("n" + std::to_string(i)).c_str());
    array.Add(&nodes[i]);
    // The array grows as soon as the 30th entry fills it, not when a 31st arrives.
    EXPECT_EQ(array.GetCapacity(), i < 29 ? 30 : 60) << i;
  }
  EXPECT_EQ(array.GetCount(), 30);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(array.Get(i), &nodes[i]);
  }
  EXPECT_EQ(array.GetMemSize(), 60 * int(sizeof(PNode*)));
  EXPECT_EQ(array.FindByName("n7"), &nodes[7]);
  EXPECT_EQ(array.FindByName("none"), nullptr);
  array.Remove(&nodes[7]);
  array.RemoveAt(0);
  EXPECT_EQ(array.GetCount(), 28);
  EXPECT_EQ(array.Get(0), &nodes[1]);
  // Two entries ahead of nodes[8] are gone, so it moves from index 8 to 6, with order kept.
  EXPECT_EQ(array.Get(6), &nodes[8]);
  EXPECT_EQ(array.Get(28), nullptr);
  array.Clear();
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 60);

  PNodePtrArray stepless;
  // A step of zero must not stop growth: 31 entries exceed the initial 30 slots.
  stepless.SetGrowStep(0);
  for (int i = 0; i < 31; ++i) {
    stepless.Add(&nodes[i]);
  }
  EXPECT_EQ(stepless.GetCount(), 31);
  EXPECT_EQ(stepless.Get(30), &nodes[30]);
}

}  // namespace
