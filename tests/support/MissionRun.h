#pragma once
// A mission of the game run in the test's own process, headless, on a fixed step: the turn
// clock the test gives runs its script between turns; the engine's errors and warnings are
// kept. The game's process-wide objects start once per process: one run per process.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/CGameApp.h"
#include "app/FramePacer.h"
#include "app/ProcessObjects.h"
#include "app/WinMain.h"
#include "core/PLogChannel.h"
#include "core/PLogMaster.h"
#include "core/PackTestFiles.h"
#include "game/master/OstrelMaster.h"
#include "support/GameRun.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace gamerun {

// The engine's errors, warnings and asserts, as the log master formats them, each after the
// turn it came in.
struct SProblemChannel : PLogChannel {
  std::vector<std::string>* lines = nullptr;
  const int* turn = nullptr;
  void Write(const char* text) override {
    const std::string line = text;
    if (line.find("ERROR: ") != std::string::npos || line.find("WARNING: ") != std::string::npos ||
        line.find("ASSERT: ") != std::string::npos) {
      lines->push_back("turn " + std::to_string(turn != nullptr ? *turn : 0) + ": " + line);
    }
  }
};

inline void NoSleep(int64_t) {}

// The game started in the mission in a fresh folder, turn by turn on the clock, for at most
// the turn limit; GameMain's result, -1 when the video could not start.
inline int RunMission(const char* mission, int turnLimit, int64_t (*clock)(),
                      std::vector<std::string>* problems, const int* turn) {
  const std::string dir = testenv::FreshDir();
  packtest::WriteText(dir + "/config/Tesmaro/Korvanta/registry.ini", RegistryText());
  InProcessRun run(dir, CGameApp::kTurnsVariable, turnLimit);
  testenv::ScopedEnv start(OstrelMaster::kStartMissionVariable, mission);
  testenv::ScopedEnv logLevel("KORVANTA_LOG_LEVEL", "3");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return -1;
  }
  SDL_GL_LoadLibrary(nullptr);
  CFramePacer pacer(clock, &NoSleep);
  SetTurnPacer(&pacer);
  CreateProcessObjects();
  // The log master owns its channels and deletes this one at its clean-up.
  auto* recorder = new SProblemChannel;
  recorder->lines = problems;
  recorder->turn = turn;
  GetLogMaster()->AddChannel(recorder);
  CommandLine words;
  const int result = GameMain(words.Count(), words.Words());
  SetTurnPacer(nullptr);
  return result;
}

}  // namespace gamerun
