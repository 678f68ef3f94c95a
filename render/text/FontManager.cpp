/*
 * Keeps the loaded fonts in a list and one current font that the metric functions read. A font is
 * found by name or loaded, either from a TrueType file into a glyph atlas or from a text
 * description with a page texture; both kinds end as one record with a texture, a vertex buffer
 * and a reference count. When the glyphs of an atlas change, its texture must be brought up to
 * date before drawing, which PrepareGlyphs does after its lookups. The lists and the state record
 * are shared without locks.
 */
#include "render/text/FontManager.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CIniFile.h"
#include "core/CLL.h"
#include "core/CLogFile.h"
#include "platform/glyphs/GlyphAtlas.h"
#include "platform/glyphs/GlyphFont.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/TextureList.h"
#include "render/device/VertexBuffer.h"
#include "render/text/FreeTypePort.h"
#include "render/text/FontManagerState.h"

FontManagerState g_FontManager;

namespace {

// The head is the fallback when a selection names no usable font, so freeing it hands that role to
// the next record.
CLL<tagFONTINFO> g_fonts;
CLL<tagFR> g_remaps;

// Cuts a text that is too long, still terminates it, and turns null into an empty string.
void CopyText(char* target, size_t size, const char* text) {
  std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

// Compares the stored names without regard to case. TrueType fonts are stored with their ".ttf"
// ending, so a name such as "Arial24" can match a bitmap font here but not a TrueType one.
tagFONTINFO* FindLoadedFont(const char* name) {
  for (tagFONTINFO* f = g_fonts.GetHead(); f != nullptr; f = f->next) {
    if (strcasecmp(f->name, name) == 0) {
      return f;
    }
  }
  return nullptr;
}

// Bitmap fonts are never given a glyph font, so this pointer tells the two kinds apart.
bool IsTrueType(const tagFONTINFO* font) { return font->font != nullptr; }

// The font's vertex buffer: 4096 quads of 24-byte vertices in client memory, with the quad
// indices written once.
tagVERTEXBUFFER* CreateFontBuffer() {
  tagDEVICESTATE& s = g_DeviceState;
  const int half = s.halfFloatMask, align = s.strideAlign;
  // Position (12 bytes), colour (4) and texture coordinate (8) make the 24-byte vertex. The
  // device's half-float and alignment settings are zeroed during creation to keep that layout,
  // then put back for other buffers.
  s.halfFloatMask = 0;
  s.strideAlign = 0;
  tagVERTEXBUFFER* vb =
      CreateVertexBuffer(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, nullptr, {}, 0,
                         kFontVertices, nullptr, kFontIndices, kVBQuadIndices | kVBClientMemory);
  s.halfFloatMask = half;
  s.strideAlign = align;
  return vb;
}

// Frees the font whatever its reference count. Failed loads call this too, so parts of the record
// may still be null. The glyph fonts were created on the atlas and therefore go before it.
void FreeFont(tagFONTINFO* font) {
  delete font->outlineFont;
  delete font->font;
  delete font->atlas;
  font->outlineFont = font->font = nullptr;
  font->atlas = nullptr;
  if (font->texture != nullptr) {
    ReleaseTexture(font->texture);
    font->texture = nullptr;
  }
  ReleaseVertexBuffer(font->vertexBuffer);
  font->vertexBuffer = nullptr;
  FontManagerState& m = g_FontManager;
  // Without this, UseDefaultFont(0) could bring back a freed font.
  if (m.saved == font) {
    m.saved = nullptr;
  }
  // Compared before Remove, because the record is not to be touched once it has left the list.
  const bool current = m.current == font;
  g_fonts.Remove(font);
  if (current) {
    m.current = g_fonts.GetHead();
  }
}

// ".fnt" lines, applied in order to the font being read.
struct FntReader {
  tagFONTINFO* font;
  const char* path;  // the description's name (for its folder and the log)
  FontPageLoader load;
  void* user;
  // The "common" line sets these four and later "char" lines divide by them, so that line has to
  // come first in the description.
  int lineHeight = 0;
  int base = 0;
  int scaleW = 0;
  int scaleH = 0;
  bool failed = false;
};

bool ReadPageLine(FntReader& r, const char* line) {
  int id = 0;
  char file[kFontNameChars] = "";
  // The width 259 leaves room for the terminator in the 260-character buffer. A line that does not
  // match is skipped and does not count as a failure.
  if (std::sscanf(line, "page id=%d file=%259s", &id, file) != 2) {
    return true;
  }
  // Without its quotes and its extension.
  size_t n = std::strlen(file);
  // Drops the first and last character: "arial_0.tga" in quotes has 13, of which the 11 inner ones
  // move to the front, and cutting at the last dot leaves arial_0.
  if (n >= 2) {
    std::memmove(file, file + 1, n - 2);
    file[n - 2] = '\0';
  } else {
    file[0] = '\0';
  }
  if (char* dot = std::strrchr(file, '.')) {
    *dot = '\0';
  }
  const char* slash = std::strrchr(r.path, '/');
  // The length includes the slash: for "fonts/menu" it is 6, so the page becomes "fonts/" plus the
  // file name. Without a slash it is 0 and the file name stands alone.
  const int folder = slash != nullptr ? int(slash - r.path + 1) : 0;
  char page[2 * kFontNameChars];
  std::snprintf(page, sizeof page, "%.*s%s", folder, r.path, file);
  // The font has one texture slot. The loader receives the previous page to release, so with
  // several page lines the last one stays.
  r.font->texture = r.load(page, r.font->texture, r.user);
  if (r.font->texture == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "Font %s: cannot load its page %s", r.path, page);
    r.failed = true;
    return false;
  }
  return true;
}

void ReadCharLine(FntReader& r, const char* line) {
  int id = 0, x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0, adv = 0;
  // All eight fields must be present in this order. A blank in the format matches any run of
  // blanks, so descriptions with aligned columns are read too.
  if (std::sscanf(line, "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d",
                  &id, &x, &y, &w, &h, &ox, &oy, &adv) != 8) {
    return;
  }
  // Keeps the index inside the 256-entry table; control codes below 32 stay at 0.
  if (id < 32 || id > 255) {
    return;
  }
  float* g = r.font->glyphs[id];
  // A line height of 0 (or none read yet) leaves the metrics at 0.
  if (r.lineHeight > 0) {
    // Metrics are stored relative to the line height, so a width of 16 at line height 32 becomes
    // 0.5 and GetGlyphMetrics can scale it to the font's size.
    const float lh = float(r.lineHeight);
    g[0] = float(w) / lh;
    g[1] = float(h) / lh;
    g[2] = float(ox) / lh;
    g[3] = float(oy) / lh;
    g[4] = float(adv) / lh;
  }
  // Guards the divisions. On a page 256 wide, x 64 and width 16 give u0 = 0.25 and u1 = 80 / 256 =
  // 0.3125.
  if (r.scaleW > 0 && r.scaleH > 0) {
    g[5] = float(x) / float(r.scaleW);
    g[6] = float(y) / float(r.scaleH);
    g[7] = float(x + w) / float(r.scaleW);
    g[8] = float(y + h) / float(r.scaleH);
  }
}

// Returning false ends the walk over the lines, which happens when a page fails to load. Lines of
// other kinds, such as "chars count=", match no pattern and are passed over.
bool ReadFntLine(const char* line, void* user) {
  FntReader& r = *static_cast<FntReader*>(user);
  if (const char* at = std::strstr(line, "common lineHeight=")) {
    std::sscanf(at, "common lineHeight=%d base=%d scaleW=%d scaleH=%d", &r.lineHeight, &r.base,
                &r.scaleW, &r.scaleH);
    return true;
  }
  if (const char* at = std::strstr(line, "page id=")) {
    return ReadPageLine(r, at);
  }
  if (const char* at = std::strstr(line, "char id=")) {
    ReadCharLine(r, at);
  }
  return true;
}

tagITEXINFO* LoadPage(const char* page, tagITEXINFO* previous, void*) {
  // The old page is released before the load, so a failed load leaves the font with no page at
  // all.
  if (previous != nullptr) {
    ReleaseTexture(previous);
  }
  return LoadTexture(page, 0);
}

tagFONTINFO* LoadBitmapFont(const char* name) {
  CIniFile lines;
  char path[2 * kFontNameChars];
  // The language variant has priority: "menu" with language "fr" tries "menufr.fnt", then
  // "menu.fnt".
  std::snprintf(path, sizeof path, "%s%s.fnt", name, g_FontManager.language);
  bool loaded = lines.Load(path);
  if (!loaded) {
    std::snprintf(path, sizeof path, "%s.fnt", name);
    loaded = lines.Load(path);
  }
  if (!loaded) {
    CLogFile::Printf(g_pLogFile, 2, "Font %s: no description %s", name, path);
    return nullptr;
  }
  // The record joins the list before it is filled, so a failure below must go through FreeFont to
  // take it out again.
  tagFONTINFO* font = g_fonts.New();
  if (font == nullptr) {
    return nullptr;
  }
  int lineHeight = 0;
  if (!ReadFontDescription(lines, name, font, &lineHeight, LoadPage, nullptr)) {
    FreeFont(font);
    return nullptr;
  }
  font->vertexBuffer = CreateFontBuffer();
  // The new record is already counted, so a count of 1 means that no other font is loaded.
  font->size = g_fonts.GetCount() == 1 ? 32.0f : float(lineHeight);
  font->scale = 1.0f;
  font->flags = 0;
  CopyText(font->name, sizeof font->name, name);
  font->refs = 1;
  return font;
}

}  // namespace

