/*
 * Starts detached programs, opens web addresses and finds the running executable. OsStartProgram
 * forks twice and learns the outcome from a close-on-exec pipe: end of file means that exec
 * succeeded, an error number that a step failed. OsOpenWebAddress checks the address, then calls
 * the installed starter or OsStartProgram.
 */
#include "platform/os/OsProcess.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

OsProgramStarter g_starter = nullptr;

void ReportErrno(int fd) {
  int error = errno;
  ssize_t ignored = write(fd, &error, sizeof error);
  (void)ignored;
}

}  // namespace

bool OsStartProgram(const char* const* argv) {
  if (!argv || !argv[0] || !argv[0][0]) {
    return false;
  }
  // The grandchild reports a failed exec through the pipe; a successful exec closes it.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    // The middle process exits at once, so the grandchild is orphaned and this process has only
    // the short-lived child to wait for.
    const pid_t grandchild = fork();
    if (grandchild < 0) {
      ReportErrno(fds[1]);
      _exit(1);
    }
    if (grandchild == 0) {
      setsid();
      const int null = open("/dev/null", O_RDONLY);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        // If stdin was closed, open may return descriptor 0 itself, which has to stay open.
        if (null != STDIN_FILENO) {
          close(null);
        }
      }
      execvp(argv[0], const_cast<char* const*>(argv));
      ReportErrno(fds[1]);
      _exit(127);
    }
    _exit(0);
  }
  // While the parent held its own write end, the read below would never see end of file.
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  int error = 0;
  ssize_t n;
  do {
    n = read(fds[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OsIsWebAddress(const char* address) {
  if (!address) {
    return false;
  }
  const char* rest = nullptr;
  if (strncasecmp(address, "http://", 7) == 0) {
    rest = address + 7;
  } else if (strncasecmp(address, "https://", 8) == 0) {
    rest = address + 8;
  }
  if (!rest || !*rest) {
    return false;
  }
  // Unsigned bytes let UTF-8 through: as signed char, values from 0x80 up would be negative and
  // fail the blank test.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p) {
    if (*p <= ' ' || *p == 0x7F) {
      return false;
    }
  }
  return true;
}

bool OsOpenWebAddress(const char* address) {
  if (!OsIsWebAddress(address)) {
    return false;
  }
  const char* argv[] = {"xdg-open", address, nullptr};
  return (g_starter ? g_starter : OsStartProgram)(argv);
}

void OsSetProgramStarter(OsProgramStarter starter) { g_starter = starter; }

std::string OsGetExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) {
    return std::string();
  }
  // readlink adds no terminating zero, so the length comes from n.
  return std::string(buffer, size_t(n));
}

std::string OsGetExecutableFolder() {
  const std::string path = OsGetExecutablePath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  // "/opt/game/bin" gives "/opt/game"; for "/game" the root slash itself is kept.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
