#pragma once
#include <cstdint>

// The platform service interface, answered by a local offline service (SteamService.h): the
// flat start-up and callback functions, the interface accessors and the records that callbacks
// and call results deliver. Every callback and call result is delivered only inside
// SteamAPI_RunCallbacks, on the calling thread, in the order the service produced them.

using SteamAPICall_t = uint64_t;  // 0: no call was started
using UGCHandle_t = uint64_t;
using PublishedFileId_t = uint64_t;
using PublishedFileUpdateHandle_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;

// Result codes of callbacks and call results.
enum ESteamResult : int32_t {
  kSteamResultOK = 1,
  kSteamResultFail = 2,
  kSteamResultInvalidParam = 8,
  kSteamResultFileNotFound = 9,
  kSteamResultAccessDenied = 15,
  kSteamResultLimitExceeded = 25,
};

enum ELeaderboardSortMethod : int32_t {
  k_ELeaderboardSortMethodNone = 0,
  k_ELeaderboardSortMethodAscending = 1,  // lower scores rank first
  k_ELeaderboardSortMethodDescending = 2,
};
enum ELeaderboardDisplayType : int32_t {
  k_ELeaderboardDisplayTypeNone = 0,
  k_ELeaderboardDisplayTypeNumeric = 1,
  k_ELeaderboardDisplayTypeTimeSeconds = 2,
  k_ELeaderboardDisplayTypeTimeMilliSeconds = 3,
};
enum ELeaderboardUploadScoreMethod : int32_t {
  k_ELeaderboardUploadScoreMethodNone = 0,
  k_ELeaderboardUploadScoreMethodKeepBest = 1,
  k_ELeaderboardUploadScoreMethodForceUpdate = 2,
};
enum ELeaderboardDataRequest : int32_t {
  k_ELeaderboardDataRequestGlobal = 0,            // ranks start..end (1-based)
  k_ELeaderboardDataRequestGlobalAroundUser = 1,  // ranks user + start .. user + end
  k_ELeaderboardDataRequestFriends = 2,           // the user and the user's friends
};

// Workshop user actions and votes.
enum EWorkshopFileAction : int32_t { kWorkshopActionPlayed = 0, kWorkshopActionCompleted = 1 };
enum EWorkshopVote : int32_t {
  kWorkshopVoteUnvoted = 0,
  kWorkshopVoteFor = 1,
  kWorkshopVoteAgainst = 2
};

constexpr int kSteamPageIds = 50;  // ids per page of a listing
constexpr int kSteamTitleBytes = 129;
constexpr int kSteamDescriptionBytes = 8000;
constexpr int kSteamFileNameBytes = 260;
constexpr int kSteamAchievementNameBytes = 128;
constexpr int kSteamLeaderboardNameBytes = 128;  // longest board name, terminator included

// --- Records (each names the callback id it is delivered under) ---

struct UserStatsReceived_t {
  static constexpr int kCallbackId = 1101;
  uint64_t gameId;
  int32_t result;
  uint64_t steamIdUser;
};
struct UserStatsStored_t {
  static constexpr int kCallbackId = 1102;
  uint64_t gameId;
  int32_t result;
};
struct UserAchievementStored_t {
  static constexpr int kCallbackId = 1103;
  uint64_t gameId;
  char achievementName[kSteamAchievementNameBytes];
};
struct LeaderboardFindResult_t {
  static constexpr int kCallbackId = 1104;
  SteamLeaderboard_t board;  // 0 when not found
  uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
  static constexpr int kCallbackId = 1105;
  SteamLeaderboard_t board;
  SteamLeaderboardEntries_t entries;  // valid while the call result runs
  int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
  static constexpr int kCallbackId = 1106;
  uint8_t success;
  SteamLeaderboard_t board;
  int32_t score;
  uint8_t scoreChanged;
  int32_t globalRankNew;
  int32_t globalRankPrevious;  // 0 when the user had no entry
};
struct LeaderboardEntry_t {
  uint64_t steamIdUser;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  UGCHandle_t ugc;
};

struct GameOverlayActivated_t {
  static constexpr int kCallbackId = 331;
  uint8_t active;
};

