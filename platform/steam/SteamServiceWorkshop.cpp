// Workshop items and shared files in the local workshop folder, and the user's marks on them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/os/OsFiles.h"
#include "platform/os/OsShellFolders.h"
#include "platform/steam/SteamRowFile.h"
#include "platform/steam/SteamServiceState.h"

using namespace steamsvc;

namespace {

constexpr int32_t kMaxSharedBytes = 100 << 20;
constexpr size_t kMaxItems = 100000;
constexpr size_t kMaxPendingUpdates = 64;

std::string SharedPath() { return State().workshopFolder + "workshop.txt"; }
std::string UserPath() { return State().userFolder + "workshop.txt"; }
std::string ContentPath(UGCHandle_t handle) {
  return State().workshopFolder + "ugc/" + std::to_string(handle);
}

bool ParseItem(const Row& row, Item& item) {
  return row.size() == 14 && ParseU64(row[1], &item.id) && item.id != 0 &&
         ParseU32(row[2], &item.appId) && ParseU64(row[3], &item.owner) &&
         ParseU64(row[4], &item.file) && ParseU64(row[5], &item.preview) &&
         ParseU32(row[6], &item.created) && ParseU32(row[7], &item.updated) &&
         ParseI32(row[8], &item.visibility) && ParseI32(row[9], &item.votesFor) &&
         item.votesFor >= 0 && ParseI32(row[10], &item.votesAgainst) && item.votesAgainst >= 0 &&
         ParseI32(row[11], &item.reports) && row[12].size() < size_t(kSteamTitleBytes) &&
         row[13].size() < size_t(kSteamDescriptionBytes) &&
         (item.title = row[12], item.description = row[13], true);
}

void LoadShared() {
  Service& s = State();
  const std::string path = SharedPath();
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(path, rows, lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    bool ok = false;
    if (row.size() == 3 && row[0] == "next") {
      ok = ParseU64(row[1], &s.nextShared) && ParseU64(row[2], &s.nextItem);
    } else if (row.size() == 5 && row[0] == "shared") {
      SharedFile f;
      ok = ParseU64(row[1], &f.handle) && f.handle != 0 && ParseU64(row[2], &f.owner) &&
           ParseI32(row[3], &f.size) && f.size >= 0 && IsPlainName(row[4].c_str());
      if (ok) {
        f.name = row[4];
        s.shared.push_back(f);
        s.nextShared = std::max(s.nextShared, f.handle + 1);
      }
    } else if (row.size() == 14 && row[0] == "item" && s.items.size() < kMaxItems) {
      Item item;
      ok = ParseItem(row, item);
      if (ok) {
        s.items.push_back(item);
        s.nextItem = std::max(s.nextItem, item.id + 1);
      }
    }
    if (!ok) {
      LogBadRow(path, lines[i], "not a workshop record");
    }
  }
  std::sort(s.items.begin(), s.items.end(),
            [](const Item& a, const Item& b) { return a.id < b.id; });
}

void LoadUserMarks() {
  Service& s = State();
  const std::string path = UserPath();
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(path, rows, lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    PublishedFileId_t id = 0;
    int32_t value = 0;
    uint32_t time = 0;
    bool ok = row.size() >= 2 && ParseU64(row[1], &id) && id != 0;
    if (ok && row.size() == 2 && row[0] == "unsubscribed") {
      s.unsubscribed.insert(id);
    } else if (ok && row.size() == 3 && row[0] == "vote" && ParseI32(row[2], &value) &&
               (value == kWorkshopVoteFor || value == kWorkshopVoteAgainst)) {
      s.votes[id] = value;
    } else if (ok && row.size() == 4 && row[0] == "action" && ParseI32(row[2], &value) &&
               (value == kWorkshopActionPlayed || value == kWorkshopActionCompleted) &&
               ParseU32(row[3], &time)) {
      s.actions[{id, value}] = time;
    } else {
      LogBadRow(path, lines[i], "not a workshop mark");
    }
  }
}

bool Ready() {
  Service& s = State();
  if (!s.running) {
    return false;
  }
  if (!s.workshopLoaded) {
    s.workshopLoaded = true;
    LoadShared();
    LoadUserMarks();
  }
  return true;
}

bool SaveShared() {
  Service& s = State();
  std::vector<Row> rows;
  rows.push_back({"next", std::to_string(s.nextShared), std::to_string(s.nextItem)});
  for (const SharedFile& f : s.shared) {
    rows.push_back({"shared", std::to_string(f.handle), std::to_string(f.owner),
                    std::to_string(f.size), f.name});
  }
  for (const Item& i : s.items) {
    rows.push_back({"item", std::to_string(i.id), std::to_string(i.appId), std::to_string(i.owner),
                    std::to_string(i.file), std::to_string(i.preview), std::to_string(i.created),
                    std::to_string(i.updated), std::to_string(i.visibility),
                    std::to_string(i.votesFor), std::to_string(i.votesAgainst),
                    std::to_string(i.reports), i.title, i.description});
  }
  return WriteRows(SharedPath(), rows);
}

bool SaveUserMarks() {
  Service& s = State();
  std::vector<Row> rows;
  for (PublishedFileId_t id : s.unsubscribed) {
    rows.push_back({"unsubscribed", std::to_string(id)});
  }
  for (const auto& [id, vote] : s.votes) {
    rows.push_back({"vote", std::to_string(id), std::to_string(vote)});
  }
  for (const auto& [key, time] : s.actions) {
    rows.push_back(
        {"action", std::to_string(key.first), std::to_string(key.second), std::to_string(time)});
  }
  return WriteRows(UserPath(), rows);
}

Item* FindItem(PublishedFileId_t id) {
  auto& items = State().items;
  auto it = std::lower_bound(items.begin(), items.end(), id,
                             [](const Item& i, PublishedFileId_t v) { return i.id < v; });
  return it != items.end() && it->id == id ? &*it : nullptr;
}

const SharedFile* FindShared(UGCHandle_t handle) {
  for (const SharedFile& f : State().shared) {
    if (f.handle == handle) {
      return &f;
    }
  }
  return nullptr;
}

// The user's latest share of a cloud file.
UGCHandle_t LatestShare(const std::string& name) {
  const Service& s = State();
  UGCHandle_t handle = 0;
  for (const SharedFile& f : s.shared) {
    if (f.owner == s.userId && f.name == name) {
      handle = std::max(handle, f.handle);
    }
  }
  return handle;
}

bool Visible(const Item& item) {
  const Service& s = State();
  return item.appId == s.app.appId && (item.visibility == 0 || item.owner == s.userId);
}

std::vector<PublishedFileId_t> Subscribed() {
  std::vector<PublishedFileId_t> ids;
  for (const Item& item : State().items) {
    if (Visible(item) && !State().unsubscribed.count(item.id)) {
      ids.push_back(item.id);
    }
  }
  return ids;
}

template <class R>
void PostSubscription(PublishedFileId_t id) {
  R record = Blank<R>();
  record.publishedFileId = id;
  record.appId = State().app.appId;
  PostCallback(record);
}

template <class R>
SteamAPICall_t PostIdResult(int32_t result, PublishedFileId_t id) {
  R record = Blank<R>();
  record.result = result;
  record.publishedFileId = id;
  return PostResult(record);
}

}  // namespace

