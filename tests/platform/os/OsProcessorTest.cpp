#include "platform/os/OsProcessor.h"

#include "platform/os/OsClock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void AddCpu(const std::string& root, const char* cpu, const char* file, const char* siblings) {
  std::string dir = root + "/" + cpu + "/topology";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/" + file) << siblings << "\n";
}

TEST(OsProcessor, CountsCoresNotThreads) {
  std::string root = testenv::FreshDir();
  AddCpu(root, "cpu0", "core_cpus_list", "0,4");
  AddCpu(root, "cpu4", "core_cpus_list", "0,4");
  AddCpu(root, "cpu1", "core_cpus_list", "1,5");
  AddCpu(root, "cpu5", "core_cpus_list", "1,5");
  AddCpu(root, "cpu2", "thread_siblings_list", "2");    // older kernels
  std::filesystem::create_directories(root + "/cpu3");  // offline: no topology
  std::filesystem::create_directories(root + "/cpufreq/topology");
  const std::vector<int> all{0, 1, 2, 3, 4, 5};
  EXPECT_EQ(OsGetPhysicalCoreCount(root.c_str(), &all), 3);
  EXPECT_EQ(OsGetPhysicalCoreCount((root + "/missing").c_str(), &all), 0);
  // Only the cores of the processors asked about: both threads of one core count once.
  const std::vector<int> oneCore{0, 4}, twoCores{4, 5, 3};
  EXPECT_EQ(OsGetPhysicalCoreCount(root.c_str(), &oneCore), 1);
  EXPECT_EQ(OsGetPhysicalCoreCount(root.c_str(), &twoCores), 2);
}

// A process started on a subset of the machine (taskset, a container's CPU limit) counts only
// that subset, and a thread pinned to a processor outside it stays inside it.
TEST(OsProcessor, AProcessOnASubsetOfTheMachineCountsAndPinsWithinIt) {
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  int first = -1, other = -1;
  for (int i = 0; i < 32 && other < 0; ++i) {
    if (CPU_ISSET(i, &own)) {
      (first < 0 ? first : other) = i;
    }
  }
  if (other < 0) {
    GTEST_SKIP() << "needs two processors among the first 32";
  }
  // A fresh process, which reads its affinity at the first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        sched_setaffinity(0, sizeof one, &one);
        int fault = 0;
        fault |= OsGetLogicalProcessorCount() == 1 ? 0 : 1;
        fault |= OsGetProcessProcessors() == std::vector<int>{first} ? 0 : 2;
        fault |= OsGetPhysicalCoreCount() <= 1 ? 0 : 4;
        fault |= OsSetThreadAffinityMask(1u << other) ? 8 : 0;
        cpu_set_t now;
        sched_getaffinity(0, sizeof now, &now);
        fault |= CPU_EQUAL(&now, &one) ? 0 : 16;
        fault |= OsSetThreadAffinityMask((1u << other) | (1u << first)) ? 0 : 32;
        std::exit(fault);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OsProcessor, MachineCounts) {
  int logical = OsGetLogicalProcessorCount();
  EXPECT_GE(logical, 1);
  EXPECT_LE(OsGetPhysicalCoreCount(), logical);
}

}  // namespace
