/*
 * Opens a font through the installed GlyphSystem and turns characters into atlas images on demand.
 * FindGlyph looks in the code map first; on a miss Render loads the glyph, strokes it if an
 * outline mode is set, copies its coverage into the atlas and records it, and then KernAgainstAll
 * pairs it with the glyphs already there. Glyphs are allocated one by one and kept for the font's
 * life, so returned pointers stay good as more are added. The atlas is borrowed and must outlive
 * the font's rendering.
 */
#include "platform/glyphs/GlyphFont.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/glyphs/GlyphSystem.h"

#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_STROKER_H

// Holds the FreeType objects in the order they depend on each other. The stream record is stored
// here because the face reads through it until it is closed, so it must stay at one address.
struct GlyphFont::Impl {
  FT_Memory memory = nullptr;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_StreamRec stream{};
  bool hasKerning = false;

  // Teardown runs against the order of creation: the face needs its library, and the library frees
  // its blocks through the memory record. The null checks let a half-finished Create end here too.
  ~Impl() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_Library(library);
    }
    if (memory != nullptr) {
      GlyphSystem().DoneMemory(memory);
    }
  }
};

GlyphFont::GlyphFont(GlyphAtlas* atlas, float size, int outline, float thickness)
    : m_atlas(atlas), m_size(size), m_outline(outline), m_thickness(thickness) {}

// Defined here, where Impl is complete; unique_ptr could not delete it from the header.
GlyphFont::~GlyphFont() = default;

GlyphFont* GlyphFont::Create(GlyphAtlas* atlas, const char* file, float size, int outline,
                             float thickness) {
  // Written as !(size > 0) so that NaN is refused as well.
  if (atlas == nullptr || file == nullptr || !(size > 0.0f) || size > 1024.0f) {
    return nullptr;
  }
  if (outline < kGlyphOutlineNone || outline > kGlyphOutlineOuter) {
    return nullptr;
  }
  // From here on an early return destroys the font, and Impl's destructor releases whatever had
  // been opened by then.
  std::unique_ptr<GlyphFont> font(new (std::nothrow) GlyphFont(atlas, size, outline, thickness));
  if (font == nullptr) {
    return nullptr;
  }
  font->m_impl.reset(new (std::nothrow) Impl);
  Impl* f = font->m_impl.get();
  if (f == nullptr) {
    return nullptr;
  }
  f->memory = GlyphSystem().NewMemory();
  if (f->memory == nullptr || FT_New_Library(f->memory, &f->library) != 0) {
    return nullptr;
  }
  FT_Add_Default_Modules(f->library);
  if (GlyphSystem().OpenStream(&f->stream, file) != 0) {
    return nullptr;
  }
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &f->stream;
  // The face closes the stream when it goes, and on failure here.
  if (FT_Open_Face(f->library, &args, 0, &f->face) != 0) {
    f->face = nullptr;
    return nullptr;
  }
  // Without a Unicode map the font's first map is used, and character codes are then looked up in
  // that map's own numbering.
  if (FT_Select_Charmap(f->face, FT_ENCODING_UNICODE) != 0 && f->face->num_charmaps > 0) {
    FT_Set_Charmap(f->face, f->face->charmaps[0]);
  }
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16.5 becomes 1056. A width of 0
  // means the same as the height.
  if (FT_Set_Char_Size(f->face, 0, FT_F26Dot6(std::lround(size * 64.0f)), 72, 72) != 0) {
    return nullptr;
  }
  f->hasKerning = FT_HAS_KERNING(f->face);
  const FT_Size_Metrics& m = f->face->size->metrics;
  font->m_ascender = float(m.ascender) / 64.0f;
  font->m_descender = float(m.descender) / 64.0f;
  font->m_height = float(m.height) / 64.0f;
  // A font that gives no line height gets the span of its glyphs; the descender is negative, so 12
  // and -4 make 16.
  if (font->m_height <= 0.0f) {
    font->m_height = font->m_ascender - font->m_descender;
  }
  return font.release();
}

const Glyph* GlyphFont::FindGlyph(uint32_t code) {
  auto it = m_byCode.find(code);
  if (it != m_byCode.end()) {
    return it->second;
  }
  // A failed render is not remembered, so the next call for the same code tries again.
  Glyph* glyph = Render(code);
  if (glyph != nullptr) {
    KernAgainstAll(glyph);
  }
  return glyph;
}

