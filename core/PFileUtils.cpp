#include "core/PFileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/PString.h"

namespace {
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Copies path into out with '/' separators; false when it does not fit.
bool CopyWithSlashes(const char* path, char* out, size_t size, size_t* length) {
  size_t n = std::strlen(path);
  if (n + 1 > size) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  for (size_t i = 0; i < n; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  out[n] = '\0';
  *length = n;
  return true;
}

// Replaces out[start, end) by the spelling of the entry of its folder (out[0, start)) that
// equals it but for ASCII letter case; when several do, the smallest in byte order.
bool MatchInFolder(char* out, size_t start, size_t end) {
  const size_t length = end - start;
  if (length == 0 || length > NAME_MAX) return false;
  char wanted[NAME_MAX + 1];
  std::memcpy(wanted, out + start, length);
  wanted[length] = '\0';
  char best[NAME_MAX + 1] = {};
  bool found = false;

  const char saved = out[start];
  out[start] = '\0';
  DIR* dir = ::opendir(start == 0 ? "." : out);
  out[start] = saved;
  if (dir == nullptr) return false;
  while (const dirent* d = ::readdir(dir)) {
    if (std::strlen(d->d_name) != length || !EqualsNoCase(d->d_name, wanted, length)) continue;
    if (!found || std::strcmp(d->d_name, best) < 0) {
      std::memcpy(best, d->d_name, length + 1);
      found = true;
    }
  }
  ::closedir(dir);
  if (found) std::memcpy(out + start, best, length);
  return found;
}

// Walks the components of out (n characters, '/' separators), fixing the spelling of each
// one that does not exist as given. True when the whole path exists.
bool WalkNoCase(char* out, size_t n) {
  if (n == 0) return false;
  struct stat st;
  size_t start = 0;
  while (start < n) {
    while (start < n && out[start] == '/') ++start;
    if (start >= n) break;
    size_t end = start;
    while (end < n && out[end] != '/') ++end;
    const char saved = out[end];
    out[end] = '\0';
    bool exists = ::stat(out, &st) == 0 || MatchInFolder(out, start, end);
    out[end] = saved;
    if (!exists) return false;
    start = end;
  }
  return true;
}
}  // namespace

int ResolveLoosePath(const char* path, char* out, size_t size) {
  size_t n = 0;
  if (!CopyWithSlashes(path, out, size, &n)) return -1;
  if (n == 0) return 0;
  struct stat st;
  if (::stat(out, &st) == 0) return 1;
  return WalkNoCase(out, n) ? 1 : 0;
}

int OpenLooseFile(const char* path) {
  char buffer[PATH_MAX];
  size_t n = 0;
  if (!CopyWithSlashes(path, buffer, sizeof buffer, &n) || n == 0) return -1;
  int fd = ::open(buffer, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && WalkNoCase(buffer, n))
    fd = ::open(buffer, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteWholeFile(const char* name, const void* buffer, int size) {
  if (name == nullptr || size < 0 || (size > 0 && buffer == nullptr)) return false;
  char path[PATH_MAX];
  if (ResolveLoosePath(name, path, sizeof path) < 0 || path[0] == '\0') return false;
  char temp[PATH_MAX + 32];
  static unsigned counter = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    std::snprintf(temp, sizeof temp, "%s.tmp%d_%u", path, int(::getpid()), counter++);
    fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(buffer);
  size_t left = size_t(size);
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= size_t(n);
    }
  }
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp, path) != 0) ok = false;
  if (!ok) ::unlink(temp);
  return ok;
}

bool CreateDirectoryPath(const char* path) {
  if (path == nullptr) return false;
  char buffer[PATH_MAX];
  if (ResolveLoosePath(path, buffer, sizeof buffer) < 0) return false;
  char* last = std::strrchr(buffer, '/');
  if (last == nullptr) return true;  // a bare file name: no folder to make
  last[1] = '\0';
  bool result = true;
  struct stat st;
  for (char* p = buffer + 1; *p != '\0'; ++p) {
    if (*p != '/' || p[-1] == '/') continue;
    *p = '\0';
    if (::stat(buffer, &st) != 0) {
      result = ::mkdir(buffer, 0777) == 0 || errno == EEXIST;
      if (!result) return false;
    }
    *p = '/';
  }
  return result;
}

uint64_t FileTimeToUnixTime(uint64_t fileTime) { return (fileTime - kFileTimeOfUnixEpoch) / 10000000ull; }

uint64_t UnixTimeToFileTime(int64_t seconds, long nanoseconds) {
  return kFileTimeOfUnixEpoch + uint64_t(seconds) * 10000000ull + uint64_t(nanoseconds / 100);
}

void NormalisePath(PString& path, bool resolveParents) {
  char* text = path.GetData();
  const int length = path.GetLength();
  if (text == nullptr || length == 0) return;
  for (int i = 0; i < length; ++i)
    if (text[i] == '\\') text[i] = '/';
  if (!resolveParents) return;

  // Components are copied one by one; ".." takes back the one written before it.
  char* out = new (std::nothrow) char[size_t(length) + 1];
  if (out == nullptr) return;
  int w = 0;
  int r = 0;
  if (text[0] == '/') out[w++] = text[r++];
  const int root = w;
  while (r < length) {
    int e = r;
    while (e < length && text[e] != '/') ++e;
    const bool slash = e < length;
    if (e - r == 2 && text[r] == '.' && text[r + 1] == '.') {
      if (w > root) {  // drop the previous component and its separator
        --w;
        while (w > root && out[w - 1] != '/') --w;
      }
    } else if (e > r || slash) {
      std::memcpy(out + w, text + r, size_t(e - r));
      w += e - r;
      if (slash) out[w++] = '/';
    }
    r = slash ? e + 1 : e;
  }
  out[w] = '\0';
  path.Set(out);
  delete[] out;
}
