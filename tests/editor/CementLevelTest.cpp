// Custom level records and files: a new level, its file written and read again, a failed
// write, the copy, a download of the workshop saved as a new level, thumbnails, the info text
// and a crafted file from outside.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "GameTypesOnce.h"
#include "LogCapture.h"
#include "PackTestFiles.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/PInstalled.h"
#include "editor/EditorEntry.h"
#include "editor/ICementMissions.h"
#include "editor/PCementLevel.h"
#include "editor/PCementPlacedClasses.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "gfx/PRessourceMaster.h"
#include "scene/level/PLayer.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "services/save/SaveFolder.h"
#include "support/ClassGolden.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/UiEntry.h"

namespace fs = std::filesystem;

namespace {

// The expected strings below are built from these entries, so an edit here changes them: a copy of
// "Town" becomes "Town (copy)", with the space added by the code, and the one-character star icon
// lets a rating be read off by counting stars.
const char* kTexts = R"(<texts><global>
  <customLevelMenu><untitled>Untitled level</untitled><copyAppend>(copy)</copyAppend>
    <author>Author</author><rating>Rating</rating><noRating>Not rated</noRating>
    <lastEdit>Last edit</lastEdit></customLevelMenu>
  <missionSelectMenu><starIcon>*</starIcon></missionSelectMenu>
</global></texts>)";

// TinyXml elements have no equality of their own, so two of them are compared by their printed
// text.
std::string ElementText(TiXmlElement* element) {
  TiXmlPrinter printer;
  element->Accept(&printer);
  return printer.Str();
}

// The record's document's first "node" element of that type, printed.
std::string DocumentNode(PCementLevel& level, const char* type) {
  // A missing element gives an empty string, which keeps the comparison in the caller from
  // following a null pointer.
  TiXmlElement* element = level.GetDocument()->FindNodeElementByType(type);
  return element != nullptr ? ElementText(element) : "";
}

class CementLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    // The order matters below: the data root has to point at the fresh directory and the text file
    // has to be written before LoadTexts("en") can find it.
    StartEntry(UiEntry());
    fs::create_directories(m_dir + "/Data");
    SetDataRootPath((m_dir + "/Data/").c_str());
    packtest::WriteText(m_dir + "/Data/texts_en.xml", kTexts);
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    // Paths are formed by appending straight to this string, so the trailing slash is part of its
    // value.
    m_save = m_dir + "/save/";
    fs::create_directories(m_save);
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_save.c_str());
    PInstalled<ICementMissions>::Install(&OstrelCementMissionsProvider());
    InstallPlacedClasses(&CementPlacedClasses());
  }
  // Undoes Edit and SetUp. The location goes first, while the state and the layer it was given
  // still exist; the layer itself is freed later, with the fixture's members.
  void TearDown() override {
    // Null in a test that never called Edit, as is m_state below.
    if (m_location != nullptr) {
      m_location->FinalCleanup();
      delete m_location;
    }
    // The global main group outlives the test, so it has to let go of the state before the state
    // is deleted.
    GetGlobalMainGroup()->SetGameState(nullptr);
    if (m_state != nullptr) {
      m_state->FinalCleanup();
      delete m_state;
    }
    // The hook, the installed providers, the save path and the data root are process-wide; left
    // set, they would carry over into the next test.
    SetWholeFileBeforeRenameHook(nullptr);
    PInstalled<ICementMissions>::Install(nullptr);
    InstallPlacedClasses(nullptr);
    g_SaveFolderPath[0] = '\0';
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
  }

  // A game state playing the record in an editor level location whose edited layer holds one
  // object.
  PLayer* Edit(PCementLevel* level) {
    // Call this once per test, since a second call would overwrite both raw pointers and lose the
    // first objects. Tests hand over a level they do not delete afterwards, whereas a level that
    // is not passed here is held in a unique_ptr.
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_state->AddLevelInfo(level);
    // The qualified name calls the base class's version directly, whatever the derived state
    // declares under that name.
    m_state->PGameStateBase::SetCurrentLevel(level);
    m_location = new PKWCementLevelLocation;
    m_location->SetName(level->GetName());
    m_layer.reset(PLayer::CreateNamed(level->GetName()));
    // Gives the layer some content, so that comparing its saved form means more than comparing two
    // empty elements.
    PObject* house = PObject::CreateNamed("house1");
    m_layer->AddChild(house);
    // The location gets a plain pointer; the fixture keeps the layer in m_layer.
    m_location->SetEditLayer(m_layer.get());
    return m_layer.get();
  }

  std::string CustomFile(const std::string& base) const {
    return m_save + "customLevels/" + base + ".xml";
  }

  // Returns its argument so that the directory can be created inside a member initialiser, before
  // the next member is constructed.
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }

  // Members are constructed in this order, so the directory exists by the time m_pack receives it,
  // and m_pack is destroyed before the string.
  std::string m_dir = Made(testenv::FreshDir());
  testenv::ScopedPack m_pack{m_dir};
  std::string m_save;
  POstrelGameState* m_state = nullptr;
  PKWCementLevelLocation* m_location = nullptr;
  std::unique_ptr<PLayer> m_layer;
};