Glyph* GlyphFont::Render(uint32_t code) {
  FT_Face face = m_impl->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // The stroker needs a vector outline, so embedded bitmaps are refused in the outline modes. The
  // plain mode has FreeType render straight into the glyph slot.
  const FT_Int32 flags = m_outline != kGlyphOutlineNone ? FT_LOAD_NO_BITMAP : FT_LOAD_RENDER;
  if (FT_Load_Glyph(face, index, flags) != 0) {
    return nullptr;
  }

  // Stays null in the plain mode, where pixels points into the face's slot; FT_Done_Glyph accepts
  // null, so both modes share the clean-up below.
  FT_Glyph image = nullptr;
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0, left = 0, top = 0;
  if (m_outline == kGlyphOutlineNone) {
    const FT_Bitmap& b = face->glyph->bitmap;
    pixels = b.buffer;
    width = int(b.width);
    height = int(b.rows);
    pitch = b.pitch;
    left = face->glyph->bitmap_left;
    top = face->glyph->bitmap_top;
  } else {
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(m_impl->library, &stroker) != 0) {
      return nullptr;
    }
    FT_Stroker_Set(stroker, FT_Fixed(std::lround(m_thickness * 64.0f)), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Error error = FT_Get_Glyph(face->glyph, &image);
    if (error == 0) {
      if (m_outline == kGlyphOutlineLine) {
        // The last argument makes FreeType destroy the source glyph and put the result in image,
        // so there is one glyph to free whichever step fails.
        error = FT_Glyph_Stroke(&image, stroker, 1);
      } else {
        error = FT_Glyph_StrokeBorder(&image, stroker, m_outline == kGlyphOutlineInner ? 1 : 0, 1);
      }
    }
    FT_Stroker_Done(stroker);
    if (error == 0) {
      error = FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, 1);
    }
    if (error != 0) {
      FT_Done_Glyph(image);
      return nullptr;
    }
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
    pixels = bitmapGlyph->bitmap.buffer;
    width = int(bitmapGlyph->bitmap.width);
    height = int(bitmapGlyph->bitmap.rows);
    pitch = bitmapGlyph->bitmap.pitch;
    left = bitmapGlyph->left;
    top = bitmapGlyph->top;
  }

  // Free pixels right of and below each image keep neighbours from bleeding in.
  int x = 0, y = 0;
  // An empty image, such as a space's, still asks for the padding, at least 1 by 1 pixel, because
  // GetRegion refuses a zero side. SetRegion then has nothing to copy.
  if (!m_atlas->GetRegion(width + m_padding, height + m_padding, &x, &y)) {
    FT_Done_Glyph(image);
    return nullptr;
  }
  const int depth = m_atlas->Depth();
  std::vector<uint8_t> rows(size_t(width) * size_t(height) * size_t(depth));
  for (int j = 0; j < height; ++j) {
    // The pitch is signed and can be wider than the image, so rows are stepped by it and packed
    // tightly for the atlas.
    const uint8_t* in = pixels + std::ptrdiff_t(j) * pitch;
    uint8_t* out = rows.data() + size_t(j) * size_t(width) * size_t(depth);
    for (int i = 0; i < width; ++i) {
      for (int c = 0; c < depth; ++c) {
        // Four-byte pixels are white with the coverage as alpha, while other depths repeat the
        // coverage: 128 becomes 255, 255, 255, 128 or 128, 128, 128.
        out[i * depth + c] = (depth == 4 && c < 3) ? 255 : in[i];
      }
    }
  }
  m_atlas->SetRegion(x, y, width, height, rows.data(), width * depth);
  // For outline modes pixels belongs to image, so it can be freed only after the copy.
  FT_Done_Glyph(image);

  auto glyph = std::make_unique<Glyph>();
  glyph->code = code;
  glyph->missing = index == 0;
  glyph->width = width;
  glyph->height = height;
  glyph->offsetX = left;
  glyph->offsetY = top;
  // The advance comes from the slot, so stroking does not widen the spacing.
  glyph->advanceX = float(face->glyph->advance.x) / 64.0f;
  glyph->advanceY = float(face->glyph->advance.y) / 64.0f;
  const float w = float(m_atlas->Width()), h = float(m_atlas->Height());
  glyph->s0 = float(x) / w;
  glyph->t0 = float(y) / h;
  // The corners leave the padding out: a 20 pixel image at x 1 in a 512 wide atlas runs from 1/512
  // to 21/512.
  glyph->s1 = float(x + width) / w;
  glyph->t1 = float(y + height) / h;
  Glyph* out = glyph.get();
  m_glyphs.push_back(std::move(glyph));
  m_byCode.emplace(code, out);
  return out;
}

// Pairs without kerning are not stored, so a search that finds nothing means 0.
float GlyphFont::Kerning(const Glyph* glyph, uint32_t previous) {
  if (glyph == nullptr) {
    return 0.0f;
  }
  for (const GlyphKerning& k : glyph->kerning) {
    if (k.previous == previous) {
      return k.value;
    }
  }
  return 0.0f;
}

namespace {

float PairKerning(FT_Face face, uint32_t previous, uint32_t code) {
  // Starts at zero, so a failed lookup counts as no kerning. The unfitted mode keeps fractions of
  // a pixel: -96 gives -1.5.
  FT_Vector kern{};
  FT_Get_Kerning(face, FT_Get_Char_Index(face, previous), FT_Get_Char_Index(face, code),
                 FT_KERNING_UNFITTED, &kern);
  return float(kern.x) / 64.0f;
}

// Keeps one entry per previous character. An existing entry is overwritten even with 0, but a new
// zero is not added.
void SetKerning(Glyph* glyph, uint32_t previous, float value) {
  for (GlyphKerning& k : glyph->kerning) {
    if (k.previous == previous) {
      k.value = value;
      return;
    }
  }
  if (value != 0.0f) {
    glyph->kerning.push_back({previous, value});
  }
}

}  // namespace

void GlyphFont::KernAgainstAll(Glyph* glyph) {
  if (!m_impl->hasKerning) {
    return;
  }
  FT_Face face = m_impl->face;
  // Render has already put the glyph in m_glyphs, so the first call also covers the glyph
  // following itself. The second handles the reverse order, since the older glyph may come after
  // the new one.
  for (const auto& other : m_glyphs) {
    SetKerning(glyph, other->code, PairKerning(face, other->code, glyph->code));
    if (other.get() != glyph) {
      SetKerning(other.get(), glyph->code, PairKerning(face, glyph->code, other->code));
    }
  }
}

void GlyphFont::GenerateKerning() {
  for (const auto& glyph : m_glyphs) {
    glyph->kerning.clear();
  }
  // Each pair of different glyphs is met twice here; SetKerning overwrites, so no duplicates
  // arise.
  for (const auto& glyph : m_glyphs) {
    KernAgainstAll(glyph.get());
  }
}
