/*
 * Tests the two space allocators, carve and checked, and the public MSpace interface. A Backend
 * table of function pointers hides which form is in use, so SpaceTest runs its cases once for
 * each. The fixture builds a space in a 1 MiB block, and the tests watch alignment, contents,
 * ownership and the usage figures as blocks are taken, resized and freed. Where a form can walk
 * its records, Verify does so at points along the way and again at the end. Two last tests call
 * carve and MSpace directly.
 */
#include "platform/mspace/CarveSpace.h"
#include "platform/mspace/CheckedSpace.h"
#include "platform/mspace/MSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Both space forms run the same cases, whichever one the build uses under the heaps.
struct Backend {
  // Also becomes the last part of the test's name, so it has to be unique and a valid identifier.
  const char* name;
  void* (*create)(void*, std::size_t);
  void (*destroy)(void*);
  void* (*malloc)(void*, std::size_t);
  void* (*memalign)(void*, std::size_t, std::size_t);
  void* (*realloc)(void*, void*, std::size_t);
  // Takes the block alone; free, owner and usable have to find the space from the pointer.
  void (*free)(void*);
  void* (*owner)(const void*);
  std::size_t (*usable)(const void*);
  MSpaceUsage (*usage)(const void*);
  std::size_t (*footprint)(const void*);
  void (*setLimit)(void*, std::size_t);
  bool (*check)(const void*);  // null when the form has no walker
};

template <typename S>
S* As(void* s) {
  return static_cast<S*>(s);
}
template <typename S>
const S* As(const void* s) {
  return static_cast<const S*>(s);
}

// Wraps the functions of one namespace in lambdas without captures, which turn into plain function
// pointers, and casts the void pointers back to that form's Space. The values are matched to
// Backend by position, so their order must follow its fields. #ns makes the name, such as "carve".
#define KORVANTA_BACKEND(ns, walker)                                                         \
  Backend {                                                                                  \
    #ns, [](void* b, std::size_t n) -> void* { return ns::Create(b, n); },                   \
        [](void* s) { ns::Destroy(As<ns::Space>(s)); },                                      \
        [](void* s, std::size_t n) { return ns::Malloc(As<ns::Space>(s), n); },              \
        [](void* s, std::size_t a, std::size_t n) {                                          \
          return ns::Memalign(As<ns::Space>(s), a, n);                                       \
        },                                                                                   \
        [](void* s, void* p, std::size_t n) { return ns::Realloc(As<ns::Space>(s), p, n); }, \
        [](void* p) { ns::Free(p); }, [](const void* p) -> void* { return ns::Owner(p); },   \
        [](const void* p) { return ns::UsableSize(p); },                                     \
        [](const void* s) { return ns::Usage(As<ns::Space>(s)); },                           \
        [](const void* s) { return ns::Footprint(As<ns::Space>(s)); },                       \
        [](void* s, std::size_t l) { ns::SetFootprintLimit(As<ns::Space>(s), l); }, walker   \
  }

const Backend kCarve =
    KORVANTA_BACKEND(carve, [](const void* s) { return carve::Check(As<carve::Space>(s)); });
// With no walker Verify does nothing for this form. ReallocGrowsInPlaceIntoFreeNeighbours also
// uses the null pointer to recognise it and skip.
const Backend kChecked = KORVANTA_BACKEND(checked, nullptr);

class SpaceTest : public ::testing::TestWithParam<const Backend*> {
 protected:
  void Make(std::size_t blockSize) {
    block_ = std::malloc(blockSize);
    blockSize_ = blockSize;
    space_ = be().create(block_, blockSize);
    ASSERT_NE(space_, nullptr);
  }
  // The tests count on 1 MiB: their sizes are chosen to fit in it or to overrun it on purpose.
  void SetUp() override { Make(1 << 20); }
  // Order matters: the live blocks go back first, then the records are checked and the space
  // destroyed, and the memory under it is released last.
  void TearDown() override {
    for (void* p : live_) {
      be().free(p);
    }
    if (space_) {
      Verify();
      be().destroy(space_);
    }
    std::free(block_);
  }
  const Backend& be() const { return *GetParam(); }
  void Verify() {
    if (be().check) {
      EXPECT_TRUE(be().check(space_));
    }
  }
  MSpaceUsage Usage() const { return be().usage(space_); }

