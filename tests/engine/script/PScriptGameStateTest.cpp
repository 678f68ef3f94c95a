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
#include "engine/game/PGameStateBase.h"
#include "engine/game/PPlayerMaster.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PScriptBinding.h"
#include "scene/level/PMainGroup.h"
#include "support/TestEnv.h"

using namespace scripttest;

namespace {

class ScriptGameStateTest : public ::testing::Test {
 protected:
  void SetUp() override { m_errors = ScriptConsole().errors; }
  void TearDown() override {
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
    GetGlobalMainGroup()->SetGameState(nullptr);
  }
  int NewErrors() const { return ScriptConsole().errors - m_errors; }
  int m_errors = 0;
};

TEST_F(ScriptGameStateTest, MethodTablesHaveTheirRowCounts) {
  struct Case {
    int typeId;
    int rows;
  };
  const Case cases[] = {{PGameStateBase::s_typeId, 86}, {PMPGameStateBase::s_typeId, 62},
                        {PSMPGameStateBase::s_typeId, 62}, {PLevelInfo::s_typeId, 27},
                        {PEditorMaster::s_typeId, 47}, {PPlayerMaster::s_typeId, 45}};
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    ASSERT_NE(table, nullptr) << c.typeId;
    EXPECT_EQ(table->count, c.rows) << c.typeId;
  }
}

TEST_F(ScriptGameStateTest, GameStateAndLevelInfoRows) {
  EXPECT_EQ(EvalInt("GetGameState()"), 0) << "0 while the main group has none";
  EXPECT_EQ(EvalText("GetMainGroup().GetName()"), "MainGroup");
  PGameStateBase state;
  state.SetName("gs");
  auto* info = PLevelInfo::CreateNamed("docks");
  info->GetLayers().Add("a");
  SetGlobal("h_gs", PScriptWrapNode(&state, PGameStateBase::s_typeId));
  SetGlobal("h_li", PScriptWrapNode(info, PLevelInfo::s_typeId));
  ASSERT_EQ(RunScript("SetGameState(h_gs)\n"
                      "h_g = GetGameState()\n"
                      "h_g.AddLevelInfo(h_li)\n"
                      "h_g.SetCurrentLevelByName('docks')\n"
                      "h_g.SetCurrentLevel(h_g.GetCurrentLevel())\n"
                      "h_g.SetCurrentAutoSaveSlot(3)\n"
                      "h_li.SetLevelName('Docks')\n"),
            1);
  EXPECT_EQ(GetCurrentGameState(), &state);
  EXPECT_EQ(EvalInt("h_g.GetLevelCount()"), 1);
  EXPECT_EQ(EvalInt("h_g.GetLevelArray().GetSize()"), 1);
  EXPECT_EQ(EvalInt("h_g.GetForceNextLevel()"), 1) << "the current info selected again";
  EXPECT_EQ(EvalText("h_g.GetCurrentLevel().GetLevelName()"), "Docks");
  EXPECT_EQ(EvalText("h_li.GetGameState().GetName()"), "gs");
  EXPECT_EQ(EvalInt("h_li.GetLayers().GetSize()"), 1);
  EXPECT_EQ(EvalInt("h_li.IsMultiplayerLevel() + h_li.IsMainSinglePlayerLevel()"), 0);
  EXPECT_EQ(EvalInt("h_g.Reset() + h_g.GetCurrentAutoSaveSlot()"), 0) << "Reset answers 1, the slot is -1";
  EXPECT_TRUE(EvalTrue("h_g.GetMPGameStateBase() is None"));
  EXPECT_TRUE(EvalTrue("h_g.GetPlayerMaster() is None"));
  EXPECT_EQ(EvalInt("h_g.SetCurrentLevelByIndex(5)"), 1) << "refused in the log, not an error";
  EXPECT_EQ(EvalText("h_g.GetCurrentLevel().GetName()"), "docks");
  EXPECT_EQ(NewErrors(), 0);
  state.FinalCleanup();
}

TEST_F(ScriptGameStateTest, PlayerMasterRowsKeepItsOwnedListWhole) {
  LogCapture log;
  PGameStateBase state;
  state.CreatePlayerMaster();
  PPlayerMaster* master = state.GetPlayerMaster();
  ASSERT_NE(master, nullptr);
  PNodeHandle<PPlayer> guest(PPlayer::CreateNamed("guest"));
  PNodeHandle<PPlayer> second(PPlayer::CreateNamed("second"));
  PDNode other;
  SetGlobal("h_gs", PScriptWrapNode(&state, PGameStateBase::s_typeId));
  SetGlobal("h_p", PScriptWrapNode(guest.Get(), PPlayer::s_typeId));
  SetGlobal("h_q", PScriptWrapNode(second.Get(), PPlayer::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&other, PDNode::s_typeId));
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
  EXPECT_EQ(ErrorOf("h_list.Add(h_o)"), "TypeError: Add() argument 1 must be a PPlayer node or None");
  EXPECT_EQ(master->GetNumPlayers(), 2);
  EXPECT_TRUE(second->IsInitialized());
  EXPECT_EQ(EvalInt("h_list.Remove(0)"), 1);
  EXPECT_EQ(guest.Get(), nullptr) << "a removed player is destroyed, not left ownerless";
  EXPECT_EQ(EvalText("h_pm.GetPlayers().Get(0).GetName()"), "second");
  master->SetNumPlayers(3);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(EvalInt("h_list.GetSize()"), 3) << "a view on the live list";
  EXPECT_EQ(EvalInt("h_list.Reset()"), 1);
  EXPECT_EQ(master->GetNumPlayers(), 0);
  EXPECT_EQ(NewErrors(), 0);
  state.FinalCleanup();
}

