// The workshop manager over the local store: listing, downloads of levels and previews, the
// played and completed marks, ratings, subscriptions, and what it refuses.
#include "gamemodule/PSteamWorkshopManager.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "EventCounter.h"
#include "services/steam/SteamLayerFixture.h"

using namespace steamtest;

namespace {

// Publishes items into the fixture's local workshop, lets a manager list and download them, and
// compares its records with the files in the save folder and the downloads traced. Requests finish
// over later frames, so the tests run Frame between asking and looking. The publish callback and
// the trace hook are plain functions, which is why they report through the two global lists that
// SetUp empties. A manager is made after the service has started and released before it is torn
// down.
std::vector<uint64_t> g_published;
// A failed publish adds nothing, so it shows up as an empty list in Publish.
void OnPublish(int success, int, uint64_t id) {
  if (success != 0) {
    g_published.push_back(id);
  }
}

std::vector<uint64_t> g_downloadCalls;
void Trace(const char* call, uint64_t argument) {
  if (std::string(call) == "UGCDownload") {
    g_downloadCalls.push_back(argument);
  }
}

class WorkshopManagerTest : public SteamLayerTest {
 protected:
  // The base class goes first because home_ is needed for the pack's path, and the pack has to be
  // written before it can be opened.
  void SetUp() override {
    SteamLayerTest::SetUp();
    g_published.clear();
    g_downloadCalls.clear();
    const std::string pack = home_ + "/Torva.rsc";
    ASSERT_TRUE(CResourcePackWriter().Write(pack));
    pack_ = std::make_unique<CResourcePack>(pack.c_str());
    Start();
    SteamService_SetTraceHook(Trace);
  }
  void TearDown() override {
    // The manager goes before the layer it works on. This also releases it ahead of events_, which
    // it was given as a listener and which, declared later, would otherwise be destroyed first.
    manager_.reset();
    SteamLayerTest::TearDown();
    pack_.reset();
  }
  // A published item of the file name's level, with a preview when one is given.
  uint64_t Publish(const char* name, const char* preview) {
    const std::string level = home_ + "/" + name;
    // The text contains the file name, so a test can tell which item's content arrived.
    WriteFile(level, std::string("LEVEL ") + name);
    std::string picture;
    if (preview != nullptr) {
      picture = home_ + "/" + preview;
      WriteFile(picture, "PNG");
    }
    // Emptied so that the size check below counts this call alone; a failed publish returns 0 as
    // its id.
    g_published.clear();
    EXPECT_TRUE(g_SteamManager.PublishWorkshopItem(
        level.c_str(), preview != nullptr ? picture.c_str() : nullptr, name, "", 0, OnPublish));
    Frame(5);
    EXPECT_EQ(g_published.size(), 1u);
    return g_published.empty() ? 0 : g_published[0];
  }
  // A manager over the save folder's workshop levels, listening for its passes.
  void MakeManager() {
    manager_ = std::make_unique<PSteamWorkshopManager>();
    // Registered before any pass can start, so the counter misses none.
    manager_->RegisterEventGroupListener(PSteamWorkshopManager::kWorkshopEventGroup, &events_);
    manager_->SetLocalFolder(Levels().c_str());
  }
  std::string Levels() const {
    // Joined without a separator, and callers append file names in the same way, so the folder
    // name has to end in a slash.
    return std::string(g_SaveFolderPath) + PSteamWorkshopManager::kFolderName;
  }
  // Runs one whole pass. The busy check shows that the frames were enough, so callers may rely on
  // the results being complete.
  void Pass() {
    manager_->StartFileEnumeration();
    Frame(40);
    EXPECT_EQ(manager_->IsBusy(), 0);
  }

