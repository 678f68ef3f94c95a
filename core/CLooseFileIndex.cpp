/*
 * Answers whether a loose file may exist from a set of folded relative names, which inotify events
 * keep in step with one folder tree. A lookup goes through Ensure, which takes the queued events
 * or rebuilds the set; KeyOf then turns the path into a key that is searched for in m_files. A
 * change that cannot be followed sets m_stale and leads to a rebuild, while a subfolder that
 * cannot be followed goes into m_opaque. Where the set has no answer, MayExist returns true and
 * leaves the question to its caller.
 */
#include "core/CLooseFileIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/PFileIo.h"

namespace {

// Lookups answered by the file system after a failed build before it is tried again.
constexpr unsigned kRetryLookups = 64;
// A data folder beyond these is left to the file system until another folder is set.
constexpr size_t kMaxFolders = 4096;
constexpr size_t kMaxFiles = 262144;

// Only changes of names matter here, so writes to a file's content are not asked for. IN_ONLYDIR
// makes the watch fail on anything that is not a folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void AppendFolded(std::string& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out.push_back(FoldAscii(s[i]));
  }
}

std::string Joined(const std::string& dir, const char* name) {
  std::string out = dir;
  if (!out.empty()) {
    out.push_back('/');
  }
  out += name;
  return out;
}

// The length of root when path lies below it, else 0.
size_t BelowRoot(const char* path, const std::string& root) {
  // The separator test keeps "/data2/x" from counting as below "/data". A path shorter than root
  // already differs in strncmp, so path[root.size()] is read only within the text or at its
  // terminator.
  return std::strncmp(path, root.data(), root.size()) == 0 && IsSeparator(path[root.size()])
             ? root.size()
             : 0;
}

std::string JoinedFolded(const std::string& dir, const char* name) {
  std::string out = dir;
  if (!out.empty()) {
    out.push_back('/');
  }
  AppendFolded(out, name, std::strlen(name));
  return out;
}

}  // namespace

CLooseFileIndex::CLooseFileIndex() = default;

CLooseFileIndex::~CLooseFileIndex() { Close(); }

// The folder texts, m_retry and m_tooLarge are kept, so Build can start with Close and still know
// what to index.
void CLooseFileIndex::Close() {
  m_ready.Close();  // before the descriptor it polls
  if (m_fd >= 0) {
    ::close(m_fd);
  }
  m_fd = -1;
  m_files.clear();
  m_folders.clear();
  m_opaque.clear();
  m_watches.clear();
  m_stale = true;
}

bool CLooseFileIndex::Ensure(const char* folder) {
  if (m_folder != folder) {
    Close();
    m_folder = folder;
    m_root = m_folder;
    while (!m_root.empty() && IsSeparator(m_root.back())) {
      m_root.pop_back();
    }
    // With working folder "/srv/app" and folder "Data/", m_root becomes "Data" and m_path
    // "/srv/app/Data".
    m_path = m_root;
    char cwd[PATH_MAX];
    if (!m_root.empty() && m_root[0] != '/' && ::getcwd(cwd, sizeof cwd) != nullptr) {
      m_path = cwd;
      if (m_path.back() != '/') {
        m_path.push_back('/');
      }
      m_path += m_root;
    }
    m_retry = 0;
    m_tooLarge = false;
  }
  if (m_root.empty() || m_tooLarge) {
    return false;  // "", the file system's root or a folder too large: not indexed
  }
  if (!m_stale && m_ready.MayHaveInput()) {
    Drain();
    m_ready.Arm();
  }
  if (m_stale) {
    // After a failed build the next 64 lookups return false here and the one after them builds
    // again, so a missing folder is not probed on each lookup.
    if (m_retry > 0) {
      --m_retry;
      return false;
    }
    if (!Build()) {
      m_retry = kRetryLookups;
      return false;
    }
  }
  // The Drain that ends Build may have set m_stale again. This lookup then goes unanswered and the
  // next one rebuilds at once, as m_retry is 0.
  return !m_stale;
}

bool CLooseFileIndex::IsWatching(const char* folder) { return folder != nullptr && Ensure(folder); }

bool CLooseFileIndex::Build() {
  Close();
  m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) {
    return false;
  }
  // Cleared before the listing so that the closing Drain can set it again.
  m_stale = false;
  if (!AddFolder("", "")) {
    Close();
    return false;
  }
  if (m_watches.size() > kMaxFolders || m_files.size() > kMaxFiles) {
    Close();
    m_tooLarge = true;
    return false;
  }
  Drain();  // what changed while the folders were listed
  m_ready.Watch(m_fd);
  m_ready.Arm();
  return true;
}

