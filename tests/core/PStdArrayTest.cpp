#include "core/MemMgr/MemMgr.h"
#include "core/PBaseVecArray.h"
#include "core/PStdArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <class A>
std::vector<int> Items(const A& a) {
  return std::vector<int>(a.begin(), a.end());
}

TEST(PStdArray, FirstGrowthTakesNThenDoubles) {
  PStdArray<int, 27> items;
  items.Add(1);
  EXPECT_EQ(items.GetCapacity(), 27);
  for (int i = 0; i < 27; ++i) {
    items.Add(i);
  }
  EXPECT_EQ(items.GetCapacity(), 54);
  EXPECT_EQ(items.GetCount(), 28);

  PStdArray<float> floats;
  floats.Add(0.5f);
  floats.Add(1.5f);
  floats.Add(2.5f);
  EXPECT_EQ(floats.GetCapacity(), 4);
  EXPECT_EQ(floats[2], 2.5f);
}

TEST(PStdArray, SetCapacityAlwaysMakesANewBlock) {
  PStdArray<int> a;
  for (int i = 0; i < 3; ++i) {
    a.Add(i * 10);
  }
  const int* block = a.GetData();
  a.SetCapacity(a.GetCapacity());
  EXPECT_NE(a.GetData(), block);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 10, 20}));
  a.SetCapacity(100);
  EXPECT_EQ(a.GetCapacity(), 100);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 10, 20}));
}

TEST(PStdArray, SetAtGrow) {
  PStdArray<int> a;
  a.SetAtGrow(5, 9);
  EXPECT_EQ(a.GetCount(), 6);
  EXPECT_EQ(a.GetCapacity(), 6);
  EXPECT_EQ(Items(a), (std::vector<int>{-1, -1, -1, -1, -1, 9}));

  a.SetAtGrow(2, 4);  // inside the count: plain assignment
  EXPECT_EQ(a.GetCapacity(), 6);
  EXPECT_EQ(a[2], 4);

  PStdArray<int> b;  // count 2, capacity 4: the block is remade with exactly i + 1 slots
  for (int i = 0; i < 3; ++i) {
    b.Add(7);
  }
  b.RemoveAt(0);
  b.SetAtGrow(3, 8);
  EXPECT_EQ(b.GetCapacity(), 4);
  EXPECT_EQ(Items(b), (std::vector<int>{7, 7, -1, 8}));

  PStdArray<int> c;
  c.SetAtGrow(0, 3);
  c.SetAtGrow(1, c[0]);  // the value comes from the block being replaced
  EXPECT_EQ(Items(c), (std::vector<int>{3, 3}));
}

TEST(PStdArray, InsertRemoveAndAppendTo) {
  PStdArray<int, 2> a;
  a.Insert(0, 2);  // empty: appends
  a.Add(4);
  a.Insert(0, a[1]);  // full, and the value lives in the old block
  a.Insert(1, 3);
  EXPECT_EQ(Items(a), (std::vector<int>{4, 3, 2, 4}));
  a.RemoveAt(0);
  EXPECT_EQ(Items(a), (std::vector<int>{3, 2, 4}));

  PStdArray<int, 27> other;
  a.AppendTo(other);
  EXPECT_EQ(Items(other), (std::vector<int>{3, 2, 4}));
  EXPECT_EQ(other.GetCapacity(), 4);  // doubling from 1, not from other's first capacity

  a.AppendTo(a);  // only the elements present at the start are appended
  EXPECT_EQ(Items(a), (std::vector<int>{3, 2, 4, 3, 2, 4}));
}

TEST(PStdArray, HoldsNonTrivialValues) {
  PStdArray<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.Add(std::string(40, char('a' + i)));
  }
  names.Insert(3, names[9]);
  names.RemoveAt(0);
  ASSERT_EQ(names.GetCount(), 10);
  EXPECT_EQ(names[2], std::string(40, 'j'));
  EXPECT_EQ(names[9], std::string(40, 'j'));
  names.SetCapacity(32);
  EXPECT_EQ(names[0], std::string(40, 'b'));
}

TEST(StdArray, IsATwinOfPStdArray) {
  StdArray<short, 1> a;
  for (short i = 0; i < 3; ++i) {
    a.Add(i);
  }
  EXPECT_EQ(a.GetCapacity(), 4);
  EXPECT_EQ(a[2], 2);
}

TEST(PBaseVecArray, GrowsToCountPlusTwentyZeroFilled) {
  PBaseVecArray points;
  points.Add(1.f, 2.f, 3.f);
  EXPECT_EQ(points.GetCapacity(), 21);
  for (int i = 1; i < 21; ++i) {
    points.Add(float(i), 0.f, 0.f);
  }
  EXPECT_EQ(points.GetCapacity(), 21);
  points.Add(points[0]);  // grows, with the record taken from the old block
  EXPECT_EQ(points.GetCount(), 22);
  EXPECT_EQ(points.GetCapacity(), 42);
  EXPECT_EQ(points[21].z, 3.f);
  EXPECT_EQ(points[20].x, 20.f);
  EXPECT_EQ(points.GetAt(41).y, 0.f);  // unused slots are zero
}

}  // namespace

namespace {

TEST(PArrayBlock, BlocksComeFromTheArrayHeap) {
  auto used = [](int heap) { return PHeapManager::UpdateStats(heap, true).usedBytes; };
  int arrays = used(PHEAP_ARRAYS), generic = used(PHEAP_GENERIC);
  {
    PStdArray<int> a;
    a.SetCapacity(1 << 20);
    EXPECT_GE(used(PHEAP_ARRAYS) - arrays, 4 << 20);
    EXPECT_LT(used(PHEAP_GENERIC) - generic, 1 << 20);
  }
  EXPECT_LT(used(PHEAP_ARRAYS) - arrays, 1 << 20);
}

// A block of 2^32 bytes or more is asked for as the largest size, which no heap serves.
TEST(PArrayBlockDeathTest, ByteCountPast32BitsFails) {
  EXPECT_EXIT(
      {
        PStdArray<int64_t> a;
        a.SetCapacity(1 << 29);
        std::_Exit(0);
      },
      testing::ExitedWithCode(kPHeapOutOfMemoryExitCode), "Out of memory!");
}

}  // namespace
