/*
 * Checks that CPNGImage writes pixels that read back unchanged, and that ReadPNGMemory turns each
 * tested colour type into 32-bit RGBA. Most inputs are built in memory by MakePNG, and the failure
 * test then cuts them or changes chosen bytes to reach each rejection. That test reuses one image
 * object throughout, so a failed read must leave no pixels behind and still allow a later good
 * read.
 */
#include "render/device/CPNGImage.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "render/device/ImageTestFiles.h"
#include "support/TestEnv.h"

using namespace imagetest;

namespace {
Bytes PngPixelsOf(const CPixelImage& image) {
  return Bytes(image.GetPixels(), image.GetPixels() + image.GetDataLength());
}
}  // namespace

TEST(CPNGImage, WritesAndReadsBackRGBA) {
  const std::string path = testenv::FreshDir() + "/shot.png";
  const Bytes rgba = Pattern(size_t(7) * 5 * 4, 11);
  CPNGImage out;
  // Creating and writing return 1 for success and 0 for failure, while reading returns an image
  // result code.
  ASSERT_EQ(out.CreatePNGImage(7, 5, 32, nullptr), 1);
  // No source pixels were passed to CreatePNGImage, so they are filled in before the write.
  std::copy(rgba.begin(), rgba.end(), out.GetPixels());
  ASSERT_EQ(out.WritePNG(path.c_str()), 1);

  std::ifstream file(path, std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(file), {}};
  CPNGImage in;
  ASSERT_EQ(in.ReadPNGMemory(bytes.data(), bytes.size()), IMAGE_OK);
  EXPECT_EQ(in.GetWidth(), 7);
  EXPECT_EQ(in.GetHeight(), 5);
  EXPECT_EQ(in.GetBitsPerPixel(), 32);
  EXPECT_EQ(PngPixelsOf(in), rgba);
}

