#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/steam/SteamTestSupport.h"
#include "support/ScopedEnv.h"

using namespace steamtest;

namespace {

SteamAppDefinition TestApp() {
  SteamAppDefinition app;
  app.appId = kAppId;
  app.stats = {{"Kills", SteamStatKind::Int}, {"Distance", SteamStatKind::Float}};
  app.achievements = {{"ACH_ONE", "One", "The first", false}, {"ACH_TWO", "Two", "", true}};
  return app;
}

class SteamServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::FreshDir();
    SteamService_SetApp(TestApp());
    SteamService_SetTimeSource(FixedTime);
    Start(kUserA);
  }
  void TearDown() override {
    SteamAPI_Shutdown();
    SteamService_SetSettings(nullptr);
    SteamService_SetTimeSource(nullptr);
    SteamService_SetTraceHook(nullptr);
  }
  void Start(uint64_t user, const char* persona = "Tester") {
    SteamAPI_Shutdown();
    settings_ = Settings(folder_, user, persona);
    SteamService_SetSettings(&settings_);
    ASSERT_TRUE(SteamAPI_Init());
  }
  void ReceiveStats() {
    Inbox<UserStatsReceived_t> received;
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    SteamAPI_RunCallbacks();
    ASSERT_EQ(received.records.size(), 1u);
  }

  std::string folder_;
  SteamServiceSettings settings_;
};

TEST(SteamServiceOff, SwitchedOffInTheSettingsNothingRuns) {
  SteamServiceSettings off = Settings(testenv::FreshDir());
  off.enabled = false;
  SteamService_SetSettings(&off);
  EXPECT_FALSE(SteamAPI_Init());
  EXPECT_EQ(SteamUser(), nullptr);
  EXPECT_EQ(SteamUserStats(), nullptr);
  EXPECT_EQ(SteamRemoteStorage(), nullptr);
  SteamService_SetOverlayActive(true);  // nothing is queued while stopped
  EXPECT_EQ(SteamService_PendingCount(), 0);
  SteamService_SetSettings(nullptr);
}

TEST(SteamServiceOff, NeedsAnAbsoluteFolder) {
  ScopedLog log;
  SteamServiceSettings relative = Settings("relative/folder");
  SteamService_SetSettings(&relative);
  EXPECT_FALSE(SteamAPI_Init());
  EXPECT_NE(log.Text().find("no absolute data folder"), std::string::npos);
  SteamService_SetSettings(nullptr);
}

TEST(SteamServiceSettings, ReadFromTheRegistryWithLoginDefaults) {
  const std::string config = testenv::FreshDir("config");
  testenv::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  SteamServiceSettings defaults = SteamService_ReadSettings();
  EXPECT_TRUE(defaults.enabled);
  EXPECT_TRUE(defaults.cloudEnabled);
  EXPECT_EQ(defaults.userId, 0u);
  EXPECT_TRUE(defaults.personaName.empty());

  ScopedLog log;
  WriteFile(
      config + "/Tesmaro/Korvanta/Steam/registry.ini",
      "[HKEY_CURRENT_USER]\nEnabled=dword:0\nUserId=sz:76561198000000099\nPersonaName=sz:Zofia\n"
      "Language=sz:polish\nFolder=sz:/srv/k\n");
  SteamServiceSettings read = SteamService_ReadSettings();
  EXPECT_FALSE(read.enabled);
  EXPECT_EQ(read.userId, 76561198000000099ull);
  EXPECT_EQ(read.personaName, "Zofia");
  EXPECT_EQ(read.language, "polish");
  EXPECT_EQ(read.folder, "/srv/k");

  WriteFile(config + "/Tesmaro/Korvanta/Steam/registry.ini",
            "[HKEY_CURRENT_USER]\nUserId=sz:12ab\n");
  EXPECT_EQ(SteamService_ReadSettings().userId, 0u);
  EXPECT_NE(log.Text().find("UserId \"12ab\""), std::string::npos);

  // Ids from login names: individual accounts, stable, different per name.
  EXPECT_EQ(SteamService_UserIdFromName("anna"), SteamService_UserIdFromName("anna"));
  EXPECT_NE(SteamService_UserIdFromName("anna"), SteamService_UserIdFromName("bert"));
  EXPECT_GT(SteamService_UserIdFromName("anna"), 76561197960265728ull);
  EXPECT_FALSE(SteamService_LoginName().empty());
}

