// Bitmap-font descriptions are outside input: any bytes must read into a glyph table with
// finite metrics, and every page name handed to the loader must be a bounded string.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/CIniFile.h"
#include "render/text/FontManager.h"

namespace {

tagITEXINFO* g_fakePage = reinterpret_cast<tagITEXINFO*>(&g_fakePage);

// Fails the pages whose name ends in 'x', so both paths run.
tagITEXINFO* LoadPage(const char* page, tagITEXINFO*, void*) {
  const size_t n = std::strlen(page);
  if (n >= 2 * kFontNameChars) {
    std::abort();
  }
  return n > 0 && page[n - 1] == 'x' ? nullptr : g_fakePage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIniFile lines;
  lines.LoadText(reinterpret_cast<const char*>(data), size);
  auto* font = new tagFONTINFO();
  int lineHeight = 0;
  ReadFontDescription(lines, "Data/Res/Fnt/Fuzz", font, &lineHeight, LoadPage, nullptr);
  for (const auto& entry : font->glyphs) {
    for (float value : entry) {
      if (!std::isfinite(value)) {
        std::abort();
      }
    }
  }
  delete font;
  return 0;
}
