// The start-up of a test program that runs the engine's masters: the entries of the libraries
// it links, lowest rank first, as the game starts them, once before the program's first test.
// Linked as an object library, so every program that links it runs it.
#include <gtest/gtest.h>

#include "engine/EngineMasterEntry.h"
#include "engine/debug/EngineDebugEntry.h"
#include "engine/game/EngineGameEntry.h"
#include "engine/script/EngineScriptEntry.h"
#include "gfx/camera/GfxCameraEntry.h"
#include "scene/level/SceneLevelEntry.h"

namespace {
// The script host, the current game state, the debug master and the script masters, the
// loading screen, the camera master, the main group's services and the level's group list.
class StartUpInstalls : public ::testing::Environment {
 public:
  void SetUp() override {
    const SEntry* const entries[] = {&EngineScriptEntry(), &EngineGameEntry(), &EngineDebugEntry(),
                                     &EngineMasterEntry(), &GfxCameraEntry(),  &SceneLevelEntry()};
    StartEntries(entries);
  }
};

[[maybe_unused]] ::testing::Environment* const g_startUpInstalls =
    ::testing::AddGlobalTestEnvironment(new StartUpInstalls);
}  // namespace
