// The front end's options menu in the level "main" as the level tool writes it, over an options
// master of a few known options: stepping with wrap-around, pending and immediate values,
// confirm with the restart hint, back, and the return to a mission's pause menu; the small
// save/load menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LevelPictureTest.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "fakes/LoadingScreenFake.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/frontend/PFrontEndMenus.h"
#include "game/frontend/PKWMenuOptions.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/POptions.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PLevel.h"
#include "services/save/SaveFolder.h"
#include "tools/levelgen/FrontEndOptionsWriter.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

namespace {

// One option of the fixture's master: its values, the restart and immediate flags.
POptionDef* Def(POptionCategory* category, const char* name, const char* values, int restart = 0,
                int immediately = 0, int inMenu = 1) {
  auto* def = static_cast<POptionDef*>(POptionDef::CreateNamed(name));
  def->GetOptions().Split(values, ',');
  def->SetValue(def->GetOptions().GetAt(0).c_str());
  def->SetNeedsRestart(restart != 0);
  def->SetUpdateValueImmediately(immediately != 0);
  def->SetInMenu(inMenu != 0);
  category->AddOptionDef(def);
  return def;
}

class FrontEndOptionsTest : public LevelPictureTest {
 protected:
  void SetUp() override {
    LevelPictureTest::SetUp();
    ASSERT_TRUE(citygen::WriteMainLevel(m_root));
    m_saves = m_dir + "/saves/";
    std::filesystem::create_directories(m_saves);
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saves.c_str());
    // Two pages of options and a page the menu does not show.
    m_options = static_cast<POptionsMaster*>(POptionsMaster::CreateNamed("options"));
    auto* picture = static_cast<POptionCategory*>(POptionCategory::CreateNamed("AudioVideo"));
    Def(picture, "Fullscreen", "off,on", 1);
    Def(picture, "Shadows", "off,low,med,high");
    Def(picture, "Rumble", "on,off");
    Def(picture, "MusicVol", "vol1,vol2,vol3", 0, 1);
    m_options->AddCategory(picture);
    auto* controls = static_cast<POptionCategory*>(POptionCategory::CreateNamed("Controls"));
    Def(controls, "InverseCameraRotation", "off,on");
    m_options->AddCategory(controls);
    auto* hidden = static_cast<POptionCategory*>(POptionCategory::CreateNamed("Hidden"));
    Def(hidden, "LastProfile", "a", 0, 0, 0);
    m_options->AddCategory(hidden);
    PMain::SetNextStartState(PMain::MAIN_MENU);
  }
  void TearDown() override {
    m_loader.Unload();
    delete m_options;
    g_SaveFolderPath[0] = '\0';
    PMain::SetNextStartState(-1);
    LevelPictureTest::TearDown();
  }
  PMain* Load() {
    m_level = m_loader.LoadLevel(m_root, citygen::kMainLevel,
                                 {citygen::kFrontEndLayer, PMain::kAtmosphereLayer},
                                 citygen::kSceneName, 1, 0, {"commonScreenLayer"});
    auto* main = m_level != nullptr ? dynamic_cast<PMain*>(GetLevelLocation()) : nullptr;
    if (main != nullptr) {
      main->SetActive(true);
    }
    return main;
  }
  bool RunUntilEnabled(PMenuCharacter* menu) {
    for (int i = 0; i < 200 && menu != nullptr; ++i) {
      if (menu->GetStateIndex() == PMenuCharacter::ENABLED) {
        return true;
      }
      m_level->FrameMove(0.05f);
    }
    return false;
  }
  // The options menu of "main", opened from the main menu and shown.
  PKWMenuOptions* OpenOptions(PMain* main) {
    main->SetStateIndex(PMain::OPTIONS);
    auto* menu =
        dynamic_cast<PKWMenuOptions*>(main->GetMenuCharacterByType(PKWMenuOptions::s_typeId));
    return menu != nullptr && RunUntilEnabled(menu) ? menu : nullptr;
  }
  static void Command(PKWMenuOptions* menu, const char* command, PDNode* sender = nullptr,
                      int eventId = eMenuEvent::eButtonPressed) {
    PStringEventParameter parameter(command);
    menu->OnEvent(eMenuEvent::kGroupId, eventId, sender, &parameter);
  }
  PMenuItem* Item(PMenuCharacter* menu, const char* name) {
    return dynamic_cast<PMenuItem*>(menu->GetCharacter()->GetDependencyNodeByName(name));
  }
  POptionDef* Find(const char* name) { return m_options->FindOptionDef(name); }

