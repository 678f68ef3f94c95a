/*
 * Checks the one global main group through each way other code reaches it: directly, through the
 * main group view, through the level master and through the script services. The group is global
 * and outlives a single test, so the fixture clears its game state after each one. No test loads a
 * level, so the level is null wherever it is asked for. Tests that swap an installed interface
 * keep a reference to the earlier one and install it again before they end.
 */
#include "scene/level/PMainGroup.h"

#include <gtest/gtest.h>

#include "core/PLogChannel.h"
#include "core/PLogMaster.h"
#include "engine/IGameState.h"
#include "engine/ILevelMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PGameTimer.h"
#include "engine/script/PScriptServices.h"
#include "fakes/NeighbourHookFakes.h"
#include "registry/RegisterTypes.h"

namespace {

// Collects the log text written while it lives. The destructor takes it off the log master again,
// so no pointer to a dead channel stays behind. Writes are joined without separators, so Contains
// can match a part that spans several of them.
class Log : public PLogChannel {
 public:
  Log() { GetLogMaster()->AddChannel(this); }
  ~Log() override { GetLogMaster()->RemoveChannel(this); }
  void Write(const char* text) override { m_text += text; }
  bool Contains(const char* part) const { return m_text.find(part) != std::string::npos; }

 private:
  std::string m_text;
};

class PMainGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  void TearDown() override { GetGlobalMainGroup()->SetGameState(nullptr); }
};

TEST_F(PMainGroupTest, OneGroupWithoutALevel) {
  PMainGroup* group = GetGlobalMainGroup();
  EXPECT_EQ(group, GetGlobalMainGroup());
  EXPECT_STREQ(group->GetName(), "MainGroup");
  EXPECT_STREQ(group->GetTypeName(), "MainGroup");
  EXPECT_EQ(group->GetLevel(), nullptr) << "no level before the first load";
  // The frame, render and unload calls all have to cope with a null level, and the check after
  // them shows that none of them creates one.
  group->FrameMove(0.5f);
  group->PostRender();
  group->UnloadLevel();
  EXPECT_EQ(group->GetLevel(), nullptr);
  EXPECT_EQ(group->GetAttributeType("Name"), 1000) << "every name answers the defaults";
}

TEST_F(PMainGroupTest, KeepsOnlyAGameStateThatLives) {
  PMainGroup* group = GetGlobalMainGroup();
  EXPECT_EQ(GetCurrentGameState(), nullptr);
  EXPECT_EQ(GetMPGameStateBase(), nullptr);
  EXPECT_EQ(GetSMPGameStateBase(), nullptr);

  // Both objects live on the stack and outlast the state, which is given their addresses and is
  // deleted before the test ends.
  PMPGameStateBase mp;
  PSMPGameStateBase smp;
  auto* state = PGameStateBase::CreateNamed("gameStateBase");
  state->SetMPGameState(&mp);
  state->SetSMPGameState(&smp);
  group->SetGameState(state);
  EXPECT_EQ(GetCurrentGameState(), state);
  EXPECT_EQ(GetMPGameStateBase(), &mp);
  EXPECT_EQ(GetSMPGameStateBase(), &smp);

  Log log;
  PGameTimer timer;
  timer.SetName("clock");
  // The timer's type is accepted by the compiler, so the refusal happens at run time: it is logged
  // with type and name, and the state set before stays.
  group->SetGameState(&timer);
  EXPECT_TRUE(log.Contains("GameTimer 'clock' is not a game state; refused"));
  EXPECT_EQ(group->GetGameState(), state);

  ASSERT_FALSE(PInstalled<IGameState>::IsDefault()) << "installed by the game-state library";
  EXPECT_FALSE(GameState().PlayingCementLevel());
  // The question goes through the installed IGameState to the group's current state, so a flag set
  // on the state changes the answer.
  state->SetPlayingCementLevel(1);
  EXPECT_TRUE(GameState().PlayingCementLevel()) << "what the settings ask of the game state";

  delete state;
  EXPECT_EQ(group->GetGameState(), nullptr) << "a deleted game state reads null";
  EXPECT_FALSE(GameState().PlayingCementLevel());
  EXPECT_EQ(GetMPGameStateBase(), nullptr);
}

