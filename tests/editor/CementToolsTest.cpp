// The tool base and the tool manager: switching with its events in order, a tool that refuses,
// a tool leaving SELECTED by itself or entering it by script, the shortcut buttons, tooltips
// and option names.
#include <gtest/gtest.h>

#include "GameTypesOnce.h"

#include <string>
#include <vector>

#include "editor/PCementTools.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "gamemodule/GameStateFixture.h"
#include "scene/level/PLayer.h"
#include "services/input/PControllerMaster.h"

namespace {

// One log shared by every listened node, so a test can compare the order of events across several
// tools. It lives for the whole process, which is why SetUp empties it and the tests clear it
// again after their preparing steps.
std::vector<std::string> g_events;

// Notes every tool event it hears as "<event> <node name>" ("none" without a node).
class ToolEventLog : public PDNode {
 public:
  // Handles the three tool events of the cement group and returns 0 in every case, whether or not
  // the event was noted.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    const char* what = eventId == eCementEvent::eToolSelected         ? "selected"
                       : eventId == eCementEvent::eToolDeselected     ? "deselected"
                       : eventId == eCementEvent::eCurrentToolChanged ? "current"
                                                                      : nullptr;
    if (groupId != eCementEvent::kGroupId || what == nullptr) {
      return 0;
    }
    // The parameter's kind is checked before the cast, since an event may come without a parameter
    // or with one that holds no node. Both cases are logged as "none".
    PNode* node = parameter != nullptr && parameter->GetKind() == PEventParameter::kNode
                      ? static_cast<PNodeEventParameter*>(parameter)->GetValue()
                      : nullptr;
    g_events.push_back(std::string(what) + " " + (node != nullptr ? node->GetName() : "none"));
    return 0;
  }
};

// A tool that may not be selected now, with two options.
class RefusingTool : public PCementTool {
 public:
  RefusingTool() {
    // The two names differ only in case and the wrong one comes first, so a lookup that ignored
    // case would choose index 0 for "grid" instead of 1.
    m_optionNames.Add("Grid");
    m_optionNames.Add("grid");
  }
  // Answers from a flag, so one test can see the same tool first refused and then accepted.
  bool CanSelect() override { return allowed; }
  int GetOptionCount() override { return 2; }
  void SelectOption(int index) override { chosen.push_back(index); }
  bool allowed = false;
  std::vector<int> chosen;
};

// Puts a manager and four tools in one layer and logs what they announce. The mover, selector and
// painter are held as plain tools because the tests use only the base interface on them.
class CementToolsTest : public GameStateFixture {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    GameStateFixture::SetUp();
    g_events.clear();
    m_layer = PLayer::Create("cementLayer");
    m_layer->AddChild(m_manager = PCementToolManager::CreateNamed("manager"));
    m_layer->AddChild(m_selector = PCementToolSelector::CreateNamed("cementToolSelector"));
    m_layer->AddChild(m_mover = PCementToolMover::CreateNamed("cementToolMover"));
    m_layer->AddChild(m_painter = PCementToolPainter::CreateNamed("CementToolPainter"));
    m_refusing = new RefusingTool;
    m_refusing->SetName("refusing");
    m_layer->AddChild(m_refusing);
    // The manager's tool count and the tools' DESELECTED state are checked without further
    // preparation, so all three passes must have run over the complete layer before a test starts.
    m_layer->PreInitOnce(m_layer);
    m_layer->InitOnce(m_layer);
    m_layer->PostInitOnce(m_layer);
    // Listening starts only after initialisation, so events sent during those passes never reach
    // the log.
    for (PDNode* node :
         std::initializer_list<PDNode*>{m_manager, m_selector, m_mover, m_painter, m_refusing}) {
      for (int id : {eCementEvent::eToolSelected, eCementEvent::eToolDeselected,
                     eCementEvent::eCurrentToolChanged}) {
        node->RegisterEventIdListener(id, &m_log);
      }
    }
  }
  void TearDown() override {
    // The controller comes from the global master and not from this fixture. A button left held
    // here would still be down in the next test's first frame.
    GetControllerMaster()->GetController(0)->ResetState();
    // The layer is cleaned up and deleted while the base fixture's game state still stands; the
    // manager and the tools are its children and are not deleted one by one.
    m_layer->FinalCleanup();
    delete m_layer;
    GameStateFixture::TearDown();
  }

  ToolEventLog m_log;  // outlives the nodes it hears
  PLayer* m_layer = nullptr;
  PCementToolManager* m_manager = nullptr;
  PCementTool* m_selector = nullptr;
  PCementTool* m_mover = nullptr;
  PCementTool* m_painter = nullptr;
  RefusingTool* m_refusing = nullptr;
};

TEST_F(CementToolsTest, SwitchingAnnouncesTheOldToolTheNewOneAndThenTheChangeOnce) {
  // The three named tools and the refusing one; the manager does not count itself.
  ASSERT_EQ(m_manager->GetToolCount(), 4);
  EXPECT_EQ(PCementToolManager::GetInstance(), m_manager);
  for (PCementTool* tool : {m_selector, m_mover, m_painter}) {
    EXPECT_EQ(tool->GetStateIndex(), PCementTool::DESELECTED) << tool->GetName();
  }
  m_manager->SetCurrentTool(m_selector);
  g_events.clear();
  m_manager->SetCurrentTool(m_mover);
  // The old tool is left before the new one is entered, and the change is announced once, at the
  // end, with the new tool.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"deselected cementToolSelector", "selected cementToolMover",
                                      "current cementToolMover"}));
  EXPECT_EQ(m_manager->GetCurrentTool(), m_mover);
  g_events.clear();
  m_manager->SetCurrentTool(m_mover);
  EXPECT_TRUE(g_events.empty()) << "the current, selected tool again";
  // The mover derives from the rotate tool: asking for the rotate tool finds it.
  EXPECT_EQ(m_manager->FindToolByType(PCementToolRotate::s_typeId), m_mover);
  EXPECT_EQ(m_manager->FindToolByType(PCementToolFill::s_typeId), nullptr);
  g_events.clear();
  // Asking for a type the layer does not hold is not ignored: the mover is deselected and the
  // editor ends with no tool.
  m_manager->SelectToolByType(PCementToolFill::s_typeId);
  EXPECT_EQ(g_events, (std::vector<std::string>{"deselected cementToolMover", "current none"}));
  EXPECT_EQ(m_manager->GetCurrentTool(), nullptr);
}

