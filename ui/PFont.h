#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/PMatrix.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNode.h"

class PXMLNodeHandle;
struct tagFONTINFO;
struct tagITEXINFO;

// One glyph of a font's 256-entry table: its texture rectangle, its size (width in font
// units, height in line heights), its page, offsets in line heights, the advance in font
// units and the last kerning record of its first character (-1 for none).
struct PFontGlyph {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  float width = 0.0f, height = 0.0f;
  int page = 0;
  float xOffset = 0.0f, yOffset = 0.0f, xAdvance = 0.0f;
  int kerning = -1;
};

// A kerning pair: amount in font units.
struct PFontKerning {
  int first = 0;
  int second = 0;
  float amount = 0.0f;
};

// One line of a flow layout: its text and its width as GetTextWidth measures it.
struct PFontFlowLine {
  std::string text;
  float width = 0.0f;
};

// The colour pair of one draw: colour 1 for a glyph's upper vertices, colour 2 for its lower
// ones (bytes in memory order R, G, B, A).
class PFontColor {
 public:
  PFontColor() = default;
  PFontColor(std::uint32_t first, std::uint32_t second) : colour1(first), colour2(second) {}
  virtual ~PFontColor() = default;
  std::uint32_t colour1 = 0;
  std::uint32_t colour2 = 0;
};

// The engine's font: glyph pages, a 256-entry glyph table, kerning pairs and a colour palette,
// loaded from a ".def" description (which may name ".fnt" files) or its packed twin ".pbf".
// From the first language with prepared fonts on it adds a TrueType font of the font manager
// for every glyph the pages lack. It measures and draws strings as textured quads and lays out
// word-wrapped flow text. The text master creates and owns the fonts. Main thread only.
class PFont : public PNode {
  PNODE_CLASS(PFont, PNode)

 public:
  static constexpr float kUnitsPerLine = 43.0f;
  static constexpr int kGlyphCount = 256;
  // Vertices queued before a batch is drawn.
  static constexpr int kBatchVertices = 6141;
  static constexpr int kPaletteSize = 6;
  // Most lines of a flow text: bitmap path, wide path; most characters of a wide line.
  static constexpr int kBitmapFlowLines = 99;
  static constexpr int kWideFlowLines = 32;
  static constexpr int kWideFlowLineChars = 1024;

  PFont();
  // The pages are released.
  ~PFont() override;
  // Releases every page texture and empties the page list (the TrueType font goes too).
  void FinalCleanup() override;

  // Loads the palette, the files and the TrueType font; nothing when the font has pages.
  void Load();
  // The packed file or the description from folder + name (see the .cpp).
  void LoadFile(const char* folder, const char* name);
  // 1 when the ".pbf" was read, 0 when it cannot be opened or is cut short (logged).
  int ReadPbf(const char* path);
  // The same over the file's bytes; path names the file in the log.
  int ReadPbfBytes(const std::uint8_t* data, int length, const char* path);
  // 1 when written.
  int WritePbf(const char* path, const PStringArray& pageNames);
  // Parses a ".def" and the ".fnt" files it names (relative to folder); the page texture
  // names go to pageNames. 0 when the description cannot be read.
  int ParseDef(const char* path, const char* folder, PStringArray& pageNames);
  // The same over the description's bytes; path names it in the log.
  int ParseDefBytes(const char* data, int length, const char* path, const char* folder,
                    PStringArray& pageNames);
  // The lines of one ".fnt" text; its pages are appended. 0 when a page cannot be loaded.
  int ParseFnt(const char* text, int length, const char* name, PStringArray& pageNames);
  // Fills glyph records from a marker image (RGBA rows top first) for the characters in
  // order; the glyphs go to the last page.
  void ScanMarkerGlyphs(const std::uint8_t* rgba, int width, int height, const char* characters);
  // With a TrueType font: its glyphs of the common characters, and the atlas uploaded when
  // given the texts document.
  void PreloadTrueTypeGlyphs(const PXMLNodeHandle* texts);

