#include "platform/os/OsProcessor.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(OsGetPhysicalCoreCount(root.c_str()), 3);
  EXPECT_EQ(OsGetPhysicalCoreCount((root + "/missing").c_str()), 0);
}

TEST(OsProcessor, MachineCounts) {
  int logical = OsGetLogicalProcessorCount();
  EXPECT_GE(logical, 1);
  EXPECT_LE(OsGetPhysicalCoreCount(), logical);
}

}  // namespace
