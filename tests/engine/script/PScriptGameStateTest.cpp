// The game state, level infos and the editor master as scripts see them, and the editor
// master's start of the script-side tools.
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/LogCapture.h"
#include "engine/game/PAchievement.h"
#include "engine/game/PGameModeManager.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PPlayerMaster.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PScriptBinding.h"
#include "scene/level/PMainGroup.h"
#include "support/TestEnv.h"

using namespace scripttest;

namespace {

// Globals that scripts define outlive a test, so each test names its own with an h_ prefix for
// TearDown to sweep. Errors are counted from the value SetUp saw, because the console's counter
// keeps running from test to test.
class ScriptGameStateTest : public ::testing::Test {
 protected:
  void SetUp() override { m_errors = ScriptConsole().errors; }
  void TearDown() override {
    // The names are gathered into a list first, since deleting from globals() while iterating over
    // it raises a RuntimeError. Dropping them also releases the wrappers of nodes that lived on
    // the test's stack.
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
    // A game state that a test installs is a local of its body and is gone by now. The main
    // group's pointer goes back to null so that it does not dangle, and because a later test may
    // expect GetGameState() to answer 0.
    GetGlobalMainGroup()->SetGameState(nullptr);
  }
  int NewErrors() const { return ScriptConsole().errors - m_errors; }
  int m_errors = 0;
};

// Pins the number of script methods per type. Adding or dropping a row in one of these tables
// means changing its number here as well.
TEST_F(ScriptGameStateTest, MethodTablesHaveTheirRowCounts) {
  struct Case {
    int typeId;
    int rows;
  };
  const Case cases[] = {{PGameStateBase::s_typeId, 86},    {PMPGameStateBase::s_typeId, 62},
                        {PSMPGameStateBase::s_typeId, 62}, {PLevelInfo::s_typeId, 27},
                        {PEditorMaster::s_typeId, 47},     {PPlayerMaster::s_typeId, 45},
                        {PPlayer::s_typeId, 21},           {PGameModeManager::s_typeId, 70},
                        {PGameMode::s_typeId, 45},         {PAchievement::s_typeId, 68}};
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    // A fatal check, since the next line reads through the pointer. The type id is printed because
    // the loop runs the same two checks for each case.
    ASSERT_NE(table, nullptr) << c.typeId;
    EXPECT_EQ(table->count, c.rows) << c.typeId;
  }
}

TEST_F(ScriptGameStateTest, GameStateAndLevelInfoRows) {
  EXPECT_EQ(EvalInt("GetGameState()"), 0) << "0 while the main group has none";
  EXPECT_EQ(EvalText("GetMainGroup().GetName()"), "MainGroup");
  PGameStateBase state;
  state.SetName("gs");
  // Created on the heap and not deleted here: h_g.AddLevelInfo(h_li) hands it to the game state,
  // whose array owns its entries.
  auto* info = PLevelInfo::CreateNamed("docks");
  info->GetLayers().Add("a");
  SetGlobal("h_gs", PScriptWrapNode(&state, PGameStateBase::s_typeId));
  SetGlobal("h_li", PScriptWrapNode(info, PLevelInfo::s_typeId));
  // The order matters. The info has to be listed before it can be found by the name 'docks', and
  // selecting the level that is already current is what raises the force flag read below.
  // SetLevelName changes only the displayed name, so the node is still called "docks" at the end.
  ASSERT_EQ(RunScript("SetGameState(h_gs)\n"
                      "h_g = GetGameState()\n"
                      "h_g.AddLevelInfo(h_li)\n"
                      "h_g.SetCurrentLevelByName('docks')\n"
                      "h_g.SetCurrentLevel(h_g.GetCurrentLevel())\n"
                      "h_g.SetCurrentAutoSaveSlot(3)\n"
                      "h_li.SetLevelName('Docks')\n"),
            1);
  // The script passed a wrapper, and the engine must end up with the very object behind it, not a
  // copy.
  EXPECT_EQ(GetCurrentGameState(), &state);
  EXPECT_EQ(EvalInt("h_g.GetLevelCount()"), 1);
  EXPECT_EQ(EvalInt("h_g.GetLevelArray().GetSize()"), 1);
  EXPECT_EQ(EvalInt("h_g.GetForceNextLevel()"), 1) << "the current info selected again";
  EXPECT_EQ(EvalText("h_g.GetCurrentLevel().GetLevelName()"), "Docks");
  EXPECT_EQ(EvalText("h_li.GetGameState().GetName()"), "gs");
  EXPECT_EQ(EvalInt("h_li.GetLayers().GetSize()"), 1);
  EXPECT_EQ(EvalInt("h_li.IsMultiplayerLevel() + h_li.IsMainSinglePlayerLevel()"), 0);
  // Python evaluates the sum from the left, so the slot is read after the reset: 1 + (-1) = 0,
  // where the 3 set earlier would have given 4.
  EXPECT_EQ(EvalInt("h_g.Reset() + h_g.GetCurrentAutoSaveSlot()"), 0)
      << "Reset answers 1, the slot is -1";
  EXPECT_TRUE(EvalTrue("h_g.GetMPGameStateBase() is None"));
  EXPECT_TRUE(EvalTrue("h_g.GetPlayerMaster() is None"));
  // One level is listed, so index 5 is out of range. The refused call leaves the current level as
  // it was, which the next line confirms.
  EXPECT_EQ(EvalInt("h_g.SetCurrentLevelByIndex(5)"), 1) << "refused in the log, not an error";
  EXPECT_EQ(EvalText("h_g.GetCurrentLevel().GetName()"), "docks");
  EXPECT_EQ(NewErrors(), 0);
  state.FinalCleanup();
}