  void* block_ = nullptr;
  std::size_t blockSize_ = 0;
  void* space_ = nullptr;
  // Blocks that a test leaves for TearDown to free. One that the test frees itself must not be in
  // here, or it would be freed twice.
  std::vector<void*> live_;
};

TEST_P(SpaceTest, CreateRefusesMissingOrTinyBlocks) {
  // One byte below the smallest block that Create accepts.
  char small[kMSpaceMinBlock - 1];
  EXPECT_EQ(be().create(nullptr, 1 << 20), nullptr);
  EXPECT_EQ(be().create(small, sizeof small), nullptr);
  MSpaceUsage u = Usage();
  EXPECT_EQ(u.segmentBytes, blockSize_);
  EXPECT_LT(u.usedBytes, 16384u);  // only the space's own records
  EXPECT_EQ(u.mappedBytes, 0u);
}

TEST_P(SpaceTest, BlocksAreAlignedOwnedAndHoldTheirBytes) {
  // The sizes sit on and beside 16, 32 and 1024, where rounding errors would show. Size 0 must
  // also give a real block.
  const std::size_t sizes[] = {0,   1,    15,   16,   17,   31,   32,    33,
                               100, 1000, 1023, 1024, 1025, 4096, 65536, 300000};
  std::vector<void*> blocks;
  for (std::size_t n : sizes) {
    void* p = be().malloc(space_, n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << n;
    EXPECT_GE(be().usable(p), n);
    EXPECT_EQ(be().owner(p), space_);
    // Fills the block with the low byte of its size, 0xe0 for 300000. The bytes are read back only
    // after the last block is written, so a block that overlaps another can be caught by its
    // changed contents.
    std::memset(p, static_cast<int>(n & 0xff), n);
    blocks.push_back(p);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char* b = static_cast<const unsigned char*>(blocks[i]);
    for (std::size_t k = 0; k < sizes[i]; ++k) {
      ASSERT_EQ(b[k], sizes[i] & 0xff);
    }
  }
  Verify();
  for (void* p : blocks) {
    be().free(p);
  }
  // Freeing null is allowed and changes nothing.
  be().free(nullptr);
  Verify();
}

TEST_P(SpaceTest, FreedMemoryIsReusedAndUsageReturns) {
  MSpaceUsage before = Usage();
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) {
    // Mixes sizes from 16 to 3015 bytes: i = 1 gives 53 and i = 100 gives 716.
    blocks.push_back(be().malloc(space_, 16 + (i * 37) % 3000));
  }
  EXPECT_GT(Usage().usedBytes, before.usedBytes + 200 * 16);
  // Free in an interleaved order so neighbours merge from both sides.
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    be().free(blocks[i]);
  }
  Verify();
  for (std::size_t i = 1; i < blocks.size(); i += 2) {
    be().free(blocks[i]);
  }
  Verify();
  // The figure has to come back exactly, so memory kept back for reuse may not count as used.
  EXPECT_EQ(Usage().usedBytes, before.usedBytes);
  // Everything merged back: one block of nearly the whole space fits without growing.
  void* big = be().malloc(space_, blockSize_ - 64 * 1024);
  ASSERT_NE(big, nullptr);
  // The request was for 983040 of the 1048576 bytes, which could not be met in place if the free
  // pieces had stayed apart.
  EXPECT_EQ(Usage().segmentBytes, blockSize_);
  EXPECT_EQ(Usage().mappedBytes, 0u);
  be().free(big);
}

TEST_P(SpaceTest, AlignedBlocks) {
  const std::size_t aligns[] = {1, 8, 16, 24, 32, 64, 256, 4096, 65536};
  const std::size_t sizes[] = {1, 100, 5000, 400000};
  for (std::size_t a : aligns) {
    for (std::size_t n : sizes) {
      void* p = be().memalign(space_, a, n);
      ASSERT_NE(p, nullptr);
      // Alignments below 16 still give 16, and 24, not a power of two, is rounded up to 32.
      std::size_t want = a < 16 ? 16 : (a == 24 ? 32 : a);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % want, 0u) << a << " " << n;
      EXPECT_GE(be().usable(p), n);
      std::memset(p, 0x5a, n);
      // Keeping the blocks makes the requests add up to about 3.6 MB, so aligned blocks are also
      // taken after the first 1 MiB has run out.
      live_.push_back(p);
    }
  }
  Verify();
}