TEST_F(SteamServiceTest, UserAndLanguageFromTheSettings) {
  EXPECT_EQ(SteamUser()->GetSteamID(), kUserA);
  EXPECT_TRUE(SteamUser()->BLoggedOn());
  EXPECT_STREQ(SteamFriends()->GetPersonaName(), "Tester");
  EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "english");
  EXPECT_EQ(SteamUtils()->GetAppID(), kAppId);
  EXPECT_EQ(SteamService_UserFolder(), folder_ + "/" + std::to_string(kUserA) + "/steam/");
}

// Records the order in which receivers run.
struct OrderLog {
  std::vector<std::string> seen;
  void OnOverlay(const GameOverlayActivated_t* r) {
    seen.push_back(r->active ? "overlay on" : "overlay off");
  }
  void OnFind(const LeaderboardFindResult_t* r, bool) {
    seen.push_back("find " + std::to_string(r->board));
  }
  void OnNestedFind(const LeaderboardFindResult_t* r, bool) {
    seen.push_back("find " + std::to_string(r->board));
    // A call made inside a handler is answered in a later pass.
    late.Set(SteamUserStats()->FindOrCreateLeaderboard("Late", k_ELeaderboardSortMethodDescending,
                                                       k_ELeaderboardDisplayTypeNumeric),
             this, &OrderLog::OnFind);
  }
  SteamCallback<OrderLog, GameOverlayActivated_t> overlay;
  SteamCallResult<OrderLog, LeaderboardFindResult_t> first, second, late;
};

TEST_F(SteamServiceTest, CallbacksArriveOnlyInsideThePumpInOrder) {
  OrderLog log;
  log.overlay.Register(&log, &OrderLog::OnOverlay);
  ISteamUserStats* stats = SteamUserStats();
  SteamService_SetOverlayActive(true);
  log.first.Set(stats->FindOrCreateLeaderboard("A", k_ELeaderboardSortMethodDescending,
                                               k_ELeaderboardDisplayTypeNumeric),
                &log, &OrderLog::OnNestedFind);
  log.second.Set(stats->FindOrCreateLeaderboard("B", k_ELeaderboardSortMethodDescending,
                                                k_ELeaderboardDisplayTypeNumeric),
                 &log, &OrderLog::OnFind);
  SteamService_SetOverlayActive(false);
  EXPECT_TRUE(log.seen.empty());
  EXPECT_EQ(SteamService_PendingCount(), 4);

  SteamAPI_RunCallbacks();
  EXPECT_EQ(log.seen, (std::vector<std::string>{"overlay on", "find 1", "find 2", "overlay off"}));
  EXPECT_EQ(SteamService_PendingCount(), 1);  // the call made inside the pass
  SteamAPI_RunCallbacks();
  EXPECT_EQ(log.seen.back(), "find 3");

  // Held deliveries wait, in order; a cancelled call result reaches nobody.
  SteamService_HoldDeliveries(true);
  SteamService_SetOverlayActive(true);
  log.second.Set(stats->FindOrCreateLeaderboard("C", k_ELeaderboardSortMethodDescending,
                                                k_ELeaderboardDisplayTypeNumeric),
                 &log, &OrderLog::OnFind);
  log.second.Cancel();
  SteamAPI_RunCallbacks();
  EXPECT_EQ(log.seen.size(), 5u);
  SteamService_HoldDeliveries(false);
  SteamAPI_RunCallbacks();
  EXPECT_EQ(log.seen.size(), 6u);
  EXPECT_EQ(log.seen.back(), "overlay on");
}

