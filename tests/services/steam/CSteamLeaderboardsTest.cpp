/*
 * Checks leaderboard requests, which run as a sequence of asynchronous steps advanced by frames:
 * find the board, optionally upload a score, then download rows. A borrower takes a record from
 * the pool, queues work on it, runs frames until done is set, reads the rows and releases the
 * record. The manager also has one record of its own, which can be waited for in a blocking call.
 * Held deliveries and a test clock drive the time-outs without real waiting.
 */
#include "services/steam/CSteamLeaderboards.h"

#include <gtest/gtest.h>

#include <string>

#include "services/steam/SteamLayerFixture.h"

using namespace steamtest;

namespace {

// Seeds one board and its players before the layer starts, then offers helpers to run a request to
// its end and read its scores.
class SteamBoardTest : public SteamLayerTest {
 protected:
  // "Level1Score" with 12 other players scoring 100..1200.
  void SetUp() override {
    SteamLayerTest::SetUp();
    std::string boards = "board\tLevel1Score\t2\t1\n", users;
    // Player i scores i * 100, so Rival 12 leads with 1200. Ids start one above kUserB, and the
    // test user has no row at first.
    for (int i = 1; i <= 12; ++i) {
      boards += "entry\t" + std::to_string(kUserB + uint64_t(i)) + "\t" + std::to_string(i * 100) +
                "\t0\n";
      users +=
          "user\t" + std::to_string(kUserB + uint64_t(i)) + "\tRival " + std::to_string(i) + "\n";
    }
    Seed(Product() + "steam/leaderboards.txt", boards);
    Seed(Product() + "steam/users.txt", users);
    Start();
  }
  // Frames until the request is done; false when it never is.
  bool RunUntilDone(CSteamLeaderboardRequest* r, int frames = 40) {
    for (int i = 0; i < frames && !r->done; ++i) {
      Frame();
    }
    return r->done != 0;
  }
  // Goes by the board's row count, so leftovers in rows beyond it are not read.
  static std::vector<int> Scores(const CSteamLeaderboardRequest* r) {
    std::vector<int> scores;
    for (int i = 0; i < r->leaderboard->GetRowCount(); ++i) {
      scores.push_back(r->rows[i].score);
    }
    return scores;
  }
};

TEST_F(SteamBoardTest, UserWithoutARowGetsTheTopFive) {
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  ASSERT_NE(r, nullptr);
  r->QueueDownload("Level1Score", 0);
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result, 0);
  EXPECT_EQ(r->error, 0);
  EXPECT_EQ(Scores(r), (std::vector<int>{1200, 1100, 1000, 900, 800}));  // 12 entries, 5 rows
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r->rows[i].rank, i + 1);
    EXPECT_EQ(r->rows[i].isSelf, 0);
    EXPECT_NE(r->rows[i].avatar, nullptr);
    // rfind with position 0 tests only the start of the string, so this means the texture name
    // begins with 0x.
    EXPECT_EQ(std::string(r->rows[i].textureName).rfind("0x", 0), 0u);
  }
  EXPECT_STREQ(r->rows[0].name, "Rival 12");
  // One texture for each of the five rows, each 64 * 64 pixels of 4 bytes, or 16384 bytes.
  EXPECT_EQ(fakes::Textures().live, 5);
  EXPECT_EQ(fakes::Textures().uploadedBytes, std::vector<int>(5, 64 * 64 * 4));
  g_SteamManager.ReleaseRequest(r);

  // Avatars go with the rows at shutdown.
  g_SteamManager.Shutdown();
  EXPECT_EQ(fakes::Textures().live, 0);
}

TEST_F(SteamBoardTest, UploadThenRowsAroundTheUser) {
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  r->QueueUploadAndDownload("Level1Score", 550, 0);
  ASSERT_TRUE(RunUntilDone(r));
  // Seven rivals, 600 to 1200, beat 550, so the user ranks 8th. The window holds two rows on
  // either side, ranks 6 to 10.
  EXPECT_EQ(Scores(r), (std::vector<int>{700, 600, 550, 500, 400}));
  EXPECT_EQ(r->rows[2].isSelf, 1);
  EXPECT_EQ(r->rows[2].rank, 8);
  EXPECT_STREQ(r->rows[2].name, "Tester");

  // Friends: on this machine only the user's own row.
  r->QueueDownload("Level1Score", 1);
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(Scores(r), (std::vector<int>{550}));
  // A lower score keeps the best.
  r->QueueUploadAndDownload("Level1Score", 10, 1);
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(Scores(r), (std::vector<int>{550}));
}

TEST_F(SteamBoardTest, BoardsAreCreatedDescendingWithTheirDisplayType) {
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  for (const char* name : {"LapTime", "besttime"}) {
    r->QueueDownload(name, 0);
    ASSERT_TRUE(RunUntilDone(r));
  }
  const std::string file = ReadFile(Product() + "steam/leaderboards.txt");
  // Both new boards get the same value in the third column, and only the last column depends on
  // the name.
  EXPECT_NE(file.find("board\tLapTime\t2\t3\n"), std::string::npos);
  EXPECT_NE(file.find("board\tbesttime\t2\t1\n"), std::string::npos);
}

