#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/glyphs/GlyphSystem.h"
#include "render/text/FontManager.h"
#include "render/text/FontTestFixture.h"
#include "render/text/FreeTypePort.h"
#include "tools/fontgen/ContentFonts.h"

namespace {

using PFreeTypePort::FT_Stream_Open;

TEST_F(FontTest, StreamsOpenFromThePackAndEmptyFilesFail) {
  FT_StreamRec stream{};
  ASSERT_EQ(FT_Stream_Open(&stream, Font("Sans.ttf").c_str()), 0);  // only inside the pack
  const unsigned long size = stream.size;
  EXPECT_GT(size, 100000u);
  unsigned char head[4] = {};
  EXPECT_EQ(stream.read(&stream, 0, head, 4), 4u);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(head[1], 1);  // TrueType version 1.0
  stream.pos = 4;
  EXPECT_EQ(stream.read(&stream, size + 1, nullptr, 0), 1u);  // a seek past the end
  EXPECT_EQ(stream.read(&stream, size, nullptr, 0), 0u);
  stream.close(&stream);
  EXPECT_EQ(stream.descriptor.pointer, nullptr);
  EXPECT_EQ(stream.size, 0u);

  FT_StreamRec empty{};
  EXPECT_EQ(FT_Stream_Open(&empty, Font("Hollow.ttf").c_str()), 81);
  EXPECT_EQ(empty.descriptor.pointer, nullptr);
  EXPECT_EQ(empty.close, nullptr);
  EXPECT_EQ(FT_Stream_Open(&empty, Font("Missing.ttf").c_str()), 1);
  EXPECT_EQ(FT_Stream_Open(nullptr, "x"), 40);

  FT_Memory memory = PFreeTypePort::FT_New_Memory();
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->user, nullptr);
  void* block = memory->alloc(memory, 64);
  block = memory->realloc(memory, 64, 4096, block);
  ASSERT_NE(block, nullptr);
  memory->free(memory, block);
  PFreeTypePort::FT_Done_Memory(memory);
}

// "<base><size>" tries the TrueType file at the size, then the language's description, then
// the plain one. The first font is loaded beforehand so that the others keep their line height.
TEST_F(FontTest, NamesTryTrueTypeThenLanguageThenPlainDescription) {
  struct Case {
    bool trueType;
    const char* language;
    const char* name;
    const char* loaded;  // stored name, or null for none
    float size;
  };
  const std::string sans = Font("Sans24"), arial = Font("Arial24"), sansTtf = Font("Sans.ttf");
  const Case cases[] = {
      {true, "en", sans.c_str(), sansTtf.c_str(), 24.0f},
      {true, "en", arial.c_str(), arial.c_str(), 20.0f},
      {true, "fr", arial.c_str(), arial.c_str(), 30.0f},
      {false, "en", arial.c_str(), arial.c_str(), 20.0f},
      {false, "en", sans.c_str(), nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    ResetFontManager();
    ASSERT_NE(GetFontByName(Font("Mini").c_str()), nullptr);
    EnableTrueTypeFonts(c.trueType);
    SetFontLanguage(c.language);
    tagFONTINFO* font = GetFontByName(c.name);
    SCOPED_TRACE(std::string(c.name) + " " + c.language);
    if (c.loaded == nullptr) {
      EXPECT_EQ(font, nullptr);
      EXPECT_EQ(GetFontCount(), 1);
      continue;
    }
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->name, c.loaded);
    EXPECT_EQ(font->size, c.size);
    EXPECT_EQ(font->font != nullptr, c.size == 24.0f);
  }
}

