/*
 * Loads a font's glyph table, kerning pairs and page textures, then measures text and draws it as
 * textured quads. Load fills m_glyphs, m_kernings and m_pages from a packed file or from text
 * descriptions, and the measuring and drawing methods read those tables, so it has to run first.
 * From a certain language index on, a TrueType font supplies most glyphs and the bitmap tables
 * remain as the fallback. DrawText sets the device state and passes the text to DrawBitmap or
 * DrawWide, which queue quads in m_batch until Flush draws them. DrawFlowText breaks a text into
 * lines, shrinks it to its box where needed and draws each line through DrawText.
 */
#include "ui/PFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "render/device/CPNGImage.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/TextureList.h"
#include "render/device/VertexBuffer.h"
#include "render/text/FontManager.h"

PNODE_DESCRIPTION(PFont) {
  static constexpr PClassRow kRows[] = {PNodeNameRow()};
  static constexpr PClassDescription kDescription{
      .typeName = "Font", .rows = kRows, .chain = kChainEnd, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PFont);

PFont* CreatePFont(const char* name) { return PFont::CreateNamed(name); }

namespace {

constexpr const char kFontFolder[] = "fonts\\skate\\";
constexpr const char kPreloadCharacters[] =
    "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0123456789,./-+*?!";
// Longest text, in UTF-16 units, that the wide path measures or draws; ToWide cuts the rest. The
// buffers hold one unit more for the terminating zero.
constexpr int kWideChars = 8192;
// Shrinking a flow text that does not fit stops after this many passes.
constexpr int kMaxFitPasses = 1000;

// The palette as stored: each entry has both colours equal.
constexpr std::uint32_t kPalette[PFont::kPaletteSize] = {0xffdcdcdc, 0xffffffff, 0xff28b4cd,
                                                         0xff000000, 0xff1ee1e1, 0xff0000ff};

// The font folder and some joined paths use backslashes, while the resource pack is asked with
// forward slashes, so paths pass through here before a file is looked up, read or written.
std::string PlatformPath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') {
      c = '/';
    }
  }
  return out;
}

// A file name from a font list or font file joined to folder under the data root; empty,
// with an error naming the file it came from, when it leaves the data root.
std::string FontFilePath(const std::string& folder, const std::string& name, const char* from) {
  PString path;
  if (!ResolveContentPath(GetDataRootPath(), folder.c_str(), name.c_str(), true, path)) {
    PENGINE_ERROR("%s: file name %s leaves the data folder; refused", from, name.c_str());
    return std::string();
  }
  return path.c_str();
}

// Without a global resource pack no file exists, so LoadFile then falls through to its last
// candidate name.
bool FontFileExists(const std::string& path) {
  CResourcePack* pack = CResourcePack::GetGlobal();
  return pack != nullptr && pack->Exists(PlatformPath(path).c_str());
}

// The file's bytes (heap 0 block with a terminating zero), or null.
char* ReadFontFile(const std::string& path, int* length) {
  *length = 0;
  CResourcePack* pack = CResourcePack::GetGlobal();
  if (pack == nullptr) {
    return nullptr;
  }
  return static_cast<char*>(pack->ReadWholeFile(PlatformPath(path).c_str(), length));
}

// Holds the block of one font file for the length of a scope. Copying is deleted because two
// holders would free the same block.
struct FileBytes {
  char* data = nullptr;
  int length = 0;
  explicit FileBytes(const std::string& path) { data = ReadFontFile(path, &length); }
  ~FileBytes() {
    if (data != nullptr) {
      PHeapManager::Free(data);
    }
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
};

// Lines of a text, each with whether a line end closed it.
struct TextLine {
  std::string text;
  bool terminated;
};

// Accepts both line end styles: "a\r\nb" gives "a" as terminated and "b" as not terminated. A text
// that ends in a line feed gets no extra empty line after it.
std::vector<TextLine> SplitLines(const char* data, int length) {
  std::vector<TextLine> lines;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (data[i] == '\n') {
      int end = i;
      if (end > start && data[end - 1] == '\r') {
        --end;
      }
      lines.push_back({std::string(data + start, size_t(end - start)), true});
      start = i + 1;
    }
  }
  if (start < length) {
    lines.push_back({std::string(data + start, size_t(length - start)), false});
  }
  return lines;
}

// Little-endian reads bounded by the bytes left.
struct Reader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  // Once a read fails this stays false and later reads give zero without moving, so a caller can
  // read a whole table and test it once at the end.
  bool ok = true;
  bool Take(void* out, size_t n) {
    // The bytes left are compared before the copy, so a failed read leaves both the output and the
    // position as they were.
    if (!ok || size_t(end - at) < n) {
      ok = false;
      return false;
    }
    std::memcpy(out, at, n);
    at += n;
    return true;
  }
  std::int16_t I16() {
    std::int16_t v = 0;
    Take(&v, 2);
    return v;
  }
  std::int32_t I32() {
    std::int32_t v = 0;
    Take(&v, 4);
    return v;
  }
  float F32() {
    float v = 0.0f;
    Take(&v, 4);
    return v;
  }
  size_t Left() const { return size_t(end - at); }
};

void PutBytes(std::string& out, const void* p, size_t n) {
  out.append(static_cast<const char*>(p), n);
}
// Keeps the low 16 bits, so a value must lie in -32768 to 32767 to read back the same through
// Reader::I16.
void PutI16(std::string& out, int v) {
  const std::int16_t x = std::int16_t(v);
  PutBytes(out, &x, 2);
}
void PutI32(std::string& out, int v) {
  const std::int32_t x = v;
  PutBytes(out, &x, 4);
}
void PutF32(std::string& out, float v) { PutBytes(out, &v, 4); }

// A marker is a strongly red pixel: red above 200, green and blue below 50. The alpha byte is not
// looked at.
bool IsMarker(const std::uint8_t* p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }

// Takes the colour from one value and the top byte from the other: 0xffdcdcdc with 0x80ffffff
// gives 0x80dcdcdc.
std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alphaFrom) {
  return (colour & 0x00ffffffu) | (alphaFrom & 0xff000000u);
}

// Gives a + b * s, the step that moves a pen or corner a distance s along the axis b.
PVec3 Add(const PVec3& a, const PVec3& b, float s) {
  return PVec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

// Reads one matrix row as a direction and brings it to length 1, so a scale in the matrix does not
// change the letter size. A zero row stays zero instead of being divided by its length.
PVec3 TurnedAxis(const PMatrix& m, int row) {
  PVec3 v{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length > 0.0f) {
    v.x /= length;
    v.y /= length;
    v.z /= length;
  }
  return v;
}

// UTF-8 to UTF-16 (at most max units); invalid bytes stand for themselves.
int ToWide(const char* text, std::uint16_t* out, int max) {
  // The output needs room for max + 1 units, as the zero is written after the last one. For the
  // bytes c3 a9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xe9.
  int n = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  while (*p != 0 && n < max) {
    std::uint32_t c = *p;
    int extra = 0;
    if (c >= 0xf0 && c < 0xf8) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xe0) {
      c &= 0x0f;
      extra = 2;
    } else if (c >= 0xc0) {
      c &= 0x1f;
      extra = 1;
    }
    ++p;
    int i = 0;
    // Stops at the first byte that is not a continuation byte. The terminating zero is such a
    // byte, so a sequence cut short at the end of the text is not read past it; it becomes 0xfffd
    // below.
    for (; i < extra && (*p & 0xc0) == 0x80; ++i, ++p) {
      c = (c << 6) | (*p & 0x3f);
    }
    if (i < extra) {
      c = 0xfffd;
    }
    // Characters above 0xffff become 0xfffd rather than a surrogate pair, so one character takes
    // one unit and the loops over the result need no pair handling.
    out[n++] = c > 0xffff ? std::uint16_t(0xfffd) : std::uint16_t(c);
  }
  out[n] = 0;
  return n;
}