// Adds players through the master's own row and through the list's handle, then removes them,
// checking that the list never holds a duplicate, a null or a foreign node, and that whatever
// leaves it is destroyed.
TEST_F(ScriptGameStateTest, PlayerMasterRowsKeepItsOwnedListWhole) {
  LogCapture log;
  PGameStateBase state;
  state.CreatePlayerMaster();
  PPlayerMaster* master = state.GetPlayerMaster();
  ASSERT_NE(master, nullptr);
  // A node handle reads null once its node is destroyed. That lets the checks below ask whether
  // the list deleted a player, where a raw pointer would simply dangle.
  PNodeHandle<PPlayer> guest(PPlayer::CreateNamed("guest"));
  PNodeHandle<PPlayer> second(PPlayer::CreateNamed("second"));
  PDNode other;
  SetGlobal("h_gs", PScriptWrapNode(&state, PGameStateBase::s_typeId));
  SetGlobal("h_p", PScriptWrapNode(guest.Get(), PPlayer::s_typeId));
  SetGlobal("h_q", PScriptWrapNode(second.Get(), PPlayer::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&other, PDNode::s_typeId));
  // Three calls, one success: the guest is added, the same guest again is refused as a duplicate,
  // and the plain node is refused as no player. Since each call answers 1, the sum of 3 says
  // nothing about success, and the list size of 1 below does.
  ASSERT_EQ(RunScript("h_pm = h_gs.GetPlayerMaster()\n"
                      "h_added = h_pm.AddPlayer(h_p) + h_pm.AddPlayer(h_p) + h_pm.AddPlayer(h_o)\n"
                      "h_list = h_pm.GetPlayers()\n"),
            1);
  EXPECT_EQ(EvalInt("h_added"), 3) << "refusals answer 1, with a logged warning";
  EXPECT_TRUE(log.Contains("player 'guest' is listed already"));
  EXPECT_TRUE(log.Contains("AddPlayer with DNode; refused"));
  EXPECT_TRUE(guest->IsInitialized());
  EXPECT_EQ(EvalInt("h_list.GetSize()"), 1);
  EXPECT_EQ(EvalText("h_list.Get(0).GetName()"), "guest");

  // The list's handle adds through AddPlayer and destroys what it removes.
  EXPECT_EQ(EvalInt("h_list.Add(h_q) + h_list.Add(None) + h_list.Add(h_q)"), 3);
  // The handle checks the node's type while converting the argument and raises, whereas
  // h_pm.AddPlayer(h_o) above took the same node and refused it in the log. The exception is
  // handed back by ErrorOf and does not add to the console's error count, as the final check
  // shows.
  EXPECT_EQ(ErrorOf("h_list.Add(h_o)"),
            "TypeError: Add() argument 1 must be a PPlayer node or None");
  EXPECT_EQ(master->GetNumPlayers(), 2);
  EXPECT_TRUE(second->IsInitialized());
  // Index 0 is the guest. The list closes up behind it, so "second" is at index 0 afterwards.
  EXPECT_EQ(EvalInt("h_list.Remove(0)"), 1);
  EXPECT_EQ(guest.Get(), nullptr) << "a removed player is destroyed, not left ownerless";
  EXPECT_EQ(EvalText("h_pm.GetPlayers().Get(0).GetName()"), "second");
  // Setting the count replaces the contents instead of extending them: the one remaining player is
  // destroyed and three entries stand in the list.
  master->SetNumPlayers(3);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(EvalInt("h_list.GetSize()"), 3) << "a view on the live list";
  // Emptying the view empties the master's own list, as the native count on the next line
  // confirms.
  EXPECT_EQ(EvalInt("h_list.Reset()"), 1);
  EXPECT_EQ(master->GetNumPlayers(), 0);
  EXPECT_EQ(NewErrors(), 0);
  state.FinalCleanup();
}

