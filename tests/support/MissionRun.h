#pragma once
// A mission or level of the game run in the test's own process, headless, on a fixed step: the
// turn clock the test gives runs its script between turns; the engine's errors and warnings are
// kept. The game's process-wide objects start once per process: one run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CGameApp.h"
#include "app/FramePacer.h"
#include "app/ProcessObjects.h"
#include "app/QuitFlag.h"
#include "app/WinMain.h"
#include "core/PLogChannel.h"
#include "core/PLogMaster.h"
#include "core/PLogOutput.h"
#include "core/PackTestFiles.h"
#include "engine/PDNode.h"
#include "engine/PEventTypes.h"
#include "game/frontend/PMenuHelp.h"
#include "game/master/OstrelMaster.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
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

// Where a test's script stands: the turn, its step and the turn it came to it, the first
// failure (which ends the run) and the engine's problems.
struct SSteps {
  int turn = 0;
  int step = 0;
  int stepTurn = 0;
  std::string failure;
  std::vector<std::string> engineProblems;

  void Next() {
    ++step;
    stepTurn = turn;
  }
  void Fail(const std::string& what) {
    if (failure.empty()) {
      failure = what + " (turn " + std::to_string(turn) + ")";
    }
    RequestQuit();
  }
};

inline PLevel* Level() {
  return GetGlobalMainGroup() != nullptr ? GetGlobalMainGroup()->GetLevel() : nullptr;
}

// Whether the level location of that name runs, with its level loaded.
inline bool Running(const char* name) {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && Level() != nullptr && location->GetName() == std::string(name) &&
         location->GetActive();
}

// A key pressed or let go, as SDL reports it.
inline void KeyEvent(SDL_Keycode key, SDL_Scancode code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
}

// The key of that key code, or of that scan code, pressed or let go.
inline void Key(SDL_Keycode key, bool down) { KeyEvent(key, SDL_GetScancodeFromKey(key), down); }
inline void ScanKey(SDL_Scancode code, bool down) {
  KeyEvent(SDL_GetKeyFromScancode(code), code, down);
}

// The left mouse button pressed or let go.
inline void Mouse(bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

inline void NoSleep(int64_t) {}

// The log file of the process's run, named while its environment stood.
inline std::string& RunLogPath() {
  static std::string path;
  return path;
}

// The whole of the run's log file.
inline std::string RunLog() {
  std::ifstream file(RunLogPath(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// How a run starts: in the mission (none: the start level decides), in the start level (none:
// the light run's), at the log level (none: the game's own), in a window of width x height, in
// the folder (empty: a fresh one), with the variables of env over the light run's, and what
// prepare does once the run's environment is set.
struct SStart {
  const char* mission = nullptr;
  const char* level = nullptr;
  const char* logLevel = "3";
  int width = kWidth;
  int height = kHeight;
  std::string dir;
  std::vector<std::pair<std::string, std::string>> env;
  void (*prepare)() = nullptr;
};

// The game started as start says, turn by turn on the clock, for at most the turn limit, the
// engine's problems kept in problems after the turn; GameMain's result, -1 when the video could
// not start.
inline int RunGame(const SStart& start, int turnLimit, int64_t (*clock)(),
                   std::vector<std::string>* problems, const int* turn) {
  const std::string dir = start.dir.empty() ? testenv::FreshDir() : start.dir;
  packtest::WriteText(dir + "/config/Tesmaro/Korvanta/registry.ini",
                      RegistryText(start.width, start.height));
  InProcessRun run(dir, CGameApp::kTurnsVariable, turnLimit);
  std::vector<std::unique_ptr<testenv::ScopedEnv>> vars;
  for (const auto& [name, value] : start.env) {
    vars.push_back(std::make_unique<testenv::ScopedEnv>(name.c_str(), value.c_str()));
  }
  std::optional<testenv::ScopedEnv> mission;
  if (start.mission != nullptr) {
    mission.emplace(OstrelMaster::kStartMissionVariable, start.mission);
  }
  std::optional<testenv::ScopedEnv> level;
  if (start.level != nullptr) {
    level.emplace(OstrelMaster::kStartLevelVariable, start.level);
  }
  std::optional<testenv::ScopedEnv> logLevel;
  if (start.logLevel != nullptr) {
    logLevel.emplace("KORVANTA_LOG_LEVEL", start.logLevel);
  }
  if (start.prepare != nullptr) {
    start.prepare();
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return -1;
  }
  SDL_GL_LoadLibrary(nullptr);
  CFramePacer pacer(clock, &NoSleep);
  SetTurnPacer(&pacer);
  CreateProcessObjects();
  if (problems != nullptr) {
    // The log master owns its channels and deletes this one at its clean-up.
    auto* recorder = new SProblemChannel;
    recorder->lines = problems;
    recorder->turn = turn;
    GetLogMaster()->AddChannel(recorder);
  }
  CommandLine words(start.width, start.height);
  const int result = GameMain(words.Count(), words.Words());
  SetTurnPacer(nullptr);
  RunLogPath() = GetLogFilePath().c_str();
  return result;
}

inline int RunGame(const SStart& start, int turnLimit, int64_t (*clock)(), SSteps* steps) {
  return RunGame(start, turnLimit, clock, &steps->engineProblems, &steps->turn);
}

// The expectations every run ends with: no engine error or warning, none in the log file.
inline void ExpectCleanLog(const std::vector<std::string>& engineProblems) {
  EXPECT_EQ(engineProblems, std::vector<std::string>{}) << "no engine error or warning";
  const std::string log = RunLog();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

// Return pressed at the tenth turn of every twenty and let go two turns later (a briefing's
// contract signed, whenever it shows).
inline void TapReturnEvery20(int waited) {
  if (waited % 20 == 10 || waited % 20 == 12) {
    SDL_Event event{};
    event.type = waited % 20 == 10 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = waited % 20 == 10 ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&event);
  }
}

// The help that the first placement of the first mission shows, closed as a player closes it:
// Return (the advance button) pressed once it stands shown and let go two turns later. Called
// after every turn of a run that plays that mission.
inline void CloseHelpWhenShown() {
  static int held = 0;
  if (held > 0) {
    if (--held == 0) {
      Key(SDLK_RETURN, false);
    }
    return;
  }
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* help =
      location != nullptr ? location->GetMenuCharacterByType(PMenuHelp::s_typeId) : nullptr;
  if (help != nullptr && help->GetStateIndex() == PMenuCharacter::ENABLED) {
    Key(SDLK_RETURN, true);
    held = 2;
  }
}

// Counts the coins an inventory is given (its eNumCoinsChanged, the count after each gift)
// while it listens; the inventory, which goes with its level, lets go of it then.
class SCoinCounter : public PDNode {
 public:
  int gifts = 0;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eNumCoinsChanged) {
      ++gifts;
    }
    return 0;
  }
  void Listen(PDNode* inventory) {
    if (inventory != nullptr) {
      inventory->RegisterEventIdListener(eOstrelItemEvent::eNumCoinsChanged, this);
    }
  }
};

}  // namespace gamerun
