/*
 * Tells the first running instance from later ones by an flock on a "<name>.lock" file, and lets a
 * later one wake the first. OsAcquireSingleInstance takes the lock, installs a SIGUSR1 handler and
 * writes its process id into the file. OsNotifyRunningInstance reads that id and sends the signal;
 * the handler only sets a flag, which the first instance collects by polling
 * OsTakeActivationRequest.
 */
#include "platform/os/OsSingleInstance.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/OsShellFolders.h"

namespace {

// The descriptor that holds the lock, or -1. It must stay open, since closing it gives the lock
// up.
int g_lockFd = -1;
// Written inside a signal handler, hence the volatile sig_atomic_t.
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

std::string PreferredLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return runtime;
  }
  const std::string config = OsGetConfigFolder();
  return config.empty() ? std::string() : config + "/Tesmaro/Korvanta";
}

// "$TMPDIR/korvanta-<uid>" (or under /tmp): made private to this user; empty when the folder is
// not a directory of ours that only we can write.
std::string PrivateTempLockFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  folder += "/korvanta-" + std::to_string(long(getuid()));
  // The result is ignored because the folder may exist already; the checks below decide. lstat is
  // used so that a symbolic link fails the directory test.
  mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 0077) != 0) {
    return std::string();
  }
  return folder;
}

// Where the lock may be, in the order it is looked for: the preferred folder, then the private
// temporary folder for when the preferred one cannot be written (a read-only configuration).
std::vector<std::string> LockFolders() {
  std::vector<std::string> folders;
  std::string preferred = PreferredLockFolder();
  if (!preferred.empty()) {
    folders.push_back(preferred);
  }
  std::string fallback = PrivateTempLockFolder();
  if (!fallback.empty() && fallback != preferred) {
    folders.push_back(fallback);
  }
  return folders;
}

void OnActivationSignal(int) { g_activationRequested = 1; }

// A process forked from the holder (a message box's, a launcher's) does not share the lock: it
// goes with the holder even when such a process outlives it.
void ForgetLockInChild() {
  // Closing the child's copy leaves the parent's lock in force, as the parent's descriptor still
  // refers to the same open file.
  if (g_lockFd >= 0) {
    close(g_lockFd);
    g_lockFd = -1;
  }
}

void InstallHandler() {
  if (g_handlerInstalled) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = &OnActivationSignal;
  sigemptyset(&action.sa_mask);
  // System calls such as read resume after the signal instead of failing with EINTR.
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
  // readlink adds no terminating zero, so the length is passed on.
  return std::string(buffer, size_t(n));
}

}  // namespace

// Names the file in the preferred folder only; the lock actually taken may lie in the temporary
// folder.
std::string OsSingleInstanceLockPath(const char* name) {
  if (!IsPlainName(name)) {
    return std::string();
  }
  const std::string folder = PreferredLockFolder();
  if (folder.empty()) {
    return std::string();
  }
  return folder + "/" + name + ".lock";
}

OsInstanceState OsAcquireSingleInstance(const char* name) {
  if (!IsPlainName(name)) {
    return OsInstanceState::NoLock;
  }
  int fd = -1;
  std::string refused;
  for (const std::string& folder : LockFolders()) {
    OsCreateFolders(folder);
    const std::string path = folder + "/" + name + ".lock";
    // The file is not truncated on opening, as it may hold the id of a running instance. O_CLOEXEC
    // keeps programs started from here from holding the lock.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      static bool warned = false;
      if (!refused.empty() && !warned) {
        warned = true;
        std::fprintf(stderr, "%s; the instance lock is %s instead\n", refused.c_str(),
                     path.c_str());
      }
      break;
    }
    if (refused.empty()) {
      refused = "cannot write the instance lock " + path + ": " + std::strerror(errno);
    }
  }
  if (fd < 0) {
    return OsInstanceState::NoLock;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // EWOULDBLOCK means another open descriptor holds the lock; any other error says nothing about
    // a running instance.
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? OsInstanceState::Running : OsInstanceState::NoLock;
  }
  // Reached when a call locks a different file than before; the earlier lock is then given up. For
  // the same file the flock above would already have failed, even within one process.
  if (g_lockFd >= 0) {
    close(g_lockFd);
  }
  g_lockFd = fd;
  // The static initialiser registers the fork handler once, however often the lock is taken.
  static const bool forkHandled = pthread_atfork(nullptr, nullptr, &ForgetLockInChild) == 0;
  (void)forkHandled;
  // Must come before the id is written: SIGUSR1 without a handler ends the process.
  InstallHandler();
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", long(getpid()));
  // A failure here does not undo the lock; the id serves only OsNotifyRunningInstance.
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
  // The file stays but is emptied, so a later notification finds no id.
  if (ftruncate(g_lockFd, 0) != 0) {
    // The lock goes with the descriptor either way.
  }
  close(g_lockFd);
  g_lockFd = -1;
}

bool OsNotifyRunningInstance(const char* name) {
  if (!IsPlainName(name)) {
    return false;
  }
  int fd = -1;
  for (const std::string& folder : LockFolders()) {
    fd = open((folder + "/" + name + ".lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      break;
    }
  }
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
  // kill treats 0 and negative ids as process groups, and 1 is the init process.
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

// Several signals before a call merge into one request.
bool OsTakeActivationRequest() {
  if (g_activationRequested == 0) {
    return false;
  }
  g_activationRequested = 0;
  return true;
}
