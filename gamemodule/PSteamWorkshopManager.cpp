/*
 * Keeps subscribed workshop levels as local files, working in passes driven by store answers. A
 * pass lists the items, and OnFileDetails either records the local copy at once or queues
 * downloads. The queue runs one download at a time from its head, and finished levels move from
 * m_downloads to m_files. Once the listing has ended and the queue is empty, two flag queries mark
 * the records as played or completed, and the last one to end throws the finished event. The plain
 * function callbacks reach the manager through one global pointer, so answers that arrive when no
 * manager exists are dropped.
 */
#include "gamemodule/PSteamWorkshopManager.h"

#include <sys/stat.h>

#include <initializer_list>
#include <cstring>

#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "render/device/TextureList.h"
#include "services/steam/CSteamManager.h"

namespace {

PSteamWorkshopManager* g_workshopManager = nullptr;

// The length test comes first, since otherwise a text shorter than the tail would be read from
// before its start.
bool EndsWith(const PString& text, const char* tail) {
  const int length = text.GetLength();
  const int tailLength = int(std::strlen(tail));
  return length >= tailLength && std::strcmp(text.c_str() + length - tailLength, tail) == 0;
}

// The file name of a path: what follows its last '/'.
const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The path with its extension (from the last '.' of the file name) cut off.
PString WithoutExtension(const char* path) {
  PString result(path);
  // The dot is searched in the file name only, so "maps/v1.2/tower" keeps its folder whole while
  // "maps/v1.2/tower.lvl" becomes "maps/v1.2/tower". The name points into path, which makes dot -
  // path the length to keep.
  const char* name = FileNameOf(path);
  if (const char* dot = std::strrchr(name, '.')) {
    result.SetLeft(path, int(dot - path));
  }
  return result;
}

// Whether a file exists there, with its last-write time in Unix seconds.
bool LocalFileTime(const char* path, uint32_t& time) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  // A time before 1970 becomes 0 instead of wrapping to a huge value that would look newer than
  // the store's.
  time = st.st_mtime > 0 ? uint32_t(st.st_mtime) : 0;
  return true;
}

bool StoreRunning() { return g_SteamManager.IsInitialised(); }

// The callback carries no user pointer, so the manager is looked up at the time of the answer.
void DetailsThunk(int index, int total, const char* title, const char*, uint64_t fileHandle,
                  const RemoteStorageGetPublishedFileDetailsResult_t* details) {
  if (g_workshopManager != nullptr) {
    g_workshopManager->OnFileDetails(index, total, title, fileHandle, details);
  }
}

void DownloadThunk(int success, uint64_t handle) {
  if (g_workshopManager != nullptr) {
    g_workshopManager->OnDownloadDone(success, handle);
  }
}

void SubscribedThunk(uint64_t id) {
  if (g_workshopManager != nullptr) {
    g_workshopManager->OnFileSubscribed(id);
  }
}

void UnsubscribedThunk(uint64_t id) {
  if (g_workshopManager != nullptr) {
    g_workshopManager->OnFileUnsubscribed(id);
  }
}

}  // namespace

PSteamWorkshopManager* GetWorkshopManager() { return g_workshopManager; }

// --- Records ---

void PSteamWorkshopFile::RequestVoteDetails() {
  if (!StoreRunning()) {
    return;
  }
  m_vote.Set(SteamRemoteStorage()->GetPublishedItemVoteDetails(publishedFileId), this,
             &PSteamWorkshopFile::OnVoteDetails);
}

void PSteamWorkshopFile::OnVoteDetails(
    const RemoteStorageGetPublishedItemVoteDetailsResult_t* result, bool ioFailure) {
  if (ioFailure || result == nullptr || result->result != kSteamResultOK) {
    return;
  }
  const long votes = long(result->votesFor) + long(result->votesAgainst);
  // With kMinVotes at 16, 10 votes for and 5 against give 0, while 12 for and 4 against take the
  // store's score.
  score = votes >= kMinVotes ? result->score : 0.0f;
}

// --- Manager ---

PSteamWorkshopManager::PSteamWorkshopManager() {
  g_workshopManager = this;
  // The answers arrive at the FlagQuery objects, which need the back pointer to find records and
  // report their end.
  m_played.manager = this;
  m_played.action = kWorkshopActionPlayed;
  m_completed.manager = this;
  m_completed.action = kWorkshopActionCompleted;
  g_SteamManager.SetSubscriptionHandlers(&SubscribedThunk, &UnsubscribedThunk);
}