SteamAPICall_t ISteamRemoteStorage::FileShare(const char* name) {
  if (!Ready()) {
    return 0;
  }
  Trace("FileShare", 0);
  Service& s = State();
  RemoteStorageFileShareResult_t record = Blank<RemoteStorageFileShareResult_t>();
  record.result = kSteamResultFileNotFound;
  if (name) {
    CopyField(record.fileName, sizeof record.fileName, name);
  }
  const int32_t size = FileExists(name) ? GetFileSize(name) : -1;
  if (size >= 0 && size <= kMaxSharedBytes) {
    std::vector<uint8_t> data(size_t(size) + 1);
    const std::string folder = s.workshopFolder + "ugc";
    SharedFile f{s.nextShared, s.userId, size, name};
    if (FileRead(name, data.data(), size + 1) != size || !OsCreateFolders(folder) ||
        !OsWriteWholeFile(ContentPath(f.handle).c_str(), data.data(), size)) {
      record.result = kSteamResultFail;
    } else {
      ++s.nextShared;
      s.shared.push_back(f);
      if (SaveShared()) {
        record.result = kSteamResultOK;
        record.file = f.handle;
      } else {
        s.shared.pop_back();
        record.result = kSteamResultFail;
      }
    }
  }
  return PostResult(record);
}

