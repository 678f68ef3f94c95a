/*
 * Starts and stops the game's connection to the Steam service and passes the game's requests on to
 * it. Init brings the service up, reads the user and language, then creates the helper objects for
 * achievements, leaderboards, the workshop and the overlay; Shutdown takes them down. In between,
 * Update delivers callbacks and advances the manager's own leaderboard request and the lent pool
 * requests. The helpers are file-level pointers set between a successful Init and the next
 * Shutdown, so the methods that use them test m_initialised first. Cloud file calls go straight to
 * the service's remote storage.
 */
#include "services/steam/CSteamManager.h"

#include <strings.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamAchievements.h"
#include "core/CLogFile.h"
#include "core/PString.h"
#include "core/PSystem.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsProcess.h"
#include "platform/steam/SteamService.h"

CSteamManager g_SteamManager;
uint64_t g_SteamUserId = 0;

namespace {

// The Steam service's messages, in the game's log.
void LogSteamService(const char* message) {
  CLogFile::Printf(g_pLogFile, 1, "Steam service: %s", message);
}

// Follows the overlay for the application's frame.
class COverlayReceiver {
 public:
  COverlayReceiver() { m_callback.Register(this, &COverlayReceiver::OnGameOverlayActivated); }
  void OnGameOverlayActivated(const GameOverlayActivated_t* record) {
    g_SteamManager.SetOverlayActive(record->active ? 1 : 0);
  }

 private:
  SteamCallback<COverlayReceiver, GameOverlayActivated_t> m_callback;
};

// Plain pointers without destructors: they are still usable when g_SteamManager is destroyed at
// exit and its destructor runs Shutdown, which deletes what they point to.
COverlayReceiver* g_overlayReceiver = nullptr;
CSteamUGC* g_ugc = nullptr;
CSteamAchievements* g_achievements = nullptr;
CSteamLeaderboards* g_ownLeaderboards = nullptr;

// Null selects the real clock and the real sleep. Shutdown leaves both alone, so functions set
// before Init stay in force after it.
uint32_t (*g_nowMs)() = nullptr;
void (*g_sleepMs)(unsigned) = nullptr;

// Ties a language name of the service to the game's own code and code page. SteamLanguage hands
// out pointers into the constant table below, so the strings stay valid for the whole run.
struct LanguageRow {
  const char* steamName;
  const char* code;
  const char* codePage;
};
const LanguageRow kLanguages[] = {
    {"english", "en", "windows-1252"}, {"german", "de", "windows-1252"},
    {"french", "fr", "windows-1252"},  {"italian", "it", "windows-1252"},
    {"spanish", "es", "windows-1252"}, {"polish", "pl", "windows-1250"},
    {"russian", "ru", "windows-1251"},
};

// Looks up the service's current language without regard to case, so "German" finds the "german"
// row. The result is null when the service is down, gives no name or names a language that has no
// row; GetLanguageCode and GetCodePage turn that null into their defaults.
const LanguageRow* SteamLanguage() {
  ISteamApps* apps = g_SteamManager.IsInitialised() ? SteamApps() : nullptr;
  const char* name = apps ? apps->GetCurrentGameLanguage() : nullptr;
  if (!name) {
    return nullptr;
  }
  for (const LanguageRow& row : kLanguages) {
    if (strcasecmp(row.steamName, name) == 0) {
      return &row;
    }
  }
  return nullptr;
}

// The text is passed as an argument of "%s", not as the format, because a warning may itself
// contain percent signs.
void LogWarning(int, const char* text) { CLogFile::Printf(g_pLogFile, 3, "%s", text); }

// "ACH_FIRST_THINGS_FIRST" -> "First Things First".
std::string DisplayNameOf(const char* apiName) {
  // Only a leading "ACH_" is dropped; a name without it is converted whole.
  const char* p = std::strncmp(apiName, "ACH_", 4) == 0 ? apiName + 4 : apiName;
  std::string name;
  bool wordStart = true;
  for (; *p; ++p) {
    if (*p == '_') {
      name.push_back(' ');
      wordStart = true;
      continue;
    }
    // std::toupper and std::tolower are undefined for negative values other than EOF, which a
    // plain char can hold, hence the unsigned type.
    const unsigned char c = static_cast<unsigned char>(*p);
    name.push_back(char(wordStart ? std::toupper(c) : std::tolower(c)));
    wordStart = false;
  }
  return name;
}

// What the product defines with the platform service: its statistics and achievements.
SteamAppDefinition ProductDefinition(uint32_t appId) {
  SteamAppDefinition app;
  app.appId = appId;
  // The kind has to agree with the calls made for that name: AddToIntStat and SetIntStat go with
  // Int, SetFloatStat with Float.
  const struct {
    const char* name;
    SteamStatKind kind;
  } stats[] = {
      {"GrilledCows", SteamStatKind::Int},     {"DestroyedBuildings", SteamStatKind::Int},
      {"WreckedCars", SteamStatKind::Int},     {"DriveTime", SteamStatKind::Float},
      {"OilSlideTime", SteamStatKind::Float},  {"AirDistance", SteamStatKind::Float},
      {"MagnetismDamage", SteamStatKind::Int}, {"SquadLeaderTime", SteamStatKind::Float},
      {"AsteroidHails", SteamStatKind::Int},
  };
  for (const auto& s : stats) {
    app.stats.push_back({s.name, s.kind});
  }
  for (int i = 0; i < g_SteamAchievementCount; ++i) {
    app.achievements.push_back(
        {g_SteamAchievements[i].apiName, DisplayNameOf(g_SteamAchievements[i].apiName), "", false});
  }
  char folder[kSaveFolderChars];
  BuildProductFolderPath(folder);
  app.defaultFolder = folder;
  return app;
}

}  // namespace

