#include "platform/os/OsSingleInstance.h"

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

class OsSingleInstance : public ::testing::Test {
 protected:
  std::string runtime_ = testenv::FreshDir("run");
  testenv::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.c_str()};
  void TearDown() override {
    OsReleaseSingleInstance();
    OsTakeActivationRequest();
  }
};

TEST_F(OsSingleInstance, TheLockAdmitsOneHolder) {
  EXPECT_EQ(OsSingleInstanceLockPath("Korvanta"), runtime_ + "/Korvanta.lock");
  EXPECT_EQ(OsSingleInstanceLockPath("../x"), "");
  EXPECT_EQ(OsAcquireSingleInstance("a/b"), OsInstanceState::NoLock);

  ASSERT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
  std::ifstream file(runtime_ + "/Korvanta.lock");
  long pid = 0;
  file >> pid;
  EXPECT_EQ(pid, long(getpid()));
  // A second start (another open of the file) finds it held.
  EXPECT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::Running);
  EXPECT_EQ(OsAcquireSingleInstance("Other"), OsInstanceState::First);
  OsReleaseSingleInstance();
  EXPECT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
}

// A process the holder forked (as a message box forks its own) keeps the lock only while the
// holder lives: once the holder is gone the next start gets it.
TEST_F(OsSingleInstance, AProcessForkedByTheHolderDoesNotKeepTheLock) {
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    close(release[1]);  // the forked one reads the end of the test's release
    if (OsAcquireSingleInstance("Korvanta") != OsInstanceState::First) {
      _exit(2);
    }
    if (fork() == 0) {
      // The forked one stays until the test lets it go.
      char byte = 0;
      const ssize_t told = write(ready[1], "r", 1);
      const ssize_t read1 = read(release[0], &byte, 1);
      (void)told;
      (void)read1;
      _exit(0);
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  int status = -1;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the forked process runs";
  EXPECT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
  close(release[1]);
  close(ready[0]);
}

TEST_F(OsSingleInstance, TheRunningInstanceIsAskedToComeForward) {
  EXPECT_FALSE(OsNotifyRunningInstance("Korvanta"));  // no lock file
  ASSERT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
  EXPECT_FALSE(OsTakeActivationRequest());
  EXPECT_TRUE(OsNotifyRunningInstance("Korvanta"));
  EXPECT_TRUE(OsTakeActivationRequest());
  EXPECT_FALSE(OsTakeActivationRequest());

  // An id that names another program (or none) is never signalled.
  std::ofstream(runtime_ + "/Stale.lock") << "1\n";
  EXPECT_FALSE(OsNotifyRunningInstance("Stale"));
  std::ofstream(runtime_ + "/Junk.lock") << "not a number";
  EXPECT_FALSE(OsNotifyRunningInstance("Junk"));
  EXPECT_FALSE(OsTakeActivationRequest());
}

TEST_F(OsSingleInstance, WithoutARuntimeFolderTheConfigurationFolderHoldsTheLock) {
  const std::string config = testenv::FreshDir("config");
  testenv::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  testenv::ScopedEnv home("XDG_CONFIG_HOME", config.c_str());
  EXPECT_EQ(OsSingleInstanceLockPath("Korvanta"), config + "/Tesmaro/Korvanta/Korvanta.lock");
  EXPECT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
}

TEST_F(OsSingleInstance, AnUnwritableConfigurationFolderStillAdmitsOneHolder) {
  // A plain file where the configuration folder should be cannot hold the lock (a read-only
  // folder cannot be made for root, who runs the tests).
  const std::string config = testenv::FreshDir("config") + "/file";
  std::ofstream(config) << "x";
  const std::string tmp = testenv::FreshDir("tmp");
  testenv::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  testenv::ScopedEnv home("XDG_CONFIG_HOME", config.c_str());
  testenv::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  ASSERT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);
  const std::string fallback = tmp + "/korvanta-" + std::to_string(long(getuid()));
  EXPECT_EQ(access((fallback + "/Korvanta.lock").c_str(), F_OK), 0);
  EXPECT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::Running);
  EXPECT_TRUE(OsNotifyRunningInstance("Korvanta"));
  EXPECT_TRUE(OsTakeActivationRequest());
}

}  // namespace
