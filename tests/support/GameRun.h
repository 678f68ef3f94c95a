#pragma once
// How a test starts the game, so that every game run fits CI's budget on a busy two-core
// machine: a small window and render targets, a small shadow map, llvmpipe's rasteriser threads
// and the game's worker pools bounded (the game sizes its physics and particle workers by the
// processors it may run on), the compiled shaders kept for the program's later runs, and, with
// the automated run's turn bound, a fixed step per turn. A test that needs a full-size frame asks
// for one through the window size.
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/PLogOutput.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace gamerun {

// The whole of the game's log file as it stands.
inline std::string ReadLog() {
  std::ifstream file(GetLogFilePath().c_str(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kShadowSize = 256;
// Processors a game run may use, and llvmpipe's rasteriser threads.
constexpr int kProcessors = 2;
constexpr const char* kRasterThreads = "2";

// The registry file's text: a window of width x height, no anti-aliasing.
inline std::string RegistryText(int width = kWidth, int height = kHeight) {
  return "[HKEY_CURRENT_USER]\nAppCfg.bFullScreen=dword:0\nAppCfg.dwViewXSize=dword:" +
         std::to_string(width) + "\nAppCfg.dwViewYSize=dword:" + std::to_string(height) +
         "\nAppCfg.dwAASamples=dword:0\n";
}

// The game's options for render targets of width x height and the small shadow map.
inline std::vector<std::string> Options(int width = kWidth, int height = kHeight) {
  return {"-rx" + std::to_string(width), "-ry" + std::to_string(height),
          "-sx" + std::to_string(kShadowSize), "-sy" + std::to_string(kShadowSize)};
}

// The environment a game run adds to the test's own (the test adds its turn bound and its own
// home and configuration folders). The cache folder, with the game's and the driver's compiled
// shaders, is the test program's, shared by its runs: only the first compiles them (a third of
// a run's processor time under the sanitizers).
inline std::vector<std::pair<std::string, std::string>> Environment() {
  // Runs start in the city (the game itself starts in its front end); a run of the front end
  // sets its own start level.
  return {{"KORVANTA_START_LEVEL", "testCity"},
          {"SDL_VIDEODRIVER", "offscreen"},
          {"LP_NUM_THREADS", kRasterThreads},
          {"XDG_CACHE_HOME", testenv::TempDir() + "/game-run-cache"}};
}

// Keeps the calling thread, and the threads and processes it starts from now on, to
// kProcessors of the processors it may run on. The pick rotates with the process id, so that
// game runs in parallel test programs spread over the machine.
inline void BoundProcessors() {
  cpu_set_t own;
  if (sched_getaffinity(0, sizeof own, &own) != 0) {
    return;
  }
  std::vector<int> cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &own)) {
      cpus.push_back(i);
    }
  }
  if (int(cpus.size()) <= kProcessors) {
    return;
  }
  cpu_set_t bound;
  CPU_ZERO(&bound);
  const size_t start = size_t(getpid()) % cpus.size();
  for (size_t i = 0; i < size_t(kProcessors); ++i) {
    CPU_SET(cpus[(start + i) % cpus.size()], &bound);
  }
  sched_setaffinity(0, sizeof bound, &bound);
}

// The command line of a game started in the test's own process with Options(width, height).
class CommandLine {
 public:
  explicit CommandLine(int width = kWidth, int height = kHeight) : words_{"korvanta"} {
    for (std::string& option : Options(width, height)) {
      words_.push_back(std::move(option));
    }
    for (std::string& word : words_) {
      argv_.push_back(word.data());
    }
    argv_.push_back(nullptr);
  }
  int Count() const { return int(words_.size()); }
  char** Words() { return argv_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// The environment of a game run in the test's own process, for the object's life: the game's
// own home, configuration, runtime and temporary folders under dir, the light run's
// environment and the automated run's turn bound. The game runs on kProcessors processors from
// then on.
class InProcessRun {
 public:
  InProcessRun(const std::string& dir, const char* turnsVariable, int turns) {
    BoundProcessors();
    Set("HOME", dir + "/home");
    Set("XDG_CONFIG_HOME", dir + "/config");
    Set("XDG_RUNTIME_DIR", dir + "/run");
    Set("TMPDIR", dir);
    for (const auto& [name, value] : Environment()) {
      Set(name, value);
    }
    Set(turnsVariable, std::to_string(turns));
  }

 private:
  void Set(const std::string& name, const std::string& value) {
    vars_.push_back(std::make_unique<testenv::ScopedEnv>(name.c_str(), value.c_str()));
  }
  std::vector<std::unique_ptr<testenv::ScopedEnv>> vars_;
};

}  // namespace gamerun
