/*
 * Turns text into textured quads in the current font's vertex memory and draws them with one
 * indexed call. DrawText walks the text with the bitmap glyph table or, when the font has a glyph
 * kit, with that kit; the walks append quads and FlushFont draws and empties them. Measuring and
 * wrapping walk the same control codes without making quads. The current font, the shadow and
 * outline colours and the rotation live in g_FontManager, so they must be set before the draw.
 */
#include "render/text/TextDraw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/PRenderMath.h"
#include "core/PSystem.h"
#include "platform/glyphs/GlyphFont.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/VertexBuffer.h"
#include "render/text/FontManager.h"
#include "render/text/FontManagerState.h"

namespace {

constexpr int kTextUnits = 4096;
constexpr int kSpace = 32;

// One corner as it lies in the font's vertex memory: 12 bytes of position, 4 of colour and 8 of
// texture coordinates. PutQuad steps through the raw memory with this stride, so the size must
// stay 24.
struct FontVertex {
  float x, y, z;
  uint32_t rgba;
  float u, v;
};
static_assert(sizeof(FontVertex) == 24);

// Callers give y downwards while the quads are built with y upwards; the walks subtract from this
// height to convert.
float RenderHeight() { return float(g_RenderApp.windowHeight); }

// Shows for the first half of each half second of ticks: at 60 ticks per second, ticks 0 to 14 of
// every 30 are visible. Below a rate of 4 the quarter would be 0 and nothing would ever show
// (below 2 the modulus would be 0 as well), so the text then stays on.
bool BlinkVisible() {
  const ApplicationClock* clock = g_RenderApp.clock;
  if (clock == nullptr || clock->tickRate < 4) {
    return true;
  }
  const int r = clock->tickRate;
  return (clock->ticks % (r / 2)) < r / 4;
}

// Replaces the three low bytes, red lowest, and keeps the alpha byte. The masks matter because a
// signed char above 127 arrives widened with its high bits set.
uint32_t WithRGB(uint32_t colour, unsigned r, unsigned g, unsigned b) {
  return (colour & 0xFF000000u) | (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// Writes one quad (corners in order: top left, top right, bottom right, bottom left).
void PutQuad(tagFONTINFO* font, const float xy[4][2], const float uv[4][2], float z,
             uint32_t colour) {
  // Without vertex memory the pending count does not move, so a walk simply runs to the end of its
  // text.
  if (font->vertexBuffer == nullptr || font->vertexBuffer->vertexData == nullptr) {
    return;
  }
  // Four vertices per quad make pending * 4 the first free one. There is no bounds test here:
  // callers check pending against kFontMaxQuads first.
  auto* v = reinterpret_cast<FontVertex*>(font->vertexBuffer->vertexData) + font->pending * 4;
  const FontManagerState& m = g_FontManager;
  for (int i = 0; i < 4; ++i) {
    PVec3 p{xy[i][0], xy[i][1], z};
    // Moves the corner so that the pivot is the origin, turns it and moves it back. The corner
    // already has y upwards, so the pivot must be stored that way too.
    if (m.rotating) {
      p.x -= m.pivot[0];
      p.y -= m.pivot[1];
      p.z -= m.pivot[2];
      Vec3TransformVectorInPlace(p, m.rotation);
      p.x += m.pivot[0];
      p.y += m.pivot[1];
      p.z += m.pivot[2];
    }
    v[i] = FontVertex{p.x, p.y, p.z, colour, uv[i][0], uv[i][1]};
  }
  ++font->pending;
}

// Counts the three codes after a colour code, stopping at the end of the text.
template <class Unit>
int ColourCodes(const Unit* p, unsigned rgb[3]) {
  // p stands on the colour code itself. A text that ends early gives fewer than three, so the
  // caller's skip never passes the terminator; a component of 0 cannot be written, since it would
  // end the text.
  int n = 0;
  while (n < 3 && p[n + 1] != 0) {
    rgb[n] = unsigned(p[n + 1]);
    ++n;
  }
  return n;
}

// The drawing state the control codes change while a text is walked.
struct WalkState {
  uint32_t colour;   // the call's
  uint32_t current;  // for the next glyph
  int grow = 0;      // steps of codes 4 and 5
  bool blink = false;

  explicit WalkState(uint32_t c) : colour(c), current(c) {}
  bool Visible() const { return !blink || BlinkVisible(); }
};

// Applies a control code at p (moving p over a colour code's three codes): 0 for a glyph,
// 9 or 10 for a tab or a new line, which the walk applies, -1 for any other code.
template <class Unit>
int ReadControl(const Unit*& p, WalkState& w) {
  switch (unsigned(*p)) {
    case 2:
      w.blink = true;
      return -1;
    case 3:
      w.blink = false;
      return -1;
    case 4:
      ++w.grow;
      return -1;
    case 5:
      --w.grow;
      return -1;
    case 6: {
      unsigned rgb[3] = {0, 0, 0};
      const int n = ColourCodes(p, rgb);
      // Components missing at the end of the text count as 0. The alpha stays that of the call.
      w.current = WithRGB(w.current, rgb[0], rgb[1], rgb[2]);
      // Leaves p on the last component; the walk's own increment then reaches the next unit.
      p += n;
      return -1;
    }
    case 7:
      w.current = w.colour;
      return -1;
    case 9:
    case 10:
      return int(*p);
    case 13:
      return -1;
    default:
      return 0;
  }
}

// Table entries are fractions of the font size, which g turns into pixels: 0 width, 1 height, 2
// and 3 the left and top offsets, 4 the advance, 5 to 8 the texture rectangle. With height 600,
// pen y 100, g 16, top offset 0.25 and glyph height 0.5, the quad runs from y 496 down to 488.
void WalkBitmap(tagFONTINFO* f, float x, float y, float z, uint32_t colour, const char* text) {
  const float g = f->scale * f->size;
  const float h = RenderHeight();
  float penX = x, penY = y;
  WalkState w(colour);
  for (const char* p = text; *p != '\0' && f->pending < kFontMaxQuads; ++p) {
    const int code = ReadControl(p, w);
    if (code == 9) {
      penX += g * 2.0f * f->glyphs[kSpace][0];
    } else if (code == 10) {
      penX = x;
      penY += g;
    }
    if (code != 0) {
      continue;
    }
    // The cast keeps the index within 0 to 255; a plain char may be negative.
    const float* e = f->glyphs[static_cast<unsigned char>(*p)];
    if (w.Visible()) {
      // Each grow step moves the top and bottom edges outwards by g pixels; the width and the
      // advance do not change.
      const float d = float(w.grow);
      const float left = penX + g * e[2], right = left + g * e[0];
      const float top = h - (penY + g * (e[3] - d));
      const float bottom = h - (penY + g * (e[3] + d + e[1]));
      const float xy[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
      const float uv[4][2] = {{e[5], e[6]}, {e[7], e[6]}, {e[7], e[8]}, {e[5], e[8]}};
      PutQuad(f, xy, uv, z, w.current);
    }
    // The pen advances even while a blinking glyph is hidden, so the rest of the line does not
    // jump.
    penX += g * e[4];
  }
}

// px and by are the pen on the baseline, by counted downwards. offsetY rises from the baseline:
// with window height 600, by 120, c 1, offsetY 10 and height 12, top is 490 and bottom 478. The
// inset moves the texture edges on all four sides.
void PutGlyph(tagFONTINFO* f, const Glyph* glyph, float px, float by, float c, float z,
              uint32_t colour) {
  const float i = f->inset;
  const float left = px + c * float(glyph->offsetX), right = left + c * float(glyph->width);
  const float top = (RenderHeight() - by) + c * float(glyph->offsetY);
  const float bottom = top - c * float(glyph->height);
  const float xy[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const float uv[4][2] = {{glyph->s0 - i, glyph->t0 - i},
                          {glyph->s1 + i, glyph->t0 - i},
                          {glyph->s1 + i, glyph->t1 + i},
                          {glyph->s0 - i, glyph->t1 + i}};
  PutQuad(f, xy, uv, z, colour);
}

void WalkTrueType(tagFONTINFO* f, float x, float y, float z, uint32_t colour, const char16_t* text,
                  bool outline) {
  GlyphFont& kit = *f->font;
  const float s = f->scale;
  const Glyph* space = kit.FindGlyph(' ');
  const float spaceAdvance = space != nullptr ? space->advanceX : 0.0f;
  // y names the top of the first line, so the baseline lies one scaled ascender below it.
  float px = x, by = y + s * kit.Ascender();
  bool previousGlyph = false;
  char16_t previous = 0;
  WalkState w(colour);
  for (const char16_t* p = text; *p != 0 && f->pending < kFontMaxQuads; ++p) {
    const int code = ReadControl(p, w);
    if (code == 9) {
      px += s * 2.0f * spaceAdvance;
    } else if (code == 10) {
      px = x;
      by += s * kit.LineHeight();
    }
    const Glyph* glyph = code == 0 ? kit.FindGlyph(*p) : nullptr;
    // A control code or a unit without a glyph ends the kerning pair, so kerning applies only
    // between glyphs that directly follow each other.
    if (glyph == nullptr) {
      previousGlyph = false;
      continue;
    }
    if (previousGlyph) {
      px += s * GlyphFont::Kerning(glyph, previous);
    }
    // Each grow step adds 0.1 to the scale of the glyph and its advance: at scale 1, two steps
    // give 1.2. Kerning keeps the plain scale.
    const float c = s + 0.1f * float(w.grow);
    if (w.Visible()) {
      PutGlyph(f, glyph, px, by, c, z, w.current);
      // The outline is a second quad at the same pen position, so the room is tested again after
      // the first one.
      if (outline && f->pending < kFontMaxQuads) {
        if (const Glyph* o = f->outlineFont->FindGlyph(*p)) {
          PutGlyph(f, o, px, by, c, z, g_FontManager.outlineColour);
        }
      }
    }
    px += c * glyph->advanceX;
    previous = *p;
    previousGlyph = true;
  }
}

// The text as UTF-16, cut to 4095 units.
int ToUnits(const char* text, char16_t* units) {
  // The capacity is passed in bytes and leaves one unit for the terminator. A negative result
  // becomes an empty text and a larger one is clamped, so the write of the terminator stays inside
  // units, which must hold kTextUnits.
  int n = Utf8ToUtf16(text, units, (kTextUnits - 1) * sizeof(char16_t));
  if (n < 0 || n > kTextUnits - 1) {
    n = n < 0 ? 0 : kTextUnits - 1;
  }
  units[n] = 0;
  return n;
}

void VFormatText(char* text, size_t size, const char* format, va_list args) {
  if (format == nullptr) {
    text[0] = '\0';
    return;
  }
  // Longer output is cut to size - 1 characters and still terminated.
  std::vsnprintf(text, size, format, args);
}

}  // namespace

// The flags are stored in the current font, so they stay with it when another font becomes
// current. With no current font the call does nothing.
void SetFontFlags(int flags) {
  if (tagFONTINFO* f = g_FontManager.current) {
    f->flags = flags;
  }
}

void SetShadowColour(uint32_t colour) { g_FontManager.shadowColour = colour; }

void SetOutlineColour(uint32_t colour) { g_FontManager.outlineColour = colour; }

void DrawText(float x, float y, float z, uint32_t colour, const char* text) {
  tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr || text == nullptr) {
    return;
  }
  // The shadow takes its alpha from the text, so both fade together: shadow colour 0xFF202020 with
  // text colour 0x80FFFFFF gives 0x80202020.
  const uint32_t shadow = (g_FontManager.shadowColour & 0x00FFFFFFu) | (colour & 0xFF000000u);
  if (f->font != nullptr) {
    static char16_t units[kTextUnits];
    ToUnits(text, units);
    // The shadow pass comes first because later quads cover earlier ones with the depth test off.
    // It is offset by the font scale, right and down.
    if ((f->flags & kFontShadow) != 0) {
      WalkTrueType(f, x + f->scale, y + f->scale, z, shadow, units, false);
    }
    const bool outline = (f->flags & kFontOutline) != 0 && f->outlineFont != nullptr;
    WalkTrueType(f, x, y, z, colour, units, outline);
  } else {
    if ((f->flags & kFontShadow) != 0) {
      WalkBitmap(f, x + f->scale, y + f->scale, z, shadow, text);
    }
    WalkBitmap(f, x, y, z, colour, text);
  }
  // Flushing within the call uses the quads while this call's settings hold and lets the next text
  // start with an empty buffer.
  FlushFont(f, 1);
}

void DrawTextF(float x, float y, float z, uint32_t colour, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  VFormatText(text, sizeof text, format, args);
  va_end(args);
  DrawText(x, y, z, colour, text);
}

void DrawTextRotated(float x, float y, float z, float pivotX, float pivotY, float pivotZ,
                     float angle, uint32_t colour, const char* text) {
  FontManagerState& m = g_FontManager;
  m.pivot[0] = pivotX;
  // Flipped to y upwards, because PutQuad turns corners that are already flipped.
  m.pivot[1] = RenderHeight() - pivotY;
  m.pivot[2] = pivotZ;
  MatrixRotateZ(m.rotation, angle);
  m.rotating = true;
  DrawText(x, y, z, colour, text);
  // The flag is global and read for each quad, so left set it would turn all later text as well.
  // DrawText has flushed by now, so clearing it cannot affect this text.
  m.rotating = false;
}

void DrawTextRotatedF(float x, float y, float z, float pivotX, float pivotY, float pivotZ,
                      float angle, uint32_t colour, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  VFormatText(text, sizeof text, format, args);
  va_end(args);
  DrawTextRotated(x, y, z, pivotX, pivotY, pivotZ, angle, colour, text);
}

namespace {

// The measure walk over either text: lines of lineHeight, a tab adds tabAdvance, advance(unit)
// gives a glyph's width; control codes take no room.
template <class Unit, class Advance>
void MeasureUnits(const Unit* text, float lineHeight, float tabAdvance, Advance advance,
                  float out[2]) {
  float line = 0.0f, widest = 0.0f;
  // Starts at one line, so a text without a new line has the height of a single line. With glyphs
  // 10 wide, "ab", a new line and "cde" measure 30 wide and two lines high.
  float height = lineHeight;
  for (const Unit* p = text; *p != 0; ++p) {
    // Going through the unsigned type keeps a char above 127 at 128 to 255; direct widening could
    // give a huge table index.
    const auto u = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(*p));
    if ((u >= 2 && u <= 5) || u == 7 || u == 13) {
      continue;
    }
    if (u == 6) {
      unsigned rgb[3];
      p += ColourCodes(p, rgb);
    } else if (u == 9) {
      line += tabAdvance;
    } else if (u == 10) {
      widest = line > widest ? line : widest;
      line = 0.0f;
      height += lineHeight;
    } else {
      line += advance(u);
    }
  }
  // The last line has no new line code to close it, so it is compared here.
  out[0] = line > widest ? line : widest;
  out[1] = height;
}

}  // namespace

void MeasureText(const char* text, float out[2]) {
  out[0] = out[1] = 0.0f;
  const tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr || text == nullptr) {
    return;
  }
  if (f->font == nullptr) {
    // An empty text in a bitmap font measures 0 by 0, not one line high.
    if (text[0] == '\0') {
      return;
    }
    const float g = f->scale * f->size;
    MeasureUnits(
        text, g, g * 2.0f * f->glyphs[kSpace][4], [&](uint32_t c) { return g * f->glyphs[c][4]; },
        out);
    return;
  }
  GlyphFont& kit = *f->font;
  const float s = f->scale;
  static char16_t units[kTextUnits];
  ToUnits(text, units);
  const Glyph* space = kit.FindGlyph(' ');
  const float spaceAdvance = space != nullptr ? space->advanceX : 0.0f;
  MeasureUnits(
      units, s * kit.LineHeight(), 2.0f * s * spaceAdvance,
      [&](uint32_t u) {
        const Glyph* g = kit.FindGlyph(char16_t(u));
        return g != nullptr ? s * g->advanceX : 0.0f;
      },
      out);
}

void MeasureTextInt(const char* text, int out[2]) {
  float size[2];
  MeasureText(text, size);
  // Fractions are dropped, not rounded: a width of 12.9 becomes 12.
  out[0] = int(size[0]);
  out[1] = int(size[1]);
}

namespace {

// The wrap walk over either text: width(unit) gives a glyph's share, breaks(unit) whether it
// is a break candidate; tab adds tabWidth and is one.
template <class Unit, class Width, class Breaks>
void WrapUnits(Unit* text, float maxWidth, float tabWidth, Width width, Breaks breaks) {
  float line = 0.0f;
  // The start of the text doubles as the mark for no candidate, so a break is never placed on the
  // very first unit.
  Unit* candidate = text;
  for (Unit* p = text; *p != 0; ++p) {
    const auto u = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(*p));
    if (u == 10) {
      line = 0.0f;
      // If the next line overflows without a space, this new line is written over itself and the
      // line is walked again, now with no candidate, so the walk still moves on.
      candidate = p;
      continue;
    }
    if ((u >= 2 && u <= 5) || u == 7 || u == 13) {
      continue;
    }
    if (u == 6) {
      unsigned rgb[3];
      p += ColourCodes(p, rgb);
      continue;
    }
    if (u == 9) {
      line += tabWidth;
      candidate = p;
    } else {
      line += width(u);
      if (breaks(u)) {
        candidate = p;
      }
    }
    // With units 10 wide and a limit of 50, "aaa bbb" reaches 50 at the first b; the space becomes
    // a new line and the walk resumes after it. Without a candidate the width is kept, so an
    // overlong word is broken at the next space or tab.
    if (line >= maxWidth) {
      if (candidate != text) {
        *candidate = Unit(10);
        line = 0.0f;
        p = candidate;
      }
      candidate = text;
    }
  }
}

}  // namespace

