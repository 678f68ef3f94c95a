/*
 * Exercises PHeapManager, the global new and delete operators, PHeapFreeBatch and PHeapBlockCache
 * on the live heaps of the test process. MSpaceOwner tells which heap a block came from, and
 * UpdateStats tells how much of a heap is taken. The heaps outlast a single test, so usage is
 * judged against a figure read beforehand, and HeapLimits undoes its limits when it goes out of
 * scope. Cases that end the process or tear the heaps down run in a child process through
 * EXPECT_EXIT. Where a sanitizer is on, the batch and cache tests expect blocks to be freed at
 * once instead of being held.
 */
#include "core/MemMgr/MemMgr.h"

#include "platform/mspace/MSpace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHuge = std::size_t(1) << 30;  // more than any heap holds

// Looks the space up on each call, so it stays right after Shutdown and Init have rebuilt the
// heaps.
MSpace* SpaceOf(int heap) { return PHeapManager::GetHeapInfo(heap).space; }
bool Aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// Stops every heap from growing for the fixture's lifetime, so what their free memory cannot
// serve fails; restores the limits and the quiet flag afterwards.
class HeapLimits {
 public:
  explicit HeapLimits(std::vector<int> heaps) : heaps_(std::move(heaps)) {
    for (int h : heaps_) {
      // The limit is what the space occupies now, so free memory inside it can still be handed out
      // but no new memory can be added.
      MSpaceSetFootprintLimit(SpaceOf(h), MSpaceFootprint(SpaceOf(h)));
    }
  }
  ~HeapLimits() {
    for (int h : heaps_) {
      // Lifts the limit altogether with the largest size_t; the value it had before is not kept.
      MSpaceSetFootprintLimit(SpaceOf(h), ~std::size_t(0));
    }
    PHeapManager::SetQuietFailure(quiet_);
  }

 private:
  std::vector<int> heaps_;
  // Read before the constructor body runs, so a test may change the flag while the limits hold and
  // the destructor still puts the old value back.
  bool quiet_ = PHeapManager::GetQuietFailure();
};
// Heap 1 is left out because it shares the space of heap 0; listing both would limit or count that
// space twice.
const std::vector<int> kAllSpaces = {0, 2, 3, 4, 5, 6};

// Pins the size and name of each heap. Heap 1 repeats the row of heap 0 and is left out of the
// sum, since counting the shared memory twice would overshoot kPHeapBudget.
TEST(MemMgr, HeapTableAfterInit) {
  ASSERT_TRUE(PHeapManager::IsInitialised());
  struct Row {
    int heap;
    std::int32_t size;
    const char* name;
  };
  const Row rows[] = {{0, 101711872, "PHEAP_GENERIC"}, {1, 101711872, "PHEAP_GENERIC"},
                      {2, 20971520, "PHEAP_PHYSX"},    {3, 57671680, "PHEAP_ARRAYS"},
                      {4, 1048576, "PHEAP_OCTREE"},    {5, 16777216, "PHEAP_RW"},
                      {6, 16777216, "PHEAP_PYTHON"}};
  std::int64_t total = 0;
  for (const Row& r : rows) {
    PHeapInfo info = PHeapManager::GetHeapInfo(r.heap);
    EXPECT_EQ(info.size, r.size) << r.heap;
    EXPECT_STREQ(info.name, r.name) << r.heap;
    EXPECT_STREQ(PHeapManager::GetHeapName(r.heap), r.name);
    EXPECT_NE(info.space, nullptr);
    if (r.heap != 1) {
      total += info.size;
    }
  }
  EXPECT_EQ(total, kPHeapBudget);
  EXPECT_EQ(SpaceOf(1), SpaceOf(0));
  EXPECT_EQ(PHeapManager::GetHeapInfo(1).base, PHeapManager::GetHeapInfo(0).base);
  EXPECT_STREQ(PHeapManager::GetHeapName(-1), "");
  EXPECT_STREQ(PHeapManager::GetHeapName(7), "");
  // 258 cut to 8 bits is 2, so this number names heap 2, while -1 and 7 fall outside the table and
  // give an empty name.
  EXPECT_STREQ(PHeapManager::GetHeapName(256 + 2), "PHEAP_PHYSX");  // a signed 8-bit number
}