bool ReadFontDescription(const CIniFile& lines, const char* name, tagFONTINFO* font,
                         int* lineHeight, FontPageLoader load, void* user) {
  // The four values fill the leading members in order; the rest keep their defaults. The line
  // height is handed back even when a page failed.
  FntReader reader{font, name, load, user};
  lines.ForEachLine(ReadFntLine, &reader);
  *lineHeight = reader.lineHeight;
  return !reader.failed;
}

// ---------------------------------------------------------------------------------------------
// Switch, remaps, language

void EnableTrueTypeFonts(int on) { g_FontManager.trueType = on != 0; }

int TrueTypeFontsEnabled() { return g_FontManager.trueType ? 1 : 0; }

void AddFontRemap(const char* key, const char* file) {
  if (key == nullptr || file == nullptr) {
    return;
  }
  // Keeping one entry per key means the first match found by CreateTrueTypeFont is the latest file
  // set.
  for (tagFR* r = g_remaps.GetHead(); r != nullptr; r = r->next) {
    if (strcasecmp(r->key, key) == 0) {
      CopyText(r->file, sizeof r->file, file);
      return;
    }
  }
  tagFR* r = g_remaps.New();
  if (r != nullptr) {
    CopyText(r->key, sizeof r->key, key);
    CopyText(r->file, sizeof r->file, file);
  }
}

