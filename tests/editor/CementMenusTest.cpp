// The level browser and the name entry on menu characters of the test's own, over a save
// folder of the test's own: the local levels newest first after the new-level entry, a delete
// that removes only a custom level's own file, the typed name's limits and erasing, and the
// file names of save-as and rename.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "MenuInCharacter.h"
#include "PackTestFiles.h"
#include "core/PDataPaths.h"
#include "core/PInstalled.h"
#include "editor/ICementMissions.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementMenus.h"
#include "editor/PCementPlacedClasses.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "services/input/InputSwitches.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/UiEntry.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

namespace fs = std::filesystem;

const char* kMenuTexts = R"(<texts><global>
  <customLevelMenu><untitled>Untitled level</untitled><author>Author</author>
    <lastEdit>Last edit</lastEdit></customLevelMenu>
</global></texts>)";

// A custom level file as the editor writes it: its record with that long name.
std::string LevelText(const std::string& name, const std::string& longName) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><" + name + "><node name=\"" + name +
         "\" type=\"CementLevel\"><LongName>" + longName +
         "</LongName><Layers>templateEmptyMission</Layers></node></" + name + ">";
}

// The location's rename and save, noted.
class NotingLocation : public PCementLevelLocation {
 public:
  void RenameLevel(const char* longName) override {
    calls.push_back(std::string("rename ") + longName);
  }
  int SaveLevel() override {
    calls.push_back("save");
    return 1;
  }
  std::vector<std::string> calls;
};

class CementMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    StartEntry(UiEntry());
    fs::create_directories(m_dir + "/Data");
    SetDataRootPath((m_dir + "/Data/").c_str());
    packtest::WriteText(m_dir + "/Data/texts_en.xml", kMenuTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    m_save = m_dir + "/save/";
    fs::create_directories(m_save + "customLevels");
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_save.c_str());
    PInstalled<ICementMissions>::Install(&OstrelCementMissionsProvider());
    InstallPlacedClasses(&CementPlacedClasses());
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_location = new NotingLocation;
    m_location->SetName("editor");
    m_location->SetNodeState(PNode::kInitialized);
    m_state->SetLevelLocation(m_location);
    GetControllerMaster()->Reset();
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    SetKeyboardMapping(1);
    if (m_menu != nullptr) {
      m_menu->FinalCleanup();
      m_character->RemoveChild(m_menu);
      for (PDNode* item : m_items) {
        m_character->RemoveChild(item);
        item->FinalCleanup();
        delete item;
      }
      delete m_menu;
      delete m_charRef;
    }
    m_state->SetLevelLocation(nullptr);
    delete m_location;
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    PInstalled<ICementMissions>::Install(nullptr);
    InstallPlacedClasses(nullptr);
    g_SaveFolderPath[0] = '\0';
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
  }

  // The menu in a character of its own with the list "browser" and the browser's buttons,
  // initialised and active.
  template <class Menu>
  Menu* Init() {
    m_charRef = POCharRef::CreateNamed("menuRef");
    m_character = new PCharacter;  // the char ref deletes it with itself
    m_character->SetName("menu");
    m_character->AttachCharRef(m_charRef);
    m_grid = PMenuItemGridScroller::CreateNamed("browser");
    m_grid->SetSizeX(1);
    m_grid->SetSizeY(3);
    m_items.push_back(m_grid);
    for (const char* name : {"btnDelete", "btnPlay", "btnEdit", "btnHighscores"}) {
      m_items.push_back(PMenuItemButton::CreateNamed(name));
    }
    auto* menu = Menu::CreateNamed("menu");
    m_menu = menu;
    menutest::InitInCharacter(m_character, m_items, menu);
    return menu;
  }
  // A custom level file of the save folder with that last-write time.
  std::string WriteLevel(const std::string& name, const std::string& longName, long time) {
    const std::string path = m_save + "customLevels/" + name + ".xml";
    packtest::WriteText(path, LevelText(name, longName));
    utimbuf stamp{time, time};
    EXPECT_EQ(::utime(path.c_str(), &stamp), 0);
    return path;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (int i = 0; i < m_grid->GetNumEntries(); ++i) {
      names.emplace_back(m_grid->GetEntryName(i));
    }
    return names;
  }

  std::string m_dir = [] {
    std::string dir = testenv::FreshDir();
    fs::create_directories(dir);
    return dir;
  }();
  testenv::ScopedPack m_pack{m_dir};
  std::string m_save;
  POstrelGameState* m_state = nullptr;
  NotingLocation* m_location = nullptr;
  POCharRef* m_charRef = nullptr;
  PCharacter* m_character = nullptr;
  PMenuItemGridScroller* m_grid = nullptr;
  std::vector<PDNode*> m_items;
  PMenuCharacter* m_menu = nullptr;
};