PSteamWorkshopManager::~PSteamWorkshopManager() {
  FreeAll(m_downloads);
  FreeAll(m_files);
  // If a newer manager has taken over, the pointer and the hooks belong to it and must stay.
  if (g_workshopManager == this) {
    g_SteamManager.SetSubscriptionHandlers(nullptr, nullptr);
    g_workshopManager = nullptr;
  }
}

void PSteamWorkshopManager::FreeAll(PBaseArray<PSteamWorkshopFile>& records) {
  for (PSteamWorkshopFile* record : records) {
    delete record;
  }
  records.Clear();
}

void PSteamWorkshopManager::SetLocalFolder(const char* path) {
  m_localFolder = path != nullptr ? path : "";
  // An empty path is left empty, because adding the slash would turn it into the root folder.
  if (!m_localFolder.IsEmpty() && !EndsWith(m_localFolder, "/")) {
    m_localFolder += "/";
  }
  if (!m_localFolder.IsEmpty() && !CreateDirectoryPath(m_localFolder.c_str())) {
    PENGINE_ERROR("workshop: cannot create the folder '%s'", m_localFolder.c_str());
  }
}

void PSteamWorkshopManager::StartFileEnumeration() {
  // A pass may not start while an earlier one still has work, whose late results would otherwise
  // mix with the new list.
  if (!StoreRunning() || m_enumerating != 0 || !m_downloads.IsEmpty() ||
      m_pendingFlagQueries != 0) {
    return;
  }
  // Deletes the records of the last pass, so pointers taken from FindFileById or GetFiles end
  // here.
  FreeAll(m_files);
  m_enumerating = 1;
  g_SteamManager.EnumerateSubscribedItems(&DetailsThunk);
}

int PSteamWorkshopManager::IsBusy() const {
  return m_enumerating != 0 || !m_downloads.IsEmpty() || m_pendingFlagQueries != 0 ? 1 : 0;
}

PSteamWorkshopFile* PSteamWorkshopManager::FindFileById(uint64_t id) const {
  for (PSteamWorkshopFile* record : m_files) {
    if (record->publishedFileId == id) {
      return record;
    }
  }
  return nullptr;
}

PSteamWorkshopFile* PSteamWorkshopManager::FindFileByLevelName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (PSteamWorkshopFile* record : m_files) {
    if (WithoutExtension(FileNameOf(record->path.c_str())) == name) {
      return record;
    }
  }
  return nullptr;
}

void PSteamWorkshopManager::Unsubscribe(const char* levelName) {
  if (PSteamWorkshopFile* record = FindFileByLevelName(levelName); record != nullptr) {
    if (StoreRunning()) {
      SteamRemoteStorage()->UnsubscribePublishedFile(record->publishedFileId);
    }
  }
}

// The record's playedState is not touched here; it changes when a later flag query reads the
// action back.
void PSteamWorkshopManager::SetFilePlayed(uint64_t id) {
  if (StoreRunning()) {
    SteamRemoteStorage()->SetUserPublishedFileAction(id, kWorkshopActionPlayed);
  }
}

void PSteamWorkshopManager::SetFileCompleted(uint64_t id) {
  if (StoreRunning()) {
    SteamRemoteStorage()->SetUserPublishedFileAction(id, kWorkshopActionCompleted);
  }
}

