/*
 * Checks the posted-message queue and the packing of a width and a height into one parameter. The
 * two queue tests share one queue, so each clears it before posting and then peeks until it is
 * empty.
 */
#include "platform/os/OsWindowMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Peeking takes the message off the queue, which is what ends this loop.
std::vector<uint32_t> Drain() {
  std::vector<uint32_t> out;
  OsMessage m;
  while (OsPeekMessage(&m)) {
    out.push_back(m.message);
  }
  return out;
}

TEST(OsWindowMessages, PostedMessagesComeInOrderAndTheQuitLast) {
  OsClearPostedMessages();
  EXPECT_FALSE(OsHasMessage());
  // Posted first but expected last: the quit waits until the ordinary messages are gone.
  OsPostQuitMessage(3);
  EXPECT_TRUE(OsPostMessage(OS_WM_USER + 1, 7, -8));
  EXPECT_TRUE(OsPostMessage(OS_WM_CLOSE, 0, 0));
  EXPECT_TRUE(OsHasMessage());
  OsMessage m;
  ASSERT_TRUE(OsPeekMessage(&m));
  EXPECT_EQ(m.message, OS_WM_USER + 1);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -8);
  ASSERT_TRUE(OsPeekMessage(&m));
  EXPECT_EQ(m.message, OS_WM_CLOSE);
  ASSERT_TRUE(OsPeekMessage(&m));
  EXPECT_EQ(m.message, OS_WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(OsPeekMessage(&m));
}

TEST(OsWindowMessages, TheQueueIsBounded) {
  OsClearPostedMessages();
  for (int i = 0; i < kOsMaxPostedMessages; ++i) {
    ASSERT_TRUE(OsPostMessage(OS_WM_USER, uintptr_t(i), 0));
  }
  // The queue is full here, so the post is refused and Drain() still counts exactly the limit.
  EXPECT_FALSE(OsPostMessage(OS_WM_USER, 0, 0));
  EXPECT_EQ(Drain().size(), size_t(kOsMaxPostedMessages));
  // Posting a quit twice gives one.
  OsPostQuitMessage(0);
  OsPostMessage(OS_WM_QUIT, 0, 0);
  EXPECT_EQ(Drain(), std::vector<uint32_t>{OS_WM_QUIT});
}

TEST(OsWindowMessages, SizeParametersPackTwoWords) {
  const intptr_t p = OsMakeSizeParam(1920, 1080);
  EXPECT_EQ(OsSizeParamWidth(p), 1920);
  EXPECT_EQ(OsSizeParamHeight(p), 1080);
}

}  // namespace