TEST_F(FontTest, TheOnlyFontDrawsWith32PixelLines) {
  tagFONTINFO* first = GetFontByName(Font("Mini").c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size, 32.0f);
  tagFONTINFO* second = GetFontByName(Font("Real").c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->size, 23.0f);  // DejaVu Sans at 20 pixels
  SelectFont(second);
  EXPECT_EQ(GetLineHeight(), 23.0f);
  // The first font's glyph entries are in line-height units, scaled back by the size.
  SelectFont(nullptr);
  float a[9];
  ASSERT_TRUE(GetGlyphMetrics('A', a, 0));
  EXPECT_FLOAT_EQ(a[0], 32.0f * 8.0f / 16.0f);
  EXPECT_FLOAT_EQ(a[4], 32.0f * 10.0f / 16.0f);
  EXPECT_FLOAT_EQ(a[2], 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(a[7], 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(a[8], 12.0f / 64.0f);
}

TEST_F(FontTest, BrokenDescriptionsAndEmptyFiles) {
  ASSERT_NE(GetFontByName(Font("Mini").c_str()), nullptr);
  // A page that does not load, or a page name longer than any buffer: no font.
  EXPECT_EQ(GetFontByName(Font("NoPage").c_str()), nullptr);
  EXPECT_NE(log_->Text().find("Gone"), std::string::npos);
  EXPECT_EQ(GetFontByName(Font("LongFile").c_str()), nullptr);
  EXPECT_EQ(GetFontByName(Font("Nowhere").c_str()), nullptr);
  EXPECT_EQ(GetFontCount(), 1);
  SelectFontByName(Font("Nowhere").c_str());
  EXPECT_EQ(GetCurrentFont(), GetFirstFont());

  // A line height of 0 leaves the metrics at 0 rather than dividing by it.
  tagFONTINFO* zero = GetFontByName(Font("ZeroHeight").c_str());
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->size, 0.0f);
  for (float value : zero->glyphs[65]) {
    EXPECT_TRUE(std::isfinite(value));
  }
  EXPECT_EQ(zero->glyphs[65][0], 0.0f);
  EXPECT_FLOAT_EQ(zero->glyphs[65][7], 8.0f / 64.0f);

  // An empty description is a font without page or glyphs; an empty TrueType file is no
  // TrueType font, so the description of the same name is tried.
  EnableTrueTypeFonts(1);
  tagFONTINFO* empty = GetFontByName(Font("Empty").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->texture, nullptr);
  EXPECT_EQ(empty->size, 0.0f);
  EXPECT_EQ(GetFontByName(Font("Hollow").c_str()), nullptr);
  EXPECT_EQ(CreateTrueTypeFont(Font("Hollow").c_str(), 24, 256, 256, 1, 0, 0.0f), nullptr);
}

TEST_F(FontTest, LookupsAddAReferenceTheCallerReleases) {
  tagFONTINFO* mini = GetFontByName(Font("Mini").c_str());
  tagFONTINFO* real = GetFontByName(Font("real").c_str());  // any letter case
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(mini->refs, 1);
  EXPECT_EQ(GetFontByName(Font("REAL").c_str()), real);
  EXPECT_EQ(real->refs, 2);
  SelectFont(real);
  ReleaseFont(real);
  EXPECT_EQ(GetCurrentFont(), real);
  ReleaseFont(real);
  EXPECT_EQ(GetFontCount(), 1);
  EXPECT_EQ(GetCurrentFont(), mini);  // the first font takes over

  // Selecting by name holds the reference of a font it loads, and adds none to a loaded one.
  SelectFontByName(Font("Real").c_str());
  SelectFontByName(Font("Real").c_str());
  EXPECT_EQ(GetCurrentFont()->refs, 1);
  UseDefaultFont(1);
  EXPECT_EQ(GetCurrentFont(), mini);
  UseDefaultFont(0);
  EXPECT_STREQ(GetCurrentFont()->name, Font("Real").c_str());

  // Equal TrueType fonts are shared, counted once per caller.
  EnableTrueTypeFonts(1);
  tagFONTINFO* a = CreateTrueTypeFont(Font("Sans").c_str(), 18, 256, 256, 1, 0, 0.0f);
  tagFONTINFO* b = CreateTrueTypeFont(Font("sans").c_str(), 18, 256, 256, 1, 0, 0.0f);
  tagFONTINFO* c = CreateTrueTypeFont(Font("Sans").c_str(), 18, 256, 256, 1, 3, 1.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refs, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_NE(c->outlineFont, nullptr);
  FreeAllFonts();
  EXPECT_EQ(GetFontCount(), 0);
  EXPECT_EQ(GetCurrentFont(), nullptr);
}

TEST_F(FontTest, LanguageRemapReplacesEveryTrueTypeFont) {
  EnableTrueTypeFonts(1);
  AddFontRemap("jp", Font("nothing").c_str());
  AddFontRemap("JP", Font("ipag").c_str());  // replaces the key's file
  AddFontRemap("ko", Font("code").c_str());
  SetFontLanguage("jp");
  tagFONTINFO* font = GetFontByName("Whatever30");
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, Font("ipag.ttf").c_str());
  EXPECT_EQ(font->size, 30.0f);
  SelectFont(font);
  float w[9];
  ASSERT_TRUE(GetGlyphMetrics('W', w, 0));
  EXPECT_GT(w[0], 20.0f);
  EXPECT_GT(w[4], 20.0f);
  // Every character of the sample has a glyph; the CJK widening uses the atlas width.
  const uint16_t codes[] = {'Q', 'W', 0x65E5};
  EXPECT_EQ(PrepareGlyphs(codes, 3, 0), 1);
  EXPECT_EQ(PrepareGlyphs(codes, 2, 1), 0);
  float q[9];
  GetGlyphMetrics('Q', q, 0);
  EXPECT_FLOAT_EQ(q[4], 1.25f * (q[7] - q[5]) * 1024.0f);
  EXPECT_EQ(q[2], 0.0f);
  // Kerning pairs the glyphs loaded so far; a bitmap font has none.
  const uint16_t pair[] = {'A', 'V'};
  PrepareGlyphs(pair, 2, 0);
  EXPECT_LT(GetKerning('V', 'A'), 0.0f);
  EnableTrueTypeFonts(0);
  SelectFont(GetFontByName(Font("Mini").c_str()));
  EXPECT_EQ(GetKerning('V', 'A'), 0.0f);
}

// Drawing widens a glyph's texture rectangle by 0.0025 on every side (and the ".fnt" reader
// moves it half a texel): the texels that bilinear sampling reaches must hold no other glyph.
TEST(BitmapFontPageTest, WidenedGlyphCellsStayClearOfTheirNeighbours) {
  SBitmapFontSpec spec;
  spec.ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  spec.name = "popstar";
  spec.size = 32;
  std::string fnt, pixels, error;
  InstallGlyphSystem(nullptr);  // the tool reads the disk file
  ASSERT_TRUE(MakeBitmapFont(spec, &fnt, &pixels, &error)) << error;
  struct Cell {
    int x, y, w, h;
  };
  std::vector<Cell> cells;
  std::istringstream lines(fnt);
  for (std::string line; std::getline(lines, line);) {
    Cell c{};
    if (std::sscanf(line.c_str(), "char id=%*d x=%d y=%d width=%d height=%d", &c.x, &c.y, &c.w,
                    &c.h) == 4 &&
        c.w > 0 && c.h > 0) {
      cells.push_back(c);
    }
  }
  ASSERT_GT(cells.size(), 150u);
  const float page = float(spec.pageSize);
  // First and last texel that sampling between two texel centres reads on one axis.
  auto reach = [&](int start, int size, int* first, int* last) {
    const float low = ((float(start) + 0.5f) / page - 0.0025f) * page;
    const float high = ((float(start + size) + 0.5f) / page + 0.0025f) * page;
    *first = int(std::floor(low - 0.5f));
    *last = int(std::floor(high - 0.5f)) + 1;
  };
  int overlaps = 0;
  for (const Cell& a : cells) {
    int x0, x1, y0, y1;
    reach(a.x, a.w, &x0, &x1);
    reach(a.y, a.h, &y0, &y1);
    for (const Cell& b : cells) {
      if (&a != &b && b.x <= x1 && b.x + b.w - 1 >= x0 && b.y <= y1 && b.y + b.h - 1 >= y0) {
        ++overlaps;
      }
    }
  }
  EXPECT_EQ(overlaps, 0);
}

}  // namespace