void PSteamWorkshopManager::OnFileDetails(
    int index, int count, const char* title, uint64_t fileHandle,
    const RemoteStorageGetPublishedFileDetailsResult_t* details) {
  // A zero handle or null details ends the listing at once, and the event goes out from here
  // without flag queries.
  if (fileHandle == 0 || details == nullptr) {
    m_enumerating = 0;
    Finish();
    return;
  }
  // The item's file name names the local file: only a plain base name is taken.
  char fileName[kSteamFileNameBytes];
  // The copy has a fixed length and its last byte is overwritten, so the name is terminated
  // whatever the answer holds.
  std::memcpy(fileName, details->fileName, sizeof fileName);
  fileName[sizeof fileName - 1] = '\0';
  PSteamWorkshopFile* record = nullptr;
  PString path;
  // Outside content: the resolver takes only a plain base name.
  if (!ResolveContentPath(m_localFolder.c_str(), m_localFolder.c_str(), fileName, false, path)) {
    PENGINE_ERROR("workshop: item %llu names its file '%.64s', not a plain file name (skipped)",
                  static_cast<unsigned long long>(details->publishedFileId), fileName);
  } else {
    // The preview lies beside the level under the same base name: "tower.lvl" gets "tower.png".
    // OnDownloadDone tells previews from levels by this ending.
    const PString preview = WithoutExtension(path.c_str()) + ".png";
    uint32_t localTime = 0;
    uint32_t previewTime = 0;
    // Equal times count as up to date: a file written at 1000 serves an item updated at 1000, but
    // not one updated at 1001.
    if (LocalFileTime(path.c_str(), localTime) && localTime >= details->timeUpdated) {
      // With a current level, the preview is fetched only when it is missing; its age is not
      // compared.
      if (details->previewFile != 0 && !LocalFileTime(preview.c_str(), previewTime)) {
        QueueDownload(details->previewFile, preview.c_str(), details->publishedFileId);
      }
      record = new PSteamWorkshopFile;
      record->path = path;
      record->publishedFileId = details->publishedFileId;
      m_files.Add(record);
    } else {
      // The record stays in m_downloads until its download ends. Download answers come later from
      // the callback pump, so the fields below can still be filled in.
      record = QueueDownload(fileHandle, path.c_str(), details->publishedFileId);
      // An item without a preview has none to fetch.
      if (details->previewFile != 0) {
        QueueDownload(details->previewFile, preview.c_str(), details->publishedFileId);
      }
    }
    record->title = title != nullptr ? title : "";
    record->owner = details->steamIdOwner;
    record->updated = details->timeUpdated;
    record->RequestVoteDetails();
  }
  // The index counts from 0, so of 3 items index 2 is the last. The test sits outside the branches
  // so that a skipped item can end the listing too. If downloads remain, the last of them starts
  // the queries.
  if (index + 1 >= count) {
    m_enumerating = 0;
    if (m_downloads.IsEmpty() && m_pendingFlagQueries == 0) {
      StartFlagQueries();
    }
  }
}

PSteamWorkshopFile* PSteamWorkshopManager::QueueDownload(uint64_t handle, const char* path,
                                                         uint64_t id) {
  auto* record = new PSteamWorkshopFile;
  record->path = path;
  record->fileHandle = handle;
  record->publishedFileId = id;
  // The head stays in the array while it downloads, so an empty queue means nothing is running.
  // Otherwise OnDownloadDone starts this record when its turn comes.
  const bool wasEmpty = m_downloads.IsEmpty();
  m_downloads.Add(record);
  if (wasEmpty) {
    StartHeadDownload();
  }
  return record;
}

// The queue must not be empty.
void PSteamWorkshopManager::StartHeadDownload() {
  PSteamWorkshopFile* head = m_downloads[0];
  g_SteamManager.DownloadItem(head->fileHandle, head->path.c_str(), &DownloadThunk);
}

void PSteamWorkshopManager::OnDownloadDone(int success, uint64_t handle) {
  int at = -1;
  for (int i = 0; i < m_downloads.GetCount(); ++i) {
    if (m_downloads[i]->fileHandle == handle) {
      at = i;
      break;
    }
  }
  if (at < 0) {
    return;
  }
  PSteamWorkshopFile* record = m_downloads[at];
  // The record leaves the queue first, so index 0 is the next one to start. From here this method
  // owns it, and each branch below must either delete it or add it to m_files.
  m_downloads.RemoveAt(at);
  const bool preview = EndsWith(record->path, ".png");
  uint32_t localTime = 0;
  if (success != 0 && preview) {
    // A picture shown already shows the new one.
    for (const char* name : {record->path.c_str(), FileNameOf(record->path.c_str())}) {
      // The picture may be loaded under its full path or its bare file name; the first match ends
      // the search.
      if (tagITEXINFO* texture = FindTextureByName(name)) {
        ReloadTexture(texture);
        ReleaseTexture(texture);
        break;
      }
    }
    delete record;
  } else if (success != 0) {
    m_files.Add(record);
  } else if (!preview && LocalFileTime(record->path.c_str(), localTime)) {
    // The download failed but the older copy is still there: it stays playable.
    PENGINE_WARNING("workshop: the download of '%s' failed; the local copy is kept",
                    record->path.c_str());
    // Handle 0 marks a record that stands for a local copy. As the file is still older than the
    // item, the next pass queues the download again.
    record->fileHandle = 0;
    m_files.Add(record);
  } else {
    PENGINE_WARNING("workshop: the download of '%s' failed", record->path.c_str());
    delete record;
  }
  // Flag queries wait for the queue to empty because they mark only records in m_files; a level
  // still downloading would be missed.
  if (!m_downloads.IsEmpty()) {
    // If the finished record was not the head, the head's own download is still running and must
    // not be started twice.
    if (at == 0) {
      StartHeadDownload();
    }
  } else if (m_enumerating == 0 && m_pendingFlagQueries == 0) {
    // While the listing runs, its last item starts the queries.
    StartFlagQueries();
  }
}