// Codes 0x10 to 0x1f except 0x1a, and the listed codes above 0x7f, come from the bitmap pages even
// when a TrueType font is loaded. WideWidth and DrawWide both ask this, so they pick the same
// source for a character.
bool UsesBitmapGlyphInWidePath(std::uint32_t c) {
  if ((c >= 0x10 && c <= 0x19) || (c >= 0x1b && c <= 0x1f)) {
    return true;
  }
  switch (c) {
    case 0xa5:
    case 0xa8:
    case 0xb8:
    case 0xb0:
    case 0xd7:
    case 0xf0:
    case 0xf7:
    case 0xf8:
    case 0xfe:
    case 0xb4:
      return true;
    default:
      return false;
  }
}

// A glyph of the current TrueType font in the bitmap glyphs' terms: width, height, x offset
// and advance in line heights, the y offset down from the line's top. The font's pixel metrics
// are divided by its line height, so one TrueType line fills one letter height.
bool GetWideGlyphMetrics(std::uint32_t c, float m[9], int flags) {
  // A line height that is not positive is refused before it is used as a divisor; callers then
  // take the bitmap glyph. Entries 5 to 8 are texture coordinates and stay unscaled.
  const float line = GetLineHeight();
  if (!(line > 0.0f) || !GetGlyphMetrics(c, m, flags)) {
    return false;
  }
  m[0] /= line;
  m[1] /= line;
  m[2] /= line;
  // Turns a height above the baseline into a distance below the line's top: ascender 30, glyph top
  // 24 and line height 40 give (30 - 24) / 40 = 0.15.
  m[3] = (GetAscender() - m[3]) / line;
  m[4] /= line;
  return true;
}

// The TrueType kerning before next after c, in line heights.
float GetWideKerning(std::uint32_t next, std::uint32_t c) {
  const float line = GetLineHeight();
  return line > 0.0f ? ::GetKerning(next, c) / line : 0.0f;
}

// Asks for the current language at each call, so a text should be measured and drawn under the
// same language for the two to agree.
bool WidePath() { return GetCurrentLanguageIndex() >= kFirstPreparedFontLanguage; }

}  // namespace

PFont::PFont() {
  // AddQuad flushes before the batch would pass kBatchVertices, so the vector does not have to
  // grow while drawing.
  m_batch.reserve(kBatchVertices + 8);
  for (PFontGlyph& g : m_glyphs) {
    g = PFontGlyph{};
  }
}

PFont::~PFont() { ReleasePages(); }

// Gives back the page textures and the TrueType font, and empties the batch, whose queued quads
// refer to them. The members are reset, so a second run finds nothing to release, and an empty
// page list lets Load run again.
void PFont::ReleasePages() {
  for (tagITEXINFO* page : m_pages) {
    // A page whose texture failed to load is kept as a null entry.
    if (page != nullptr) {
      ReleaseTexture(page);
    }
  }
  m_pages.clear();
  m_boundRaster = nullptr;
  m_batch.clear();
  m_batchTexture = nullptr;
  if (m_trueType != nullptr) {
    ReleaseFont(m_trueType);
    m_trueType = nullptr;
  }
}

// The pages go before the base class cleans up; the destructor's own call to ReleasePages then has
// nothing left to do.
void PFont::FinalCleanup() {
  ReleasePages();
  PNode::FinalCleanup();
}