// Runs each allocating call over each heap, with sizes on both sides of 16-byte steps and up to
// 300000. Size 0 must also give a real block, not null.
TEST(MemMgr, EveryBlockIsAlignedAndInItsHeap) {
  const std::size_t sizes[] = {0, 1, 15, 17, 100, 4095, 70000, 300000};
  for (int heap = 0; heap < PHEAP_COUNT; ++heap) {
    for (std::size_t n : sizes) {
      void* a = PHeapManager::Alloc(n, heap);
      void* b = PHeapManager::AllocAligned(128, n, heap);
      void* c = PHeapManager::Calloc(n, heap);
      // With no old block, Realloc must act as a plain allocation in the heap it is given.
      void* d = PHeapManager::Realloc(nullptr, n, heap);
      for (void* p : {a, b, c, d}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned16(p)) << heap << " " << n;
        EXPECT_EQ(MSpaceOwner(p), SpaceOf(heap)) << heap << " " << n;
      }
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 128, 0u);
      // Only the Calloc block is promised to be zero; the others may hold leftovers. ASSERT stops
      // at the first wrong byte, so a bad block does not print thousands of failures.
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(static_cast<unsigned char*>(c)[k], 0);
      }
      for (void* p : {a, b, c, d}) {
        // The heap is not named, so the manager has to find the owner from the block itself.
        PHeapManager::Free(p, kPHeapAny);
      }
    }
  }
}

// Plain new draws from heap 0 and new[] from heap 3, also in their aligned and nothrow forms,
// while new (heap) picks the heap by number.
TEST(MemMgr, GlobalOperatorsLandInTheirHeaps) {
  // An alignment of 64 is above what plain new guarantees, so the language picks the operators
  // that take std::align_val_t.
  struct alignas(64) Wide {
    char c[10];
  };
  struct Big {
    char c[200000];
  };
  // Read just before the allocation, so the growth checked below is at least the 200000 bytes of
  // one Big.
  std::int32_t used0 = PHeapManager::UpdateStats(0, true).usedBytes;
  Big* big = new Big;
  EXPECT_GE(PHeapManager::UpdateStats(0, true).usedBytes - used0, 200000);
  char* arr = new char[33];
  int* physx = new (PHEAP_PHYSX) int(5);
  int* octree = new (PHEAP_OCTREE) int[3];
  Wide* wide = new Wide;
  Wide* wides = new Wide[3];
  int* nothrow = new (std::nothrow) int(1);
  EXPECT_EQ(MSpaceOwner(big), SpaceOf(0));
  EXPECT_EQ(MSpaceOwner(arr), SpaceOf(3));
  EXPECT_EQ(MSpaceOwner(physx), SpaceOf(2));
  EXPECT_EQ(MSpaceOwner(octree), SpaceOf(4));
  EXPECT_EQ(MSpaceOwner(wide), SpaceOf(0));
  EXPECT_EQ(MSpaceOwner(wides), SpaceOf(3));
  EXPECT_EQ(MSpaceOwner(nothrow), SpaceOf(0));
  for (const void* p : {static_cast<const void*>(big), static_cast<const void*>(arr),
                        static_cast<const void*>(physx), static_cast<const void*>(octree)}) {
    EXPECT_TRUE(Aligned16(p));
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % 64, 0u);
  delete big;
  delete[] arr;
  // This block came from heap 2, not from heap 0 where plain new allocates, so delete must go by
  // the block's owner and not by a fixed heap.
  delete physx;
  delete[] octree;
  delete wide;
  delete[] wides;
  delete nothrow;
}