// A game's player: the message rows reach the player's own operations.
class RecordingPlayer : public PPlayer {
 public:
  // The one message without a number, so its entry is "SendMessage:hello;" with no third field.
  void SendMessage(const char* text) override { calls += std::string("SendMessage:") + text + ";"; }
  void SendWarning(const char* text, int value) override { Record("SendWarning", text, value); }
  void SendSuccess(const char* text, int value) override { Record("SendSuccess", text, value); }
  void SendMissionSuccess(const char* text, int value) override {
    Record("SendMissionSuccess", text, value);
  }
  void SendMissionFailure(const char* text, int value) override {
    Record("SendMissionFailure", text, value);
  }
  void SendHint(const char* text, int value) override { Record("SendHint", text, value); }
  void SendSideMissionSuccess(const char* text, int value) override {
    Record("SendSideMissionSuccess", text, value);
  }
  void SetActive(int active) override {
    calls += "SetActive;";
    // The base call stores the flag that GetActive() reads back as 1 in the test. The message
    // overrides skip their base and leave nothing but the recorded text.
    PPlayer::SetActive(active);
  }
  // Appends one entry to a single string, so order and arguments can be compared at once:
  // SendWarning('w', 1) becomes "SendWarning:w:1;".
  void Record(const char* what, const char* text, int value) {
    calls += std::string(what) + ":" + text + ":" + std::to_string(value) + ";";
  }
  std::string calls;
};

// Appends the name of each event it hears, so two deliveries of "ping" read "ping;ping;". The
// sender is ignored.
class CountingListener : public PDNode {
 public:
  void EventIn(const char* name, PDNode*) override { heard += std::string(name) + ";"; }
  std::string heard;
};