// An index outside the list, such as the -1 of a glyph without a valid page, gives null, and Flush
// draws such quads with no texture bound.
tagITEXINFO* PFont::GetPage(int index) const {
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

// Text selects these entries from 1 on, since 0 means the caller's own colour.
void PFont::CreatePalette() {
  m_palette.clear();
  for (std::uint32_t c : kPalette) {
    m_palette.emplace_back(c, c);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading

void PFont::Load() {
  // Pages already present mean the font is loaded. If no page was added the list is still empty,
  // and the next call tries again.
  if (!m_pages.empty()) {
    return;
  }
  // A font without a file name of its own is looked up under its node name.
  if (m_fileName.IsEmpty()) {
    m_fileName = GetName();
  }
  CreatePalette();
  const std::string folder = std::string(GetDataRootPath()) + kFontFolder;
  LoadFile(folder.c_str(), m_fileName.c_str());
  // The bitmap font above is loaded for TrueType languages too, because DrawWide and WideWidth
  // fall back to its glyphs.
  if (!WidePath()) {
    return;
  }
  EnableTrueTypeFonts(1);
  // The TrueType files lie below the data root, like the descriptions.
  const std::string root = GetDataRootPath();
  const char* code = GetCurrentLanguageCode();
  AddFontRemap("jp", (root + "Res/Fnt/ipag").c_str());
  AddFontRemap("ko", (root + "Res/Fnt/code").c_str());
  AddFontRemap("zh", (root + "Res/Fnt/hdzb").c_str());
  SetFontLanguage(code);
  const char* path = nullptr;
  const char* name = m_fileName.c_str();
  // Names are matched without regard to case. A name not listed here gets no TrueType font, so the
  // wide path then works from the bitmap glyphs alone. Outline type 0 makes DrawWide use a single
  // pass; "popstar" keeps the type already set.
  if (strcasecmp(name, "eurostyle") == 0) {
    path = "Res/Fnt/eurostyle";
    m_outlineType = 0;
  } else if (strcasecmp(name, "arial") == 0) {
    path = "Res/Fnt/arial";
    m_outlineType = 0;
  } else if (strcasecmp(name, "popstar") == 0) {
    path = "Res/Fnt/popstar";
  }
  if (path != nullptr && m_trueType == nullptr) {
    m_trueType = CreateTrueTypeFont((root + path).c_str(), int(m_trueTypeSize), m_atlasWidth,
                                    m_atlasHeight, m_atlasDepth, m_outlineType, m_outlineThickness);
  }
}

// Tries the file for the current language before the general one, and packed files before
// descriptions. For "arial" and code "xx" the order is arial_xx.pbf, arial.pbf, arial_xx.def,
// arial.def.
void PFont::LoadFile(const char* folder, const char* name) {
  PSettings* settings = GetSettings();
  const bool binaries = settings->GetLoadAnyBinaries() != 0;
  const std::string base = FontFilePath(folder, name, GetName());
  if (base.empty()) {
    return;
  }
  const std::string code = GetCurrentLanguageCode();
  std::string packed = base + "_" + code + ".pbf";
  if (!FontFileExists(packed)) {
    packed = base + ".pbf";
  }
  // The packed file is not read at all when binaries are switched off. A result of 0 means it was
  // missing or damaged, and the descriptions are parsed instead.
  if (!binaries || ReadPbf(packed.c_str()) == 0) {
    std::string description = base + "_" + code + ".def";
    packed = base + "_" + code + ".pbf";
    if (!FontFileExists(description)) {
      description = base + ".def";
      // The packed name follows the description that was picked, so a general description is not
      // written under a language's name.
      packed = base + ".pbf";
    }
    PStringArray pageNames;
    ParseDef(description.c_str(), folder, pageNames);
    if (settings->GetCreateBinaries() != 0) {
      WritePbf(packed.c_str(), pageNames);
    }
  }
  // Must follow either way of loading: the packed file holds no kerning index, and copying its
  // glyph table overwrites the index in m_glyphs.
  IndexKernings();
}

// Gives each glyph the index of the last pair that starts with it, or -1. With the pairs AV, AW,
// BA at 0, 1, 2, A gets 1 and B gets 2. GetKerning walks back from there, so pairs with the same
// first character must stand together.
void PFont::IndexKernings() {
  for (PFontGlyph& g : m_glyphs) {
    g.kerning = -1;
  }
  for (size_t i = 0; i < m_kernings.size(); ++i) {
    const int first = m_kernings[i].first;
    if (first >= 0 && first < kGlyphCount) {
      m_glyphs[first].kerning = int(i);
    }
  }
}

// A missing packed file is no error here: 0 sends LoadFile on to the description.
int PFont::ReadPbf(const char* path) {
  FileBytes file(path);
  if (file.data == nullptr) {
    return 0;
  }
  return ReadPbfBytes(reinterpret_cast<const std::uint8_t*>(file.data), file.length, path);
}

// The layout is a 16-bit page count, then per page a 32-bit length and the name, then 38 bytes per
// glyph, then a 16-bit kerning count and 8 bytes per pair. Everything is read into locals and
// checked before a member changes, so a refused file leaves the font as it was.
int PFont::ReadPbfBytes(const std::uint8_t* data, int length, const char* path) {
  if (data == nullptr || length < 0) {
    return 0;
  }
  Reader r{data, data + length};
  const int pageCount = r.I16();
  // A name takes at least the 4 bytes of its length, so a count that could not fit the remaining
  // bytes is refused before the loop.
  if (pageCount < 0 || size_t(pageCount) * 4 > r.Left()) {
    PENGINE_ERROR("%s: bad page count %d", path, pageCount);
    return 0;
  }
  std::vector<std::string> names;
  for (int i = 0; i < pageCount && r.ok; ++i) {
    const std::int32_t length = r.I32();
    // The length is checked before the name is copied and the position moved, which keeps the
    // position inside the data.
    if (length < 0 || size_t(length) > r.Left()) {
      r.ok = false;
      break;
    }
    names.emplace_back(reinterpret_cast<const char*>(r.at), size_t(length));
    r.at += length;
  }
  PFontGlyph glyphs[kGlyphCount];
  // The page number sits between the height and the offsets, in the order WritePbf writes. Reads
  // past the end give zeros here; the test of r.ok after the kerning count catches them.
  for (PFontGlyph& g : glyphs) {
    g.left = r.F32();
    g.top = r.F32();
    g.right = r.F32();
    g.bottom = r.F32();
    g.width = r.F32();
    g.height = r.F32();
    g.page = r.I16();
    g.xOffset = r.F32();
    g.yOffset = r.F32();
    g.xAdvance = r.F32();
  }
  // An infinite or undefined value would spread through the pen position and the measured widths
  // to the glyphs after it, so one such value refuses the file.
  for (const PFontGlyph& g : glyphs) {
    for (float v :
         {g.left, g.top, g.right, g.bottom, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance}) {
      if (!std::isfinite(v)) {
        PENGINE_ERROR("%s: a glyph value is not a number", path);
        return 0;
      }
    }
  }
  const int kerningCount = r.I16();
  // This one test covers the names, the glyph table and the kerning count, since a failed read
  // stays recorded. The size check also bounds the allocation below.
  if (!r.ok || kerningCount < 0 || size_t(kerningCount) * 8 > r.Left()) {
    PENGINE_ERROR("%s: packed font cut short or damaged", path);
    return 0;
  }
  std::vector<PFontKerning> kernings(static_cast<size_t>(kerningCount));
  for (PFontKerning& k : kernings) {
    k.first = r.I16();
    k.second = r.I16();
    k.amount = r.F32();
    if (!std::isfinite(k.amount)) {
      PENGINE_ERROR("%s: a kerning amount is not a number", path);
      return 0;
    }
  }
  const std::string folder = std::string(GetDataRootPath()) + kFontFolder + "textures/";
  for (const std::string& n : names) {
    const std::string file = FontFilePath(folder, n, path);
    tagITEXINFO* page = file.empty() ? nullptr : LoadTexture(file.c_str(), 0);
    if (page == nullptr) {
      PENGINE_ERROR("%s: page texture %s cannot be loaded", path, n.c_str());
    }
    // A failed page is still added, as null, because glyphs refer to pages by position and leaving
    // it out would shift the later ones.
    m_pages.push_back(page);
  }
  std::memcpy(m_glyphs, glyphs, sizeof glyphs);
  m_kernings = std::move(kernings);
  return 1;
}

// Has to write the same fields in the same order and sizes as ReadPbfBytes reads them. The kerning
// index of a glyph is left out, since IndexKernings rebuilds it. Page names are stored in page
// order, so a glyph's page number still fits after reading.
int PFont::WritePbf(const char* path, const PStringArray& pageNames) {
  std::string out;
  PutI16(out, pageNames.GetCount());
  for (int i = 0; i < pageNames.GetCount(); ++i) {
    const char* n = pageNames.GetAt(i).c_str();
    const int length = int(std::strlen(n));
    PutI32(out, length);
    PutBytes(out, n, size_t(length));
  }
  for (const PFontGlyph& g : m_glyphs) {
    for (float v : {g.left, g.top, g.right, g.bottom, g.width, g.height}) {
      PutF32(out, v);
    }
    PutI16(out, g.page);
    PutF32(out, g.xOffset);
    PutF32(out, g.yOffset);
    PutF32(out, g.xAdvance);
  }
  PutI16(out, int(m_kernings.size()));
  for (const PFontKerning& k : m_kernings) {
    PutI16(out, k.first);
    PutI16(out, k.second);
    PutF32(out, k.amount);
  }
  if (!WriteWholeFile(PlatformPath(path).c_str(), out.data(), int(out.size()))) {
    PENGINE_ERROR("%s: packed font cannot be written", path);
    return 0;
  }
  return 1;
}

int PFont::ParseDef(const char* path, const char* folder, PStringArray& pageNames) {
  FileBytes file(path);
  if (file.data == nullptr) {
    PENGINE_ERROR("%s: font description not found", path);
    return 0;
  }
  return ParseDefBytes(file.data, file.length, path, folder, pageNames);
}

// An entry is either one line naming a ".fnt" descriptor or three lines: the page texture, the
// marker image and the characters in it. Empty lines and lines starting with "//" are skipped
// between entries, but not inside a three-line entry.
int PFont::ParseDefBytes(const char* data, int length, const char* path, const char* folder,
                         PStringArray& pageNames) {
  if (data == nullptr || length < 0) {
    return 0;
  }
  const std::vector<TextLine> lines = SplitLines(data, length);
  const std::string textures = std::string(folder) + "textures\\";
  // The line that ends at the end of the file is not an entry.
  const size_t usable =
      !lines.empty() && !lines.back().terminated ? lines.size() - 1 : lines.size();
  for (size_t i = 0; i < usable; ++i) {
    const std::string& line = lines[i].text;
    if (line.empty() || line.compare(0, 2, "//") == 0) {
      continue;
    }
    if (line.find(".fnt") != std::string::npos) {
      const std::string fnt = FontFilePath(folder, line, path);
      FileBytes descriptor(fnt);
      if (descriptor.data == nullptr) {
        PENGINE_ERROR("%s: %s not found", path, fnt.c_str());
        continue;
      }
      ParseFnt(descriptor.data, descriptor.length, fnt.c_str(), pageNames);
      continue;
    }
    // Both following lines must be usable: with 5 usable lines, an entry at index 2 fits and one
    // at index 3 does not.
    if (i + 2 >= usable) {
      PENGINE_ERROR("%s: marker entry %s lacks its image and characters", path, line.c_str());
      break;
    }
    const std::string& image = lines[i + 1].text;
    const std::string& characters = lines[i + 2].text;
    // Steps over the image and character lines, so that the loop's own increment lands on the next
    // entry.
    i += 2;
    const std::string textureFile = FontFilePath(textures, line, path);
    const std::string imageFile = FontFilePath(textures, image, path);
    // The texture is what gets drawn; the marker image is read into memory just to find the glyph
    // cells.
    tagITEXINFO* texture = textureFile.empty() ? nullptr : LoadTexture(textureFile.c_str(), 0);
    CPNGImage pixels;
    // ScanMarkerGlyphs steps 4 bytes per pixel, so an image of another depth cannot be used.
    if (imageFile.empty() || pixels.ReadPNG(imageFile.c_str()) == 0 ||
        pixels.GetBitsPerPixel() != 32) {
      PENGINE_ERROR("%s: marker image %s cannot be read", path, image.c_str());
      if (texture != nullptr) {
        // The texture is not in m_pages yet, so ReleasePages would not find it and it has to be
        // released here.
        ReleaseTexture(texture);
      }
      continue;
    }
    // The page is added before the scan because ScanMarkerGlyphs gives its glyphs the number of
    // the last page. The name is added alongside it to keep both lists in step for WritePbf.
    m_pages.push_back(texture);
    pageNames.Add(line.c_str());
    ScanMarkerGlyphs(pixels.GetPixels(), pixels.GetWidth(), pixels.GetHeight(), characters.c_str());
  }
  return 1;
}

// Works through the descriptor from top to bottom. The common line must come before the chars and
// kernings, since their pixel sizes are divided by its line height. A return of 0 stops the parse
// but keeps the pages and glyphs taken in so far.
int PFont::ParseFnt(const char* data, int length, const char* name, PStringArray& pageNames) {
  const std::vector<TextLine> lines = SplitLines(data, length);
  // A descriptor numbers its pages from 0. With 2 pages already loaded, its page 1 becomes page 3
  // of the font.
  const int firstPage = int(m_pages.size());
  const std::string textures =
      PlatformPath(std::string(GetDataRootPath()) + kFontFolder) + "textures/";
  int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const char* line = lines[i].text.c_str();
    if (std::strstr(line, "//") != nullptr) {
      continue;
    }
    if (const char* at = std::strstr(line, "lineHeight=")) {
      (void)at;
      // All four numbers must be read, and those used as divisors must be positive.
      const char* common = std::strstr(line, "common");
      if (common == nullptr ||
          std::sscanf(common, "common lineHeight=%d base=%d scaleW=%d scaleH=%d", &lineHeight,
                      &base, &scaleW, &scaleH) != 4 ||
          lineHeight <= 0 || scaleW <= 0 || scaleH <= 0) {
        PENGINE_ERROR("%s: bad common line", name);
        return 0;
      }
    } else if (const char* file = std::strstr(line, "file=")) {
      const char* open = std::strchr(file, '"');
      const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
      if (close == nullptr || close - open - 1 > 255) {
        PENGINE_ERROR("%s: bad page line", name);
        return 0;
      }
      std::string page(open + 1, size_t(close - open - 1));
      // The extension is cut, so "page_0.tga" is loaded and recorded as "page_0".
      const size_t dot = page.rfind('.');
      if (dot != std::string::npos) {
        page.resize(dot);
      }
      const std::string pageFile = FontFilePath(textures, page, name);
      tagITEXINFO* texture = pageFile.empty() ? nullptr : LoadTexture(pageFile.c_str(), 0);
      if (texture == nullptr) {
        PENGINE_ERROR("%s: page %s cannot be loaded", name, page.c_str());
        return 0;
      }
      m_pages.push_back(texture);
      pageNames.Add(page.c_str());
    } else if (const char* chars = std::strstr(line, "chars count=")) {
      int count = 0;
      std::sscanf(chars, "chars count=%d", &count);
      if (lineHeight <= 0) {
        PENGINE_ERROR("%s: chars before the common line", name);
        return 0;
      }
      int outside = 0;
      // Takes the char lines itself by moving i, so the outer loop goes on after them. A count
      // larger than the file ends with the last line.
      for (int n = 0; n < count && i + 1 < lines.size(); ++n) {
        const char* c = std::strstr(lines[++i].text.c_str(), "char id=");
        int id, x, y, w, h, xo, yo, xa, page;
        // A line without all nine numbers changes no glyph, though it uses up one of the count.
        if (c == nullptr ||
            std::sscanf(c,
                        "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d "
                        "xadvance=%d page=%d",
                        &id, &x, &y, &w, &h, &xo, &yo, &xa, &page) != 9) {
          continue;
        }
        if (id < 0 || id >= kGlyphCount) {
          ++outside;
          continue;
        }
        const float lh = float(lineHeight);
        PFontGlyph& g = m_glyphs[id];
        // Coordinates are moved by half a texel: x = 10 and width = 20 on a page 256 wide give
        // 10.5 / 256 and 30.5 / 256.
        g.left = (float(x) + 0.5f) / float(scaleW);
        g.top = (float(y) + 0.5f) / float(scaleH);
        g.right = (float(x) + float(w) + 0.5f) / float(scaleW);
        g.bottom = (float(y) + float(h) + 0.5f) / float(scaleH);
        // Widths and advances are stored in kUnitsPerLine per line height, but heights and offsets
        // in plain line heights. At line height 40, a glyph 20 by 30 pixels gets width 0.5 *
        // kUnitsPerLine and height 0.75. The drawing code scales the two kinds by different
        // factors.
        g.width = float(w) / lh * kUnitsPerLine;
        g.height = float(h) / lh;
        g.xOffset = float(xo) / lh;
        g.yOffset = float(yo) / lh;
        g.xAdvance = float(xa) / lh * kUnitsPerLine;
        // A page number outside 0 to 4095 becomes -1, for which GetPage gives null.
        g.page = page >= 0 && page < 4096 ? firstPage + page : -1;
      }
      if (outside > 0) {
        PENGINE_WARNING("%s: %d chars with ids outside 0-255 skipped", name, outside);
      }
    } else if (const char* kernings = std::strstr(line, "kernings count=")) {
      int count = 0;
      std::sscanf(kernings, "kernings count=%d", &count);
      if (lineHeight <= 0) {
        PENGINE_ERROR("%s: kernings before the common line", name);
        return 0;
      }
      // The count is held against the lines that remain before the table is sized: with 10 lines
      // and this one at index 6, at most 3 pairs are accepted. The loop below can then index
      // without a further test.
      if (count < 0 || size_t(count) > lines.size() - i - 1) {
        PENGINE_ERROR("%s: kerning count %d beyond the file", name, count);
        return 0;
      }
      m_kernings.assign(size_t(count), PFontKerning{});
      int outside = 0;
      for (int n = 0; n < count; ++n) {
        int first = 0, second = 0, amount = 0;
        const char* k = std::strstr(lines[++i].text.c_str(), "kerning first=");
        if (k == nullptr ||
            std::sscanf(k, "kerning first=%d second=%d amount=%d", &first, &second, &amount) != 3) {
          continue;
        }
        // A pair of characters the glyph table cannot hold is dropped below, so it does not
        // split the run of its first character.
        if (first < 0 || first >= kGlyphCount || second < 0 || second >= kGlyphCount) {
          m_kernings[size_t(n)].first = -1;
          ++outside;
          continue;
        }
        // An amount of -2 pixels at line height 40 becomes -2 / 40 * 20 = -1.
        m_kernings[size_t(n)] = {first, second, float(amount) / float(lineHeight) * 20.0f};
      }
      if (outside > 0) {
        // Removing keeps the order of the remaining pairs, which IndexKernings and GetKerning
        // depend on.
        std::erase_if(m_kernings, [](const PFontKerning& k) { return k.first < 0; });
        PENGINE_WARNING("%s: %d kernings of characters outside 0-255 skipped", name, outside);
      }
    }
  }
  return 1;
}

// A marker in column 0 starts a row of glyphs, and further markers along that row separate its
// cells. The cells take the characters in order, left to right and then down. The page must
// already be the last entry of m_pages.
void PFont::ScanMarkerGlyphs(const std::uint8_t* rgba, int width, int height,
                             const char* characters) {
  if (rgba == nullptr || width <= 1 || height <= 0) {
    return;
  }
  std::vector<int> rows;
  for (int y = 0; y < height; ++y) {
    if (IsMarker(rgba + size_t(y) * size_t(width) * 4)) {
      rows.push_back(y);
    }
  }
  const int page = int(m_pages.size()) - 1;
  const size_t count = std::strlen(characters);
  size_t next = 0;
  int band = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = rows[r];
    // A row reaches down to the next marker row, and the last row takes the height of the one
    // before it. A single row has none to copy and takes the rest of the image.
    if (r + 1 < rows.size()) {
      band = rows[r + 1] - row;
    }
    if (band <= 0) {
      band = height - row;
    }
    const std::uint8_t* line = rgba + size_t(row) * size_t(width) * 4;
    // Column 0 holds the row's marker, so cells start at 1. With the next marker in column 11, the
    // cell runs from o = 1 to w = 10, its width is 10 pixels, and the next cell starts at 12.
    int o = 1;
    while (o < width) {
      int w = o;
      while (w + 1 < width && !IsMarker(line + size_t(w + 1) * 4)) {
        ++w;
      }
      if (count == 0) {
        return;
      }
      // Cells beyond the end of the list go to its last character, so the last of them stays in
      // the table. The cast keeps codes above 127 from becoming negative indices.
      const auto code = std::uint8_t(characters[next < count ? next : count - 1]);
      ++next;
      PFontGlyph& g = m_glyphs[code];
      g.left = float(o) / float(width);
      g.top = float(row) / float(height);
      g.right = float(w) / float(width);
      g.bottom = float(row + band) / float(height);
      g.width = float(w - o + 1) / float(band) * kUnitsPerLine;
      g.height = 1.0f;
      // A zero advance marks a glyph without spacing of its own, for which GetAdvanceGap uses its
      // fixed gap.
      g.xOffset = g.yOffset = g.xAdvance = 0.0f;
      g.page = page;
      o = w + 2;
    }
  }
}

// Prepares a fixed set of letters, digits and signs before they are first drawn. The argument is
// just tested for null, which decides whether the font texture is updated right away; its content
// is not read.
void PFont::PreloadTrueTypeGlyphs(const PXMLNodeHandle* texts) {
  if (m_trueType == nullptr) {
    return;
  }
  // PrepareGlyphs is given no font, so the font has to be selected first.
  SelectFont(m_trueType);
  std::uint16_t codes[sizeof kPreloadCharacters];
  const int count = ToWide(kPreloadCharacters, codes, int(sizeof kPreloadCharacters) - 1);
  PrepareGlyphs(codes, count, std::strcmp(GetCurrentLanguageCode(), "zh") == 0 ? 1 : 0);
  if (texts != nullptr) {
    UpdateFontTexture(m_trueType);
  }
}

// ---------------------------------------------------------------------------------------------
// Measuring

float PFont::Factor(float height, float scale) const {
  const float f = height * scale / kUnitsPerLine;
  return WidePath() ? f * 1.5f : f;
}

// Walks back from the last pair of the first character until the run of that character ends. Fixed
// digits switch kerning off, and a second character of 0, the end of the text, has none.
float PFont::GetKerning(int first, int second, int fixedDigits) const {
  if (fixedDigits != 0 || second == 0) {
    return 0.0f;
  }
  for (int i = m_glyphs[first & 0xff].kerning; i >= 0; --i) {
    const PFontKerning& k = m_kernings[size_t(i)];
    if (k.first != first) {
      break;
    }
    if (k.second == second) {
      return k.amount;
    }
  }
  return 0.0f;
}

// The space after a glyph is its advance less its width: advance 12 and width 10 give 2. A glyph
// lacking either value gets 3.6. With fixed digits the digits share the gap of '0', while the
// width callers add is still the digit's own.
float PFont::GetAdvanceGap(int code, int fixedDigits) const {
  if (fixedDigits != 0 && code >= '0' && code <= '9') {
    code = '0';
  }
  const PFontGlyph& g = m_glyphs[code & 0xff];
  return g.xAdvance != 0.0f && g.width != 0.0f ? g.xAdvance - g.width : 3.6f;
}

// For a glyph with an advance, width and gap add up to that advance again, and kerning moves it.
// PutBitmapGlyph steps its pen by this.
float PFont::GlyphAdvance(int code, int next, int fixedDigits) const {
  const PFontGlyph& g = m_glyphs[code & 0xff];
  return g.width + GetAdvanceGap(code, fixedDigits) + GetKerning(code, next, fixedDigits);
}

// Finds how far the lowest glyph reaches below the line's top, in line heights: y offset 0.2 and
// height 0.7 give 0.9. Characters without a glyph do not count, and null or empty text gives 0.
float PFont::MeasureDrop(const char* text) const {
  float drop = 0.0f;
  for (const auto* p = reinterpret_cast<const std::uint8_t*>(text); p != nullptr && *p != 0; ++p) {
    if (*p == '|') {  // a palette code and its digit
      if (p[1] == 0) {
        break;
      }
      ++p;
      continue;
    }
    const PFontGlyph& g = m_glyphs[*p];
    if (g.width != 0.0f) {
      drop = std::max(drop, g.yOffset + g.height);
    }
  }
  return drop;
}

float PFont::GetTextWidth(const char* text, float height, int fixedDigits, float scale) {
  if (text == nullptr) {
    return 0.0f;
  }
  if (WidePath()) {
    return WideWidth(text, height, scale);
  }
  const float f = Factor(height, scale);
  float width = 0.0f;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  for (; *p != 0; ++p) {
    // A palette code and the character after it take no width. A bar at the very end has no
    // partner and ends the text.
    if (*p == '|') {
      if (p[1] == 0) {
        break;
      }
      ++p;
      continue;
    }
    const PFontGlyph& g = m_glyphs[*p];
    // A character without a glyph counts as 24 units wide.
    width += (g.width != 0.0f ? g.width : 24.0f) * f;
    width += (GetAdvanceGap(*p, fixedDigits) + GetKerning(*p, p[1], fixedDigits)) * f;
  }
  return width;
}

// Measures with the glyph source DrawWide would pick. The buffer is static, so two calls must not
// overlap.
float PFont::WideWidth(const char* text, float height, float scale) {
  static std::uint16_t wide[kWideChars + 1];
  const int count = ToWide(text, wide, kWideChars);
  const float f = Factor(height, scale);
  if (m_trueType != nullptr) {
    SelectFont(m_trueType);
    // The glyphs are prepared before their metrics are asked for below.
    PrepareGlyphs(wide, count, 0);
  }
  float width = 0.0f;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = wide[i];
    if (c == '|' && i + 1 < count) {
      ++i;
      continue;
    }
    float metrics[9] = {};
    float w = 0.0f, advance = 0.0f;
    if (!UsesBitmapGlyphInWidePath(c) && m_trueType != nullptr &&
        GetWideGlyphMetrics(c, metrics, 0)) {
      w = metrics[0] * kUnitsPerLine;
      advance = metrics[4] * kUnitsPerLine;
    } else {
      w = m_glyphs[c & 0xff].width;
      advance = m_glyphs[c & 0xff].xAdvance;
    }
    const bool last = i + 1 == count;
    // The last character counts with its own width rather than its advance, so the result leaves
    // out the space behind the text.
    const float own = last ? w : advance;
    width += (own != 0.0f ? own : 24.0f) * f;
    const std::uint32_t next = last ? 0 : wide[i + 1];
    // No kerning is added towards a line feed or a palette code, the same test as in DrawWide.
    if (m_trueType != nullptr && next != 0 && next != '\n' && next != '|') {
      width += GetWideKerning(next, c) * kUnitsPerLine * f;
    }
  }
  return width;
}

