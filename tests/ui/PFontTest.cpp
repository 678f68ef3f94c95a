/*
 * Tests PFont directly, feeding it descriptor text, packed bytes and flow texts held in memory.
 * Cases that need glyphs fill the font through Parse, which reads a descriptor and then indexes
 * its kernings, the step a kerning lookup depends on. Refused input is judged by a return value of
 * 0 and by a font that stays empty. The layout cases also depend on the current language and the
 * text boundary setting, which are global, so the fixture puts both back afterwards.
 */
#include "ui/PFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/LogCapture.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"

namespace {

// Glyphs A (21.5 units wide), B and 255, no page.
const char* const kGlyphs =
    "common lineHeight=50 base=40 scaleW=100 scaleH=200 pages=1\n"
    "chars count=3\n"
    "char id=65 x=10 y=20 width=25 height=50 xoffset=5 yoffset=10 xadvance=30 page=0\n"
    "char id=66 x=40 y=20 width=20 height=40 xoffset=0 yoffset=10 xadvance=25 page=0\n"
    "char id=255 x=60 y=20 width=10 height=10 xoffset=0 yoffset=0 xadvance=15 page=0\n";

// Returns ParseFnt's result and runs IndexKernings even after a refusal. Whatever lands in the
// page list is dropped, so callers can check glyphs, kernings and the log only.
int Parse(PFont& font, const std::string& text) {
  PStringArray pages;
  const int read = font.ParseFnt(text.data(), int(text.size()), "test.fnt", pages);
  font.IndexKernings();
  return read;
}

class FontTest : public ::testing::Test {
 protected:
  // Language and settings outlive a test: one that ends with "jp" selected or text boundaries
  // switched on would change the layout path of the next.
  void TearDown() override {
    ResetLanguage();
    GetSettings()->ResetToDefaults();
  }
  PFont font_;
};

TEST_F(FontTest, DescriptorsSkipWhatTheGlyphTableCannotHoldAndSaySo) {
  LogCapture log;
  // The second chars section holds one id above the table and one below it. Of the four kerning
  // pairs, one has its first id out of range and one its second, so either side is enough to drop
  // a pair.
  ASSERT_EQ(Parse(font_,
                  std::string(kGlyphs) +
                      "chars count=2\n"
                      "char id=300 x=0 y=0 width=9 height=9 xoffset=0 yoffset=0 xadvance=9 page=0\n"
                      "char id=-1 x=0 y=0 width=9 height=9 xoffset=0 yoffset=0 xadvance=9 page=0\n"
                      "kernings count=4\n"
                      "kerning first=65 second=66 amount=5\n"
                      "kerning first=300 second=66 amount=5\n"
                      "kerning first=65 second=400 amount=5\n"
                      "kerning first=65 second=65 amount=-10\n"),
            1);
  EXPECT_EQ(font_.GetGlyph(300 & 0xff).width, 0.0f) << "id 300 does not land on 44";
  EXPECT_GT(font_.GetGlyph(255).width, 0.0f);
  EXPECT_TRUE(log.Contains("test.fnt: 2 chars with ids outside 0-255 skipped")) << log.Text();
  EXPECT_TRUE(log.Contains("test.fnt: 2 kernings of characters outside 0-255 skipped"));
  ASSERT_EQ(font_.GetKernings().size(), 2u);
  // The dropped pairs do not split A's run: both of its pairs are found.
  EXPECT_FLOAT_EQ(font_.GetKerning('A', 'B', 0), 2.0f) << "5 at line height 50";
  // Amounts scale by 20 / lineHeight: -10 * 20 / 50 = -4, just as 5 gives 2.
  EXPECT_FLOAT_EQ(font_.GetKerning('A', 'A', 0), -4.0f);
}

TEST_F(FontTest, ALineHeightOfZeroIsRefused) {
  LogCapture log;
  PFont font;
  // Line height and page size are divisors for the glyph values, so a zero in either, or a number
  // that cannot be read, must refuse the descriptor before its chars are stored.
  for (const char* common :
       {"common lineHeight=0 base=0 scaleW=100 scaleH=100\n",
        "common lineHeight=10 base=0 scaleW=0 scaleH=100\n", "common lineHeight=x\n"}) {
    EXPECT_EQ(Parse(font, std::string(common) + "chars count=1\n"
                                                "char id=65 x=1 y=1 width=5 height=5 xoffset=0 "
                                                "yoffset=0 xadvance=5 page=0\n"),
              0)
        << common;
    EXPECT_EQ(font.GetGlyph('A').width, 0.0f);
  }
  EXPECT_TRUE(log.Contains("test.fnt: bad common line"));
  EXPECT_EQ(Parse(font,
                  "chars count=1\nchar id=65 x=1 y=1 width=5 height=5 xoffset=0 "
                  "yoffset=0 xadvance=5 page=0\n"),
            0)
      << "chars before the common line";
}

TEST_F(FontTest, PackedFontsRoundTripEveryGlyphAndKerning) {
  ASSERT_EQ(Parse(font_, std::string(kGlyphs) + "kernings count=2\n"
                                                "kerning first=65 second=66 amount=5\n"
                                                "kerning first=66 second=65 amount=-5\n"),
            1);
  // Glyph 7 is not in the descriptor. Giving it a page shows that the packed file stores all 256
  // records in full, not just the glyphs that were described.
  font_.EditGlyph(7).page = 3;
  const std::string path = ::testing::TempDir() + "roundtrip.pbf";
  PStringArray pages;
  pages.Add("page0");
  ASSERT_EQ(font_.WritePbf(path.c_str(), pages), 1);
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<std::uint8_t> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  // page count, one name, 256 records of 38 bytes, kerning count, 2 records of 8 bytes.
  EXPECT_EQ(bytes.size(), 2u + 4 + 5 + 256 * 38 + 2 + 2 * 8);

  PFont copy;
  ASSERT_EQ(copy.ReadPbfBytes(bytes.data(), int(bytes.size()), "roundtrip.pbf"), 1);
  copy.IndexKernings();
  for (int code = 0; code < PFont::kGlyphCount; ++code) {
    const PFontGlyph& a = font_.GetGlyph(code);
    const PFontGlyph& b = copy.GetGlyph(code);
    // memcmp covers the whole struct, so a field missing from the 38-byte record shows up as soon
    // as it differs from its default.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << code;
  }
  ASSERT_EQ(copy.GetKernings().size(), 2u);
  EXPECT_FLOAT_EQ(copy.GetKerning('B', 'A', 0), -2.0f);
  EXPECT_EQ(copy.GetPageCount(), 1) << "the page is listed even when it cannot be loaded";

  // Every cut of the record is refused and leaves the font as it was.
  LogCapture log;
  // The cuts fall at an empty file, inside the page count, between a name's length and the name,
  // inside the third glyph record (11 + 2 * 38 = 87 < 100), and one byte before the end.
  for (size_t cut : {size_t(0), size_t(1), size_t(6), size_t(100), bytes.size() - 1}) {
    PFont damaged;
    EXPECT_EQ(damaged.ReadPbfBytes(bytes.data(), int(cut), "cut.pbf"), 0) << cut;
    // With only the last byte missing, A's record is complete in the data, so a width of 0 shows
    // that glyphs are not handed over until the whole file has been read.
    EXPECT_EQ(damaged.GetGlyph('A').width, 0.0f);
    EXPECT_EQ(damaged.GetPageCount(), 0);
  }
  EXPECT_TRUE(log.Contains("cut.pbf"));
}

TEST_F(FontTest, DescriptionsReadTheirEntriesAndRefuseAnIncompleteMarkerEntry) {
  LogCapture log;
  PStringArray pages;
  const std::string text = "// comment\n\npage\nimage.png\n";
  // A marker entry takes three lines: page name, image, characters. The third is missing here, yet
  // the call still returns 1; the log is the only sign of the skipped entry.
  EXPECT_EQ(font_.ParseDefBytes(text.data(), int(text.size()), "test.def", "", pages), 1);
  EXPECT_EQ(font_.GetPageCount(), 0);
  EXPECT_TRUE(log.Contains("test.def: marker entry page lacks its image and characters"));
  const std::string missing = "absent.fnt\nlast\n";
  EXPECT_EQ(font_.ParseDefBytes(missing.data(), int(missing.size()), "test.def", "", pages), 1);
  EXPECT_TRUE(log.Contains("absent.fnt not found"));
}

// n lines "A" joined by line feeds.
std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += i > 0 ? "\nA" : "A";
  }
  return text;
}