TEST_F(ScriptGameStateTest, PlayerRowsCallTheVirtualOperations) {
  RecordingPlayer player;
  CountingListener listener;
  // Wrapped under PPlayer's type id, so the script finds the rows of the base class. The overrides
  // are reached only if those rows make virtual calls.
  SetGlobal("h_p", PScriptWrapNode(&player, PPlayer::s_typeId));
  SetGlobal("h_l", PScriptWrapNode(&listener, PDNode::s_typeId));
  EXPECT_EQ(EvalInt("h_p.GetActive()"), 0);
  // A Python list display is evaluated from left to right, which fixes the order expected in
  // player.calls. It also keeps each answer separately, so one row failing to answer 1 would show
  // by its position.
  ASSERT_EQ(RunScript("h_r = [h_p.SetActive(1), h_p.SendMessage('hello'),\n"
                      "       h_p.SendWarning('w', 1), h_p.SendSuccess('s', 2),\n"
                      "       h_p.SendMissionSuccess('ms', 3), h_p.SendMissionFailure('mf', 4),\n"
                      "       h_p.SendHint('h', 5), h_p.SendSideMissionSuccess('ss', 6)]\n"),
            1);
  EXPECT_EQ(EvalText("h_r"), "[1, 1, 1, 1, 1, 1, 1, 1]");
  EXPECT_EQ(player.calls,
            "SetActive;SendMessage:hello;SendWarning:w:1;SendSuccess:s:2;SendMissionSuccess:ms:3;"
            "SendMissionFailure:mf:4;SendHint:h:5;SendSideMissionSuccess:ss:6;");
  EXPECT_EQ(EvalInt("h_p.GetActive()"), 1);

  // Registered twice, heard twice; deregistering removes one of the two.
  ASSERT_EQ(RunScript("h_p.RegisterEventListener(h_l)\nh_p.RegisterEventListener(h_l)\n"), 1);
  player.ThrowEvent("ping", nullptr);
  EXPECT_EQ(listener.heard, "ping;ping;");
  // Two registrations minus one leaves one, so a single call does not clear every registration of
  // the same listener.
  EXPECT_EQ(EvalInt("h_p.DeregisterEventListener(h_l)"), 1);
  EXPECT_EQ(player.GetNumEventListeners(), 1);
  EXPECT_EQ(EvalInt("h_p.DeregisterEventListener(None)"), 1) << "nothing when absent";
  EXPECT_EQ(player.GetNumEventListeners(), 1);
  EXPECT_EQ(NewErrors(), 0);
}