// Index 0 goes back to the text's own colour, and an index outside the palette leaves the current
// colour alone. Palette colours take the text's alpha, so coloured parts fade with the rest: index
// 3 with text alpha 0x80 gives 0x8028b4cd.
void PFont::SelectPaletteColour(PFontColor& out, const PFontColor& text, int index) const {
  if (index == 0) {
    out = text;
    return;
  }
  if (index >= 1 && index <= int(m_palette.size())) {
    const PFontColor& p = m_palette[size_t(index - 1)];
    out.colour1 = WithAlpha(p.colour1, text.colour1);
    out.colour2 = WithAlpha(p.colour2, text.colour2);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PFont::BindPage(tagITEXINFO* texture) {
  if (texture != m_batchTexture) {
    Flush();
    m_batchTexture = texture;
  }
  m_boundRaster = texture;
}

// The corner is the top left one, and the axes carry the direction while width and height carry
// the lengths. The upper corners get colour1 and the lower ones colour2, which gives a vertical
// blend where they differ.
void PFont::AddQuad(const PVec3& corner, const PVec3& right, const PVec3& down, float width,
                    float height, float u0, float v0, float u1, float v1, const PFontColor& c) {
  // A quad adds up to 6 vertices: its 4 corners and 2 that join it to the strip.
  if (int(m_batch.size()) + 6 > kBatchVertices) {
    Flush();
  }
  const PVec3 lowLeft = Add(corner, down, height);
  const PVec3 upRight = Add(corner, right, width);
  const PVec3 lowRight = Add(lowLeft, right, width);
  const Vertex quad[4] = {{corner.x, corner.y, corner.z, c.colour1, u0, v0},
                          {lowLeft.x, lowLeft.y, lowLeft.z, c.colour2, u0, v1},
                          {upRight.x, upRight.y, upRight.z, c.colour1, u1, v0},
                          {lowRight.x, lowRight.y, lowRight.z, c.colour2, u1, v1}};
  // Repeating the last vertex and the new first one makes triangles without area, which join
  // separate quads in one strip. Two quads take 4 + 2 + 4 = 10 vertices.
  if (!m_batch.empty()) {
    m_batch.push_back(m_batch.back());
    m_batch.push_back(quad[0]);
  }
  m_batch.insert(m_batch.end(), quad, quad + 4);
}

void PFont::Flush() {
  if (m_batch.empty()) {
    return;
  }
  if (m_batchTexture != nullptr) {
    BindTexture(0, m_batchTexture);
    SetTextureWrapS(GL_CLAMP_TO_EDGE);
    SetTextureWrapT(GL_CLAMP_TO_EDGE);
  } else {
    BindTexture(0, nullptr);
  }
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
  // The pointers below are addresses in m_batch; with a buffer bound, OpenGL would take them as
  // offsets into it.
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  const auto* base = reinterpret_cast<const std::uint8_t*>(m_batch.data());
  g_GL.glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base);
  g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), base + offsetof(Vertex, colour));
  g_GL.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, u));
  g_GL.glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_batch.size()));
  ++g_DeviceState.batches;
  // A strip of n vertices holds n - 2 triangles, and the joining ones without area are counted
  // too: 10 vertices give 8.
  g_DeviceState.triangles += int(m_batch.size()) - 2;
  m_batch.clear();
}