TEST(MemMgr, HeapOneIsHeapZero) {
  void* p = PHeapManager::Alloc(100, PHEAP_MEM1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MSpaceOwner(p), SpaceOf(0));
  PHeapManager::Free(p, kPHeapAny);
}

TEST(MemMgr, ExhaustedHeapFallsThroughToHeapZeroAndIsAskedFirstAgain) {
  // Only heap 4 is held at its present footprint. Heap 0 may still grow, which leaves it able to
  // take the requests that heap 4 refuses.
  HeapLimits limits({PHEAP_OCTREE});
  void* small = PHeapManager::Alloc(64, PHEAP_OCTREE);
  std::memcpy(small, "octree", 7);
  void* big = PHeapManager::Alloc(4 << 20, PHEAP_OCTREE);  // 4 MiB: beyond heap 4 and its growth
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(MSpaceOwner(big), SpaceOf(0));
  // A single request that falls through sets the flag, and it has to show in the heap's info, in
  // its own statistics and in the totals, which are read here without a refresh.
  EXPECT_EQ(PHeapManager::GetHeapInfo(PHEAP_OCTREE).exhausted, 1);
  EXPECT_EQ(PHeapManager::UpdateStats(PHEAP_OCTREE, true).exhausted, 1);
  EXPECT_EQ(PHeapManager::GetTotalStats(false).exhausted, 1);

  // The flag is only a record: a small request that fits must still be served by heap 4 although
  // the flag is set.
  void* again = PHeapManager::Alloc(64, PHEAP_OCTREE);
  EXPECT_EQ(MSpaceOwner(again), SpaceOf(PHEAP_OCTREE));

  // A resize its own heap cannot serve moves the block to the first heap that can.
  void* moved = PHeapManager::Realloc(small, 4 << 20, PHEAP_OCTREE);
  // The move crosses from one space to another, so the contents have to be copied; the seven bytes
  // of "octree" with its terminator show that they were.
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(MSpaceOwner(moved), SpaceOf(0));
  EXPECT_STREQ(static_cast<char*>(moved), "octree");
  for (void* p : {big, again, moved}) {
    PHeapManager::Free(p, kPHeapAny);
  }
}

// Asks for 18 MiB from a heap of 16 MiB, in 288 blocks of 64 KiB. No limit is set here, so the
// heap maps more memory for itself, and nothing may fall through to another heap.
TEST(MemMgr, UsedUpHeapKeepsServingFromMappedMemory) {
  const std::size_t block = 64 * 1024;  // below the own-mapping size: served by new segments
  std::vector<void*> blocks;
  for (std::size_t total = 0; total < (18u << 20); total += block) {
    void* p = PHeapManager::Alloc(block, PHEAP_RW);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(MSpaceOwner(p), SpaceOf(PHEAP_RW));
    std::memset(p, 0x11, 64);
    blocks.push_back(p);
  }
  PHeapStats st = PHeapManager::UpdateStats(PHEAP_RW, true);
  // The segments now exceed the 16777216 bytes the heap started with, yet the heap does not count
  // as exhausted, because growing is not a failure.
  EXPECT_GT(st.segmentBytes, 16777216);
  EXPECT_EQ(st.exhausted, 0);
  EXPECT_EQ(PHeapManager::GetHeapInfo(PHEAP_RW).exhausted, 0);
  for (void* p : blocks) {
    PHeapManager::Free(p, kPHeapAny);
  }
}