TEST_F(CementToolsTest, ARefusingToolEndsTheSwitchWithNoCurrentTool) {
  m_manager->SetCurrentTool(m_selector);
  g_events.clear();
  m_manager->SetCurrentTool(m_refusing);
  // The old tool is already gone when the new one refuses, and it is not restored. The refusing
  // tool reports "deselected" without ever having reported "selected".
  EXPECT_EQ(g_events, (std::vector<std::string>{"deselected cementToolSelector",
                                                "deselected refusing", "current none"}));
  EXPECT_EQ(m_manager->GetCurrentTool(), nullptr);
  EXPECT_EQ(m_refusing->GetStateIndex(), PCementTool::DESELECTED);
  // A refusal is not remembered: the same tool is accepted as soon as it allows it.
  m_refusing->allowed = true;
  m_manager->SetCurrentTool(m_refusing);
  EXPECT_EQ(m_manager->GetCurrentTool(), m_refusing);
}

TEST_F(CementToolsTest, OnlyTheManagerMakesAToolCurrent) {
  m_manager->SetCurrentTool(m_selector);
  g_events.clear();
  // Put into SELECTED by script: the current tool stays.
  m_mover->SetStateIndex(PCementTool::SELECTED);
  EXPECT_EQ(m_manager->GetCurrentTool(), m_selector);
  EXPECT_EQ(g_events, (std::vector<std::string>{"selected cementToolMover"}));
  // The current tool leaving SELECTED by itself leaves the editor without a tool.
  g_events.clear();
  // Unlike the scripted entry above, this concerns the current tool, so a "current" event follows.
  // The mover, still in SELECTED, does not take its place.
  m_selector->Deselect();
  EXPECT_EQ(g_events, (std::vector<std::string>{"deselected cementToolSelector", "current none"}));
  EXPECT_EQ(m_manager->GetCurrentTool(), nullptr);
}

// The painter with nothing carried and no selection to copy gives the editor up at once.
TEST_F(CementToolsTest, ThePainterWithNothingToCarryDeselectsAtOnce) {
  m_manager->SetCurrentTool(m_selector);
  g_events.clear();
  m_manager->SetCurrentTool(m_painter);
  // The painter is entered and left within the one SetCurrentTool call, so the only "current"
  // event is the final one without a tool.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"deselected cementToolSelector", "selected CementToolPainter",
                                      "deselected CementToolPainter", "current none"}));
  EXPECT_EQ(m_manager->GetCurrentTool(), nullptr);
  EXPECT_EQ(m_painter->GetStateIndex(), PCementTool::DESELECTED);
}

TEST_F(CementToolsTest, TheFirstHeldShortcutSelectsItsTool) {
  PController* controller = GetControllerMaster()->GetController(0);
  // Both buttons are down in the same frame, and the later table entry is pressed first, so the
  // result shows that table order decides and not the order of pressing.
  controller->SetButton(59, 1);  // the selector
  controller->SetButton(58, 1);  // the mover, earlier in the table
  m_manager->FrameMove(0.1f);
  EXPECT_EQ(m_manager->GetCurrentTool(), m_mover);
  g_events.clear();
  m_manager->FrameMove(0.1f);
  EXPECT_TRUE(g_events.empty()) << "holding the button changes nothing more";
  // Releases both earlier buttons, so that the fill tool's is the only one held in the next frame.
  controller->ResetState();
  controller->SetButton(61, 1);  // the fill tool: none in the group
  m_manager->FrameMove(0.1f);
  EXPECT_EQ(m_manager->GetCurrentTool(), nullptr);
  EXPECT_EQ(m_mover->GetStateIndex(), PCementTool::DESELECTED);
}

TEST_F(CementToolsTest, TooltipsCarryTheShortcutOfTheExactNodeName) {
  struct Case {
    const char* name;
    const char* suffix;
  };
  for (const Case& c : {Case{"CementToolPainter", "\n(3/NUM9)"}, Case{"cementToolPainter", ""},
                        Case{"cementToolCreator", "\n(ENTER/SPACE)"},
                        Case{"CementToolScale", "\n(5)"}, Case{"cementToolRotate", ""}}) {
    // The same painter object is renamed for each case, so the shortcut can depend only on the
    // node's name and not on its class. "CementToolPainter" gets one, while "cementToolPainter"
    // with a small first letter gets none.
    m_painter->SetName(c.name);
    EXPECT_STREQ(m_painter->GetToolTipWithShortcut().c_str(), c.suffix) << c.name;
  }
  // "grid" skips "Grid" at index 0 and chooses index 1. "GRID" matches neither name, so
  // SelectOption is not called and the list keeps its single entry.
  m_refusing->SelectOptionByName("grid");
  m_refusing->SelectOptionByName("GRID");
  EXPECT_EQ(m_refusing->chosen, std::vector<int>{1}) << "exact and case-sensitive";
}

}  // namespace
