/*
 * Runs the resource master against real files in a data root of its own: language texts, named XML
 * documents, number formatting and configuration lists. The fixture writes English and German
 * texts and undoes its settings afterwards, because the master, the settings and the current
 * language are process-wide. Choosing a language and loading it are two steps: IsLanguageCodeKnown
 * makes a known code current, then ReloadLanguage reads that code's texts or goes back to the ones
 * before. The configuration tests build on the same fixture and go from an XML source to a packed
 * .prb twin and from there to nodes.
 */
#include "gfx/PRessourceMaster.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/PArray.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/IResourceMaster.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/game/PLevelInfo.h"
#include "fakes/ScopedInstall.h"
#include "registry/RegisterTypes.h"
#include "support/ScopedPack.h"
#include "gfx/GfxEntry.h"

namespace {

namespace fs = std::filesystem;

// Texts of one language: the glossary, the numbered texts and a few keys.
std::string Texts(const char* three, const char* thousands = ".", const char* decimals = ",") {
  // The keys are chosen for the tests below: number 1 is left out so that a gap can be looked up,
  // the "no" element exists without text, and the "yes" text holds an escaped placeholder that a
  // lookup turns into a button name.
  return std::string("<texts><global><glossary><thousandSeperator>") + thousands +
         "</thousandSeperator><decimalSeperator>" + decimals +
         "</decimalSeperator></glossary><loading>Loading</loading>"
         "<SimpleTexts><_0>zero</_0><_3>" +
         three +
         "</_3></SimpleTexts><menu_hint><title>Hints</title><yes>&lt;advance&gt; Yes</yes>"
         "<no/></menu_hint></global></texts>";
}

// What the resource master asks of the text master, recorded.
class RecordingTextMaster : public PNullTextMaster {
 public:
  void LoadFonts() override { calls.push_back("fonts"); }
  void PrepareFontsForTexts() override { calls.push_back("prepare"); }
  void SetTextVariantSuffixes(const char* first, const char* second) override {
    calls.push_back(std::string("suffixes ") + first + "/" + second);
  }
  // The order of the entries counts, since tests compare the whole list; they clear it before a
  // reload whose calls they want to see alone. Two empty suffixes are recorded as "suffixes /".
  std::vector<std::string> calls;
};

// A data root "<dir>/game/data/" with the texts in it; configuration lists under
// "data/resources/" with their sources in "<dir>/media/config/".
class PRessourceMasterTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    // The comma expression registers the types once per process, when the first test runs; later
    // tests find the static already initialised.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    fs::create_directories(Path("game/data/resources"));
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/data/").c_str()));
    WriteTexts("en", Texts("three"));
    WriteTexts("de", Texts("drei"));
    StartEntry(GfxEntry());  // as the game does at start-up
  }
  // The master outlives the test, so texts loaded here would show up in the next one; the
  // formatting test, for instance, expects none at its start.
  void TearDown() override {
    InstallResourceMaster(nullptr);
    GetRessourceMaster()->Reset();
    ResetLanguage();
    GetSettings()->ResetToDefaults();
    SetDataRootPath("");
  }
  void WriteTexts(const char* code, const std::string& text) {
    packtest::WriteText(m_dir + "/game/data/texts_" + code + ".xml", text);
  }
  // Keeps a null text apart from an empty one, and avoids building a std::string from null, which
  // is undefined.
  static std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

  PRessourceMaster& m_master = *GetRessourceMaster();
};

TEST_F(PRessourceMasterTest, NumbersAreFormattedWithTheGlossary) {
  PString out;
  // Without texts there are no separators to take, and the result is an empty string, not the bare
  // digits.
  EXPECT_STREQ(FormatThousands(out, 1234567).c_str(), "") << "no texts loaded";
  ASSERT_TRUE(m_master.LoadTexts("en"));
  struct Thousands {
    int value;
    const char* text;
  };
  // Groups of three count from the right and the sign stays outside them: -123456 becomes
  // -123.456, with the point taken from the glossary.
  for (const Thousands& c :
       {Thousands{1234567, "1.234.567"}, Thousands{999, "999"}, Thousands{1000, "1.000"},
        Thousands{0, "0"}, Thousands{-123456, "-123.456"}}) {
    EXPECT_STREQ(FormatThousands(out, c.value).c_str(), c.text) << c.value;
  }
  struct Fixed {
    int value, unit, decimals;
    bool keep;
    const char* text;
  };
  // The value is divided by the unit and cut off, not rounded, at the given decimals: 1234567890 /
  // 1000000 is 1234.56789 and gives 1.234,5. With keep off, trailing zeros go, and the comma too
  // if nothing is left behind it: 1,050 becomes 1,05 and 2,000 becomes 2. With keep on, 2,0
  // retains its zero.
  const Fixed cases[] = {
      {1500000, 1000000, 1, true, "1,5"},
      {1050000, 1000000, 3, false, "1,05"},
      {2000000, 1000000, 3, false, "2"},
      {500000, 1000000, 1, true, "0,5"},
      {2000000, 1000000, 1, true, "2,0"},
      {1234567890, 1000000, 1, true, "1.234,5"},
      {1000400, 1000000, 3, false, "1"},  // the fraction rounds down to 0
      {7, 0, 2, true, "7"},               // no unit: the value as a whole
  };
  for (const Fixed& c : cases) {
    EXPECT_STREQ(FormatFixedPoint(out, c.value, c.unit, c.decimals, c.keep).c_str(), c.text)
        << c.value << "/" << c.unit << " " << c.decimals << (c.keep ? " keep" : " trim");
  }
}