TEST_F(CementLevelTest, ANewLevelHasItsStampNameTextLayersAndMission) {
  std::unique_ptr<PCementLevel> level(PCementLevel::CreateNewLevel());
  const std::string name = level->GetName();
  // The 33 characters are one underscore, eight for the date, six more up to index 14, two
  // underscores at 15 and 16, and sixteen after them.
  ASSERT_EQ(name.size(), 33u);
  EXPECT_EQ(name[0], '_');
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  EXPECT_EQ(name.substr(1, 8), today);
  EXPECT_EQ(name.substr(15, 2), "__");
  EXPECT_STREQ(level->GetFileBaseName(), name.c_str());
  EXPECT_STREQ(level->GetLevelName(), name.c_str());
  EXPECT_STREQ(level->GetLongName(), "Untitled level");
  ASSERT_EQ(level->GetLayers().GetCount(), 2);
  EXPECT_STREQ(level->GetLayers()[0].c_str(), "newLevel");
  EXPECT_STREQ(level->GetLayers()[1].c_str(), "templateEmptyMission");
  EXPECT_EQ(level->GetCustom(), 1);
  // The mission is made together with the record and carries the same name, which the copy test
  // relies on when it renames both.
  ASSERT_NE(level->GetMission(), nullptr);
  EXPECT_STREQ(level->GetMission()->GetTypeName(), "OstrelMission");
  EXPECT_STREQ(level->GetMission()->GetName(), name.c_str());
  // The path is derived from the name; no picture has been written at this point.
  EXPECT_EQ(level->GetThumbnailPath(), PString((m_save + "customLevels/" + name + ".png").c_str()));
}

