/*
 * Checks that recording or replaying file traffic leaves the global table of file functions as it
 * was found. A start saves the table and a stop writes the saved copy back. The tests therefore
 * redirect entries while a capture runs and compare the whole table afterwards. One manager runs a
 * single capture at a time, and a stop has to match the kind that was started.
 */
#include "core/PFileStreamManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "core/SFileFunctions.h"
#include "support/TestEnv.h"

namespace {

// Compares the bytes of the whole table, so a difference in any one entry is enough.
bool SameTable(const SFileFunctions& a, const SFileFunctions& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

tagXF* NoOpen(const char*, const char*) { return nullptr; }
bool NoFile(const char*) { return false; }

class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::FreshDir();
    pack_ = std::make_unique<CResourcePack>(
        packtest::BuildPack(dir_, {{"replay.bin", "data"}}).c_str());
    ASSERT_TRUE(pack_->IsOpen());
    // Copied after the pack is opened, so this is the table the tests expect to get back.
    original_ = *GetFileFunctions();
  }
  // The table is global, so a test that ends with it redirected would disturb the ones after it.
  void TearDown() override { *GetFileFunctions() = original_; }

  std::string dir_;
  std::unique_ptr<CResourcePack> pack_;
  SFileFunctions original_;
  PFileStreamManager manager_;
};

TEST_F(FileStreams, StopWithoutStartChangesNothing) {
  // With an entry redirected, a stop that wrote back any saved table would be noticed.
  GetFileFunctions()->exists = NoFile;
  const SFileFunctions before = *GetFileFunctions();
  EXPECT_FALSE(manager_.StopRecording());
  EXPECT_FALSE(manager_.StopReplaying());
  EXPECT_TRUE(SameTable(*GetFileFunctions(), before));
}

TEST_F(FileStreams, RecordingPutsTheTableBack) {
  const std::string capture = dir_ + "/capture.bin";
  ASSERT_TRUE(manager_.StartRecording(capture.c_str()));
  EXPECT_TRUE(manager_.IsRecording());
  EXPECT_EQ(manager_.GetFileName(), capture.c_str());
  EXPECT_TRUE(packtest::FileExists(capture));
  // Entries redirected while recording are undone by the stop.
  GetFileFunctions()->open = NoOpen;
  GetFileFunctions()->exists = NoFile;
  EXPECT_FALSE(manager_.StopReplaying());  // a recording is not stopped as a replay
  EXPECT_TRUE(manager_.StopRecording());
  EXPECT_FALSE(manager_.IsRecording());
  EXPECT_TRUE(SameTable(*GetFileFunctions(), original_));
  EXPECT_FALSE(manager_.StopRecording());
}

TEST_F(FileStreams, ReplayingReadsAnExistingFile) {
  // The name is not in the pack, so the start is refused and the manager stays idle.
  EXPECT_FALSE(manager_.StartReplaying("missing.bin"));
  EXPECT_FALSE(manager_.IsReplaying());
  ASSERT_TRUE(manager_.StartReplaying("replay.bin"));
  EXPECT_TRUE(manager_.IsReplaying());
  GetFileFunctions()->exists = NoFile;
  EXPECT_TRUE(manager_.StopReplaying());
  EXPECT_TRUE(SameTable(*GetFileFunctions(), original_));
}

TEST_F(FileStreams, OneCaptureAtATime) {
  ASSERT_TRUE(manager_.StartReplaying("replay.bin"));
  GetFileFunctions()->exists = NoFile;
  // A second start would save the redirected table over the original one.
  EXPECT_FALSE(manager_.StartRecording((dir_ + "/capture.bin").c_str()));
  EXPECT_FALSE(manager_.StartReplaying("replay.bin"));
  EXPECT_FALSE(manager_.IsRecording());
  EXPECT_TRUE(manager_.StopReplaying());
  EXPECT_TRUE(SameTable(*GetFileFunctions(), original_));
  EXPECT_EQ(GetFileStreamManager(), GetFileStreamManager());
}

TEST_F(FileStreams, UnopenableCaptureFileLeavesTheManagerIdle) {
  // The folders do not exist, so the file cannot be created, and the failed start must not leave
  // the table changed.
  EXPECT_FALSE(manager_.StartRecording((dir_ + "/no/such/folder/capture.bin").c_str()));
  EXPECT_FALSE(manager_.IsRecording());
  EXPECT_FALSE(manager_.StopRecording());
  EXPECT_TRUE(SameTable(*GetFileFunctions(), original_));
}

}  // namespace
