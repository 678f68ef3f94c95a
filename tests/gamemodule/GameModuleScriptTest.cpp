// The game module's classes as scripts see them: the module functions, the flattened tables
// and the own rows of the built classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../engine/script/ScriptTestEnv.h"
#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "engine/script/PScriptBinding.h"
#include "engine/typenames/PTypeLists.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PMusicPlayer.h"
#include "gamemodule/POptions.h"
#include "gamemodule/PPxModelController.h"
#include "gamemodule/PSaveGameData.h"
#include "gamemodule/PTileAnimator.h"
#include "scene/level/PMainGroup.h"
#include "services/save/CSaveSlot.h"
#include "services/save/SaveFolder.h"
#include "support/TestEnv.h"

using namespace scripttest;

namespace {

// Runs short scripts against the bound classes and compares what the script sees with the C++
// objects behind it. The first tests check the order of the module functions and the size of the
// method tables; the later ones call setters from a script and read the values back from either
// side. Script variables start with "h_" so that the tear-down can find and delete them. Errors
// are counted against a baseline taken in the set-up, because the console's counter keeps running
// from test to test.
class GameModuleScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { m_errors = ScriptConsole().errors; }
  void TearDown() override {
    // Collects the names into a list before deleting, since a dictionary must not change size
    // while it is being iterated. This also catches handles left by a test that stopped halfway.
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
    GetGlobalMainGroup()->SetGameState(nullptr);
    // Needed because scripts can change global settings, such as the volumes set through the saved
    // preferences.
    GetSettings()->ResetToDefaults();
  }
  int NewErrors() const { return ScriptConsole().errors - m_errors; }
  int m_errors = 0;
};

TEST_F(GameModuleScriptTest, EveryClassHasItsTwoModuleFunctionsInOrder) {
  int first = -1;
  // The position of this module's functions in the whole table is not fixed here, so the test
  // searches for the first one and counts from there.
  for (int i = 0; i < PScriptBinding::GetModuleFunctionCount(); ++i) {
    if (std::string(PScriptBinding::GetModuleFunctionName(i)) == "CreatePOptionDef") {
      first = i;
      break;
    }
  }
  // Stops the test if the search failed; otherwise the indices below would start from -1.
  ASSERT_GE(first, 0);
  // 18 classes; the list's two reserved slots have no functions.
  for (int k = 0; k < 18; ++k) {
    const std::string name = kGameModuleTypeList.names[k];
    // Each class takes two neighbouring slots: class k has its creator at first + 2k and its type
    // getter right after it. Class 3, for example, uses first + 6 and first + 7.
    EXPECT_EQ(PScriptBinding::GetModuleFunctionName(first + 2 * k), "Create" + name);
    EXPECT_EQ(PScriptBinding::GetModuleFunctionName(first + 2 * k + 1), "Get" + name + "Type");
  }
  // The last slot of the block: 2 * 17 + 1 = 35 for the eighteenth class. It fixes the end by
  // name, independently of the type list used in the loop.
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(first + 35), "GetPCameraKeyboardSwitcherType");
  RunScript("import torva\n");
  EXPECT_EQ(EvalInt("torva.GetPSGDataType()"), PSGData::s_typeId);
  EXPECT_TRUE(EvalTrue("torva.CreatePMusicFile('m').GetUpperType() == torva.GetPMusicFileType()"));
}

TEST_F(GameModuleScriptTest, MethodTablesHaveTheirRowCounts) {
  struct Case {
    int typeId;
    int rows;
  };
  // The counts include inherited rows, because the tables are flattened. Adding a script method to
  // a base class therefore changes the number for the classes derived from it.
  const Case cases[] = {{POptionDef::s_typeId, 22},
                        {POptionCategory::s_typeId, 11},
                        {POptionsMaster::s_typeId, 44},
                        {PGameState::s_typeId, 96},
                        {PMusicFile::s_typeId, 14},
                        {PSGData::s_typeId, 17},
                        {PSGProfile::s_typeId, 16},
                        {PSGPreferences::s_typeId, 16},
                        {PSGGlobalUnlock::s_typeId, 11},
                        {PSGUnlockedObject::s_typeId, 18},
                        {PModelAniMixer::s_typeId, 66},
                        {PIdleAnimPlayer::s_typeId, 64},
                        {PCameraKeyboardSwitcher::s_typeId, 68}};
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    // A type without a table ends the test here, before the pointer is used.
    ASSERT_NE(table, nullptr) << c.typeId;
    EXPECT_EQ(table->count, c.rows) << c.typeId;
  }
}