TEST_F(SteamServiceTest, StatisticsWaitForTheirArrivalAndPersist) {
  ISteamUserStats* stats = SteamUserStats();
  int32_t kills = -1;
  EXPECT_FALSE(stats->GetStat("Kills", &kills));
  EXPECT_FALSE(stats->SetStat("Kills", 3));
  ReceiveStats();
  EXPECT_TRUE(stats->GetStat("Kills", &kills));
  EXPECT_EQ(kills, 0);
  EXPECT_TRUE(stats->SetStat("Kills", 12));
  EXPECT_TRUE(stats->SetStat("Distance", 2.5f));
  EXPECT_FALSE(stats->SetStat("Kills", 1.0f));  // other kind
  EXPECT_FALSE(stats->SetStat("Distance", 1.0f / 0.0f));
  EXPECT_FALSE(stats->SetStat("Unknown", 1));
  EXPECT_TRUE(stats->SetAchievement("ACH_ONE"));
  EXPECT_FALSE(stats->SetAchievement("ACH_NONE"));
  EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACH_ONE", "name"), "One");
  EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACH_ONE", "desc"), "The first");
  EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACH_TWO", "hidden"), "1");
  EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACH_NONE", "name"), "");

  Inbox<UserStatsStored_t> stored;
  Inbox<UserAchievementStored_t> unlocked;
  EXPECT_TRUE(stats->StoreStats());
  SteamAPI_RunCallbacks();
  ASSERT_EQ(stored.records.size(), 1u);
  EXPECT_EQ(stored.records[0].result, kSteamResultOK);
  EXPECT_EQ(stored.records[0].gameId, kAppId);
  ASSERT_EQ(unlocked.records.size(), 1u);
  EXPECT_STREQ(unlocked.records[0].achievementName, "ACH_ONE");

  Start(kUserA);
  stats = SteamUserStats();
  ReceiveStats();
  float distance = 0;
  bool one = false, two = true;
  EXPECT_TRUE(stats->GetStat("Kills", &kills));
  EXPECT_TRUE(stats->GetStat("Distance", &distance));
  EXPECT_TRUE(stats->GetAchievement("ACH_ONE", &one));
  EXPECT_TRUE(stats->GetAchievement("ACH_TWO", &two));
  EXPECT_EQ(kills, 12);
  EXPECT_FLOAT_EQ(distance, 2.5f);
  EXPECT_TRUE(one);
  EXPECT_FALSE(two);

  EXPECT_TRUE(stats->ResetAllStats(false));
  EXPECT_TRUE(stats->GetStat("Kills", &kills));
  EXPECT_TRUE(stats->GetAchievement("ACH_ONE", &one));
  EXPECT_EQ(kills, 0);
  EXPECT_TRUE(one);
  EXPECT_TRUE(stats->ResetAllStats(true));
  EXPECT_TRUE(stats->GetAchievement("ACH_ONE", &one));
  EXPECT_FALSE(one);
}

TEST_F(SteamServiceTest, DamagedStatisticsLinesAreLoggedAndSkipped) {
  ScopedLog log;
  const std::string path = SteamService_UserFolder() + "stats.txt";
  WriteFile(path,
            "stat\tKills\tint\t7\n"
            "stat\tDistance\tint\t5\n"         // wrong kind
            "stat\tKills\tint\t99999999999\n"  // out of range
            "bad\\q\n"                         // unknown escape
            "achievement\tACH_ONE\tyes\t0\n"
            "stat\tOld\tint\t3\n");  // kept though no longer defined
  ReceiveStats();
  int32_t kills = 0;
  EXPECT_TRUE(SteamUserStats()->GetStat("Kills", &kills));
  EXPECT_EQ(kills, 7);
  const std::string text = log.Text();
  EXPECT_NE(text.find(path + ", line 2"), std::string::npos);
  EXPECT_NE(text.find(path + ", line 3"), std::string::npos);
  EXPECT_NE(text.find(path + ", line 4: unknown escape"), std::string::npos);
  EXPECT_NE(text.find(path + ", line 5"), std::string::npos);
  EXPECT_TRUE(SteamUserStats()->StoreStats());
  EXPECT_NE(ReadFile(path).find("stat\tOld\tint\t3"), std::string::npos);
}