// --- Time ---

void CSteamManager::SetTimeFunctions(uint32_t (*nowMs)(), void (*sleepMs)(unsigned)) {
  g_nowMs = nowMs;
  g_sleepMs = sleepMs;
}

// Wait and time-out code should take its time from here, so that a clock given to SetTimeFunctions
// governs it too.
uint32_t CSteamManager::NowMs() { return g_nowMs ? g_nowMs() : OsGetTickCount(); }

// Makes one pass only: the loop around it has to test its own end condition and time-out. At 50 ms
// a pass, the default time-out of 15000 ms is used up after about 300 passes.
void CSteamManager::WaitPass() {
  SteamAPI_RunCallbacks();
  if (g_sleepMs) {
    g_sleepMs(kWaitSleepMs);
  } else {
    OsSleep(kWaitSleepMs);
  }
}

void CSteamManager::ToCodePage(const char* utf8, char* out, int size) {
  if (!out || size <= 0) {
    return;
  }
  // Terminated before the input is looked at, so null or empty text leaves an empty string and not
  // old contents.
  out[0] = 0;
  if (!utf8 || !*utf8) {
    return;
  }
  const char* codePage = PSystem::GetCodePage();
  // The 16 extra bytes leave room for the eight characters of "//IGNORE" and the terminator.
  char target[PSystem::kCodePageChars + 16];
  // "//IGNORE" is the iconv suffix for leaving out characters that the target code page lacks.
  // Without a code page the target is "windows-1252//IGNORE".
  std::snprintf(target, sizeof target, "%s//IGNORE",
                codePage && *codePage ? codePage : "windows-1252");
  PSystem::ConvertText(utf8, std::strlen(utf8), "UTF-8", out, size_t(size), target);
}

// --- Start-up, pump, shutdown ---

int CSteamManager::Init(uint32_t appId, int timeoutMs) {
  // Makes Init repeatable: helpers and user data of an earlier start are gone before new ones are
  // made. It also puts the time-out back to its default, so m_timeoutMs must be assigned after
  // this call.
  Shutdown();
  if (GetPlatformTarget().nonPcEverSet) {
    return 0;
  }
  m_appId = appId;
  m_timeoutMs = timeoutMs;
  // The log and the product definition are handed over before SteamAPI_Init, so both are in place
  // while the service starts.
  SteamService_SetLog(LogSteamService);
  SteamService_SetApp(ProductDefinition(appId));
  // Set before the language is read below, because SteamLanguage asks IsInitialised and would
  // otherwise fall back to the defaults.
  m_initialised = SteamAPI_Init() ? 1 : 0;
  if (!m_initialised) {
    return 0;
  }

  // Comes before the persona name is converted, since ToCodePage asks PSystem for the code page to
  // convert to.
  PSystem::SetSteamLanguage(GetLanguageCode(), GetCodePage());
  if (ISteamUser* user = SteamUser()) {
    g_SteamUserId = user->GetSteamID();
    if (ISteamFriends* friends = SteamFriends()) {
      ToCodePage(friends->GetPersonaName(), m_personaName, sizeof m_personaName);
    }
  }
  if (ISteamClient* client = SteamClient()) {
    client->SetWarningMessageHook(LogWarning);
  }

  // The helpers are created only after the service has started, the overlay receiver registering
  // its callback in its constructor. Shutdown deletes these four in the reverse order.
  g_overlayReceiver = new COverlayReceiver;
  g_ugc = new CSteamUGC;
  g_achievements = new CSteamAchievements(g_SteamAchievements, kAchievementCount);
  g_ownLeaderboards = new CSteamLeaderboards(&m_ownRequest);
  // Reset comes first so that the time-out and the leaderboard object assigned after it stand.
  m_ownRequest.Reset();
  m_ownRequest.timeoutMs = m_timeoutMs;
  m_ownRequest.leaderboard = g_ownLeaderboards;
  // The 16 pool requests are built once here and then lent out again and again. Each has a
  // leaderboard object bound to it, so the calls of two borrowers do not share one.
  for (CSteamLeaderboardRequest*& request : m_requests) {
    request = new CSteamLeaderboardRequest{};
    request->Reset();
    request->timeoutMs = m_timeoutMs;
    request->leaderboard = new CSteamLeaderboards(request);
  }

  m_steamId = g_SteamUserId;
  std::snprintf(m_userIdText, sizeof m_userIdText, "%" PRIu64, m_steamId);
  BuildSaveFolderPath(g_SaveFolderPath);
  return m_initialised;
}