bool CLooseFileIndex::AddFolder(const std::string& real, const std::string& folded) {
  const bool top = real.empty();
  const std::string path = top ? m_path : m_path + "/" + real;
  // The watch comes before the listing, so nothing made in between is missed.
  const int wd =
      ::inotify_add_watch(m_fd, path.c_str(), kFolderEvents | (top ? 0u : IN_DONT_FOLLOW));
  if (wd < 0 || m_watches.count(wd) != 0 || !m_folders.insert(folded).second) {
    // Not watchable, reached twice, or a second spelling of a folder: left to the file system.
    if (top) {
      return false;
    }
    // inotify returns the same descriptor for a folder already watched. With "Maps" and "maps"
    // side by side, both share the key "maps", so marking it opaque covers the files of both.
    m_opaque.insert(folded);
    return true;
  }
  m_watches[wd] = Folder{real, folded};
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    if (top) {
      return false;
    }
    m_opaque.insert(folded);
    return true;
  }
  // Subfolders are visited after closedir, so the recursion holds one directory open at a time,
  // however deep the tree is.
  std::vector<std::string> folders;
  while (const dirent* d = ::readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      continue;
    }
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st;
      // Flags of 0 follow the link, so S_ISDIR tells a link to a folder from a link to a file. The
      // latter is listed as a file.
      if (::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        if (type == DT_LNK) {
          m_opaque.insert(JoinedFolded(folded, name));  // a linked folder is not followed
          continue;
        }
        type = DT_DIR;
      }
    }
    if (type == DT_DIR) {
      folders.push_back(name);
    } else {
      m_files.insert(JoinedFolded(folded, name));
    }
  }
  ::closedir(dir);
  for (const std::string& name : folders) {
    if (m_watches.size() > kMaxFolders) {
      break;  // the build gives up
    }
    AddFolder(Joined(real, name.c_str()), JoinedFolded(folded, name.c_str()));
  }
  return true;
}

void CLooseFileIndex::Drain() {
  alignas(inotify_event) char buffer[4096];
  while (m_fd >= 0) {
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      // An overflow event belongs to no watch, so it must be tested before the search by wd, which
      // would drop it.
      if (e->mask & IN_Q_OVERFLOW) {
        m_stale = true;
        continue;
      }
      const auto it = m_watches.find(e->wd);
      if (it == m_watches.end()) {
        continue;
      }
      // Folders that appear, go or move are followed by a rebuild.
      if ((e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_ISDIR)) ||
          e->len == 0) {
        m_stale = true;
        continue;
      }
      const Folder& folder = it->second;
      const std::string key = JoinedFolded(folder.folded, e->name);
      if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
        // A link made to a folder reads as a file event: the rebuild leaves it out.
        struct stat st;
        const std::string path = m_path + "/" + Joined(folder.real, e->name);
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          m_stale = true;
          continue;
        }
        m_files.insert(key);
      } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
        // The key cannot simply be erased: with "Sky.png" and "sky.png" in one folder, removing
        // one leaves the other under the same key.
        Recheck(folder.real, key, e->name);
      }
    }
  }
}

void CLooseFileIndex::Recheck(const std::string& real, const std::string& key, const char* name) {
  const std::string path = real.empty() ? m_path : m_path + "/" + real;
  std::string wanted;
  AppendFolded(wanted, name, std::strlen(name));
  bool remains = false;
  if (DIR* dir = ::opendir(path.c_str())) {
    std::string folded;
    while (const dirent* d = ::readdir(dir)) {
      folded.clear();
      AppendFolded(folded, d->d_name, std::strlen(d->d_name));
      if (folded == wanted) {
        remains = true;
        break;
      }
    }
    ::closedir(dir);
  }
  if (!remains) {
    m_files.erase(key);
  }
}

// With m_root "Data", the path "Data//Maps\Town.map" gives the key "maps/town.map". Runs of
// separators count as one, and a path that names only the folder itself gives false.
bool CLooseFileIndex::KeyOf(const char* path, std::string& key) const {
  size_t root = BelowRoot(path, m_root);
  if (root == 0 && m_path != m_root) {
    root = BelowRoot(path, m_path);
  }
  if (root == 0) {
    return false;
  }
  key.clear();
  const char* p = path + root;
  while (*p != '\0') {
    while (IsSeparator(*p)) {
      ++p;
    }
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) {
      ++p;
    }
    const size_t n = size_t(p - start);
    if (n == 0) {
      break;
    }
    if ((n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) {
      return false;
    }
    if (!key.empty()) {
      key.push_back('/');
    }
    AppendFolded(key, start, n);
  }
  return !key.empty();
}

bool CLooseFileIndex::BelowOpaque(std::string_view key) const {
  if (m_opaque.empty()) {
    return false;
  }
  // Tests each parent of the key, not the key itself: "a/b/c.txt" looks up "a" and then "a/b".
  for (size_t i = key.find('/'); i != std::string_view::npos; i = key.find('/', i + 1)) {
    if (m_opaque.find(key.substr(0, i)) != m_opaque.end()) {
      return true;
    }
  }
  return false;
}

bool CLooseFileIndex::MayExist(const char* folder, const char* path) {
  // The order matters: Ensure sets the roots that KeyOf compares with, and KeyOf fills m_key for
  // BelowOpaque.
  if (folder == nullptr || path == nullptr || !Ensure(folder) || !KeyOf(path, m_key) ||
      BelowOpaque(m_key)) {
    return true;
  }
  return m_files.find(std::string_view(m_key)) != m_files.end();
}

void CLooseFileIndex::NoteWritten(const char* folder, const char* path) {
  // Nothing needs noting while the index is stale or closed, because the next build lists the
  // folder anyway.
  if (folder == nullptr || path == nullptr || m_folder != folder || m_fd < 0 || m_stale) {
    return;
  }
  std::string key;
  if (KeyOf(path, key)) {
    m_files.insert(key);
  }
}
