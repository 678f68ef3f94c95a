#include "platform/os/OsCursor.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Without the video subsystem there is no cursor to read or to put back: both calls say so
// and the position reads as the origin.
TEST(OsCursor, WithoutVideoTheCursorIsNeitherReadNorMoved) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    GTEST_SKIP() << "video is up in this process";
  }
  int x = 7, y = 9;
  EXPECT_FALSE(OsGetCursorPos(&x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(OsSetCursorPos(10, 10));
  EXPECT_FALSE(OsGetCursorPos(nullptr, nullptr)) << "no place to write: still answered";
}

}  // namespace