// Writes each value through its script setter and reads it back through the getter, then looks at
// a few of the results from the C++ side.
TEST_F(ScriptGameStateTest, GameModeAndAchievementRowsStoreTheirValues) {
  PGameModeManager manager;
  PGameMode mode;
  PAchievement achievement;
  SetGlobal("h_m", PScriptWrapNode(&manager, PGameModeManager::s_typeId));
  SetGlobal("h_g", PScriptWrapNode(&mode, PGameMode::s_typeId));
  SetGlobal("h_a", PScriptWrapNode(&achievement, PAchievement::s_typeId));
  EXPECT_EQ(EvalText("h_a.GetStatsName()"), "");
  // The value is Python source text, pasted into both the call and the comparison: the row with 7
  // runs h_m.SetVariantLevel(7) and then h_m.GetVariantLevel() == 7. A string therefore carries
  // its own quotes, as 'crates' does.
  struct Case {
    const char* set;
    const char* get;
    const char* value;
  };
  const Case cases[] = {
      {"h_m.SetSinglePlayer", "h_m.GetSinglePlayer", "1"},
      {"h_m.SetNumGameModes", "h_m.GetNumGameModes", "4"},
      {"h_m.SetHotSeatMode", "h_m.GetIsHotSeatMode", "1"},
      {"h_m.SetVariantLevel", "h_m.GetVariantLevel", "7"},
      {"h_g.SetIsActive", "h_g.GetIsActive", "1"},
      {"h_a.SetType", "h_a.GetType", "3"},
      {"h_a.SetStatsName", "h_a.GetStatsName", "'crates'"},
      {"h_a.SetUnlockCounter", "h_a.GetUnlockCounter", "2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalInt(std::string(c.set) + "(" + c.value + ")"), 1) << c.set;
    EXPECT_TRUE(EvalTrue(std::string(c.get) + "() == " + c.value)) << c.get;
  }
  EXPECT_EQ(manager.GetNumGameModes(), 4);
  EXPECT_EQ(manager.GetGameModes().GetCount(), 0) << "a stored number, not the list";
  // 2.5 has an exact float representation, so it survives the trip from Python's double and back.
  // A value such as 0.1 would fail the equality in the loop.
  EXPECT_EQ(achievement.GetUnlockCounter(), 2.5f);
  // Scripts see a game mode as a dynamic node: the behaviour's rows are not in its table.
  EXPECT_TRUE(EvalTrue("h_g.GetActive is None and h_m.GetActive is not None"));
  EXPECT_EQ(NewErrors(), 0);
}

// A level info belongs to one game state at a time. This covers the ways a script could break that
// through the array's handle: a duplicate, None, an info of another state, and removal.
TEST_F(ScriptGameStateTest, LevelArrayHandleKeepsTheOwnedArrayWhole) {
  LogCapture log;
  PGameStateBase state;
  state.SetName("gs");
  PGameStateBase other;
  other.SetName("other");
  PNodeHandle<PLevelInfo> docks(PLevelInfo::CreateNamed("docks"));
  PNodeHandle<PLevelInfo> port(PLevelInfo::CreateNamed("port"));
  PNodeHandle<PLevelInfo> foreign(PLevelInfo::CreateNamed("foreign"));
  // Gives this info an owner before the script tries to add it to the first state, which is what
  // makes that attempt refusable.
  other.AddLevelInfo(foreign.Get());
  PDNode node;
  SetGlobal("h_gs", PScriptWrapNode(&state, PGameStateBase::s_typeId));
  SetGlobal("h_d", PScriptWrapNode(docks.Get(), PLevelInfo::s_typeId));
  SetGlobal("h_p", PScriptWrapNode(port.Get(), PLevelInfo::s_typeId));
  SetGlobal("h_f", PScriptWrapNode(foreign.Get(), PLevelInfo::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&node, PDNode::s_typeId));
  // Six calls answer 1 each, but only two add anything: docks on the first Add and port on the
  // last AddLevelInfo. In between, docks is refused twice as a duplicate, None once, and the
  // foreign info once. Both routes, the handle and the state's own row, apply the same duplicate
  // rule.
  ASSERT_EQ(
      RunScript("h_list = h_gs.GetLevelArray()\n"
                "h_added = h_list.Add(h_d) + h_list.Add(h_d) + h_list.Add(None) + h_list.Add(h_f)\n"
                "h_added += h_gs.AddLevelInfo(h_d) + h_gs.AddLevelInfo(h_p)\n"),
      1);
  EXPECT_EQ(EvalInt("h_added"), 6) << "refusals answer 1, with a logged warning";
  EXPECT_TRUE(log.Contains("level info 'docks' is listed already; refused"));
  EXPECT_TRUE(log.Contains("AddLevelInfo without a level info; refused"));
  EXPECT_TRUE(log.Contains("level info 'foreign' belongs to game state 'other'; refused"));
  EXPECT_EQ(ErrorOf("h_list.Add(h_o)"),
            "TypeError: Add() argument 1 must be a PLevelInfo node or None");
  // Fatal, because the removals below rely on docks being at index 0 and port at index 1.
  ASSERT_EQ(state.GetLevelCount(), 2);
  EXPECT_EQ(docks->GetGameState(), &state);
  // The refused Add must not have moved the info to the new state on its way out.
  EXPECT_EQ(foreign->GetGameState(), &other);

  // What the handle removes is destroyed; the current level goes with it.
  state.SetCurrentLevel(docks.Get());
  EXPECT_EQ(EvalInt("h_list.Remove(0)"), 1);
  EXPECT_EQ(docks.Get(), nullptr) << "a removed level info is destroyed, not leaked";
  EXPECT_EQ(state.GetCurrentLevel(), nullptr);
  EXPECT_EQ(EvalText("h_list.Get(0).GetName()"), "port");
  // Reset destroys the entries as Remove does; port was the only one left.
  EXPECT_EQ(EvalInt("h_list.Reset()"), 1);
  EXPECT_EQ(port.Get(), nullptr);
  EXPECT_EQ(EvalInt("h_gs.GetLevelCount()"), 0);
  // Emptying one state's array leaves the other state's level info alive.
  ASSERT_NE(foreign.Get(), nullptr);
  EXPECT_EQ(NewErrors(), 0);
  state.FinalCleanup();
  other.FinalCleanup();
}

TEST_F(ScriptGameStateTest, HighlightedObjectsFromScripts) {
  PEditorMaster master;
  PDNode kept;
  kept.SetName("kept");
  // On the heap, unlike the other two nodes, so that it can be deleted while it is still
  // highlighted.
  auto* gone = new PDNode;
  gone->SetName("gone");
  PDNode other;
  SetGlobal("h_em", PScriptWrapNode(&master, PEditorMaster::s_typeId));
  SetGlobal("h_a", PScriptWrapNode(&kept, PDNode::s_typeId));
  SetGlobal("h_b", PScriptWrapNode(gone, PDNode::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&other, PDNode::s_typeId));
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0);
  // None is accepted as an entry here, unlike in the player and level lists, so the highlighted
  // list is kept, null, gone: three entries.
  ASSERT_EQ(RunScript("h_em.AddHighlightedObject(h_a)\nh_em.AddHighlightedObject(None)\n"
                      "h_em.AddHighlightedObject(h_b)\n"),
            1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 1);
  // Clears the changed flag, so that the next check shows whether removing an absent object raises
  // it again.
  master.FrameMove(0.1f);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0) << "cleared by the frame";
  EXPECT_EQ(EvalInt("h_em.RemoveHighlightedObject(h_o)"), 1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0) << "absent: nothing changes";

  // Taken before the deletion on purpose: this handle keeps showing three entries, with the
  // deleted one reading as None.
  ASSERT_EQ(RunScript("h_list = h_em.GetHighlightedObjects()\n"), 1);
  delete gone;  // the view reads it as None, never as freed memory
  EXPECT_EQ(EvalInt("h_list.GetSize()"), 3);
  EXPECT_TRUE(EvalTrue("h_list.Get(1) is None and h_list.Get(2) is None"));
  EXPECT_EQ(EvalText("h_list.Get(0).GetName()"), "kept");
  // Asking for the list afresh drops the entry whose node was deleted but keeps the null that was
  // added deliberately: 3 - 1 = 2.
  EXPECT_EQ(EvalInt("h_em.GetHighlightedObjects().GetSize()"), 2) << "deleted entries are dropped";
  // Removes that null entry, which leaves only "kept" and raises the changed flag.
  ASSERT_EQ(RunScript("h_em.RemoveHighlightedObject(None)\n"), 1);
  EXPECT_EQ(master.GetHighlightedCount(), 1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 1);

  // A character reference's "eDeleted" takes the sender out; the flag stays as it was.
  master.AddHighlightedObject(&other);
  // The second entry for the same node brings the count to 3. The event below must remove both of
  // them to reach 1.
  master.AddHighlightedObject(&other);
  // Brings the flag to 0 first. Otherwise the two additions would have left it at 1 and the check
  // after the event would prove nothing.
  master.FrameMove(0.1f);
  master.OnEvent(eOCharRefEvent::kGroupId, eOCharRefEvent::eDeleted, &other, nullptr);
  ASSERT_EQ(master.GetHighlightedCount(), 1);
  EXPECT_EQ(master.GetHighlighted(0), &kept);
  EXPECT_EQ(master.HighlightedObjectsHaveChanged(), 0);
  master.OnLevelCleanup();
  EXPECT_EQ(master.GetHighlightedCount(), 0);
  EXPECT_EQ(NewErrors(), 0);
}

