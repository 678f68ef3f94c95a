#pragma once
// The procedural textures of the level "testCity" and their DDS files. Every picture is a
// pure function of its arguments, so the files are the same bytes on every run.
#include <cstdint>
#include <vector>

namespace citygen {

// 8-bit RGBA, rows top first.
struct SImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

inline constexpr int kTextureSize = 128;

SImage MakeAsphalt();
// Asphalt with a dashed centre line along v and solid edge lines at u 0 and 1.
SImage MakeStreetLines();
SImage MakeGrass();
// Deep blue at the top fading to a pale horizon at the bottom.
SImage MakeSky();
// A wall of that colour with two rows of two windows (one tile covers two floors).
SImage MakeFacade(const unsigned char wall[3]);
SImage MakeRoof();
// A soft grey puff on a transparent ground (alpha 0 outside the disc).
SImage MakeSmokePuff();
// Dark broken chunks of wall on a transparent ground.
SImage MakeDebrisChunks();

// A DDS file of the image compressed as DXT1 with its whole mip chain down to 1 x 1.
std::vector<uint8_t> MakeDXT1File(const SImage& image);

}  // namespace citygen