TEST_P(SpaceTest, ReallocKeepsContentsAcrossSizes) {
  void* zero = be().realloc(space_, nullptr, 0);  // a null block allocates, even 0 bytes
  EXPECT_NE(zero, nullptr);
  be().free(zero);
  void* p = be().realloc(space_, nullptr, 10);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefghi", 10);
  // Grows and shrinks by turns, with jumps from 900000 down to 200 and from 10 up to 70000, so
  // both small and large blocks are left and entered.
  const std::size_t steps[] = {20, 5000, 3000, 400000, 900000, 200, 10, 70000};
  std::size_t keep = 10;
  for (std::size_t n : steps) {
    p = be().realloc(space_, p, n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    // keep is the size before this resize. The ten bytes compared are the nine letters and their
    // terminator.
    EXPECT_EQ(std::memcmp(p, "abcdefghi", keep < 10 ? keep : 10), 0) << n;
    keep = n;
    Verify();
  }
  // The block is gone after this although the result is null, so p must not be freed again. A null
  // pointer with size 0 allocates instead, as the start of the test shows.
  EXPECT_EQ(be().realloc(space_, p, 0), nullptr);  // size 0 frees
  Verify();
}

TEST_P(SpaceTest, ReallocGrowsInPlaceIntoFreeNeighbours) {
  if (!be().check) {
    GTEST_SKIP() << "the checked form always moves";
  }
  // The three blocks come from a fresh space and lie in a row. Freeing b leaves about 2000 bytes
  // behind a, enough to take it from 100 to 1500, while c has the unused top of the space behind
  // it.
  void* a = be().malloc(space_, 100);
  void* b = be().malloc(space_, 2000);
  void* c = be().malloc(space_, 100);
  be().free(b);
  EXPECT_EQ(be().realloc(space_, a, 1500), a);   // into the freed neighbour
  EXPECT_EQ(be().realloc(space_, c, 50000), c);  // into the top
  EXPECT_EQ(be().realloc(space_, c, 64), c);     // shrinks in place
  Verify();
  be().free(a);
  be().free(c);
}

TEST_P(SpaceTest, GrowsBySegmentsWhenTheBlockIsUsedUp) {
  MSpaceUsage start = Usage();
  std::vector<void*> blocks;
  for (int i = 0; i < 600; ++i) {  // ~2.4 MB into a 1 MiB block
    void* p = be().malloc(space_, 4000);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 4000);
    blocks.push_back(p);
  }
  MSpaceUsage u = Usage();
  EXPECT_GT(u.segmentBytes, start.segmentBytes);
  // The space grows in whole steps of kMSpaceGranularity, however small the request that caused
  // it.
  EXPECT_EQ((u.segmentBytes - start.segmentBytes) % kMSpaceGranularity, 0u);
  // Small requests are served from segments and get no mapping of their own.
  EXPECT_EQ(u.mappedBytes, 0u);
  Verify();
  for (void* p : blocks) {
    be().free(p);
  }
  EXPECT_LE(Usage().usedBytes, start.usedBytes + 1024);  // the new segments' records
  EXPECT_EQ(Usage().segmentBytes, u.segmentBytes);       // never trimmed
  Verify();
}

TEST_P(SpaceTest, LargeRequestsGetOwnMappingsOnlyWhenFreeMemoryFails) {
  void* fits = be().malloc(space_, 300000);  // the 1 MiB block serves it
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(Usage().mappedBytes, 0u);
  void* big = be().malloc(space_, 3 << 20);
  ASSERT_NE(big, nullptr);
  std::memset(big, 7, 3 << 20);
  // 3 MiB cannot fit in the 1 MiB block. The request shows up under mappedBytes and usedBytes,
  // while segmentBytes stays as it was.
  EXPECT_GE(Usage().mappedBytes, std::size_t(3) << 20);
  EXPECT_EQ(Usage().segmentBytes, blockSize_);
  EXPECT_GE(Usage().usedBytes, std::size_t(3) << 20);
  be().free(big);
  // A block with its own mapping gives the memory back as soon as it is freed, unlike a segment,
  // which stays.
  EXPECT_EQ(Usage().mappedBytes, 0u);
  be().free(fits);
}