struct RemoteStorageFileShareResult_t {
  static constexpr int kCallbackId = 1307;
  int32_t result;
  UGCHandle_t file;
  char fileName[kSteamFileNameBytes];
};
struct RemoteStoragePublishFileResult_t {
  static constexpr int kCallbackId = 1309;
  int32_t result;
  PublishedFileId_t publishedFileId;
};
struct RemoteStorageSubscribePublishedFileResult_t {
  static constexpr int kCallbackId = 1313;
  int32_t result;
  PublishedFileId_t publishedFileId;
};
struct RemoteStorageEnumerateUserSubscribedFilesResult_t {
  static constexpr int kCallbackId = 1314;
  int32_t result;
  int32_t resultsReturned;
  int32_t totalResultCount;
  PublishedFileId_t publishedFileIds[kSteamPageIds];
  uint32_t timeSubscribed[kSteamPageIds];
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
  static constexpr int kCallbackId = 1315;
  int32_t result;
  PublishedFileId_t publishedFileId;
};
struct RemoteStorageUpdatePublishedFileResult_t {
  static constexpr int kCallbackId = 1316;
  int32_t result;
  PublishedFileId_t publishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
  static constexpr int kCallbackId = 1317;
  int32_t result;
  UGCHandle_t file;
  uint32_t appId;
  int32_t sizeInBytes;
  char fileName[kSteamFileNameBytes];
  uint64_t steamIdOwner;
};
struct RemoteStorageGetPublishedFileDetailsResult_t {
  static constexpr int kCallbackId = 1318;
  int32_t result;
  PublishedFileId_t publishedFileId;
  uint32_t creatorAppId;
  uint32_t consumerAppId;
  char title[kSteamTitleBytes];
  char description[kSteamDescriptionBytes];
  UGCHandle_t file;
  UGCHandle_t previewFile;
  uint64_t steamIdOwner;
  uint32_t timeCreated;
  uint32_t timeUpdated;
  int32_t visibility;  // 0 public
  uint8_t banned;
  char fileName[kSteamFileNameBytes];
  int32_t fileSize;
  int32_t previewFileSize;
};
struct RemoteStorageGetPublishedItemVoteDetailsResult_t {
  static constexpr int kCallbackId = 1320;
  int32_t result;
  PublishedFileId_t publishedFileId;
  int32_t votesFor;
  int32_t votesAgainst;
  int32_t reports;
  float score;  // share of votes for, 0 without votes
};
struct RemoteStoragePublishedFileSubscribed_t {
  static constexpr int kCallbackId = 1321;
  PublishedFileId_t publishedFileId;
  uint32_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
  static constexpr int kCallbackId = 1322;
  PublishedFileId_t publishedFileId;
  uint32_t appId;
};
struct RemoteStorageUpdateUserPublishedItemVoteResult_t {
  static constexpr int kCallbackId = 1324;
  int32_t result;
  PublishedFileId_t publishedFileId;
};
struct RemoteStorageUserVoteDetails_t {
  static constexpr int kCallbackId = 1325;
  int32_t result;
  PublishedFileId_t publishedFileId;
  int32_t vote;  // EWorkshopVote
};
struct RemoteStorageSetUserPublishedFileActionResult_t {
  static constexpr int kCallbackId = 1327;
  int32_t result;
  PublishedFileId_t publishedFileId;
  int32_t action;
};
struct RemoteStorageEnumeratePublishedFilesByUserActionResult_t {
  static constexpr int kCallbackId = 1328;
  int32_t result;
  int32_t action;
  int32_t resultsReturned;
  int32_t totalResultCount;
  PublishedFileId_t publishedFileIds[kSteamPageIds];
  uint32_t timeUpdated[kSteamPageIds];
};

// --- Callback and call-result receivers ---

// Implemented by every receiver (SteamCallbacks.h gives the typed forms). record points at a
// record of the callback id's type; ioFailure is set when a call result could not be produced.
class CSteamCallbackBase {
 public:
  virtual ~CSteamCallbackBase() = default;
  virtual void Run(const void* record, int callbackId, bool ioFailure) = 0;
};

// Starts the service for the signed-in local user; false when it is switched off in the
// settings or cannot start (logged).
bool SteamAPI_Init();
// Stops the service; pending callbacks and call results are dropped. Registrations stay.
void SteamAPI_Shutdown();
// Delivers the callbacks and call results produced before this call, in order. Nested calls
// (from inside a handler) go on with the same queue. Nothing happens while stopped.
void SteamAPI_RunCallbacks();
// A receiver gets every callback of the id until it is unregistered.
void SteamAPI_RegisterCallback(CSteamCallbackBase* receiver, int callbackId);
void SteamAPI_UnregisterCallback(CSteamCallbackBase* receiver);
// A receiver gets the result of one call, once; registering again replaces nothing else.
void SteamAPI_RegisterCallResult(CSteamCallbackBase* receiver, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CSteamCallbackBase* receiver, SteamAPICall_t call);

// --- Interfaces (null while the service is stopped) ---

using SteamWarningHook = void (*)(int severity, const char* text);

class ISteamClient {
 public:
  // The hook receives the service's warnings (severity 0 message, 1 warning).
  void SetWarningMessageHook(SteamWarningHook hook);
};

class ISteamUser {
 public:
  uint64_t GetSteamID();
  bool BLoggedOn();
};

