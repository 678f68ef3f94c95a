/*
 * Exercises the TGA image class with round trips, hand-edited headers and damaged files. Files are
 * built in memory with MakeTGA or written below testenv::FreshDir() and read back whole, so the
 * checks compare raw bytes. Header fields are changed by their offset in the 18-byte TGA header.
 * In the calls to ReadTGAMemory the third argument swaps red and blue, and the fourth, freeOld,
 * decides whether a failed read drops the earlier pixels.
 */
#include "render/device/CTGAImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "render/device/ImageTestFiles.h"
#include "support/TestEnv.h"

using namespace imagetest;

namespace {
// A file that cannot be opened gives an empty result, just as an empty file does.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
Bytes TgaPixelsOf(const CPixelImage& image) {
  return Bytes(image.GetPixels(), image.GetPixels() + image.GetDataLength());
}
}  // namespace

TEST(CTGAImage, WritesAndReadsBackItsHeaderAndPixels) {
  const std::string path = testenv::FreshDir() + "/image.tga";
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    // 5 x 3 pixels take 45 bytes at 24 bits and 60 at 32. A 24-bit row is 15 bytes, no multiple of
    // four, so row padding would show up in the file size.
    const Bytes bgr = Pattern(size_t(5) * 3 * (bits / 8), uint32_t(bits));
    CTGAImage out;
    // CreateTGA keeps this very pointer, so the test must not free the block itself.
    uint8_t* pixels = AllocImageBlock(bgr.size(), false);
    std::copy(bgr.begin(), bgr.end(), pixels);
    ASSERT_EQ(out.CreateTGA(5, 3, bits, pixels), 1);
    EXPECT_EQ(out.GetPixels(), pixels);  // taken over
    const uint8_t* h = out.GetHeader();
    // Byte 2 is the type (2, uncompressed true colour), bytes 12 and 14 are the low bytes of width
    // and height, and byte 16 is the depth.
    EXPECT_EQ(Bytes(h, h + 18),
              (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, uint8_t(bits), 0}));
    ASSERT_EQ(out.WriteTGARaw(path.c_str()), 1);

    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 18 + bgr.size());
    CTGAImage in;
    ASSERT_EQ(in.ReadTGAMemory(file.data(), file.size(), 0, 1), IMAGE_OK);
    EXPECT_EQ(in.GetWidth(), 5);
    EXPECT_EQ(in.GetHeight(), 3);
    EXPECT_EQ(in.GetBitsPerPixel(), bits);
    EXPECT_EQ(TgaPixelsOf(in), bgr);

    // Read with the swap: red and blue trade places; WriteTGA swaps back on the way out.
    ASSERT_EQ(in.ReadTGAMemory(file.data(), file.size(), 1, 1), IMAGE_OK);
    EXPECT_EQ(in.GetPixels()[0], bgr[2]);
    EXPECT_EQ(in.GetPixels()[2], bgr[0]);
    ASSERT_EQ(in.WriteTGA(path.c_str(), 1), 1);
    EXPECT_EQ(ReadBytes(path), file);
  }
}

