// The editor's HUDs on a menu character of the test's own: the tool list and its hidden
// tools, the option buttons, the command tooltips, the shortcuts that wait for the level
// characters' post-frame event, "play" while the name entry is open, a failed save, and the
// selection text.
#include <gtest/gtest.h>

#include "GameTypesOnce.h"
#include "MenuInCharacter.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "editor/PCementHUDs.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "gamemodule/GameStateFixture.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "services/input/PControllerMaster.h"
#include "support/ScopedPack.h"
#include "gfx/GfxEntry.h"
#include "support/TestEnv.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

namespace fs = std::filesystem;

const char* kTexts = R"(<texts><global><cement>
  <tooltip><undo>Undo</undo><redo>Redo</redo><noUndo>Nothing to undo</noUndo>
    <noRedo>Nothing to redo</noRedo><save>Save the level</save><saveAs>Save as</saveAs></tooltip>
  <HUDSelection><noSelection>Nothing selected.</noSelection><selected>Selected</selected>
    <selectedObjects>%d objects selected.</selectedObjects></HUDSelection>
</cement></global></texts>)";

// A tool with three options.
class ThreeOptionTool : public PCementTool {
 public:
  int GetOptionCount() override { return 3; }
  PString GetOptionText(int index) override {
    PString text;
    text.Format("option %d%s", index, index == chosen ? " [X]" : "");
    return text;
  }
  void SelectOption(int index) override { chosen = index; }
  int chosen = -1;
};

// The editor location's answers counted; a save fails while failSave is set.
class CountingLocation : public PCementLevelLocation {
 public:
  void PlayLevel() override { calls.push_back("play"); }
  int SaveLevel() override {
    calls.push_back("save");
    return failSave ? 0 : 1;
  }
  void QuitEditor() override { calls.push_back("quit"); }
  std::vector<std::string> calls;
  bool failSave = false;
};

class CementHUDsTest : public GameStateFixture {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    GameStateFixture::SetUp();
    StartEntry(GfxEntry());
    fs::create_directories(m_dir + "/Data");
    SetDataRootPath((m_dir + "/Data/").c_str());
    packtest::WriteText(m_dir + "/Data/texts_en.xml", kTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    m_state->SetPlayingCementLevel(1);
    m_location = new CountingLocation;
    m_location->SetName("editor");
    m_location->SetNodeState(PNode::kInitialized);
    m_state->SetLevelLocation(m_location);
    m_edited = PLayer::Create("edited");
    m_location->SetEditLayer(m_edited);
    m_tools = PLayer::Create("cementLayer");
    m_tools->AddChild(m_manager = PCementToolManager::CreateNamed("manager"));
    m_tools->AddChild(m_selector = PCementToolSelector::CreateNamed("cementToolSelector"));
    m_hidden = PCementToolMover::CreateNamed("cementToolMover");
    m_hidden->SetHidden(1);
    m_tools->AddChild(m_hidden);
    m_options = new ThreeOptionTool;
    m_options->SetName("CementToolFill");
    m_tools->AddChild(m_options);
    m_tools->AddChild(m_history = PCementHistoryManager::CreateNamed("history"));
    m_tools->PreInitOnce(m_tools);
    m_tools->InitOnce(m_tools);
    m_tools->PostInitOnce(m_tools);
    GetControllerMaster()->Reset();
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    if (m_hud != nullptr) {
      m_hud->FinalCleanup();
      m_character->RemoveChild(m_hud);
      for (PDNode* item : m_items) {
        m_character->RemoveChild(item);
        item->FinalCleanup();
        delete item;
      }
      delete m_hud;
      delete m_charRef;
    }
    m_tools->FinalCleanup();
    delete m_tools;
    m_edited->FinalCleanup();
    delete m_edited;
    m_state->SetLevelLocation(nullptr);
    delete m_location;
    GetRessourceMaster()->Reset();
    StopEntry(GfxEntry());
    SetDataRootPath(nullptr);
    GameStateFixture::TearDown();
  }

