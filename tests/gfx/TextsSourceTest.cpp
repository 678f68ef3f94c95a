#include "tools/textsgen/TextsSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/PDataPaths.h"
#include "engine/PXMLDocument.h"
#include "gfx/PRessourceMaster.h"
#include "support/ScopedPack.h"

namespace {

class TextsSourceTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(SetDataRootPath((m_dir + "/data/").c_str())); }
  void TearDown() override {
    GetRessourceMaster()->Reset();
    SetDataRootPath("");
  }
};

// Every bundled language gives a texts document that the resource master loads, with the
// texts the game asks for.
TEST_F(TextsSourceTest, BundledTextsLoadWithTheKeysTheGameUses) {
  const char* const keys[] = {
      "/global/loading",
      "/global/quitDialog/title",
      "/global/quitDialog/text",
      "/global/menu_hint/ok",
      "/global/menu_hint/yes",
      "/global/menu_hint/no",
      "/global/glossary/thousandSeperator",
      "/global/glossary/decimalSeperator",
  };
  int languages = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(KORVANTA_CONTENT_DIR) + "/texts")) {
    const std::string code = entry.path().stem().string();
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(file), {}};
    PXMLDocument document;
    std::string error;
    ASSERT_TRUE(BuildTextsDocument(source, document, error)) << code << ": " << error;
    ASSERT_TRUE(document.Save((m_dir + "/data/texts_" + code + ".xml").c_str(), "UTF-8"));
    ASSERT_TRUE(IsLanguageCodeKnown(code.c_str())) << code;
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts(code.c_str())) << code;
    for (const char* key : keys) {
      const char* text = GetRessourceMaster()->GetText(key, 0);
      EXPECT_TRUE(text != nullptr && text[0] != '\0') << code << " " << key;
    }
    ++languages;
  }
  EXPECT_EQ(languages, 7) << "every language the platform's locale can give";
}

TEST_F(TextsSourceTest, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"# texts\n\n/global/a\tA\n/global/b B\n", "line 4: no tab"},
      {"/menu/a\tA\n", "line 1: the key /menu/a is not below /global/"},
      {"/global/a//b\tA\n", "line 1: the key /global/a//b has an empty segment"},
      {"/global/a\tA\n/global/a\tB\n", "line 2: the key /global/a is given twice"},
      {"/global/a/b\tA\n/global/a\tB\n", "line 2: the key /global/a is given twice"},
      {"/global/a\tA\n/global/a/b\tB\n", "line 2: the key /global/a/b lies below the text"},
  };
  for (const Case& c : cases) {
    PXMLDocument document;
    std::string error;
    EXPECT_FALSE(BuildTextsDocument(c.source, document, error)) << c.source;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << ": " << error;
  }
  PXMLDocument document;
  std::string error;
  ASSERT_TRUE(
      BuildTextsDocument("/global/x/y\t<advance> & go\r\n/global/x/z\tZ\n", document, error));
  PString text;
  document.DumpInto(text);
  EXPECT_STREQ(text.c_str(),
               "<texts>\n    <global>\n        <x>\n            <y>&lt;advance&gt; &amp; go</y>\n"
               "            <z>Z</z>\n        </x>\n    </global>\n</texts>\n");
}

}  // namespace
