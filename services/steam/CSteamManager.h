#pragma once
#include <cstdint>

#include "services/steam/CSteamLeaderboards.h"
#include "services/steam/CSteamUGC.h"

class CSteamAchievements;

// The program's one connection to the platform service. Every operation first tests whether
// the service was started; without it each does nothing and answers its neutral result (0,
// false, null or the empty text). Callbacks and call results run only inside Update and the
// blocking waits, on the main thread.
class CSteamManager {
 public:
  static constexpr int kPoolSize = 16;
  static constexpr int kDefaultTimeoutMs = 15000;
  static constexpr unsigned kWaitSleepMs = 50;  // sleep of each pass of a blocking wait

  CSteamManager() = default;
  ~CSteamManager() { Shutdown(); }
  CSteamManager(const CSteamManager&) = delete;
  CSteamManager& operator=(const CSteamManager&) = delete;

  // --- Start-up, pump, shutdown, user and language ---
  // 1 when the service started; 0 on a non-PC platform target or when it cannot start.
  int Init(uint32_t appId, int timeoutMs);
  void Shutdown();
  // The per-frame pump: callbacks, an optional sleep, then the leaderboard requests' steps.
  void Update(unsigned sleepMs);
  // Two-letter code and code page of the game language ("en" / "windows-1252" by default).
  const char* GetLanguageCode() const;
  const char* GetCodePage() const;
  const char* GetUserIdText() const { return m_userIdText; }
  uint64_t GetSteamId() const { return m_steamId; }
  const char* GetPersonaName() const { return m_personaName; }
  bool IsInitialised() const { return m_initialised != 0; }
  uint32_t GetAppId() const { return m_appId; }
  int GetTimeoutMs() const { return m_timeoutMs; }

  // --- Statistics and achievements ---
  void UnlockAchievement(int id);
  void ClearAchievement(int id);
  void UnlockAchievementByName(const char* apiName);
  void ClearAchievementByName(const char* apiName);
  int AddToIntStat(const char* name, int delta);
  void SetIntStat(const char* name, int value);
  void SetFloatStat(const char* name, float value);
  void StoreStats();
  // Resets the statistics (and the achievements too) and deletes the given cloud files, the
  // files of the profile being reset; the other profiles' cloud files stay.
  void ResetAll(bool achievementsToo, const char* const* cloudFiles = nullptr,
                int cloudFileCount = 0);
  CSteamAchievements* GetAchievements() const;

  // --- Leaderboards ---
  // A free pool record, marked in use; null when all 16 are lent or the service is not running.
  CSteamLeaderboardRequest* AcquireRequest();
  // Gives a record back to the pool (only the borrower does; Update never takes one back).
  void ReleaseRequest(CSteamLeaderboardRequest* request);
  // The manager's own record, with mode 0.
  void QueueDownload(const char* boardName);
  void QueueUpload(const char* boardName, int score);
  void FindBoard(const char* boardName, bool wait);
  void DownloadAroundUser(bool wait);
  void UploadScore(int score);
  CSteamLeaderboardRequest& GetOwnRequest() { return m_ownRequest; }
  CSteamLeaderboardRequest* GetPoolRequest(int i) const {
    return i >= 0 && i < kPoolSize ? m_requests[i] : nullptr;
  }

  // --- Cloud files ---
  bool IsCloudEnabled() const;
  void SetCloudEnabled(int flag);
  // A new block of the engine heap (the caller frees it) with the whole file, or null.
  void* ReadCloudFile(const char* name, int* sizeOut = nullptr);
  bool WriteCloudFile(const char* name, const void* data, int size);
  bool DeleteCloudFile(const char* name);

  // --- Workshop ---
  bool PublishWorkshopItem(const char* filePath, const char* previewPath, const char* title,
                           const char* description, uint64_t updateId, SteamPublishFn publishFn);
  void EnumerateSubscribedItems(SteamItemFn itemFn);
  void GetItemDetails(uint64_t publishedFileId, SteamItemFn itemFn);
  // The local path must name a plain file directly inside the workshop levels folder
  // (save folder + "workshopLevels/"); anything else is refused when the download ends.
  void DownloadItem(uint64_t handle, const char* localPath, SteamDownloadFn downloadFn);
  void SetSubscriptionHandlers(SteamSubscriptionFn onSubscribed,
                               SteamSubscriptionFn onUnsubscribed);
  CSteamUGC* GetUGC() const;

  // --- Overlay and web pages ---
  void SetOverlayActive(int active) { m_overlayActive = active; }
  int GetOverlayActive() const { return m_overlayActive; }
  // Only http and https addresses: in the service's overlay while it runs, else the browser.
  void OpenWebPage(const char* address);

  // --- Time of the blocking waits and request time-outs ---
  // Milliseconds of the multimedia timer, and the sleep of the waits; null restores the real
  // ones (tests give a clock that the sleep advances).
  static void SetTimeFunctions(uint32_t (*nowMs)(), void (*sleepMs)(unsigned));
  static uint32_t NowMs();
  // One pass of a blocking wait: the callbacks, then the 50 ms sleep.
  static void WaitPass();
  // UTF-8 text into the current code page, cut to fit size bytes and terminated.
  static void ToCodePage(const char* utf8, char* out, int size);

  static constexpr int kAchievementCount = 37;

 private:
  int32_t m_initialised = 0;
  CSteamLeaderboardRequest m_ownRequest{};
  uint32_t m_appId = 0;
  int32_t m_timeoutMs = kDefaultTimeoutMs;
  CSteamLeaderboardRequest* m_requests[kPoolSize] = {};
  char m_userIdText[32] = "";
  uint64_t m_steamId = 0;
  char m_personaName[64] = "";
  int32_t m_overlayActive = 0;
};

// The one Steam layer.
extern CSteamManager g_SteamManager;
// The user's id, for finding the user's own row among leaderboard entries.
extern uint64_t g_SteamUserId;
