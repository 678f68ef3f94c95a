/*
 * Checks how text keys are resolved in a small XML document and how button placeholders in the
 * texts become names or glyphs. A handle refers to one element and paths descend from it; a lookup
 * tries the variant suffixes, then the plain name, and expands the placeholders in the text it
 * finds. The result depends on three global settings: the suffixes, the platform, and the input
 * master's accept and back buttons. Expansion is written back into the document, so the platform
 * has to be set before a text is first read.
 */
#include "gfx/PXMLNodeHandle.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>

#include "engine/PSettings.h"
#include "engine/input/PInput.h"

namespace {

// The menu_hint names differ by suffix for the variant test, and "empty" exists both plain and
// with Pad. The "cut" text ends inside its second placeholder, the "open" text inside its first.
const char* const kTexts =
    "<texts><global>"
    "<menu_hint><ok>OK</ok><okPad>OK pad</okPad><okPadPC>OK pad PC</okPadPC>"
    "<yes>Yes</yes><empty/><emptyPad/></menu_hint>"
    "<other><ok>elsewhere</ok></other>"
    "<buttons><press>Press &lt;advance&gt; or &lt;back&gt; to &lt;jump&gt; &gt; go</press>"
    "<cut>x &lt;B1&gt; y &lt;B2</cut><open>a &lt;B1</open><glyph>&lt;B4&gt;</glyph></buttons>"
    "</global></texts>";

class PXMLNodeHandleTest : public ::testing::Test {
 protected:
  // Each test parses a document of its own, since lookups change it. The handle refers into
  // m_document, which has to stay alive as long.
  void SetUp() override {
    m_document.Parse(kTexts);
    ASSERT_FALSE(m_document.Error());
    m_root.Set(m_document.RootElement());
  }
  // Suffixes, platform and buttons are global, so without this a test would change the results of
  // the next.
  void TearDown() override {
    SetTextVariantSuffixes("", "");
    GetSettings()->SetPlatformTarget(m_platform);
    GetInputMaster()->Reset();
  }
  static std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

