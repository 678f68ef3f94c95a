#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamService.h"

// The running service's state, shared by its parts. Main thread only.
namespace steamsvc {

struct Event {
  uint64_t seq = 0;
  int callbackId = 0;
  SteamAPICall_t call = 0;  // 0 for a callback
  bool ioFailure = false;
  std::vector<uint8_t> record;
  std::function<void()> before;  // runs just before the receivers
  std::function<void()> after;   // runs once they have returned
};

struct Stat {
  SteamStatKind kind = SteamStatKind::Int;
  int32_t intValue = 0;
  float floatValue = 0.0f;
};

struct Achievement {
  bool achieved = false;
  uint32_t unlockTime = 0;
  bool unlockedSinceStore = false;
};

struct BoardEntry {
  uint64_t user = 0;
  int32_t score = 0;
  uint32_t time = 0;
};

struct Board {
  std::string name;
  int32_t sort = k_ELeaderboardSortMethodDescending;
  int32_t display = k_ELeaderboardDisplayTypeNumeric;
  std::vector<BoardEntry> entries;  // in upload order
};

struct SharedFile {
  UGCHandle_t handle = 0;
  uint64_t owner = 0;
  int32_t size = 0;
  std::string name;  // the cloud name it was shared from
};

struct Item {
  PublishedFileId_t id = 0;
  uint32_t appId = 0;
  uint64_t owner = 0;
  UGCHandle_t file = 0;
  UGCHandle_t preview = 0;
  uint32_t created = 0;
  uint32_t updated = 0;
  int32_t visibility = 0;
  int32_t votesFor = 0;
  int32_t votesAgainst = 0;
  int32_t reports = 0;
  std::string title;
  std::string description;
};

struct PendingUpdate {
  PublishedFileId_t id = 0;
  std::string file, preview, title;
  bool fileSet = false, titleSet = false;
};

struct Service {
  // Given by the application and the settings; kept across starts.
  SteamAppDefinition app;
  SteamServiceSettings settings;
  bool settingsGiven = false;
  uint32_t (*timeSource)() = nullptr;
  void (*trace)(const char*, uint64_t) = nullptr;
  SteamWarningHook warningHook = nullptr;

  // From here on: reset by every start and stop.
  bool running = false;
  uint64_t userId = 0;
  std::string persona;
  std::string language;
  bool cloudForAccount = true;
  bool cloudForApp = true;
  std::string userFolder;      // ends with '/'
  std::string sharedFolder;    // ends with '/'
  std::string workshopFolder;  // ends with '/'

  std::deque<Event> queue;
  uint64_t nextSeq = 1;
  SteamAPICall_t nextCall = 1;
  bool held = false;

  bool statsRequested = false;
  bool statsReceived = false;
  std::map<std::string, Stat> stats;
  std::map<std::string, Achievement> achievements;
  std::vector<std::vector<std::string>> foreignStatRows;  // rows of names the app no longer defines

  std::vector<Board> boards;  // handle = index + 1
  std::map<SteamLeaderboardEntries_t, std::vector<LeaderboardEntry_t>> downloads;
  uint64_t nextDownload = 1;
  std::map<uint64_t, std::string> users;  // persona names of the local users seen
  std::vector<uint64_t> avatars;          // image handle = index + 1

  std::vector<std::string> cloudListing;

  bool workshopLoaded = false;
  std::vector<SharedFile> shared;
  std::vector<Item> items;
  UGCHandle_t nextShared = 1;
  PublishedFileId_t nextItem = 1;
  std::set<PublishedFileId_t> unsubscribed;
  std::map<PublishedFileId_t, int32_t> votes;
  std::map<std::pair<PublishedFileId_t, int32_t>, uint32_t> actions;  // (id, action) -> time
  std::map<PublishedFileUpdateHandle_t, PendingUpdate> updates;
  PublishedFileUpdateHandle_t nextUpdate = 1;
  std::set<UGCHandle_t> downloaded;
};

Service& State();
// Forgets everything a start or stop resets.
void ResetRunState();

uint32_t Now();
void Trace(const char* call, uint64_t argument);
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Queues a call result (returns its call handle) or a callback for the pump.
SteamAPICall_t QueueRecord(int callbackId, bool isCallResult, const void* record, size_t size,
                           std::function<void()> before, std::function<void()> after);

template <class R>
SteamAPICall_t PostResult(const R& record, std::function<void()> after = {}) {
  return QueueRecord(R::kCallbackId, true, &record, sizeof record, {}, std::move(after));
}
template <class R>
void PostCallback(const R& record, std::function<void()> before = {}) {
  QueueRecord(R::kCallbackId, false, &record, sizeof record, std::move(before), {});
}

// A zero-filled record.
template <class R>
R Blank() {
  R record;
  std::memset(&record, 0, sizeof record);
  return record;
}

// Copies text into a fixed field, cut to fit and terminated.
void CopyField(char* field, size_t size, const std::string& text);
// At most bytes bytes of text, never ending inside a UTF-8 sequence.
std::string CutText(const char* text, size_t bytes);

// A plain base name: 1-259 bytes, no separator, not "." or "..", no control character, and
// not a name of the temporary files that writes leave behind.
bool IsPlainName(const char* name);

// Parts of the start-up: each loads its files.
void LoadUsers();
void LoadBoards();
void LoadCloudSwitch();

}  // namespace steamsvc