  std::unique_ptr<CResourcePack> pack_;
  std::unique_ptr<PSteamWorkshopManager> manager_;
  // The workshop's finished passes.
  EventCounter events_{PSteamWorkshopManager::kWorkshopEventGroup,
                       PSteamWorkshopManager::kEventUpdateFinished};
};

TEST_F(WorkshopManagerTest, NoSubscriptionsEndThePassAtOnce) {
  MakeManager();
  EXPECT_EQ(GetWorkshopManager(), manager_.get());
  manager_->StartFileEnumeration();
  // Busy from the call itself, even with nothing to list; the finishing event comes with the
  // frames.
  EXPECT_EQ(manager_->IsBusy(), 1);
  Frame(3);
  EXPECT_EQ(events_.count, 1);
  EXPECT_EQ(manager_->IsBusy(), 0);
  EXPECT_TRUE(manager_->GetFiles().IsEmpty());
  manager_.reset();
  // The manager registers itself as the global one when built, and its destruction clears that
  // pointer.
  EXPECT_EQ(GetWorkshopManager(), nullptr);
}

TEST_F(WorkshopManagerTest, LevelsAndPreviewsAreFetchedOnlyWhenMissingOrOlder) {
  const uint64_t withPreview = Publish("alpha.xml", "alpha.png");
  const uint64_t plain = Publish("beta.xml", nullptr);
  MakeManager();
  Pass();
  EXPECT_EQ(events_.count, 1);
  ASSERT_EQ(manager_->GetFiles().GetCount(), 2);
  EXPECT_EQ(g_downloadCalls.size(), 3u) << "two levels and one preview";
  EXPECT_EQ(ReadFile(Levels() + "alpha.xml"), "LEVEL alpha.xml");
  EXPECT_EQ(ReadFile(Levels() + "alpha.png"), "PNG");
  PSteamWorkshopFile* alpha = manager_->FindFileByLevelName("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->publishedFileId, withPreview);
  EXPECT_EQ(alpha->title, "alpha.xml");
  EXPECT_EQ(alpha->owner, kUserA);
  EXPECT_EQ(manager_->FindFileById(plain), manager_->FindFileByLevelName("beta"));
  // The level name has to match whole, without its extension; a leading part of it finds nothing.
  EXPECT_EQ(manager_->FindFileByLevelName("alph"), nullptr);

  // Up to date: listed without a download; a missing preview alone is fetched again.
  std::filesystem::remove(Levels() + "alpha.png");
  g_downloadCalls.clear();
  Pass();
  EXPECT_EQ(events_.count, 2);
  EXPECT_EQ(manager_->GetFiles().GetCount(), 2);
  ASSERT_EQ(g_downloadCalls.size(), 1u);
  EXPECT_EQ(ReadFile(Levels() + "alpha.png"), "PNG");
  // The level was already up to date and not downloaded, so its record has no file handle.
  EXPECT_EQ(manager_->FindFileByLevelName("alpha")->fileHandle, 0u);

  // An older local copy is replaced.
  WriteFile(Levels() + "beta.xml", "OLD");
  // Sets the file's time to one second after the epoch, which is older than the published item.
  utimbuf old{1, 1};
  ASSERT_EQ(::utime((Levels() + "beta.xml").c_str(), &old), 0);
  g_downloadCalls.clear();
  Pass();
  EXPECT_EQ(g_downloadCalls.size(), 1u);
  EXPECT_EQ(ReadFile(Levels() + "beta.xml"), "LEVEL beta.xml");
}

TEST_F(WorkshopManagerTest, PlayedAndCompletedMarksEndCompletedInAnyOrder) {
  const uint64_t first = Publish("one.xml", nullptr);
  const uint64_t second = Publish("two.xml", nullptr);
  const uint64_t third = Publish("three.xml", nullptr);
  MakeManager();
  // No pass has run yet, so the manager has no records: the marks must be kept elsewhere and
  // picked up when the items are listed. The first item is marked completed and then played, and
  // the later mark must not lower it.
  manager_->SetFileCompleted(first);
  manager_->SetFilePlayed(first);
  manager_->SetFilePlayed(second);
  manager_->SetFileCompleted(third);
  // Gives the marks time to be stored before the pass reads them.
  Frame(3);
  Pass();
  EXPECT_EQ(manager_->FindFileById(first)->playedState, PWorkshopFile::kCompleted);
  EXPECT_EQ(manager_->FindFileById(second)->playedState, PWorkshopFile::kPlayed);
  EXPECT_EQ(manager_->FindFileById(third)->playedState, PWorkshopFile::kCompleted);
  // A second pass asked for while one runs is ignored.
  manager_->StartFileEnumeration();
  manager_->StartFileEnumeration();
  Frame(40);
  // One event from Pass and one from the two starts together.
  EXPECT_EQ(events_.count, 2);
}

TEST_F(WorkshopManagerTest, RatingsNeedSixteenVotesAndAnAnswerThatSucceeded) {
  PSteamWorkshopFile record;
  struct Case {
    int result, votesFor, votesAgainst;
    float score, expected;
  };
  // The same record takes all three answers, so their order matters. 10 + 5 = 15 votes leave the
  // score at 0, 12 + 4 = 16 set it to 0.75, and the failed answer leaves that 0.75 in place
  // despite its 30 votes.
  for (const Case& c :
       {Case{kSteamResultOK, 10, 5, 0.66f, 0.0f}, Case{kSteamResultOK, 12, 4, 0.75f, 0.75f},
        Case{kSteamResultFileNotFound, 30, 0, 0.1f, 0.75f}}) {
    RemoteStorageGetPublishedItemVoteDetailsResult_t answer{};
    answer.result = c.result;
    answer.votesFor = c.votesFor;
    answer.votesAgainst = c.votesAgainst;
    answer.score = c.score;
    record.OnVoteDetails(&answer, false);
    EXPECT_FLOAT_EQ(record.score, c.expected) << c.votesFor << "/" << c.votesAgainst;
  }
}

TEST_F(WorkshopManagerTest, ItemsNamingAPathOrFailingToDownloadAreHandledSafely) {
  MakeManager();
  ScopedGameLog log;
  RemoteStorageGetPublishedFileDetailsResult_t details{};
  details.publishedFileId = 77;
  details.timeUpdated = 2000000000u;  // newer than any local copy
  // A parent folder, a subfolder, an absolute path and bare dots: a name that is more than a plain
  // file name is neither queued nor listed.
  for (const char* name : {"../x.xml", "sub/x.xml", "/tmp/x.xml", ".."}) {
    std::snprintf(details.fileName, sizeof details.fileName, "%s", name);
    manager_->OnFileDetails(0, 1, "Evil", 123, &details);
    EXPECT_EQ(manager_->GetQueuedDownloads(), 0) << name;
    EXPECT_TRUE(manager_->GetFiles().IsEmpty()) << name;
  }
  Frame(10);
  // This is where "../x.xml" would land, as the levels folder lies directly inside the save
  // folder.
  EXPECT_FALSE(std::filesystem::exists(std::string(g_SaveFolderPath) + "x.xml"));

  // A download that fails keeps an older local copy listed; without one nothing is listed.
  WriteFile(Levels() + "kept.xml", "OLD COPY");
  std::snprintf(details.fileName, sizeof details.fileName, "kept.xml");
  // No published item has the handle 99999 or 99998, so both downloads fail. The same details
  // struct is refilled for the second call while the first download is still pending.
  manager_->OnFileDetails(0, 2, "Kept", 99999, &details);
  std::snprintf(details.fileName, sizeof details.fileName, "gone.xml");
  details.publishedFileId = 78;
  manager_->OnFileDetails(1, 2, "Gone", 99998, &details);
  Frame(20);
  EXPECT_EQ(manager_->GetQueuedDownloads(), 0);
  ASSERT_EQ(manager_->GetFiles().GetCount(), 1);
  EXPECT_EQ(manager_->GetFiles()[0]->path, (Levels() + "kept.xml").c_str());
  EXPECT_EQ(ReadFile(Levels() + "kept.xml"), "OLD COPY");
}

TEST_F(WorkshopManagerTest, SubscriptionsAddAndUnsubscriptionsRemoveRecords) {
  Publish("first.xml", nullptr);
  MakeManager();
  Pass();
  ASSERT_EQ(manager_->GetFiles().GetCount(), 1);
  // Earlier passes have been counted too, so only the difference from here on is compared.
  const int before = events_.count;
  // Publishing subscribes: the new item joins the list without emptying it.
  const uint64_t added = Publish("second.xml", nullptr);
  Frame(40);
  ASSERT_EQ(manager_->GetFiles().GetCount(), 2);
  EXPECT_NE(manager_->FindFileById(added), nullptr);
  // Only an increase is required, as the number of passes a new subscription causes is left open.
  EXPECT_GT(events_.count, before);

  const int beforeRemoval = events_.count;
  manager_->Unsubscribe("second");
  Frame(5);
  EXPECT_EQ(manager_->FindFileById(added), nullptr);
  EXPECT_EQ(manager_->GetFiles().GetCount(), 1);
  // Removing a record reports exactly one finished update.
  EXPECT_EQ(events_.count, beforeRemoval + 1);
  manager_->Unsubscribe("nothing");  // no record: nothing happens
  Frame(5);
  EXPECT_EQ(manager_->GetFiles().GetCount(), 1);
}

}  // namespace
