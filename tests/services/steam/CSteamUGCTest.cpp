/*
 * Checks the Workshop part of the Steam layer: listing subscribed items, publishing and updating
 * levels, downloading content and reporting subscriptions. Requests only start work; results reach
 * plain callback functions while frames are pumped. These callbacks append to global lists, which
 * the fixture clears before each test and the tests inspect after pumping. Publishing reads level
 * files through the resource pack layer, so the fixture also keeps a pack open.
 */
#include "services/steam/CSteamUGC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/steam/SteamLayerFixture.h"
#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"

using namespace steamtest;

namespace {

// One recorded listing call. The texts are copied, so they can be checked after the callback has
// returned, and details only notes whether a record was passed.
struct Item {
  int index, total;
  std::string title, description;
  uint64_t handle;
  bool details;
};
std::vector<Item> g_ugcItems;
void OnItem(int index, int total, const char* title, const char* description, uint64_t handle,
            const RemoteStorageGetPublishedFileDetailsResult_t* details) {
  // Building the strings needs non-null pointers, so this also relies on the layer passing empty
  // texts, not null, when an item has none.
  g_ugcItems.push_back({index, total, title, description, handle, details != nullptr});
}

struct Publish {
  int success, result;
  uint64_t id;
};
std::vector<Publish> g_publishes;
// The callback carries no context pointer, so the outcome has to go through a global list.
void OnPublish(int success, int result, uint64_t id) {
  g_publishes.push_back({success, result, id});
}

std::vector<std::pair<int, uint64_t>> g_downloads;
void OnDownload(int success, uint64_t handle) { g_downloads.emplace_back(success, handle); }

std::vector<uint64_t> g_enumerations;
// Sees the calls made on the service but keeps only the subscription listing, whose argument is
// the index at which the page starts.
void Trace(const char* call, uint64_t argument) {
  if (std::string(call) == "EnumerateUserSubscribedFiles") {
    g_enumerations.push_back(argument);
  }
}

std::vector<uint64_t> g_subscribed;
void OnSubscribed(uint64_t id) { g_subscribed.push_back(id); }

// Adds the open pack and the cleared lists to the common Steam fixture, plus helpers to seed
// items, write level files and query the service directly.
class SteamWorkshopLayerTest : public SteamLayerTest {
 protected:
  void SetUp() override {
    SteamLayerTest::SetUp();
    g_ugcItems.clear();
    g_publishes.clear();
    g_downloads.clear();
    g_enumerations.clear();
    g_subscribed.clear();
    // Level files are read through the pack layer: an empty pack with loose files on.
    const std::string pack = home_ + "/Torva.rsc";
    ASSERT_TRUE(CResourcePackWriter().Write(pack));
    pack_ = std::make_unique<CResourcePack>(pack.c_str());
    ASSERT_TRUE(pack_->IsOpen());
  }
  void TearDown() override {
    // The layer shuts down first, so the pack is still open if unfinished work needs it.
    SteamLayerTest::TearDown();
    pack_.reset();
  }
  // The service's workshop folder holding count items of user B, written as it stores them.
  void SeedItems(int count) {
    std::string rows;
    for (int i = 1; i <= count; ++i) {
      // Columns are separated by tabs and begin with the item id, the application id and the
      // owner. Ids run from 1, so item i gets the title "Item i".
      rows += "item\t" + std::to_string(i) + "\t" + std::to_string(kAppId) + "\t" +
              std::to_string(kUserB) + "\t0\t0\t1\t1\t0\t0\t0\t0\tItem " + std::to_string(i) +
              "\tAbout " + std::to_string(i) + "\n";
    }
    Seed(Product() + "workshop/workshop.txt", rows);
  }
  void Pump(int frames = 10) { Frame(frames); }
  std::string Level(const char* name, const std::string& bytes) {
    const std::string path = home_ + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  // Asks the service itself and waits for the answer, bypassing the layer, so a test can compare
  // what was really stored.
  RemoteStorageGetPublishedFileDetailsResult_t Details(uint64_t id) {
    ResultBox<RemoteStorageGetPublishedFileDetailsResult_t> box;
    return box.Get(SteamRemoteStorage()->GetPublishedFileDetails(id));
  }

  std::unique_ptr<CResourcePack> pack_;
};

TEST_F(SteamWorkshopLayerTest, ListingPagesThroughAllSubscribedItems) {
  SeedItems(120);
  Start();
  SteamService_SetTraceHook(Trace);
  g_SteamManager.EnumerateSubscribedItems(OnItem);
  Pump(200);
  // Pages hold 50 items, so 120 items need three calls, starting at 0, 50 and 100; the last page
  // brings 20.
  EXPECT_EQ(g_enumerations, (std::vector<uint64_t>{0, 50, 100}));
  ASSERT_EQ(g_ugcItems.size(), 120u);
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ(g_ugcItems[size_t(i)].index, i);
    // The total is the full count even for items of the first page, so a caller can size its list
    // at the first call.
    EXPECT_EQ(g_ugcItems[size_t(i)].total, 120);
    EXPECT_TRUE(g_ugcItems[size_t(i)].details);
  }
  EXPECT_EQ(g_ugcItems[119].title, "Item 120");
  EXPECT_EQ(g_ugcItems[119].description, "About 120");

