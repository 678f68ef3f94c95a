/*
 * Measures, wraps and draws text with bitmap and TrueType fonts. The text calls work on the
 * current font, which the fixtures select in SetUp. Results are read from the font's vertex
 * buffer, where each quad takes four vertices, from the growth of the device's triangle counter,
 * and from the pixels of a frame. A draw starts again at the front of the buffer, so a vertex
 * pointer taken once shows the latest call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/text/FontManager.h"
#include "render/text/FontTestFixture.h"
#include "render/text/RtCharset.h"
#include "render/text/TextDraw.h"

namespace {

// "Mini" as the only font: g = 32 pixels per line-height unit of 16 texels.
class MiniTextTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    SelectFontByName(Font("Mini").c_str());
    ASSERT_NE(GetCurrentFont(), nullptr);
  }
  // Turns texels of the description into pixels: the advance of 'A', 10 texels, gives 32 * 10 / 16
  // = 20.
  static float Px(float texels) { return 32.0f * texels / 16.0f; }
};

TEST_F(MiniTextTest, MeasureSkipsControlCodes) {
  struct Case {
    std::string text;
    float width, height;
  };
  // A tab counts as two spaces, so "A\tB" is 10 + 10 + 8 = 28 texels or 56 pixels. The width is
  // that of the widest line, and a newline at the end opens one more line: "A\nAB\n" is three
  // lines of 32 pixels.
  const Case cases[] = {
      {"", 0, 0},
      {"A", Px(10), 32},
      {"AB", Px(18), 32},
      {"A\tB", Px(10 + 2 * 5 + 8), 32},
      {"A\nAB\n", Px(18), 96},
      {"A\x06", Px(10), 32},      // a trailing colour code ends the text
      {"A\x06xyzB", Px(18), 32},  // its three codes are not glyphs
      {"\x02\x03\x04\x05\x07\rA", Px(10), 32},
  };
  for (const Case& c : cases) {
    float size[2];
    MeasureText(c.text.c_str(), size);
    EXPECT_FLOAT_EQ(size[0], c.width) << c.text;
    EXPECT_FLOAT_EQ(size[1], c.height) << c.text;
  }
  int whole[2];
  MeasureTextInt("AB", whole);
  EXPECT_EQ(whole[0], 36);
}

TEST_F(MiniTextTest, WrapBreaksAtTheLastSpaceOnly) {
  struct Case {
    const char* text;
    float width;
    const char* wrapped;
  };
  // Widths, not advances: 'A' 16 pixels, ' ' 8, a tab 16.
  const Case cases[] = {
      {"AAAAAAAA", 20, "AAAAAAAA"},  // no space: never broken
      {"AA AA", 40, "AA\nAA"},       {"A A A A", 50, "A A\nA A"}, {"AA\tAA", 48, "AA\nAA"},
      {"A\nAA AA", 40, "A\nAA\nAA"}, {"AA AA", 100, "AA AA"},
  };
  for (const Case& c : cases) {
    // WrapText changes the text in place, so the literal is copied to a writable buffer. A break
    // replaces the space or tab and adds no byte.
    char text[64];
    std::strcpy(text, c.text);
    WrapText(text, c.width);
    EXPECT_STREQ(text, c.wrapped) << c.text;
  }
}

TEST_F(MiniTextTest, BitmapQuadsAndColourCodes) {
  const float h = float(kHeight);
  const int triangles = g_DeviceState.triangles;
  // Code 6 takes the next three bytes as red, green and blue, and code 7 returns to the call's
  // colour. The literal is split because 'A' and 'B' are hex digits and would be read into the
  // escape before them.
  DrawText(100.0f, 10.0f, 0.5f, 0x80FFFFFFu,
           "A\x06\x10\x20\x30"
           "B\x07"
           "A");
  // Three glyphs of two triangles each; the codes draw nothing.
  EXPECT_EQ(g_DeviceState.triangles - triangles, 6);
  EXPECT_EQ(GetCurrentFont()->pending, 0);
  const Vertex* v = Vertices(GetCurrentFont());
  EXPECT_FLOAT_EQ(v[0].x, 100.0f + Px(1));
  EXPECT_FLOAT_EQ(v[1].x, 100.0f + Px(1 + 8));
  // Text positions run down from the top of the screen and vertices run up from the bottom, hence
  // the subtraction from the height.
  EXPECT_FLOAT_EQ(v[0].y, h - (10.0f + Px(2)));
  EXPECT_FLOAT_EQ(v[2].y, h - (10.0f + Px(2 + 12)));
  EXPECT_FLOAT_EQ(v[0].z, 0.5f);
  EXPECT_FLOAT_EQ(v[2].u, 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(v[2].v, 12.0f / 64.0f);
  EXPECT_EQ(v[0].rgba, 0x80FFFFFFu);
  // Red is the lowest byte of a colour, so the bytes 10 20 30 appear in reverse order.
  EXPECT_EQ(v[4].rgba, 0x80302010u);  // the call's alpha is kept
  EXPECT_FLOAT_EQ(v[4].x, 100.0f + Px(10));
  EXPECT_EQ(v[8].rgba, 0x80FFFFFFu);

  // The shadow pass comes first, one scale unit down and right, in the shadow colour with
  // the call's alpha; the grow code widens the glyph by a line-height unit up and down.
  SetFontFlags(kFontShadow);
  SetShadowColour(0xFF123456u);
  DrawText(0.0f, 0.0f, 0.0f, 0x40FFFFFFu,
           "\x04"
           "A");
  // Vertices 0 to 3 are the shadow of 'A' and vertices 4 to 7 the glyph itself.
  EXPECT_EQ(v[0].rgba, 0x40123456u);
  EXPECT_FLOAT_EQ(v[0].x, 1.0f + Px(1));
  EXPECT_FLOAT_EQ(v[4].x, Px(1));
  // The top moves from 2 to 2 - 16 = -14 texels, which is 28 pixels above the line's start, and
  // the bottom from 14 to 30 texels, 60 pixels below it.
  EXPECT_FLOAT_EQ(v[4].y, h - Px(2 - 16));
  EXPECT_FLOAT_EQ(v[6].y, h - Px(2 + 16 + 12));
}

TEST_F(MiniTextTest, RotatedTextTurnsAboutThePivot) {
  // A half turn about (10, 0): the glyph's corner, 2 pixels right of the pivot and 4 below it,
  // lands 2 left and 4 above.
  DrawTextRotated(10.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 3.14159265f, 0xFFFFFFFFu, "A");
  const Vertex* v = Vertices(GetCurrentFont());
  const float h = float(kHeight);
  EXPECT_NEAR(v[0].x, 10.0f - Px(1), 1e-3);
  EXPECT_NEAR(v[0].y, h + Px(2), 1e-3);
  DrawText(10.0f, 0.0f, 0.0f, 0xFFFFFFFFu, "A");  // the mode ended with the call
  EXPECT_NEAR(v[0].x, 10.0f + Px(1), 1e-3);
}

TEST_F(MiniTextTest, CharsetPrintsTheTextAsItStands) {
  const uint8_t black[4] = {0, 0, 0, 255};
  RtCharset* charset = RtCharset::Create(black, black);
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(charset->Foreground()[0], 0.0f);
  EXPECT_EQ(charset->Foreground()[3], 1.0f);
  const int triangles = g_DeviceState.triangles;
  charset->Print("100%", 4, 8);
  EXPECT_EQ(g_DeviceState.triangles - triangles, 8);  // four glyphs, the percent sign too
  EXPECT_EQ(Vertices(GetCurrentFont())[0].rgba, 0xFF000000u);
  // "Mini" describes no digits. They still take a quad each, with no offset, so the first vertex
  // lies exactly at the start position.
  EXPECT_FLOAT_EQ(Vertices(GetCurrentFont())[0].x, 4.0f);
  RtCharset::Destroy(charset);
}

// Blinking glyphs show in the first half of each half-second.
TEST_F(MiniTextTest, BlinkingFollowsTheClock) {
  ApplicationClock clock;
  // The global points to a local clock and must be cleared before the test returns.
  g_RenderApp.clock = &clock;
  const int triangles = g_DeviceState.triangles;
  clock.ticks = 29;
  DrawText(0, 0, 0, 0xFFFFFFFFu,
           "\x02"
           "A\x03"
           "B");
  // At tick 29 both glyphs are drawn. At tick 30 the 'A' between codes 2 and 3 is left out, so the
  // total grows by the two triangles of 'B' only.
  EXPECT_EQ(g_DeviceState.triangles - triangles, 4);
  clock.ticks = 30;
  DrawText(0, 0, 0, 0xFFFFFFFFu,
           "\x02"
           "A\x03"
           "B");
  EXPECT_EQ(g_DeviceState.triangles - triangles, 6);
  g_RenderApp.clock = nullptr;
}

class TrueTypeTextTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    // Has to come before the selection: with TrueType fonts off, "Sans32" would be looked up as a
    // description, and there is none.
    EnableTrueTypeFonts(1);
    SelectFontByName(Font("Sans32").c_str());
    ASSERT_NE(GetCurrentFont(), nullptr);
    ASSERT_NE(GetCurrentFont()->font, nullptr);
  }
};

TEST_F(TrueTypeTextTest, KerningOnlyBetweenAdjacentGlyphs) {
  const Vertex* v = Vertices(GetCurrentFont());
  DrawText(0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, "AV");
  const float kerned = v[4].x;
  // Code 7 draws nothing but parts the two letters, so the positions of 'V' in the two draws
  // differ by the kerning alone. GetKerning takes the right-hand letter first.
  DrawText(0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, "A\x07V");
  const float apart = v[4].x;
  EXPECT_FLOAT_EQ(kerned - apart, GetKerning('V', 'A'));
  EXPECT_LT(kerned, apart);
  float metrics[9], size[2];
  GetGlyphMetrics('A', metrics, 0);
  // Entry 4 is the advance, saved because the array is filled again for 'V'.
  const float a = metrics[4];
  GetGlyphMetrics('V', metrics, 0);
  MeasureText("AV", size);
  EXPECT_FLOAT_EQ(size[0], a + metrics[4]);  // measuring applies no kerning
  EXPECT_FLOAT_EQ(size[1], GetLineHeight());
}

TEST_F(TrueTypeTextTest, WrapsOnTheUtf16TextAndOutlinesFollowTheirGlyph) {
  char text[] = "W\xC3\xA9W W\xC3\xA9W";  // two words with a two-byte letter
  float size[2];
  MeasureText("W\xC3\xA9W ", size);
  // The limit is one word and its space, so the second word cannot fit. The two-byte letters must
  // come back as the same bytes.
  WrapText(text, size[0]);
  EXPECT_STREQ(text, "W\xC3\xA9W\nW\xC3\xA9W");

  tagFONTINFO* outlined = CreateTrueTypeFont(Font("Sans").c_str(), 32, 512, 512, 1, 3, 2.0f);
  ASSERT_NE(outlined, nullptr);
  SelectFont(outlined);
  SetFontFlags(kFontOutline);
  SetOutlineColour(0xFF0000FFu);
  const int triangles = g_DeviceState.triangles;
  DrawText(0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, "OO");
  // Two glyphs with two quads each: the letter in vertices 0 to 3, its outline in 4 to 7, and the
  // next letter from 8.
  EXPECT_EQ(g_DeviceState.triangles - triangles, 8);
  const Vertex* v = Vertices(outlined);
  EXPECT_EQ(v[4].rgba, 0xFF0000FFu);
  EXPECT_NEAR(v[4].x, v[0].x - 2.0f, 1.0f);  // grown by the stroke around the same pen
  EXPECT_LT(v[8].x - v[4].x - (v[8 - 8].x - v[0].x), 100.0f);
  ReleaseFont(outlined);
}

// White text on black: glyph pixels reach the back buffer for both kinds of font.
TEST_F(FontTest, GlyphPixelsAppearInAHeadlessFrame) {
  for (bool trueType : {false, true}) {
    SCOPED_TRACE(trueType ? "TrueType" : "bitmap");
    // Drops the font of the pass before, so that the name is looked up afresh for the other kind.
    ResetFontManager();
    EnableTrueTypeFonts(trueType);
    SelectFontByName(Font(trueType ? "Sans28" : "Real").c_str());
    ASSERT_NE(GetCurrentFont(), nullptr);
    ASSERT_EQ(GetCurrentFont()->font != nullptr, trueType);
    g_GL.glClearColor(0, 0, 0, 1);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawText(8.0f, 8.0f, 0.0f, 0xFFFFFFFFu, "HWH");
    int bright = 0, dark = 0;
    // Rows are counted from the bottom, so text drawn 8 pixels below the top lies just under
    // kHeight - 8.
    for (int y = kHeight - 40; y < kHeight - 8; ++y) {
      for (int x = 8; x < 70; ++x) {
        const int red = Pixel(x, y)[0];
        // Values between 40 and 200, as on smoothed glyph edges, count as neither bright nor dark.
        bright += red > 200;
        dark += red < 40;
      }
    }
    EXPECT_GT(bright, 60);
    EXPECT_GT(dark, 200);
    // A pixel near the bottom, far from the text, keeps the clear colour.
    EXPECT_EQ(Pixel(100, 10)[0], 0);
  }
}

}  // namespace
