// The game state's start-level choice and the layers it adds, the level folders the game module
// builds, and the level location's registration and pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PSettings.h"
#include "engine/game/PLevelInfo.h"
#include "GameStateFixture.h"
#include "engine/IScriptHost.h"
#include "gamemodule/PGameModule.h"
#include "scene/level/PLevel.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "physics/level/PLevelPhysics.h"
#include "platform/px/PxFoundation.h"
#include "platform/px/PxPhysics.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PMainGroup.h"

namespace {

// Checks how the game state chooses and describes levels, how the game module loads them and
// releases the shared physics, and how the level location registers and pauses. The tests add bare
// level infos by name, let the state or module act on them, and compare the resulting current
// level, layer lists or flags. Pause, settings and the level location are global, so the tests
// reset them or let go of them at the end. The shutdown test stands apart from the fixture and
// makes its own physics objects.
class GameStateTest : public GameStateFixture {
 protected:
  void TearDown() override {
    GameStateFixture::TearDown();
    SetGamePaused(false);
  }
  // Just the name is filled in, so layers found later for such a level come from the game state's
  // own rules.
  void AddLevel(const char* name) {
    auto* info = new PLevelInfo;
    info->SetName(name);
    m_state->AddLevelInfo(info);
  }
  // Gives an empty string when no level is chosen, so a string comparison can report the failure
  // instead of meeting a null pointer.
  const char* Current() const {
    return m_state->GetCurrentLevel() != nullptr ? m_state->GetCurrentLevel()->GetName() : "";
  }
  // Copies into standard strings so that whole lists can be compared, order and length included,
  // in a single check.
  static std::vector<std::string> Names(const PStringArray& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
      names.emplace_back(list[i].c_str());
    }
    return names;
  }
};

TEST_F(GameStateTest, LevelLayersSkipTheCommonLayerOnlyForTheThreeSpecialLevels) {
  using List = std::vector<std::string>;
  // "Main" with a capital shows that the comparison is exact: it counts as an ordinary level and
  // gets the common layer, while "main" does not.
  const struct {
    const char* level;
    List layers;
  } cases[] = {
      {"main", {}},
      {"updater", {}},
      {"test", {}},
      {"testCity", {"commonLayer"}},
      {"Main", {"commonLayer"}},
  };
  for (const auto& c : cases) {
    AddLevel(c.level);
    m_state->SetCurrentLevelByName(c.level);
    // New arrays in each round, so names from the previous level cannot appear in the comparison.
    PStringArray layers;
    PStringArray screens;
    m_state->GetLevelLayers(layers, screens);
    EXPECT_EQ(Names(layers), c.layers) << c.level;
    EXPECT_EQ(Names(screens), List{"commonScreenLayer"}) << c.level;
  }
}

// A level players made or downloaded loads untrusted from its first file to its first frame;
// the game's own levels load trusted.
TEST_F(GameStateTest, TheGameModuleLoadsAnOutsideLevelUntrustedToItsFirstFrame) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "outside" : "the game's own");
    const char* name = outside ? "workshopLevel" : "ownLevel";
    AddLevel(name);
    m_state->SetCurrentLevelByName(name);
    // Has to be set before the module is entered, because entering loads the level and reads this
    // mark.
    m_state->GetCurrentLevel()->SetOutsideContent(outside);
    PGameModule module;
    module.Enter();
    PLevel* level = GetGlobalMainGroup()->GetLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->IsTrusted(), !outside);
    EXPECT_EQ(level->InOutsideLoad(), outside);
    // The script host's state is global and follows the level being loaded, so it is checked
    // separately from the level's own flags.
    EXPECT_EQ(IsScriptTrustedLoad(), !outside);
    // One frame ends the loading phase. For the outside level both the level's load flag and the
    // script host's state change here; for the game's own level they already had these values.
    GetGlobalMainGroup()->FrameMove(1.0f / 60.0f);
    EXPECT_FALSE(level->InOutsideLoad());
    EXPECT_TRUE(IsScriptTrustedLoad());
    // Leaving removes the level, so the second round starts without one.
    module.Leave();
    EXPECT_EQ(GetGlobalMainGroup()->GetLevel(), nullptr);
  }
}

TEST_F(GameStateTest, StartLevelChoice) {
  AddLevel("frontend");
  AddLevel("testCity");
  m_state->SetStartLevel("testCity");

  // StartLevel names a known level.
  m_state->ChooseStartLevel();
  EXPECT_STREQ(Current(), "testCity");

  // The settings' load-level string takes precedence; an unknown name gets its level info.
  GetSettings()->SetLoadLevel("harbour");
  m_state->ChooseStartLevel();
  ASSERT_STREQ(Current(), "harbour");
  // Two levels were added by hand and the third was made for the unknown name "harbour".
  EXPECT_EQ(m_state->GetLevelCount(), 3);
  PLevelInfo* made = m_state->GetCurrentLevel();
  EXPECT_EQ(Names(made->GetLayers()), std::vector<std::string>{"harbour"});
  // A level info made this way has one layer with the level's name and one screen layer with
  // "Screen" added to it.
  EXPECT_EQ(Names(made->GetScreenLayers()), std::vector<std::string>{"harbourScreen"});
  EXPECT_STREQ(made->GetLevelName(), "harbour");
  // Choosing again finds it rather than making a second one.
  m_state->ChooseStartLevel();
  EXPECT_EQ(m_state->GetLevelCount(), 3);

  // Auto test: the first level, whatever else is set.
  GetSettings()->SetAutoTest(1);
  m_state->ChooseStartLevel();
  // "frontend" was added first. The load-level string is still "harbour" at this point, so the
  // result shows that auto test comes before it.
  EXPECT_STREQ(Current(), "frontend");
}

