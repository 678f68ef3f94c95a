/*
 * Exercises PNG and TGA reading and writing through two sources: a resource pack built on the spot
 * and plain files in a fresh directory. The first test reads good, cut and absent entries and then
 * checks what the log says about each. The second fills images with a fixed byte pattern, writes
 * them, and reads them into separate objects, so a match can only come from the file.
 */
#include "render/device/ImageFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "render/device/CPNGImage.h"
#include "render/device/CTGAImage.h"
#include "render/device/ImageTestFiles.h"
#include "render/device/RenderTestLog.h"
#include "support/TestEnv.h"

using namespace imagetest;

namespace {
// The range constructor keeps zero bytes, which image files are full of; building from a C string
// would stop at the first one.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST(ImageFile, ReadsPackedFilesAndLogsBadOnesByName) {
  const std::string dir = testenv::FreshDir();
  ScopedTestLog log(dir);
  const Bytes png = MakePNG(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  Bytes badPng = png;
  // The PNG signature (8 bytes) and the IHDR chunk (25) end at byte 33, so the cut falls 7 bytes
  // into the next chunk: the size is readable but the pixels are not.
  badPng.resize(40);
  const std::string packPath =
      packtest::BuildPack(dir, {{"img/a.png", Text(png)},
                                {"img/a.tga", Text(MakeTGA(1, 1, 32, {9, 8, 7, 6}))},
                                {"img/short.png", Text(badPng)},
                                {"img/short.tga", Text(MakeTGA(4, 4, 32, {1, 2, 3}))}});
  CResourcePack pack(packPath.c_str());
  ASSERT_TRUE(pack.IsOpen());

  CPNGImage image;
  ASSERT_EQ(image.ReadPNG("img/A.png"), 1);  // the pack ignores letter case
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetPixels()[4], 5);
  CTGAImage tga;
  ASSERT_EQ(tga.ReadTGA("img/a.tga", 1, 1), 1);
  // The file holds 9, 8, 7, 6 with blue first, so red, the third byte, comes out at index 0.
  EXPECT_EQ(tga.GetPixels()[0], 7);  // swapped

  EXPECT_EQ(image.ReadPNG("img/short.png"), 0);
  // The same object held the 2 x 1 image until now; a failed read must not leave those pixels
  // behind.
  EXPECT_EQ(image.GetPixels(), nullptr);
  // A 4 x 4 image of 32 bits needs 64 bytes, and the entry has 3 after its header.
  EXPECT_EQ(tga.ReadTGA("img/short.tga", 0, 1), 0);
  EXPECT_EQ(image.ReadPNG("img/missing.png"), 0);
  const std::string text = log.Text();
  EXPECT_NE(text.find("img/short.png: bad PNG file: "), std::string::npos) << text;
  EXPECT_NE(text.find("img/short.tga: the file is shorter than its image data!"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("missing"), std::string::npos)
      << text;  // a missing file is not an error here
}

TEST(ImageFile, WrittenFilesReadBackThroughTheFileSystem) {
  const std::string dir = testenv::FreshDir();
  // The open pack holds only "x", so the paths read below have to be found on disk.
  CResourcePack pack(packtest::BuildPack(dir, {{"x", "y"}}).c_str());
  ASSERT_TRUE(pack.IsOpen());
  const Bytes rgba = Pattern(6 * 4 * 4, 21);

  CPNGImage png;
  ASSERT_EQ(png.CreatePNGImage(6, 4, 32, nullptr), 1);
  std::copy(rgba.begin(), rgba.end(), png.GetPixels());
  const std::string pngPath = dir + "/thumb.png";
  ASSERT_EQ(png.WritePNG(pngPath.c_str()), 1);
  CPNGImage pngIn;
  ASSERT_EQ(pngIn.ReadPNG(pngPath.c_str()), 1);
  // Comparing whole vectors checks the length as well: 6 * 4 * 4 = 96 bytes.
  EXPECT_EQ(Bytes(pngIn.GetPixels(), pngIn.GetPixels() + pngIn.GetDataLength()), rgba);

  CTGAImage tga;
  ASSERT_EQ(tga.CreateTGA(6, 4, 32, nullptr), 1);
  std::copy(rgba.begin(), rgba.end(), tga.GetPixels());
  const std::string tgaPath = dir + "/image.tga";
  ASSERT_EQ(tga.WriteTGARaw(tgaPath.c_str()), 1);
  CTGAImage tgaIn;
  ASSERT_EQ(tgaIn.ReadTGA(tgaPath.c_str(), 0, 1), 1);
  EXPECT_EQ(Bytes(tgaIn.GetPixels(), tgaIn.GetPixels() + tgaIn.GetDataLength()), rgba);
}