TEST_F(ScriptGameStateTest, HighlightedObjectsFromScripts) {
  PEditorMaster master;
  PDNode kept;
  kept.SetName("kept");
  auto* gone = new PDNode;
  gone->SetName("gone");
  PDNode other;
  SetGlobal("h_em", PScriptWrapNode(&master, PEditorMaster::s_typeId));
  SetGlobal("h_a", PScriptWrapNode(&kept, PDNode::s_typeId));
  SetGlobal("h_b", PScriptWrapNode(gone, PDNode::s_typeId));
  SetGlobal("h_o", PScriptWrapNode(&other, PDNode::s_typeId));
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0);
  ASSERT_EQ(RunScript("h_em.AddHighlightedObject(h_a)\nh_em.AddHighlightedObject(None)\n"
                      "h_em.AddHighlightedObject(h_b)\n"),
            1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 1);
  master.FrameMove(0.1f);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0) << "cleared by the frame";
  EXPECT_EQ(EvalInt("h_em.RemoveHighlightedObject(h_o)"), 1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 0) << "absent: nothing changes";

  ASSERT_EQ(RunScript("h_list = h_em.GetHighlightedObjects()\n"), 1);
  delete gone;  // the view reads it as None, never as freed memory
  EXPECT_EQ(EvalInt("h_list.GetSize()"), 3);
  EXPECT_TRUE(EvalTrue("h_list.Get(1) is None and h_list.Get(2) is None"));
  EXPECT_EQ(EvalText("h_list.Get(0).GetName()"), "kept");
  EXPECT_EQ(EvalInt("h_em.GetHighlightedObjects().GetSize()"), 2) << "deleted entries are dropped";
  ASSERT_EQ(RunScript("h_em.RemoveHighlightedObject(None)\n"), 1);
  EXPECT_EQ(master.GetHighlightedCount(), 1);
  EXPECT_EQ(EvalInt("h_em.HighlightedObjectsHaveChanged()"), 1);

  // A character reference's "eDeleted" takes the sender out; the flag stays as it was.
  master.AddHighlightedObject(&other);
  master.AddHighlightedObject(&other);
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
    m_exe = testenv::FreshDir() + "/we\"ird');bin/";
    std::filesystem::create_directories(m_exe);
    packtest::WriteText(m_exe + "../utilities/python/torvaConsole.py",
                        "editor_calls = []\n"
                        "def InitTorvaEditor(): editor_calls.append('init')\n"
                        "def StartTorvaConsole(): editor_calls.append('console')\n"
                        "def TorvaEditorLevelInit(): editor_calls.append('level')\n"
                        "def StartTorvaEditor(): editor_calls.append('editor')\n"
                        "def CloseTorvaEditor(): editor_calls.append('close')\n"
                        "def CleanupTorvaEditor(): editor_calls.append('cleanup')\n");
    ASSERT_TRUE(SetExecutablePath(m_exe.c_str()));
    ASSERT_EQ(RunScript("import sys\nh_path = list(sys.path)\n"), 1);
  }
  void TearDown() override {
    RunScript("import sys\nsys.path[:] = h_path\neditor_calls = []\n");
    SetExecutablePath("");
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
  SetGlobal("h_expected", PyUnicode_DecodeFSDefault(m_exe.c_str()));
  SetGlobal("h_root", PyUnicode_DecodeFSDefault(GetDataRootPath()));
  EXPECT_TRUE(EvalTrue("sys.path[-5:] == [h_expected + '../utilities/python/', h_root, "
                       "h_expected + '../utilities/wxPython/lib/', h_expected + '../utilities/wxPython/', "
                       "h_expected + '../utilities/python/DLLs/']"))
      << EvalText("sys.path[-5:]");
  EXPECT_EQ(master.IsInitialised(), 1);
  EXPECT_EQ(EvalText("editor_calls"), "['init', 'console']");

  master.InitTorvaEditor();  // at most once
  master.OnLevelInit();
  GetSettings()->SetStartWithTorvaEditor(1);
  master.OnLevelInit();
  master.OnLevelCleanup();
  GetSettings()->SetShowAssertDialogWindow(0);
  master.FinalCleanup();
  EXPECT_EQ(GetSettings()->GetShowAssertDialogWindow(), 1);
  EXPECT_EQ(EvalText("editor_calls"), "['init', 'console', 'level', 'level', 'editor', 'close', 'cleanup']");
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(EditorToolsTest, WithoutTheConsoleSettingNothingRuns) {
  PEditorMaster master;
  master.StartTorvaConsole();
  EXPECT_EQ(master.IsInitialised(), 0);
  EXPECT_EQ(EvalInt("len(sys.path) - len(h_path)"), 5);
  EXPECT_TRUE(EvalTrue("'editor_calls' not in globals() or editor_calls == []"));
  master.OnLevelInit();
  master.OnLevelCleanup();
  master.FinalCleanup();
  EXPECT_TRUE(EvalTrue("'editor_calls' not in globals() or editor_calls == []"));
  EXPECT_EQ(NewErrors(), 0);
}

}  // namespace