// Saves the device state, sets it up for text, draws, and puts it back. Returns the palette index
// in force at the end, so a caller can carry a colour into the next line; the wide path returns 0
// instead. Null text changes nothing and returns the index it was given.
int PFont::DrawText(const char* text, float height, const PVec3& position, const PMatrix* matrix,
                    const PFontColor& colours, int fixedDigits, float scale, int usePalette,
                    int paletteIndex) {
  if (text == nullptr) {
    return paletteIndex;
  }
  tagDEVICESTATE saved;
  GetDeviceState(&saved);
  tagDEVICESTATE work = saved;
  work.blendMode = 1;
  work.alphaTestEnable = 0;
  work.texturing = 1;
  SetDeviceState(&work);
  const int culling = g_DeviceState.faceCulling;
  SetFaceCulling(1);
  SetLightingEnabled(0);
  const DeviceMatrices matrices = g_DeviceMatrices;
  PMatrix identity;
  MatrixIdentity(identity);
  // The quads are built from the position and the turned axes, so a world matrix left in place
  // would move them a second time.
  SetWorldMatrix(identity.m);
  int index = paletteIndex;
  if (WidePath()) {
    DrawWide(text, height, position, matrix, colours, fixedDigits, scale);
  } else {
    index = DrawBitmap(text, height, position, matrix, colours, fixedDigits, scale, usePalette,
                       paletteIndex);
  }
  // The queued quads have to be drawn before the state below is put back, or they would be drawn
  // with the caller's settings.
  Flush();
  m_batchTexture = nullptr;
  SetTextureWrapS(GL_REPEAT);
  SetTextureWrapT(GL_REPEAT);
  RestoreLighting();
  SetWorldMatrixDirect(matrices.world.m);
  ApplyFaceCulling(culling);
  g_DeviceState.faceCulling = culling;
  SetDeviceState(&saved);
  return index;
}

