// The content updater in the running game: the game started headless in this process, with an
// "init.py" of the test's own beside the program that makes the updater's game state the main
// group's, on a fixed step. The updater's level lists the shipped descriptors, finds every file
// up to date and starts the game, whose own game state the game master adopts (the updater's is
// deleted) before it loads the front end. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "core/PackTestFiles.h"
#include "engine/PNodeHandle.h"
#include "engine/game/PGameStateBase.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/PUpdater.h"
#include "game/master/OstrelMaster.h"
#include "scene/level/PMainGroup.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

namespace fs = std::filesystem;

constexpr int kTurnLimit = 600;

// The start-up script: the updater's game state in place of the game's own.
constexpr const char* kInitScript = R"(import torva
torva.SetGameState(torva.CreatePUpdaterGameState('UpdaterGameState'))
)";

struct SRun : gamerun::SSteps {
  std::string firstState;   // the game state's type name when the updater's level runs
  bool ownedFirst = false;  // the game master owns it
  int rows = -1;            // the updater menu's display rows
  int descriptors = -1;
  int finalState = -1;             // the updater's last state
  std::vector<std::string> lines;  // the updater menu's lines, as last seen
  PNodeHandle<PNode> updaterState;
  std::string nextState;  // the game state's type and node name in the next level
  bool ownedNext = false;
  std::string nextLevel;
};
SRun g_run;
using gamerun::Running;

PGameStateBase* MainState() { return GetGlobalMainGroup()->GetGameState(); }

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0:  // the updater's level, under the updater's game state
      if (Running(PUpdaterGameState::kLevel)) {
        PGameStateBase* state = MainState();
        g_run.firstState = state != nullptr ? state->GetTypeName() : "";
        g_run.ownedFirst = state != nullptr && state == GetOstrelMaster()->GetOwnedGameState();
        g_run.updaterState = state;
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the updater's level never ran");
      }
      break;
    case 1: {  // its lines while it runs; then the game's own state in the next level
      if (auto* location = dynamic_cast<PUpdaterLevelLocation*>(GetLevelLocation());
          location != nullptr && std::string(location->GetName()) == PUpdaterGameState::kLevel) {
        g_run.descriptors = location->GetDescriptors().GetCount();
        g_run.finalState = location->GetStateIndex();
        if (PUpdaterMenu* menu = location->GetMenu()) {
          g_run.rows = menu->GetRowCount();
          g_run.lines.clear();
          for (int i = 0; i < menu->GetLines().GetCount(); ++i) {
            g_run.lines.push_back(menu->GetLines()[i].c_str());
          }
        }
      }
      if (PLevelLocation* location = GetLevelLocation();
          location != nullptr && std::string(location->GetName()) != PUpdaterGameState::kLevel &&
          gamerun::Level() != nullptr && location->GetActive()) {
        PGameStateBase* state = MainState();
        g_run.nextState =
            state != nullptr ? std::string(state->GetTypeName()) + " " + state->GetName() : "";
        g_run.ownedNext = state != nullptr && state == GetOstrelMaster()->GetOwnedGameState();
        g_run.nextLevel = location->GetName();
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the game never left the updater");
      }
      break;
    }
    case 2:  // a few frames of the front end
      if (waited >= 5) {
        RequestQuit();
        g_run.Next();
      }
      break;
    default:
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  }));
}

TEST(UpdaterRun, AStartUpScriptsUpdaterChecksTheShippedFilesAndHandsOverToTheGame) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const fs::path script = fs::path(self).parent_path() / "init.py";
  packtest::WriteText(script.string(), kInitScript);

  EXPECT_EQ(gamerun::RunGame({.level = "main"}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.firstState, "UpdaterGameState");
  EXPECT_TRUE(g_run.ownedFirst) << "the game master owns the state the script chose";
  EXPECT_EQ(g_run.rows, 12);
  // The build's descriptors, listed with their sizes, each up to date; then the game.
  ASSERT_GT(g_run.descriptors, 0);
  std::string all;
  for (const std::string& line : g_run.lines) {
    all += line + "\n";
  }
  EXPECT_NE(all.find("Loaded " + std::to_string(g_run.descriptors) + " content descriptors\n"),
            std::string::npos)
      << all;
  EXPECT_EQ(Count(g_run.lines, "texts_en.xml: "), 2) << "listed with its size, then checked";
  EXPECT_EQ(Count(g_run.lines, ": up to date"), g_run.descriptors) << all;
  EXPECT_EQ(Count(g_run.lines, ": missing") + Count(g_run.lines, ": changed"), 0) << all;
  EXPECT_EQ(g_run.lines.empty() ? "" : g_run.lines.back(), "All files are up to date.");
  EXPECT_EQ(g_run.finalState, PUpdaterLevelLocation::UPDATER_FINISHED);
  EXPECT_EQ(g_run.updaterState.Get(), nullptr) << "the updater's game state is deleted";
  EXPECT_EQ(g_run.nextState, "OstrelGameState GameState");
  EXPECT_TRUE(g_run.ownedNext) << "the game master adopted the game's state";
  EXPECT_EQ(g_run.nextLevel, "main");
  std::printf("PLAYTHROUGH updater descriptors=%d upToDate=%d then=%s\n", g_run.descriptors,
              Count(g_run.lines, ": up to date"), g_run.nextLevel.c_str());
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