TEST_F(FontTest, FlowTextsKeepUpTo99LinesOnTheBitmapPathAnd32OnTheWidePath) {
  ASSERT_EQ(Parse(font_, kGlyphs), 1);
  std::vector<PFontFlowLine> lines;
  struct Case {
    const char* language;
    int lines;
    size_t laidOut;
  };
  for (const Case& c : {Case{"en", 40, 40}, Case{"en", 120, 99}, Case{"jp", 40, 32}}) {
    // This call also selects the language, which decides the layout path below. The loop ends on
    // "jp", so the long runs after it are laid out on the wide path too.
    ASSERT_TRUE(IsLanguageCodeKnown(c.language));
    font_.LayoutFlowText(Lines(c.lines).c_str(), 0.05f, 0, 1.0f, 1.0f, 1.0f, lines);
    EXPECT_EQ(lines.size(), c.laidOut) << c.language << " " << c.lines;
    // The last kept line is an ordinary one: lines over the limit are dropped, not joined onto it.
    EXPECT_EQ(lines.back().text, "A");
  }

  // A wide line without break candidates is cut where it passes the box, and no line holds
  // more than 1024 characters.
  const std::string run(3000, 'A');
  // The box is so wide that the character limit ends the first line, not the width.
  font_.LayoutFlowText(run.c_str(), 0.001f, 0, 1.0f, 1000.0f, 1.0f, lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text.size(), size_t(PFont::kWideFlowLineChars));
  std::string utf8;
  for (int i = 0; i < 1500; ++i) {
    utf8 += "\xc3\xa9";  // two bytes each
  }
  // 1500 characters are 3000 bytes. The limit counts characters, so the first line holds 1024 of
  // them in 2048 bytes.
  font_.LayoutFlowText(utf8.c_str(), 0.001f, 0, 1.0f, 1000.0f, 1.0f, lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text.size(), 2u * PFont::kWideFlowLineChars) << "cut between characters";
}