// Splits a matrix into unit axes and two sizes: f scales table widths along right, and letter
// scales line heights along up and down. Without a matrix the axes are plain x and y, both sizes
// stay 1, and height and f are not used.
PFont::PenAxes PFont::MakeAxes(const PMatrix* matrix, float height, float f) const {
  PenAxes a{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1.0f, 1.0f};
  if (matrix != nullptr) {
    a.right = TurnedAxis(*matrix, 0);
    a.up = TurnedAxis(*matrix, 1);
    a.down = PVec3{-a.up.x, -a.up.y, -a.up.z};
    a.f = f;
    a.letter = height;
  }
  return a;
}

void PFont::PutBitmapGlyph(PVec3& pen, const PenAxes& a, int code, int next, int fixedDigits,
                           const PFontColor& colours, float widen, bool blank) {
  const PFontGlyph& g = m_glyphs[code & 0xff];
  // A character without a glyph draws nothing and moves the pen by 24 units.
  if (g.width == 0.0f) {
    pen = Add(pen, a.right, 24.0f * a.f);
    return;
  }
  BindPage(GetPage(g.page));
  PVec3 corner = Add(pen, a.right, g.xOffset * a.letter);
  // The table counts y offsets downward from the line's top, so the sign is turned for the up
  // axis.
  corner = Add(corner, a.up, -g.yOffset * a.letter);
  // A blank glyph queues a quad of the usual size with one texture coordinate at all four corners.
  // The pen then moves as usual, so the outline pass and the fill pass stay aligned.
  if (blank) {
    AddQuad(corner, a.right, a.down, g.width * a.f, g.height * a.letter, 0, 0, 0, 0, colours);
  } else {
    // Widening enlarges the piece taken from the texture on each side but not the quad itself.
    AddQuad(corner, a.right, a.down, g.width * a.f, g.height * a.letter, g.left - widen,
            g.top - widen, g.right + widen, g.bottom + widen, colours);
  }
  pen = Add(pen, a.right, GlyphAdvance(code & 0xff, next & 0xff, fixedDigits) * a.f);
}

