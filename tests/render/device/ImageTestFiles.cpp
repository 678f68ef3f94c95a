/*
 * Builds DDS, TGA and PNG files in memory for the image tests. DDS and TGA heads are written byte
 * by byte at fixed offsets, DXT blocks come from libsquish, and PNG data from libpng through a
 * callback that appends to a vector. MakeDXTFile chains the DDS helpers: it paints each level,
 * compresses it, joins the blocks and puts a head in front. Sizes are mostly taken as given, so a
 * test can ask for a file whose data does not fit its header.
 */
#include "render/device/ImageTestFiles.h"

#include <png.h>
#include <squish.h>

#include <algorithm>
#include <cstring>

namespace imagetest {
namespace {
// Writes low byte first whatever the host's order: 124 becomes 7C 00 00 00. The buffer must
// already reach at + 4, since nothing is grown here.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = uint8_t(v >> (8 * i));
  }
}

// libpng calls this for each piece of output; the io pointer is the vector that MakePNG hands to
// png_set_write_fn.
void AppendToBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
}  // namespace

// The first character lands in the low byte, so "DXT1" gives 0x31545844 and PutU32 writes the
// letters back in reading order. The text needs at least four characters.
uint32_t FourCC(const char* t) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}

Bytes MakeDDS(const DDSHead& h, const Bytes& data) {
  // Offsets below count from the start of the file, magic included. Fields that are not set stay
  // zero.
  Bytes b(128 + data.size(), 0);
  std::memcpy(b.data(), "DDS ", 4);
  PutU32(b, 4, 124);
  PutU32(b, 12, uint32_t(h.height));
  PutU32(b, 16, uint32_t(h.width));
  PutU32(b, 28, uint32_t(h.mipCount));
  PutU32(b, 76, 32);
  PutU32(b, 80, h.pixelFlags);
  PutU32(b, 84, h.fourCC);
  PutU32(b, 88, h.bitCount);
  PutU32(b, 92, h.redMask);
  PutU32(b, 112, h.cubeMap ? 0xFE00 : 0);
  std::copy(data.begin(), data.end(), b.begin() + 128);
  return b;
}

Bytes BlockColourImage(int width, int height) {
  // 565-exact colours: channel values whose top bits expand back to themselves.
  static const uint8_t kColours[][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 0},    {0, 0, 255, 136},   {255, 255, 255, 255},
      {0, 0, 0, 255},   {255, 0, 255, 17}, {0, 255, 255, 255}, {255, 255, 0, 68},
  };
  Bytes rgba(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division gives all 16 pixels of a block one index. Pixel (5, 9) is in block column
      // 1, row 2: 2 * 3 + 1 = 7, the last colour. The index moves by 1 across and 3 down, so
      // adjoining blocks differ.
      const uint8_t* c = kColours[((y / 4) * 3 + (x / 4)) % 8];
      std::memcpy(&rgba[(size_t(y) * width + x) * 4], c, 4);
    }
  }
  return rgba;
}

// Works on its own copy, so the caller's image stays as it was. Of the alphas in BlockColourImage,
// 0, 17 and 68 turn into transparent black, while 136 and 255 become opaque.
Bytes DXT1Decoded(Bytes rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] < 128) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = 0;
    } else {
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

Bytes Compress(const Bytes& rgba, int width, int height, int flags) {
  // The size is counted in whole 4 x 4 blocks, so even a 1 x 1 level takes a full one: 8 bytes in
  // DXT1, 16 in DXT3 and DXT5.
  Bytes blocks(size_t(squish::GetStorageRequirements(width, height, flags)));
  squish::CompressImage(rgba.data(), width, height, blocks.data(), flags | squish::kColourRangeFit);
  return blocks;
}

Bytes MakeDXTFile(const char* fourCC, int width, int height, int levels,
                  std::vector<Bytes>* images) {
  // Only the fourth character is looked at, and anything but '1' or '3' is compressed as DXT5.
  const int flags = fourCC[3] == '1'   ? squish::kDxt1
                    : fourCC[3] == '3' ? squish::kDxt3
                                       : squish::kDxt5;
  Bytes data;
  for (int i = 0; i < levels; ++i) {
    // Each side halves on its own and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
    const int w = width >> i > 0 ? width >> i : 1;
    const int h = height >> i > 0 ? height >> i : 1;
    // Levels are painted afresh, not scaled down from the one above, because averaging would mix
    // colours within a block and lose the exact round trip.
    Bytes image = BlockColourImage(w, h);
    Bytes blocks = Compress(image, w, h, flags);
    data.insert(data.end(), blocks.begin(), blocks.end());
    if (images) {
      images->push_back(image);
    }
  }
  DDSHead head;
  head.width = width;
  head.height = height;
  head.mipCount = levels;
  head.pixelFlags = kFourCCFlag;
  head.fourCC = FourCC(fourCC);
  return MakeDDS(head, data);
}

Bytes MakeTGA(int width, int height, int bits, const Bytes& data, int idLength) {
  Bytes b(18, 0);
  b[0] = uint8_t(idLength);
  b[2] = 2;
  // Sizes take two bytes, low first: a width of 300 is stored as 44, 1.
  b[12] = uint8_t(width);
  b[13] = uint8_t(width >> 8);
  b[14] = uint8_t(height);
  b[15] = uint8_t(height >> 8);
  b[16] = uint8_t(bits);
  for (int i = 0; i < idLength; ++i) {
    b.push_back(uint8_t('A' + i % 26));
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes MakePNG(int width, int height, int colourType, int bitDepth, const Bytes& rows,
              const Bytes& palette, const Bytes& trns, bool interlace) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (size_t i = 0; i + 2 < palette.size(); i += 3) {
    colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
  }
  if (!colours.empty()) {
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
  }
  if (!trns.empty()) {
    png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  }
  // This call writes the chunks that precede the pixels, so palette and transparency have to be
  // set before it.
  png_write_info(png, info);
  // The row length comes from the data, not from the colour type: 6 bytes over 2 rows give 3 each.
  // Height must not be 0, and the rows must be of equal length.
  const size_t rowBytes = rows.size() / size_t(height);
  std::vector<png_bytep> pointers;
  for (int i = 0; i < height; ++i) {
    pointers.push_back(const_cast<uint8_t*>(rows.data()) + i * rowBytes);
  }
  // libpng makes the Adam7 passes itself here, so interlaced files take the same full rows as
  // plain ones.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  // The multiplier is odd, so exactly one seed leads to a state of 0, from which the shifts below
  // would produce nothing but zeros. Seed 0 starts at 1.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = uint8_t(x);
  }
  return b;
}

}  // namespace imagetest