TEST(MemMgr, QuietFailureReturnsNullAndShowsNothing) {
  // All spaces must be held, because a failed request falls through to another heap, and one that
  // could still grow would serve it.
  HeapLimits limits(kAllSpaces);
  void* keep = PHeapManager::Alloc(32, PHEAP_PYTHON);
  std::memcpy(keep, "kept", 5);
  PHeapManager::SetQuietFailure(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(PHeapManager::Alloc(kHuge, PHEAP_PYTHON), nullptr);
  EXPECT_EQ(PHeapManager::AllocAligned(64, kHuge, PHEAP_PYTHON), nullptr);
  EXPECT_EQ(PHeapManager::Calloc(kHuge, PHEAP_PYTHON), nullptr);
  // A failed resize must leave the old block alive and unchanged, so keep is read and freed below.
  EXPECT_EQ(PHeapManager::Realloc(keep, kHuge, PHEAP_PYTHON), nullptr);
  EXPECT_EQ(::operator new(kHuge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](kHuge, std::align_val_t(64), std::nothrow), nullptr);
  PHeapManager::ReportOutOfMemory(100, PHEAP_PYTHON);  // returns with quiet failure set
  // Covers all the calls since the capture began, so a message from any one of them fails the
  // test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(static_cast<char*>(keep), "kept");
  EXPECT_EQ(PHeapManager::GetHeapInfo(PHEAP_PYTHON).exhausted, 1);
  PHeapManager::Free(keep, kPHeapAny);
}

// Without quiet failure an unsatisfiable request shows the box (on stderr without a display)
// and ends the process with a failure code; the global operators do so even with it set.
TEST(MemMgrDeathTest, OutOfMemoryStops) {
  // 1073741824 is kHuge. The available figure may be negative, hence the optional minus sign. The
  // box names heap 0 even when the request was made to heap 4, since heap 0 is where exhausted
  // requests fall through to.
  const char* box =
      "Out of memory!\nMemory type: PHEAP_GENERIC\n1073741824 needed, -?[0-9]+ avail\n";
  // Called inside the EXPECT_EXIT statements, so the limits are set in the child process and need
  // no undoing in the parent.
  auto exhaust = [] {
    for (int h : kAllSpaces) {
      MSpaceSetFootprintLimit(SpaceOf(h), MSpaceFootprint(SpaceOf(h)));
    }
  };
  EXPECT_EXIT(
      {
        exhaust();
        PHeapManager::SetQuietFailure(false);
        PHeapManager::Alloc(kHuge, PHEAP_OCTREE);
      },
      testing::ExitedWithCode(kPHeapOutOfMemoryExitCode), box);
  // The quiet flag must not reach plain new, which may not return null. If the operator did
  // return, the child would exit with code 0 and the check would fail.
  EXPECT_EXIT(
      {
        exhaust();
        PHeapManager::SetQuietFailure(true);
        void* p = ::operator new(kHuge);
        std::fprintf(stderr, "returned %p\n", p);
        std::_Exit(0);
      },
      testing::ExitedWithCode(kPHeapOutOfMemoryExitCode), box);
  // The same for the aligned array operator. Only the headline is matched here, not the heap or
  // the size.
  EXPECT_EXIT(
      {
        exhaust();
        PHeapManager::SetQuietFailure(true);
        void* p = ::operator new[](kHuge, std::align_val_t(32));
        std::fprintf(stderr, "returned %p\n", p);
        std::_Exit(0);
      },
      testing::ExitedWithCode(kPHeapOutOfMemoryExitCode), "Out of memory!");
  EXPECT_EXIT(PHeapManager::ReportOutOfMemory(500, PHEAP_PHYSX),
              testing::ExitedWithCode(kPHeapOutOfMemoryExitCode),
              "Memory type: PHEAP_PHYSX\n500 needed");
  // Runs in the test process itself, so a report at this point would end the whole test run.
  PHeapManager::ReportOutOfMemory(0, PHEAP_PHYSX);  // size 0 never reports
}

// The heap argument matters only when there is no old block. A block from heap 3 stays there
// although the second call names heap 2, and a new size of 0 frees the block and returns null.
TEST(MemMgr, ReallocOfNullAndOfSizeZero) {
  void* p = PHeapManager::Realloc(nullptr, 40, PHEAP_ARRAYS);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MSpaceOwner(p), SpaceOf(PHEAP_ARRAYS));
  std::memcpy(p, "resize me", 10);
  p = PHeapManager::Realloc(p, 5000, PHEAP_PHYSX);  // resized in its own heap
  EXPECT_EQ(MSpaceOwner(p), SpaceOf(PHEAP_ARRAYS));
  EXPECT_STREQ(static_cast<char*>(p), "resize me");
  // Read after the resize, when the block holds at least 5000 bytes, so freeing it has to lower
  // the figure by that much or more.
  std::int32_t used = PHeapManager::UpdateStats(PHEAP_ARRAYS, true).usedBytes;
  EXPECT_EQ(PHeapManager::Realloc(p, 0, PHEAP_ARRAYS), nullptr);  // frees
  EXPECT_LE(PHeapManager::UpdateStats(PHEAP_ARRAYS, true).usedBytes, used - 5000);
}

