/*
 * Finds the per-user folders from environment variables, asking an external tool for the documents
 * folder, and creates folder paths on disk. The lookups share AbsoluteEnv and fall back from the
 * specific variable to a folder under HOME or to /tmp. Nothing is cached, so each call sees the
 * current environment, and the documents lookup starts a process each time.
 */
#include "platform/os/OsShellFolders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// A relative or empty value counts as unset. Trailing slashes go, so "/home/u/" becomes "/home/u",
// but "/" alone stays.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') {
    return {};
  }
  std::string path = value;
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// Output of "xdg-user-dir DOCUMENTS" (first line), empty when it cannot be run.
std::string RunUserDirTool() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 survives the exec, while both original pipe ends close on it.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char tool[] = "xdg-user-dir";
  char kind[] = "DOCUMENTS";
  char* argv[] = {tool, kind, nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end before reading, or read would never see the end of the
  // output.
  close(pipeFds[1]);
  std::string out;
  if (rc == 0) {
    char buf[1024];
    for (;;) {
      ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      // Output beyond the limit is still read but dropped, so the tool cannot block on a full
      // pipe.
      if (out.size() < 4096) {
        out.append(buf, static_cast<size_t>(n));
      }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      out.clear();
    }
  }
  close(pipeFds[0]);
  size_t end = out.find_first_of("\r\n");
  if (end != std::string::npos) {
    out.resize(end);
  }
  return out;
}

}  // namespace

std::string OsGetConfigFolder() {
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!config.empty()) {
    return config;
  }
  std::string home = AbsoluteEnv("HOME");
  return home.empty() ? std::string() : home + "/.config";
}

std::string OsGetCacheFolder() {
  std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
  if (!cache.empty()) {
    return cache;
  }
  std::string home = AbsoluteEnv("HOME");
  return home.empty() ? std::string() : home + "/.cache";
}

std::string OsGetDocumentsFolder() {
  std::string home = AbsoluteEnv("HOME");
  std::string documents = RunUserDirTool();
  while (documents.size() > 1 && documents.back() == '/') {
    documents.pop_back();
  }
  // Both paths have lost their trailing slashes, so a plain comparison recognises the home folder.
  if (!documents.empty() && documents[0] == '/' && documents != home) {
    return documents;
  }
  return home.empty() ? std::string() : home + "/Documents";
}

std::string OsGetTempFolder() {
  std::string temp = AbsoluteEnv("TMPDIR");
  return temp.empty() ? std::string("/tmp") : temp;
}

bool OsCreateFolders(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  // Makes one level at a time: "/a/b" creates "/a" at the second slash and "/a/b" at pos == size.
  // Starting at 1 skips the root.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos < path.size() && path[pos] != '/') {
      continue;
    }
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  // EEXIST is also given for an existing plain file, so the final check decides; stat follows
  // links, so a link to a folder counts.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
