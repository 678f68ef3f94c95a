/*
 * Checks the pixel operations on images small enough to work out by hand, using CPNGImage and
 * CTGAImage as carriers. The operations change the image in place, so later checks in a test start
 * from the previous result and their order matters. PadToPowerOfTwo differs: it takes a raw buffer
 * and returns a block that the caller releases with FreeImageBlock.
 */
#include "render/device/CPixelImage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/device/CPNGImage.h"
#include "render/device/CTGAImage.h"
#include "render/device/ImageFile.h"
#include "render/device/ImageTestFiles.h"

using imagetest::Bytes;

namespace {
// A PNG image of the given depth filled from bytes (the pixel operations are shared).
void Fill(CPNGImage& image, int w, int h, int bits, const Bytes& bytes) {
  ASSERT_EQ(image.CreatePNGImage(w, h, bits, nullptr), 1);
  // Keeps memcpy inside the image. It also requires unpadded rows: 3x1 at 8 bits is exactly 3
  // bytes.
  ASSERT_EQ(size_t(image.GetDataLength()), bytes.size());
  std::memcpy(image.GetPixels(), bytes.data(), bytes.size());
}
Bytes PixelsOf(const CPixelImage& image) {
  return Bytes(image.GetPixels(), image.GetPixels() + image.GetDataLength());
}
}  // namespace

TEST(CPixelImage, ChannelOperationsTouchOnlyTheirBytes) {
  CPNGImage rgba;
  Fill(rgba, 2, 1, 32, {10, 20, 30, 40, 255, 255, 255, 7});
  rgba.SwapRedBlue();
  EXPECT_EQ(PixelsOf(rgba), (Bytes{30, 20, 10, 40, 255, 255, 255, 7}));
  // Red is taken from byte 0, which the swap has just set to 30. Without the swap the first pixel
  // would give int(18.15) = 18.
  rgba.ConvertToGrey();
  // int(0.299 x 30 + 0.587 x 20 + 0.114 x 10) = int(21.85); white stays white.
  EXPECT_EQ(PixelsOf(rgba), (Bytes{21, 21, 21, 40, 255, 255, 255, 7}));
  rgba.SetOpaque();
  EXPECT_EQ(PixelsOf(rgba), (Bytes{21, 21, 21, 255, 255, 255, 255, 255}));

  CPNGImage rgb;
  Fill(rgb, 2, 1, 24, {1, 2, 3, 4, 5, 6});
  rgb.SwapRedBlue();
  rgb.SetOpaque();  // no alpha to set
  EXPECT_EQ(PixelsOf(rgb), (Bytes{3, 2, 1, 6, 5, 4}));

  CPNGImage grey;
  Fill(grey, 3, 1, 8, {1, 2, 3});
  // One-byte pixels have no separate channels, so both calls leave them alone.
  grey.SwapRedBlue();
  grey.ConvertToGrey();
  EXPECT_EQ(PixelsOf(grey), (Bytes{1, 2, 3}));
}

TEST(CPixelImage, GetPixelReadsBlueGreenRedAndIsZeroOutside) {
  CTGAImage image;
  const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(image.CreateTGA(2, 2, 32, nullptr), 1);
  std::memcpy(image.GetPixels(), bgra.data(), bgra.size());
  uint8_t out[4];
  // Pixel (1, 1) starts at byte (1 x 2 + 1) x 4 = 12 and holds 13, 14, 15, 16; the first three
  // come back reversed, as red, green, blue. GetPixel returns out, which lets the call form the
  // start of the range.
  EXPECT_EQ(Bytes(image.GetPixel(1, 1, out), out + 4), (Bytes{15, 14, 13, 16}));
  for (auto xy : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}}) {
    // A filler other than zero proves that GetPixel itself writes the zeros.
    std::memset(out, 0xAA, 4);
    image.GetPixel(xy.first, xy.second, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 0})) << xy.first << "," << xy.second;
  }
  CTGAImage rgb;
  ASSERT_EQ(rgb.CreateTGA(1, 1, 24, nullptr), 1);
  // Byte 0 is blue and so comes out third; a 24-bit pixel has no alpha and reports 255.
  rgb.GetPixels()[0] = 9;
  EXPECT_EQ(Bytes(rgb.GetPixel(0, 0, out), out + 4), (Bytes{0, 0, 9, 255}));
}