TEST_F(SteamServiceTest, LeaderboardsRankKeepBestAndDownload) {
  ISteamUserStats* stats = SteamUserStats();
  ResultBox<LeaderboardFindResult_t> find;
  const LeaderboardFindResult_t& missing = find.Get(stats->FindOrCreateLeaderboard(
      "", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
  EXPECT_FALSE(missing.found);
  const SteamLeaderboard_t board =
      find.Get(stats->FindOrCreateLeaderboard("Score", k_ELeaderboardSortMethodDescending,
                                              k_ELeaderboardDisplayTypeNumeric))
          .board;
  ASSERT_NE(board, 0u);

  // Seven local users upload; user A keeps the best of two.
  ResultBox<LeaderboardScoreUploaded_t> up;
  for (uint64_t u = 1; u <= 6; ++u) {
    Start(kUserA + u, ("P" + std::to_string(u)).c_str());
    up.Get(SteamUserStats()->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest,
                                                    int32_t(u * 100), nullptr, 0));
    EXPECT_TRUE(up.record.success);
  }
  Start(kUserA);
  stats = SteamUserStats();
  ResultBox<LeaderboardScoresDownloaded_t> down;
  EXPECT_EQ(down.Get(stats->DownloadLeaderboardEntries(
                         board, k_ELeaderboardDataRequestGlobalAroundUser, -2, 2))
                .entryCount,
            0);
  EXPECT_EQ(
      down.Get(stats->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestFriends, 0, 0))
          .entryCount,
      0);

  up.Get(stats->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest, 350, nullptr,
                                       0));
  EXPECT_TRUE(up.record.scoreChanged);
  EXPECT_EQ(up.record.globalRankNew, 4);
  up.Get(stats->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodKeepBest, 150, nullptr,
                                       0));
  EXPECT_TRUE(up.record.success);
  EXPECT_FALSE(up.record.scoreChanged);
  EXPECT_EQ(up.record.globalRankPrevious, 4);

  // Entries are read while the call result runs; afterwards they are gone.
  struct RowReader {
    std::vector<LeaderboardEntry_t> rows;
    SteamLeaderboardEntries_t handle = 0;
    void On(const LeaderboardScoresDownloaded_t* r, bool) {
      handle = r->entries;
      for (int i = 0; i < r->entryCount; ++i) {
        LeaderboardEntry_t e{};
        EXPECT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(r->entries, i, &e, nullptr, 0));
        rows.push_back(e);
      }
      LeaderboardEntry_t e{};
      EXPECT_FALSE(SteamUserStats()->GetDownloadedLeaderboardEntry(r->entries, r->entryCount, &e,
                                                                   nullptr, 0));
    }
    SteamCallResult<RowReader, LeaderboardScoresDownloaded_t> result;
  };
  struct Case {
    ELeaderboardDataRequest request;
    int start, end;
    std::vector<int32_t> scores;
    int firstRank;
  } cases[] = {
      {k_ELeaderboardDataRequestGlobal, 1, 5, {600, 500, 400, 350, 300}, 1},
      {k_ELeaderboardDataRequestGlobalAroundUser, -2, 2, {500, 400, 350, 300, 200}, 2},
      {k_ELeaderboardDataRequestFriends, 0, 0, {350}, 4},
      {k_ELeaderboardDataRequestGlobal, 6, 100, {200, 100}, 6},
  };
  for (const Case& c : cases) {
    RowReader reader;
    reader.result.Set(stats->DownloadLeaderboardEntries(board, c.request, c.start, c.end), &reader,
                      &RowReader::On);
    SteamAPI_RunCallbacks();
    std::vector<int32_t> scores;
    for (size_t i = 0; i < reader.rows.size(); ++i) {
      scores.push_back(reader.rows[i].score);
      EXPECT_EQ(reader.rows[i].globalRank, c.firstRank + int(i));
    }
    EXPECT_EQ(scores, c.scores);
    LeaderboardEntry_t entry{};
    EXPECT_FALSE(stats->GetDownloadedLeaderboardEntry(reader.handle, 0, &entry, nullptr, 0));
  }
  EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(kUserA + 6), "P6");
  EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(12345), "[unknown]");

  // An ascending board ranks low scores first.
  const SteamLeaderboard_t laps =
      find.Get(stats->FindOrCreateLeaderboard("Laps", k_ELeaderboardSortMethodAscending,
                                              k_ELeaderboardDisplayTypeNumeric))
          .board;
  up.Get(
      stats->UploadLeaderboardScore(laps, k_ELeaderboardUploadScoreMethodKeepBest, 90, nullptr, 0));
  up.Get(
      stats->UploadLeaderboardScore(laps, k_ELeaderboardUploadScoreMethodKeepBest, 80, nullptr, 0));
  EXPECT_TRUE(up.record.scoreChanged);
  up.Get(
      stats->UploadLeaderboardScore(laps, k_ELeaderboardUploadScoreMethodKeepBest, 85, nullptr, 0));
  EXPECT_FALSE(up.record.scoreChanged);
  EXPECT_FALSE(up.Get(stats->UploadLeaderboardScore(999, k_ELeaderboardUploadScoreMethodKeepBest, 1,
                                                    nullptr, 0))
                   .success);
}

