/*
 * Paints square pictures pixel by pixel from coordinates, thresholds and hashed grain, then packs
 * a picture into a DDS file in memory. The painters start from an opaque white image and write
 * through one clamping setter; cut-out pictures lower alpha afterwards. Packing is a separate step
 * that takes a finished image: it halves it repeatedly to 1 x 1, writes the header, and appends
 * the compressed levels, largest first. Nothing is kept between calls, so the order in which
 * pictures are made does not matter.
 */
#include "tools/levelgen/CityTextures.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace citygen {

namespace {

// A deterministic hash of a pixel and a seed, 0 to 255.
int Noise(int x, int y, uint32_t seed) {
  // The arithmetic is unsigned so that overflow wraps in a defined way; signed products this large
  // would be undefined behaviour.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return int((h ^ (h >> 16)) & 0xFF);
}

SImage Blank() {
  SImage image;
  image.width = kTextureSize;
  image.height = kTextureSize;
  image.rgba.assign(size_t(kTextureSize) * kTextureSize * 4, 255);
  return image;
}

// Clamps each channel, so painters may add grain without checking ranges: 250 + 10 is stored as
// 255. It also resets alpha to 255, so transparency has to be written after this call.
void Put(SImage& image, int x, int y, int r, int g, int b) {
  uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
  p[0] = uint8_t(std::clamp(r, 0, 255));
  p[1] = uint8_t(std::clamp(g, 0, 255));
  p[2] = uint8_t(std::clamp(b, 0, 255));
  p[3] = 255;
}

// Grey grain around a base level.
void FillGrain(SImage& image, int base, int spread, uint32_t seed) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // For base 70 and spread 18 the grey runs from 52 (noise 0) to 87 (noise 255).
      const int v = base + (Noise(x, y, seed) - 128) * spread / 128;
      Put(image, x, y, v, v, v + 2);
    }
  }
}

// Writes low byte first whatever the host's byte order, as DDS requires. The four bytes must
// already exist.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = uint8_t(value >> (8 * i));
  }
}

// The next level of the mip chain: each pixel the mean of its 2 x 2 parents.
SImage HalfSize(const SImage& image) {
  SImage out;
  out.width = std::max(1, image.width / 2);
  out.height = std::max(1, image.height / 2);
  out.rgba.resize(size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp matters once one side has reached 1: halving 2 x 1 reads its single row
            // twice instead of running past the end.
            const int sx = std::min(image.width - 1, 2 * x + dx);
            const int sy = std::min(image.height - 1, 2 * y + dy);
            sum += image.rgba[(size_t(sy) * image.width + sx) * 4 + c];
          }
        }
        // Adding 2 rounds to nearest. Alpha is averaged too: two opaque and two clear parents give
        // (510 + 2) / 4 = 128, which squish still treats as opaque in DXT1, while one opaque
        // parent gives 64 and turns clear.
        out.rgba[(size_t(y) * out.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
      }
    }
  }
  return out;
}

// DXT blocks of one level, row by row; pixels outside a level smaller than a block are masked
// out. Block by block on this thread, so the bytes never depend on scheduling.
void CompressLevel(const SImage& level, uint8_t* out, int flags) {
  // The output pointer advances by this size, so it must match the format in flags: DXT1 blocks
  // take 8 bytes, DXT3 and DXT5 blocks 16.
  const int blockBytes = (flags & squish::kDxt1) != 0 ? 8 : 16;
  for (int by = 0; by < level.height; by += 4) {
    for (int bx = 0; bx < level.width; bx += 4) {
      uint8_t pixels[16 * 4] = {};
      int mask = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          if (bx + x < level.width && by + y < level.height) {
            std::memcpy(&pixels[(y * 4 + x) * 4],
                        &level.rgba[(size_t(by + y) * level.width + bx + x) * 4], 4);
            // Bit y * 4 + x marks a real pixel. A 2 x 2 level sets bits 0, 1, 4 and 5 (mask 51)
            // and still fills a whole block.
            mask |= 1 << (y * 4 + x);
          }
        }
      }
      squish::CompressMasked(pixels, mask, out, flags);
      out += blockBytes;
    }
  }
}

}  // namespace

SImage MakeAsphalt() {
  SImage image = Blank();
  FillGrain(image, 70, 18, 11);
  return image;
}

SImage MakeStreetLines() {
  // Starting from the asphalt picture keeps the grain identical outside the painted lines.
  SImage image = MakeAsphalt();
  const int centre = image.width / 2;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool edge = x < 3 || x >= image.width - 3;
      // At 128 pixels the dash covers columns 63 to 65, 18 rows on and 14 off. The period of 32
      // divides the height, so the dashes continue evenly when the tile repeats along v.
      const bool dash = std::abs(x - centre) <= 1 && (y % 32) < 18;
      if (edge || dash) {
        const int v = 225 + (Noise(x, y, 12) - 128) / 16;
        Put(image, x, y, v, v, v - 10);
      }
    }
  }
  return image;
}

SImage MakeGrass() {
  SImage image = Blank();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int n = Noise(x, y, 21) - 128;
      // Dividing the coordinates by 4 gives each 4 x 4 patch one value, laying broader blotches
      // under the per-pixel grain.
      const int m = Noise(x / 4, y / 4, 22) - 128;
      Put(image, x, y, 60 + n / 10 + m / 12, 120 + n / 5 + m / 8, 45 + n / 12);
    }
  }
  return image;
}