// Affects later loads; fonts already loaded keep their file. At most 15 characters are stored.
void SetFontLanguage(const char* code) {
  CopyText(g_FontManager.language, sizeof g_FontManager.language, code);
}

const char* GetFontLanguage() { return g_FontManager.language; }

// ---------------------------------------------------------------------------------------------
// Loading and releasing

tagFONTINFO* CreateTrueTypeFont(const char* name, int size, int atlasWidth, int atlasHeight,
                                int atlasDepth, int outlineType, float outlineThickness) {
  if (!g_FontManager.trueType || name == nullptr) {
    return nullptr;
  }
  const char* base = name;
  // The key is compared with the language, not with the font name. One remap therefore replaces
  // the file of all TrueType requests made while its language is set.
  for (tagFR* r = g_remaps.GetHead(); r != nullptr; r = r->next) {
    if (strcasecmp(r->key, g_FontManager.language) == 0) {
      base = r->file;
      break;
    }
  }
  char file[kFontNameChars];
  if (std::snprintf(file, sizeof file, "%s.ttf", base) >= int(sizeof file)) {
    return nullptr;  // a name this long names no font file
  }

  // Reuse depends on file, size and outline settings. The atlas dimensions are not compared, so a
  // request that differs only in those gets the existing font with its existing atlas.
  for (tagFONTINFO* f = g_fonts.GetHead(); f != nullptr; f = f->next) {
    if (IsTrueType(f) && f->size == float(size) && f->outlineType == outlineType &&
        f->outlineThickness == outlineThickness && strcasecmp(f->name, file) == 0) {
      ++f->refs;
      return f;
    }
  }

  tagFONTINFO* font = g_fonts.New();
  if (font == nullptr) {
    return nullptr;
  }
  font->atlas = GlyphAtlas::Create(atlasWidth, atlasHeight, atlasDepth);
  if (font->atlas != nullptr) {
    // The plain and the outline glyphs go into the same atlas, so one texture serves both.
    font->font = GlyphFont::Create(font->atlas, file, float(size));
    if (outlineType != 0) {
      font->outlineFont =
          GlyphFont::Create(font->atlas, file, float(size), outlineType, outlineThickness);
    }
  }
  // A wanted outline that cannot be made fails the whole font. The record is already in the list,
  // so FreeFont has to remove it.
  if (font->atlas == nullptr || font->font == nullptr ||
      (outlineType != 0 && font->outlineFont == nullptr)) {
    CLogFile::Printf(g_pLogFile, 2, "Font %s: cannot load it at %d", file, size);
    FreeFont(font);
    return nullptr;
  }
  font->texture = CreateTexture(GL_RGBA, atlasWidth, atlasHeight, 0, nullptr);
  // One less than the current revision counts as out of date, which forces the first upload.
  font->atlasRevision = font->atlas->Revision() - 1;
  UpdateFontTexture(font);
  font->vertexBuffer = CreateFontBuffer();
  font->size = float(size);
  font->scale = 1.0f;
  font->outlineType = outlineType;
  font->outlineThickness = outlineThickness;
  font->flags = 0;
  CopyText(font->name, sizeof font->name, file);
  font->refs = 1;
  return font;
}