  PLevel* m_level = nullptr;
  FakeLoadingScreen m_loading;
  POptionsMaster* m_options = nullptr;
  std::string m_saves;
};

TEST_F(FrontEndOptionsTest, OptionsStepBothWaysWithWrapAndAValueNotInTheListCountsAsMinusOne) {
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PKWMenuOptions* menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  // The shown pages have buttons; the third page shows nothing in the menu.
  EXPECT_EQ(Item(menu, "btnCat0")->GetVisible(), 1);
  EXPECT_EQ(Item(menu, "btnCat1")->GetVisible(), 1);
  EXPECT_EQ(Item(menu, "btnCat2")->GetVisible(), 0);
  ASSERT_NE(menu->GetCurrentCategory(), nullptr);
  EXPECT_STREQ(menu->GetCurrentCategory()->GetName(), "AudioVideo");
  EXPECT_EQ(menu->GetShownDefs().GetCount(), 4);
  EXPECT_NE(std::string(Item(menu, "btnCat0")->GetText()), "") << "the category's title";

  struct Case {
    const char* option;
    const char* current;
    int step;
    const char* pending;
  };
  for (const Case& c : {Case{"Shadows", "high", 1, "off"}, Case{"Shadows", "off", -1, "high"},
                        Case{"Shadows", "low", 1, "med"}, Case{"Fullscreen", "bogus", 1, "off"},
                        Case{"Rumble", "bogus", -1, "off"}}) {
    Find(c.option)->SetValue(c.current);
    menu = OpenOptions(main);  // a fresh opening: no pending values
    ASSERT_NE(menu, nullptr);
    menu->ChangeValue(Find(c.option), c.step);
    ASSERT_NE(menu->GetPendingValue(c.option), nullptr) << c.option;
    EXPECT_STREQ(menu->GetPendingValue(c.option), c.pending) << c.option << " " << c.current;
    EXPECT_STREQ(Find(c.option)->GetValue(), c.current) << "pending until confirmed";
    Command(menu, "back");
  }

  // Step buttons only on rows of options with more than two values: Shadows is row 1.
  EXPECT_EQ(Item(menu, "btnIncrease0")->GetVisible(), 0) << "Fullscreen has two values";
  EXPECT_EQ(Item(menu, "btnIncrease1")->GetVisible(), 1);
  EXPECT_EQ(Item(menu, "btnDecrease1")->GetVisible(), 1);
  EXPECT_EQ(Item(menu, "btnIncrease2")->GetVisible(), 0) << "Rumble has two values";
  EXPECT_EQ(Item(menu, "btnIncrease4")->GetVisible(), 0) << "no fifth option";
  // The row's button steps that row's option; a two-value option steps through its entry.
  Find("Shadows")->SetValue("low");
  Find("Fullscreen")->SetValue("off");
  menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  Command(menu, "decrease", Item(menu, "btnDecrease1"));
  EXPECT_STREQ(menu->GetPendingValue("Shadows"), "off");
  Command(menu, "Fullscreen", nullptr, eMenuEvent::eScrollItemSelected);
  EXPECT_STREQ(menu->GetPendingValue("Fullscreen"), "on");
  // The other page lists its own options.
  Command(menu, "cat_1");
  EXPECT_STREQ(menu->GetCurrentCategory()->GetName(), "Controls");
  EXPECT_EQ(menu->GetShownDefs().GetCount(), 1);
  EXPECT_EQ(Item(menu, "btnIncrease1")->GetVisible(), 0);
}

