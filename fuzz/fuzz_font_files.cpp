// Font files are outside input: a glyph descriptor ".fnt", a packed font ".pbf", a font
// description ".def" or a marker image of any bytes (chosen by the first byte modulo 4) must
// read into a glyph table with finite metrics, kerning records that index the table, and
// never past the bytes given.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/PStringArray.h"
#include "ui/PFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  PFont font;
  PStringArray pages;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int length = int(size - 1);
  switch (data[0] % 4) {
    case 0:
      font.ParseFnt(text, length, "fuzz.fnt", pages);
      break;
    case 1:
      font.ReadPbfBytes(data + 1, length, "fuzz.pbf");
      break;
    case 2:
      font.ParseDefBytes(text, length, "fuzz.def", "", pages);
      break;
    default: {
      // A marker image: width from the next byte, the rest as RGBA rows, the characters last.
      if (size < 2) {
        return 0;
      }
      const int width = data[1] % 64 + 1;
      const int height = int((size - 2) / (size_t(width) * 4));
      std::vector<std::uint8_t> rgba(data + 2, data + 2 + size_t(width) * 4 * size_t(height));
      font.AddPage(nullptr);
      font.ScanMarkerGlyphs(rgba.data(), width, height, "ABCDEFGHIJ");
      break;
    }
  }
  font.IndexKernings();
  for (int code = 0; code < PFont::kGlyphCount; ++code) {
    const PFontGlyph& g = font.GetGlyph(code);
    for (float v :
         {g.left, g.top, g.right, g.bottom, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance}) {
      if (!std::isfinite(v)) {
        std::abort();
      }
    }
    if (g.kerning >= int(font.GetKernings().size())) {
      std::abort();
    }
  }
  // Measuring walks the kerning chains; laying out breaks the lines.
  font.GetTextWidth("AB|1CD 09", 32.0f, 0, 1.0f);
  std::vector<PFontFlowLine> lines;
  font.LayoutFlowText("AB-CD EF\nGH", 0.05f, 0, 1.0f, 0.1f, 0.1f, lines);
  return 0;
}
