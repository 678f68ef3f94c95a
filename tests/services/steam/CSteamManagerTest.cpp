/*
 * Checks the manager that fronts the Steam layer: starting and stopping, language, user identity,
 * persona name, overlay, web pages and cloud files. Many tests change the settings and then call
 * Start, because the values are taken over at start-up. Until the service runs, the operations
 * return neutral values, and shutdown brings the fields back to that state. Callbacks from the
 * service arrive only when a frame pumps them.
 */
#include "services/steam/CSteamManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "services/save/SaveFolder.h"
#include "services/steam/SteamLayerFixture.h"
#include "core/PString.h"
#include "core/PSystem.h"
#include "platform/os/OsProcess.h"
#include "support/ProgramStarts.h"

using namespace steamtest;

namespace {

using testenv::RecordProgramStart;
// Alias of the list that RecordProgramStart fills. It is shared by the tests, so they clear it
// between checks to keep earlier starts out of the comparison.
std::vector<std::string>& g_started = testenv::StartedProgram();

int g_published = 0;
// Counts calls only, so a test can show that a callback did or did not run without looking at its
// arguments.
void CountPublish(int, int, uint64_t) { ++g_published; }
int g_items = 0;
void CountItem(int, int, const char*, const char*, uint64_t,
               const RemoteStorageGetPublishedFileDetailsResult_t*) {
  ++g_items;
}

// A game without Steam uses the same calls, so each one must return at once with a harmless value
// instead of reaching for an absent service.
TEST_F(SteamLayerTest, NotStartedEveryOperationIsNeutral) {
  settings_.enabled = false;
  SteamService_SetSettings(&settings_);
  EXPECT_EQ(g_SteamManager.Init(kAppId, 10000), 0);
  EXPECT_FALSE(g_SteamManager.IsInitialised());
  EXPECT_EQ(SteamUser(), nullptr);

  CSteamManager& m = g_SteamManager;
  m.Update(5);
  EXPECT_EQ(s_sleeps, 0);  // returns at once
  m.UnlockAchievement(0);
  m.StoreStats();
  m.SetIntStat("WreckedCars", 3);
  m.ResetAll(true);
  m.QueueDownload("Board");
  EXPECT_STREQ(m.GetLanguageCode(), "en");
  EXPECT_STREQ(m.GetCodePage(), "windows-1252");
  EXPECT_STREQ(m.GetUserIdText(), "");
  EXPECT_STREQ(m.GetPersonaName(), "");
  EXPECT_EQ(m.GetSteamId(), 0u);
  // Returns 0 and not the added amount, since no statistics object exists to hold it;
  // GetAchievements is null as well.
  EXPECT_EQ(m.AddToIntStat("GrilledCows", 3), 0);
  EXPECT_EQ(m.GetAchievements(), nullptr);
  EXPECT_EQ(m.AcquireRequest(), nullptr);
  EXPECT_FALSE(m.IsCloudEnabled());
  int size = 77;
  EXPECT_EQ(m.ReadCloudFile("a", &size), nullptr);
  // The size is left untouched when the service is not running. For a missing file on a running
  // service it is set to 0, as the cloud test shows.
  EXPECT_EQ(size, 77);
  EXPECT_FALSE(m.WriteCloudFile("a", "x", 1));
  EXPECT_FALSE(m.DeleteCloudFile("a"));
  EXPECT_FALSE(m.PublishWorkshopItem("/x.lvl", nullptr, "t", "d", 0, CountPublish));
  m.EnumerateSubscribedItems(CountItem);
  m.GetItemDetails(1, CountItem);
  EXPECT_EQ(m.GetUGC(), nullptr);
  EXPECT_EQ(g_items, 0);

  // Web pages go to the browser; the overlay stays off.
  OsSetProgramStarter(RecordProgramStart);
  m.OpenWebPage("https://example.org/level");
  EXPECT_EQ(g_started, (std::vector<std::string>{"xdg-open", "https://example.org/level"}));
  g_started.clear();
  // Only http and https addresses are passed on; others start no program.
  m.OpenWebPage("ftp://example.org");
  EXPECT_TRUE(g_started.empty());
  // Removes the recorder so that later code does not keep using it.
  OsSetProgramStarter(nullptr);
  EXPECT_EQ(m.GetOverlayActive(), 0);

  // The save folder has no user level.
  BuildSaveFolderPath(g_SaveFolderPath);
  EXPECT_EQ(std::string(g_SaveFolderPath), Product());
}

// The settings' platform target as a console's.
class ConsoleTarget : public IPlatformTarget {
 public:
  PlatformTargetInfo Target() override { return PlatformTargetInfo{3, true, "_ps3"}; }
};

TEST_F(SteamLayerTest, OtherPlatformTargetNeverStartsTheService) {
  SteamService_SetSettings(&settings_);
  ConsoleTarget console;
  InstallPlatformTarget(&console);
  // The settings still allow the service here; the console target alone makes Init fail.
  EXPECT_EQ(g_SteamManager.Init(kAppId, 10000), 0);
  EXPECT_EQ(SteamUser(), nullptr);
  BuildSaveFolderPath(g_SaveFolderPath);
  EXPECT_EQ(std::string(g_SaveFolderPath), Product() + "_ps3/");
  InstallPlatformTarget(nullptr);
}

TEST_F(SteamLayerTest, GameLanguageGivesCodeAndCodePage) {
  // Language names are matched without regard to case. One that is not in the table, such as
  // portuguese, falls back to English and windows-1252.
  struct Case {
    const char* language;
    const char* code;
    const char* codePage;
  } cases[] = {
      {"POLISH", "pl", "windows-1250"},     {"polish", "pl", "windows-1250"},
      {"Russian", "ru", "windows-1251"},    {"german", "de", "windows-1252"},
      {"portuguese", "en", "windows-1252"}, {"english", "en", "windows-1252"},
  };
  for (const Case& c : cases) {
    settings_.language = c.language;
    // Starting again inside the loop makes the layer read the changed language. PSystem must then
    // report the same pair as the manager.
    Start();
    EXPECT_STREQ(g_SteamManager.GetLanguageCode(), c.code) << c.language;
    EXPECT_STREQ(g_SteamManager.GetCodePage(), c.codePage) << c.language;
    EXPECT_STREQ(PSystem::GetCodePage(), c.codePage) << c.language;
    EXPECT_STREQ(PSystem::GetUserLanguage().c_str(), c.code) << c.language;
  }
}

TEST_F(SteamLayerTest, UserIdTextIsTheFullUnsignedNumber) {
  // This is 2^64 - 1, the largest id. Formatting it as a signed number would give -1, and a 32-bit
  // step on the way would cut it.
  StartAs(18446744073709551615ull);
  EXPECT_STREQ(g_SteamManager.GetUserIdText(), "18446744073709551615");
  EXPECT_EQ(g_SteamManager.GetSteamId(), 18446744073709551615ull);
  EXPECT_EQ(g_SteamUserId, 18446744073709551615ull);
  // The save folder is rebuilt with the id as a further level.
  EXPECT_EQ(std::string(g_SaveFolderPath), Product() + "18446744073709551615/");
  struct stat st;
  EXPECT_EQ(::stat(g_SaveFolderPath, &st), 0);
  StartAs(76561198000000001ull);
  EXPECT_STREQ(g_SteamManager.GetUserIdText(), "76561198000000001");
}

TEST_F(SteamLayerTest, PersonaNameInTheCodePage) {
  settings_.language = "polish";
  settings_.personaName = "\xC5\x81ucja";  // "Łucja" in UTF-8
  Start();
  // The two UTF-8 bytes C5 81 become the single byte A3, which is the same letter in windows-1250,
  // the code page chosen by the Polish language setting.
  EXPECT_STREQ(g_SteamManager.GetPersonaName(), "\xA3ucja");
  settings_.personaName = std::string(100, 'p');
  Start();
  // 100 characters are cut to 63.
  EXPECT_EQ(std::string(g_SteamManager.GetPersonaName()), std::string(63, 'p'));
}

TEST_F(SteamLayerTest, ServiceWarningsAreLoggedLiterally) {
  ScopedGameLog log;
  Start();
  // A refused cloud name comes back as a warning holding the name.
  EXPECT_FALSE(g_SteamManager.WriteCloudFile("%s/%d", "x", 1));
  EXPECT_NE(log.Text().find("cloud file name \"%s/%d\" refused"), std::string::npos);
}

TEST_F(SteamLayerTest, ShutdownResetsTheFields) {
  Start();
  EXPECT_NE(g_SteamManager.GetPoolRequest(0), nullptr);
  EXPECT_EQ(g_SteamManager.GetTimeoutMs(), 10000);
  EXPECT_EQ(g_SteamManager.GetOwnRequest().timeoutMs, 10000);
  g_SteamManager.SetOverlayActive(1);
  g_SteamManager.Shutdown();
  g_SteamManager.Shutdown();  // any number of times
  EXPECT_FALSE(g_SteamManager.IsInitialised());
  // The time-out returns to the class default and does not keep the value given to Init.
  EXPECT_EQ(g_SteamManager.GetTimeoutMs(), CSteamManager::kDefaultTimeoutMs);
  EXPECT_EQ(g_SteamManager.GetPoolRequest(0), nullptr);
  EXPECT_EQ(g_SteamManager.GetOverlayActive(), 0);
  EXPECT_STREQ(g_SteamManager.GetUserIdText(), "");
  EXPECT_EQ(SteamUser(), nullptr);
}

TEST_F(SteamLayerTest, OverlayFlagFollowsTheCallbacks) {
  Start();
  SteamService_SetOverlayActive(true);
  // Setting the state only queues a callback; the flag changes when a frame delivers it.
  EXPECT_EQ(g_SteamManager.GetOverlayActive(), 0);  // only the pump delivers
  SteamService_SetOverlayActive(true);
  Frame();
  EXPECT_EQ(g_SteamManager.GetOverlayActive(), 1);
  SteamService_SetOverlayActive(false);
  Frame();
  EXPECT_EQ(g_SteamManager.GetOverlayActive(), 0);

  // While the service runs, pages open through it, still only http and https.
  OsSetProgramStarter(RecordProgramStart);
  g_started.clear();
  g_SteamManager.OpenWebPage("http://example.org/item?id=5");
  EXPECT_EQ(g_started, (std::vector<std::string>{"xdg-open", "http://example.org/item?id=5"}));
  g_started.clear();
  // The address must begin with http or https. Merely containing one is not enough, as the leading
  // -x would otherwise reach xdg-open as an option.
  g_SteamManager.OpenWebPage("-x https://example.org");
  EXPECT_TRUE(g_started.empty());
  OsSetProgramStarter(nullptr);
}

TEST_F(SteamLayerTest, CloudFilesWholeFileAccess) {
  Start();
  EXPECT_TRUE(g_SteamManager.IsCloudEnabled());
  EXPECT_TRUE(g_SteamManager.WriteCloudFile("profile0.prf", "DATA", 4));
  int size = -1;
  void* block = g_SteamManager.ReadCloudFile("profile0.prf", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(static_cast<char*>(block), 4), "DATA");
  // Pack and level code may rely on heap alignment, so the returned block must start on a 16-byte
  // boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // The caller owns the block and must give it back to PHeapManager, which allocated it.
  PHeapManager::Free(block);
  size = -1;
  EXPECT_EQ(g_SteamManager.ReadCloudFile("missing.prf", &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(g_SteamManager.DeleteCloudFile("profile0.prf"));
  // The second delete finds nothing and reports false, so the result tells whether a file was
  // really removed.
  EXPECT_FALSE(g_SteamManager.DeleteCloudFile("profile0.prf"));
  // This is the application's own switch. Cloud use needs both this one and the account's, as the
  // second half shows.
  g_SteamManager.SetCloudEnabled(0);
  EXPECT_FALSE(g_SteamManager.IsCloudEnabled());

  // Switched off for the account: the application is not asked.
  settings_.cloudEnabled = false;
  Start();
  g_SteamManager.SetCloudEnabled(1);
  EXPECT_FALSE(g_SteamManager.IsCloudEnabled());
}

}  // namespace