int PFont::DrawBitmap(const char* text, float height, const PVec3& position, const PMatrix* matrix,
                      const PFontColor& colours, int fixedDigits, float scale, int usePalette,
                      int paletteIndex) {
  PFontColor colour = colours;
  if (usePalette != 0) {
    SelectPaletteColour(colour, colours, paletteIndex);
  }
  const PenAxes a = MakeAxes(matrix, height, height * scale / kUnitsPerLine);
  // The position marks the middle of the line's height while glyphs hang from its top, so the pen
  // starts half a letter higher.
  PVec3 pen = Add(position, a.up, a.letter * 0.5f);
  int index = paletteIndex;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  for (; *p != 0; ++p) {
    if (*p == '|') {
      if (p[1] == 0) {
        break;
      }
      // The code is skipped even when the palette is off, so its digit does not show up in the
      // text.
      ++p;
      if (usePalette != 0) {
        // "|3" gives 3. A character that yields no palette entry leaves the colour as it is,
        // though the index is still returned.
        index = int(*p) - '0';
        SelectPaletteColour(colour, colours, index);
      }
      continue;
    }
    PutBitmapGlyph(pen, a, *p, p[1], fixedDigits, colour, 0.0025f, false);
  }
  return index;
}

// Draws with TrueType glyphs and falls back to a bitmap glyph per character. Palette codes are
// skipped without changing the colour. The conversion buffer is static, so two calls must not
// overlap.
int PFont::DrawWide(const char* text, float height, const PVec3& position, const PMatrix* matrix,
                    const PFontColor& colours, int fixedDigits, float scale) {
  static std::uint16_t wide[kWideChars + 1];
  const int count = ToWide(text, wide, kWideChars);
  if (m_trueType != nullptr) {
    SelectFont(m_trueType);
    PrepareGlyphs(wide, count, 0);
    // The prepared glyphs go into the font texture before the quads that use it are drawn.
    UpdateFontTexture(m_trueType);
  }
  const PenAxes a = MakeAxes(matrix, height, Factor(height, scale));
  // A font with an outline is drawn twice from the same starting point, the outline first and the
  // fill over it.
  const int passes = m_outlineType != 0 && m_trueType != nullptr ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const bool outline = passes == 2 && pass == 0;
    if (outline) {
      tagDEVICESTATE s;
      GetDeviceState(&s);
      // Outline and fill lie at the same depth, so the outline leaves no depth values for the fill
      // to be tested against.
      s.depthWrite = 0;
      SetDeviceState(&s);
    }
    PVec3 pen = Add(position, a.up, a.letter * 0.5f);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t c = wide[i];
      if (c == '|' && i + 1 < count) {
        ++i;
        continue;
      }
      const std::uint32_t next = i + 1 < count ? wide[i + 1] : 0;
      float m[9] = {};
      if (UsesBitmapGlyphInWidePath(c) || m_trueType == nullptr ||
          !GetWideGlyphMetrics(c, m, outline ? 2 : 0)) {
        PutBitmapGlyph(pen, a, int(c & 0xff), int(next & 0xff), fixedDigits, colours, 0.0f,
                       outline);
        continue;
      }
      BindPage(m_trueType->texture);
      PVec3 corner = Add(pen, a.right, m[2] * a.letter);
      corner = Add(corner, a.up, -m[3] * a.letter);
      // Width goes through a.f, which carries the wide path's factor 1.5, and height through
      // a.letter. With a matrix, height 2 and scale 1, a glyph of 0.5 by 0.5 line heights is drawn
      // 1.5 wide and 1 high.
      AddQuad(corner, a.right, a.down, m[0] * kUnitsPerLine * a.f, m[1] * a.letter, m[5], m[6],
              m[7], m[8], colours);
      float advance = m[4] * kUnitsPerLine;
      if (next != 0 && next != '\n' && next != '|') {
        advance += GetWideKerning(next, c) * kUnitsPerLine;
      }
      pen = Add(pen, a.right, advance * a.f);
    }
    // Drawn within the pass, because the outline's quads need the depth setting that holds until
    // here.
    Flush();
    if (outline) {
      ApplyCachedDepth();
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Flow text

namespace {

// The start of the character that holds byte at (UTF-8), not before from.
size_t CharStart(const std::string& text, size_t at, size_t from) {
  // Continuation bytes have the form 10xxxxxx. If a two-byte character fills bytes 4 and 5, asking
  // for 5 gives 4.
  while (at > from && (std::uint8_t(text[at]) & 0xc0) == 0x80) {
    --at;
  }
  return at;
}

// The byte length of the first count characters of text[from, to) (UTF-8).
size_t FirstChars(const std::string& text, size_t from, size_t to, int count) {
  size_t i = from;
  for (int n = 0; i < to; ++i) {
    // Characters are counted at their first bytes, and the loop ends at the one after the last
    // wanted, which keeps the trailing bytes. For "a", a two-byte character and "b", a count of 2
    // gives 3 bytes.
    if ((std::uint8_t(text[i]) & 0xc0) != 0x80 && n++ == count) {
      break;
    }
  }
  return i - from;
}

// Breaks text into lines no wider than limit (see DrawFlowText); at most maxLines.
template <class WidthOf>
std::vector<PFontFlowLine> BreakLines(const std::string& text, float limit, int maxLines, bool wide,
                                      WidthOf widthOf) {
  // Looks at one break place after another and remembers the last that fitted. For "ab cd" with
  // room for "ab" only, the space at 2 fits and the end at 5 does not, so the line is cut at 2,
  // the space is dropped and "cd" starts the next line.
  std::vector<PFontFlowLine> lines;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n && int(lines.size()) < maxLines) {
    size_t previous = std::string::npos;
    size_t end = start;
    size_t next = n;
    for (size_t i = start; i <= n; ++i) {
      const bool atEnd = i == n;
      const char c = atEnd ? 0 : text[i];
      const bool feed = c == '\n';
      // A line can break at the text's end, a line feed or a space, after a hyphen and, in wide
      // text, at the byte sequence e3 80 82.
      const bool candidate =
          atEnd || feed || c == ' ' ||
          (wide && i + 2 < n && std::uint8_t(text[i]) == 0xe3 &&
           std::uint8_t(text[i + 1]) == 0x80 && std::uint8_t(text[i + 2]) == 0x82) ||
          (i > start && text[i - 1] == '-');
      if (!candidate) {
        continue;
      }
      const float width = widthOf(text.substr(start, i - start));
      if (width > limit && i > start) {
        if (previous != std::string::npos) {
          end = previous;
        } else if (wide) {
          // No break candidate: cut where the width first passed the limit.
          size_t cut = start + 1;
          while (cut < i && widthOf(text.substr(start, cut - start)) <= limit) {
            ++cut;
          }
          // Here cut - 1 is the last length that fitted, moved back to the start of a character.
          // The result stays at or beyond start + 1, so the outer loop moves forward.
          end = CharStart(text, cut > start + 1 ? cut - 1 : cut, start + 1);
        } else {
          // In narrow text a single word wider than the limit is kept whole and runs over the
          // edge.
          end = i;
        }
        next = end;
        break;
      }
      if (atEnd || feed) {
        end = i;
        next = i;
        break;
      }
      previous = i;
    }
    size_t length = end - start;
    if (wide) {
      length = FirstChars(text, start, end, PFont::kWideFlowLineChars);
    }
    std::string line = text.substr(start, length);
    // Measured again because the line may have been cut since; DrawFlowText centres by this width.
    const float width = widthOf(line);
    lines.push_back({std::move(line), width});
    start = next;
    // The space or line feed that ended the line is dropped.
    if (start < n && (text[start] == ' ' || text[start] == '\n')) {
      ++start;
    }
  }
  return lines;
}

}  // namespace

