/*
 * Checks that a handle gives its node while the node lives and null once it is deleted. A registry
 * of live nodes finds a node by its serial, which is what tells a new node from a deleted one in
 * the same slot. The registry is shared by the whole process, so counts are compared with one
 * taken at the start of the test.
 */
#include "engine/PNodeHandle.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestNodeClasses.h"

namespace {

TEST(PNodeHandleTest, ReadsTheNodeWhileItLivesAndNullAfter) {
  PTestLeaf* leaf = new PTestLeaf();
  PNodeHandle<PTestLeaf> handle(leaf);
  PNodeHandle<> plain = leaf;
  EXPECT_EQ(handle.Get(), leaf);
  EXPECT_EQ(plain.Get(), leaf);
  EXPECT_TRUE(handle);
  EXPECT_EQ(handle->m_level, 7);
  EXPECT_TRUE(handle == leaf);
  EXPECT_EQ(PLiveNodes::Find(leaf->GetSerial()), leaf);

  delete leaf;
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(plain.Get(), nullptr);
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle == nullptr);
}

TEST(PNodeHandleTest, ANodeInAReusedSlotOrAtTheSameAddressIsAnotherNode) {
  const int before = PLiveNodes::GetCount();
  PNode* first = new PNode();
  std::uint64_t serial = first->GetSerial();
  PNodeHandle<> handle(first);
  delete first;
  EXPECT_EQ(PLiveNodes::GetCount(), before);

  // The freed slot (and often the freed memory) is taken by the next node.
  PNode* second = new PNode();
  // The low 32 bits of the serial are the slot, so on reuse the upper bits must change or the old
  // handle would find the new node.
  EXPECT_EQ(std::uint32_t(second->GetSerial()), std::uint32_t(serial)) << "slot reused";
  EXPECT_NE(second->GetSerial(), serial);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(PLiveNodes::Find(serial), nullptr);
  delete second;
}

TEST(PNodeHandleTest, EmptyAndResetHandles) {
  PNodeHandle<> none;
  EXPECT_EQ(none.Get(), nullptr);
  PNodeHandle<> nul(nullptr);
  EXPECT_EQ(nul.Get(), nullptr);
  EXPECT_EQ(PLiveNodes::Find(0), nullptr);

  PNode node;
  PNodeHandle<> handle = &node;
  PNodeHandle<> copy = handle;
  EXPECT_TRUE(copy == handle);
  // Copies are independent: resetting one leaves the other on the node.
  handle.Reset();
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(copy.Get(), &node);
  copy = nullptr;
  EXPECT_EQ(copy.Get(), nullptr);
}

TEST(PNodeHandleTest, ManyNodesGrowTheRegistry) {
  const int before = PLiveNodes::GetCount();
  std::vector<PNode*> nodes;
  std::vector<PNodeHandle<>> handles;
  for (int i = 0; i < 5000; ++i) {
    nodes.push_back(new PNode());
    handles.emplace_back(nodes.back());
  }
  EXPECT_EQ(PLiveNodes::GetCount(), before + 5000);
  for (int i = 0; i < 5000; i += 2) {
    delete nodes[i];
  }
  for (int i = 0; i < 5000; ++i) {
    // Entries with an even index are dangling by now, so the test expects null for them and does
    // not use the stored pointer.
    EXPECT_EQ(handles[i].Get(), i % 2 == 0 ? nullptr : nodes[i]) << i;
  }
  for (int i = 1; i < 5000; i += 2) {
    delete nodes[i];
  }
  EXPECT_EQ(PLiveNodes::GetCount(), before);
}

}  // namespace
