#include "platform/os/OsSingleInstance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OsShellFolders.h"

namespace {

int g_lockFd = -1;
volatile sig_atomic_t g_activationRequested = 0;
bool g_handlerInstalled = false;

bool IsPlainName(const char* name) {
  if (name == nullptr || name[0] == 0 || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0) {
    return false;
  }
  for (const char* c = name; *c; ++c) {
    if (*c == '/' || *c == '\\') {
      return false;
    }
  }
  return true;
}

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return runtime;
  }
  const std::string config = OsGetConfigFolder();
  return config.empty() ? std::string() : config + "/Tesmaro/Korvanta";
}

void OnActivationSignal(int) { g_activationRequested = 1; }

void InstallHandler() {
  if (g_handlerInstalled) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = &OnActivationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGUSR1, &action, nullptr) == 0) {
    g_handlerInstalled = true;
  }
}

std::string ExecutableOf(const char* procLink) {
  char buffer[4096];
  const ssize_t n = readlink(procLink, buffer, sizeof buffer - 1);
  if (n <= 0) {
    return std::string();
  }
  return std::string(buffer, size_t(n));
}

}  // namespace

std::string OsSingleInstanceLockPath(const char* name) {
  if (!IsPlainName(name)) {
    return std::string();
  }
  const std::string folder = LockFolder();
  if (folder.empty()) {
    return std::string();
  }
  return folder + "/" + name + ".lock";
}

OsInstanceState OsAcquireSingleInstance(const char* name) {
  const std::string path = OsSingleInstanceLockPath(name);
  if (path.empty()) {
    return OsInstanceState::NoLock;
  }
  OsCreateFolders(path.substr(0, path.rfind('/')));
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return OsInstanceState::NoLock;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? OsInstanceState::Running : OsInstanceState::NoLock;
  }
  if (g_lockFd >= 0) {
    close(g_lockFd);
  }
  g_lockFd = fd;
  InstallHandler();
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", long(getpid()));
  if (ftruncate(fd, 0) == 0) {
    const ssize_t ignored = pwrite(fd, text, size_t(length), 0);
    (void)ignored;
  }
  return OsInstanceState::First;
}

void OsReleaseSingleInstance() {
  if (g_lockFd < 0) {
    return;
  }
  if (ftruncate(g_lockFd, 0) != 0) {
    // The lock goes with the descriptor either way.
  }
  close(g_lockFd);
  g_lockFd = -1;
}

bool OsNotifyRunningInstance(const char* name) {
  const std::string path = OsSingleInstanceLockPath(name);
  if (path.empty()) {
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char text[32];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  close(fd);
  if (n <= 0) {
    return false;
  }
  text[n] = 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 1) {
    return false;
  }
  // Only a process running this same program is signalled: the id may be stale.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%ld/exe", pid);
  const std::string theirs = ExecutableOf(link);
  if (theirs.empty() || theirs != ExecutableOf("/proc/self/exe")) {
    return false;
  }
  return kill(pid_t(pid), SIGUSR1) == 0;
}

bool OsTakeActivationRequest() {
  if (g_activationRequested == 0) {
    return false;
  }
  g_activationRequested = 0;
  return true;
}
