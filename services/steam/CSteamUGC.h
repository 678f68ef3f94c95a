#pragma once
#include <cstdint>

#include "core/PString.h"
#include "platform/steam/SteamCallbacks.h"

// (success 0/1, result code, published file id or 0)
using SteamPublishFn = void (*)(int success, int result, uint64_t publishedFileId);
// (index, total, title, description, file handle, details record or null)
using SteamItemFn = void (*)(int index, int total, const char* title, const char* description,
                             uint64_t fileHandle,
                             const RemoteStorageGetPublishedFileDetailsResult_t* details);
// (success 0/1, handle)
using SteamDownloadFn = void (*)(int success, uint64_t handle);
using SteamSubscriptionFn = void (*)(uint64_t publishedFileId);

// Workshop items: publishing a level with its preview, listing the user's subscribed items,
// one item's details, downloads and the subscription notifications. Each kind of operation
// keeps one running instance; starting another of the same kind replaces it. Every result is
// reported through the caller's function from inside the callback pump.
class CSteamUGC {
 public:
  CSteamUGC();
  ~CSteamUGC();
  CSteamUGC(const CSteamUGC&) = delete;
  CSteamUGC& operator=(const CSteamUGC&) = delete;

  // False when the level file cannot be read; the rest is reported through publishFn.
  bool Publish(const char* filePath, const char* previewPath, const char* title,
               const char* description, uint64_t updateId, SteamPublishFn publishFn);
  void EnumerateSubscribed(SteamItemFn itemFn);
  void GetItemDetails(uint64_t publishedFileId, SteamItemFn itemFn);
  // levelsFolder: the only folder a download may write into ('/' separators, ending in '/').
  void Download(uint64_t handle, const char* localPath, const char* levelsFolder,
                SteamDownloadFn downloadFn);
  void SetSubscriptionHandlers(SteamSubscriptionFn onSubscribed,
                               SteamSubscriptionFn onUnsubscribed);

  // The local file a download writes: the path with '/' separators when its folder is the
  // levels folder and its name a plain file name; empty (refused) otherwise.
  static PString SafeDownloadPath(const char* localPath, const char* levelsFolder);

 private:
  void OnSubscribed(const RemoteStoragePublishedFileSubscribed_t* record);
  void OnUnsubscribed(const RemoteStoragePublishedFileUnsubscribed_t* record);
  void OnFileShared(const RemoteStorageFileShareResult_t* result, bool ioFailure);
  void OnPreviewShared(const RemoteStorageFileShareResult_t* result, bool ioFailure);
  void OnShareResult(const RemoteStorageFileShareResult_t* result, bool ioFailure);
  void OnPublished(const RemoteStoragePublishFileResult_t* result, bool ioFailure);
  void OnUpdated(const RemoteStorageUpdatePublishedFileResult_t* result, bool ioFailure);
  void OnEnumerated(const RemoteStorageEnumerateUserSubscribedFilesResult_t* result,
                    bool ioFailure);
  void OnDetails(const RemoteStorageGetPublishedFileDetailsResult_t* result, bool ioFailure);
  void OnDownloaded(const RemoteStorageDownloadUGCResult_t* result, bool ioFailure);
  void StartShare(const PString& cloudName, bool preview);
  void CommitPublish();
  void FetchDetails(uint64_t publishedFileId);
  void ReportPublish(int success, int result, uint64_t id);

  SteamCallback<CSteamUGC, RemoteStoragePublishedFileSubscribed_t> m_subscribed;
  SteamCallback<CSteamUGC, RemoteStoragePublishedFileUnsubscribed_t> m_unsubscribed;
  SteamItemFn m_itemFn = nullptr;
  SteamDownloadFn m_downloadFn = nullptr;
  SteamPublishFn m_publishFn = nullptr;
  SteamSubscriptionFn m_onSubscribed = nullptr;
  SteamSubscriptionFn m_onUnsubscribed = nullptr;
  int32_t m_total = 0;
  int32_t m_pageCount = 0;
  int32_t m_index = 0;
  int32_t m_pageStart = 0;
  uint64_t m_pageIds[kSteamPageIds] = {};
  uint64_t m_downloadHandle = 0;
  char m_downloadPath[260] = "";
  PString m_fileCloudName;
  PString m_previewCloudName;
  char m_title[129] = "";
  char m_description[8000] = "";
  int32_t m_pendingShares = 0;
  uint64_t m_updateId = 0;
  SteamCallResult<CSteamUGC, RemoteStorageFileShareResult_t> m_fileShare;
  SteamCallResult<CSteamUGC, RemoteStorageFileShareResult_t> m_previewShare;
  SteamCallResult<CSteamUGC, RemoteStoragePublishFileResult_t> m_publish;
  SteamCallResult<CSteamUGC, RemoteStorageUpdatePublishedFileResult_t> m_update;
  SteamCallResult<CSteamUGC, RemoteStorageEnumerateUserSubscribedFilesResult_t> m_enumerate;
  SteamCallResult<CSteamUGC, RemoteStorageGetPublishedFileDetailsResult_t> m_details;
  SteamCallResult<CSteamUGC, RemoteStorageDownloadUGCResult_t> m_downloadResult;
  // The levels folder the running download must stay in.
  char m_levelsFolder[260] = "";
};
