/*
 * Publishes, lists and downloads workshop items through Steam's remote storage. Each job is a
 * chain of asynchronous calls: a method starts a call, its result handler starts the next, and the
 * caller's function is told the outcome. Publishing shares the file, then the preview if there is
 * one, and then creates or updates the item. Listing fetches a page of ids and asks for the
 * details of one item at a time. Each kind of job keeps its state in members, so a new job of a
 * kind replaces the one still running, and results arrive only while callbacks are being run.
 */
#include "services/steam/CSteamUGC.h"

#include <algorithm>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "services/steam/SteamText.h"
#include "core/CLogFile.h"
#include "core/CResourcePack.h"
#include "core/PFileUtils.h"

namespace {

// 100 << 20 is 104857600 bytes, or 100 MiB. OnDownloaded compares the reported size with it before
// allocating memory.
constexpr int kMaxDownloadBytes = 100 << 20;

// The part of a path after its last '/' or '\'.
PString FileNamePart(const char* path) {
  // Both separators count, so "mods/a\b.lvl" gives "b.lvl". A path without one is returned whole,
  // and a path that ends in one gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') {
      name = p + 1;
    }
  }
  return PString(name);
}

}  // namespace

CSteamUGC::CSteamUGC() {
  m_subscribed.Register(this, &CSteamUGC::OnSubscribed);
  m_unsubscribed.Register(this, &CSteamUGC::OnUnsubscribed);
}

// Callbacks and call results hold a pointer to this object, so each is detached here; a later
// answer would otherwise call into freed memory.
CSteamUGC::~CSteamUGC() {
  m_subscribed.Unregister();
  m_unsubscribed.Unregister();
  m_fileShare.Cancel();
  m_previewShare.Cancel();
  m_publish.Cancel();
  m_update.Cancel();
  m_enumerate.Cancel();
  m_details.Cancel();
  m_downloadResult.Cancel();
}

// Replaces both handlers at once; a null one turns that notice off.
void CSteamUGC::SetSubscriptionHandlers(SteamSubscriptionFn onSubscribed,
                                        SteamSubscriptionFn onUnsubscribed) {
  m_onSubscribed = onSubscribed;
  m_onUnsubscribed = onUnsubscribed;
}

void CSteamUGC::OnSubscribed(const RemoteStoragePublishedFileSubscribed_t* record) {
  if (m_onSubscribed) {
    m_onSubscribed(record->publishedFileId);
  }
}

void CSteamUGC::OnUnsubscribed(const RemoteStoragePublishedFileUnsubscribed_t* record) {
  if (m_onUnsubscribed) {
    m_onUnsubscribed(record->publishedFileId);
  }
}

// --- Publish ---

bool CSteamUGC::Publish(const char* filePath, const char* previewPath, const char* title,
                        const char* description, uint64_t updateId, SteamPublishFn publishFn) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage || !filePath) {
    return false;
  }
  // The texts are copied, cut to fit, because they are needed only after the shares have finished,
  // when the caller's strings may be gone.
  CopyCutText(m_title, sizeof m_title, title);
  CopyCutText(m_description, sizeof m_description, description);
  int fileSize = 0, previewSize = 0;
  void* file = ReadWholeFileWithPrefix(filePath, &fileSize, nullptr);
  void* preview =
      previewPath ? ReadWholeFileWithPrefix(previewPath, &previewSize, nullptr) : nullptr;
  m_pendingShares = 0;
  if (!file) {
    PHeapManager::Free(preview);
    return false;
  }
  // A new publish replaces the running one.
  m_fileShare.Cancel();
  m_previewShare.Cancel();
  m_publish.Cancel();
  m_update.Cancel();
  m_publishFn = publishFn;
  m_updateId = updateId;
  // The cloud copy is named after the last part of the path alone, so files of the same name from
  // different folders use the same cloud file.
  m_fileCloudName = FileNamePart(filePath);
  storage->FileWrite(m_fileCloudName.c_str(), file, fileSize);
  StartShare(m_fileCloudName, false);
  // Counts the shares still to finish: 1 for the file alone, 2 with a preview. Setting it after
  // StartShare is fine because the answer comes only when callbacks run, not inside this method.
  m_pendingShares = 1;
  if (preview) {
    m_previewCloudName = FileNamePart(previewPath);
    storage->FileWrite(m_previewCloudName.c_str(), preview, previewSize);
    m_pendingShares = 2;
  } else {
    m_previewCloudName = "";
  }
  PHeapManager::Free(file);
  PHeapManager::Free(preview);
  return true;
}

