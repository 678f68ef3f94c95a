/*
 * Turns a font file into a bitmap font with a single page: a text file that describes the glyphs
 * and a 32-bit PNG that holds them. MakeBitmapFont has the glyph atlas render the characters and
 * builds both results in memory; WriteBitmapFont then stores them in a folder under the font's
 * name. A failure returns false and leaves a message in the error string, and no file is written
 * before both results are complete.
 */
#include "tools/fontgen/ContentFonts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/glyphs/GlyphAtlas.h"
#include "platform/glyphs/GlyphFont.h"
#include "render/device/CPNGImage.h"
#include "render/device/ImageFile.h"

namespace {

// Code points of windows-1252 0x80 to 0x9F (0 where the code page has none).
const uint32_t kCodePage80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80 to 0x9F a code equals its Unicode code point: 0x41 stays 0x41, while 0x80 becomes
// 0x20AC. The caller skips a result of 0.
uint32_t CodePoint(int code) {
  return code >= 0x80 && code < 0xA0 ? kCodePage80[code - 0x80] : uint32_t(code);
}

// Rounds because a fraction times the page size can come out just below the whole pixel, and
// cutting it off would be one short.
int Pixels(float coordinate, int size) { return int(std::lround(coordinate * float(size))); }

}  // namespace

// After a failure fnt may already hold the header lines, while pixels has not been touched.
bool MakeBitmapFont(const SBitmapFontSpec& spec, std::string* fnt, std::string* pixels,
                    std::string* error) {
  std::unique_ptr<GlyphAtlas> atlas(GlyphAtlas::Create(spec.pageSize, spec.pageSize, 1));
  if (atlas == nullptr) {
    *error = "bad page size";
    return false;
  }
  // The font works on the atlas through a plain pointer. It is declared after the atlas and so
  // destroyed before it.
  std::unique_ptr<GlyphFont> font(
      GlyphFont::Create(atlas.get(), spec.ttf.c_str(), float(spec.size)));
  if (font == nullptr) {
    *error = "cannot read the font " + spec.ttf;
    return false;
  }
  font->SetPadding(spec.padding);
  const int lineHeight = int(std::lround(font->LineHeight()));
  const int base = int(std::lround(font->Ascender()));
  char line[256];
  std::snprintf(line, sizeof line, "info face=\"%s\" size=%d\n", spec.name.c_str(), spec.size);
  *fnt = line;
  std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1\n",
                lineHeight, base, spec.pageSize, spec.pageSize);
  *fnt += line;
  std::snprintf(line, sizeof line, "page id=0 file=\"%s_0.png\"\n", spec.name.c_str());
  *fnt += line;
  // The character lines are collected apart because the count line goes before them and the count
  // is known after the loop.
  std::string chars;
  int count = 0;
  for (int code = 32; code <= 255; ++code) {
    const uint32_t cp = CodePoint(code);
    if (cp == 0) {
      continue;
    }
    const Glyph* g = font->FindGlyph(cp);
    if (g == nullptr) {
      *error = "the glyphs do not fit the page of " + std::to_string(spec.pageSize);
      return false;
    }
    // An empty image (the space) is as wide as its advance: tabs and wrapping go by widths.
    const int width = g->width == 0 && g->height == 0 ? int(std::lround(g->advanceX)) : g->width;
    // The id is the code page value, so the euro sign is written as 128. yoffset is measured from
    // the top of the line: with base 20 and offsetY 15 it is 5.
    std::snprintf(line, sizeof line,
                  "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d "
                  "page=0\n",
                  code, Pixels(g->s0, spec.pageSize), Pixels(g->t0, spec.pageSize), width,
                  g->height, g->offsetX, base - g->offsetY, int(std::lround(g->advanceX)));
    chars += line;
    ++count;
  }
  std::snprintf(line, sizeof line, "chars count=%d\n", count);
  *fnt += line;
  *fnt += chars;

  // The atlas is read after the loop, when the glyphs are in it. It has one byte per pixel, which
  // becomes the alpha of a white pixel: a page of 256 gives 65536 pixels and 262144 bytes.
  const size_t n = size_t(spec.pageSize) * size_t(spec.pageSize);
  pixels->assign(n * 4, '\0');
  for (size_t i = 0; i < n; ++i) {
    (*pixels)[i * 4 + 0] = char(255);
    (*pixels)[i * 4 + 1] = char(255);
    (*pixels)[i * 4 + 2] = char(255);
    (*pixels)[i * 4 + 3] = char(atlas->Data()[i]);
  }
  return true;
}

bool WriteBitmapFont(const SBitmapFontSpec& spec, const std::string& folder, std::string* error) {
  std::string fnt, pixels;
  if (!MakeBitmapFont(spec, &fnt, &pixels, error)) {
    return false;
  }
  const std::string base = folder + "/" + spec.name;
  if (!WriteImageFile((base + ".fnt").c_str(), fnt.data(), fnt.size())) {
    *error = "cannot write " + base + ".fnt";
    return false;
  }
  CPNGImage page;
  // 32 bits per pixel make the image as large as pixels, which the memcpy below relies on.
  if (page.CreatePNGImage(spec.pageSize, spec.pageSize, 32, nullptr) != 1) {
    *error = "no page memory";
    return false;
  }
  std::memcpy(page.GetPixels(), pixels.data(), pixels.size());
  if (page.WritePNG((base + "_0.png").c_str()) != 1) {
    *error = "cannot write " + base + "_0.png";
    return false;
  }
  return true;
}