TEST_F(GameStateTest, UnknownStartLevelTakesTheDistributionDefaults) {
  AddLevel("frontend");
  m_state->SetStartLevel("nowhere");
  // Set to 1 beforehand so that the change to 0 is visible.
  GetSettings()->SetLoadTextureDictionary(1);
  m_state->ChooseStartLevel();
  // Unlike the settings' load-level string, an unknown start level does not get a level info made
  // for it; the current level stays empty and the dictionary settings change instead.
  EXPECT_EQ(m_state->GetCurrentLevel(), nullptr);
  EXPECT_EQ(GetSettings()->GetLoadLayerDictionary(), 1);
  EXPECT_EQ(GetSettings()->GetLoadTextureDictionary(), 0);
}

TEST(GameModuleLevelFolder, OnlyPlainLevelNamesBecomeFolders) {
  // Refused are the empty name, the parent folder and anything with a slash in either direction,
  // so a level name cannot lead out of the levels folder.
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"testCity", true}, {"", false},     {"..", false},        {"a/b", false},
      {"a\\b", false},    {"/etc", false}, {"..\\saves", false},
  };
  for (const auto& c : cases) {
    PString folder;
    EXPECT_EQ(PGameModule::LevelFolder(c.name, folder), c.plain) << c.name;
    if (c.plain) {
      // The path is built with backslashes and ends with one, so a file name can be appended
      // directly.
      EXPECT_TRUE(std::string(folder.c_str()).ends_with("levels\\testCity\\")) << folder.c_str();
    }
  }
}

// A state machine that counts its frame moves.
class CountingMachine : public PStateMachine {
 public:
  void FrameMove(float dt) override { ++moves; }
  int moves = 0;
};

TEST_F(GameStateTest, LevelLocationRegistersItselfAndClearsOnlyItsOwnRegistration) {
  auto* first = new PLevelLocation;
  EXPECT_EQ(GetLevelLocation(), first);
  auto* second = new PLevelLocation;
  EXPECT_EQ(GetLevelLocation(), second);
  // The second location has taken over by now, so deleting the first must leave that registration
  // alone; clearing it blindly would lose the live one.
  delete first;
  EXPECT_EQ(GetLevelLocation(), second);
  delete second;
  EXPECT_EQ(GetLevelLocation(), nullptr);
}

TEST_F(GameStateTest, PausedLocationHoldsItsMachinesStill) {
  PLevelLocation location;
  CountingMachine machine;
  location.AddStateMachine(&machine);
  location.FrameMove(0.1f);
  EXPECT_EQ(machine.moves, 1);
  SetGamePaused(true);
  location.FrameMove(0.1f);
  EXPECT_EQ(machine.moves, 1);
  SetGamePaused(false);
  location.FrameMove(0.1f);
  // Two moves after three frames: the paused frame is skipped and not made up for later.
  EXPECT_EQ(machine.moves, 2);
}

}  // namespace

namespace {

TEST(GameModuleShutdown, ReleasesTheSharedPhysicsObjects) {
  // This test has no fixture, so it does the registration itself, in the same once-per-process
  // way.
  static const bool registered = (RegisterAllTypes(), true);
  (void)registered;
  auto* physics = new PLevelPhysics(true);
  // This check and the next two prove that the shared objects exist, since the null checks after
  // the shutdown would mean nothing otherwise.
  ASSERT_NE(physics->GetScene(), nullptr);
  ASSERT_NE(PxGetPhysics(), nullptr);
  ASSERT_NE(PLevelPhysics::GetScratchBlock(), nullptr);
  // The level's own physics goes first, while the shared objects it was built on still exist; the
  // module releases those afterwards.
  physics->FinalCleanup();
  delete physics;
  PGameModule module;
  module.Shutdown();
  EXPECT_EQ(PxGetPhysics(), nullptr);
  EXPECT_EQ(PxGetFoundation(), nullptr);
  EXPECT_EQ(PLevelPhysics::GetScratchBlock(), nullptr);
  EXPECT_EQ(PLevelPhysics::GetScratchSize(), 0u);
  module.Shutdown();  // nothing left to release
  // A later level makes them anew.
  physics = new PLevelPhysics(true);
  EXPECT_NE(physics->GetScene(), nullptr);
  physics->FinalCleanup();
  delete physics;
  // Releases what the second level created, so later tests in the process start without shared
  // physics objects.
  module.Shutdown();
}

}  // namespace
