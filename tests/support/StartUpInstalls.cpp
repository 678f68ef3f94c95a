// The start-up installs of a test program that runs the engine's masters: what the game's
// start-up installs for them, once before the program's first test. Linked as an object
// library, so every program that links it runs it.
#include <gtest/gtest.h>

#include "engine/debug/PTestMaster.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"

namespace {
// Installs the camera master, the current game state, the main group's services, the script
// masters and the level's group list, in the game's order.
class StartUpInstalls : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallCameraMasterService();
    InstallCurrentGameState();
    InstallMainGroupServices();
    InstallTestMasterScriptMasters();
    InstallLevelGroupList();
  }
};

[[maybe_unused]] ::testing::Environment* const g_startUpInstalls =
    ::testing::AddGlobalTestEnvironment(new StartUpInstalls);
}  // namespace