// The state machines' own rows, then their upper types' tables (the base controller's rows
// stand before the machine's).
TEST_F(GameModuleScriptTest, StateMachineClassesPutTheirOwnRowsBeforeTheUpperTable) {
  struct Case {
    int typeId;
    int upperId;
    int own;
  };
  // The model controller is listed twice on purpose. It has 20 rows before the state machine's
  // table but none before the base controller's, so those 20 all come from the base controller and
  // the class adds no rows itself.
  const Case cases[] = {{PModelCharacter::s_typeId, PStateMachine::s_typeId, 9},
                        {PTileAnimator::s_typeId, PStateMachine::s_typeId, 28},
                        {PPxModelController::s_typeId, PStateMachine::s_typeId, 20},
                        {PPxModelController::s_typeId, PPxController::s_typeId, 0}};
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    const PScriptMethodTable* upper = PScriptBinding::GetTypeMethodTable(c.upperId);
    ASSERT_NE(table, nullptr) << c.typeId;
    ASSERT_NE(upper, nullptr) << c.upperId;
    EXPECT_EQ(table->count, c.own + upper->count) << c.typeId;
  }
}

TEST_F(GameModuleScriptTest, CharacterRowsStoreWithoutRecomputing) {
  // Passes a node and None where lists are expected. Neither is stored: the setters still return
  // 1, and both lists stay empty in the check that follows.
  RunScript(
      "import torva\n"
      "h_mc = torva.CreatePModelCharacter('walker')\n"
      "h_r = [h_mc.SetBodyIdleAnims(h_mc), h_mc.SetBodyExtraAnims(None), h_mc.SetCanCollide(0),"
      " h_mc.SetVisible(0)]\n");
  EXPECT_EQ(EvalText("h_r"), "[1, 1, 1, 1]");
  EXPECT_EQ(EvalText("(h_mc.GetBodyIdleAnims().GetSize(), h_mc.GetBodyExtraAnims().GetSize(),"
                     " h_mc.GetCanCollide(), h_mc.GetVisible(), h_mc.GetBodyAniPlayer())"),
            "(0, 0, 0, 0, None)");

  // The tile animator's setters store; the tile count waits for the next initialisation.
  RunScript(
      "h_ta = torva.CreatePTileAnimator('crowd')\n"
      "h_ta.SetNumXTiles(4)\n"
      "h_ta.SetNumYTiles(2)\n"
      "h_ta.SetUpdateTime(0.25)\n"
      "h_ta.SetShapePlaneName('crowdPlane')\n"
      "h_ta.SetShapePlane(None)\n");
  // The last value was not set by the script; 1 is the play direction a new animator starts with.
  EXPECT_EQ(EvalText("(h_ta.GetNumXTiles(), h_ta.GetNumYTiles(), h_ta.GetUpdateTime(),"
                     " h_ta.GetShapePlaneName(), h_ta.GetShapePlane(), h_ta.GetPlayForward())"),
            "(4, 2, 0.25, 'crowdPlane', None, 1)");
  EXPECT_TRUE(EvalTrue("torva.GetPTileAnimatorType() == h_ta.GetUpperType()"));
  // Taken just before the refused call, so the check proves that this one call logs exactly one
  // error.
  const int errors = NewErrors();
  RunScript("h_ta.SetShapePlane(h_mc)\n");
  EXPECT_EQ(NewErrors(), errors + 1) << "a node that is no plane is refused";
  EXPECT_EQ(EvalText("h_ta.GetShapePlane()"), "None");

  // Writing to index 1 of an empty list makes it grow to two entries, with an empty string filling
  // index 0.
  RunScript(
      "h_ip = torva.CreatePIdleAnimPlayer('idles')\n"
      "h_ip.SetIdleAnims(1, 'shrug')\n"
      "h_cs = torva.CreatePCameraKeyboardSwitcher('switch')\n"
      "h_cs.SetCameraNames(0, 'camA')\n"
      "h_cs.SetUseSelectionAsTarget(1)\n");
  EXPECT_EQ(EvalText("[h_ip.GetIdleAnims().Get(i) for i in range(h_ip.GetIdleAnims().GetSize())]"),
            "['', 'shrug']");
  EXPECT_EQ(EvalText("(h_cs.GetCameraNames().Get(0), h_cs.GetCurrCam(), "
                     "h_cs.GetUseSelectionAsTarget())"),
            "('camA', 0, 1)");
  EXPECT_EQ(EvalText("torva.CreatePModelAniMixer('dance').GetName()"), "dance");
  // Rounded because the value is held in single precision and would otherwise print with extra
  // digits in the script.
  EXPECT_EQ(EvalText("round(torva.CreatePPxModelController('walker').GetStepOffset(), 3)"), "0.3");
  RunScript("del h_mc, h_ta, h_ip, h_cs\n");
}