// May be called at any time, also twice or without a successful Init: the first part releases
// objects only if the service is running, the second resets the fields in every case. The app id
// is kept.
void CSteamManager::Shutdown() {
  if (m_initialised) {
    for (CSteamLeaderboardRequest*& request : m_requests) {
      if (!request) {
        continue;
      }
      // Open calls are cancelled while the request still exists, so that no late answer is written
      // into freed memory.
      if (request->leaderboard) {
        request->leaderboard->CancelCalls();
      }
      request->Reset();
      delete request;
      request = nullptr;
    }
    delete g_ownLeaderboards;
    g_ownLeaderboards = nullptr;
    m_ownRequest.leaderboard = nullptr;
    delete g_achievements;
    g_achievements = nullptr;
    delete g_ugc;
    g_ugc = nullptr;
    delete g_overlayReceiver;
    g_overlayReceiver = nullptr;
    // Comes after the helpers are gone, because they cancel their calls and remove their callbacks
    // through the service.
    SteamAPI_Shutdown();
    PSystem::SetSteamLanguage(nullptr, nullptr);
  }
  m_initialised = 0;
  m_ownRequest.leaderboard = nullptr;
  m_ownRequest.Reset();
  m_timeoutMs = kDefaultTimeoutMs;
  for (CSteamLeaderboardRequest*& request : m_requests) {
    request = nullptr;
  }
  m_overlayActive = 0;
  m_userIdText[0] = 0;
  m_personaName[0] = 0;
  m_steamId = 0;
  g_SteamUserId = 0;
}

// Callbacks run before the steps, so an answer delivered in this call can be acted on in the same
// frame. The manager's own request is stepped every time, a pool request only while it is lent. A
// sleepMs of 0 skips the sleep.
void CSteamManager::Update(unsigned sleepMs) {
  if (!m_initialised) {
    return;
  }
  SteamAPI_RunCallbacks();
  if (sleepMs) {
    if (g_sleepMs) {
      g_sleepMs(sleepMs);
    } else {
      OsSleep(sleepMs);
    }
  }
  m_ownRequest.Step();
  for (CSteamLeaderboardRequest* request : m_requests) {
    if (request && request->inUse) {
      request->Step();
    }
  }
}

const char* CSteamManager::GetLanguageCode() const {
  const LanguageRow* row = SteamLanguage();
  return row ? row->code : "en";
}

const char* CSteamManager::GetCodePage() const {
  const LanguageRow* row = SteamLanguage();
  return row ? row->codePage : "windows-1252";
}

// --- Statistics and achievements ---

CSteamAchievements* CSteamManager::GetAchievements() const {
  return m_initialised ? g_achievements : nullptr;
}

// An id without a name changes nothing, but the callbacks still run. As with the other achievement
// calls and StoreStats, registered handlers may therefore fire before this returns.
void CSteamManager::UnlockAchievement(int id) {
  if (!m_initialised || !g_achievements) {
    return;
  }
  if (const char* name = g_achievements->FindAchievementName(id)) {
    g_achievements->SetAchievement(name);
  }
  SteamAPI_RunCallbacks();
}

