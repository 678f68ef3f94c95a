#pragma once
// How a test starts the game, so that every game run fits CI's budget on a busy two-core
// machine: a small window and render targets, a small shadow map, llvmpipe's rasteriser threads
// and the game's worker pools bounded (the game sizes its physics and particle workers by the
// processors it may run on), the compiled shaders kept for the program's later runs, and, with
// the automated run's turn bound, a fixed step per turn. A test that needs a full-size frame asks
// for one through the window size.
#include <sched.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TestEnv.h"

namespace gamerun {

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
  return {{"SDL_VIDEODRIVER", "offscreen"},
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

}  // namespace gamerun
