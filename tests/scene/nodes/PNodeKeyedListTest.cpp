#include "scene/nodes/PNodeKeyedList.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/PDNode.h"

namespace {

std::vector<PDNode*> Walk(const PNodeKeyedList<PDNode>& list) {
  std::vector<PDNode*> seen;
  for (PDNode* node : list) {
    seen.push_back(node);
  }
  return seen;
}

TEST(PNodeKeyedListTest, KeepsOrderAndReadsPositionsAsIfRemovalsClosedAtOnce) {
  PDNode a, b, c, d;
  PNodeKeyedList<PDNode> list;
  EXPECT_TRUE(list.AddOnce(&a));
  EXPECT_TRUE(list.AddOnce(&b));
  EXPECT_FALSE(list.AddOnce(&a)) << "listed once";
  EXPECT_FALSE(list.AddOnce(nullptr));
  EXPECT_TRUE(list.AddOnce(&c));
  EXPECT_TRUE(list.AddOnce(&d));
  EXPECT_TRUE(list.Remove(&b));
  EXPECT_FALSE(list.Remove(&b));
  EXPECT_FALSE(list.Contains(&b));
  EXPECT_EQ(Walk(list), (std::vector<PDNode*>{&a, &c, &d}));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[1], &c);
  EXPECT_EQ(list.IndexOf(&d), 2);
  EXPECT_EQ(list.IndexOf(&b), -1);
  // Emptied and filled again past the holes: still in order, positions renumbered.
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_TRUE(list.Remove(&c));
  EXPECT_TRUE(list.AddOnce(&b));
  EXPECT_TRUE(list.AddOnce(&a));
  EXPECT_EQ(Walk(list), (std::vector<PDNode*>{&d, &b, &a}));
  EXPECT_EQ(list.IndexOf(&a), 2);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.Contains(&d));
}

TEST(PNodeKeyedListTest, ANodeDeletedWhileListedGoesWithoutBeingRead) {
  PDNode kept;
  PNodeKeyedList<PDNode> list;
  auto doomed = std::make_unique<PDNode>();
  PDNode* gone = doomed.get();
  list.AddOnce(gone);
  list.AddOnce(&kept);
  doomed.reset();
  // The dead node's address is only compared (AddressSanitizer catches a read).
  EXPECT_FALSE(list.Contains(gone));
  EXPECT_EQ(list.IndexOf(gone), -1);
  EXPECT_FALSE(list.Remove(gone));
  EXPECT_EQ(Walk(list), (std::vector<PDNode*>{&kept}));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.IndexOf(&kept), 0);
  // A new node at any address, the dead one's included, is a new entry.
  auto fresh = std::make_unique<PDNode>();
  EXPECT_FALSE(list.Contains(fresh.get()));
  EXPECT_TRUE(list.AddOnce(fresh.get()));
  EXPECT_EQ(list.IndexOf(fresh.get()), 1);
}

// The address index against a map: keys that crowd into runs (neighbouring addresses,
// tables grown and emptied again), set, erased and looked up at random.
TEST(PNodeKeyedListTest, TheAddressIndexAnswersAsAMap) {
  static char keys[4096];
  PNodeAddressIndex index;
  std::unordered_map<const void*, int> model;
  std::mt19937 rng(5);
  for (int step = 0; step < 60000; ++step) {
    const void* key = &keys[(rng() % 1024) * (step < 30000 ? 1 : 4)];
    switch (rng() % 3) {
      case 0:
        index.Set(key, step);
        model[key] = step;
        break;
      case 1:
        index.Erase(key);
        model.erase(key);
        break;
      default: {
        int* at = index.Find(key);
        auto found = model.find(key);
        ASSERT_EQ(at != nullptr, found != model.end()) << step;
        if (at != nullptr) {
          ASSERT_EQ(*at, found->second) << step;
        }
      }
    }
    if (step == 40000) {
      index.Clear();
      model.clear();
    }
  }
  for (const auto& [key, value] : model) {
    ASSERT_NE(index.Find(key), nullptr);
    EXPECT_EQ(*index.Find(key), value);
  }
  EXPECT_EQ(index.Empty(), model.empty());
}

}  // namespace
