/*
 * Exercises two doubly linked lists: one whose separate nodes carry untyped pointers, and a
 * template that links its elements through members of their own. The tests build short lists,
 * change them by insert, unlink, remove and sort, then compare the walk from the head with the
 * expected order. A second walk over the pointer list checks back links, tail and count, which the
 * forward order alone would not show. Element lifetime in the template is followed by a static
 * counter that constructor and destructor keep.
 */
#include "core/CLL.h"
#include "core/CLinkList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<void*> Data(const CLinkList& list) {
  std::vector<void*> out;
  for (CLinkNode* n = list.GetHead(); n != nullptr; n = n->next) {
    out.push_back(n->data);
  }
  return out;
}

// Walks both directions and checks the links and the count agree.
void ExpectConsistent(const CLinkList& list) {
  int forward = 0;
  CLinkNode* last = nullptr;
  for (CLinkNode* n = list.GetHead(); n != nullptr; n = n->next) {
    // Here last is still the node visited before n, so the head needs a null prev and each later
    // node must point back to its neighbour.
    EXPECT_EQ(n->prev, last);
    last = n;
    ++forward;
  }
  // In an empty list the loop never runs, so the tail has to be null as well.
  EXPECT_EQ(last, list.GetTail());
  EXPECT_EQ(forward, list.GetCount());
}

TEST(CLinkList, AddInsertUnlinkRemove) {
  int a, b, c, d;
  CLinkList list;
  CLinkNode* nb = list.InsertBefore(nullptr, &b);  // empty: becomes head and tail
  EXPECT_EQ(list.GetHead(), nb);
  EXPECT_EQ(list.GetTail(), nb);
  CLinkNode* nd = list.AddTail(&d);
  list.InsertBefore(nb, &a);  // new head
  list.InsertBefore(nd, &c);
  EXPECT_EQ(Data(list), (std::vector<void*>{&a, &b, &c, &d}));
  ExpectConsistent(list);

  EXPECT_EQ(list.Find(&c)->data, &c);
  EXPECT_EQ(list.Find(&list), nullptr);

  CLinkNode* after = list.Unlink(nb);  // not freed: it can be linked again
  EXPECT_EQ(after->data, &c);
  EXPECT_EQ(list.GetCount(), 3);
  // Unlink took the node out without freeing it, so it belongs to the test now and would leak
  // without this delete.
  delete nb;

  EXPECT_EQ(list.Remove(nd), nullptr);  // the tail: nothing follows
  EXPECT_EQ(list.Remove(nullptr), nullptr);
  EXPECT_EQ(Data(list), (std::vector<void*>{&a, &c}));
  ExpectConsistent(list);

  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
}

TEST(CLinkList, RemovingTheOnlyNodeEmptiesTheList) {
  int a;
  CLinkList list;
  // AddTail returns a node that is head and tail at once, so this one removal has to clear both
  // ends.
  list.Remove(list.AddTail(&a));
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

// A list of ints compared by value difference: sorts largest first.
struct IntList : CLinkList {
  // A positive result puts a ahead of b. The difference has to fit in an int, which holds for the
  // small values used here.
  int Compare(void* a, void* b) override { return *static_cast<int*>(a) - *static_cast<int*>(b); }
};

TEST(CLinkList, SortPutsLargestFirstAndBaseSortKeepsOrder) {
  int v[] = {3, 9, 1, 9, 4};
  CLinkList plain;
  IntList sorted;
  // Taken by reference, so the lists store addresses inside v. Comparing addresses later tells the
  // equal values v[1] and v[3] apart.
  for (int& x : v) {
    plain.AddTail(&x);
    sorted.AddTail(&x);
  }
  plain.Sort();
  EXPECT_EQ(Data(plain), (std::vector<void*>{&v[0], &v[1], &v[2], &v[3], &v[4]}));
  sorted.Sort();
  EXPECT_EQ(Data(sorted),
            (std::vector<void*>{&v[1], &v[3], &v[4], &v[0], &v[2]}));  // equal 9s keep order
  ExpectConsistent(sorted);
}

struct Knot {
  Knot* prev = nullptr;
  int weight = 0;
  Knot* next = nullptr;
  static int live;
  Knot() { ++live; }
  ~Knot() { --live; }
};
int Knot::live = 0;

struct KnotList : CLL<Knot> {
  int Compare(Knot* a, Knot* b) override { return a->weight - b->weight; }
};

// Links under other member names.
struct Entry {
  int id = 0;
  Entry* pNext = nullptr;
  Entry* pPrev = nullptr;
};

TEST(CLL, OwnsAndSortsItsElements) {
  {
    KnotList knots;
    for (int w : {2, 5, 1, 5, 3}) {
      // New makes the element and links it in one step, so only the weight is left to set.
      knots.New()->weight = w;
    }
    EXPECT_EQ(knots.GetCount(), 5);
    EXPECT_EQ(Knot::live, 5);
    knots.Sort();
    std::vector<int> weights;
    for (Knot* k = knots.GetHead(); k != nullptr; k = k->next) {
      weights.push_back(k->weight);
    }
    EXPECT_EQ(weights, (std::vector<int>{5, 5, 3, 2, 1}));
    EXPECT_EQ(knots.GetTail()->weight, 1);
    EXPECT_EQ(knots.GetHead()->prev, nullptr);

    Knot* second = knots.GetHead()->next;
    EXPECT_EQ(knots.Remove(knots.GetHead()), second);
    EXPECT_EQ(Knot::live, 4);
    Knot* taken = knots.GetTail();
    // Unlink, unlike Remove, leaves the element alive, which is why it can be inserted again
    // below.
    EXPECT_EQ(knots.Unlink(taken), nullptr);
    EXPECT_EQ(knots.Find(taken), nullptr);
    knots.InsertBefore(knots.GetHead(), taken);  // back in, at the front
    EXPECT_EQ(knots.GetHead(), taken);
    EXPECT_EQ(knots.Find(taken), taken);
    EXPECT_EQ(knots.GetCount(), 4);
  }
  EXPECT_EQ(Knot::live, 0);  // the destructor deleted them
}

TEST(CLL, WorksWithOwnLinkMembers) {
  // The template takes the backward link first and the forward link second.
  CLL<Entry, &Entry::pPrev, &Entry::pNext> list;
  Entry* a = list.New();
  Entry* b = list.AddTail(new Entry);
  a->id = 1;
  b->id = 2;
  EXPECT_EQ(a->pNext, b);
  EXPECT_EQ(b->pPrev, a);
  list.Remove(a);
  EXPECT_EQ(list.GetHead(), b);
  EXPECT_EQ(b->pPrev, nullptr);
}

}  // namespace