// Copies live in heap 0, although an array from new[] would come from heap 3. An empty string
// still gets a block for its terminator, and null gives null.
TEST(MemMgr, StrDup) {
  char* empty = PHeapManager::StrDup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  EXPECT_EQ(MSpaceOwner(empty), SpaceOf(0));
  EXPECT_GE(MSpaceUsableSize(empty), 1u);
  char* copy = PHeapManager::StrDup("torva");
  EXPECT_STREQ(copy, "torva");
  EXPECT_EQ(PHeapManager::StrDup(nullptr), nullptr);
  PHeapManager::Free(empty, kPHeapAny);
  PHeapManager::Free(copy, kPHeapAny);
}

// The room an array block of a size is known to have: at least the size, and no more than the
// block really holds, however the heaps served it.
TEST(MemMgr, ArrayBlockRoomLiesBetweenTheSizeAndWhatTheBlockHolds) {
  // The sizes sit on both sides of a 16-byte step and of kMSpaceMapThreshold, where the way a
  // block is served may change and with it the spare room.
  for (std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(300),
                           std::size_t(4095), kMSpaceMapThreshold, kMSpaceMapThreshold + 1}) {
    const std::size_t room = PHeapManager::ArrayBlockRoom(size);
    EXPECT_GE(room, size) << size;
    void* array = ::operator new[](size);
    for (int heap : {int(PHEAP_GENERIC), int(PHEAP_ARRAYS)}) {
      void* fresh = PHeapManager::Alloc(size, heap);
      // Starts from one byte, so the block reaches its size by growing and may end up with other
      // spare room than a fresh one.
      void* grown = PHeapManager::Realloc(PHeapManager::Alloc(1, heap), size, heap);
      void* aligned = PHeapManager::AllocAligned(64, size, heap);
      for (void* p : {array, fresh, grown, aligned}) {
        ASSERT_NE(p, nullptr);
        // Code that fills an array block up to its room would write past the end if the room were
        // larger than the usable size.
        EXPECT_LE(room, MSpaceUsableSize(p)) << size;
      }
      for (void* p : {fresh, grown, aligned}) {
        PHeapManager::Free(p);
      }
    }
    ::operator delete[](array);
  }
}

// One allocation, one resize and one free make three. Freeing null, directly or through operator
// delete, must not count.
TEST(MemMgr, OperationCounterCountsAllocationsResizesAndFrees) {
  PHeapManager::ResetOperationCount();
  EXPECT_EQ(PHeapManager::GetOperationCount(), 0);
  void* p = PHeapManager::Alloc(10, 0);
  p = PHeapManager::Realloc(p, 20, 0);
  PHeapManager::Free(p, kPHeapAny);
  PHeapManager::Free(nullptr, kPHeapAny);
  ::operator delete(nullptr);
  EXPECT_EQ(PHeapManager::GetOperationCount(), 3);
}