  // Width of a one-line string.
  float GetTextWidth(const char* text, float height, int fixedDigits, float scale);
  float MeasureWidth(const char* text, float height, int fixedDigits, float scale) {
    return GetTextWidth(text, height, fixedDigits, scale);
  }
  // How far a one-line string's lowest glyph reaches below the top of its line, in lines
  // (0 for an empty string).
  float MeasureDrop(const char* text) const;
  // Draws one line; the palette index in force at the end.
  int DrawText(const char* text, float height, const PVec3& position, const PMatrix* matrix,
               const PFontColor& colours, int fixedDigits, float scale, int usePalette,
               int paletteIndex);
  // The lines of a word-wrapped text in a box of boxWidth x boxHeight (see DrawFlowText),
  // laid out again smaller while they do not fit and text boundaries are on; the height the
  // lines are drawn at.
  float LayoutFlowText(const char* text, float height, int fixedDigits, float scale, float boxWidth,
                       float boxHeight, std::vector<PFontFlowLine>& lines);
  // Word-wrapped drawing into a box of boxWidth x boxHeight; the number of lines drawn.
  int DrawFlowText(const char* text, float height, const PVec3& position, const PMatrix* matrix,
                   const PFontColor& colours, int fixedDigits, float scale, int usePalette,
                   float boxWidth, float boxHeight, int centreVertically, int centreHorizontally);
  // Index 0: the text colours; 1 to the palette size: that entry with the text's alphas;
  // other indices leave out unchanged.
  void SelectPaletteColour(PFontColor& out, const PFontColor& text, int index) const;

  // Kerning in font units between two bytes (0 with fixed digits or second 0).
  float GetKerning(int first, int second, int fixedDigits) const;
  // x advance - width when both are non-zero, else 3.6 (digits as '0' with fixed digits).
  float GetAdvanceGap(int code, int fixedDigits) const;

  void SetFileName(const char* name) { m_fileName = name != nullptr ? name : ""; }
  const char* GetFileName() const { return m_fileName.c_str(); }
  const PFontGlyph& GetGlyph(int code) const { return m_glyphs[code & 0xff]; }
  PFontGlyph& EditGlyph(int code) { return m_glyphs[code & 0xff]; }
  const std::vector<PFontKerning>& GetKernings() const { return m_kernings; }
  int GetPageCount() const { return int(m_pages.size()); }
  tagITEXINFO* GetPage(int index) const;
  // Adds a page texture (the font takes the reference).
  void AddPage(tagITEXINFO* texture) { m_pages.push_back(texture); }
  const std::vector<PFontColor>& GetPalette() const { return m_palette; }
  tagFONTINFO* GetTrueTypeFont() const { return m_trueType; }
  int GetOutlineType() const { return m_outlineType; }
  // Every kerning record points its first character's glyph at itself, last wins.
  void IndexKernings();
  // The six colours of the palette, afresh.
  void CreatePalette();
  // Number of lines the last flow layout produced.
  int GetLastFlowLineCount() const { return m_lastFlowLines; }

 private:
  struct Vertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
  };
  // The pen's axes and factors: turned by the matrix (f and the letter height as given), or
  // the unit axes with 1 and 1.
  struct PenAxes {
    PVec3 right, up, down;
    float f, letter;
  };
  PenAxes MakeAxes(const PMatrix* matrix, float height, float f) const;
  // One bitmap glyph at the pen (a width-0 glyph only advances it); blank: no texture.
  void PutBitmapGlyph(PVec3& pen, const PenAxes& a, int code, int next, int fixedDigits,
                      const PFontColor& colours, float widen, bool blank);
  float Factor(float height, float scale) const;
  float GlyphAdvance(int code, int next, int fixedDigits) const;
  int DrawBitmap(const char* text, float height, const PVec3& position, const PMatrix* matrix,
                 const PFontColor& colours, int fixedDigits, float scale, int usePalette,
                 int paletteIndex);
  int DrawWide(const char* text, float height, const PVec3& position, const PMatrix* matrix,
               const PFontColor& colours, int fixedDigits, float scale);
  float WideWidth(const char* text, float height, float scale);
  void AddQuad(const PVec3& corner, const PVec3& right, const PVec3& down, float width,
               float height, float u0, float v0, float u1, float v1, const PFontColor& c);
  void BindPage(tagITEXINFO* texture);
  void Flush();
  void ReleasePages();

  std::vector<tagITEXINFO*> m_pages;
  PFontGlyph m_glyphs[kGlyphCount];
  std::vector<PFontKerning> m_kernings;
  std::vector<PFontColor> m_palette;
  PString m_fileName;
  tagFONTINFO* m_trueType = nullptr;
  float m_trueTypeSize = 24.0f;
  int m_outlineType = 2;
  float m_outlineThickness = 0.5f;
  int m_atlasWidth = 1024;
  int m_atlasHeight = 1024;
  int m_atlasDepth = 1;
  tagITEXINFO* m_boundRaster = nullptr;
  std::vector<Vertex> m_batch;
  tagITEXINFO* m_batchTexture = nullptr;
  int m_lastFlowLines = 0;
};

PFont* CreatePFont(const char* name);
