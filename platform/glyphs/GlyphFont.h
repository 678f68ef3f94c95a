#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/glyphs/GlyphAtlas.h"

// Outline modes of a glyph font.
enum GlyphOutline {
  kGlyphOutlineNone = 0,
  kGlyphOutlineLine = 1,   // the stroke along the outline
  kGlyphOutlineInner = 2,  // the glyph shrunk by the stroke
  kGlyphOutlineOuter = 3,  // the glyph grown by the stroke
};

struct GlyphKerning {
  uint32_t previous;  // the character before
  float value;        // pixels added to the pen before this glyph
};

// One rendered glyph: its image's size, its offset from the pen (x right, y up to the image's
// top from the baseline), its advance and its corners in the atlas (texture coordinates).
struct Glyph {
  uint32_t code = 0;
  int width = 0;
  int height = 0;
  int offsetX = 0;
  int offsetY = 0;
  float advanceX = 0.0f;
  float advanceY = 0.0f;
  float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
  bool missing = false;  // the font has no glyph for the code (its empty glyph is given)
  std::vector<GlyphKerning> kerning;
};

// A TrueType font at a pixel size whose glyphs are rendered on first use into an atlas,
// plain or as a stroked outline. FreeType's memory and files come from GlyphSystem().
class GlyphFont {
 public:
  // Null when the file cannot be opened or read as a font, or the size is not positive.
  static GlyphFont* Create(GlyphAtlas* atlas, const char* file, float size,
                           int outline = kGlyphOutlineNone, float thickness = 0.0f);
  ~GlyphFont();
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;

  // The glyph of a character, rendered now when it is new; null when the atlas is full.
  const Glyph* FindGlyph(uint32_t code);
  // Pixels between the glyph and the character before it; 0 for none.
  static float Kerning(const Glyph* glyph, uint32_t previous);
  // Recomputes the kerning of every glyph rendered so far against every other.
  void GenerateKerning();
  // Free pixels right of and below each image rendered from now on (at least 1, the default).
  void SetPadding(int pixels) { m_padding = pixels > 1 ? pixels : 1; }

  GlyphAtlas* Atlas() const { return m_atlas; }
  float Size() const { return m_size; }
  float LineHeight() const { return m_height; }  // ascender - descender + line gap
  float Ascender() const { return m_ascender; }
  float Descender() const { return m_descender; }  // negative below the baseline
  int Outline() const { return m_outline; }
  float Thickness() const { return m_thickness; }

 private:
  struct Impl;
  GlyphFont(GlyphAtlas* atlas, float size, int outline, float thickness);
  Glyph* Render(uint32_t code);
  void KernAgainstAll(Glyph* glyph);

  GlyphAtlas* m_atlas;
  float m_size;
  int m_outline;
  float m_thickness;
  int m_padding = 1;
  float m_height = 0.0f, m_ascender = 0.0f, m_descender = 0.0f;
  std::unique_ptr<Impl> m_impl;
  std::vector<std::unique_ptr<Glyph>> m_glyphs;
  std::unordered_map<uint32_t, Glyph*> m_byCode;
};