TEST_P(SpaceTest, FootprintLimitMakesGrowthFail) {
  // With the limit at the present footprint the space may use up its block but not grow, so the
  // loop below ends when the block is full.
  be().setLimit(space_, be().footprint(space_));
  std::vector<void*> blocks;
  void* p;
  while ((p = be().malloc(space_, 5000)) != nullptr) {
    blocks.push_back(p);
  }
  // 1048576 / 5000 is about 209, so 150 leaves room for records and rounding.
  EXPECT_GT(blocks.size(), 150u);
  EXPECT_EQ(Usage().segmentBytes, blockSize_);
  EXPECT_EQ(be().malloc(space_, 1 << 20), nullptr);  // no own mapping either
  // A failed resize leaves the block as it was.
  std::memset(blocks[0], 0x33, 5000);
  // Null here means that the old block is still valid and still the caller's; its last byte is
  // checked and it is freed with the others.
  EXPECT_EQ(be().realloc(space_, blocks[0], 100000), nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(blocks[0])[4999], 0x33);
  Verify();
  // The largest size_t lifts the limit, and the next request can grow the space.
  be().setLimit(space_, ~std::size_t(0));
  EXPECT_NE(p = be().malloc(space_, 5000), nullptr);
  blocks.push_back(p);
  for (void* b : blocks) {
    be().free(b);
  }
  Verify();
}

// Random work against a shadow copy: contents never change behind our back and the
// space's records stay consistent.
TEST_P(SpaceTest, RandomWorkKeepsBlocksIntact) {
  struct Live {
    unsigned char* p;
    std::size_t n;
    // The value that fills the whole block, so a single byte is enough as the shadow of its
    // contents.
    unsigned char fill;
  };
  // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  std::vector<Live> live;
  // 60 of 100 sizes are below 256, 35 below 8192 and 5 below 600000. That keeps the small paths
  // busy while large blocks still turn up; 0 can come out too.
  auto sizeOf = [&] {
    unsigned r = rng() % 100;
    if (r < 60) {
      return std::size_t(rng() % 256);
    }
    if (r < 95) {
      return std::size_t(rng() % 8192);
    }
    return std::size_t(rng() % 600000);
  };
  auto verify = [](const Live& l) {
    // Looks at one byte in 97 and then at the last one, where a neighbour's records would be most
    // likely to run in. This keeps 6000 steps quick.
    for (std::size_t k = 0; k < l.n; k += 97) {
      ASSERT_EQ(l.p[k], l.fill);
    }
    if (l.n) {
      ASSERT_EQ(l.p[l.n - 1], l.fill);
    }
  };
  for (int step = 0; step < 6000; ++step) {
    unsigned op = rng() % 10;
    // Half of the steps allocate, and op 0 asks for an alignment from 32 to 4096. With nothing
    // live, the other ops come here too, since they need a block to work on.
    if (op < 5 || live.empty()) {
      std::size_t n = sizeOf();
      unsigned char* p = static_cast<unsigned char*>(
          op == 0 ? be().memalign(space_, std::size_t(32) << (rng() % 8), n)
                  : be().malloc(space_, n));
      ASSERT_NE(p, nullptr);
      unsigned char fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, n);
      live.push_back({p, n, fill});
    } else if (op < 8) {
      std::size_t i = rng() % live.size();
      verify(live[i]);
      be().free(live[i].p);
      // The last entry fills the gap, so removal costs the same wherever the block stood. The
      // order of live does not matter.
      live[i] = live.back();
      live.pop_back();
    } else {
      Live& l = live[rng() % live.size()];
      verify(l);
      // The added 1 keeps the size above 0, which would free the block and return null.
      std::size_t n = sizeOf() + 1;
      l.p = static_cast<unsigned char*>(be().realloc(space_, l.p, n));
      ASSERT_NE(l.p, nullptr);
      // Growing from 100 to 150 leaves 50 bytes with unknown contents; filling them makes the
      // whole block one value again for later checks. A shrunk block needs nothing.
      if (n > l.n) {
        std::memset(l.p + l.n, l.fill, n - l.n);
      }
      l.n = n;
    }
    // Walking the records is costly next to one step, so it is done at one step in 500.
    if (step % 500 == 0) {
      Verify();
    }
  }
  for (const Live& l : live) {
    verify(l);
    be().free(l.p);
  }
  Verify();
}

