/*
 * Checks the cached layer that keeps statistics and achievements in step with the Steam service.
 * Tests seed the service's stats file, start the layer and run frames. Stored values arrive only
 * with a frame, so writes made earlier wait in a pending list and are merged on arrival. Results
 * are compared in three places: the layer's cache, the service's stored values and the text of the
 * file.
 */
#include "services/steam/CSteamAchievements.h"

#include <gtest/gtest.h>

#include <string>

#include "services/steam/SteamLayerFixture.h"

using namespace steamtest;

namespace {

// Seeds and reads the service's stats file for the test user. Seeding belongs before Start, so
// that the service finds the rows when it comes up.
class SteamStatsTest : public SteamLayerTest {
 protected:
  // The stored values the service holds for user A before the layer starts.
  void SeedStats(const std::string& rows) { Seed(UserSteamFolder() + "stats.txt", rows); }
  // The values written to the file by the last store.
  std::string File() const { return ReadFile(UserSteamFolder() + "stats.txt"); }
};

TEST_F(SteamStatsTest, StatisticsNeverGoDown) {
  SeedStats("stat\tWreckedCars\tint\t12\nstat\tGrilledCows\tint\t7\n");
  Start();
  Frame();
  CSteamAchievements* a = g_SteamManager.GetAchievements();
  ASSERT_TRUE(a->IsStatsReceived());
  // 5 is below the stored 12, so the write is dropped; 20 further down is above it and goes
  // through.
  g_SteamManager.SetIntStat("WreckedCars", 5);
  EXPECT_EQ(Stored("WreckedCars"), 12);
  EXPECT_NE(File().find("WreckedCars\tint\t12"), std::string::npos);
  g_SteamManager.SetIntStat("WreckedCars", 20);
  EXPECT_EQ(Stored("WreckedCars"), 20);
  EXPECT_EQ(a->GetIntStat("WreckedCars"), 20);

  // AddToIntStat returns the new total, 7 + 3 = 10, once the stored values are known.
  EXPECT_EQ(g_SteamManager.AddToIntStat("GrilledCows", 3), 10);
  EXPECT_EQ(Stored("GrilledCows"), 10);
  EXPECT_NE(File().find("GrilledCows\tint\t10"), std::string::npos);

  // The stored value is still 0, so a negative time counts as a decrease and is ignored.
  g_SteamManager.SetFloatStat("DriveTime", -1.0f);
  EXPECT_FLOAT_EQ(StoredFloat("DriveTime"), 0.0f);
  g_SteamManager.SetFloatStat("DriveTime", 2.5f);
  g_SteamManager.SetFloatStat("DriveTime", 1.0f);
  EXPECT_FLOAT_EQ(StoredFloat("DriveTime"), 2.5f);

  // Unknown names do nothing.
  EXPECT_EQ(g_SteamManager.AddToIntStat("NoSuchStat", 4), 4);
  EXPECT_EQ(a->GetIntStat("NoSuchStat"), 0);
  // Names are matched case-sensitively.
  EXPECT_EQ(a->FindStat("grilledcows"), nullptr);
}

TEST_F(SteamStatsTest, WritesBeforeTheStatisticsArriveAreKept) {
  SeedStats("stat\tGrilledCows\tint\t7\nstat\tWreckedCars\tint\t30\n");
  Start();
  CSteamAchievements* a = g_SteamManager.GetAchievements();
  EXPECT_FALSE(a->IsStatsReceived());
  // Before the stored 7 is known, the return value covers only the pending amounts: 3, then 3 + 2
  // = 5. On arrival the sum is added to the stored value, 7 + 5 = 12.
  EXPECT_EQ(g_SteamManager.AddToIntStat("GrilledCows", 3), 3);
  EXPECT_EQ(g_SteamManager.AddToIntStat("GrilledCows", 2), 5);
  g_SteamManager.SetIntStat("WreckedCars", 25);  // below the stored 30: stays 30
  g_SteamManager.SetFloatStat("AirDistance", 4.0f);
  a->SetAchievement("ACH_BARBEQUE");
  // Pending amounts are kept apart from the cache, so reading still gives 0.
  EXPECT_EQ(a->GetIntStat("GrilledCows"), 0);
  // Five calls leave four entries, because the two additions to GrilledCows share one.
  EXPECT_EQ(a->GetPendingWriteCount(), 4);

  Frame();
  EXPECT_TRUE(a->IsStatsReceived());
  EXPECT_EQ(a->GetPendingWriteCount(), 0);
  EXPECT_EQ(Stored("GrilledCows"), 12);
  EXPECT_EQ(Stored("WreckedCars"), 30);
  EXPECT_FLOAT_EQ(StoredFloat("AirDistance"), 4.0f);
  EXPECT_TRUE(Achieved("ACH_BARBEQUE"));
  // And they were stored.
  EXPECT_NE(File().find("GrilledCows\tint\t12"), std::string::npos);
  EXPECT_NE(File().find("achievement\tACH_BARBEQUE\t1"), std::string::npos);
}

TEST_F(SteamStatsTest, AchievementsByIdAndName) {
  Start();
  CSteamAchievements* a = g_SteamManager.GetAchievements();
  EXPECT_STREQ(a->GetAchievement(0).name, "ACH_FRESHMAN");  // until the texts arrive
  Frame();
  EXPECT_STREQ(a->GetAchievement(1).name, "First Things First");
  // 36 is the last valid id, so 37 is the first one past the end and yields null.
  EXPECT_STREQ(a->FindAchievementName(36), "ACH_PLAY_PUBLISHED_LEVEL");
  EXPECT_EQ(a->FindAchievementName(37), nullptr);

  // One id past the end and one before the start: both must be ignored without touching the table.
  g_SteamManager.UnlockAchievement(37);
  g_SteamManager.UnlockAchievement(-1);
  EXPECT_EQ(File().find("\t1\t"), std::string::npos);  // nothing stored as unlocked
  g_SteamManager.UnlockAchievement(0);
  EXPECT_TRUE(Achieved("ACH_FRESHMAN"));
  g_SteamManager.UnlockAchievementByName("ACH_CHEF");
  EXPECT_TRUE(Achieved("ACH_CHEF"));
  g_SteamManager.ClearAchievement(0);
  EXPECT_FALSE(Achieved("ACH_FRESHMAN"));
  g_SteamManager.ClearAchievementByName("ACH_CHEF");
  EXPECT_FALSE(Achieved("ACH_CHEF"));

  // A restart reads the stored state.
  g_SteamManager.UnlockAchievement(5);
  Start();
  Frame();
  EXPECT_TRUE(g_SteamManager.GetAchievements()->GetAchievement(5).achieved);
  EXPECT_FALSE(g_SteamManager.GetAchievements()->GetAchievement(0).achieved);
}

TEST_F(SteamStatsTest, ResetDeletesOnlyTheProfilesCloudFiles) {
  SeedStats("stat\tGrilledCows\tint\t7\nachievement\tACH_CHEF\t1\t5\n");
  Start();
  Frame();
  ASSERT_TRUE(g_SteamManager.WriteCloudFile("profile0.prf", "A", 1));
  ASSERT_TRUE(g_SteamManager.WriteCloudFile("profile1.prf", "B", 1));
  // One name exists in the cloud and one does not. The missing one must not stop the reset, and
  // profile1.prf is not listed, so it survives.
  const char* files[] = {"profile0.prf", "missing.prf"};
  g_SteamManager.ResetAll(true, files, 2);
  ISteamRemoteStorage* cloud = SteamRemoteStorage();
  EXPECT_FALSE(cloud->FileExists("profile0.prf"));
  EXPECT_TRUE(cloud->FileExists("profile1.prf"));
  EXPECT_EQ(Stored("GrilledCows"), 0);
  EXPECT_FALSE(Achieved("ACH_CHEF"));
  // The cache forgot the old value: a later write does not bring it back.
  EXPECT_EQ(g_SteamManager.AddToIntStat("GrilledCows", 1), 1);
  EXPECT_EQ(Stored("GrilledCows"), 1);
}

}  // namespace