SImage MakeSky() {
  SImage image = Blank();
  for (int y = 0; y < image.height; ++y) {
    // Dividing by height - 1 makes the last row reach exactly 255, so the colour runs from (60,
    // 110, 200) to (200, 220, 245).
    const int t = y * 255 / (image.height - 1);
    for (int x = 0; x < image.width; ++x) {
      Put(image, x, y, 60 + t * 140 / 255, 110 + t * 110 / 255, 200 + t * 45 / 255);
    }
  }
  return image;
}

SImage MakeFacade(const unsigned char wall[3]) {
  SImage image = Blank();
  const int half = image.width / 2;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Window of one half-tile: inset frames around a dark, glassy pane.
      const int lx = x % half;
      const int ly = y % half;
      const bool frame = lx >= 12 && lx < 52 && ly >= 14 && ly < 54;
      const bool pane = lx >= 15 && lx < 49 && ly >= 17 && ly < 51;
      const int n = (Noise(x, y, 31) - 128) / 12;
      // The pane lies inside the frame's rectangle, so it is tested first; what remains of the
      // frame is a border 3 pixels wide.
      if (pane) {
        // Rises from 0 at the pane's lower left to 11 at its upper right, a faint diagonal sheen.
        const int glint = (lx - 15 + 51 - ly) / 6;
        Put(image, x, y, 40 + glint, 60 + glint, 90 + glint);
      } else if (frame) {
        Put(image, x, y, 220 + n, 220 + n, 215 + n);
      } else {
        Put(image, x, y, wall[0] + n, wall[1] + n, wall[2] + n);
      }
    }
  }
  return image;
}

SImage MakeSmokePuff() {
  SImage image = Blank();
  const float centre = float(image.width - 1) * 0.5f;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const float dx = (float(x) - centre) / centre;
      const float dy = (float(y) - centre) / centre;
      // Distance from the centre, scaled so that 1 is the middle of an edge; corners reach about
      // 1.41.
      const float r = std::sqrt(dx * dx + dy * dy);
      const int n = (Noise(x, y, 77) - 128) / 8;
      const int shade = 200 - int(60.0f * r) + n;
      Put(image, x, y, shade, shade, shade);
      // Alpha is all or nothing, which DXT1 can hold. Colour is painted outside the disc as well,
      // because the mip chain averages it into the rim.
      image.rgba[(size_t(y) * image.width + x) * 4 + 3] = r < 0.9f ? 255 : 0;
    }
  }
  return image;
}

SImage MakeDebrisChunks() {
  SImage image = Blank();
  // Four chunks, one per quarter, each a rough diamond of its own shade.
  const int half = image.width / 2;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int cx = (x / half) * half + half / 2;
      const int cy = (y / half) * half + half / 2;
      const int n = (Noise(x, y, 53) - 128) / 6;
      // The noise moves the limit between 23 and 33 pixels around 28, which makes the diamond's
      // outline ragged.
      const int reach = half / 2 - 4 + n / 4;
      const bool inside = std::abs(x - cx) + std::abs(y - cy) < reach;
      // The quarters get base shades 70, 82, 94 and 106, in row order.
      const int shade = 70 + 12 * ((x / half) + 2 * (y / half)) + n;
      Put(image, x, y, shade + 10, shade, shade - 8);
      image.rgba[(size_t(y) * image.width + x) * 4 + 3] = inside ? 255 : 0;
    }
  }
  return image;
}

SImage MakeRoof() {
  SImage image = Blank();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // One offset for all three channels varies the brightness and keeps the warm tint.
      const int n = (Noise(x, y, 41) - 128) / 5;
      Put(image, x, y, 105 + n, 98 + n, 92 + n);
    }
  }
  return image;
}

std::vector<uint8_t> MakeDXT1File(const SImage& image) {
  // A 128 x 128 picture yields 8 levels, 128 down to 1.
  std::vector<SImage> levels{image};
  while (levels.back().width > 1 || levels.back().height > 1) {
    levels.push_back(HalfSize(levels.back()));
  }
  const int flags = squish::kDxt1 | squish::kColourRangeFit;
  // The 4-byte magic and the 124-byte header. Offsets below count from the start of the file, and
  // fields not written stay 0.
  std::vector<uint8_t> bytes(128, 0);
  std::memcpy(bytes.data(), "DDS ", 4);
  PutU32(bytes, 4, 124);
  // Caps, height, width, pixel format, mip count, linear size.
  PutU32(bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
  PutU32(bytes, 12, uint32_t(image.height));
  PutU32(bytes, 16, uint32_t(image.width));
  PutU32(bytes, 20, uint32_t(squish::GetStorageRequirements(image.width, image.height, flags)));
  PutU32(bytes, 28, uint32_t(levels.size()));
  PutU32(bytes, 76, 32);
  PutU32(bytes, 80, 0x4);  // four-character code
  std::memcpy(&bytes[84], "DXT1", 4);
  // Texture, complex, mip-mapped.
  PutU32(bytes, 108, 0x1000 | 0x8 | 0x400000);
  for (const SImage& level : levels) {
    const size_t offset = bytes.size();
    // Grow first, then take the address, since resizing may move the buffer. Levels of 4 x 4 and
    // smaller each take one 8-byte block.
    bytes.resize(offset + size_t(squish::GetStorageRequirements(level.width, level.height, flags)));
    CompressLevel(level, &bytes[offset], flags);
  }
  return bytes;
}

}  // namespace citygen
