#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PDNode.h"
#include "platform/steam/SteamCallbacks.h"

// The record of one workshop level: its local file, the content handle being downloaded (0 for
// a record made from a local copy), the item's id, publisher, title, update time, rating and
// played state.
class PWorkshopFile {
 public:
  static constexpr int kPlayedNone = 0;
  static constexpr int kPlayed = 1;
  static constexpr int kCompleted = 2;

  virtual ~PWorkshopFile() = default;
  // Asks for the item's rating; the answer fills the score later.
  virtual void RequestVoteDetails() = 0;

  PString path;
  uint64_t fileHandle = 0;
  uint64_t publishedFileId = 0;
  uint64_t owner = 0;
  PString title;
  uint32_t updated = 0;
  float score = 0.0f;
  int playedState = kPlayedNone;
};

// A workshop record whose rating comes from the store's vote details. Freeing it cancels an
// outstanding request, so no late answer reaches a freed record.
class PSteamWorkshopFile : public PWorkshopFile {
 public:
  // Ratings from fewer votes than this read as 0.
  static constexpr int kMinVotes = 16;

  // A new request replaces an outstanding one.
  void RequestVoteDetails() override;
  // The score from an answer that succeeded: the store's score with at least kMinVotes votes,
  // else 0. A failed answer leaves the score as it was.
  void OnVoteDetails(const RemoteStorageGetPublishedItemVoteDetailsResult_t* result,
                     bool ioFailure);

 private:
  SteamCallResult<PSteamWorkshopFile, RemoteStorageGetPublishedItemVoteDetailsResult_t> m_vote;
};

// Keeps the player's subscribed workshop levels as local files in one folder: lists the
// subscribed items, downloads each level and its preview when the local copy is missing or
// older than the item, keeps one record per available level, learns which levels were played
// or completed, marks them, unsubscribes, and follows subscriptions made while the game runs.
// Each pass of work ends with the event eWorkshopUpdateFinished (group 10004, 50001). One
// exists at a time (the current workshop manager); every call and answer runs on the main
// thread, answers inside the Steam callback pump.
class PSteamWorkshopManager : public PDNode {
 public:
  static constexpr int kWorkshopEventGroup = 10004;
  static constexpr int kEventUpdateFinished = 50001;
  static constexpr const char* kFolderName = "workshopLevels/";

  // Becomes the current workshop manager and installs the subscription hooks.
  PSteamWorkshopManager();
  // Frees every record, removes the hooks and stops being the current manager.
  ~PSteamWorkshopManager() override;
  const char* GetTypeName() const override { return "SteamWorkshopManager"; }

  // Stores the folder (a '/' added when it lacks one) and creates it when missing.
  void SetLocalFolder(const char* path);
  const char* GetLocalFolder() const { return m_localFolder.c_str(); }
  // A new pass over the subscribed items, unless the store is not running or a pass,
  // downloads or played queries are still under way. The file list starts empty.
  void StartFileEnumeration();
  // 1 while enumerating, downloading or querying the played marks.
  int IsBusy() const;
  PSteamWorkshopFile* FindFileById(uint64_t id) const;
  // The record whose file name without its extension is name, or null.
  PSteamWorkshopFile* FindFileByLevelName(const char* name) const;
  // Unsubscribes the level's item; its record goes when the store reports the unsubscription.
  void Unsubscribe(const char* levelName);
  // Tells the store the user played or completed the item (not awaited).
  void SetFilePlayed(uint64_t id);
  void SetFileCompleted(uint64_t id);
  const PBaseArray<PSteamWorkshopFile>& GetFiles() const { return m_files; }
  int GetQueuedDownloads() const { return m_downloads.GetCount(); }

  // The store's answers (reached through the current manager).
  void OnFileDetails(int index, int count, const char* title, uint64_t fileHandle,
                     const RemoteStorageGetPublishedFileDetailsResult_t* details);
  void OnDownloadDone(int success, uint64_t handle);
  void OnFileSubscribed(uint64_t id);
  void OnFileUnsubscribed(uint64_t id);

 private:
  // One played or completed query with its running total.
  struct FlagQuery {
    PSteamWorkshopManager* manager = nullptr;
    int action = 0;
    int total = 0;
    void OnResult(const RemoteStorageEnumeratePublishedFilesByUserActionResult_t* result,
                  bool ioFailure);
    SteamCallResult<FlagQuery, RemoteStorageEnumeratePublishedFilesByUserActionResult_t> call;
  };

  PSteamWorkshopFile* QueueDownload(uint64_t handle, const char* path, uint64_t id);
  void StartHeadDownload();
  void StartFlagQueries();
  void FlagQueryEnded();
  void Finish();
  static void FreeAll(PBaseArray<PSteamWorkshopFile>& records);

  PString m_localFolder;
  PBaseArray<PSteamWorkshopFile> m_downloads;  // owned; the head is downloading
  PBaseArray<PSteamWorkshopFile> m_files;      // owned
  int m_enumerating = 0;
  int m_pendingFlagQueries = 0;
  FlagQuery m_played;
  FlagQuery m_completed;
};

// The current workshop manager, or null.
PSteamWorkshopManager* GetWorkshopManager();