TEST_F(SteamServiceTest, DamagedBoardFileKeepsTheGoodRows) {
  ScopedLog log;
  SteamAPI_Shutdown();
  const std::string shared = folder_ + "/steam/";
  ::mkdir(shared.c_str(), 0700);
  WriteFile(shared + "leaderboards.txt",
            "entry\t5\t5\t0\n"  // before any board
            "board\tScore\t2\t1\n"
            "entry\t76561198000000009\t40\t0\n"
            "entry\t76561198000000009\t50\t0\n"  // the same user twice
            "entry\tx\t1\t0\n"
            "board\tScore2\n");
  ASSERT_TRUE(SteamAPI_Init());
  ResultBox<LeaderboardFindResult_t> find;
  const SteamLeaderboard_t board =
      find.Get(SteamUserStats()->FindOrCreateLeaderboard("Score", k_ELeaderboardSortMethodNone,
                                                         k_ELeaderboardDisplayTypeNone))
          .board;
  EXPECT_EQ(board, 1u);
  ResultBox<LeaderboardScoresDownloaded_t> down;
  EXPECT_EQ(down.Get(SteamUserStats()->DownloadLeaderboardEntries(
                         board, k_ELeaderboardDataRequestGlobal, 1, 10))
                .entryCount,
            1);
  const std::string text = log.Text();
  for (int line : {1, 4, 5, 6}) {
    EXPECT_NE(text.find("leaderboards.txt, line " + std::to_string(line)), std::string::npos)
        << line;
  }
}

TEST_F(SteamServiceTest, CloudFilesAreWholeFilesWithPlainNames) {
  ISteamRemoteStorage* cloud = SteamRemoteStorage();
  EXPECT_TRUE(cloud->IsCloudEnabledForAccount());
  EXPECT_TRUE(cloud->IsCloudEnabledForApp());
  EXPECT_TRUE(cloud->FileWrite("b.prf", "bravo", 5));
  EXPECT_TRUE(cloud->FileWrite("a.prf", "al", 2));
  EXPECT_TRUE(cloud->FileWrite("empty", "", 0));
  for (const char* bad : {"../x", "sub/x", "..", ".", "", "a\\b", "x.tmp12_3"}) {
    EXPECT_FALSE(cloud->FileWrite(bad, "z", 1)) << bad;
  }
  EXPECT_FALSE(cloud->FileWrite(std::string(260, 'n').c_str(), "z", 1));
  EXPECT_TRUE(cloud->FileExists("b.prf"));
  EXPECT_FALSE(cloud->FileExists("../b.prf"));
  EXPECT_EQ(cloud->GetFileSize("b.prf"), 5);
  char buffer[8] = {};
  EXPECT_EQ(cloud->FileRead("b.prf", buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "bra");
  // A leftover temporary file is not a cloud file.
  WriteFile(SteamService_UserFolder() + "cloud/a.prf.tmp77_1", "junk");
  ASSERT_EQ(cloud->GetFileCount(), 3);
  int32_t size = -1;
  EXPECT_STREQ(cloud->GetFileNameAndSize(0, &size), "a.prf");
  EXPECT_EQ(size, 2);
  EXPECT_STREQ(cloud->GetFileNameAndSize(2, &size), "empty");
  EXPECT_EQ(cloud->GetFileNameAndSize(3, &size), nullptr);
  EXPECT_TRUE(cloud->FileDelete("a.prf"));
  EXPECT_FALSE(cloud->FileDelete("a.prf"));

  cloud->SetCloudEnabledForApp(false);
  Start(kUserA);
  EXPECT_FALSE(SteamRemoteStorage()->IsCloudEnabledForApp());
  // Another user has cloud files of their own.
  Start(kUserB);
  EXPECT_EQ(SteamRemoteStorage()->GetFileCount(), 0);
}

TEST_F(SteamServiceTest, AvatarsArePicturesOfTheirUser) {
  ISteamFriends* friends = SteamFriends();
  ISteamUtils* utils = SteamUtils();
  EXPECT_EQ(friends->GetMediumFriendAvatar(0), 0);
  const int a = friends->GetMediumFriendAvatar(kUserA);
  EXPECT_EQ(friends->GetMediumFriendAvatar(kUserA), a);
  const int b = friends->GetMediumFriendAvatar(kUserB);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(utils->GetImageSize(a, &w, &h));
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 64u);
  std::vector<uint8_t> pa(64 * 64 * 4), pb(64 * 64 * 4);
  EXPECT_FALSE(utils->GetImageRGBA(a, pa.data(), int(pa.size()) - 1));
  EXPECT_FALSE(utils->GetImageSize(99, &w, &h));
  ASSERT_TRUE(utils->GetImageRGBA(a, pa.data(), int(pa.size())));
  ASSERT_TRUE(utils->GetImageRGBA(b, pb.data(), int(pb.size())));
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pa[3], 255);
}