// IsLanguageCodeKnown is more than a question: a known code becomes the current language. After
// "pl" is accepted the three refusals must therefore leave index 5 in place, and "zh" then moves
// it to 9. Index 10 has no code and gives null.
TEST_F(PRessourceMasterTest, LanguageCodesCompareExactly) {
  EXPECT_TRUE(IsLanguageCodeKnown("pl"));
  EXPECT_FALSE(IsLanguageCodeKnown("EN"));
  EXPECT_FALSE(IsLanguageCodeKnown("e"));
  EXPECT_FALSE(IsLanguageCodeKnown(nullptr));
  EXPECT_EQ(GetCurrentLanguageIndex(), 5) << "an unknown code changes nothing";
  EXPECT_STREQ(GetCurrentLanguageCode(), "pl");
  EXPECT_TRUE(IsLanguageCodeKnown("zh"));
  EXPECT_EQ(GetCurrentLanguageIndex(), 9);
  EXPECT_EQ(GetLanguageTableCode(10), nullptr);
  // The settings take a known code and fall back to the default for others.
  GetSettings()->SetLanguageCode("de");
  EXPECT_STREQ(GetSettings()->GetLanguageCode(), "de");
  PString fallback;
  GetSettings()->SetLanguageCode("EN");
  EXPECT_STREQ(GetSettings()->GetLanguageCode(), GetDefaultLanguageCode(fallback).c_str());
}

TEST_F(PRessourceMasterTest, TextsFollowTheLanguageAndAFailedReloadKeepsThem) {
  RecordingTextMaster text;
  // Declared after the recorder, so it is destroyed before the object it points to.
  ScopedInstall<ITextMaster> installed(&text);
  EXPECT_EQ(m_master.GetSimpleText(3), nullptr);
  EXPECT_FALSE(m_master.GlobalTexts().IsValid());

  ASSERT_TRUE(IsLanguageCodeKnown("en"));
  // Loads the texts of the code made current just above. A success also has the text master load
  // its fonts and then take the suffixes, in that order.
  ReloadLanguage();
  EXPECT_EQ(Text(m_master.GetSimpleText(3)), "three");
  EXPECT_EQ(m_master.GetSimpleText(1), nullptr);
  EXPECT_TRUE(m_master.GlobalTexts().IsValid());
  EXPECT_EQ(text.calls, (std::vector<std::string>{"fonts", "suffixes /"}));

  ASSERT_TRUE(IsLanguageCodeKnown("de"));
  ReloadLanguage();
  EXPECT_EQ(Text(m_master.GetSimpleText(3)), "drei") << "the new language's texts";
  EXPECT_STREQ(GetSettings()->GetLanguageCode(), "de");

  // No file for "fr", and "it" without texts/global: the German texts stay, whole.
  WriteTexts("it", "<texts><other/></texts>");
  // Both codes are in the language table, so the choice succeeds and the current code has already
  // changed when the load fails. ReloadLanguage has to set it back to "de", or code and texts
  // would disagree. The log capture is made anew for each code, so each failure must name its own
  // file.
  for (const char* code : {"fr", "it"}) {
    LogCapture log;
    text.calls.clear();
    ASSERT_TRUE(IsLanguageCodeKnown(code));
    ReloadLanguage();
    EXPECT_EQ(Text(m_master.GetSimpleText(3)), "drei") << code;
    EXPECT_EQ(Text(m_master.GetText("/global/loading", 0)), "Loading") << code;
    EXPECT_STREQ(GetCurrentLanguageCode(), "de") << code;
    EXPECT_STREQ(GetSettings()->GetLanguageCode(), "de") << code;
    EXPECT_TRUE(log.Contains((std::string("texts_") + code + ".xml").c_str())) << log.Text();
    EXPECT_TRUE(text.calls.empty()) << code << ": no fonts reloaded";
  }

  // From "jp" on the text master prepares its fonts from the loaded texts.
  WriteTexts("jp", Texts("san"));
  ASSERT_TRUE(IsLanguageCodeKnown("jp"));
  GetSettings()->SetLanguageCode("jp");
  text.calls.clear();
  // Called directly here, with the code already in the settings; a single prepare call is
  // expected, with no font loading and no suffixes.
  EXPECT_TRUE(m_master.ReloadTexts());
  EXPECT_EQ(Text(m_master.GetSimpleText(3)), "san");
  EXPECT_EQ(text.calls, (std::vector<std::string>{"prepare"}));
}