// The tools live below an executable folder whose name holds quotes and a parenthesis.
class EditorToolsTest : public ScriptGameStateTest {
 protected:
  void SetUp() override {
    ScriptGameStateTest::SetUp();
    // The quotes and the parenthesis would end a Python string literal or call early if the path
    // were pasted into command text. The trailing slash is needed because the tool folders are
    // appended to the path directly.
    m_exe = testenv::FreshDir() + "/we\"ird');bin/";
    // The folder has to exist, since the paths below climb out of it with "../", and the file
    // system resolves that through a real directory.
    std::filesystem::create_directories(m_exe);
    // Each tool function does nothing but append a word to editor_calls, so one list shows which
    // of them ran and in what order.
    packtest::WriteText(m_exe + "../utilities/python/torvaConsole.py",
                        "editor_calls = []\n"
                        "def InitTorvaEditor(): editor_calls.append('init')\n"
                        "def StartTorvaConsole(): editor_calls.append('console')\n"
                        "def TorvaEditorLevelInit(): editor_calls.append('level')\n"
                        "def StartTorvaEditor(): editor_calls.append('editor')\n"
                        "def CloseTorvaEditor(): editor_calls.append('close')\n"
                        "def CleanupTorvaEditor(): editor_calls.append('cleanup')\n");
    ASSERT_TRUE(SetExecutablePath(m_exe.c_str()));
    // list() takes a copy. A plain reference would be the same object as sys.path, would change
    // along with it, and could not restore it.
    ASSERT_EQ(RunScript("import sys\nh_path = list(sys.path)\n"), 1);
  }
  void TearDown() override {
    // Has to run before the base TearDown, which deletes h_path. The slice assignment refills the
    // existing list, so other holders of sys.path see the restored folders too. editor_calls lacks
    // the h_ prefix and is emptied here instead.
    RunScript("import sys\nsys.path[:] = h_path\neditor_calls = []\n");
    SetExecutablePath("");
    // The settings object is shared by the whole process, so switches left on would start the
    // tools in a later test.
    GetSettings()->SetStartWithTorvaConsole(0);
    GetSettings()->SetStartWithTorvaEditor(0);
    ScriptGameStateTest::TearDown();
  }
  std::string m_exe;
};