TEST(CementLevelFiles, NewestComeFirstAndEqualTimesKeepTheirOrder) {
  std::vector<PCementMenuLoadLevel::SLevelFile> files = {{"a", 5}, {"b", 9}, {"c", 5},
                                                         {"d", 9}, {"e", 1}, {"f", 5}};
  PCementMenuLoadLevel::OrderNewestFirst(files);
  std::vector<std::string> order;
  for (const auto& file : files) {
    order.push_back(file.first);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c", "f", "e"}));
}

// The local levels follow the new-level entry newest first; a delete removes only the XML of
// a custom level of the save folder, its thumbnail stays, and a regular level's file is never
// touched.
TEST_F(CementMenusTest, TheBrowserListsLocalLevelsNewestFirstAndDeletesOnlyACustomFile) {
  WriteLevel("_old", "Old town", 100000);
  const std::string newest = WriteLevel("_new", "New town", 300000);
  const std::string middle = WriteLevel("_mid", "Mid town", 200000);
  packtest::WriteText(m_save + "customLevels/_mid.png", "PNG");
  fs::create_directories(m_save + "customLevels/folder.xml");  // a folder is no level
  const std::string shipped = m_dir + "/Data/levels/harbour/cementLevel.xml";
  packtest::WriteText(shipped, LevelText("harbour", "Harbour"));
  auto* regular = PCementLevel::CreateNamed("harbour");
  regular->SetFileBaseName("harbour");
  m_state->AddLevelInfo(regular);

  auto* browser = Init<PCementMenuLoadLevel>();
  browser->SetWorkshopView(0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"newLevel", "_new", "_mid", "_old"}));
  EXPECT_EQ(browser->GetRecords().GetAt(0), nullptr) << "the new-level entry";
  EXPECT_STREQ(m_grid->GetEntry(1)->text.c_str(), "New town");

  browser->SetSelectedNode(browser->FindNode("_mid"));
  ASSERT_NE(browser->GetSelectedRecord(), nullptr);
  browser->EventIn("delete_confirm", nullptr);
  EXPECT_FALSE(fs::exists(middle));
  EXPECT_TRUE(fs::exists(m_save + "customLevels/_mid.png")) << "the thumbnail stays";
  EXPECT_TRUE(fs::exists(newest));

  browser->SetSelectedNode(regular);
  browser->EventIn("delete_confirm", nullptr);
  EXPECT_TRUE(fs::exists(shipped)) << "a shipped level is never deleted";
}

// Typed text loses its control characters and stops at the longest name; a held erase key
// takes one character every repeat; an empty name is not accepted.
TEST_F(CementMenusTest, TheNameEntryFiltersTypingAndErasesAtItsPace) {
  auto* entry = Init<PCementMenuNewLevel>();
  entry->AppendTyped("Ne\tw\x01 town\n");
  EXPECT_STREQ(entry->GetNameText(), "New town");
  entry->SetNameText(std::string(300, 'x').c_str());
  EXPECT_EQ(std::string(entry->GetNameText()).size(), size_t(PCementMenuNewLevel::kMaxNameLength));
  entry->SetNameText("");
  entry->Accept();
  EXPECT_TRUE(m_location->calls.empty()) << "an empty name does nothing";

  entry->Enable();  // showing takes the current record's name: none
  EXPECT_STREQ(entry->GetNameText(), "");
  entry->SetNameText("abcd");
  GetControllerMaster()->SetKey(PCementMenuNewLevel::kKeyBackspace, 1);
  for (int i = 0; i < 6; ++i) {
    entry->FrameMove(0.06f);  // erases in frames 1, 3 and 5
  }
  EXPECT_STREQ(entry->GetNameText(), "a");
}

// Save-as gives the record a new file name of "_" and a time stamp; a rename keeps it.
TEST_F(CementMenusTest, SaveAsGivesANewFileNameAndRenameKeepsIt) {
  auto* record = PCementLevel::CreateNewLevel();
  m_state->AddLevelInfo(record);
  m_state->PGameStateBase::SetCurrentLevel(record);
  const std::string first = record->GetFileBaseName();
  auto* entry = Init<PCementMenuNewLevel>();
  entry->SetRenameMode(1);
  entry->SetNameText("Harbour");
  entry->Accept();
  EXPECT_EQ(record->GetFileBaseName(), first) << "rename";
  EXPECT_EQ(m_location->calls, (std::vector<std::string>{"rename Harbour", "save"}));
  entry->SetRenameMode(0);
  entry->Accept();
  const std::string second = record->GetFileBaseName();
  EXPECT_NE(second, first) << "save-as";
  EXPECT_EQ(second[0], '_');
  EXPECT_EQ(second.size(), size_t(PCementLevel::kFileBaseNameLength));
}

}  // namespace