// File and preview have separate call results, so each answer comes back through its own handler,
// though both lead to OnShareResult.
void CSteamUGC::StartShare(const PString& cloudName, bool preview) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  const SteamAPICall_t call = storage ? storage->FileShare(cloudName.c_str()) : 0;
  if (preview) {
    m_previewShare.Set(call, this, &CSteamUGC::OnPreviewShared);
  } else {
    m_fileShare.Set(call, this, &CSteamUGC::OnFileShared);
  }
}

void CSteamUGC::ReportPublish(int success, int result, uint64_t id) {
  if (m_publishFn) {
    m_publishFn(success, result, id);
  }
}

void CSteamUGC::OnFileShared(const RemoteStorageFileShareResult_t* result, bool ioFailure) {
  OnShareResult(result, ioFailure);
}

void CSteamUGC::OnPreviewShared(const RemoteStorageFileShareResult_t* result, bool ioFailure) {
  OnShareResult(result, ioFailure);
}

void CSteamUGC::OnShareResult(const RemoteStorageFileShareResult_t* result, bool ioFailure) {
  // ioFailure is tested first, and the record is not read when it is set; a general failure code
  // is reported in its place.
  if (ioFailure || result->result != kSteamResultOK) {
    m_pendingShares = 0;
    ReportPublish(0, ioFailure ? kSteamResultFail : result->result, 0);
    return;
  }
  // With a preview the count goes from 2 to 1 when the file is shared, which starts the preview's
  // share, and then to 0, which commits. Without one it goes from 1 straight to 0.
  --m_pendingShares;
  if (m_pendingShares == 1) {
    StartShare(m_previewCloudName, true);
  } else if (m_pendingShares == 0) {
    CommitPublish();
  }
}

void CSteamUGC::CommitPublish() {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  ISteamUtils* utils = SteamUtils();
  if (!storage) {
    return;
  }
  // An update id of 0 asks for a new item; any other value names the existing item to change.
  if (m_updateId == 0) {
    const SteamAPICall_t call = storage->PublishWorkshopFile(
        m_fileCloudName.c_str(), m_previewCloudName.c_str(), utils ? utils->GetAppID() : 0, m_title,
        m_description, 0, nullptr, 0, 0);
    m_publish.Set(call, this, &CSteamUGC::OnPublished);
    return;
  }
  const PublishedFileUpdateHandle_t update = storage->CreatePublishedFileUpdateRequest(m_updateId);
  if (update == 0) {
    ReportPublish(0, 0, 0);
  }
  if (!storage->UpdatePublishedFileFile(update, m_fileCloudName.c_str())) {
    ReportPublish(0, 0, 0);
  }
  if (!storage->UpdatePublishedFilePreviewFile(update, m_previewCloudName.c_str())) {
    ReportPublish(0, 0, 0);
  }
  if (!storage->UpdatePublishedFileTitle(update, m_title)) {
    ReportPublish(0, 0, 0);
  }
  m_update.Set(storage->CommitPublishedFileUpdate(update), this, &CSteamUGC::OnUpdated);
}

// Success is judged by a nonzero item id, not by the result code, which is passed on as it came.
// OnUpdated goes by the result code instead.
void CSteamUGC::OnPublished(const RemoteStoragePublishFileResult_t* result, bool ioFailure) {
  if (!ioFailure && result->publishedFileId != 0) {
    ReportPublish(1, result->result, result->publishedFileId);
  } else {
    ReportPublish(0, ioFailure ? kSteamResultFail : result->result, 0);
  }
}

