#pragma once
#include <cstdint>

struct tagITEXINFO;
struct tagVERTEXBUFFER;
class GlyphAtlas;
class GlyphFont;

// Quads a font batches between flushes, and the vertices and indices of its buffer.
constexpr int kFontMaxQuads = 4096;
constexpr int kFontVertices = 4 * kFontMaxQuads;
constexpr int kFontIndices = 6 * kFontMaxQuads;
constexpr int kFontNameChars = 260;

// Font flags.
constexpr int kFontShadow = 0x1;
constexpr int kFontOutline = 0x2;

// One loaded font: a bitmap font from a ".fnt" description and its page, or a TrueType font
// rendered into a glyph atlas. The records form a list in load order; the first is the
// default font.
struct tagFONTINFO {
  tagFONTINFO* prev = nullptr;
  tagFONTINFO* next = nullptr;
  tagITEXINFO* texture = nullptr;  // page or atlas texture
  float size = 0.0f;               // TrueType pixel size; bitmap line height (32 when alone)
  float scale = 1.0f;
  float inset = 0.0f;  // texture-coordinate inset
  int flags = 0;
  int pending = 0;  // quads written since the last flush
  tagVERTEXBUFFER* vertexBuffer = nullptr;
  int refs = 0;
  GlyphAtlas* atlas = nullptr;
  GlyphFont* font = nullptr;
  GlyphFont* outlineFont = nullptr;
  int outlineType = 0;
  float outlineThickness = 0.0f;
  // Bitmap fonts, codes 32 to 255: width, height, x offset, y offset, x advance (line-height
  // units), u0, v0, u1, v1.
  float glyphs[256][9] = {};
  char name[kFontNameChars] = "";
  uint32_t atlasRevision = 0;  // of the atlas pixels last uploaded
};

// A language's replacement for every TrueType font file.
struct tagFR {
  tagFR* prev = nullptr;
  tagFR* next = nullptr;
  char key[16] = "";
  char file[260] = "";
};

class CIniFile;

// Loads a page texture for a bitmap font, releasing the previous page when there is one; null
// when it cannot be loaded.
using FontPageLoader = tagITEXINFO* (*)(const char* page, tagITEXINFO* previous, void* user);
// Applies the lines of a ".fnt" description in order to the font's glyph table and page (the
// page name is taken relative to the folder of name). False, with the remaining lines not
// applied, when a page cannot be loaded.
bool ReadFontDescription(const CIniFile& lines, const char* name, tagFONTINFO* font,
                         int* lineHeight, FontPageLoader load, void* user);

// The font manager: the loaded fonts, the current one, the language remaps. Main thread only.
void EnableTrueTypeFonts(int on);
int TrueTypeFontsEnabled();
// Replaces the file of a key (any letter case) or appends the remap.
void AddFontRemap(const char* key, const char* file);
// The language code that picks ".fnt" variants and remaps ("" when none).
void SetFontLanguage(const char* code);
const char* GetFontLanguage();

// A TrueType font of file name + ".ttf" (or the language's remap) at a size; an equal loaded
// one gains a reference. Null when TrueType fonts are off or the font cannot be made.
tagFONTINFO* CreateTrueTypeFont(const char* name, int size, int atlasWidth, int atlasHeight,
                                int atlasDepth, int outlineType, float outlineThickness);
// The font of a name, loaded on first use: "Arial24" tries the TrueType font "Arial" at 24,
// then "Arial24" + language + ".fnt", then "Arial24.fnt". Every font returned carries one
// more reference for the caller to release. Null on failure.
tagFONTINFO* GetFontByName(const char* name);
// Makes the named font current (the first font when there is none). The selection holds the
// reference of a font it loads; an already loaded font gains none.
void SelectFontByName(const char* name);
// Null means the first font; computes the font's texture-coordinate inset.
void SelectFont(tagFONTINFO* font);
tagFONTINFO* GetCurrentFont();
tagFONTINFO* GetFirstFont();
int GetFontCount();
void UseDefaultFont(int on);
// Drops a reference; the last one frees the font.
void ReleaseFont(tagFONTINFO* font);
// Frees every font whatever its count; no font is current afterwards.
void FreeAllFonts();
// The remaps go, the switch goes off, the language and settings are reset (for tests).
void ResetFontManager();

void SetFontScale(float scale);
void SetTexelInset(float texels);
tagITEXINFO* GetFontTexture();
float GetLineHeight();
// The current TrueType font's ascender in pixels (0 for a bitmap font or none).
float GetAscender();
// Nine floats for a glyph of the current font (see tagFONTINFO); flags bit 1 asks for the
// outline glyph of a TrueType font. False without a current font or glyph.
bool GetGlyphMetrics(uint32_t code, float out[9], int flags);
float GetKerning(uint32_t code, uint32_t previous);
// Renders the glyphs of the codes; cjk widens them to 1.25 x their atlas width. Returns the
// codes without a glyph.
int PrepareGlyphs(const uint16_t* codes, int count, int cjk);
void GenerateKerning();
// Every font's pending quads are dropped.
void ResetFontBatches();

// Brings a TrueType font's texture up to date with its atlas.
void UpdateFontTexture(tagFONTINFO* font);

// The manager as the render device's fonts.
class IFontManager;
IFontManager& FontManagerProvider();
