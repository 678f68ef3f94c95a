/*
 * Feeds tab-separated sources to BuildTextsDocument, which turns keys below /global/ into nested
 * XML elements or refuses the source with the number of the bad line.
 */
#include "tools/textsgen/TextsSource.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/PXMLDocument.h"

namespace {

TEST(TextsSource, WritesTheKeysInOrderAndRefusesBadLines) {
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
    // Compares the beginning, so the message may go on.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << ": " << error;
  }
  PXMLDocument document;
  std::string error;
  // The carriage return is dropped, and y and z share one x element.
  ASSERT_TRUE(
      BuildTextsDocument("/global/x/y\t<advance> & go\r\n/global/x/z\tZ\n", document, error));
  PString text;
  document.DumpInto(text);
  EXPECT_STREQ(text.c_str(),
               "<texts>\n    <global>\n        <x>\n            <y>&lt;advance&gt; &amp; go</y>\n"
               "            <z>Z</z>\n        </x>\n    </global>\n</texts>\n");
}

}  // namespace