TEST_F(PMainGroupTest, TheEngineGameClassesSeeTheGroupThroughItsView) {
  PGameStateBase state;
  GetGlobalMainGroup()->SetGameState(&state);
  EXPECT_EQ(GetMainGroupView().GetGameState(), &state);
  EXPECT_EQ(GetCurrentGameState(), &state);

  // Without the scene the engine runs on the default: an empty main group.
  IMainGroupView& installed = GetMainGroupView();
  // Null brings back the default view. The reference taken above still names the scene's view, so
  // it can be put back afterwards.
  InstallMainGroupView(nullptr);
  EXPECT_EQ(GetCurrentGameState(), nullptr);
  EXPECT_EQ(GetMainGroupView().GetLevel(), nullptr);
  InstallMainGroupView(&installed);
  EXPECT_EQ(GetCurrentGameState(), &state);
}

TEST_F(PMainGroupTest, TheEngineCoreAsksTheGroupForItsLevel) {
  ASSERT_FALSE(PInstalled<ILevelMaster>::IsDefault()) << "installed when the group starts";
  ILevelMaster& installed = LevelMaster();
  EXPECT_EQ(installed.CurrentLevel(), nullptr) << "no level before the first load";
  EXPECT_EQ(installed.CurrentLevel(), GetGlobalMainGroup()->GetLevel());

  // An aspect-ratio change relayouts the screens only of a level that is there.
  struct Relayouts : PNullLevelMaster {
    explicit Relayouts(ILevelMaster& group) : group(group) {}
    PLevel* CurrentLevel() override { return group.CurrentLevel(); }
    void RelayoutScreens(PLevel*) override { ++count; }
    ILevelMaster& group;
    int count = 0;
  } relayouts(installed);
  InstallLevelMaster(&relayouts);
  PSettings* settings = GetSettings();
  const float ratio = settings->GetScreenAspectRatio();
  // Two changes of the ratio, the second of which restores the old value. With no level neither
  // may reach RelayoutScreens.
  settings->SetScreenAspectRatio(ratio * 2.0f);
  settings->SetScreenAspectRatio(ratio);
  // Has to happen before relayouts goes out of scope, or the installed level master would be a
  // dead object.
  InstallLevelMaster(&installed);
  EXPECT_EQ(relayouts.count, 0);
}

TEST_F(PMainGroupTest, ScriptServicesReachTheGroup) {
  ASSERT_FALSE(PInstalled<IScriptServices>::IsDefault());
  IScriptServices& services = ScriptServices();
  EXPECT_EQ(services.GetMainGroup(), GetGlobalMainGroup());
  EXPECT_EQ(services.GetLevel(), nullptr);
  PGameStateBase state;
  EXPECT_TRUE(services.SetGameState(&state));
  EXPECT_EQ(services.GetGameState(), &state);
  // Null is accepted and clears the state, so nothing refers to the local object any more.
  EXPECT_TRUE(services.SetGameState(nullptr));
  EXPECT_EQ(services.GetGameState(), nullptr);
}

TEST_F(PMainGroupTest, ShutdownWithoutALevelOnlyFinishesTheDictionary) {
  FakeImportDictionaries dictionaries;
  PSettings* settings = GetSettings();
  struct Case {
    int mode;
    int save;
    int finished;
  };
  // Only mode 1 together with saving finishes the dictionary: {1, 1} gives one call, while saving
  // off, mode 0 and mode 2 give none.
  const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}};
  for (const Case& c : cases) {
    // One fake serves all the cases, so its count starts again at 0 for each.
    dictionaries.finished = 0;
    settings->SetDictionaryMode(c.mode);
    settings->SetSaveCharDictionary(c.save);
    GetGlobalMainGroup()->Shutdown();
    EXPECT_EQ(dictionaries.finished, c.finished) << c.mode << " " << c.save;
    EXPECT_EQ(GetGlobalMainGroup()->GetLevel(), nullptr);
  }
  settings->SetDictionaryMode(0);
  settings->SetSaveCharDictionary(0);
}

}  // namespace
