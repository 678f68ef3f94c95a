/*
 * Checks a readiness watch on the read end of a pipe. After Arm, MayHaveInput answers no until a
 * byte arrives; that yes disarms it, and it keeps answering yes until armed again. Without a
 * working watch the answer is also yes, so a caller may read in vain but does not miss input.
 */
#include "core/PReadyWatch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class ReadyWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NONBLOCK lets TakeAll's read loop end once the pipe is empty instead of waiting for more.
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    if (!watch.Watch(fds[0])) {
      GTEST_SKIP() << "no io_uring here: every check answers maybe";
    }
  }
  void TearDown() override {
    watch.Close();
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Put() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
  void TakeAll() {
    char b[16];
    while (::read(fds[0], b, sizeof b) > 0) {}
  }
  int fds[2] = {-1, -1};
  PReadyWatch watch;
};

TEST_F(ReadyWatchTest, AnswersFromTheRingOnceArmed) {
  EXPECT_TRUE(watch.MayHaveInput()) << "not armed yet";
  watch.Arm();
  EXPECT_FALSE(watch.MayHaveInput());
  EXPECT_FALSE(watch.MayHaveInput());
  Put();
  EXPECT_TRUE(watch.MayHaveInput());
  EXPECT_TRUE(watch.MayHaveInput()) << "disarmed by the first answer";
  // A leftover byte would complete the new arming at once.
  TakeAll();
  watch.Arm();
  EXPECT_FALSE(watch.MayHaveInput());
}

TEST_F(ReadyWatchTest, InputQueuedBeforeArmingCompletesAtOnce) {
  Put();
  watch.Arm();
  EXPECT_TRUE(watch.MayHaveInput());
}

TEST_F(ReadyWatchTest, InputFromAnotherProcessIsSeenAfterWaitingForIt) {
  watch.Arm();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = ::write(fds[1], "y", 1) == 1;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting for the child ensures its write has happened before the check.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(watch.MayHaveInput());
}

TEST_F(ReadyWatchTest, ClosedOrUnwatchedAnswersMaybe) {
  watch.Arm();
  watch.Close();
  EXPECT_FALSE(watch.IsWatching());
  EXPECT_TRUE(watch.MayHaveInput());
  EXPECT_FALSE(watch.Watch(-1));
  EXPECT_TRUE(watch.MayHaveInput());
}

}  // namespace