  // The HUD in a character of its own with the tool list and five option buttons.
  template <class HUD>
  HUD* Init() {
    m_charRef = POCharRef::CreateNamed("hudRef");
    m_character = new PCharacter;  // the char ref deletes it with itself
    m_character->SetName("hud");
    m_character->AttachCharRef(m_charRef);
    m_list = PMenuItemGridScroller::CreateNamed("toolsSelector");
    m_list->SetSizeX(8);
    m_list->SetSizeY(1);
    m_items.push_back(m_list);
    for (int i = 0; i < 5; ++i) {
      PString name;
      name.Format("toolOptionsButton%d", i);
      auto* button = PMenuItemButton::CreateNamed(name.c_str());
      m_items.push_back(button);
    }
    auto* hud = HUD::CreateNamed("hud");
    m_hud = hud;
    menutest::InitInCharacter(m_character, m_items, hud);
    return hud;
  }
  PMenuItem* Option(int index) { return static_cast<PMenuItem*>(m_items[1 + index]); }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (int i = 0; i < m_list->GetNumEntries(); ++i) {
      names.emplace_back(m_list->GetEntryName(i));
    }
    return names;
  }
  // A placed object with an entity, deleted and recorded as the editor's delete does.
  void RecordDeletion(const char* name, const char* entityName) {
    POCharRef* object = POCharRef::CreateNamed(name);
    object->CreateFrame();
    m_edited->AddChild(object);
    PCharacter::CreateNamed(name)->AttachCharRef(object);
    PEntity* entity = PEntity::Create(entityName);
    m_edited->AddChild(entity);
    object->SetEntity(entity);
    object->SetVisible(0);
    m_edited->RemoveChild(object);
    m_edited->RemoveChild(entity);
    PCementHistoryManager::RecordDelete(object);
  }
  int PressButton(PMenuItem* sender, const char* command) {
    PStringEventParameter parameter(command);
    return m_hud->OnEvent(kMenuEventGroup, eButtonPressed, sender, &parameter);
  }
  void PostFrame() {
    m_hud->OnEvent(eLevelCharacterEvent::kGroupId, eLevelCharacterEvent::ePostFrameMove, nullptr,
                   nullptr);
  }

  std::string m_dir = [] {
    std::string dir = testenv::FreshDir();
    fs::create_directories(dir);
    return dir;
  }();
  testenv::ScopedPack m_pack{m_dir};
  CountingLocation* m_location = nullptr;
  PLayer* m_edited = nullptr;
  PLayer* m_tools = nullptr;
  PCementToolManager* m_manager = nullptr;
  PCementTool* m_selector = nullptr;
  PCementTool* m_hidden = nullptr;
  ThreeOptionTool* m_options = nullptr;
  PCementHistoryManager* m_history = nullptr;
  POCharRef* m_charRef = nullptr;
  PCharacter* m_character = nullptr;
  PMenuItemGridScroller* m_list = nullptr;
  std::vector<PDNode*> m_items;
  PCementHUD* m_hud = nullptr;
};

// A hidden tool is not listed; made current by code it leaves no list item held. The current
// tool's item is held pressed and let go when another tool becomes current.
TEST_F(CementHUDsTest, HiddenToolsAreNotListedAndTheCurrentToolIsHeld) {
  auto* hud = Init<PCementHUDTools>();
  EXPECT_EQ(PCementHUDTools::GetInstance(), hud);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"cementToolSelector", "CementToolFill"}));
  m_manager->SetCurrentTool(m_selector);
  PMenuItem* item = hud->GetCurrentToolItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item, m_list->GetItemOfEntryName("cementToolSelector"));
  EXPECT_EQ(item->GetTouchHeld(), 1);
  EXPECT_EQ(item->GetStateIndex(), PMenuItem::PRESSED);
  m_manager->SetCurrentTool(m_hidden);
  EXPECT_EQ(hud->GetCurrentToolItem(), nullptr);
  EXPECT_EQ(item->GetTouchHeld(), 0);
}

// Three options on five buttons: 0 to 2 show the texts, 3 and 4 are hidden; a press of an
// option button applies the option and shows its new text; no tool hides them all.
TEST_F(CementHUDsTest, TheOptionButtonsFollowTheCurrentTool) {
  Init<PCementHUDTools>();
  m_manager->SetCurrentTool(m_options);
  const int visible[5] = {1, 1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Option(i)->GetVisible(), visible[i]) << i;
  }
  EXPECT_STREQ(Option(2)->GetText(), "option 2");
  EXPECT_EQ(PressButton(Option(1), "option1"), 1);
  EXPECT_EQ(m_options->chosen, 1);
  EXPECT_STREQ(Option(1)->GetText(), "option 1 [X]");
  m_manager->SetCurrentTool(nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Option(i)->GetVisible(), 0) << i;
  }
}