SteamAPICall_t ISteamRemoteStorage::PublishWorkshopFile(const char* file, const char* preview,
                                                        uint32_t appId, const char* title,
                                                        const char* description, int32_t visibility,
                                                        const char* const*, int, int32_t) {
  if (!Ready()) {
    return 0;
  }
  Trace("PublishWorkshopFile", 0);
  Service& s = State();
  Item item;
  item.file = file ? LatestShare(file) : 0;
  item.preview = preview && *preview ? LatestShare(preview) : 0;
  int32_t result = kSteamResultOK;
  if (appId != s.app.appId || visibility < 0 || visibility > 2) {
    result = kSteamResultInvalidParam;
  } else if (item.file == 0 || (preview && *preview && item.preview == 0)) {
    result = kSteamResultFileNotFound;
  } else if (s.items.size() >= kMaxItems) {
    result = kSteamResultLimitExceeded;
  }
  if (result == kSteamResultOK) {
    item.id = s.nextItem++;
    item.appId = appId;
    item.owner = s.userId;
    item.created = item.updated = Now();
    item.visibility = visibility;
    item.title = CutText(title, kSteamTitleBytes - 1);
    item.description = CutText(description, kSteamDescriptionBytes - 1);
    s.items.push_back(item);  // ids only grow: the list stays in id order
    if (!SaveShared()) {
      s.items.pop_back();
      result = kSteamResultFail;
    }
  }
  const SteamAPICall_t call = PostIdResult<RemoteStoragePublishFileResult_t>(
      result, result == kSteamResultOK ? item.id : 0);
  // Every item of the folder counts as subscribed, the new one included.
  if (result == kSteamResultOK) {
    PostSubscription<RemoteStoragePublishedFileSubscribed_t>(item.id);
  }
  return call;
}

PublishedFileUpdateHandle_t ISteamRemoteStorage::CreatePublishedFileUpdateRequest(
    PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Service& s = State();
  if (s.updates.size() >= kMaxPendingUpdates) {
    s.updates.erase(s.updates.begin());
  }
  const PublishedFileUpdateHandle_t handle = s.nextUpdate++;
  s.updates[handle].id = id;
  return handle;
}

bool ISteamRemoteStorage::UpdatePublishedFileFile(PublishedFileUpdateHandle_t update,
                                                  const char* file) {
  auto it = State().updates.find(update);
  if (it == State().updates.end() || !IsPlainName(file)) {
    return false;
  }
  it->second.file = file;
  it->second.fileSet = true;
  return true;
}

bool ISteamRemoteStorage::UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t update,
                                                         const char* preview) {
  auto it = State().updates.find(update);
  if (it == State().updates.end() || !preview || (*preview && !IsPlainName(preview))) {
    return false;
  }
  it->second.preview = preview;
  return true;
}

bool ISteamRemoteStorage::UpdatePublishedFileTitle(PublishedFileUpdateHandle_t update,
                                                   const char* title) {
  auto it = State().updates.find(update);
  if (it == State().updates.end() || !title) {
    return false;
  }
  it->second.title = CutText(title, kSteamTitleBytes - 1);
  it->second.titleSet = true;
  return true;
}