void CSteamManager::ClearAchievement(int id) {
  if (!m_initialised || !g_achievements) {
    return;
  }
  if (const char* name = g_achievements->FindAchievementName(id)) {
    g_achievements->ClearAchievement(name);
  }
  SteamAPI_RunCallbacks();
}

void CSteamManager::UnlockAchievementByName(const char* apiName) {
  if (!m_initialised || !g_achievements) {
    return;
  }
  g_achievements->SetAchievement(apiName);
  SteamAPI_RunCallbacks();
}

void CSteamManager::ClearAchievementByName(const char* apiName) {
  if (!m_initialised || !g_achievements) {
    return;
  }
  g_achievements->ClearAchievement(apiName);
  SteamAPI_RunCallbacks();
}

// The 0 given while the service is down cannot be told from a statistic that really is 0; test
// IsInitialised where that matters.
int CSteamManager::AddToIntStat(const char* name, int delta) {
  return m_initialised && g_achievements ? g_achievements->AddToIntStat(name, delta) : 0;
}

void CSteamManager::SetIntStat(const char* name, int value) {
  if (m_initialised && g_achievements) {
    g_achievements->SetIntStat(name, value);
  }
}

void CSteamManager::SetFloatStat(const char* name, float value) {
  if (m_initialised && g_achievements) {
    g_achievements->SetFloatStat(name, value);
  }
}

void CSteamManager::StoreStats() {
  if (!m_initialised || !g_achievements) {
    return;
  }
  g_achievements->StoreStats();
  SteamAPI_RunCallbacks();
}

void CSteamManager::ResetAll(bool achievementsToo, const char* const* cloudFiles,
                             int cloudFileCount) {
  if (!m_initialised) {
    return;
  }
  if (ISteamUserStats* stats = SteamUserStats()) {
    // The local values are forgotten only after the service has accepted the reset, so a refused
    // reset leaves them as they were.
    if (stats->ResetAllStats(achievementsToo) && g_achievements) {
      g_achievements->ForgetValues(achievementsToo);
    }
  }
  SteamAPI_RunCallbacks();
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  // The files are deleted whether or not the statistics were reset. A null list and null entries
  // in it are skipped.
  for (int i = 0; storage && cloudFiles && i < cloudFileCount; ++i) {
    if (cloudFiles[i] && storage->FileExists(cloudFiles[i])) {
      storage->FileDelete(cloudFiles[i]);
    }
  }
}

// --- Leaderboards ---

CSteamLeaderboardRequest* CSteamManager::AcquireRequest() {
  if (!m_initialised) {
    return nullptr;
  }
  // The first free slot wins. Setting inUse here keeps the request from being lent twice and makes
  // Update step it until ReleaseRequest clears the flag.
  for (CSteamLeaderboardRequest* request : m_requests) {
    if (request && !request->inUse) {
      request->inUse = 1;
      return request;
    }
  }
  return nullptr;
}

// Acts only on a pointer found in the pool, so passing the manager's own request or a foreign one
// does nothing. The request keeps its leaderboard object and time-out for the next borrower.
void CSteamManager::ReleaseRequest(CSteamLeaderboardRequest* request) {
  if (!m_initialised || !request) {
    return;
  }
  for (CSteamLeaderboardRequest* own : m_requests) {
    if (own != request) {
      continue;
    }
    // The next borrower starts clean: no answer of this sequence reaches it.
    if (request->leaderboard) {
      request->leaderboard->CancelCalls();
    }
    request->inUse = 0;
    request->result = 0;
    request->state = 0;
    return;
  }
}

void CSteamManager::QueueDownload(const char* boardName) {
  if (m_initialised) {
    m_ownRequest.QueueDownload(boardName, 0);
  }
}

void CSteamManager::QueueUpload(const char* boardName, int score) {
  if (m_initialised) {
    m_ownRequest.QueueUploadAndDownload(boardName, score, 0);
  }
}

void CSteamManager::FindBoard(const char* boardName, bool wait) {
  if (m_initialised) {
    m_ownRequest.FindBoard(boardName, wait);
  }
}

void CSteamManager::DownloadAroundUser(bool wait) {
  if (m_initialised) {
    m_ownRequest.DownloadAroundUser(wait);
  }
}

void CSteamManager::UploadScore(int score) {
  if (m_initialised) {
    m_ownRequest.UploadScore(score);
  }
}

// --- Cloud files ---

