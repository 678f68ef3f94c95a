// The local platform service's readers: one of its files (chosen by the first byte, "0"-"5") holds the
// input; the service starts on it and answers the calls that read it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamService.h"

namespace {

// The lambda runs once per process, so every input works in the same folder. mkdtemp replaces the
// X's in place, which is why the pattern is a writable array; if it fails, /tmp itself is used.
std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/fuzz_steam_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  const std::string root = Folder();
  // The "7" here and in the file list must stay equal to settings.userId below.
  const std::string user = root + "/7/steam";
  ::mkdir((root + "/7").c_str(), 0700);
  ::mkdir(user.c_str(), 0700);
  ::mkdir((root + "/steam").c_str(), 0700);
  ::mkdir((root + "/workshop").c_str(), 0700);
  const char* files[] = {"/7/steam/stats.txt",     "/steam/leaderboards.txt",
                         "/workshop/workshop.txt", "/7/steam/workshop.txt",
                         "/steam/users.txt",       "/7/steam/cloud.txt"};
  // The digits select in order: "0" is 48, and 48 % 6 = 0 gives stats.txt, while "5" is 53 and
  // gives cloud.txt.
  const std::string path = root + files[data[0] % 6];
  // The selector byte is left out, so a one-byte input makes an empty file. The file is unlinked
  // at the end, or a later input with another selector would still find it.
  Write(path, data + 1, size - 1);

  SteamAppDefinition app;
  app.appId = 1;
  app.stats = {{"A", SteamStatKind::Int}, {"B", SteamStatKind::Float}};
  app.achievements = {{"ACH_A", "A", "", false}};
  SteamService_SetApp(app);
  SteamServiceSettings settings;
  settings.folder = root;
  settings.userId = 7;
  settings.personaName = "fuzz";
  settings.language = "english";
  SteamService_SetSettings(&settings);
  if (SteamAPI_Init()) {
    SteamUserStats()->RequestCurrentStats();
    // Steam API results are delivered while callbacks run, so they are pumped before the stat is
    // read and again before shutdown.
    SteamAPI_RunCallbacks();
    int32_t a = 0;
    SteamUserStats()->GetStat("A", &a);
    SteamUserStats()->FindOrCreateLeaderboard("Board", k_ELeaderboardSortMethodDescending,
                                              k_ELeaderboardDisplayTypeNumeric);
    SteamUserStats()->DownloadLeaderboardEntries(1, k_ELeaderboardDataRequestGlobal, 1, 10);
    SteamRemoteStorage()->EnumerateUserSubscribedFiles(0);
    // Only ids 1, 2 and 3 are asked for, whatever ids the input holds.
    for (PublishedFileId_t id = 1; id < 4; ++id) {
      SteamRemoteStorage()->GetPublishedFileDetails(id);
      SteamRemoteStorage()->GetPublishedItemVoteDetails(id);
    }
    SteamRemoteStorage()->UGCDownload(1, 0);
    SteamRemoteStorage()->EnumeratePublishedFilesByUserAction(kWorkshopActionPlayed, 0);
    SteamAPI_RunCallbacks();
    SteamAPI_Shutdown();
  }
  ::unlink(path.c_str());
  return 0;
}