SteamAPICall_t ISteamRemoteStorage::CommitPublishedFileUpdate(PublishedFileUpdateHandle_t update) {
  if (!Ready()) {
    return 0;
  }
  Trace("CommitPublishedFileUpdate", update);
  Service& s = State();
  auto it = s.updates.find(update);
  if (it == s.updates.end()) {
    return PostIdResult<RemoteStorageUpdatePublishedFileResult_t>(kSteamResultInvalidParam, 0);
  }
  const PendingUpdate pending = it->second;
  s.updates.erase(it);
  Item* item = FindItem(pending.id);
  int32_t result = kSteamResultOK;
  UGCHandle_t file = 0, preview = 0;
  if (!item || item->appId != s.app.appId) {
    result = kSteamResultFileNotFound;
  } else if (item->owner != s.userId) {
    Warn("update of workshop item %llu refused: it belongs to another user",
         (unsigned long long)pending.id);
    result = kSteamResultAccessDenied;
  } else {
    if (pending.fileSet && (file = LatestShare(pending.file)) == 0) {
      result = kSteamResultFileNotFound;
    }
    if (!pending.preview.empty() && (preview = LatestShare(pending.preview)) == 0) {
      result = kSteamResultFileNotFound;
    }
  }
  if (result == kSteamResultOK) {
    const Item before = *item;
    if (file) {
      item->file = file;
    }
    if (preview) {
      item->preview = preview;
    }
    if (pending.titleSet) {
      item->title = pending.title;
    }
    item->updated = Now();
    if (!SaveShared()) {
      *item = before;
      result = kSteamResultFail;
    }
  }
  return PostIdResult<RemoteStorageUpdatePublishedFileResult_t>(result, pending.id);
}

SteamAPICall_t ISteamRemoteStorage::EnumerateUserSubscribedFiles(uint32_t start) {
  if (!Ready()) {
    return 0;
  }
  Trace("EnumerateUserSubscribedFiles", start);
  const std::vector<PublishedFileId_t> ids = Subscribed();
  RemoteStorageEnumerateUserSubscribedFilesResult_t record =
      Blank<RemoteStorageEnumerateUserSubscribedFilesResult_t>();
  record.result = kSteamResultOK;
  record.totalResultCount = int32_t(ids.size());
  for (size_t i = start; i < ids.size() && record.resultsReturned < kSteamPageIds; ++i) {
    record.publishedFileIds[record.resultsReturned] = ids[i];
    record.timeSubscribed[record.resultsReturned] = FindItem(ids[i])->created;
    ++record.resultsReturned;
  }
  return PostResult(record);
}

SteamAPICall_t ISteamRemoteStorage::GetPublishedFileDetails(PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Trace("GetPublishedFileDetails", id);
  Service& s = State();
  auto record = std::make_unique<RemoteStorageGetPublishedFileDetailsResult_t>(
      Blank<RemoteStorageGetPublishedFileDetailsResult_t>());
  record->publishedFileId = id;
  const Item* item = FindItem(id);
  if (!item || item->appId != s.app.appId) {
    record->result = kSteamResultFileNotFound;
  } else if (!Visible(*item)) {
    record->result = kSteamResultAccessDenied;
  } else {
    record->result = kSteamResultOK;
    record->creatorAppId = record->consumerAppId = item->appId;
    CopyField(record->title, sizeof record->title, item->title);
    CopyField(record->description, sizeof record->description, item->description);
    record->file = item->file;
    record->previewFile = item->preview;
    record->steamIdOwner = item->owner;
    record->timeCreated = item->created;
    record->timeUpdated = item->updated;
    record->visibility = item->visibility;
    if (const SharedFile* f = FindShared(item->file)) {
      CopyField(record->fileName, sizeof record->fileName, f->name);
      record->fileSize = f->size;
    }
    if (const SharedFile* p = FindShared(item->preview)) {
      record->previewFileSize = p->size;
    }
  }
  return PostResult(*record);
}