// --- Workshop ---

class SteamWorkshopTest : public SteamServiceTest {
 protected:
  // Shares a cloud file and returns its handle.
  UGCHandle_t Share(const char* name, const std::string& bytes) {
    EXPECT_TRUE(SteamRemoteStorage()->FileWrite(name, bytes.data(), int32_t(bytes.size())));
    ResultBox<RemoteStorageFileShareResult_t> share;
    const RemoteStorageFileShareResult_t& r = share.Get(SteamRemoteStorage()->FileShare(name));
    EXPECT_EQ(r.result, kSteamResultOK);
    return r.file;
  }
  PublishedFileId_t Publish(const char* file, const char* preview, const char* title) {
    ResultBox<RemoteStoragePublishFileResult_t> publish;
    const RemoteStoragePublishFileResult_t& r =
        publish.Get(SteamRemoteStorage()->PublishWorkshopFile(file, preview, kAppId, title, "desc",
                                                              0, nullptr, 0, 0));
    EXPECT_EQ(r.result, kSteamResultOK);
    return r.publishedFileId;
  }
};

TEST_F(SteamWorkshopTest, PublishDetailsAndDownload) {
  Inbox<RemoteStoragePublishedFileSubscribed_t> subscribed;
  const UGCHandle_t file = Share("level.lvl", "LEVEL");
  const UGCHandle_t preview = Share("level.png", "PNG!");
  const PublishedFileId_t id = Publish("level.lvl", "level.png", "My level");
  ASSERT_NE(id, 0u);
  ASSERT_EQ(subscribed.records.size(), 1u);
  EXPECT_EQ(subscribed.records[0].publishedFileId, id);

  ResultBox<RemoteStorageGetPublishedFileDetailsResult_t> details;
  const auto& d = details.Get(SteamRemoteStorage()->GetPublishedFileDetails(id));
  EXPECT_EQ(d.result, kSteamResultOK);
  EXPECT_STREQ(d.title, "My level");
  EXPECT_STREQ(d.description, "desc");
  EXPECT_STREQ(d.fileName, "level.lvl");
  EXPECT_EQ(d.file, file);
  EXPECT_EQ(d.previewFile, preview);
  EXPECT_EQ(d.steamIdOwner, kUserA);
  EXPECT_EQ(d.timeUpdated, FixedTime());
  EXPECT_EQ(d.fileSize, 5);
  EXPECT_EQ(details.Get(SteamRemoteStorage()->GetPublishedFileDetails(id + 100)).result,
            kSteamResultFileNotFound);

  // Another user downloads it.
  Start(kUserB);
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  char bytes[16] = {};
  EXPECT_EQ(storage->UGCRead(file, bytes, 16, 0), 0);  // not downloaded yet
  ResultBox<RemoteStorageDownloadUGCResult_t> download;
  const auto& r = download.Get(storage->UGCDownload(file, 0));
  EXPECT_EQ(r.result, kSteamResultOK);
  EXPECT_EQ(r.sizeInBytes, 5);
  EXPECT_STREQ(r.fileName, "level.lvl");
  EXPECT_EQ(storage->UGCRead(file, bytes, 16, 0), 5);
  EXPECT_EQ(std::string(bytes, 5), "LEVEL");
  EXPECT_EQ(storage->UGCRead(file, bytes, 16, 3), 2);
  EXPECT_EQ(download.Get(storage->UGCDownload(0, 0)).result, kSteamResultFileNotFound);
}