bool CSteamManager::IsCloudEnabled() const {
  // The cloud counts as enabled only when both the account and this app allow it. SetCloudEnabled
  // changes the app's half alone, so this can stay false after SetCloudEnabled(1).
  ISteamRemoteStorage* storage = m_initialised ? SteamRemoteStorage() : nullptr;
  return storage && storage->IsCloudEnabledForAccount() && storage->IsCloudEnabledForApp();
}

void CSteamManager::SetCloudEnabled(int flag) {
  if (ISteamRemoteStorage* storage = m_initialised ? SteamRemoteStorage() : nullptr) {
    storage->SetCloudEnabledForApp(flag != 0);
  }
}

// Failure shows as a null return. The size is zeroed once the storage is at hand and gets its real
// value only after a complete read.
void* CSteamManager::ReadCloudFile(const char* name, int* sizeOut) {
  ISteamRemoteStorage* storage = m_initialised ? SteamRemoteStorage() : nullptr;
  if (!storage) {
    return nullptr;
  }
  if (sizeOut) {
    *sizeOut = 0;
  }
  if (!storage->FileExists(name)) {
    return nullptr;
  }
  const int32_t n = storage->GetFileSize(name);
  void* block = PHeapManager::AllocAligned(16, size_t(n), PHEAP_GENERIC);
  if (!block) {
    return nullptr;
  }
  // A short read counts as a failure: the block is freed here, and the caller never gets part of a
  // file.
  if (storage->FileRead(name, block, n) != n) {
    PHeapManager::Free(block);
    return nullptr;
  }
  if (sizeOut) {
    *sizeOut = n;
  }
  return block;
}

bool CSteamManager::WriteCloudFile(const char* name, const void* data, int size) {
  ISteamRemoteStorage* storage = m_initialised ? SteamRemoteStorage() : nullptr;
  return storage && storage->FileWrite(name, data, size);
}

bool CSteamManager::DeleteCloudFile(const char* name) {
  ISteamRemoteStorage* storage = m_initialised ? SteamRemoteStorage() : nullptr;
  return storage && storage->FileDelete(name);
}

// --- Workshop ---

CSteamUGC* CSteamManager::GetUGC() const { return m_initialised ? g_ugc : nullptr; }

// True means only that publishing has begun. The outcome arrives later through publishFn, while
// callbacks are being run.
bool CSteamManager::PublishWorkshopItem(const char* filePath, const char* previewPath,
                                        const char* title, const char* description,
                                        uint64_t updateId, SteamPublishFn publishFn) {
  return m_initialised && g_ugc &&
         g_ugc->Publish(filePath, previewPath, title, description, updateId, publishFn);
}

void CSteamManager::EnumerateSubscribedItems(SteamItemFn itemFn) {
  if (m_initialised && g_ugc) {
    g_ugc->EnumerateSubscribed(itemFn);
  }
}

void CSteamManager::GetItemDetails(uint64_t publishedFileId, SteamItemFn itemFn) {
  if (m_initialised && g_ugc) {
    g_ugc->GetItemDetails(publishedFileId, itemFn);
  }
}

void CSteamManager::DownloadItem(uint64_t handle, const char* localPath,
                                 SteamDownloadFn downloadFn) {
  if (!m_initialised || !g_ugc) {
    return;
  }
  // The subfolder is appended directly, so g_SaveFolderPath has to end with a separator. With no
  // save folder the text stays empty, and CSteamUGC then refuses the path when the download ends.
  PString levels(g_SaveFolderPath);
  if (!levels.IsEmpty()) {
    levels += "workshopLevels/";
  }
  g_ugc->Download(handle, localPath, levels.c_str(), downloadFn);
}

void CSteamManager::SetSubscriptionHandlers(SteamSubscriptionFn onSubscribed,
                                            SteamSubscriptionFn onUnsubscribed) {
  if (m_initialised && g_ugc) {
    g_ugc->SetSubscriptionHandlers(onSubscribed, onUnsubscribed);
  }
}

// --- Web pages ---

void CSteamManager::OpenWebPage(const char* address) {
  // The address is tested before either way of opening it, so neither the overlay nor the browser
  // is handed anything but http or https.
  if (!OsIsWebAddress(address)) {
    CLogFile::Printf(g_pLogFile, 1, "Web page refused: \"%s\" is not an http or https address",
                     address ? address : "");
    return;
  }
  // The browser is also used when the service runs but gives no friends interface.
  if (ISteamFriends* friends = m_initialised ? SteamFriends() : nullptr) {
    friends->ActivateGameOverlayToWebPage(address);
  } else {
    OsOpenWebAddress(address);
  }
}