TEST_F(EditorToolsTest, StartAddsTheFoldersAsTheyAreAndRunsTheConsole) {
  GetSettings()->SetStartWithTorvaConsole(1);
  PEditorMaster master;
  master.StartTorvaConsole();
  // The paths are handed over as Python string objects, so the test itself does not have to quote
  // them in script text either.
  SetGlobal("h_expected", PyUnicode_DecodeFSDefault(m_exe.c_str()));
  SetGlobal("h_root", PyUnicode_DecodeFSDefault(GetDataRootPath()));
  EXPECT_TRUE(
      EvalTrue("sys.path[-5:] == [h_expected + '../utilities/python/', h_root, "
               "h_expected + '../utilities/wxPython/lib/', h_expected + '../utilities/wxPython/', "
               "h_expected + '../utilities/python/DLLs/']"))
      << EvalText("sys.path[-5:]");
  EXPECT_EQ(master.IsInitialised(), 1);
  EXPECT_EQ(EvalText("editor_calls"), "['init', 'console']");

  master.InitTorvaEditor();  // at most once
  // The editor setting is still off, so this adds only 'level'. The second OnLevelInit, with the
  // setting on, adds 'level' and 'editor'. The two cleanup calls then account for 'close' and
  // 'cleanup'.
  master.OnLevelInit();
  GetSettings()->SetStartWithTorvaEditor(1);
  master.OnLevelInit();
  master.OnLevelCleanup();
  // Turned off first so that the 1 read afterwards can only come from FinalCleanup switching it
  // back on.
  GetSettings()->SetShowAssertDialogWindow(0);
  master.FinalCleanup();
  EXPECT_EQ(GetSettings()->GetShowAssertDialogWindow(), 1);
  EXPECT_EQ(EvalText("editor_calls"),
            "['init', 'console', 'level', 'level', 'editor', 'close', 'cleanup']");
  EXPECT_EQ(NewErrors(), 0);
}

// With the setting off, StartTorvaConsole still appends its five folders to the search path, but
// no tool function is called, then or in the later level and cleanup calls.
TEST_F(EditorToolsTest, WithoutTheConsoleSettingNothingRuns) {
  PEditorMaster master;
  master.StartTorvaConsole();
  EXPECT_EQ(master.IsInitialised(), 0);
  EXPECT_EQ(EvalInt("len(sys.path) - len(h_path)"), 5);
  // The name is absent when this test runs on its own, and an empty list when an earlier test's
  // TearDown has left one behind. Both mean that nothing ran.
  EXPECT_TRUE(EvalTrue("'editor_calls' not in globals() or editor_calls == []"));
  master.OnLevelInit();
  master.OnLevelCleanup();
  master.FinalCleanup();
  EXPECT_TRUE(EvalTrue("'editor_calls' not in globals() or editor_calls == []"));
  EXPECT_EQ(NewErrors(), 0);
}

}  // namespace
