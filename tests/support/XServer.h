#pragma once
// An X server of a test's own and the programs it runs against it (xdotool), for the tests that
// drive the game's real window as a player does.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace testenv {

// A program on the PATH, or empty.
inline std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string file = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(file.c_str(), X_OK) == 0) {
      return file;
    }
    start = end + 1;
  }
  return "";
}

// Runs a program to its end with the test's environment; true when it exits with 0.
inline bool RunProgram(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An X server of the run's own (Xvfb on the first free display, which it reports through a
// pipe once it takes connections), for the runs that click through xdotool; ended with the
// object.
class XServer {
 public:
  // Empty when it runs; else why not.
  std::string Start() {
    if (OnPath("Xvfb").empty() || OnPath("xdotool").empty()) {
      return "Xvfb and xdotool are not installed (tools/packages.txt lists them)";
    }
    int fds[2];
    if (pipe(fds) != 0) {
      return "no pipe";
    }
    const std::string fd = std::to_string(fds[1]);
    const std::vector<std::string> words{"Xvfb", "-displayfd", fd,          "-screen",
                                         "0",    "640x480x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    if (spawned != 0 || number.empty()) {
      return "Xvfb did not start";
    }
    display_ = ":" + number;
    return "";
  }
  const std::string& Display() const { return display_; }
  pid_t Pid() const { return pid_; }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testenv