// Does nothing for bitmap fonts, which have no atlas, and returns early while the revision is
// unchanged, so repeated calls are cheap.
void UpdateFontTexture(tagFONTINFO* font) {
  if (font == nullptr || font->atlas == nullptr || font->texture == nullptr) {
    return;
  }
  const GlyphAtlas& a = *font->atlas;
  if (a.Revision() == font->atlasRevision) {
    return;
  }
  // The whole atlas is converted, not just the changed part: 1024 x 1024 takes a temporary 4 MB.
  const size_t count = size_t(a.Width()) * size_t(a.Height());
  std::vector<uint8_t> rgba(count * 4);
  const uint8_t* in = a.Data();
  const int depth = a.Depth();
  for (size_t i = 0; i < count; ++i, in += depth) {
    uint8_t* out = &rgba[i * 4];
    // A one-byte atlas holds coverage. It becomes the alpha of a white texel, so 128 gives 255,
    // 255, 255, 128 and the vertex colour can tint the text. Three-byte texels become opaque.
    if (depth == 1) {
      out[0] = out[1] = out[2] = 255;
      out[3] = in[0];
    } else {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = depth == 4 ? in[3] : 255;
    }
  }
  UploadTexture(font->texture, rgba.data(), int(rgba.size()), GL_RGBA, a.Width(), a.Height());
  font->atlasRevision = a.Revision();
}