TEST(CPNGImage, ConvertsEveryColourTypeToRGBA) {
  struct Case {
    const char* what;
    int colourType;
    int depth;
    // Both rows in the file's own sample format. A 1-bit row still takes a whole byte, highest bit
    // first: 0x40 is black then white, 0x80 white then black.
    Bytes rows;  // 2 x 2
    Bytes palette;
    // Alpha values for the first palette entries; entries past its end are opaque, so {128} gives
    // entry 0 alpha 128 and entry 1 alpha 255.
    Bytes trns;
    bool interlace;
    // Four bytes a pixel in each case: sources without alpha get 255, grey is repeated into three
    // channels, and a 16-bit sample such as 1, 0 becomes its high byte 1.
    Bytes expected;
  } cases[] = {
      {"rgb",
       PNG_COLOR_TYPE_RGB,
       8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {},
       {},
       false,
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
      {"grey",
       PNG_COLOR_TYPE_GRAY,
       8,
       {0, 50, 100, 255},
       {},
       {},
       false,
       {0, 0, 0, 255, 50, 50, 50, 255, 100, 100, 100, 255, 255, 255, 255, 255}},
      {"grey 1 bit",
       PNG_COLOR_TYPE_GRAY,
       1,
       {0x40, 0x80},
       {},
       {},
       false,
       {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey alpha",
       PNG_COLOR_TYPE_GRAY_ALPHA,
       8,
       {9, 1, 8, 2, 7, 3, 6, 4},
       {},
       {},
       false,
       {9, 9, 9, 1, 8, 8, 8, 2, 7, 7, 7, 3, 6, 6, 6, 4}},
      {"rgb 16 bit",
       PNG_COLOR_TYPE_RGB,
       16,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0},
       {},
       {},
       false,
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
      {"palette with transparency",
       PNG_COLOR_TYPE_PALETTE,
       8,
       {0, 1, 1, 0},
       {10, 20, 30, 40, 50, 60},
       {128},
       false,
       {10, 20, 30, 128, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 128}},
      {"interlaced rgba",
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       {},
       {},
       true,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = MakePNG(2, 2, c.colourType, c.depth, c.rows, c.palette, c.trns, c.interlace);
    ASSERT_FALSE(file.empty());
    CPNGImage image;
    ASSERT_EQ(image.ReadPNGMemory(file.data(), file.size()), IMAGE_OK);
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    EXPECT_EQ(PngPixelsOf(image), c.expected);
  }
}

TEST(CPNGImage, RejectsTruncatedCorruptAndOversizedFiles) {
  const Bytes good = MakePNG(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pattern(16 * 16 * 4, 12));
  CPNGImage image;
  char detail[256];
  // Every cut before the end of the image data; the closing chunks are not needed.
  for (size_t cut = 0; cut + 16 < good.size(); cut += cut < 64 ? 1 : 37) {
    EXPECT_EQ(image.ReadPNGMemory(good.data(), cut, detail), IMAGE_BAD_PNG) << cut;
    EXPECT_EQ(image.GetPixels(), nullptr);
  }
  // The signature alone is valid but nothing follows it; the caller must still get a message.
  EXPECT_EQ(image.ReadPNGMemory(good.data(), 8, detail), IMAGE_BAD_PNG);
  EXPECT_NE(detail[0], '\0');

  Bytes signature = good;
  signature[1] = 'X';
  EXPECT_EQ(image.ReadPNGMemory(signature.data(), signature.size(), detail), IMAGE_BAD_PNG);
  EXPECT_STREQ(detail, "bad signature");

  Bytes crc = good;
  // Byte 30 lies in the sum at 29 to 32, after 8 signature bytes, 4 of length, 4 of type and 13 of
  // data.
  crc[30] ^= 0xFF;  // the IHDR chunk's check sum
  EXPECT_EQ(image.ReadPNGMemory(crc.data(), crc.size(), detail), IMAGE_BAD_PNG);

  // 16000 x 16000 declared by a file of a few hundred bytes: refused before allocating.
  const Bytes small = MakePNG(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4});
  Bytes claimed = small;
  // Width starts at byte 16 and height at byte 20, both big-endian; 0x3E80 is 16000.
  for (size_t at : {size_t(16), size_t(20)}) {
    claimed[at] = 0;
    claimed[at + 1] = 0;
    claimed[at + 2] = 0x3E;
    claimed[at + 3] = 0x80;
  }
  // The sum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. It is recomputed
  // so that the size check rejects the file, not the check sum.
  const uint32_t sum = uint32_t(crc32(crc32(0, nullptr, 0), claimed.data() + 12, 17));
  for (int i = 0; i < 4; ++i) {
    // Stored big-endian, so the highest byte goes first.
    claimed[29 + i] = uint8_t(sum >> (24 - 8 * i));
  }
  EXPECT_EQ(image.ReadPNGMemory(claimed.data(), claimed.size(), detail), IMAGE_BAD_PNG);
  EXPECT_STREQ(detail, "image data cannot fit in the file");

  // Still a good file after all that.
  ASSERT_EQ(image.ReadPNGMemory(good.data(), good.size(), detail), IMAGE_OK);
  EXPECT_EQ(image.GetWidth(), 16);
}

TEST(CPNGImage, WritesOnlyThirtyTwoBitImages) {
  const std::string dir = testenv::FreshDir();
  CPNGImage rgb;
  ASSERT_EQ(rgb.CreatePNGImage(2, 2, 24, nullptr), 1);
  // A 24-bit image can be created but not written, so a successful create does not promise a
  // successful write.
  EXPECT_EQ(rgb.WritePNG((dir + "/rgb.png").c_str()), 0);
  CPNGImage rgba;
  ASSERT_EQ(rgba.CreatePNGImage(2, 2, 32, nullptr), 1);
  // The missing folders are not created; the write just fails.
  EXPECT_EQ(rgba.WritePNG((dir + "/no/such/folder.png").c_str()), 0);
  EXPECT_EQ(rgba.CreatePNGImage(0, 2, 32, nullptr), 0);
  EXPECT_EQ(rgba.CreatePNGImage(2, 2, 12, nullptr), 0);
}
