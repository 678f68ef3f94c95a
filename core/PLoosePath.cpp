#include "core/PLoosePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "core/PFileIo.h"

namespace {

std::string Folded(const char* s, size_t n) {
  std::string out(s, n);
  for (char& c : out) {
    c = FoldAscii(c);
  }
  return out;
}

// Copies path into out with '/' separators; false when it does not fit.
bool CopyWithSlashes(const char* path, char* out, size_t size, size_t* length) {
  size_t n = std::strlen(path);
  if (n + 1 > size) {
    if (size > 0) {
      out[0] = '\0';
    }
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    out[i] = path[i] == '\\' ? '/' : path[i];
  }
  out[n] = '\0';
  *length = n;
  return true;
}

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A folder's listing is trusted only when the folder was last changed well before it was
// read: a change within the same tick of the file-system clock would keep the time.
bool SettledBefore(const struct stat& folder, const timespec& now) {
  const int64_t changed = int64_t(folder.st_mtim.tv_sec) * 1000000000 + folder.st_mtim.tv_nsec;
  const int64_t read = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  const int64_t margin = folder.st_mtim.tv_nsec == 0 ? 2000000000 : 20000000;  // coarse clocks
  return read - changed > margin;
}

// Folders in which a lookup found no entry for its next component.
class CMissCache {
 public:
  struct Miss {
    std::string prefix;  // the request's spelling up to the component ("" for the current folder)
    std::string folder;  // the folder on disk
    struct stat status;  // when listed
    std::vector<std::string> names;  // folded entry names, sorted
    uint64_t lastUse;
  };

  // True when a remembered, unchanged folder has no entry for the component of path
  // that follows its prefix.
  bool KnownMissing(const char* path, size_t n) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_misses.size(); ++i) {
      Miss& m = m_misses[i];
      const size_t start = m.prefix.size();
      if (n <= start || std::memcmp(path, m.prefix.data(), start) != 0 || path[start] == '/') {
        continue;
      }
      size_t end = start;
      while (end < n && path[end] != '/') {
        ++end;
      }
      if (std::binary_search(m.names.begin(), m.names.end(), Folded(path + start, end - start))) {
        continue;
      }
      struct stat now;
      if (::stat(m.folder.c_str(), &now) == 0 && SameFolder(now, m.status)) {
        m.lastUse = ++m_clock;
        return true;
      }
      m_misses.erase(m_misses.begin() + long(i));
      --i;
    }
    return false;
  }

  void Remember(Miss miss) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (Miss& m : m_misses) {
      if (m.prefix == miss.prefix) {
        miss.lastUse = ++m_clock;
        m = std::move(miss);
        return;
      }
    }
    if (m_misses.size() >= kCapacity) {
      auto oldest =
          std::min_element(m_misses.begin(), m_misses.end(),
                           [](const Miss& a, const Miss& b) { return a.lastUse < b.lastUse; });
      m_misses.erase(oldest);
    }
    miss.lastUse = ++m_clock;
    m_misses.push_back(std::move(miss));
  }

 private:
  static constexpr size_t kCapacity = 32;
  std::mutex m_lock;
  std::vector<Miss> m_misses;
  uint64_t m_clock = 0;
};

CMissCache& Misses() {
  static CMissCache cache;
  return cache;
}

// Replaces out[start, end) by the spelling of the entry of its folder (out[0, start)) that
// equals it but for ASCII letter case. When none does and request is given, the folder is
// remembered as a miss for request's spelling.
bool MatchInFolder(char* out, size_t start, size_t end, const char* request) {
  const size_t length = end - start;
  if (length == 0 || length > NAME_MAX) {
    return false;
  }
  const std::string wanted = Folded(out + start, length);
  char best[NAME_MAX + 1] = {};
  bool found = false;

  const char saved = out[start];
  out[start] = '\0';
  const std::string folder = start == 0 ? "." : out;
  out[start] = saved;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return false;
  }
  CMissCache::Miss miss;
  // The status is taken before the listing, so a change while reading shows as stale.
  bool remember = request != nullptr && ::fstat(::dirfd(dir), &miss.status) == 0;
  while (const dirent* d = ::readdir(dir)) {
    const size_t n = std::strlen(d->d_name);
    if (remember) {
      miss.names.push_back(Folded(d->d_name, n));
    }
    if (n != length || Folded(d->d_name, n) != wanted) {
      continue;
    }
    if (!found || std::strcmp(d->d_name, best) < 0) {
      std::memcpy(best, d->d_name, length + 1);
      found = true;
    }
  }
  ::closedir(dir);
  if (found) {
    std::memcpy(out + start, best, length);
    return true;
  }
  timespec now;
  if (remember && ::clock_gettime(CLOCK_REALTIME, &now) == 0 && SettledBefore(miss.status, now)) {
    miss.prefix.assign(request, start);
    miss.folder = folder;
    std::sort(miss.names.begin(), miss.names.end());
    Misses().Remember(std::move(miss));
  }
  return false;
}

// Walks the components of out (n characters, '/' separators), fixing the spelling of each
// one that does not exist as given. True when the whole path exists. With request (the
// same path as asked), a folder lacking a component is remembered.
bool WalkNoCase(char* out, size_t n, const char* request) {
  if (n == 0) {
    return false;
  }
  struct stat st;
  size_t start = 0;
  while (start < n) {
    while (start < n && out[start] == '/') {
      ++start;
    }
    if (start >= n) {
      break;
    }
    size_t end = start;
    while (end < n && out[end] != '/') {
      ++end;
    }
    const char saved = out[end];
    out[end] = '\0';
    const bool exists = ::stat(out, &st) == 0 || MatchInFolder(out, start, end, request);
    out[end] = saved;
    if (!exists) {
      return false;
    }
    start = end;
  }
  return true;
}

}  // namespace

int ResolveLoosePath(const char* path, char* out, size_t size) {
  size_t n = 0;
  if (!CopyWithSlashes(path, out, size, &n)) {
    return -1;
  }
  if (n == 0) {
    return 0;
  }
  struct stat st;
  if (::stat(out, &st) == 0) {
    return 1;
  }
  return WalkNoCase(out, n, nullptr) ? 1 : 0;
}

int OpenExactLooseFileForRewrite(const char* path, char* out, size_t size) {
  size_t n = 0;
  if (!CopyWithSlashes(path, out, size, &n) || n == 0) {
    return -1;
  }
  // Without O_CREAT: a file missing under this spelling is left to the resolver, which may
  // find it spelt otherwise.
  return ::open(out, O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
}

int OpenLooseFile(const char* path, std::int64_t* size) {
  char request[PATH_MAX];
  size_t n = 0;
  if (!CopyWithSlashes(path, request, sizeof request, &n) || n == 0) {
    return -1;
  }
  if (Misses().KnownMissing(request, n)) {
    return -1;
  }
  int fd = ::open(request, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    char resolved[PATH_MAX];
    std::memcpy(resolved, request, n + 1);
    if (WalkNoCase(resolved, n, request)) {
      fd = ::open(resolved, O_RDONLY | O_CLOEXEC);
    }
  }
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (size != nullptr) {
    *size = std::int64_t(st.st_size);
  }
  return fd;
}