tagFONTINFO* GetFontByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  if (tagFONTINFO* loaded = FindLoadedFont(name)) {
    ++loaded->refs;
    return loaded;
  }
  // The base name runs to the first digit; the number there is the size (24 without one).
  char base[kFontNameChars];
  int size = 24;
  const char* digit = name;
  // The cast matters because isdigit is undefined for the negative values that bytes above 127
  // have as signed char.
  while (*digit != '\0' && !std::isdigit(static_cast<unsigned char>(*digit))) {
    ++digit;
  }
  // "menu18b" gives the base "menu" and size 18; the trailing "b" plays no part in the TrueType
  // attempt.
  std::snprintf(base, sizeof base, "%.*s", int(digit - name), name);
  if (*digit != '\0') {
    std::sscanf(digit, "%d", &size);
  }
  if (tagFONTINFO* font = CreateTrueTypeFont(base, size, 1024, 1024, 1, 0, 0.0f)) {
    return font;
  }
  // The bitmap attempt uses the full name, digits included, since its size comes from the
  // description.
  return LoadBitmapFont(name);
}

void SelectFontByName(const char* name) {
  // Looks in the list first because GetFontByName would add a reference to a loaded font. A null
  // name or a failed load ends in the first font.
  tagFONTINFO* font = name != nullptr ? FindLoadedFont(name) : nullptr;
  if (font == nullptr) {
    font = GetFontByName(name);
  }
  SelectFont(font);
}

void SelectFont(tagFONTINFO* font) {
  FontManagerState& m = g_FontManager;
  m.current = font != nullptr ? font : g_fonts.GetHead();
  if (m.current != nullptr) {
    const tagITEXINFO* t = m.current->texture;
    // Turns texels into texture coordinates: an inset of 0.5 on a texture 1024 wide is about
    // 0.00049. The value is stored at selection, so a changed setting needs a new selection.
    m.current->inset = t != nullptr && t->width > 0 ? m.insetTexels / float(t->width) : 0.0f;
  }
}

tagFONTINFO* GetCurrentFont() { return g_FontManager.current; }

tagFONTINFO* GetFirstFont() { return g_fonts.GetHead(); }

int GetFontCount() { return g_fonts.GetCount(); }

// There is one saved slot, so calls must be paired and not nested: a second call with on set would
// save the default font over the caller's.
void UseDefaultFont(int on) {
  FontManagerState& m = g_FontManager;
  if (on != 0) {
    m.saved = m.current;
    m.current = g_fonts.GetHead();
  } else {
    m.current = m.saved;
  }
}

void ReleaseFont(tagFONTINFO* font) {
  // The list is searched before the record is read, because the pointer may belong to a font that
  // FreeAllFonts has already removed.
  if (font == nullptr || g_fonts.Find(font) == nullptr) {
    return;
  }
  if (--font->refs <= 0) {
    FreeFont(font);
  }
}

void FreeAllFonts() {
  // FreeFont takes the head out of the list, so the loop ends when the list is empty. Pointers
  // still held by callers are stale afterwards.
  while (tagFONTINFO* f = g_fonts.GetHead()) {
    FreeFont(f);
  }
  g_FontManager.current = nullptr;
  g_FontManager.saved = nullptr;
}

void ResetFontManager() {
  // Fonts go first, since FreeFont still updates the state that is then overwritten with its
  // defaults.
  FreeAllFonts();
  g_remaps.RemoveAll();
  g_FontManager = FontManagerState{};
}

// ---------------------------------------------------------------------------------------------
// Metrics

void SetFontScale(float scale) {
  // The scale belongs to the font record and stays with it while another font is selected.
  if (tagFONTINFO* f = g_FontManager.current) {
    f->scale = scale;
  }
}

void SetTexelInset(float texels) {
  g_FontManager.insetTexels = texels;
  // Selecting again recomputes the stored inset. With no current font this makes the first one
  // current.
  SelectFont(g_FontManager.current);
}

tagITEXINFO* GetFontTexture() {
  return g_FontManager.current != nullptr ? g_FontManager.current->texture : nullptr;
}

