/*
 * Exercises three pointer arrays that differ in what they do with their elements. PBaseArray
 * stores bare pointers and covers growth, order and search; PArray can also delete what it holds;
 * PPArray counts a reference for the slots it fills. Ownership is observed through Counted, whose
 * destructor adds one to an int owned by the test.
 */
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PPArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its deletions; stands in for the engine's reference-counted objects.
struct Counted : PRefCount {
  explicit Counted(int* deleted) : deleted(deleted) {}
  ~Counted() override { ++*deleted; }
  // Borrowed from the test, so that int has to outlive the object: the destructor writes through
  // it.
  int* deleted;
};

// Just enough of a node for the name lookup.
struct FakeNode {
  std::string name;
  const char* GetName() const { return name.c_str(); }
};

TEST(PBaseArray, GrowsFromFirstCapacityByDoubling) {
  int a = 0;
  PBaseArray<int, 1> one;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    one.Add(&a);
    // Recorded after each add: the fourth element fills the block of 4 without growth, and the
    // fifth doubles it to 8.
    seen.push_back(one.GetCapacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 4, 8}));
  EXPECT_EQ(one.GetCount(), 5);

  PBaseArray<int, 14> fourteen;
  EXPECT_EQ(fourteen.GetCapacity(), 0);
  EXPECT_EQ(fourteen.begin(), nullptr);  // no block before the first growth
  // The first add takes a block of 14, and the fifteenth finds it full and doubles it.
  for (int i = 0; i < 15; ++i) {
    fourteen.Add(&a);
  }
  EXPECT_EQ(fourteen.GetCapacity(), 28);
}

TEST(PBaseArray, SetCapacityKeepsBlockWhenUnchangedAndCopiesWhatFits) {
  int v[4];
  PBaseArray<int> arr;
  for (int& x : v) {
    arr.Add(&x);
  }
  // Four adds leave a capacity of 4, so asking for 4 again changes nothing and pointers into the
  // block must stay good.
  int* const* block = arr.begin();
  arr.SetCapacity(4);
  EXPECT_EQ(arr.begin(), block);

  arr.SetCapacity(10);
  EXPECT_NE(arr.begin(), block);
  EXPECT_EQ(arr.GetCapacity(), 10);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(arr.GetAt(i), &v[i]);
  }
}

TEST(PBaseArray, InsertRemoveAndSearchKeepOrder) {
  int v[5];
  PBaseArray<int> arr;
  arr.Insert(0, &v[1]);  // empty: appends
  arr.Add(&v[3]);
  arr.Insert(1, &v[2]);  // full (capacity 2): doubles
  arr.Insert(0, &v[0]);
  arr.Insert(4, &v[4]);  // at the count: appends
  ASSERT_EQ(arr.GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(arr[i], &v[i]);
  }

  // Leaves v[0], v[1], v[3], v[4], so v[3] moves down from index 3 to 2.
  arr.RemoveAt(2);
  EXPECT_EQ(arr.IndexOf(&v[3]), 2);
  EXPECT_EQ(arr.IndexOf(&v[2]), -1);

  arr.Add(&v[0]);  // v[0] now held twice
  EXPECT_EQ(arr.Remove(&v[0]), 1);
  EXPECT_EQ(arr.IndexOf(&v[0]), 3);  // only the first slot went
  EXPECT_EQ(arr.Remove(&v[2]), 0);

  int capacity = arr.GetCapacity();
  arr.Clear();
  EXPECT_EQ(arr.GetCount(), 0);
  EXPECT_EQ(arr.GetCapacity(), capacity);
}

TEST(PBaseArray, FindByName) {
  FakeNode box{"box"}, Box{"Box"}, box2{"box"};
  PBaseArray<FakeNode> nodes;
  // The null slot comes first, so the search has to step over it to reach any name.
  nodes.Add(nullptr);
  nodes.Add(&Box);
  nodes.Add(&box);
  nodes.Add(&box2);
  EXPECT_EQ(nodes.FindByName("box"), &box);  // exact, case-sensitive, first match
  EXPECT_EQ(nodes.FindByName("bo"), nullptr);
  EXPECT_EQ(nodes.FindByName(nullptr), nullptr);
}

TEST(PArray, DestructorLeavesElementsDeleteAllDeletesThem) {
  int deleted = 0;
  auto* kept = new Counted(&deleted);
  {
    PArray<Counted> arr;
    arr.Add(kept);
  }
  EXPECT_EQ(deleted, 0);

  PArray<Counted> arr;
  arr.Add(kept);
  arr.Add(nullptr);
  arr.Add(new Counted(&deleted));
  // Deletes kept and the second object and passes over the null slot. Unlike Clear, it also gives
  // up the block.
  arr.DeleteAll();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(arr.GetCount(), 0);
  EXPECT_EQ(arr.GetCapacity(), 0);
  EXPECT_EQ(arr.begin(), nullptr);
}

TEST(PPArray, HoldsOneReferencePerSlot) {
  int deleted = 0;
  auto* a = new Counted(&deleted);
  auto* b = new Counted(&deleted);
  auto* c = new Counted(&deleted);
  {
    PPArray<Counted, 16> arr;
    arr.Add(a);
    // A new object starts with no references, so the array's own is the first.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(arr.GetCapacity(), 16);
    arr.Add(nullptr);
    arr.Insert(0, b);
    arr.Add(b);
    arr.Add(c);
    EXPECT_EQ(b->GetRefCount(), 2);

    // The slots are b, a, null, b, c at this point.
    arr.RemoveAt(1);  // a: its only reference
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(arr.Remove(b), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(arr.Remove(a), 0);

    // c now has two references, so ReleaseAll leaves it one, while b loses its last.
    c->AddRef();  // an outside holder
    arr.ReleaseAll();
    EXPECT_EQ(arr.GetCount(), 0);
    EXPECT_EQ(arr.GetCapacity(), 16);
    EXPECT_EQ(deleted, 2);  // b went, c is still held
    arr.Add(c);
  }
  EXPECT_EQ(c->GetRefCount(), 1);  // the destructor released the array's reference
  c->Release();
  EXPECT_EQ(deleted, 3);
}

}  // namespace