TEST_F(CementHUDsTest, CommandTooltipsNameTheRecordAndTheShortcut) {
  auto* hud = Init<PCementHUDTools>();
  const struct {
    const char* command;
    const char* expected;
  } empty[] = {{"undo", "Nothing to undo (CTRL+Z)"},
               {"redo", "Nothing to redo (CTRL+Y)"},
               {"save", "Save the level (CTRL+S)"},
               {"saveAs", "Save as"},
               {"unknown", ""}};
  for (const auto& c : empty) {
    EXPECT_STREQ(hud->CommandToolTip(c.command).c_str(), c.expected) << c.command;
  }
  RecordDeletion("house7", "door");
  EXPECT_STREQ(hud->CommandToolTip("undo").c_str(), "Undo Deleted house7 (entity door) (CTRL+Z)");
  m_history->UndoHistory();
  EXPECT_STREQ(hud->CommandToolTip("redo").c_str(), "Redo Deleted house7 (entity door) (CTRL+Y)");
}

// Of the shortcuts down in one frame only the first runs, and an undo waits for the level
// characters' post-frame event.
TEST_F(CementHUDsTest, OnlyTheFirstShortcutOfAFrameRunsAndUndoWaitsForThePostFrame) {
  auto* hud = Init<PCementHUDTools>();
  RecordDeletion("house7", "door");
  PController* controller = GetControllerMaster()->GetActiveController();
  ASSERT_NE(controller, nullptr);
  controller->SetButton(70, 1);  // ctrl + S
  controller->SetButton(67, 1);  // ctrl + Z, earlier in the order
  hud->FrameMove(0.016f);
  EXPECT_STREQ(hud->GetPendingCommand(), "undo");
  EXPECT_EQ(m_history->GetCurrentIndex(), 0) << "not at once";
  EXPECT_TRUE(m_location->calls.empty()) << "the save did not run";
  PostFrame();
  EXPECT_EQ(m_history->GetCurrentIndex(), -1);
  EXPECT_STREQ(hud->GetPendingCommand(), "");
  // A later command replaces a pending one.
  hud->RunCommand("undo");
  hud->RunCommand("redo");
  PostFrame();
  EXPECT_EQ(m_history->GetCurrentIndex(), 0);
}

// "play" saves, then plays unless the name entry of save-as is open; a failed save stops
// "play", "menu" and "publish".
TEST_F(CementHUDsTest, PlayInSaveAsOnlySavesAndAFailedSaveStopsTheCommand) {
  auto* hud = Init<PCementHUDTools>();
  m_location->SetStateIndex(PCementLevelLocation::SAVE_AS);
  hud->RunCommand("play");
  EXPECT_EQ(m_location->calls, (std::vector<std::string>{"save"}));
  m_location->SetStateIndex(PCementLevelLocation::EDITING);
  m_location->calls.clear();
  hud->RunCommand("play");
  hud->RunCommand("menu");
  EXPECT_EQ(m_location->calls, (std::vector<std::string>{"save", "play", "save", "quit"}));
  m_location->failSave = true;
  m_location->calls.clear();
  for (const char* command : {"play", "menu", "publish"}) {
    hud->RunCommand(command);
  }
  EXPECT_EQ(m_location->calls, (std::vector<std::string>{"save", "save", "save"}));
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::EDITING) << "no publish";
}

TEST_F(CementHUDsTest, TheSelectionTextNamesOneObjectOrCountsSeveral) {
  auto* hud = Init<PCementHUDSelection>();
  EXPECT_STREQ(hud->GetSelectionText(), "Nothing selected.");
  POCharRef* a = POCharRef::CreateNamed("houseA");
  POCharRef* b = POCharRef::CreateNamed("houseB");
  m_edited->AddChild(a);
  m_edited->AddChild(b);
  m_location->AddToSelection(a, true);
  EXPECT_STREQ(hud->GetSelectionText(), "Selected:\nhouseA (OCharRef)\n");
  m_location->AddToSelection(b, true);
  EXPECT_STREQ(hud->GetSelectionText(), "2 objects selected.");
  m_location->ClearSelectionExcept(nullptr);
  EXPECT_STREQ(hud->GetSelectionText(), "Nothing selected.");
}

}  // namespace
