// What a font hands the device when it draws a line: one strip of glyph quads, coloured by
// the text or the palette, with the pen advancing by the glyph metrics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../render/device/RenderTestFixture.h"
#include "render/device/RenderGL.h"
#include "ui/PFont.h"

namespace {

// The vertex layout the font's batch uses: position, colour, texture coordinates.
struct Vertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};

// The strips drawn while it lives, copied at each draw.
class DrawCapture {
 public:
  DrawCapture() : m_vertex(g_GL.glVertexPointer), m_draw(g_GL.glDrawArrays) {
    s_capture = this;
    g_GL.glVertexPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
      s_capture->m_pointer = static_cast<const Vertex*>(p);
      s_capture->m_vertex(size, type, stride, p);
    };
    g_GL.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
      if (mode == GL_TRIANGLE_STRIP && s_capture->m_pointer != nullptr) {
        s_capture->strips.emplace_back(s_capture->m_pointer + first,
                                       s_capture->m_pointer + first + count);
      }
      s_capture->m_draw(mode, first, count);
    };
  }
  ~DrawCapture() {
    g_GL.glVertexPointer = m_vertex;
    g_GL.glDrawArrays = m_draw;
    s_capture = nullptr;
  }
  std::vector<std::vector<Vertex>> strips;

 private:
  static inline DrawCapture* s_capture = nullptr;
  decltype(PGLTable::glVertexPointer) m_vertex;
  decltype(PGLTable::glDrawArrays) m_draw;
  const Vertex* m_pointer = nullptr;
};

class FontDrawTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    const std::string fnt =
        "common lineHeight=50 base=40 scaleW=100 scaleH=200 pages=1\n"
        "chars count=2\n"
        "char id=65 x=10 y=20 width=25 height=50 xoffset=5 yoffset=10 xadvance=30 page=0\n"
        "char id=66 x=40 y=20 width=20 height=40 xoffset=0 yoffset=10 xadvance=25 page=0\n";
    PStringArray pages;
    ASSERT_EQ(font_.ParseFnt(fnt.data(), int(fnt.size()), "draw.fnt", pages), 1);
    font_.CreatePalette();
  }
  // The one strip of drawing text at the origin without a matrix (font units = world units).
  std::vector<Vertex> Draw(const char* text, int usePalette, int* endIndex = nullptr) {
    DrawCapture capture;
    const int index = font_.DrawText(text, 1.0f, PVec3{0.0f, 0.0f, 0.0f}, nullptr, kColours, 0,
                                     1.0f, usePalette, 0);
    if (endIndex != nullptr) {
      *endIndex = index;
    }
    EXPECT_EQ(capture.strips.size(), 1u) << text << ": one batch";
    return capture.strips.empty() ? std::vector<Vertex>{} : capture.strips[0];
  }

  static inline const PFontColor kColours{0x80102030u, 0x40405060u};
  PFont font_;
};

TEST_F(FontDrawTest, AnEscapeSelectsAPaletteColourWithTheTextsAlphaOnlyWithThePalette) {
  int index = -1;
  // Two quads joined by two degenerate vertices.
  const std::vector<Vertex> on = Draw("A|2B", 1, &index);
  ASSERT_EQ(on.size(), 10u);
  EXPECT_EQ(index, 2) << "the index in force at the end";
  EXPECT_EQ(on[0].colour, kColours.colour1) << "A: upper vertices in colour 1";
  EXPECT_EQ(on[1].colour, kColours.colour2) << "A: lower vertices in colour 2";
  EXPECT_EQ(on[6].colour, 0x80ffffffu) << "B: palette entry 2 (white) with the text's alphas";
  EXPECT_EQ(on[7].colour, 0x40ffffffu);

  const std::vector<Vertex> off = Draw("A|2B", 0, &index);
  ASSERT_EQ(off.size(), 10u) << "the escape pair is skipped, not drawn";
  EXPECT_EQ(index, 0);
  EXPECT_EQ(off[6].colour, kColours.colour1);
  EXPECT_EQ(off[7].colour, kColours.colour2);
  EXPECT_FLOAT_EQ(off[6].x, on[6].x) << "the escape takes no room";
}

TEST_F(FontDrawTest, QuadsSitAtThePenAndAGlyphWithoutWidthOnlyAdvances) {
  const std::vector<Vertex> ab = Draw("AB", 0);
  ASSERT_EQ(ab.size(), 10u);
  // A: x offset 0.1 line heights, y offset 0.2 down from half a letter above the position;
  // 21.5 units wide, one letter high; the texture cell widened by 0.0025.
  EXPECT_FLOAT_EQ(ab[0].x, 0.1f);
  EXPECT_FLOAT_EQ(ab[0].y, 0.5f - 0.2f);
  EXPECT_FLOAT_EQ(ab[1].y, 0.5f - 0.2f - 1.0f);
  EXPECT_FLOAT_EQ(ab[2].x, 0.1f + 21.5f);
  EXPECT_NEAR(ab[0].u, 10.5f / 100.0f - 0.0025f, 1e-6);
  EXPECT_NEAR(ab[3].v, 70.5f / 200.0f + 0.0025f, 1e-6);
  // B starts where A's advance (its width and gap: 25.8 units) leaves the pen.
  EXPECT_FLOAT_EQ(ab[6].x, 25.8f);

  const std::vector<Vertex> azb = Draw("AzB", 0);
  ASSERT_EQ(azb.size(), 10u) << "z has no glyph: nothing drawn for it";
  EXPECT_NEAR(azb[6].x - ab[6].x, 24.0f, 1e-4) << "it moves the pen by 24 units";
}

}  // namespace