TEST_F(SteamWorkshopTest, OnlyTheOwnerUpdatesAnItem) {
  Share("level.lvl", "ONE");
  const PublishedFileId_t id = Publish("level.lvl", "", "Title");
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  const UGCHandle_t second = Share("level.lvl", "TWO");
  PublishedFileUpdateHandle_t update = storage->CreatePublishedFileUpdateRequest(id);
  EXPECT_TRUE(storage->UpdatePublishedFileFile(update, "level.lvl"));
  EXPECT_TRUE(storage->UpdatePublishedFilePreviewFile(update, ""));
  EXPECT_TRUE(storage->UpdatePublishedFileTitle(update, "New title"));
  EXPECT_FALSE(storage->UpdatePublishedFileFile(update, "../level.lvl"));
  EXPECT_FALSE(storage->UpdatePublishedFileTitle(update + 50, "x"));
  ResultBox<RemoteStorageUpdatePublishedFileResult_t> commit;
  EXPECT_EQ(commit.Get(storage->CommitPublishedFileUpdate(update)).result, kSteamResultOK);
  ResultBox<RemoteStorageGetPublishedFileDetailsResult_t> details;
  EXPECT_STREQ(details.Get(storage->GetPublishedFileDetails(id)).title, "New title");
  EXPECT_EQ(details.record.file, second);
  EXPECT_STREQ(details.record.description, "desc");

  ScopedLog log;
  Start(kUserB);
  storage = SteamRemoteStorage();
  Share("level.lvl", "EVIL");
  update = storage->CreatePublishedFileUpdateRequest(id);
  storage->UpdatePublishedFileFile(update, "level.lvl");
  storage->UpdatePublishedFileTitle(update, "Taken");
  EXPECT_EQ(commit.Get(storage->CommitPublishedFileUpdate(update)).result,
            kSteamResultAccessDenied);
  EXPECT_STREQ(details.Get(storage->GetPublishedFileDetails(id)).title, "New title");
  EXPECT_EQ(details.record.file, second);
  EXPECT_EQ(commit.Get(storage->CommitPublishedFileUpdate(update)).result,
            kSteamResultInvalidParam);  // used up
}

TEST_F(SteamWorkshopTest, SubscribedItemsPageByFifty) {
  // 120 items of this application and one of another, written as the folder holds them.
  std::string rows;
  for (int i = 1; i <= 121; ++i) {
    rows += "item\t" + std::to_string(i) + "\t" + std::to_string(i == 121 ? kAppId + 1 : kAppId) +
            "\t" + std::to_string(kUserB) + "\t0\t0\t1\t1\t0\t0\t0\t0\tItem " + std::to_string(i) +
            "\t\n";
  }
  SteamAPI_Shutdown();
  ::mkdir((folder_ + "/workshop").c_str(), 0700);
  WriteFile(folder_ + "/workshop/workshop.txt", rows);
  ASSERT_TRUE(SteamAPI_Init());
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  ResultBox<RemoteStorageEnumerateUserSubscribedFilesResult_t> page;
  std::vector<int> counts;
  for (uint32_t start : {0u, 50u, 100u, 120u}) {
    const auto& r = page.Get(storage->EnumerateUserSubscribedFiles(start));
    EXPECT_EQ(r.totalResultCount, 120);
    counts.push_back(r.resultsReturned);
    if (r.resultsReturned) {
      EXPECT_EQ(r.publishedFileIds[0], start + 1);
    }
  }
  EXPECT_EQ(counts, (std::vector<int>{50, 50, 20, 0}));

  Inbox<RemoteStoragePublishedFileUnsubscribed_t> gone;
  ResultBox<RemoteStorageUnsubscribePublishedFileResult_t> unsubscribe;
  EXPECT_EQ(unsubscribe.Get(storage->UnsubscribePublishedFile(7)).result, kSteamResultOK);
  EXPECT_EQ(gone.records.size(), 1u);
  EXPECT_EQ(unsubscribe.Get(storage->UnsubscribePublishedFile(121)).result,
            kSteamResultFileNotFound);
  Start(kUserA);  // the unsubscription is the user's and lasts
  EXPECT_EQ(page.Get(SteamRemoteStorage()->EnumerateUserSubscribedFiles(0)).totalResultCount, 119);
  Start(kUserB);
  EXPECT_EQ(page.Get(SteamRemoteStorage()->EnumerateUserSubscribedFiles(0)).totalResultCount, 120);
}