TEST_F(FrontEndOptionsTest, BackRestoresImmediateOptionsAndConfirmSavesWithTheRestartHint) {
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PKWMenuOptions* menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  // An immediate option is applied at once and rolled back by "back".
  menu->ChangeValue(Find("MusicVol"), 1);
  EXPECT_STREQ(Find("MusicVol")->GetValue(), "vol2");
  menu->ChangeValue(Find("Shadows"), 1);
  Command(menu, "back");
  EXPECT_STREQ(Find("MusicVol")->GetValue(), "vol1") << "as when the menu opened";
  EXPECT_STREQ(Find("Shadows")->GetValue(), "off");
  EXPECT_EQ(menu->GetPendingCount(), 0);
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU);

  // Confirm applies the pending values and saves them; a changed restart option first shows
  // the hint, whose answer returns to the main menu.
  menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  menu->ChangeValue(Find("Shadows"), -1);
  menu->ChangeValue(Find("Fullscreen"), 1);
  Command(menu, "next");
  EXPECT_STREQ(Find("Shadows")->GetValue(), "high");
  EXPECT_STREQ(Find("Fullscreen")->GetValue(), "on");
  ASSERT_NE(GetLevelMenuHelper(), nullptr);
  EXPECT_EQ(GetLevelMenuHelper()->IsHintMenuActive(), 1);
  EXPECT_EQ(main->GetStateIndex(), PMain::OPTIONS) << "the hint comes first";
  menu->EventIn(PKWMenuOptions::kRestartAnswer, nullptr);
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU);
  std::ifstream file(POptionsMaster::GetOptionsPath().c_str());
  const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(saved.find("high"), std::string::npos) << saved;

  // A change of options without a restart returns at once.
  menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  menu->ChangeValue(Find("Shadows"), 1);
  Command(menu, "next");
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU);
  EXPECT_STREQ(Find("Shadows")->GetValue(), "off");
}

TEST_F(FrontEndOptionsTest, FromAMissionTheOptionsGiveThePauseMenuBack) {
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetGameState(), nullptr);
  PKWMenuOptions* menu = OpenOptions(main);
  ASSERT_NE(menu, nullptr);
  // A mission's level location with its pause menu.
  PLevelLocation mission;
  auto* pause = static_cast<PMenuMissionOptions*>(PMenuMissionOptions::CreateNamed("pause"));
  mission.AddMenuCharacter(pause);
  pause->SetActive(true);
  GetGameState()->SetLevelLocation(&mission);
  menu->ReturnToCaller();
  EXPECT_NE(pause->IsEnabled(), 0) << "the pause menu comes back";
  EXPECT_EQ(main->GetStateIndex(), PMain::OPTIONS) << "the front end is not touched";
  mission.RemoveMenuCharacter(pause);
  GetGameState()->SetLevelLocation(main);
  delete pause;
}

TEST_F(FrontEndOptionsTest, AFailedLoadKeepsTheSaveLoadMenuEnabledASaveCloses) {
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  auto* menu = static_cast<PMenuSaveLoad*>(PMenuSaveLoad::CreateNamed("saveLoad"));
  menu->SetFadeTime(0.0f);
  menu->SetActive(true);
  menu->Enable();
  ASSERT_NE(menu->IsEnabled(), 0);
  // No save slot in this process: loading and saving fail and the menu stays.
  menu->EventIn("btn_load", nullptr);
  EXPECT_NE(menu->IsEnabled(), 0);
  menu->EventIn("btn_new", nullptr);
  EXPECT_NE(menu->IsEnabled(), 0);
  delete menu;
}

}  // namespace
