/*
 * Runs a TorvaMaster through frames, module switches, input playback, game state ownership,
 * shutdown and command-line handling. A clock moved by hand replaces real time, and recording
 * hooks turn engine calls into text lines, so a test can compare both their order and their
 * arguments. Inputs go in through process-wide globals such as g_FrameTiming and the settings;
 * results come out through g_fTimeStep, the counters of a CountingModule and the recorded list.
 * Because that state outlives a test, the fixture resets it before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unistd.h>

#include "MasterTestSupport.h"
#include "core/PDataPaths.h"
#include "core/PSystemTimer.h"
#include "engine/LogCapture.h"
#include "engine/IShell.h"
#include "engine/PNodeHandle.h"
#include "engine/PSettings.h"
#include "engine/TorvaMaster.h"
#include "engine/game/PGameStateBase.h"
#include "engine/input/PInput.h"
#include "platform/os/OsCommandLine.h"
#include "render/device/RenderFrame.h"
#include "scene/level/PMainGroup.h"

namespace {

using mastertest::Calls;
using mastertest::Clock;
using mastertest::CountingModule;
using mastertest::CountOf;

// Holds the master under test and brings the shared timing, settings, clock and hooks to a known
// state. A new test that changes another global must put it back itself, as the fixed-rate test
// does.
class MasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mastertest::InstallClock();
    mastertest::InstallRecordingHooks();
    g_FrameTiming = FrameTiming{};
    g_FixedRateMode = 0;
    g_fTimeStep = 0.0f;
    g_fGlobalTimeScale = 1.0f;
    PSettings* settings = GetSettings();
    settings->SetStaticFramesPerSecond(0.0f);
    settings->SetFreezeEngine(0);
    settings->SetInputReplay(0);
    settings->SetInputRecord(0);
  }
  // Empties the input records with DeleteAll, so a record a test made with new is freed here and
  // must not be deleted by the test.
  void TearDown() override {
    GetSettings()->SetFreezeEngine(0);
    GetSettings()->SetStaticFramesPerSecond(0.0f);
    GetInputMaster()->GetRecords().DeleteAll();
    mastertest::ClearHooks();
    mastertest::UninstallClock();
    g_FrameTiming = FrameTiming{};
    g_fGlobalTimeScale = 1.0f;
  }

  // Constructed before SetUp and destroyed after TearDown, so neither its constructor nor its
  // destructor runs with the recording hooks installed.
  TorvaMaster master_;
};

// A static rate fixes the step and makes FrameEnd wait out the rest of the frame. At 60 the step
// is about 16.7 ms: after 5 ms of work FrameEnd yields until the step has passed, after 50 ms it
// returns without a yield.
TEST_F(MasterTest, StaticFrameRateGivesExactlyItsStepAndHoldsTheFrame) {
  GetSettings()->SetStaticFramesPerSecond(60.0f);
  // Computed in float and then widened, so the bound is the very value the master uses; 1.0 / 60.0
  // in double differs slightly.
  const double step = double(1.0f / 60.0f);
  // How long the frame's own work took: 5 ms, nothing, longer than the step.
  for (double work : {0.005, 0.0, 0.05}) {
    SCOPED_TRACE(work);
    g_FrameTiming.frameRate = 7.0f;  // the measured rate plays no part
    master_.FrameBegin();
    EXPECT_EQ(g_fTimeStep, 1.0f / 60.0f);
    const double start = Clock().now;
    EXPECT_EQ(master_.GetFrameStartTime(), start);
    Clock().now += work;
    // The yield count runs on across the loop, so FrameEnd is judged by the difference.
    const int yields = Clock().yields;
    master_.FrameEnd();
    // The fake clock advances by yields, so the wait may overshoot the step, but by less than one
    // yield.
    if (work < step) {
      EXPECT_GT(Clock().yields, yields);
      EXPECT_GE(Clock().now - start, step);
      EXPECT_LT(Clock().now - start, step + mastertest::FakeClock::kYieldSeconds);
    } else {
      EXPECT_EQ(Clock().yields, yields);
    }
  }
}

// The measured step is 1 / frameRate held to 0.0001 to 0.2 s, then multiplied by the global scale.
// A rate of 0.5 gives 2 s, is cut to 0.2 and with scale 2 ends at 0.4; scaling first would end at
// 0.2. A static rate wins over the fixed rate, and the fixed rate over the measurement.
TEST_F(MasterTest, MeasuredStepIsClampedThenScaled) {
  struct Case {
    float staticRate;
    int fixedRate;
    float frameRate;
    float scale;
    float step;
  } cases[] = {
      {0.0f, 0, 0.5f, 1.0f, 0.2f},  // a 2 s frame
      {0.0f, 0, 60.0f, 1.0f, 1.0f / 60.0f},
      {0.0f, 0, 1e6f, 1.0f, 0.0001f},
      {0.0f, 0, 0.0f, 1.0f, 0.2f},  // no measurement yet
      {0.0f, 0, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.2f},
      {0.0f, 1, 0.5f, 1.0f, 1.0f / 30.0f},  // the device's fixed rate
      {0.0f, 0, 50.0f, 2.0f, 0.04f},
      {0.0f, 0, 0.5f, 2.0f, 0.4f},    // clamped before the scale
      {0.0f, 0, 50.0f, 0.0f, 0.02f},  // a scale not above 0 is not applied
      {2.0f, 0, 60.0f, 1.0f, 0.5f},   // a static rate is not clamped
      {2.0f, 1, 60.0f, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.staticRate << " " << c.fixedRate << " " << c.frameRate << " " << c.scale);
    GetSettings()->SetStaticFramesPerSecond(c.staticRate);
    g_FixedRateMode = c.fixedRate;
    g_FrameTiming.frameRate = c.frameRate;
    g_fGlobalTimeScale = c.scale;
    master_.FrameBegin();
    EXPECT_FLOAT_EQ(g_fTimeStep, c.step);
    EXPECT_FLOAT_EQ(GetTimeStep(), c.step);
  }
  // TearDown does not reset this global, so the last cases' fixed rate would otherwise leak out of
  // the fixture.
  g_FixedRateMode = 0;
}

// Feeds the stall through the real statistics instead of writing frameRate by hand. The clock
// jumps 2 s before each timing update, and the resulting step is held at the 0.2 s ceiling.
TEST_F(MasterTest, TwoSecondStallThroughTheFrameStatistics) {
  ResetFrameStatistics();
  master_.FrameBegin();
  EXPECT_FLOAT_EQ(g_fTimeStep, 1.0f / 30.0f);  // after a reset: the nominal rate
  for (int frame = 0; frame < 2; ++frame) {
    Clock().now += 2.0;
    UpdateFrameTiming();
  }
  master_.FrameBegin();
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.2f);
}

// While frozen, FrameBegin leaves both the step and the frame start time alone, and Update neither
// moves nor renders the module. The rate of 10 set during the freeze would give 0.1 s, and that
// value shows up in the first FrameBegin after the freeze ends.
TEST_F(MasterTest, FrozenEngineKeepsItsStepAndMovesNoModule) {
  CountingModule module;
  master_.SetCurrentModule(&module);
  g_FrameTiming.frameRate = 50.0f;
  master_.FrameBegin();
  master_.Update();
  master_.FrameEnd();
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.02f);
  EXPECT_EQ(module.moves, 1);

  GetSettings()->SetFreezeEngine(1);
  g_FrameTiming.frameRate = 10.0f;
  // Drops the calls of the normal frame, so the comparison below sees the frozen frame alone.
  Calls().clear();
  const double frameStart = master_.GetFrameStartTime();
  Clock().now += 1.0;
  master_.FrameBegin();
  master_.Update();
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.02f);
  EXPECT_EQ(master_.GetFrameStartTime(), frameStart);
  EXPECT_EQ(module.moves, 1);
  EXPECT_EQ(module.renders, 1);
  // Audio still learns of the freeze and the debug side still gets the kept step; the profile's
  // frame start is absent.
  const std::vector<std::string> frozenFrame = {"audio.setFrozen 1.000000",
                                                "debug.setTimeStep 0.020000"};
  EXPECT_EQ(Calls(), frozenFrame);

  GetSettings()->SetFreezeEngine(0);
  master_.FrameBegin();
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.1f);
  // The module is a local and master_ outlives it, so it is taken out before it goes out of scope.
  master_.SetCurrentModule(nullptr);
}

// Compares the whole list, so an added, missing or moved call fails. The module moves before the
// camera work, and renders after it.
TEST_F(MasterTest, FramePhasesInOrder) {
  CountingModule module;
  master_.SetCurrentModule(&module);
  g_FrameTiming.frameRate = 50.0f;
  Calls().clear();
  master_.FrameBegin();
  master_.Update();
  master_.FrameEnd();
  const std::vector<std::string> frame = {
      "audio.setFrozen 0.000000",
      "profile.frameStart",
      "debug.setTimeStep 0.020000",
      "audio.requestVoiceUpdate",
      "audio.frameMove 0.020000",  // the module's move
      "camera.makeDefaultCameraCurrent",
      "camera.lookAtTarget",
      "camera.orthoNormalizeFrames",
      "camera.clear",
      "debug.resetFrameCounters",  // the module's render
      "audio.update",
  };
  EXPECT_EQ(Calls(), frame);
  EXPECT_EQ(module.moves, 1);
  EXPECT_EQ(module.renders, 1);

  // A step below 0.0001 s moves and renders nothing.
  GetSettings()->SetStaticFramesPerSecond(20000.0f);
  // A rate of 20000 gives 0.00005 s. It has to be a static rate, because a measured step is raised
  // to at least 0.0001. The voice update is still requested in such a frame, but audio.update is
  // not reached.
  Calls().clear();
  master_.FrameBegin();
  master_.Update();
  master_.FrameEnd();
  EXPECT_EQ(module.moves, 1);
  EXPECT_EQ(module.renders, 1);
  EXPECT_EQ(CountOf("audio.update"), 0);
  EXPECT_EQ(CountOf("audio.requestVoiceUpdate"), 1);
  master_.SetCurrentModule(nullptr);
}

// A switch leaves the old module, enters the new one and remembers the old one as previous.
// Setting the current module again changes nothing, so previous is still null after the second
// call with a. Null is a valid target: b is left once, and a repeated null does not leave it
// again.
TEST_F(MasterTest, SwitchingModules) {
  CountingModule a, b;
  EXPECT_EQ(a.IsActive(), 0);
  master_.SetCurrentModule(&a);
  EXPECT_EQ(a.enters, 1);
  EXPECT_EQ(a.IsActive(), 1);
  master_.SetCurrentModule(&a);  // already current: neither leaves nor enters
  EXPECT_EQ(a.enters, 1);
  EXPECT_EQ(a.leaves, 0);
  EXPECT_EQ(master_.GetPreviousModule(), nullptr);

  master_.SetCurrentModule(&b);
  EXPECT_EQ(a.leaves, 1);
  EXPECT_EQ(a.IsActive(), 0);
  EXPECT_EQ(b.enters, 1);
  EXPECT_EQ(master_.GetCurrentModule(), &b);
  EXPECT_EQ(master_.GetPreviousModule(), &a);

  master_.SetCurrentModule(nullptr);
  EXPECT_EQ(b.leaves, 1);
  EXPECT_EQ(master_.GetCurrentModule(), nullptr);
  EXPECT_EQ(master_.GetPreviousModule(), &b);
  master_.SetCurrentModule(nullptr);
  EXPECT_EQ(b.leaves, 1);
}

// With replay on, entering a module copies the first record's timeStep into g_fTimeStep. With no
// record, or with NaN in it, the step keeps its earlier value.
TEST_F(MasterTest, InputPlaybackTakesTheFirstRecordedStep) {
  PArray<PInputRecord>& records = GetInputMaster()->GetRecords();
  GetSettings()->SetInputReplay(1);
  g_fTimeStep = 0.02f;
  CountingModule module;
  master_.SetCurrentModule(&module);  // nothing recorded: the step stays
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.02f);
  // Without this the next call would name the module already current and be ignored, and the
  // record would not be read.
  master_.SetCurrentModule(nullptr);

  records.Add(new PInputRecord);
  records[0]->timeStep = 0.05f;
  master_.SetCurrentModule(&module);
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.05f);
  master_.SetCurrentModule(nullptr);

  // A recorded step that is not a time is refused.
  records[0]->timeStep = std::numeric_limits<float>::quiet_NaN();
  LogCapture log;
  master_.SetCurrentModule(&module);
  EXPECT_FLOAT_EQ(g_fTimeStep, 0.05f);
  EXPECT_TRUE(log.Contains("time step")) << log.Text();
  master_.SetCurrentModule(nullptr);
}

// The argument is kept as the master's default and is also passed on to the camera, which is why 3
// appears there as 3.000000.
TEST_F(MasterTest, SetupDefaultsOrder) {
  master_.SetupDefaults(3);
  EXPECT_EQ(master_.GetDefaultArgument(), 3);
  const std::vector<std::string> calls = {"camera.setDefaults 3.000000",
                                          "camera.createDefaultCamera", "resource.setInitialised"};
  EXPECT_EQ(Calls(), calls);
}

// A second SetGameState replaces the first state and deletes it; the main group then points at the
// new one. The group's pointer is also null once the master has shut down and gone.
TEST_F(MasterTest, MasterOwnsTheGameStatesItMakes) {
  PMainGroup* mainGroup = GetGlobalMainGroup();
  {
    TorvaMaster master;
    master.SetGameState();
    PGameStateBase* first = mainGroup->GetGameState();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "gameStateBase");
    EXPECT_EQ(master.GetOwnedGameState(), first);
    // A handle turns null when its node is deleted. A raw pointer could not show that, since the
    // new state might be given the same address.
    PNodeHandle<PNode> firstHandle;
    firstHandle = first;
    master.SetGameState();  // the first one is deleted
    EXPECT_EQ(firstHandle.Get(), nullptr);
    EXPECT_NE(mainGroup->GetGameState(), nullptr);
    EXPECT_EQ(mainGroup->GetGameState(), master.GetOwnedGameState());
    master.Shutdown();
    EXPECT_EQ(master.GetOwnedGameState(), nullptr);
  }
  EXPECT_EQ(mainGroup->GetGameState(), nullptr);
}

TEST_F(MasterTest, AnAdoptedGameStateIsOwnedAndTheOneBeforeItGoes) {
  PMainGroup* mainGroup = GetGlobalMainGroup();
  {
    TorvaMaster master;
    master.SetGameState();
    PNodeHandle<PNode> made;
    made = master.GetOwnedGameState();
    // Handed over to the master by AdoptGameState, so the test does not delete it.
    auto* chosen = new PGameStateBase;
    chosen->SetName("chosen");
    master.AdoptGameState(chosen);
    EXPECT_EQ(made.Get(), nullptr) << "the state it made is deleted";
    EXPECT_EQ(master.GetOwnedGameState(), chosen);
    EXPECT_EQ(mainGroup->GetGameState(), chosen);
    master.AdoptGameState(chosen);  // adopting the owned one again keeps it
    EXPECT_EQ(master.GetOwnedGameState(), chosen);
    master.Shutdown();
    EXPECT_EQ(master.GetOwnedGameState(), nullptr);
  }
  EXPECT_EQ(mainGroup->GetGameState(), nullptr);
}

// Texture globals go last, after fonts, camera, resources and audio. A new shutdown step has to be
// added to this list in its place.
TEST_F(MasterTest, ShutdownOrder) {
  master_.Shutdown();
  const std::vector<std::string> calls = {
      "import.finishTextureDictionary",
      "import.dropDictionaries",
      "text.cleanupFonts",
      "debug.finalCleanup",
      "camera.finalCleanup",
      "resource.finalCleanup",
      "audio.shutdown",
      "texture.deleteGlobals",
  };
  EXPECT_EQ(Calls(), calls);
}

// One command line, what the shell answers for it, and the two folders expected from it.
struct PathCase {
  const char* commandLine;
  int localMode;
  const char* appRoot;
  std::string executableFolder;
  std::string dataRoot;
};

// The first token, quoted or not, gives the executable folder up to and including its last slash
// or backslash. The data folder is a second argument that is a path, or in local or package mode
// the shell's root plus "Data/". A relative path is joined to the working folder without tidying,
// hence "/./bin/"; a bare name falls back to a fixed folder.
TEST_F(MasterTest, FoldersFromTheCommandLine) {
  const std::string cwd = OsGetWorkingFolder();
  const PathCase cases[] = {
      {"\"/opt/My Games/Korvanta/korvanta\" -dipsw 5", 0, nullptr, "/opt/My Games/Korvanta/", ""},
      {"\"C:\\Program Files\\Korvanta\\Korvanta.exe\" -local", 1, "/srv/kv/",
       "C:\\Program Files\\Korvanta\\", "/srv/kv/Data/"},
      {"\"/opt/kv/korvanta\" -package", 1, "", "/opt/kv/", "Data/"},
      {"./bin/korvanta /data/levels/", 0, nullptr, cwd + "/./bin/", "/data/levels/"},
      {"  \"/a b/k\"   \"/x y/Data/\"  ", 0, nullptr, "/a b/", "/x y/Data/"},
      {"/home/u/.local/bin/korvanta", 0, nullptr, "/home/u/.local/bin/", ""},
      {"korvanta -local", 0, nullptr, "H:\\Ostrel\\gamebuild\\executable\\", ""},
      {"", 0, nullptr, "", ""},  // the process's own command line
  };
  struct Shell : PNullShell {
    bool LocalOrPackageMode() override { return localMode != 0; }
    const char* AppDataRoot() override { return appRoot != nullptr ? appRoot : ""; }
    int localMode = 0;
    const char* appRoot = nullptr;  // null: the default's empty root
  } shell;
  // The installed shell is a local object, so it must be taken out again before the test returns.
  InstallShell(&shell);
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.commandLine);
    shell.localMode = c.localMode;
    shell.appRoot = c.appRoot;
    TorvaMaster master;
    master.SetCommandLine(c.commandLine);
    std::string executableFolder = c.executableFolder;
    // For an empty command line the expected folder depends on how the test was started, so it is
    // built here from the program's own name. A relative name gets the working folder in front,
    // and cutting after the last slash keeps that slash.
    if (*c.commandLine == 0) {
      EXPECT_EQ(master.GetCommandLine().c_str(), OsGetCommandLine());
      std::string self = program_invocation_name;
      if (self[0] != '/') {
        self = cwd + "/" + self;
      }
      executableFolder = self.substr(0, self.rfind('/') + 1);
    }
    EXPECT_EQ(GetExecutablePath(), executableFolder);
    EXPECT_EQ(GetDataRootPath(), c.dataRoot);
    EXPECT_STREQ(master.GetStartModuleName().c_str(), "game");
  }
  InstallShell(nullptr);
  // Both folders are process-wide and would otherwise keep the last case's values for later tests.
  SetExecutablePath("");
  SetDataRootPath("");
}

}  // namespace