TEST_F(FontTest, FlowTextsBreakAtSpacesAndHyphensAndKeepLongWordsWhole) {
  ASSERT_EQ(Parse(font_, kGlyphs), 1);
  // At height 43 and scale 1 a box 0.05 wide is 80 units: "A" is 25.8, "A A" 79.2, "AA"
  // 51.6 and "A-" 53.4 (space and hyphen have no glyph: 24 + 3.6 each).
  std::vector<PFontFlowLine> lines;
  // Brackets make empty lines and stray spaces visible in the result. The lines vector is shared,
  // so after a call it still holds that call's lines.
  auto layout = [&](const char* text, float box) {
    font_.LayoutFlowText(text, 43.0f, 0, 1.0f, box, 10.0f, lines);
    std::string joined;
    for (const PFontFlowLine& line : lines) {
      joined += "[" + line.text + "]";
    }
    return joined;
  };
  // The space at a break belongs to neither line, while a hyphen stays at the end of the line it
  // closes.
  EXPECT_EQ(layout("A A A", 0.05f), "[A A][A]");
  EXPECT_EQ(layout("A-AA", 0.05f), "[A-][AA]");
  EXPECT_EQ(layout("AAAA A", 0.05f), "[AAAA][A]") << "a word wider than the box stays whole";
  EXPECT_EQ(layout("A\n\nA", 1.0f), "[A][][A]") << "line feeds always end a line";
  EXPECT_FLOAT_EQ(lines[0].width, font_.GetTextWidth("A", 43.0f, 0, 1.0f));
}

TEST_F(FontTest, ShrinkingToFitEndsAlsoInABoxWithoutHeight) {
  ASSERT_EQ(Parse(font_, kGlyphs), 1);
  GetSettings()->SetEnableTextBoundaries(1);
  std::vector<PFontFlowLine> lines;
  for (const char* language : {"en", "jp"}) {
    ASSERT_TRUE(IsLanguageCodeKnown(language));
    // The returned value is the text height actually used. 20 lines stay below both line limits,
    // so a lower count could only come from the box.
    const float h = font_.LayoutFlowText(Lines(20).c_str(), 0.05f, 0, 1.0f, 1.0f, 0.0f, lines);
    EXPECT_EQ(lines.size(), 20u) << language;
    EXPECT_EQ(h, 0.05f) << "nothing fits a box without room: the text keeps its height";
  }
  // A box of room for 11 lines: 20 lines shrink until they fit.
  ASSERT_TRUE(IsLanguageCodeKnown("en"));
  const float h = font_.LayoutFlowText(Lines(20).c_str(), 0.05f, 0, 1.0f, 1.0f, 0.4f, lines);
  EXPECT_LT(h, 0.05f);
  // At full height the limit is 0.4 * 2.5 * 480 / 43 = 11.16 lines. It grows as h shrinks, so all
  // 20 lines fit once h is about 0.0279 or less.
  EXPECT_LE(float(lines.size()), 0.4f / (h / 0.05f) * 2.5f * 480.0f / 43.0f + 1e-3f);
}

}  // namespace