TEST(MemMgr, Statistics) {
  PHeapStats before = PHeapManager::UpdateStats(PHEAP_ARRAYS, true);
  // This is the table size of heap 3, so the check needs the heap to hold no further segment at
  // this point.
  EXPECT_EQ(before.segmentBytes, 57671680);
  void* p = PHeapManager::Alloc(100000, PHEAP_ARRAYS);
  // Without the refresh the allocation just made must not show, which is why the record is
  // compared byte for byte with the earlier one.
  PHeapStats stored = PHeapManager::UpdateStats(PHEAP_ARRAYS, false);
  EXPECT_EQ(std::memcmp(&stored, &before, sizeof stored), 0);  // no refresh: the stored record
  PHeapStats st = PHeapManager::UpdateStats(PHEAP_ARRAYS, true);
  EXPECT_GE(st.usedBytes - before.usedBytes, 100000);
  EXPECT_EQ(st.usedBytes2, st.usedBytes);
  EXPECT_GE(st.peakUsedBytes, st.usedBytes);
  EXPECT_EQ(st.peakUsedBytes2, st.peakUsedBytes);
  EXPECT_EQ(st.reserved0 | st.reserved4 | st.reserved7, 0);
  EXPECT_EQ(PHeapManager::GetHeapInfo(PHEAP_ARRAYS).available, st.segmentBytes - st.usedBytes);
  PHeapManager::Free(p, kPHeapAny);
  PHeapStats after = PHeapManager::UpdateStats(PHEAP_ARRAYS, true);
  // Usage has dropped by now, but the peak is a high-water mark and must not follow it down.
  EXPECT_EQ(after.peakUsedBytes, st.peakUsedBytes);  // the peak stays

  PHeapStats totals = PHeapManager::GetTotalStats(true);
  std::int64_t segments = 0, used = 0;
  // The call above has refreshed the heaps' records, so reading the stored ones gives the same
  // moment that the totals were added up from.
  for (int h : kAllSpaces) {
    PHeapStats s = PHeapManager::UpdateStats(h, false);
    segments += s.segmentBytes;
    used += s.usedBytes;
  }
  EXPECT_EQ(totals.segmentBytes, segments);  // heap 1 is not counted twice
  EXPECT_EQ(totals.usedBytes, used);
}

// The 1200 blocks make two runs of 512 and a rest of 176. Full runs are freed while the batch is
// open, and the rest when the outermost batch ends.
TEST(MemMgr, FreeBatchFreesInRunsByTheEndOfItsScope) {
  constexpr int kBlocks = 1200;  // two full runs and a part
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(PHeapManager::Alloc(48, PHEAP_OCTREE));
  }
  std::int64_t used = PHeapManager::UpdateStats(PHEAP_OCTREE, true).usedBytes;
  PHeapManager::ResetOperationCount();
  int runs = -1;
  std::int64_t held = 0;
  {
    PHeapFreeBatch batch;
    PHeapFreeBatch inner;  // joins the outer batch
    for (void* p : blocks) {
      PHeapManager::Free(p, kPHeapAny);
    }
    // Taken while the batch is still open, so the blocks of the unfinished run are still counted
    // as used.
    held = PHeapManager::UpdateStats(PHEAP_OCTREE, true).usedBytes;
    // Frees are credited to the outer batch, so the joined one reports no runs of its own.
    EXPECT_EQ(inner.GetRuns(), 0);
    runs = batch.GetRuns();
  }
  std::int64_t after = PHeapManager::UpdateStats(PHEAP_OCTREE, true).usedBytes;
  EXPECT_LE(after, used - 48 * kBlocks);
#if KORVANTA_ASAN || KORVANTA_TSAN
  EXPECT_EQ(runs, 0);  // freed at once
  EXPECT_EQ(held, after);