TEST_F(SteamWorkshopTest, VotesAndUserActions) {
  Share("level.lvl", "L");
  const PublishedFileId_t id = Publish("level.lvl", "", "Voted");
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  ResultBox<RemoteStorageUpdateUserPublishedItemVoteResult_t> vote;
  ResultBox<RemoteStorageGetPublishedItemVoteDetailsResult_t> votes;
  ResultBox<RemoteStorageUserVoteDetails_t> mine;
  EXPECT_EQ(mine.Get(storage->GetUserPublishedItemVoteDetails(id)).vote, kWorkshopVoteUnvoted);
  vote.Get(storage->UpdateUserPublishedItemVote(id, true));
  vote.Get(storage->UpdateUserPublishedItemVote(id, false));  // changes the vote, not adds one
  Start(kUserB);
  storage = SteamRemoteStorage();
  vote.Get(storage->UpdateUserPublishedItemVote(id, true));
  const auto& v = votes.Get(storage->GetPublishedItemVoteDetails(id));
  EXPECT_EQ(v.votesFor, 1);
  EXPECT_EQ(v.votesAgainst, 1);
  EXPECT_FLOAT_EQ(v.score, 0.5f);
  EXPECT_EQ(mine.Get(storage->GetUserPublishedItemVoteDetails(id)).vote, kWorkshopVoteFor);

  ResultBox<RemoteStorageSetUserPublishedFileActionResult_t> action;
  EXPECT_EQ(action.Get(storage->SetUserPublishedFileAction(id, kWorkshopActionCompleted)).result,
            kSteamResultOK);
  EXPECT_EQ(action.Get(storage->SetUserPublishedFileAction(id + 9, kWorkshopActionPlayed)).result,
            kSteamResultFileNotFound);
  ResultBox<RemoteStorageEnumeratePublishedFilesByUserActionResult_t> marked;
  EXPECT_EQ(marked.Get(storage->EnumeratePublishedFilesByUserAction(kWorkshopActionPlayed, 0))
                .totalResultCount,
            0);
  const auto& done =
      marked.Get(storage->EnumeratePublishedFilesByUserAction(kWorkshopActionCompleted, 0));
  ASSERT_EQ(done.resultsReturned, 1);
  EXPECT_EQ(done.publishedFileIds[0], id);
  EXPECT_EQ(done.timeUpdated[0], FixedTime());
}

TEST_F(SteamWorkshopTest, ShareAndPublishRefusals) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  ResultBox<RemoteStorageFileShareResult_t> share;
  EXPECT_EQ(share.Get(storage->FileShare("missing")).result, kSteamResultFileNotFound);
  EXPECT_EQ(share.Get(storage->FileShare("../etc")).result, kSteamResultFileNotFound);
  ResultBox<RemoteStoragePublishFileResult_t> publish;
  EXPECT_EQ(
      publish.Get(storage->PublishWorkshopFile("missing", "", kAppId, "t", "d", 0, nullptr, 0, 0))
          .result,
      kSteamResultFileNotFound);
  Share("a.lvl", "A");
  EXPECT_EQ(publish
                .Get(storage->PublishWorkshopFile("a.lvl", "nopreview.png", kAppId, "t", "d", 0,
                                                  nullptr, 0, 0))
                .result,
            kSteamResultFileNotFound);
  EXPECT_EQ(
      publish.Get(storage->PublishWorkshopFile("a.lvl", "", kAppId + 1, "t", "d", 0, nullptr, 0, 0))
          .result,
      kSteamResultInvalidParam);
  // A shared file whose content was changed behind the service is not served.
  ScopedLog log;
  const UGCHandle_t handle = Share("b.lvl", "BBB");
  WriteFile(SteamService_WorkshopFolder() + "ugc/" + std::to_string(handle), "B");
  ResultBox<RemoteStorageDownloadUGCResult_t> download;
  EXPECT_EQ(download.Get(storage->UGCDownload(handle, 0)).result, kSteamResultFileNotFound);
  EXPECT_NE(log.Text().find("not of its recorded size"), std::string::npos);
}

}  // namespace