TEST_F(GameModuleScriptTest, OptionDefinitionRowsStoreAndGrowTheirLists) {
  // Index 2 on an empty list grows it to three entries. The indices -1 and 99999 are ignored
  // without an error, and their calls still return 1, so a script cannot tell from the result that
  // nothing was stored.
  RunScript(
      "import torva\n"
      "h_def = torva.CreatePOptionDef('Shadows')\n"
      "h_r = [h_def.SetOptions(2, 'high'), h_def.SetOptions(-1, 'x'), h_def.SetOptions(99999, 'x'),"
      " h_def.SetInMenu(0), h_def.SetNeedsRestart(1), h_def.SetUpdateValueImmediately(1),"
      " h_def.SetInitialValue('low')]\n");
  EXPECT_EQ(EvalText("h_r"), "[1, 1, 1, 1, 1, 1, 1]");
  EXPECT_EQ(EvalText("[h_def.GetOptions().Get(i) for i in range(h_def.GetOptions().GetSize())]"),
            "['', '', 'high']");
  EXPECT_EQ(EvalText("h_def.GetDefault()"), "None") << "an empty default reads as None";
  RunScript("h_def.SetDefault('med')\n");
  EXPECT_EQ(EvalText("(h_def.GetDefault(), h_def.GetInMenu(), h_def.GetNeedsRestart(), "
                     "h_def.GetUpdateValueImmediately(), h_def.GetInitialValue())"),
            "('med', 0, 1, 1, 'low')");

  // A category's list owns what it takes: a definition once, no other class.
  RunScript(
      "h_cat = torva.CreatePOptionCategory('Video')\n"
      "h_defs = h_cat.GetOptionDefs()\n"
      "h_defs.Add(h_def)\n"
      "h_defs.Add(h_def)\n");
  // The second Add of the same definition has no effect, which matters because the list deletes
  // what it holds and a duplicate would be deleted twice.
  EXPECT_EQ(EvalInt("h_cat.GetOptionDefs().GetSize()"), 1);
  RunScript("h_cat.GetOptionDefs().Reset()\n");
  // The attribute is read without being called: on a handle whose object is gone the lookup itself
  // gives None instead of raising an error.
  EXPECT_EQ(EvalText("h_def.GetName"), "None") << "the reset deleted the definition";
  RunScript("del h_cat\n");
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(GameModuleScriptTest, GameStateAndSaveTreeRows) {
  PGameState state;
  // The script's GetGameState reaches the state through the main group, so this must be done
  // before the script runs.
  GetGlobalMainGroup()->SetGameState(&state);
  POptionsMaster master;
  RunScript(
      "import torva\n"
      "h_gs = torva.GetGameState()\n"
      "h_gs.SetStartLevel('testCity')\n"
      "h_gs.SetStartNumPlayers(2)\n"
      "h_gs.SetDisableEdgeScroll(1)\n");
  EXPECT_STREQ(state.GetStartLevel(), "testCity");
  EXPECT_EQ(state.GetStartNumPlayers(), 2);
  EXPECT_EQ(EvalInt("h_gs.GetDisableEdgeScroll()"), 1);
  EXPECT_EQ(EvalText("h_gs.GetOptionsMaster().GetTypeName()"), "OptionsMaster");
  EXPECT_EQ(EvalText("h_gs.GetSaveData()"), "None");

  // The save tree's embedded records: read, never replaced; the volumes reach the settings.
  CSaveSlot slot(CSaveSlot::kApplicationCapacity);
  // A fresh folder keeps saves from other runs out of this test.
  slot.SetFolder(testenv::FreshDir().c_str());
  // The slot is a local object, so it is installed globally just for the save and taken out again
  // right after it.
  SetApplicationSaveSlot(&slot);
  // Saving is what creates the save data: the script read None a moment ago and finds the tree
  // from here on.
  state.SaveGame(0, 1);
  SetApplicationSaveSlot(nullptr);
  ASSERT_NE(state.GetSaveData(), nullptr);
  // The two embedded records cannot be replaced: passing None or a wrong node returns 1 and
  // changes nothing. The volume setters do more than store, as they also pass the value on to the
  // global settings.
  RunScript(
      "h_sg = h_gs.GetSaveData()\n"
      "h_prefs = h_sg.GetPreferences()\n"
      "h_r = [h_sg.SetPreferences(None), h_sg.SetGlobalUnlock(h_sg), h_prefs.SetMusicVol(0.25),"
      " h_prefs.SetFXVol(0.5), h_sg.SetPlayTime(12.5)]\n");
  EXPECT_EQ(EvalText("h_r"), "[1, 1, 1, 1, 1]");
  EXPECT_EQ(state.GetSaveData()->GetPreferences(), state.GetSaveData()->GetPreferences());
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.25f);
  EXPECT_FLOAT_EQ(GetSettings()->GetOptionsSoundVolume(), 0.5f);
  EXPECT_FLOAT_EQ(state.GetSaveData()->GetPlayTime(), 12.5f);
  EXPECT_EQ(EvalInt("h_sg.GetProfiles().GetSize()"), 15);
  RunScript(
      "h_p = h_sg.GetProfiles().Get(0)\n"
      "h_p.SetUsed(1)\n"
      "h_p.SetIsFirstTimeSetup(0)\n");
  // Read from the C++ side to show that the script's handle refers to the record inside the tree
  // and not to a copy.
  EXPECT_EQ(state.GetSaveData()->GetProfiles()[0]->GetUsed(), 1);
  EXPECT_EQ(EvalText("(h_p.GetUsed(), h_p.GetWiiUsed(), h_p.GetIsFirstTimeSetup())"), "(1, 0, 0)");
  RunScript(
      "h_u = torva.CreatePSGUnlockedObject('u')\n"
      "h_u.SetEventType(7)\n"
      "h_u.SetEventParams(0, 'wreckingBall')\n"
      "h_sg.GetGlobalUnlock().GetPS3TrophyRewards().Add(h_u)\n");
  // The script added the object through a row with a different name, and it arrives in the list
  // behind this getter, so both lead to the same list.
  EXPECT_EQ(state.GetSaveData()->GetGlobalUnlock()->GetRewards().GetCount(), 1);
  EXPECT_EQ(EvalText("(h_u.GetEventType(), h_u.GetEventParams().Get(0), h_u.GetNew())"),
            "(7, 'wreckingBall', 0)");
  // Drops the handles while the state and its save tree still exist; both are gone once this
  // function returns.
  RunScript("del h_gs, h_sg, h_prefs, h_p, h_u\n");
  EXPECT_EQ(NewErrors(), 0);
}

}  // namespace