#else
  EXPECT_EQ(runs, 2);  // the last part waited for the end of the scope
  // The 176 waiting blocks of 48 bytes account for at least 8448 bytes that are released only when
  // the scope closes.
  EXPECT_GE(held - after, 48 * (kBlocks - 2 * 512));
#endif
  // The counter goes by blocks, not by runs, so batching must not change it. The allocation and
  // free below then add two.
  EXPECT_EQ(PHeapManager::GetOperationCount(), kBlocks);
  PHeapManager::Free(PHeapManager::Alloc(16, 0), kPHeapAny);  // outside a batch: at once
  EXPECT_EQ(PHeapManager::GetOperationCount(), kBlocks + 2);
}

// A cache's blocks wait on the freeing thread's stack and come back last freed first; at its
// keep the next block goes to the heap. Under the sanitizers every block goes to the heap.
TEST(MemMgr, BlockCacheHandsBackTheBlocksFreedLastAndKeepsAtMostItsKeep) {
  using Cache = PHeapBlockCache<208>;
  // The stack belongs to this thread and may hold blocks from earlier use, so the checks that
  // follow count from here.
  const int waiting = Cache::GetWaiting();
  void* a = Cache::Alloc();
  void* b = Cache::Alloc();
  std::memset(a, 1, 208);
  std::memset(b, 2, 208);
  Cache::Free(a);
  Cache::Free(b);
#if KORVANTA_ASAN || KORVANTA_TSAN
  EXPECT_EQ(Cache::GetWaiting(), waiting);
#else
  EXPECT_EQ(Cache::GetWaiting(), waiting + 2);
  // Freed in the order a, b, so b lies on top and comes back first.
  EXPECT_EQ(Cache::Alloc(), b);
  EXPECT_EQ(Cache::Alloc(), a);
  Cache::Free(b);
  Cache::Free(a);
  std::vector<void*> blocks;
  // Empties the stack, so the frees below fill it from zero. The blocks are kept in the list, as
  // freeing them here would refill it.
  while (Cache::GetWaiting() != 0) {
    blocks.push_back(Cache::Alloc());
  }
  for (int i = 0; i < kHeapBlockCacheKeep + 1; ++i) {
    blocks.push_back(Cache::Alloc(true));
  }
  std::int32_t before = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // By this index exactly kHeapBlockCacheKeep blocks have been pushed and the stack is full, so
    // the operations counted from here on are the frees that went to the heap. The list always
    // reaches this index, as the loop above added one block more than the keep.
    if (int(i) == kHeapBlockCacheKeep) {
      before = PHeapManager::GetOperationCount();
    }
    Cache::Free(blocks[i]);
  }
  EXPECT_EQ(Cache::GetWaiting(), kHeapBlockCacheKeep);
  // Past the keep each block was a heap free.
  EXPECT_EQ(PHeapManager::GetOperationCount() - before,
            std::int32_t(blocks.size()) - kHeapBlockCacheKeep);
#endif
  const int here = Cache::GetWaiting();
  std::thread other([] { Cache::Free(Cache::Alloc()); });
  other.join();
  EXPECT_EQ(Cache::GetWaiting(), here) << "another thread's block waits on its own stack";
}

// Blocks held on a thread's stack would be lost to the heaps if they were not returned when the
// thread ends. The worker piles up 2000 blocks of 208 bytes, 416000 in all, and the totals are
// read before, during and after its life.
TEST(MemMgr, BlockCacheHandsAThreadsBlocksBackWhenTheThreadEnds) {
  using Cache = PHeapBlockCache<208>;
  constexpr int kBlocks = 2000;
  const std::int32_t before = PHeapManager::GetTotalStats(true).usedBytes;
  std::int32_t whileKept = 0;
  std::thread worker([&] {
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      blocks.push_back(Cache::Alloc());
    }
    for (void* block : blocks) {
      Cache::Free(block);
    }
    // Gives up the list's own storage, which also comes from these heaps, so the next figure does
    // not include it.
    std::vector<void*>().swap(blocks);
    whileKept = PHeapManager::GetTotalStats(true).usedBytes;
  });
  // The stack is handed back as the thread ends, so the final figure may only be read after the
  // join.
  worker.join();
  const std::int32_t after = PHeapManager::GetTotalStats(true).usedBytes;