// Record, mission and edited layer written and read back equal; a long name and an author
// outside ASCII are UTF-8 in the file and the code page in the record.
TEST_F(CementLevelTest, ASavedLevelLoadsEqual) {
  PCementLevel* level = PCementLevel::CreateNewLevel();
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "d"
  // of "dte" would be read as part of \xe4. The single byte E4 becomes the pair C3 A4 in the file.
  level->SetLongName(
      "St\xe4"
      "dte");
  PLayer* layer = Edit(level);
  ASSERT_EQ(level->Save(), 1);
  const std::string path = CustomFile(level->GetName());
  const std::string text = packtest::ReadText(path);
  EXPECT_NE(text.find("<LongName>St\xc3\xa4"
                      "dte</LongName>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<LastEditTimestamp>"), std::string::npos);
  // With no picture beside the file, Save asks the edit location to take one.
  EXPECT_EQ(m_location->GetScreenshotRequested(), 1) << "no thumbnail yet";

  // The second argument differs from the level's name on purpose: the base name checked below
  // still matches the level, not "x".
  std::unique_ptr<PCementLevel> loaded(PCementLevel::Load(path.c_str(), "x", true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetLongName(),
               "St\xe4"
               "dte");
  EXPECT_EQ(classgolden::XmlText(*loaded), classgolden::XmlText(*level));
  ASSERT_NE(loaded->GetMission(), nullptr);
  EXPECT_EQ(classgolden::XmlText(*loaded->GetMission()),
            classgolden::XmlText(*level->GetMission()));
  // The edited layer is turned into XML independently of Save and must match the Layer element
  // found in the loaded document. The caller owns the returned element.
  std::unique_ptr<TiXmlElement> layerElement(NodeToXmlElement(layer));
  EXPECT_EQ(DocumentNode(*loaded, "Layer"), ElementText(layerElement.get()));
  EXPECT_STREQ(loaded->GetFileBaseName(), level->GetName());
  EXPECT_TRUE(loaded->IsOutsideContent());

  // The author name passes through the 64-byte code-page buffer.
  loaded->SetAuthorName("Jos\xc3\xa9");
  EXPECT_STREQ(loaded->GetAuthorName(), "Jos\xe9");
  loaded->SetAuthorName(std::string(100, 'a').c_str());
  // One of the 64 bytes holds the terminator, so 100 characters are cut to 63.
  EXPECT_EQ(std::string(loaded->GetAuthorName()).size(), 63u);
}

TEST_F(CementLevelTest, AFailedWriteAnswersZeroAndKeepsTheOldFile) {
  PCementLevel* level = PCementLevel::CreateNewLevel();
  Edit(level);
  ASSERT_EQ(level->Save(), 1);
  const std::string path = CustomFile(level->GetName());
  const std::string before = packtest::ReadText(path);
  // Remembered to show that a failed save leaves the record with the very same document object,
  // not an equal replacement.
  PXMLDocument* document = level->GetDocument();
  ASSERT_NE(document, nullptr);
  // Deleting the finished temporary file just before the rename leaves nothing to move into place,
  // which makes the write fail at its last step.
  SetWholeFileBeforeRenameHook([](const char* temporary) { std::remove(temporary); });
  level->SetLongName("changed");
  LogCapture log;
  EXPECT_EQ(level->Save(), 0);
  EXPECT_TRUE(log.Contains("could not be written")) << log.Text();
  EXPECT_EQ(packtest::ReadText(path), before);
  EXPECT_EQ(level->GetDocument(), document);
  // The new long name was set on the record, but the document still describes the last successful
  // save.
  EXPECT_EQ(DocumentNode(*level, "CementLevel").find("changed"), std::string::npos);
}

TEST_F(CementLevelTest, ACopyRenamesEveryOccurrenceAndCopiesTheThumbnail) {
  PCementLevel* level = PCementLevel::CreateNewLevel();
  // Record, file and mission all get one short name, so any occurrence left behind in the copy can
  // be searched for.
  level->SetName("_a");
  level->SetFileBaseName("_a");
  level->SetLongName("Town");
  level->SetPublishedFileID("123");
  level->GetMission()->SetName("_a");
  Edit(level);
  ASSERT_EQ(level->Save(), 1);
  const std::string png = "\x89PNG\r\n\x1a\n\0\x01thumb";
  packtest::WriteText(m_save + "customLevels/_a.png", png);
  ASSERT_TRUE(level->HasThumbnail());

  ASSERT_EQ(level->CopyToCustomLevels(), 1);
  std::string copyName;
  // The copy's name is not returned, so it is found by elimination: the folder holds the files of
  // "_a" and those of the copy, and the copy's .xml and .png share one stem.
  for (const auto& entry : fs::directory_iterator(m_save + "customLevels")) {
    const std::string stem = entry.path().stem().string();
    if (stem != "_a") {
      copyName = stem;
    }
  }
  ASSERT_EQ(copyName.size(), 33u);
  const std::string text = packtest::ReadText(CustomFile(copyName));
  // The old name is looked for as element text, then as an attribute value; the line after these
  // checks that the root element is named after the copy.
  EXPECT_EQ(text.find("_a<"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"_a\""), std::string::npos) << text;
  EXPECT_NE(text.find("<" + copyName + ">"), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"" + copyName + "\" type=\"CementLevel\""), std::string::npos);
  EXPECT_NE(text.find("<LongName>Town (copy)</LongName>"), std::string::npos) << text;
  EXPECT_EQ(text.find("123"), std::string::npos) << "an own level's copy loses its id";
  EXPECT_EQ(packtest::ReadText(m_save + "customLevels/" + copyName + ".png"), png);
  // Copying leaves the source record under its own name.
  EXPECT_STREQ(level->GetName(), "_a");

  std::unique_ptr<PCementLevel> copy(
      PCementLevel::Load(CustomFile(copyName).c_str(), copyName.c_str(), true));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), copyName.c_str());
}

// A download of another player's saves as a new custom level without its id; the owner's own
// download (owner 0 while the service is off) keeps it.
TEST_F(CementLevelTest, AForeignWorkshopLevelSavesAsANewFile) {
  PCementLevel* level = PCementLevel::CreateNewLevel();
  level->SetName("_w");
  level->SetFileBaseName("_w");
  level->SetWorkshopLevel(1);
  // An owner other than 0, the local user's id here, is what marks the level as someone else's.
  level->SetOwner(777);
  level->SetPublishedFileID("55");
  // The workshop flag alone moves the thumbnail path from customLevels to workshopLevels.
  EXPECT_EQ(level->GetThumbnailPath(), PString((m_save + "workshopLevels/_w.png").c_str()));
  Edit(level);
  ASSERT_EQ(level->Save(), 1);
  // Save changes the record itself: it gets a new base name, loses the workshop flag and drops the
  // published id, and the file is written under the new name.
  EXPECT_STRNE(level->GetFileBaseName(), "_w");
  EXPECT_EQ(level->GetWorkshopLevel(), 0);
  EXPECT_STREQ(level->GetPublishedFileID(), "");
  EXPECT_FALSE(fs::exists(CustomFile("_w")));
  EXPECT_TRUE(fs::exists(CustomFile(level->GetFileBaseName())));

  // The owner is left at its default, so this level counts as the user's own. It is not passed to
  // Edit, hence the unique_ptr.
  std::unique_ptr<PCementLevel> own(PCementLevel::CreateNewLevel());
  own->SetWorkshopLevel(1);
  own->SetPublishedFileID("56");
  ASSERT_EQ(own->Save(), 1);
  EXPECT_STREQ(own->GetPublishedFileID(), "56");
  EXPECT_EQ(own->GetPublishedFileIDValue(), 56u);
}