TEST_P(SpaceTest, DoubleFreeStops) {
  for (std::size_t n : {64, 2000}) {  // a quick-list size and a merged one
    void* p = be().malloc(space_, n);
    // A second block stays live while p is freed twice, and TearDown gives it back.
    live_.push_back(be().malloc(space_, n));
    be().free(p);
    // The second free runs in a child process, so the space here sees only the first one and can
    // still be used. The empty pattern accepts any output.
    EXPECT_DEATH(be().free(p), "") << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SpaceTest, ::testing::Values(&kCarve, &kChecked),
                         [](const auto& info) { return std::string(info.param->name); });

// A tree of blocks freed whole in a run, in any order, is merged back, so the same requests
// get the same memory again in address order. Freed one at a time, the small blocks would
// wait on their quick lists and come back last freed first, scattered over the old tree.
TEST(CarveSpace, ARunFreedWholeIsHandedOutAgainInAddressOrder) {
  std::vector<char> block(1 << 20);
  carve::Space* space = carve::Create(block.data(), block.size());
  ASSERT_NE(space, nullptr);
  const std::size_t sizes[] = {24, 40, 24, 100, 300, 24, 40, 2000, 64};
  // Makes the same 450 requests in the same order whenever it is called, so two runs can be
  // compared address by address.
  auto make = [&] {
    std::vector<void*> blocks;
    for (int copy = 0; copy < 50; ++copy) {
      for (std::size_t n : sizes) {
        blocks.push_back(carve::Malloc(space, n));
      }
    }
    return blocks;
  };
  const std::vector<void*> first = make();
  std::vector<void*> order = first;
  // Shuffled so that the result cannot come from freeing in a helpful order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  carve::FreeRun(order.data(), static_cast<int>(order.size()));
  EXPECT_TRUE(carve::Check(space));
  const std::vector<void*> second = make();
  // Compares the pointers themselves: request number i has to get the very address it had the
  // first time.
  EXPECT_EQ(second, first);
  carve::FreeRun(second.data(), static_cast<int>(second.size()));
  EXPECT_TRUE(carve::Check(space));
  carve::Destroy(space);
}

// The public interface is the form the build chose; a block finds its space from itself.
TEST(MSpace, PublicInterfaceRoundTrip) {
  std::vector<char> blockA(1 << 18), blockB(1 << 18);
  MSpace* a = MSpaceCreate(blockA.data(), blockA.size());
  MSpace* b = MSpaceCreate(blockB.data(), blockB.size());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  void* pa = MSpaceMalloc(a, 100);
  void* pb = MSpaceMemalign(b, 64, 100);
  EXPECT_EQ(MSpaceOwner(pa), a);
  EXPECT_EQ(MSpaceOwner(pb), b);
  pa = MSpaceRealloc(b, pa, 5000);  // resized in its own space, whatever space is named
  EXPECT_EQ(MSpaceOwner(pa), a);
  // Read while pb is still live, so freeing it has to make the figure smaller. MSpaceFree is given
  // no space and must find b by itself.
  std::size_t usedB = MSpaceGetUsage(b).usedBytes;
  MSpaceFree(pb);
  EXPECT_LT(MSpaceGetUsage(b).usedBytes, usedB);
  MSpaceFree(pa);
  MSpaceSetFootprintLimit(a, 12345);
  // The limit is kept exactly as given, even though 12345 is below the 262144 bytes the space was
  // created with.
  EXPECT_EQ(MSpaceFootprintLimit(a), 12345u);
  // The spaces are destroyed while the vectors holding their memory still exist.
  MSpaceDestroy(a);
  MSpaceDestroy(b);
}

}  // namespace