void PSteamWorkshopManager::StartFlagQueries() {
  if (!StoreRunning()) {
    // The event still goes out, so whoever waits for the end of the pass is not left waiting.
    Finish();
    return;
  }
  // Both queries are counted before either starts. If each were counted as it began, a first call
  // that failed at once would bring the count to 0 and finish too early.
  m_pendingFlagQueries = 2;
  for (FlagQuery* query : {&m_played, &m_completed}) {
    query->total = 0;
    const SteamAPICall_t call = SteamRemoteStorage()->EnumeratePublishedFilesByUserAction(
        EWorkshopFileAction(query->action), 0);
    if (call == 0) {
      FlagQueryEnded();
    } else {
      query->call.Set(call, query, &FlagQuery::OnResult);
    }
  }
}

void PSteamWorkshopManager::FlagQuery::OnResult(
    const RemoteStorageEnumeratePublishedFilesByUserActionResult_t* result, bool ioFailure) {
  if (!ioFailure && result != nullptr && result->result == kSteamResultOK) {
    int returned = result->resultsReturned;
    // The count comes from the answer, so it is held within the id array before indexing.
    returned = returned < 0 ? 0 : returned > kSteamPageIds ? kSteamPageIds : returned;
    for (int i = 0; i < returned; ++i) {
      if (PSteamWorkshopFile* record = manager->FindFileById(result->publishedFileIds[i])) {
        // Completed wins over played whichever query answers first.
        if (action == kWorkshopActionCompleted) {
          record->playedState = PWorkshopFile::kCompleted;
        } else if (record->playedState != PWorkshopFile::kCompleted) {
          record->playedState = PWorkshopFile::kPlayed;
        }
      }
    }
    total += returned;
    // A page without ids ends the query, so a miscounted total cannot loop.
    if (returned > 0 && total < result->totalResultCount) {
      const SteamAPICall_t next = SteamRemoteStorage()->EnumeratePublishedFilesByUserAction(
          EWorkshopFileAction(action), uint32_t(total));
      if (next != 0) {
        call.Set(next, this, &FlagQuery::OnResult);
        return;
      }
    }
  }
  // Reached once per query, after its last page, a failed page or a next request that could not
  // start. Marks from earlier pages stay.
  manager->FlagQueryEnded();
}

void PSteamWorkshopManager::FlagQueryEnded() {
  if (--m_pendingFlagQueries <= 0) {
    m_pendingFlagQueries = 0;
    Finish();
  }
}

void PSteamWorkshopManager::Finish() {
  ThrowEventId(kWorkshopEventGroup, kEventUpdateFinished, this, nullptr);
}

void PSteamWorkshopManager::OnFileSubscribed(uint64_t id) {
  if (!StoreRunning()) {
    return;
  }
  // The new item goes through OnFileDetails like a listed one, but m_files is kept. The flag holds
  // back the flag queries until the details arrive.
  m_enumerating = 1;
  g_SteamManager.GetItemDetails(id, &DetailsThunk);
}

// Drops the record and reports the change only if one was found; the level's file stays on disk.
void PSteamWorkshopManager::OnFileUnsubscribed(uint64_t id) {
  for (int i = 0; i < m_files.GetCount(); ++i) {
    if (m_files[i]->publishedFileId == id) {
      PSteamWorkshopFile* record = m_files[i];
      m_files.RemoveAt(i);
      delete record;
      Finish();
      return;
    }
  }
}
