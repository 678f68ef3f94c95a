/*
 * Checks that the section can be entered again by its holder and that it keeps other threads out.
 */
#include "platform/os/OsCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(OsCriticalSection, RecursiveAndExclusive) {
  OsCriticalSection section;
  OsInitializeCriticalSection(&section);
  OsEnterCriticalSection(&section);
  OsEnterCriticalSection(&section);  // the holder may enter again
  OsLeaveCriticalSection(&section);
  OsLeaveCriticalSection(&section);

  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        OsEnterCriticalSection(&section);
        // Read and write are split so that two threads inside at once could lose an increment and
        // end below 4 * 20000 = 80000.
        long v = counter;
        counter = v + 1;
        OsLeaveCriticalSection(&section);
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(counter, 80000);
  OsDeleteCriticalSection(&section);
}

}  // namespace