#if !KORVANTA_ASAN && !KORVANTA_TSAN
  EXPECT_GE(whileKept - before, kBlocks * 208) << "the blocks wait on the worker's stack";
#endif
  // Allows a tenth of the total, 41600 bytes, for other memory that may have changed hands
  // meanwhile.
  EXPECT_LT(after - before, kBlocks * 208 / 10) << "the ended thread's blocks stay taken";
}

// Four threads allocate and free at random in all heaps. Each block is filled with the low byte of
// its own size, so two blocks that overlap are likely to spoil each other's marks.
TEST(MemMgr, ThreadsShareTheHeaps) {
  auto work = [](unsigned seed, bool* ok) {
    std::mt19937 rng(seed);
    std::vector<std::pair<unsigned char*, std::size_t>> live;
    for (int i = 0; i < 20000; ++i) {
      // With 64 blocks live the thread has to free, which bounds the memory in use; otherwise a
      // random bit decides.
      if (live.size() < 64 && rng() % 2) {
        std::size_t n = 1 + rng() % 2000;
        auto* p = static_cast<unsigned char*>(
            PHeapManager::Alloc(n, static_cast<int>(rng() % PHEAP_COUNT)));
        std::memset(p, static_cast<int>(n & 0xff), n);
        live.push_back({p, n});
      } else if (!live.empty()) {
        auto [p, n] = live.back();
        live.pop_back();
        // Checks both ends of the block against its size: 300 bytes should carry 0x2c first and
        // last.
        if (p[0] != (n & 0xff) || p[n - 1] != (n & 0xff)) {
          *ok = false;
        }
        PHeapManager::Free(p, kPHeapAny);
      }
    }
    for (auto [p, n] : live) {
      PHeapManager::Free(p, kPHeapAny);
    }
  };
  // Each thread writes only its own element, and the elements are read after the joins, so they
  // need no lock.
  bool ok[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back(work, t + 1, &ok[t]);
  }
  for (auto& t : threads) {
    t.join();
  }
  for (bool b : ok) {
    EXPECT_TRUE(b);
  }
}

// Runs in a child because the global operators draw on these heaps, so tearing them down would
// pull the memory from under the rest of the test run. The child leaves by std::_Exit, which skips
// static destructors that could touch objects of the old heaps, and reports through its exit code.
TEST(MemMgrDeathTest, ShutdownReleasesAndInitRebuilds) {
  EXPECT_EXIT(
      {
        void* old = PHeapManager::Alloc(100, 0);
        PHeapBlockCache<208>::Free(PHeapBlockCache<208>::Alloc());
        PHeapManager::Shutdown();
        bool down = !PHeapManager::IsInitialised() && !PHeapManager::GetHeapInfo(0).space &&
                    !PHeapManager::GetHeapInfo(1).space && !PHeapManager::GetHeapInfo(4).base;
        PHeapManager::Free(old, kPHeapAny);  // ignored: its space is gone
        PHeapManager::Init();
        // A block cache's stack of the heaps that went starts again empty.
        const bool cacheEmpty = PHeapBlockCache<208>::GetWaiting() == 0;
        PHeapBlockCache<208>::Free(PHeapBlockCache<208>::Alloc());
        void* p = PHeapManager::Alloc(100, 4);
        bool up = PHeapManager::IsInitialised() && MSpaceOwner(p) == SpaceOf(4) &&
                  PHeapManager::GetHeapInfo(0).size == 101711872 &&
                  PHeapManager::GetHeapInfo(4).exhausted == 0;
        std::_Exit(down && up && cacheEmpty ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