TEST_F(PRessourceMasterTest, NamedDocumentsAreReplacedOnlyByOnesThatLoad) {
  packtest::WriteText(m_dir + "/game/data/a.xml", "<a><one/></a>");
  packtest::WriteText(m_dir + "/game/data/b.xml", "<b/>");
  // The inner element is not closed, so this file exists but does not parse.
  packtest::WriteText(m_dir + "/game/data/bad.xml", "<a><one></a>");
  // Paths start at the folder above the data root: data/a.xml is game/data/a.xml. The second
  // argument is the name under which the document is found again.
  ASSERT_NE(m_master.LoadXmlDocument("data/a.xml", "first"), nullptr);
  ASSERT_NE(m_master.LoadXmlDocument("data/b.xml", "second"), nullptr);
  PXMLDocument* first = m_master.FindXmlDocument("first");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetRootElement()->Value(), "a");
  EXPECT_EQ(m_master.FindXmlDocument("First"), nullptr) << "names compare exactly";

  LogCapture log;
  // A parse error and a missing file must both leave the name's document alone. The pointer itself
  // is compared below, so a freshly loaded document with equal content would not pass.
  EXPECT_EQ(m_master.LoadXmlDocument("data/bad.xml", "first"), nullptr);
  EXPECT_EQ(m_master.LoadXmlDocument("data/missing.xml", "first"), nullptr);
  EXPECT_EQ(m_master.FindXmlDocument("first"), first) << "the document before stays";
  EXPECT_TRUE(log.Contains("data/missing.xml")) << log.Text();

  ASSERT_NE(m_master.LoadXmlDocument("data/b.xml", "first"), nullptr);
  // Looked up afresh, because the pointer taken before the replacement need not be valid any more.
  EXPECT_STREQ(m_master.FindXmlDocument("first")->GetRootElement()->Value(), "b");
}

TEST_F(PRessourceMasterTest, TheEngineReachesTheTextsThroughItsInterface) {
  ASSERT_TRUE(m_master.LoadTexts("en"));
  // Leads to the same object as m_master: texts loaded through one are read through the other.
  IResourceMaster& resources = ResourceMaster();
  EXPECT_EQ(Text(resources.GetText("/global/loading", 1)), "Loading");
  // A key exists if its element does; "no" has no text and still counts.
  EXPECT_TRUE(resources.IsTextKeyExisting("/global/menu_hint/no"));
  EXPECT_FALSE(resources.IsTextKeyExisting("/global/menu_hint/maybe"));
  std::vector<std::string> hints;
  // The key is relative to the global element here, unlike the paths above. The lambda captures
  // nothing, so it can convert to a plain function pointer, and the list travels through the
  // context pointer.
  resources.VisitChildTexts(
      "menu_hint", &hints, [](void* context, const char* name, const char* t) {
        static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + "=" +
                                                                   Text(t));
      });
  // The visitor gets texts already expanded, B1 for the advance placeholder, and null for an
  // element without text.
  EXPECT_EQ(hints, (std::vector<std::string>{"title=Hints", "yes=B1 Yes", "no=(null)"}));
  // Selects the language as well, which is why the same code is read back next.
  EXPECT_TRUE(resources.KnowsLanguage("it"));
  EXPECT_STREQ(resources.LanguageCode(), "it");

  // Shut down: no global texts any more, the node cleaned up.
  resources.SetInitialised();
  EXPECT_EQ(m_master.GetNodeState(), PNode::kInitialized);
  resources.FinalCleanup();
  EXPECT_EQ(m_master.GetNodeState(), PNode::kCleanedUp);
  EXPECT_FALSE(m_master.GlobalTexts().IsValid());
}

