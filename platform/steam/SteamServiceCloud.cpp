// Cloud files of the signed-in user, in <user folder>cloud/.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/OsFiles.h"
#include "platform/os/OsShellFolders.h"
#include "platform/steam/SteamRowFile.h"
#include "platform/steam/SteamServiceState.h"

using namespace steamsvc;

namespace {

constexpr int32_t kMaxCloudFileBytes = 100 << 20;

std::string CloudFolder() { return State().userFolder + "cloud/"; }
std::string SwitchPath() { return State().userFolder + "cloud.txt"; }

// The path of a cloud file; empty for a name that is not a plain base name.
std::string CloudPath(const char* name) {
  if (!State().running) {
    return {};
  }
  if (!IsPlainName(name)) {
    Warn("cloud file name \"%s\" refused: not a plain file name", name ? name : "");
    return {};
  }
  return CloudFolder() + name;
}

// Size of a regular file, -1 when there is none.
long long FileBytes(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return -1;
  }
  return st.st_size;
}

void ListCloud() {
  std::vector<std::string>& listing = State().cloudListing;
  listing.clear();
  DIR* dir = ::opendir(CloudFolder().c_str());
  if (!dir) {
    return;
  }
  while (struct dirent* e = ::readdir(dir)) {
    if (IsPlainName(e->d_name) && FileBytes(CloudFolder() + e->d_name) >= 0) {
      listing.push_back(e->d_name);
    }
  }
  ::closedir(dir);
  std::sort(listing.begin(), listing.end());
}

}  // namespace

namespace steamsvc {

void LoadCloudSwitch() {
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(SwitchPath(), rows, lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].size() == 2 && rows[i][0] == "app" && (rows[i][1] == "0" || rows[i][1] == "1")) {
      State().cloudForApp = rows[i][1] == "1";
    } else {
      LogBadRow(SwitchPath(), lines[i], "not the cloud switch");
    }
  }
}

}  // namespace steamsvc

bool ISteamRemoteStorage::IsCloudEnabledForAccount() {
  return State().running && State().cloudForAccount;
}

bool ISteamRemoteStorage::IsCloudEnabledForApp() { return State().running && State().cloudForApp; }

void ISteamRemoteStorage::SetCloudEnabledForApp(bool enabled) {
  if (!State().running) {
    return;
  }
  State().cloudForApp = enabled;
  WriteRows(SwitchPath(), {{"app", enabled ? "1" : "0"}});
}

bool ISteamRemoteStorage::FileExists(const char* name) { return FileBytes(CloudPath(name)) >= 0; }

int32_t ISteamRemoteStorage::GetFileSize(const char* name) {
  const long long n = FileBytes(CloudPath(name));
  return n < 0 ? 0 : int32_t(std::min<long long>(n, kMaxCloudFileBytes));
}

int32_t ISteamRemoteStorage::FileRead(const char* name, void* data, int32_t size) {
  const std::string path = CloudPath(name);
  if (path.empty() || !data || size <= 0) {
    return 0;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  bool failed = false;
  const size_t got = OsReadFully(fd, data, size_t(size), &failed);
  ::close(fd);
  return failed ? 0 : int32_t(got);
}

bool ISteamRemoteStorage::FileWrite(const char* name, const void* data, int32_t size) {
  const std::string path = CloudPath(name);
  if (path.empty() || size < 0 || size > kMaxCloudFileBytes || (size > 0 && !data)) {
    return false;
  }
  if (!OsCreateFolders(CloudFolder().substr(0, CloudFolder().size() - 1))) {
    return false;
  }
  if (OsWriteWholeFile(path.c_str(), data, size)) {
    return true;
  }
  LogError("cloud file %s cannot be written", path.c_str());
  return false;
}

bool ISteamRemoteStorage::FileDelete(const char* name) {
  const std::string path = CloudPath(name);
  return FileBytes(path) >= 0 && ::unlink(path.c_str()) == 0;
}

int32_t ISteamRemoteStorage::GetFileCount() {
  if (!State().running) {
    return 0;
  }
  ListCloud();
  return int32_t(State().cloudListing.size());
}

const char* ISteamRemoteStorage::GetFileNameAndSize(int index, int32_t* size) {
  if (size) {
    *size = 0;
  }
  if (!State().running) {
    return nullptr;
  }
  ListCloud();
  const auto& listing = State().cloudListing;
  if (index < 0 || size_t(index) >= listing.size()) {
    return nullptr;
  }
  if (size) {
    *size = GetFileSize(listing[size_t(index)].c_str());
  }
  return listing[size_t(index)].c_str();
}