SteamAPICall_t ISteamRemoteStorage::SubscribePublishedFile(PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Trace("SubscribePublishedFile", id);
  const Item* item = FindItem(id);
  if (!item || !Visible(*item)) {
    return PostIdResult<RemoteStorageSubscribePublishedFileResult_t>(kSteamResultFileNotFound, id);
  }
  if (State().unsubscribed.erase(id)) {
    SaveUserMarks();
    PostSubscription<RemoteStoragePublishedFileSubscribed_t>(id);
  }
  return PostIdResult<RemoteStorageSubscribePublishedFileResult_t>(kSteamResultOK, id);
}

SteamAPICall_t ISteamRemoteStorage::UnsubscribePublishedFile(PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Trace("UnsubscribePublishedFile", id);
  const Item* item = FindItem(id);
  if (!item || !Visible(*item)) {
    return PostIdResult<RemoteStorageUnsubscribePublishedFileResult_t>(kSteamResultFileNotFound,
                                                                       id);
  }
  if (State().unsubscribed.insert(id).second) {
    SaveUserMarks();
    PostSubscription<RemoteStoragePublishedFileUnsubscribed_t>(id);
  }
  return PostIdResult<RemoteStorageUnsubscribePublishedFileResult_t>(kSteamResultOK, id);
}