class ISteamFriends {
 public:
  const char* GetPersonaName();  // UTF-8
  // "[unknown]" for an id the service has never seen.
  const char* GetFriendPersonaName(uint64_t steamId);
  // An image handle for GetImageSize / GetImageRGBA; 0 for id 0.
  int GetMediumFriendAvatar(uint64_t steamId);
  // There is no overlay: the page opens in the user's browser (http and https only).
  void ActivateGameOverlayToWebPage(const char* address);
};

class ISteamUtils {
 public:
  uint32_t GetAppID();
  bool GetImageSize(int image, uint32_t* width, uint32_t* height);
  // RGBA rows, top first; false unless size holds width x height x 4 bytes.
  bool GetImageRGBA(int image, uint8_t* destination, int size);
};

class ISteamApps {
 public:
  const char* GetCurrentGameLanguage();  // "english", "german", ...
};

class ISteamUserStats {
 public:
  // Reads the user's stored statistics; UserStatsReceived_t follows.
  bool RequestCurrentStats();
  // Statistics and achievements answer false until UserStatsReceived_t has been delivered, and
  // for names the application does not define or of the other kind.
  bool GetStat(const char* name, int32_t* value);
  bool GetStat(const char* name, float* value);
  bool SetStat(const char* name, int32_t value);
  bool SetStat(const char* name, float value);
  bool GetAchievement(const char* name, bool* achieved);
  bool SetAchievement(const char* name);
  bool ClearAchievement(const char* name);
  // key "name", "desc" or "hidden" ("0"/"1"); "" for anything else.
  const char* GetAchievementDisplayAttribute(const char* name, const char* key);
  // Writes the statistics and achievements; UserStatsStored_t follows (and
  // UserAchievementStored_t for each achievement unlocked since the last store).
  bool StoreStats();
  bool ResetAllStats(bool achievementsToo);

  SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sort,
                                         ELeaderboardDisplayType display);
  SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board,
                                        ELeaderboardUploadScoreMethod method, int32_t score,
                                        const int32_t* details, int detailCount);
  SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board,
                                            ELeaderboardDataRequest request, int start, int end);
  // Entry index of a download, inside its call result; false for a bad handle or index.
  bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                     LeaderboardEntry_t* entry, int32_t* details, int detailsMax);
};

class ISteamRemoteStorage {
 public:
  // Cloud files: flat names (a plain base name below 260 bytes), whole-file operations.
  bool IsCloudEnabledForAccount();
  bool IsCloudEnabledForApp();
  void SetCloudEnabledForApp(bool enabled);
  bool FileExists(const char* name);
  int32_t GetFileSize(const char* name);
  int32_t FileRead(const char* name, void* data, int32_t size);
  bool FileWrite(const char* name, const void* data, int32_t size);
  bool FileDelete(const char* name);
  int32_t GetFileCount();
  // Files in name order; null for an index out of range.
  const char* GetFileNameAndSize(int index, int32_t* size);

  // Workshop.
  SteamAPICall_t FileShare(const char* name);
  SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                     const char* title, const char* description, int32_t visibility,
                                     const char* const* tags, int tagCount, int32_t fileType);
  PublishedFileUpdateHandle_t CreatePublishedFileUpdateRequest(PublishedFileId_t id);
  bool UpdatePublishedFileFile(PublishedFileUpdateHandle_t update, const char* file);
  // An empty name keeps the item's preview.
  bool UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t update, const char* preview);
  bool UpdatePublishedFileTitle(PublishedFileUpdateHandle_t update, const char* title);
  // Refused (kSteamResultAccessDenied) for an item the user does not own.
  SteamAPICall_t CommitPublishedFileUpdate(PublishedFileUpdateHandle_t update);
  // Pages of up to 50 ids from start, in id order.
  SteamAPICall_t EnumerateUserSubscribedFiles(uint32_t start);
  SteamAPICall_t GetPublishedFileDetails(PublishedFileId_t id);
  SteamAPICall_t SubscribePublishedFile(PublishedFileId_t id);
  SteamAPICall_t UnsubscribePublishedFile(PublishedFileId_t id);
  SteamAPICall_t UGCDownload(UGCHandle_t file, uint32_t priority);
  // Bytes of a downloaded file from offset; 0 for a file not downloaded in this session.
  int32_t UGCRead(UGCHandle_t file, void* data, int32_t size, uint32_t offset);
  SteamAPICall_t GetPublishedItemVoteDetails(PublishedFileId_t id);
  SteamAPICall_t GetUserPublishedItemVoteDetails(PublishedFileId_t id);
  SteamAPICall_t UpdateUserPublishedItemVote(PublishedFileId_t id, bool voteFor);
  SteamAPICall_t SetUserPublishedFileAction(PublishedFileId_t id, EWorkshopFileAction action);
  SteamAPICall_t EnumeratePublishedFilesByUserAction(EWorkshopFileAction action, uint32_t start);
};

ISteamClient* SteamClient();
ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();
