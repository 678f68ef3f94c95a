/*
 * Parses DDS files built in memory and checks the format, level table and decoded pixels that come
 * out. Parse fills the object, and the getters and DecompressLevel then read from it, so Parse has
 * to come first. Level offsets count from the start of the file, with each face's levels stored
 * together, largest first. The rejection tests change a head field or cut the data and expect one
 * particular result code.
 */
#include "render/device/CDDSImage.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include "render/device/ImageTestFiles.h"

using namespace imagetest;

namespace {
// DXT3 and DXT5 must return the source bytes exactly, so the test levels have to hold pixels those
// formats can store without loss. DXT1 is compared with DXT1Decoded's form of the source instead.
Bytes ExpectedDecode(const Bytes& rgba, int squishFlags) {
  return squishFlags == CDDSImage::SQUISH_DXT1 ? DXT1Decoded(rgba) : rgba;
}
}  // namespace

TEST(CDDSImage, DecodesEveryLevelOfDXTFilesBackToTheirPixels) {
  struct Case {
    const char* fourCC;
    uint32_t glFormat;
    int components;
    int squish;
  } cases[] = {
      {"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 3, CDDSImage::SQUISH_DXT1},
      {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, CDDSImage::SQUISH_DXT3},
      {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, CDDSImage::SQUISH_DXT5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourCC);
    std::vector<Bytes> levels;
    // Five levels are the full chain: 16x8, 8x4, 4x2, 2x1, 1x1.
    const Bytes file = MakeDXTFile(c.fourCC, 16, 8, 5, &levels);
    CDDSImage dds;
    ASSERT_EQ(dds.Parse(file.data(), file.size(), true), IMAGE_OK);
    EXPECT_EQ(dds.GetGLFormat(), c.glFormat);
    // DXT1 reports 3 components even though its GL format is an RGBA one.
    EXPECT_EQ(dds.GetComponents(), c.components);
    EXPECT_EQ(dds.GetSquishFlags(), c.squish);
    // Matches the four bytes a pixel that DecompressLevel writes; uncompressed images report 0
    // here.
    EXPECT_EQ(dds.GetFallbackFormat(), uint32_t(GL_RGBA));
    EXPECT_EQ(dds.GetFaces(), 1);
    ASSERT_EQ(dds.GetLevels(), 5);
    for (int i = 0; i < 5; ++i) {
      const int w = dds.GetLevelWidth(i);
      const int h = dds.GetLevelHeight(i);
      // Sized by the level's real dimensions, not by whole blocks: the 2x1 level takes 8 bytes
      // although its block covers 4x4 pixels.
      Bytes rgba(size_t(w) * h * 4);
      ASSERT_TRUE(dds.DecompressLevel(0, i, rgba.data()));
      EXPECT_EQ(rgba, ExpectedDecode(levels[i], c.squish)) << "level " << i << " " << w << "x" << h;
    }
    // 16x8 down to 1x1: sizes halve but never drop below 1; DXT levels take whole blocks.
    EXPECT_EQ(dds.GetLevelWidth(4), 1);
    EXPECT_EQ(dds.GetLevelHeight(4), 1);
    const int block = c.squish == CDDSImage::SQUISH_DXT1 ? 8 : 16;
    // 16x8 pixels are 4 x 2 = 8 blocks, while the 2x1 level still fills one whole block.
    EXPECT_EQ(dds.GetLevel(0, 0).size, uint32_t(8 * block));
    EXPECT_EQ(dds.GetLevel(0, 3).size, uint32_t(block));
    EXPECT_EQ(dds.GetLevel(0, 1).offset, dds.GetLevel(0, 0).offset + dds.GetLevel(0, 0).size);
    EXPECT_EQ(dds.GetLevel(0, 4).offset + dds.GetLevel(0, 4).size, file.size());
  }
}

TEST(CDDSImage, ClassifiesUncompressedFormatsAndRejectsTheRest) {
  struct Case {
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bits;
    uint32_t redMask;
    EImageResult result;
    uint32_t glFormat;
    int components;
  } cases[] = {
      {kRGBA, 0, 32, 0xFF, IMAGE_OK, GL_RGBA, 4},
      {kRGB, 0, 32, 0xFF0000, IMAGE_OK, GL_BGRA, 4},
      {kRGB, 0, 24, 0xFF0000, IMAGE_OK, GL_BGR, 3},  // blue, green, red bytes
      {kRGB, 0, 24, 0xFF, IMAGE_OK, GL_RGB, 3},
      {kRGBA, 0, 24, 0xFF, IMAGE_UNSUPPORTED, 0, 0},  // 24 bits only without alpha
      {kRGB, 0, 16, 0xF800, IMAGE_UNSUPPORTED, 0, 0},
      {kRGBA | 0x200, 0, 32, 0xFF, IMAGE_UNSUPPORTED, 0, 0},  // flags must match exactly
      {kFourCCFlag, FourCC("DXT2"), 0, 0, IMAGE_UNSUPPORTED, 0, 0},
      {kFourCCFlag, FourCC("ATI2"), 0, 0, IMAGE_UNSUPPORTED, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.flags << " " << c.fourCC << " " << std::dec << c.bits);
    DDSHead head;
    head.width = 4;
    head.height = 2;
    head.pixelFlags = c.flags;
    head.fourCC = c.fourCC;
    head.bitCount = c.bits;
    head.redMask = c.redMask;
    // 32 bytes suit the 32-bit cases; the 24-bit ones use only 24, so spare bytes after the last
    // level are accepted.
    const Bytes file = MakeDDS(head, Pattern(4 * 2 * 4, 1));
    CDDSImage dds;
    EXPECT_EQ(dds.Parse(file.data(), file.size(), true), c.result);
    EXPECT_EQ(dds.GetGLFormat(), c.glFormat);
    EXPECT_EQ(dds.GetComponents(), c.components);
    EXPECT_EQ(dds.GetFallbackFormat(), 0u);
    if (c.result == IMAGE_OK) {
      EXPECT_EQ(dds.GetLevels(), 1);  // mip count 0 means one level
      EXPECT_EQ(dds.GetLevel(0, 0).size, uint32_t(4 * 2 * c.components));
    } else {
      EXPECT_EQ(dds.GetLevels(), 0);
    }
  }
}

TEST(CDDSImage, LaysOutCubeFacesAfterEachOthersLevels) {
  DDSHead head;
  head.width = head.height = 8;
  head.mipCount = 4;
  head.pixelFlags = kFourCCFlag;
  head.fourCC = FourCC("DXT5");
  head.cubeMap = true;
  // At 16 bytes a block, 8x8 takes four blocks, and 4x4, 2x2 and 1x1 take one each: 112 bytes a
  // face.
  const size_t perFace = 64 + 16 + 16 + 16;
  const Bytes file = MakeDDS(head, Pattern(perFace * 6, 2));
  CDDSImage dds;
  ASSERT_EQ(dds.Parse(file.data(), file.size(), true), IMAGE_OK);
  EXPECT_EQ(dds.GetFaces(), 6);
  EXPECT_EQ(dds.GetLevels(), 4);
  for (int face = 0; face < 6; ++face) {
    // 128 is the 4-byte magic plus the 124-byte header; face 2 starts at 128 + 2 x 112 = 352.
    EXPECT_EQ(dds.GetLevel(face, 0).offset, 128 + face * perFace);
    EXPECT_EQ(dds.GetLevel(face, 3).offset, 128 + face * perFace + 96);
  }
  // One byte short of the last face's last level.
  CDDSImage cut;
  EXPECT_EQ(cut.Parse(file.data(), file.size() - 1, true), IMAGE_TRUNCATED);
  // Five faces were complete, yet a failed parse reports none of them.
  EXPECT_EQ(cut.GetFaces(), 0);
}

TEST(CDDSImage, RejectsBadHeadsAndCutsOverlongMipChains) {
  std::vector<Bytes> levels;
  const Bytes good = MakeDXTFile("DXT1", 8, 8, 4, &levels);
  // One object takes all the parses below, so each result must not depend on the one before.
  CDDSImage dds;

  Bytes wrongMagic = good;
  wrongMagic[3] = 'X';
  EXPECT_EQ(dds.Parse(wrongMagic.data(), wrongMagic.size(), true), IMAGE_NOT_DDS);
  // Data inside a dictionary carries no magic check.
  EXPECT_EQ(dds.Parse(wrongMagic.data(), wrongMagic.size(), false), IMAGE_OK);
  // Three bytes cannot hold the magic, so the file is not a DDS; with the magic present, 127 bytes
  // is a head cut short.
  EXPECT_EQ(dds.Parse(good.data(), 3, true), IMAGE_NOT_DDS);
  EXPECT_EQ(dds.Parse(good.data(), 127, true), IMAGE_TRUNCATED);
  // The head alone, the last 8-byte block missing, and one byte missing.
  for (size_t cut : {size_t(128), good.size() - 8, good.size() - 1}) {
    EXPECT_EQ(dds.Parse(good.data(), cut, true), IMAGE_TRUNCATED) << cut;
  }

  DDSHead head;
  head.pixelFlags = kFourCCFlag;
  head.fourCC = FourCC("DXT1");
  // 0x7FFFFFFF x 4 would also need far more than the 64 bytes supplied, so IMAGE_BAD_SIZE shows
  // that dimensions are judged before the data length.
  for (auto size : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0x7FFFFFFF, 4}, std::pair{4, -1}}) {
    head.width = size.first;
    head.height = size.second;
    const Bytes file = MakeDDS(head, Pattern(64, 3));
    EXPECT_EQ(dds.Parse(file.data(), file.size(), true), IMAGE_BAD_SIZE)
        << size.first << "x" << size.second;
  }
  // A huge but accepted size whose data is missing.
  head.width = head.height = 16384;
  // 16384 x 16384 in DXT1 is 4096 x 4096 blocks of 8 bytes, 134217728 bytes against the 64
  // present.
  Bytes huge = MakeDDS(head, Pattern(64, 3));
  EXPECT_EQ(dds.Parse(huge.data(), huge.size(), true), IMAGE_TRUNCATED);

  // A 1x1 image declaring 40 levels keeps 16 of one block each.
  head.width = head.height = 1;
  head.mipCount = 40;
  // Holds exactly 16 blocks. Forty levels would need 320 bytes, so the parse succeeds only if the
  // count is cut before the length is checked.
  Bytes deep = MakeDDS(head, Pattern(16 * 8, 4));
  ASSERT_EQ(dds.Parse(deep.data(), deep.size(), true), IMAGE_OK);
  EXPECT_EQ(dds.GetLevels(), 16);
  EXPECT_EQ(dds.GetLevel(0, 15).offset + 8, deep.size());
}