SteamAPICall_t ISteamRemoteStorage::UGCDownload(UGCHandle_t file, uint32_t) {
  if (!Ready()) {
    return 0;
  }
  Trace("UGCDownload", file);
  Service& s = State();
  RemoteStorageDownloadUGCResult_t record = Blank<RemoteStorageDownloadUGCResult_t>();
  record.file = file;
  record.appId = s.app.appId;
  record.result = kSteamResultFileNotFound;
  struct stat st;
  if (const SharedFile* f = FindShared(file)) {
    if (::stat(ContentPath(file).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == f->size) {
      record.result = kSteamResultOK;
      record.sizeInBytes = f->size;
      record.steamIdOwner = f->owner;
      CopyField(record.fileName, sizeof record.fileName, f->name);
      s.downloaded.insert(file);
    } else {
      LogError("shared file %s is missing or not of its recorded size", ContentPath(file).c_str());
    }
  }
  return PostResult(record);
}

int32_t ISteamRemoteStorage::UGCRead(UGCHandle_t file, void* data, int32_t size, uint32_t offset) {
  if (!Ready() || !State().downloaded.count(file) || !data || size <= 0) {
    return 0;
  }
  const int fd = ::open(ContentPath(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  int32_t got = 0;
  if (::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset)) {
    bool failed = false;
    got = int32_t(OsReadFully(fd, data, size_t(size), &failed));
    if (failed) {
      got = 0;
    }
  }
  ::close(fd);
  return got;
}

SteamAPICall_t ISteamRemoteStorage::GetPublishedItemVoteDetails(PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Trace("GetPublishedItemVoteDetails", id);
  RemoteStorageGetPublishedItemVoteDetailsResult_t record =
      Blank<RemoteStorageGetPublishedItemVoteDetailsResult_t>();
  record.publishedFileId = id;
  record.result = kSteamResultFileNotFound;
  if (const Item* item = FindItem(id); item && Visible(*item)) {
    record.result = kSteamResultOK;
    record.votesFor = item->votesFor;
    record.votesAgainst = item->votesAgainst;
    record.reports = item->reports;
    const int64_t votes = int64_t(item->votesFor) + item->votesAgainst;
    record.score = votes ? float(double(item->votesFor) / double(votes)) : 0.0f;
  }
  return PostResult(record);
}

SteamAPICall_t ISteamRemoteStorage::GetUserPublishedItemVoteDetails(PublishedFileId_t id) {
  if (!Ready()) {
    return 0;
  }
  Trace("GetUserPublishedItemVoteDetails", id);
  RemoteStorageUserVoteDetails_t record = Blank<RemoteStorageUserVoteDetails_t>();
  record.publishedFileId = id;
  record.result = FindItem(id) ? kSteamResultOK : kSteamResultFileNotFound;
  auto it = State().votes.find(id);
  record.vote = it != State().votes.end() ? it->second : kWorkshopVoteUnvoted;
  return PostResult(record);
}

SteamAPICall_t ISteamRemoteStorage::UpdateUserPublishedItemVote(PublishedFileId_t id,
                                                                bool voteFor) {
  if (!Ready()) {
    return 0;
  }
  Trace("UpdateUserPublishedItemVote", id);
  Service& s = State();
  Item* item = FindItem(id);
  if (!item || !Visible(*item)) {
    return PostIdResult<RemoteStorageUpdateUserPublishedItemVoteResult_t>(kSteamResultFileNotFound,
                                                                          id);
  }
  const int32_t vote = voteFor ? kWorkshopVoteFor : kWorkshopVoteAgainst;
  auto previous = s.votes.find(id);
  if (previous == s.votes.end() || previous->second != vote) {
    if (previous != s.votes.end()) {
      --(previous->second == kWorkshopVoteFor ? item->votesFor : item->votesAgainst);
    }
    ++(voteFor ? item->votesFor : item->votesAgainst);
    s.votes[id] = vote;
    SaveShared();
    SaveUserMarks();
  }
  return PostIdResult<RemoteStorageUpdateUserPublishedItemVoteResult_t>(kSteamResultOK, id);
}

SteamAPICall_t ISteamRemoteStorage::SetUserPublishedFileAction(PublishedFileId_t id,
                                                               EWorkshopFileAction action) {
  if (!Ready()) {
    return 0;
  }
  Trace("SetUserPublishedFileAction", id);
  RemoteStorageSetUserPublishedFileActionResult_t record =
      Blank<RemoteStorageSetUserPublishedFileActionResult_t>();
  record.publishedFileId = id;
  record.action = action;
  record.result = kSteamResultOK;
  if (action != kWorkshopActionPlayed && action != kWorkshopActionCompleted) {
    record.result = kSteamResultInvalidParam;
  } else if (!FindItem(id)) {
    record.result = kSteamResultFileNotFound;
  } else {
    State().actions[{id, action}] = Now();
    if (!SaveUserMarks()) {
      record.result = kSteamResultFail;
    }
  }
  return PostResult(record);
}

SteamAPICall_t ISteamRemoteStorage::EnumeratePublishedFilesByUserAction(EWorkshopFileAction action,
                                                                        uint32_t start) {
  if (!Ready()) {
    return 0;
  }
  Trace("EnumeratePublishedFilesByUserAction", uint64_t(action));
  RemoteStorageEnumeratePublishedFilesByUserActionResult_t record =
      Blank<RemoteStorageEnumeratePublishedFilesByUserActionResult_t>();
  record.action = action;
  record.result = kSteamResultOK;
  std::vector<std::pair<PublishedFileId_t, uint32_t>> marked;
  for (const auto& [key, time] : State().actions) {
    if (key.second == action) {
      marked.emplace_back(key.first, time);
    }
  }
  record.totalResultCount = int32_t(marked.size());
  for (size_t i = start; i < marked.size() && record.resultsReturned < kSteamPageIds; ++i) {
    record.publishedFileIds[record.resultsReturned] = marked[i].first;
    record.timeUpdated[record.resultsReturned] = marked[i].second;
    ++record.resultsReturned;
  }
  return PostResult(record);
}

static_assert(sizeof(RemoteStorageGetPublishedItemVoteDetailsResult_t) == 32);
static_assert(sizeof(RemoteStorageEnumeratePublishedFilesByUserActionResult_t) == 616);
