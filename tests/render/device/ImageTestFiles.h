#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Image files built in the tests: DDS heads and levels (DXT blocks from libsquish), TGA files
// and PNG files of every colour type, so no binary fixture is checked in.
namespace imagetest {

using Bytes = std::vector<uint8_t>;

// DDS pixel-format flags and FourCC codes.
constexpr uint32_t kFourCCFlag = 0x4;
constexpr uint32_t kRGB = 0x40;
constexpr uint32_t kRGBA = 0x41;
uint32_t FourCC(const char* text);

struct DDSHead {
  int width = 0;
  int height = 0;
  int mipCount = 0;
  uint32_t pixelFlags = 0;
  uint32_t fourCC = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0;
  bool cubeMap = false;
};
// The 128-byte head followed by data.
Bytes MakeDDS(const DDSHead& head, const Bytes& data);

// An RGBA image of width x height whose 4 x 4 blocks each hold one colour that DXT stores
// exactly (565 colours; alpha 0, 255 or multiples of 17), so decoding must give it back.
Bytes BlockColourImage(int width, int height);
// What DXT1 gives back of an RGBA image of 565 colours: alpha below 128 becomes transparent
// black, the rest opaque.
Bytes DXT1Decoded(Bytes rgba);
// libsquish compression (flags squish::kDxt1/3/5) of an RGBA image.
Bytes Compress(const Bytes& rgba, int width, int height, int squishFlags);
// A DXT DDS with a full mip chain of BlockColourImage levels; levelImages receives each level.
Bytes MakeDXTFile(const char* fourCC, int width, int height, int levels,
                  std::vector<Bytes>* levelImages);

// A TGA file: 18-byte header (image type 2), idLength bytes of ID, then data.
Bytes MakeTGA(int width, int height, int bits, const Bytes& data, int idLength = 0);

// A PNG file through libpng: colourType and bitDepth as in png.h; rows are given packed as
// libpng expects them for that type. palette (RGB triples) and trns apply to palette images.
Bytes MakePNG(int width, int height, int colourType, int bitDepth, const Bytes& rows,
              const Bytes& palette = {}, const Bytes& trns = {}, bool interlace = false);

// Deterministic pixels of n bytes.
Bytes Pattern(size_t n, uint32_t seed);

}  // namespace imagetest