void WrapText(char* text, float maxWidth) {
  const tagFONTINFO* f = g_FontManager.current;
  if (f == nullptr || text == nullptr) {
    return;
  }
  if (f->font == nullptr) {
    const float g = f->scale * f->size;
    WrapUnits(
        text, maxWidth, g * 2.0f * f->glyphs[kSpace][0],
        [&](uint32_t u) { return g * f->glyphs[u & 0xFF][0]; },
        [](uint32_t u) { return u == ' '; });
    return;
  }
  GlyphFont& kit = *f->font;
  const float s = f->scale;
  static char16_t units[kTextUnits];
  ToUnits(text, units);
  const Glyph* space = kit.FindGlyph(' ');
  WrapUnits(
      units, maxWidth, 2.0f * s * (space != nullptr ? space->advanceX : 0.0f),
      [&](uint32_t u) {
        const Glyph* g = kit.FindGlyph(u);
        return g != nullptr ? s * g->advanceX : 0.0f;
      },
      [](uint32_t u) { return u == ' ' || u == 0x3002; });
  // Taken before writing back, as the limit for the result. A break never lengthens the text: a
  // space is one byte like the new line, and 0x3002 shrinks from three bytes to one.
  const size_t length = std::strlen(text);
  Utf16ToUtf8(units, text, length + 1);
  text[length] = '\0';
}

