// Font files are outside input: a glyph descriptor (first byte even) or a packed font (odd)
// of any bytes must read into a glyph table with finite metrics, kerning records that index
// the table, and never past the bytes given.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/PStringArray.h"
#include "ui/PFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  PFont font;
  if ((data[0] & 1) == 0) {
    PStringArray pages;
    font.ParseFnt(reinterpret_cast<const char*>(data + 1), int(size - 1), "fuzz.fnt", pages);
  } else {
    font.ReadPbfBytes(data + 1, int(size - 1), "fuzz.pbf");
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
  // Measuring walks the kerning chains.
  font.GetTextWidth("AB|1CD 09", 32.0f, 0, 1.0f);
  return 0;
}