TEST_F(SteamBoardTest, AFailedFindStillEndsTheSequence) {
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  r->QueueUploadAndDownload(std::string(200, 'x').c_str(), 5, 0);  // too long a name: not found
  ASSERT_TRUE(RunUntilDone(r));
  // A failed find is reported in error, while result stays 0 because the sequence itself ran to
  // its end. A time-out, in contrast, sets result to -1.
  EXPECT_EQ(r->error, -1);
  EXPECT_EQ(r->result, 0);
  EXPECT_EQ(r->leaderboard->GetBoard(), 0u);
  EXPECT_EQ(r->leaderboard->GetRowCount(), 0);
}

TEST_F(SteamBoardTest, ThePoolLendsSixteenRecords) {
  CSteamLeaderboardRequest* lent[16];
  for (auto*& r : lent) {
    r = g_SteamManager.AcquireRequest();
    ASSERT_NE(r, nullptr);
  }
  // With all 16 records lent, the pool returns null instead of growing. Once a record is released,
  // the next call hands out that same one.
  EXPECT_EQ(g_SteamManager.AcquireRequest(), nullptr);
  g_SteamManager.ReleaseRequest(lent[7]);
  EXPECT_EQ(g_SteamManager.AcquireRequest(), lent[7]);
}

TEST_F(SteamBoardTest, ATimeOutEndsWithTheErrorResultAndKeepsTheRecordLent) {
  SteamService_HoldDeliveries(true);  // calls that never answer
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  r->QueueDownload("Level1Score", 0);
  // The last frame in this loop runs at 9000 ms, and the final step brings the clock to exactly
  // 10000. Only the extra millisecond below exceeds the limit.
  for (int i = 0; i < 10; ++i) {
    Frame();
    Advance(1000);
    EXPECT_EQ(r->done, 0) << i;
  }
  Advance(1);
  Frame();
  EXPECT_EQ(r->done, 1);
  EXPECT_EQ(r->result, -1);
  EXPECT_EQ(r->state, 0);
  // Only the borrower gives it back.
  Advance(60000);
  Frame(3);
  // A finished or timed-out record stays reserved, so the borrower can still read its result
  // without another caller taking it over.
  EXPECT_EQ(r->inUse, 1);
  g_SteamManager.ReleaseRequest(r);
  EXPECT_EQ(r->inUse, 0);
  SteamService_HoldDeliveries(false);
}

TEST_F(SteamBoardTest, QueueingAgainRunsTheEarlierSequenceOut) {
  SteamService_HoldDeliveries(true);
  CSteamLeaderboardRequest* r = g_SteamManager.AcquireRequest();
  r->QueueDownload("Level1Score", 0);
  Frame();
  ASSERT_EQ(r->busy, 1);
  // Queueing on a busy record blocks until the earlier sequence ends. Answers are held back, so it
  // ends by time-out, and only then does the new board name take its place.
  r->QueueDownload("Other", 0);  // no frame comes while it waits
  EXPECT_STREQ(r->boardName, "Other");
  EXPECT_EQ(r->state, 1);
  EXPECT_EQ(r->done, 0);
  // The wait sleeps in steps of 50 ms, so 10000 ms take about 200 sleeps; the 2 leaves room for
  // rounding at the ends.
  EXPECT_LE(s_sleeps, 10000 / 50 + 2);
  SteamService_HoldDeliveries(false);
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result, 0);
}

TEST_F(SteamBoardTest, BlockingWaitsOfTheOwnRecordGiveUp) {
  CSteamLeaderboardRequest& own = g_SteamManager.GetOwnRequest();
  g_SteamManager.FindBoard("Level1Score", true);
  EXPECT_EQ(own.error, 0);
  EXPECT_NE(own.leaderboard->GetBoard(), 0u);
  g_SteamManager.DownloadAroundUser(true);
  // The user has no row yet, and this call then returns nothing, unlike the queued download, which
  // falls back to the top five.
  EXPECT_EQ(own.leaderboard->GetRowCount(), 0);
  // 1250 beats the best rival's 1200 and puts the user first. With no rows above, the window
  // shrinks to ranks 1 to 3.
  g_SteamManager.UploadScore(1250);
  g_SteamManager.DownloadAroundUser(true);
  EXPECT_EQ(own.leaderboard->GetRowCount(), 3);  // ranks 1-3: the user first
  EXPECT_EQ(own.rows[0].isSelf, 1);

  SteamService_HoldDeliveries(true);
  s_sleeps = 0;
  g_SteamManager.FindBoard("Level1Score", true);
  EXPECT_EQ(own.error, -1);
  // After giving up, the record must not stay busy, or the queued upload below would have to wait
  // for it.
  EXPECT_EQ(own.busy, 0);
  EXPECT_EQ(own.result, -1);
  EXPECT_LE(s_sleeps, 10000 / 50 + 1);
  SteamService_HoldDeliveries(false);

  // The own record's queue runs through the frames too.
  g_SteamManager.QueueUpload("Level1Score", 1300);
  for (int i = 0; i < 40 && !own.done; ++i) {
    Frame();
  }
  EXPECT_EQ(own.done, 1);
  EXPECT_EQ(own.rows[0].score, 1300);
}

}  // namespace