  TiXmlDocument m_document;
  PXMLNodeHandle m_root;
  // Read while the fixture is constructed, before a test can set a platform of its own.
  int m_platform = GetSettings()->GetPlatformTarget();
};

TEST_F(PXMLNodeHandleTest, LastSegmentTriesTheVariantSuffixesFirst) {
  struct Case {
    const char* first;
    const char* second;
    const char* key;
    const char* text;
  };
  // Traced for "ok": PadPC finds okPadPC, Pad alone finds okPad, and Touch finds no okTouch and
  // falls back to "ok". For "yes" both suffixes miss. A variant that exists wins even without
  // text: with Pad, "empty" leads to emptyPad and null, while the plain element gives an empty
  // string.
  const Case cases[] = {
      {"PadPC", "Pad", "/global/menu_hint/ok", "OK pad PC"},
      {"", "Pad", "/global/menu_hint/ok", "OK pad"},
      {"Touch", "", "/global/menu_hint/ok", "OK"},
      {"", "", "/global/menu_hint/ok", "OK"},
      {"PadPC", "Pad", "/global/menu_hint/yes", "Yes"},
      {"", "", "global//menu_hint/empty", ""},          // plain element without text
      {"", "Pad", "global/menu_hint/empty", "(null)"},  // variant element without text
      {"", "", "/global/nope/ok", "(null)"},            // a middle element missing
      {"", "", "/global/menu_hint/", "(null)"},         // the last piece is kept, even empty
      {"", "", "", "(null)"},
      {"PadPC", "", "/global/okPadPC", "(null)"},  // suffixes only on the last segment
  };
  for (const Case& c : cases) {
    SetTextVariantSuffixes(c.first, c.second);
    EXPECT_EQ(Text(m_root.GetText(c.key)), c.text) << c.key << " " << c.first << "/" << c.second;
  }
  EXPECT_EQ(PXMLNodeHandle().GetText("/global/menu_hint/ok"), nullptr);
}

TEST_F(PXMLNodeHandleTest, FindPathDescendsByFirstChildOfEachName) {
  PXMLNodeHandle found;
  // FindPath skips empty pieces, also at the end, whereas GetText takes an empty last piece as a
  // name that finds nothing.
  ASSERT_TRUE(m_root.FindPath("/global//other/", found));
  EXPECT_EQ(Text(found.GetText("ok")), "elsewhere");
  // Starts at the root so that a change by the failed search would show. "ok" sits one level
  // deeper, below menu_hint and other, and the search does not skip levels.
  PXMLNodeHandle kept(m_root.GetElement());
  EXPECT_FALSE(m_root.FindPath("global/ok", kept));
  EXPECT_EQ(kept.GetElement(), m_root.GetElement()) << "out stays as it was";
  EXPECT_FALSE(PXMLNodeHandle().FindPath("global", kept));
}

TEST_F(PXMLNodeHandleTest, ButtonPlaceholdersAreExpandedInTheDocument) {
  GetSettings()->SetPlatformTarget(0);
  // "advance" and "back" become the names of their buttons, "jump" is no known button and keeps
  // its bare name, and the lone closing bracket stays.
  EXPECT_EQ(Text(m_root.GetText("/global/buttons/press")), "Press B1 or B2 to jump > go");
  PXMLNodeHandle press;
  ASSERT_TRUE(m_root.FindPath("global/buttons/press", press));
  EXPECT_EQ(Text(press.GetElement()->GetText()), "Press B1 or B2 to jump > go")
      << "the document holds the expanded text";
  EXPECT_EQ(Text(m_root.GetText("/global/buttons/cut")), "x B1 y ")
      << "an unclosed placeholder drops what follows it";
  EXPECT_EQ(Text(m_root.GetText("/global/buttons/open")), "a <B1") << "no placeholder: unchanged";
  EXPECT_EQ(Text(m_root.GetText("/global/buttons/glyph")), "B4") << "the bare name off platform 2";

  // On platform 2 the button font's glyphs.
  TiXmlDocument fresh;
  // Parsed again because the lookups above have already replaced the placeholders in m_document;
  // after a platform change there would be nothing left to expand.
  fresh.Parse(kTexts);
  GetSettings()->SetPlatformTarget(2);
  PXMLNodeHandle root(fresh.RootElement());
  EXPECT_EQ(Text(root.GetText("/global/buttons/press")), "Press \x10 or \x12 to jump > go");
  EXPECT_EQ(Text(root.GetText("/global/buttons/glyph")), "\x11");
  // Glyph codes do not run in step with the button numbers: B4 is 0x11 and B10 is 0x18. A name
  // without a glyph, such as B11, comes back as it is.
  EXPECT_STREQ(GetPlatformButtonText("B10"), "\x18");
  EXPECT_STREQ(GetPlatformButtonText("B11"), "B11");
}

TEST_F(PXMLNodeHandleTest, AdvanceAndBackFollowTheInputStatesButtons) {
  struct Case {
    int platform, accept, back;
    const char* advanceText;
    const char* backText;
  };
  // State 9 gives B1 and state 7 gives B2 whichever role they are set for, so swapping them swaps
  // the texts. 3 and 4 lead to no button, and the placeholder's own name remains.
  for (const Case& c : {Case{0, 9, 7, "B1", "B2"}, Case{0, 7, 9, "B2", "B1"},
                        Case{2, 9, 7, "\x10", "\x12"}, Case{2, 7, 9, "\x12", "\x10"},
                        Case{0, 3, 4, "advance", "back"}, Case{2, 3, 4, "advance", "back"}}) {
    GetSettings()->SetPlatformTarget(c.platform);
    GetInputMaster()->SetAcceptButton(c.accept);
    GetInputMaster()->SetBackButton(c.back);
    EXPECT_EQ(Text(GetPlatformButtonText("advance")), c.advanceText) << c.platform << c.accept;
    EXPECT_EQ(Text(GetPlatformButtonText("back")), c.backText) << c.platform << c.back;
  }
}

TEST_F(PXMLNodeHandleTest, ElementOperationsAndKeyPaths) {
  GetSettings()->SetPlatformTarget(0);
  // A handle without an element still answers, but not in one way: its name and texts are null,
  // while a child's name is an empty string. HasNoChildElements gives 0 too, so 0 does not prove
  // that there are children.
  PXMLNodeHandle none;
  EXPECT_EQ(none.GetName(), nullptr);
  EXPECT_EQ(none.CountChildElements(), 0);
  EXPECT_EQ(none.HasNoChildElements(), 0);
  EXPECT_STREQ(none.GetChildElementName(0), "");
  EXPECT_EQ(none.GetChildElementText(0), nullptr);
  EXPECT_EQ(none.GetOwnText(), nullptr);
  EXPECT_FALSE(none.Assign(nullptr));

  PXMLNodeHandle hint;
  ASSERT_TRUE(m_root.FindPath("global/menu_hint", hint));
  EXPECT_STREQ(hint.GetName(), "menu_hint");
  EXPECT_TRUE(hint.HasChildElement("okPad"));
  EXPECT_FALSE(hint.HasChildElement("okTouch"));
  EXPECT_EQ(hint.HasNoChildElements(), 0);
  EXPECT_EQ(hint.CountChildElements(), 6);
  EXPECT_STREQ(hint.GetChildElementName(2), "okPadPC");
  EXPECT_STREQ(hint.GetChildElementName(6), "");
  EXPECT_STREQ(hint.GetChildElementName(-1), "");
  // A child's text has three outcomes: the text, null for a child without one, and an empty string
  // for an index out of range.
  EXPECT_EQ(Text(hint.GetChildElementText(3)), "Yes");
  EXPECT_EQ(Text(hint.GetChildElementText(4)), "(null)") << "a child without text";
  EXPECT_EQ(Text(hint.GetChildElementText(9)), "") << "out of range";
  EXPECT_EQ(Text(hint.GetOwnText()), "") << "an element without text of its own";

  PXMLNodeHandle next;
  ASSERT_EQ(hint.NextSiblingElement(next), 1);
  EXPECT_STREQ(next.GetName(), "other");
  PXMLNodeHandle buttons;
  ASSERT_TRUE(m_root.FindPath("global/buttons", buttons));
  // "buttons" is the last child of the global element, so there is no sibling to step to.
  EXPECT_EQ(buttons.NextSiblingElement(next), 0);
  EXPECT_STREQ(next.GetName(), "other") << "out unchanged";

  // Child and own texts are expanded like lookups.
  EXPECT_EQ(Text(buttons.GetChildElementText(0)), "Press B1 or B2 to jump > go");
  PXMLNodeHandle glyph;
  ASSERT_TRUE(buttons.FindPath("glyph", glyph));
  EXPECT_EQ(Text(glyph.GetOwnText()), "B4");
  PXMLNodeHandle empty;
  ASSERT_TRUE(hint.FindPath("empty", empty));
  EXPECT_EQ(empty.HasNoChildElements(), 1);

  // Paths leave out the root and begin with a slash, the same form that GetText takes as a key.
  EXPECT_STREQ(GetTextNodePath(glyph.GetElement()), "/global/buttons/glyph");
  EXPECT_STREQ(GetTextNodePath(m_root.GetElement()), "") << "the root itself is no piece";
  EXPECT_STREQ(GetTextNodePath(nullptr), "");
  // The name is appended without a search for it: menu_hint has no such child.
  EXPECT_STREQ(GetTextKeyPath(hint.GetElement(), "missing"), "/global/menu_hint/missing");
}

}  // namespace
