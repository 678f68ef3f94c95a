/*
 * Renders glyphs from a real font file into an atlas and checks metrics, pixels, outlines,
 * kerning, failure results and the replaceable system hooks. A font is created against an atlas,
 * and FindGlyph then loads glyphs into it on first request, so what a test has asked for so far
 * affects what kerning can report. The tests need the DejaVu Sans file at the path below.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/glyphs/GlyphAtlas.h"
#include "platform/glyphs/GlyphFont.h"
#include "platform/glyphs/GlyphSystem.h"
#include "support/TestEnv.h"

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphFontTest : public ::testing::Test {
 protected:
  // Every test gets an empty 512 x 512 atlas. The fixture owns it and the fonts are locals of the
  // test bodies, so the fonts are destroyed before the atlas they point to.
  void SetUp() override { atlas_.reset(GlyphAtlas::Create(512, 512, 1)); }
  std::unique_ptr<GlyphAtlas> atlas_;
};

TEST_F(GlyphFontTest, RendersGlyphsIntoTheAtlasOnce) {
  std::unique_ptr<GlyphFont> font(GlyphFont::Create(atlas_.get(), kSans, 32.0f));
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->Ascender(), 20.0f);
  EXPECT_LT(font->Descender(), 0.0f);
  EXPECT_NEAR(font->LineHeight(), font->Ascender() - font->Descender(), 2.0f);
  const Glyph* a = font->FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->missing);
  EXPECT_GT(a->width, 10);
  EXPECT_GT(a->height, 15);
  EXPECT_NEAR(float(a->offsetY), font->Ascender() * 0.75f, 6.0f);  // cap height
  EXPECT_GT(a->advanceX, float(a->width) * 0.8f);
  // Texture coordinates are fractions of the atlas size, so multiplying by 512 gives texels again.
  EXPECT_FLOAT_EQ((a->s1 - a->s0) * 512.0f, float(a->width));
  // The same pointer comes back, so the second lookup finds the stored glyph instead of rendering
  // another.
  EXPECT_EQ(font->FindGlyph('A'), a);
  // Its pixels are in the atlas at its corner.
  const int x = int(a->s0 * 512.0f), y = int(a->t0 * 512.0f);
  int ink = 0;
  for (int j = 0; j < a->height; ++j) {
    for (int i = 0; i < a->width; ++i) {
      // Counts texels with more than half coverage. The atlas has one byte per texel, so y * 512 +
      // x is the byte index.
      ink += atlas_->Data()[(y + j) * 512 + x + i] > 128;
    }
  }
  EXPECT_GT(ink, 40);
  // A character the font lacks gives its empty glyph, marked missing.
  const Glyph* none = font->FindGlyph(0x4E00);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->missing);
}

TEST_F(GlyphFontTest, OutlinesAreStrokedAroundTheGlyph) {
  std::unique_ptr<GlyphFont> plain(GlyphFont::Create(atlas_.get(), kSans, 32.0f));
  std::unique_ptr<GlyphFont> outer(
      GlyphFont::Create(atlas_.get(), kSans, 32.0f, kGlyphOutlineOuter, 2.0f));
  std::unique_ptr<GlyphFont> line(
      GlyphFont::Create(atlas_.get(), kSans, 32.0f, kGlyphOutlineLine, 2.0f));
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(line, nullptr);
  const Glyph* p = plain->FindGlyph('O');
  const Glyph* o = outer->FindGlyph('O');
  const Glyph* l = line->FindGlyph('O');
  // A 2 pixel stroke grows the glyph on both sides, hence 4 more in width, with 1 allowed for
  // rasterising. The left edge moves out by 2 while the advance stays that of the plain glyph.
  EXPECT_NEAR(o->width, p->width + 4, 1);
  EXPECT_NEAR(l->width, p->width + 4, 1);
  EXPECT_EQ(o->offsetX, p->offsetX - 2);
  EXPECT_FLOAT_EQ(o->advanceX, p->advanceX);
}

TEST_F(GlyphFontTest, KerningPairsOfLoadedGlyphs) {
  std::unique_ptr<GlyphFont> font(GlyphFont::Create(atlas_.get(), kSans, 32.0f));
  const Glyph* v = font->FindGlyph('V');
  // Kerning is looked up from the left glyph by the code of the right one. The pair appears once
  // both glyphs have been loaded, in either order: here 'V' came first.
  EXPECT_EQ(GlyphFont::Kerning(v, 'A'), 0.0f);  // 'A' not loaded yet
  font->FindGlyph('A');
  EXPECT_LT(GlyphFont::Kerning(v, 'A'), 0.0f);
  EXPECT_LT(GlyphFont::Kerning(font->FindGlyph('A'), 'V'), 0.0f);
  EXPECT_EQ(GlyphFont::Kerning(v, 'o'), 0.0f);
  // Running the generation again over loaded glyphs must keep the existing pairs usable.
  font->GenerateKerning();
  EXPECT_LT(GlyphFont::Kerning(v, 'A'), 0.0f);
  EXPECT_EQ(GlyphFont::Kerning(nullptr, 'A'), 0.0f);
}

TEST_F(GlyphFontTest, UnreadableFilesAndAFullAtlas) {
  const std::string dir = testenv::FreshDir();
  const std::string empty = dir + "/empty.ttf", junk = dir + "/junk.ttf";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a font at all", f);
  std::fclose(f);
  for (const std::string& file : {dir + "/missing.ttf", empty, junk}) {
    EXPECT_EQ(GlyphFont::Create(atlas_.get(), file.c_str(), 20.0f), nullptr) << file;
  }
  // A size of zero is refused even though the file is good.
  EXPECT_EQ(GlyphFont::Create(atlas_.get(), kSans, 0.0f), nullptr);

  std::unique_ptr<GlyphAtlas> tiny(GlyphAtlas::Create(24, 24, 1));
  std::unique_ptr<GlyphFont> font(GlyphFont::Create(tiny.get(), kSans, 40.0f));
  ASSERT_NE(font, nullptr);
  // The font itself is created, but a 40 pixel 'W' does not fit in the 22 x 22 interior. A full
  // atlas gives null, unlike a character the font lacks, which gives a glyph marked missing.
  EXPECT_EQ(font->FindGlyph('W'), nullptr);
}

// The installed system supplies the memory and the files.
TEST_F(GlyphFontTest, UsesTheInstalledSystem) {
  // Counts the calls and forwards each to the base class, so the font still gets working memory
  // and a working stream.
  struct Counting : IGlyphSystem {
    int memories = 0, opened = 0, done = 0;
    FT_Memory NewMemory() override {
      ++memories;
      return IGlyphSystem::NewMemory();
    }
    void DoneMemory(FT_Memory memory) override {
      ++done;
      IGlyphSystem::DoneMemory(memory);
    }
    FT_Error OpenStream(FT_Stream stream, const char* path) override {
      ++opened;
      return IGlyphSystem::OpenStream(stream, path);
    }
  } system;
  InstallGlyphSystem(&system);
  // Deleting at once, while the counting system is still installed, lets the release of the memory
  // be counted too.
  delete GlyphFont::Create(atlas_.get(), kSans, 12.0f);
  // The system is a local object, so it has to be uninstalled before it goes out of scope.
  InstallGlyphSystem(nullptr);
  EXPECT_EQ(system.memories, 1);
  EXPECT_EQ(system.opened, 1);
  EXPECT_EQ(system.done, 1);
}

}  // namespace