TEST_F(PRessourceMasterTest, IsARegisteredNodeClassWithoutAttributes) {
  PNodeFactory& factory = *GetNodeFactory();
  // The factory knows the class with its leading P, while the node reports its type name without
  // it. The node is a separate instance that the test has to delete; m_master stays in use
  // afterwards.
  PNode* node = factory.CreateNodeByTypeName("PRessourceMaster");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetTypeName(), "RessourceMaster");
  EXPECT_TRUE(node->IsOfType(PNode::s_typeId));
  EXPECT_EQ(factory.GetAttributeType(node, "Name"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeCount(node), 0);
  delete node;

  m_master.AddMissingTexture("off");
  EXPECT_EQ(m_master.GetMissingTextures().GetCount(), 0) << "not listed while logging is off";
  m_master.SetMissingTextureLogging(1);
  // "a" comes twice but is listed once, hence two entries.
  for (const char* name : {"a", "b", "a"}) {
    m_master.AddMissingTexture(name);
  }
  EXPECT_EQ(m_master.GetMissingTextures().GetCount(), 2);
  PString path = "a\\b\\c";
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(path);
  EXPECT_STREQ(path.c_str(), "a/b/c");
  EXPECT_STREQ(ConvertToPlatformSpecificPath("x\\y"), "x/y");
}

// Configuration lists through the master: level infos in "levelinfos.prb" and their source.
class PRessourceMasterConfigTest : public PRessourceMasterTest {
 protected:
  // The nodes go first, while the master and the settings are still set up; the base class resets
  // those.
  void TearDown() override {
    m_nodes.DeleteAll();
    PRessourceMasterTest::TearDown();
  }
  // One letter makes one node, and the part count runs from 1: "abc" gives a with 1, b with 2 and
  // c with 3, which Read returns as a1b2c3.
  static std::string Infos(const std::string& names) {
    std::string text = "<levelinfos>";
    int parts = 1;
    for (char name : names) {
      text += std::string("<node name=\"") + name + "\" type=\"LevelInfo\"><NumLevelParts>" +
              std::to_string(parts++) + "</NumLevelParts></node>";
    }
    return text + "</levelinfos>";
  }
  std::string Xml() const { return Path("media/config/levelinfos.xml"); }
  std::string Binary() const { return Path("game/data/resources/levelinfos.prb"); }
  // The source path is relative to the folder above the data root: one step up from game/ leads to
  // media/config/, where Xml() points. The twin is given by its full path.
  int Load() {
    return m_master.LoadConfig(Binary().c_str(), "../media/config/levelinfos.xml", m_nodes, 0);
  }
  // Empties the list as well, so the next load starts from nothing. The cast holds because Infos
  // writes LevelInfo nodes and no others.
  std::string Read() {
    std::string names;
    for (PNode* node : m_nodes) {
      names += std::string(node->GetName()) +
               std::to_string(static_cast<PLevelInfo*>(node)->GetNumLevelParts());
    }
    m_nodes.DeleteAll();
    return names;
  }

  PArray<PNode> m_nodes;
};

TEST_F(PRessourceMasterConfigTest, ListsRoundTripAndRebuildFromNewerSources) {
  packtest::WriteText(Xml(), Infos("abc"));
  // There is no twin yet, so this load reads the XML and writes the .prb. That is why the nodes
  // are still found after the source is removed.
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Read(), "a1b2c3");
  fs::remove(Xml());
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Read(), "a1b2c3") << "the same three nodes from the packed twin";

  packtest::WriteText(Xml(), Infos("xy"));
  // Set by hand to ten seconds after the twin, because two writes so close together could carry
  // the same file time.
  fs::last_write_time(Xml(), fs::last_write_time(Binary()) + std::chrono::seconds(10));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Read(), "x1y2") << "a newer source rebuilds the twin";
  fs::remove(Xml());
  // With the source gone again, this shows that the rebuild replaced the packed data and not just
  // the nodes in memory.
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Read(), "x1y2");
}

TEST_F(PRessourceMasterConfigTest, ARenamedTwinLoadsNothingAndSaysSo) {
  packtest::WriteText(Xml(), Infos("abc"));
  ASSERT_EQ(Load(), 1);
  // Emptied so that a count of 0 further down proves that the renamed file added nothing.
  m_nodes.DeleteAll();
  const std::string renamed = Path("game/data/resources/levels.prb");
  fs::rename(Binary(), renamed);
  LogCapture log;
  // Returns 1 although no node is loaded, whereas a missing file gives 0. The result therefore
  // does not tell whether nodes arrived; the list and the log do. The bytes are unchanged, and the
  // new file name alone makes the difference.
  EXPECT_EQ(m_master.ReadConfigBinary(renamed.c_str(), m_nodes), 1);
  EXPECT_EQ(m_nodes.GetCount(), 0);
  EXPECT_TRUE(log.Contains("levels.prb")) << log.Text();
  EXPECT_EQ(m_master.ReadConfigBinary(Binary().c_str(), m_nodes), 0) << "nothing at the old name";
}

}  // namespace