void CSteamUGC::OnUpdated(const RemoteStorageUpdatePublishedFileResult_t* result, bool ioFailure) {
  if (!ioFailure && result->result == kSteamResultOK) {
    ReportPublish(1, kSteamResultOK, result->publishedFileId);
  } else {
    ReportPublish(0, ioFailure ? kSteamResultFail : result->result, 0);
  }
}

// --- Listing and details ---

void CSteamUGC::EnumerateSubscribed(SteamItemFn itemFn) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) {
    return;
  }
  // The running listing and any details request are both dropped, since they share the index, page
  // and itemFn members set below.
  m_enumerate.Cancel();
  m_details.Cancel();
  m_index = 0;
  m_pageStart = 0;
  m_itemFn = itemFn;
  m_enumerate.Set(storage->EnumerateUserSubscribedFiles(0), this, &CSteamUGC::OnEnumerated);
}

// Poses as a list with one item on one page, so that OnDetails can serve both cases: it reports
// index 0 of 1, raises the index to 1 and stops.
void CSteamUGC::GetItemDetails(uint64_t publishedFileId, SteamItemFn itemFn) {
  if (!SteamRemoteStorage()) {
    return;
  }
  m_enumerate.Cancel();
  m_total = 1;
  m_pageCount = 1;
  m_index = 0;
  m_pageStart = 0;
  m_itemFn = itemFn;
  FetchDetails(publishedFileId);
}

void CSteamUGC::FetchDetails(uint64_t publishedFileId) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  m_details.Set(storage ? storage->GetPublishedFileDetails(publishedFileId) : 0, this,
                &CSteamUGC::OnDetails);
}

void CSteamUGC::OnEnumerated(const RemoteStorageEnumerateUserSubscribedFilesResult_t* result,
                             bool ioFailure) {
  // A failed call and an empty list look the same to itemFn: index 0, total 0, empty texts and a
  // null record.
  if (ioFailure) {
    if (m_itemFn) {
      m_itemFn(0, 0, "", "", 0, nullptr);
    }
    return;
  }
  m_total = std::max(result->totalResultCount, 0);
  // Clamped to the size of the id array, so an odd count in the record cannot lead to an index
  // outside m_pageIds. The total is likewise kept from going below 0.
  m_pageCount = std::clamp(result->resultsReturned, 0, kSteamPageIds);
  std::memcpy(m_pageIds, result->publishedFileIds, sizeof m_pageIds);
  if (m_index >= m_total) {
    if (m_itemFn) {
      m_itemFn(0, 0, "", "", 0, nullptr);
    }
    return;
  }
  // Also catches a page that came back empty, which would otherwise have the same page requested
  // without end.
  if (m_index - m_pageStart >= m_pageCount) {
    // The list shrank under the paging: report the missing item as a failed one and stop.
    if (m_itemFn) {
      m_itemFn(m_index, m_total, "", "", 0, nullptr);
    }
    return;
  }
  // m_index counts through the whole list, m_pageStart is the index of the page's first id. With
  // m_index 50 and m_pageStart 50, entry 0 of the new page is fetched.
  FetchDetails(m_pageIds[m_index - m_pageStart]);
}