TEST_F(CementLevelTest, TheInfoTextShowsAuthorRatingAndLastEdit) {
  PCementLevel level;
  level.SetAuthorName("ann");
  level.SetLastEditTimestamp("Mon");
  // A level that is not from the workshop has no rating line at all, not even "Not rated".
  EXPECT_EQ(std::string(level.GetInfoText().c_str()), "Author: ann\n\nLast edit: Mon");
  level.SetWorkshopLevel(1);
  EXPECT_EQ(std::string(level.GetInfoText().c_str()), "Author: ann\nNot rated\n\nLast edit: Mon");
  // A rating of 0.5 is shown as three star icons.
  level.SetRating(0.5f);
  EXPECT_EQ(std::string(level.GetInfoText().c_str()), "Author: ann\nRating: ***\n\nLast edit: Mon");

  PCementLevelTemplate layout;
  layout.SetDescription("Harbour");
  layout.GetLayers().Add("a");
  layout.GetLayers().Add("b");
  // A template shows its description and then one layer per line; the "Layers:" heading has no
  // entry in the texts above.
  EXPECT_EQ(std::string(layout.GetInfoText().c_str()), "Harbour\nLayers:\na\nb");
}

// A file from outside: a record name and layer names that are no plain base names, and a class
// no level of the editor places, each refused with a logged error; the rest loads.
TEST_F(CementLevelTest, ACraftedFileKeepsOnlyPlainNamesAndPlacedClasses) {
  const std::string path = CustomFile("_crafted");
  // Each refused value sits beside an acceptable one: a relative path next to "fine" in the
  // comma-separated layer list, and a RouteEvent next to a MissionItem among the start items.
  packtest::WriteText(path, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<_crafted>
  <node name="../x" type="CementLevel"><LongName>Crafted</LongName>
    <Layers>../../x, fine</Layers><ScreenLayers>/etc/passwd</ScreenLayers></node>
  <node name="_crafted" type="OstrelMission"><LevelName>_crafted</LevelName>
    <StartItems><node name="cmd" type="RouteEvent"><EventOut>import os</EventOut></node>
    <node name="EarthquakeBombItem" type="MissionItem"/></StartItems></node>
</_crafted>)");
  LogCapture log;
  std::unique_ptr<PCementLevel> level(PCementLevel::Load(path.c_str(), "_crafted", true));
  ASSERT_NE(level, nullptr);
  // The refused "../x" is replaced by "_crafted", which is both the file's base name and the name
  // passed to Load.
  EXPECT_STREQ(level->GetName(), "_crafted");
  EXPECT_STREQ(level->GetLongName(), "Crafted");
  // The list is filtered entry by entry, so "fine" survives without its leading space, while the
  // screen layers, whose single entry is an absolute path, end up empty.
  ASSERT_EQ(level->GetLayers().GetCount(), 1);
  EXPECT_STREQ(level->GetLayers()[0].c_str(), "fine");
  EXPECT_EQ(level->GetScreenLayers().GetCount(), 0);
  EXPECT_TRUE(log.Contains("'../x' refused")) << log.Text();
  EXPECT_TRUE(log.Contains("'../../x' skipped")) << log.Text();
  EXPECT_TRUE(log.Contains("RouteEvent")) << log.Text();
  // The refused start item does not cost the level its mission.
  ASSERT_NE(level->GetMission(), nullptr);
  EXPECT_STREQ(level->GetMission()->GetName(), "_crafted");

  // A mission alone is not enough: with no CementLevel node in the file, Load returns null.
  packtest::WriteText(CustomFile("_empty"),
                      "<_empty><node name=\"m\" type=\"OstrelMission\"/></_empty>");
  EXPECT_EQ(PCementLevel::Load(CustomFile("_empty").c_str(), "_empty", true), nullptr);
  // A base name that climbs out of the folder yields an empty path instead of one outside it.
  EXPECT_EQ(PCementLevel::GetFilePath("../up", true), PString(""));
}

}  // namespace