float GetLineHeight() {
  const tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr) {
    return 0.0f;
  }
  return IsTrueType(f) ? f->scale * f->font->LineHeight() : f->scale * f->size;
}

float GetAscender() {
  const tagFONTINFO* f = g_FontManager.current;
  return f != nullptr && IsTrueType(f) ? f->scale * f->font->Ascender() : 0.0f;
}

bool GetGlyphMetrics(uint32_t code, float out[9], int flags) {
  tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr) {
    return false;
  }
  if (!IsTrueType(f)) {
    // The mask keeps the index inside the table, so code 0x141 reads the entry of 0x41.
    std::memcpy(out, f->glyphs[code & 0xFF], 9 * sizeof(float));
    // Width and advance become pixels, for example 0.5 at size 32 and scale 1 gives 16. Height and
    // offsets stay in line-height units.
    out[0] *= f->scale * f->size;
    out[4] *= f->scale * f->size;
    return true;
  }
  // Falls back to the plain glyphs when the font was made without an outline.
  GlyphFont* kit =
      (flags & kFontOutline) != 0 && f->outlineFont != nullptr ? f->outlineFont : f->font;
  const Glyph* g = kit->FindGlyph(code);
  if (g == nullptr) {
    return false;
  }
  // The order must match the columns of the bitmap glyph table, because callers read both kinds
  // alike. These are the glyph's own values, without the font's scale.
  const float values[9] = {float(g->width),
                           float(g->height),
                           float(g->offsetX),
                           float(g->offsetY),
                           g->advanceX,
                           g->s0,
                           g->t0,
                           g->s1,
                           g->t1};
  std::memcpy(out, values, sizeof values);
  return true;
}

float GetKerning(uint32_t code, uint32_t previous) {
  tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr || !IsTrueType(f)) {
    return 0.0f;
  }
  return GlyphFont::Kerning(f->font->FindGlyph(code), previous);
}

int PrepareGlyphs(const uint16_t* codes, int count, int cjk) {
  tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr || !IsTrueType(f) || codes == nullptr) {
    // Without a TrueType font the codes all count as missing; a negative count gives 0.
    return count > 0 ? count : 0;
  }
  int missing = 0;
  const float atlasWidth = float(f->atlas->Width());
  for (int i = 0; i < count; ++i) {
    // The const is cast away to edit the font's own glyph, so later metric lookups see the widened
    // values.
    auto* g = const_cast<Glyph*>(f->font->FindGlyph(codes[i]));
    auto* o = f->outlineFont != nullptr ? const_cast<Glyph*>(f->outlineFont->FindGlyph(codes[i]))
                                        : nullptr;
    // A glyph can be returned and still be flagged as missing, so both cases count.
    if (g == nullptr || g->missing) {
      ++missing;
    }
    if (g != nullptr && cjk != 0) {
      // A glyph spanning 24 atlas texels becomes 30 wide. The texture coordinates are not changed,
      // so preparing the same code again gives the same width.
      const float wide = 1.25f * (g->s1 - g->s0) * atlasWidth;
      g->width = int(wide);
      g->advanceX = wide;
      g->offsetX = 0;
      // The outline glyph takes the same width and advance so that both layers keep in step.
      if (o != nullptr) {
        o->width = g->width;
        o->advanceX = wide;
        o->offsetX = 0;
      }
    }
  }
  // One upload after the loop covers all glyphs added in it.
  UpdateFontTexture(f);
  return missing;
}

void GenerateKerning() {
  tagFONTINFO* f = g_FontManager.current;
  if (f != nullptr && IsTrueType(f)) {
    f->font->GenerateKerning();
  }
}

void ResetFontBatches() {
  for (tagFONTINFO* f = g_fonts.GetHead(); f != nullptr; f = f->next) {
    // Clears the counts alone; the vertex buffers and atlases stay as they are.
    f->pending = 0;
  }
}
