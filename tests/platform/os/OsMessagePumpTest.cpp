/*
 * Checks that an installed pump runs once per call, and that calls without one do nothing.
 */
#include "platform/os/OsMessagePump.h"

#include <gtest/gtest.h>

namespace {

int g_pumped = 0;

TEST(OsMessagePump, CallsTheInstalledPump) {
  OsPumpMessages();  // nothing installed: no queue
  OsSetMessagePump([] { ++g_pumped; });
  OsPumpMessages();
  OsPumpMessages();
  EXPECT_EQ(g_pumped, 2);
  OsSetMessagePump(nullptr);
  OsPumpMessages();
  EXPECT_EQ(g_pumped, 2);
  EXPECT_EQ(OsGetMessagePump(), nullptr);
}

}  // namespace
