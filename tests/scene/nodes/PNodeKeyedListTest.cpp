#include "scene/nodes/PNodeKeyedList.h"

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