void FlushFont(tagFONTINFO* font, int screenProjection) {
  if (font == nullptr) {
    return;
  }
  tagDEVICESTATE saved;
  GetDeviceState(&saved);
  tagDEVICESTATE work = saved;
  work.blendMode = 1;
  work.depthTest = 0;
  work.wireframe = 0;
  work.alphaTestEnable = 0;
  work.texturing = 1;
  SetDeviceState(&work);
  // A copy, since the screen projection replaces the current matrices; all three are put back
  // below whether or not it was used.
  const DeviceMatrices matrices = g_DeviceMatrices;
  if (screenProjection != 0) {
    Set2DMatrices(-1.0f, 1.0f);
  }
  SetLightingEnabled(0);
  SetFog(0);
  tagVERTEXBUFFER* vb = font->vertexBuffer;
  // The quads wind clockwise on the screen: they are drawn with face culling off.
  const int culling = g_DeviceState.faceCulling;
  SetFaceCulling(1);
  if (font->pending > 0 && vb != nullptr && vb->indexData != nullptr) {
    UpdateFontTexture(font);
    BindTexture(0, font->texture);
    SetClientArrays(vb->mask, 0);
    SetVertexBufferPointers(vb);
    // With no element buffer bound, OpenGL reads the last argument of glDrawElements as a pointer
    // to client memory, which indexData is.
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Six indices per quad of four vertices. 4096 quads use vertex numbers up to 16383, which fit
    // the 16-bit indices.
    g_GL.glDrawElements(GL_TRIANGLES, font->pending * 6, GL_UNSIGNED_SHORT, vb->indexData);
    ++g_DeviceState.batches;
    g_DeviceState.triangles += font->pending * 2;
  }
  // Emptied even when nothing could be drawn, so old quads do not turn up in a later flush.
  font->pending = 0;
  RestoreFaceCulling(culling);
  SetFog(g_DeviceFog.enabled);
  RestoreLighting();
  SetWorldMatrixDirect(matrices.world.m);
  SetViewMatrix(matrices.view.m);
  SetProjectionMatrix(matrices.projection.m);
  SetDeviceState(&saved);
}
