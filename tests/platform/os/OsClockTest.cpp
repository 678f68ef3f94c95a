/*
 * Checks that the performance counter ticks in nanoseconds and does not step back between two
 * reads, and that pinning a thread can be undone.
 */
#include "platform/os/OsClock.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(OsClock, CountersMoveForward) {
  EXPECT_EQ(OsQueryPerformanceFrequency(), 1000000000);
  int64_t a = OsQueryPerformanceCounter();
  int64_t b = OsQueryPerformanceCounter();
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0);
}

TEST(OsClock, AffinityIsRestoredAfterPinning) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  uint32_t process = 0, system = 0;
  OsGetProcessAffinityMasks(&process, &system);
  EXPECT_NE(process, 0u);
  EXPECT_EQ(process & ~system, 0u);
  // Adding one to the complement negates the mask, and the AND then leaves its lowest set bit:
  // 0b1100 gives 0b0100.
  uint32_t first = process & (~process + 1);  // lowest processor we may run on
  EXPECT_TRUE(OsSetThreadAffinityMask(first));
  cpu_set_t pinned;
  sched_getaffinity(0, sizeof pinned, &pinned);
  EXPECT_EQ(CPU_COUNT(&pinned), 1);
  OsRestoreThreadAffinity();
  cpu_set_t after;
  sched_getaffinity(0, sizeof after, &after);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