// Breaks the text, and while it has more lines than the box can hold, lowers the height and breaks
// it again. Returns the height that was reached, which the caller must draw with. Null text gives
// no lines and the height unchanged.
float PFont::LayoutFlowText(const char* text, float height, int fixedDigits, float scale,
                            float boxWidth, float boxHeight, std::vector<PFontFlowLine>& lines) {
  lines.clear();
  if (text == nullptr) {
    return height;
  }
  const bool wide = WidePath();
  const std::string source = text;
  float h = height, bw = boxWidth, bh = boxHeight;
  const bool boundaries = GetSettings()->GetEnableTextBoundaries() != 0;
  for (int pass = 0; pass < kMaxFitPasses; ++pass) {
    // Each pass divides bw by the factor it applies to h, so this limit stays the same while the
    // text gets narrower and more of it fits on a line.
    const float limit = h * (640.0f / kUnitsPerLine) * (bw * 2.5f);
    const float capacity = bh * 2.5f * 480.0f / kUnitsPerLine;
    auto widthOf = [&](const std::string& s) {
      // Captures h by reference, so each pass measures at its own height.
      return GetTextWidth(s.c_str(), h, fixedDigits, scale);
    };
    lines = BreakLines(source, limit, wide ? kWideFlowLines : kBitmapFlowLines, wide, widthOf);
    // A box without room never fits: shrinking would not end.
    if (!boundaries || float(lines.size()) <= capacity || !(capacity > 0.0f)) {
      break;
    }
    if (wide) {
      float k = capacity / float(lines.size());
      // Goes 60 percent of the way to the height that would fit. With room for 3 lines and 4
      // needed, k is 0.75, then 0.75 + 0.25 * 0.4 = 0.85, and the room grows to about 3.53 lines.
      k = k + (1.0f - k) * 0.4f;
      h *= k;
      bw /= k;
      bh /= k;
    } else {
      // Narrow text shrinks by 1 percent per pass; from 4 lines to room for 3 this takes 29 passes
      // if the line count stays the same.
      h *= 0.99f;
      bw /= 0.99f;
      bh /= 0.99f;
    }
  }
  return h;
}

// Lays the text out, then draws the lines downward one letter height apart. Returns the number of
// lines, which is also kept in m_lastFlowLines, or 0 for null text.
int PFont::DrawFlowText(const char* text, float height, const PVec3& position,
                        const PMatrix* matrix, const PFontColor& colours, int fixedDigits,
                        float scale, int usePalette, float boxWidth, float boxHeight,
                        int centreVertically, int centreHorizontally) {
  if (text == nullptr) {
    return 0;
  }
  // The list is shared by all fonts and reused, so one call must end before the next begins.
  static std::vector<PFontFlowLine> lines;
  const float h = LayoutFlowText(text, height, fixedDigits, scale, boxWidth, boxHeight, lines);
  m_lastFlowLines = int(lines.size());
  const PenAxes a = MakeAxes(matrix, h, 1.0f);
  PVec3 pen = position;
  if (centreVertically != 0) {
    // DrawText centres each line on its position, so the first must lie half a letter inside the
    // block's top. For 3 lines it moves up by 1.5 - 0.5 = 1 letter, which puts the second on the
    // given position.
    pen = Add(pen, a.up, a.letter * (float(lines.size()) / 2.0f - 0.5f));
  }
  int index = 0;
  for (const PFontFlowLine& line : lines) {
    PVec3 start = pen;
    if (centreHorizontally != 0) {
      start = Add(start, a.right, -line.width * 0.5f);
    }
    // The index goes from line to line, so a colour chosen in one line goes on after the break.
    index = DrawText(line.text.c_str(), h, start, matrix, colours, fixedDigits, scale, usePalette,
                     index);
    pen = Add(pen, a.down, a.letter);
  }
  return int(lines.size());
}