  // One item's details end the listing after one call.
  g_ugcItems.clear();
  // A single lookup uses the same callback as a listing, with index 0 and total 1.
  g_SteamManager.GetItemDetails(42, OnItem);
  Pump();
  ASSERT_EQ(g_ugcItems.size(), 1u);
  EXPECT_EQ(g_ugcItems[0].index, 0);
  EXPECT_EQ(g_ugcItems[0].total, 1);
  EXPECT_EQ(g_ugcItems[0].title, "Item 42");
  g_ugcItems.clear();
  g_SteamManager.GetItemDetails(999, OnItem);  // no such item: empty texts, no record
  Pump();
  ASSERT_EQ(g_ugcItems.size(), 1u);
  EXPECT_EQ(g_ugcItems[0].title, "");
  EXPECT_FALSE(g_ugcItems[0].details);
}

TEST_F(SteamWorkshopLayerTest, NoSubscriptionsGiveOneEmptyCall) {
  Start();
  g_SteamManager.EnumerateSubscribedItems(OnItem);
  Pump();
  // An empty listing still calls back once, with total 0. Without that call, a caller could not
  // tell an empty list from one still on its way.
  ASSERT_EQ(g_ugcItems.size(), 1u);
  EXPECT_EQ(g_ugcItems[0].index, 0);
  EXPECT_EQ(g_ugcItems[0].total, 0);
  EXPECT_EQ(g_ugcItems[0].title, "");
  EXPECT_EQ(g_ugcItems[0].handle, 0u);
  EXPECT_FALSE(g_ugcItems[0].details);
}

TEST_F(SteamWorkshopLayerTest, PublishWithoutPreviewThenUpdate) {
  Start();
  g_SteamManager.SetSubscriptionHandlers(OnSubscribed, nullptr);
  const std::string level = Level("mylevel.lvl", "LEVEL-1");
  // A missing level file is refused at once by the return value, and no callback follows. A
  // missing preview, as in the next call, is tolerated and leaves the item without one.
  EXPECT_FALSE(g_SteamManager.PublishWorkshopItem((home_ + "/missing.lvl").c_str(), nullptr, "T",
                                                  "D", 0, OnPublish));
  ASSERT_TRUE(g_SteamManager.PublishWorkshopItem(level.c_str(), (home_ + "/none.png").c_str(),
                                                 "My level", "A description", 0, OnPublish));
  EXPECT_TRUE(g_publishes.empty());  // only the pump reports
  Pump();
  ASSERT_EQ(g_publishes.size(), 1u);
  EXPECT_EQ(g_publishes[0].success, 1);
  EXPECT_EQ(g_publishes[0].result, kSteamResultOK);
  const uint64_t id = g_publishes[0].id;
  ASSERT_NE(id, 0u);
  // Publishing an item also subscribes its author, which is reported through the first handler.
  EXPECT_EQ(g_subscribed, (std::vector<uint64_t>{id}));
  RemoteStorageGetPublishedFileDetailsResult_t d = Details(id);
  EXPECT_STREQ(d.fileName, "mylevel.lvl");
  EXPECT_EQ(d.previewFile, 0u);
  EXPECT_STREQ(d.description, "A description");
  EXPECT_TRUE(SteamRemoteStorage()->FileExists("mylevel.lvl"));
  const uint64_t firstFile = d.file;

  // The update changes file, preview and title, not the description.
  Level("mylevel.lvl", "LEVEL-2");
  const std::string preview = Level("mylevel.png", "PNG");
  g_publishes.clear();
  // A non-zero id turns the call into an update of that item, and the callback returns the same
  // id.
  ASSERT_TRUE(g_SteamManager.PublishWorkshopItem(level.c_str(), preview.c_str(), "Renamed",
                                                 "Other text", id, OnPublish));
  Pump();
  ASSERT_EQ(g_publishes.size(), 1u);
  EXPECT_EQ(g_publishes[0].success, 1);
  EXPECT_EQ(g_publishes[0].id, id);
  d = Details(id);
  EXPECT_STREQ(d.title, "Renamed");
  EXPECT_STREQ(d.description, "A description");
  // New content is stored under a new file handle, so a handle taken before the update no longer
  // names the current version.
  EXPECT_NE(d.file, firstFile);
  EXPECT_NE(d.previewFile, 0u);
  EXPECT_EQ(d.fileSize, 7);

  // Another user may not update it.
  StartAs(kUserB);
  g_publishes.clear();
  // The call is accepted because the local checks pass. The refusal comes from the service, so it
  // arrives through the callback with the service's result code.
  ASSERT_TRUE(
      g_SteamManager.PublishWorkshopItem(level.c_str(), nullptr, "Mine now", "", id, OnPublish));
  Pump();
  ASSERT_EQ(g_publishes.size(), 1u);
  EXPECT_EQ(g_publishes[0].success, 0);
  EXPECT_EQ(g_publishes[0].result, kSteamResultAccessDenied);
  EXPECT_STREQ(Details(id).title, "Renamed");
}

TEST_F(SteamWorkshopLayerTest, DownloadsStayInsideTheLevelsFolder) {
  Start();
  const std::string level = Level("shared.lvl", "CONTENT");
  ASSERT_TRUE(g_SteamManager.PublishWorkshopItem(level.c_str(), nullptr, "S", "", 0, OnPublish));
  Pump();
  ASSERT_EQ(g_publishes.size(), 1u);
  // Downloads take the handle of the content file, which is a different number from the item id
  // returned by publishing.
  const uint64_t handle = Details(g_publishes[0].id).file;
  ASSERT_NE(handle, 0u);

  const std::string levels = std::string(g_SaveFolderPath) + "workshopLevels/";
  g_SteamManager.DownloadItem(handle, (levels + "shared.lvl").c_str(), OnDownload);
  Pump();
  ASSERT_EQ(g_downloads.size(), 1u);
  EXPECT_EQ(g_downloads[0], std::make_pair(1, handle));
  EXPECT_EQ(ReadFile(levels + "shared.lvl"), "CONTENT");

  ScopedGameLog log;
  // Refused targets: beside the levels folder, climbing out with .., in a sub folder, the name ..
  // itself, an absolute path elsewhere, and the folder without a file name. Only a plain file name
  // directly in the folder is accepted.
  const std::string outside[] = {
      std::string(g_SaveFolderPath) + "shared.lvl",
      levels + "../escape.lvl",
      levels + "sub/x.lvl",
      levels + "..",
      "/tmp/korvanta-escape.lvl",
      levels,
  };
  for (const std::string& path : outside) {
    g_downloads.clear();
    g_SteamManager.DownloadItem(handle, path.c_str(), OnDownload);
    Pump();
    // A refusal is also reported through the callback, exactly once, so a waiting caller is not
    // left hanging.
    ASSERT_EQ(g_downloads.size(), 1u) << path;
    EXPECT_EQ(g_downloads[0].first, 0) << path;
  }
  struct stat st;
  // Failure alone is not enough; these checks show that nothing was written outside the folder
  // either.
  EXPECT_NE(::stat((std::string(g_SaveFolderPath) + "escape.lvl").c_str(), &st), 0);
  EXPECT_NE(::stat((std::string(g_SaveFolderPath) + "shared.lvl").c_str(), &st), 0);
  EXPECT_NE(log.Text().find("Workshop download refused"), std::string::npos);

  // Content that cannot be read: failure, no file.
  g_downloads.clear();
  // No content is stored under this handle, so the path is acceptable but the transfer fails. No
  // empty file may remain that could pass for a level.
  g_SteamManager.DownloadItem(handle + 77, (levels + "ghost.lvl").c_str(), OnDownload);
  Pump();
  ASSERT_EQ(g_downloads.size(), 1u);
  EXPECT_EQ(g_downloads[0], std::make_pair(0, handle + 77));
  EXPECT_NE(::stat((levels + "ghost.lvl").c_str(), &st), 0);
}

TEST_F(SteamWorkshopLayerTest, SubscriptionsReachOnlyAnInstalledHandler) {
  SeedItems(3);
  Start();
  ResultBox<RemoteStorageUnsubscribePublishedFileResult_t> unsubscribe;
  ResultBox<RemoteStorageSubscribePublishedFileResult_t> subscribe;
  // Item 2 is seeded as subscribed, so it is unsubscribed first to make the following subscription
  // a real change.
  unsubscribe.Get(SteamRemoteStorage()->UnsubscribePublishedFile(2));
  subscribe.Get(SteamRemoteStorage()->SubscribePublishedFile(2));  // no handler yet: ignored
  Pump();
  EXPECT_TRUE(g_subscribed.empty());
  g_SteamManager.SetSubscriptionHandlers(OnSubscribed, OnSubscribed);
  unsubscribe.Get(SteamRemoteStorage()->UnsubscribePublishedFile(3));
  subscribe.Get(SteamRemoteStorage()->SubscribePublishedFile(3));
  Pump();
  // The same function serves as both handlers, so unsubscribing and subscribing item 3 add one
  // entry each. Item 2 does not appear, since its events came before the handlers were set and are
  // not replayed.
  EXPECT_EQ(g_subscribed, (std::vector<uint64_t>{3, 3}));
}

}  // namespace