TEST(CPixelImage, FlipAndCanvasKeepRowsAtTheirStart) {
  CPNGImage image;
  Fill(image, 2, 3, 8, {1, 2, 3, 4, 5, 6});
  image.FlipRows();
  EXPECT_EQ(PixelsOf(image), (Bytes{5, 6, 3, 4, 1, 2}));
  // Growing adds a zero at the end of each row and a zero row after the last.
  ASSERT_EQ(image.ResizeCanvas(3, 4), 1);
  EXPECT_EQ(PixelsOf(image), (Bytes{5, 6, 0, 3, 4, 0, 1, 2, 0, 0, 0, 0}));
  // Shrinking keeps the first byte of the first two rows, 5 and 3.
  ASSERT_EQ(image.ResizeCanvas(1, 2), 1);
  EXPECT_EQ(PixelsOf(image), (Bytes{5, 3}));
  EXPECT_EQ(image.GetDataLength(), 2);
  EXPECT_EQ(image.ResizeCanvas(0, 2), 0);
  // The refused resize left the earlier size in place.
  EXPECT_EQ(image.GetWidth(), 1);
}

TEST(CPixelImage, NearestResizeStepsWholePixels) {
  CPNGImage image;
  Fill(image, 4, 2, 24, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8});
  // Mode 0 picks the nearest pixel. Both steps are 2, so columns 0 and 2 of row 0 remain.
  ASSERT_EQ(image.Resize(2, 1, 0), 1);
  EXPECT_EQ(PixelsOf(image), (Bytes{1, 1, 1, 3, 3, 3}));
  // Columns x * 2 / 4 in whole numbers give 0, 0, 1, 1, and the only source row is repeated three
  // times.
  ASSERT_EQ(image.Resize(4, 3, 0), 1);
  EXPECT_EQ(PixelsOf(image), (Bytes{1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1,
                                    3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(image.GetDataLength(), 4 * 3 * 3);
}

TEST(CPixelImage, BilinearResizeMixesNeighboursAndStaysInsideNarrowSources) {
  CPNGImage image;
  Fill(image, 2, 1, 32, {0, 100, 200, 9, 100, 200, 0, 9});
  ASSERT_EQ(image.Resize(4, 1, 1), 1);
  // x = k x 1 / 4: weights 0, 0.25, 0.5, 0.75 of the second pixel; alpha becomes 255.
  EXPECT_EQ(PixelsOf(image),
            (Bytes{0, 100, 200, 255, 25, 125, 150, 255, 50, 150, 100, 255, 75, 175, 50, 255}));

  CPNGImage column;  // one pixel wide: the right neighbour is the pixel itself
  Fill(column, 1, 2, 32, {10, 20, 30, 40, 50, 60, 70, 80});
  // Rows step by 1 / 2, so the second output row lies halfway: (10 + 50) / 2 = 30. The last source
  // row is never reached in full.
  ASSERT_EQ(column.Resize(3, 2, 1), 1);
  EXPECT_EQ(PixelsOf(column), (Bytes{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255,
                                     30, 40, 50, 255, 30, 40, 50, 255, 30, 40, 50, 255}));
}

TEST(ImageFile, PadsToPowersOfTwoWithZeroTexels) {
  const Bytes pixels = imagetest::Pattern(3 * 2 * 4, 5);
  int w = 3;
  int h = 2;
  float scale[2];
  // Overwrites w and h with the padded size and sets scale to the part that holds image: 3 / 4 and
  // 2 / 2.
  uint8_t* padded = PadToPowerOfTwo(pixels.data(), &w, &h, scale);
  ASSERT_NE(padded, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_FLOAT_EQ(scale[0], 0.75f);
  EXPECT_FLOAT_EQ(scale[1], 1.0f);
  EXPECT_EQ(Bytes(padded, padded + 12), Bytes(pixels.begin(), pixels.begin() + 12));
  EXPECT_EQ(Bytes(padded + 12, padded + 16), (Bytes{0, 0, 0, 0}));
  // A source row is 12 bytes but a padded one is 16, so the second row starts at byte 16.
  EXPECT_EQ(Bytes(padded + 16, padded + 28), Bytes(pixels.begin() + 12, pixels.end()));
  FreeImageBlock(padded);

  w = 4;
  h = 8;
  const Bytes square = imagetest::Pattern(4 * 8 * 4, 6);
  // With nothing to pad, the result is still a block of its own to be freed, not the caller's
  // buffer.
  padded = PadToPowerOfTwo(square.data(), &w, &h, scale);
  ASSERT_NE(padded, nullptr);
  EXPECT_EQ(Bytes(padded, padded + square.size()), square);
  EXPECT_EQ(scale[0], 1.0f);
  EXPECT_EQ(scale[1], 1.0f);
  FreeImageBlock(padded);
}