TEST(CTGAImage, SkipsTheIdFieldAndKeepsOriginsAndHeaderSizes) {
  Bytes file = MakeTGA(2, 1, 24, {1, 2, 3, 4, 5, 6}, 7);
  // Origins are stored low byte first: 0x34 and 0x12 read as 0x1234.
  file[8] = 0x34;
  file[9] = 0x12;
  file[10] = 5;
  CTGAImage image;
  ASSERT_EQ(image.ReadTGAMemory(file.data(), file.size(), 0, 1), IMAGE_OK);
  EXPECT_EQ(TgaPixelsOf(image), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(image.GetXOrigin(), 0x1234);
  EXPECT_EQ(image.GetYOrigin(), 5);
  ASSERT_EQ(image.Resize(4, 2, 0), 1);
  EXPECT_EQ(image.GetHeader()[12], 4);
  EXPECT_EQ(image.GetHeader()[14], 2);
  // A written image has no ID field, so its pixels follow the header directly.
  size_t length = 0;
  uint8_t* encoded = image.EncodeTGA(&length);
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(encoded[0], 0);
  // 18 header bytes and 24 pixel bytes make 42; the 7 ID bytes of the source are not carried over.
  EXPECT_EQ(length, size_t(18 + 4 * 2 * 3));
  FreeImageBlock(encoded);
}

TEST(CTGAImage, SkipsAColourMapBeforeTheirPixels) {
  // A grey image with a 3-entry map of 24-bit colours: 9 map bytes after the ID field.
  Bytes file = MakeTGA(2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xBB}, 1);
  // Byte 1 says that a map is present, byte 5 is the low byte of its length and byte 7 its entry
  // size in bits: 3 entries of 3 bytes push the pixels back by 9.
  file[1] = 1;
  file[2] = CTGAImage::kTypeGrey;
  file[5] = 3;
  file[7] = 24;
  CTGAImage image;
  ASSERT_EQ(image.ReadTGAMemory(file.data(), file.size(), 0, 1), IMAGE_OK);
  EXPECT_EQ(TgaPixelsOf(image), (Bytes{0xAA, 0xBB}));
  // The 10 bytes left after the ID field would still cover two grey pixels, so the shortage shows
  // only if the map is counted.
  file.pop_back();
  EXPECT_EQ(image.ReadTGAMemory(file.data(), file.size(), 0, 1), IMAGE_TRUNCATED);
}

TEST(CTGAImage, RejectsTruncatedAndMalformedFiles) {
  const Bytes good = MakeTGA(4, 4, 32, Pattern(64, 9), 3);
  CTGAImage image;
  // The whole file is 18 + 3 + 64 = 85 bytes. The cuts leave nothing, a header one byte short, a
  // bare header, part of the ID field, and pixels one byte short.
  for (size_t cut : {size_t(0), size_t(17), size_t(18), size_t(20), good.size() - 1}) {
    EXPECT_EQ(image.ReadTGAMemory(good.data(), cut, 0, 1), IMAGE_TRUNCATED) << cut;
    EXPECT_EQ(image.GetPixels(), nullptr);
  }
  // Run-length encoded (9, 10, 11), colour-mapped (1) and empty (0) images are not read, even
  // when the file is long enough to pass for raw pixels.
  for (uint8_t type : {0, 1, 9, 10, 11}) {
    Bytes other = good;
    other[2] = type;
    EXPECT_EQ(image.ReadTGAMemory(other.data(), other.size(), 0, 1), IMAGE_UNSUPPORTED) << +type;
    EXPECT_EQ(image.GetPixels(), nullptr);
  }
  Bytes depth = good;
  depth[16] = 15;
  EXPECT_EQ(image.ReadTGAMemory(depth.data(), depth.size(), 0, 1), IMAGE_BAD_DEPTH);
  Bytes empty = good;
  empty[12] = empty[13] = 0;
  EXPECT_EQ(image.ReadTGAMemory(empty.data(), empty.size(), 0, 1), IMAGE_BAD_SIZE);
  Bytes big = good;
  // 65535 x 65535 at 4 bytes a pixel is more than 32 bits can count, and the size must be refused
  // before the file is found too short.
  big[12] = big[13] = big[14] = big[15] = 0xFF;
  EXPECT_EQ(image.ReadTGAMemory(big.data(), big.size(), 0, 1), IMAGE_BAD_SIZE);

  // Without freeOld a failed read leaves the earlier pixels in place.
  ASSERT_EQ(image.ReadTGAMemory(good.data(), good.size(), 0, 1), IMAGE_OK);
  EXPECT_EQ(image.ReadTGAMemory(good.data(), 10, 0, 0), IMAGE_TRUNCATED);
  EXPECT_NE(image.GetPixels(), nullptr);
  EXPECT_EQ(image.GetWidth(), 4);
}

TEST(CTGAImage, WriteFailsForAMissingFolderAndLeavesNoFile) {
  CTGAImage image;
  ASSERT_EQ(image.CreateTGA(1, 1, 32, nullptr), 1);
  const std::string dir = testenv::FreshDir();
  EXPECT_EQ(image.WriteTGARaw((dir + "/missing/x.tga").c_str()), 0);
  CTGAImage none;
  EXPECT_EQ(none.WriteTGARaw((dir + "/none.tga").c_str()), 0);
  EXPECT_TRUE(ReadBytes(dir + "/none.tga").empty());
}