void CSteamUGC::OnDetails(const RemoteStorageGetPublishedFileDetailsResult_t* result,
                          bool ioFailure) {
  if (m_itemFn) {
    // A failed item is reported with empty texts and a null record, and the listing goes on with
    // the next one.
    if (ioFailure || result->result != kSteamResultOK) {
      m_itemFn(m_index, m_total, "", "", 0, nullptr);
    } else {
      // The texts are terminated within their fields whatever the record holds.
      char title[sizeof result->title];
      char description[sizeof result->description];
      CopyCutText(title, sizeof title, result->title);
      CopyCutText(description, sizeof description, result->description);
      // title and description are local arrays, so itemFn has to copy what it wants to keep.
      m_itemFn(m_index, m_total, title, description, result->file, result);
    }
  }
  ++m_index;
  if (m_index >= m_total) {
    return;
  }
  if (m_index - m_pageStart < m_pageCount) {
    FetchDetails(m_pageIds[m_index - m_pageStart]);
    return;
  }
  // Reached when the page is used up but the list is not. With 120 items and 50 ids a page,
  // m_index 50 moves m_pageStart from 0 to 50, and the next ids are requested from there.
  m_pageStart += m_pageCount;
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  m_enumerate.Set(storage ? storage->EnumerateUserSubscribedFiles(uint32_t(m_pageStart)) : 0, this,
                  &CSteamUGC::OnEnumerated);
}

// --- Download ---

PString CSteamUGC::SafeDownloadPath(const char* localPath, const char* levelsFolder) {
  // Returns the path with forward slashes if it names a file directly in the levels folder,
  // otherwise an empty string. For the folder "C:\Save\workshopLevels", the path
  // "C:\Save\workshopLevels\a.lvl" passes with the name "a.lvl".
  if (!localPath || !levelsFolder || !levelsFolder[0]) {
    return PString();
  }
  PString path(localPath), folder(levelsFolder);
  path.ReplaceAll("\\", "/");
  folder.ReplaceAll("\\", "/");
  // The closing slash makes the prefix test end at a folder boundary; without it
  // "workshopLevels2/a.lvl" would match the folder "workshopLevels".
  if (!folder.EndsWith("/")) {
    folder += "/";
  }
  if (!path.StartsWith(folder.c_str())) {
    return PString();
  }
  const char* name = path.c_str() + folder.GetLength();
  if (!IsPlainFileName(name)) {
    return PString();
  }
  return path;
}

void CSteamUGC::Download(uint64_t handle, const char* localPath, const char* levelsFolder,
                         SteamDownloadFn downloadFn) {
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  if (!storage) {
    return;
  }
  // One download runs at a time. A second call takes over handle, paths and function, and the
  // first caller is not told.
  m_downloadResult.Cancel();
  m_downloadHandle = handle;
  CopyCutText(m_downloadPath, sizeof m_downloadPath, localPath);
  CopyCutText(m_levelsFolder, sizeof m_levelsFolder, levelsFolder);
  m_downloadFn = downloadFn;
  m_downloadResult.Set(storage->UGCDownload(handle, 0), this, &CSteamUGC::OnDownloaded);
}

void CSteamUGC::OnDownloaded(const RemoteStorageDownloadUGCResult_t* result, bool ioFailure) {
  // Kept in a local because the member is cleared before downloadFn is called with it.
  const uint64_t handle = m_downloadHandle;
  int success = 0;
  if (!ioFailure && result->result == kSteamResultOK) {
    const PString path = SafeDownloadPath(m_downloadPath, m_levelsFolder);
    const int size = result->sizeInBytes;
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    // The path is checked before any memory is taken or any file is touched, so a refused download
    // leaves the disk as it was.
    if (path.IsEmpty()) {
      CLogFile::Printf(g_pLogFile, 1, "Workshop download refused: \"%s\" is not a plain file in %s",
                       m_downloadPath, m_levelsFolder);
    } else if (size > 0 && size <= kMaxDownloadBytes && storage) {
      void* block = PHeapManager::AllocAligned(16, size_t(size), PHEAP_GENERIC);
      const int count = block ? storage->UGCRead(handle, block, size, 0) : 0;
      if (count > 0 && CreateDirectoryPath(path.c_str()) &&
          WriteWholeFile(path.c_str(), block, count)) {
        success = 1;
      }
      PHeapManager::Free(block);
    }
  }
  // Cleared before the call below, so that downloadFn can start the next download without this
  // method wiping its handle and path afterwards.
  m_downloadHandle = 0;
  m_downloadPath[0] = 0;
  if (m_downloadFn) {
    m_downloadFn(success, handle);
  }
}
