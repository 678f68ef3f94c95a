/*
 * Runs DDS, TGA and PNG files through the loaders that make GL textures from them, and the
 * screenshot writer the other way. The fixture builds small files in memory, the base fixture
 * packs them and starts the device, and the tests load them by name and compare the filled record,
 * the recorded GL calls and the texels read back. Capability flags are set before the load they
 * steer. The GL names come straight from the loaders and not from the texture list, so the tests
 * delete them themselves.
 */
#include "render/device/TextureFiles.h"

#include <png.h>

#include "render/device/CPNGImage.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderFrame.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/TextureList.h"
#include "render/device/TextureTestFixture.h"

using namespace imagetest;

namespace {
class TextureFilesTest : public DeviceTextureListTest {
 protected:
  // Built once: compressing the 512 x 512 chain takes a while under the sanitizers.
  Files ExtraFiles() override {
    // BuildFiles also fills DeepLevels() and SingleLevels() on its single run. The static keeps
    // files and levels in step for later tests, and SetUp has called this before a test body reads
    // the levels.
    static const Files files = BuildFiles();
    return files;
  }
  static Files BuildFiles() {
    DDSHead bgra;
    bgra.width = 2;
    bgra.height = 1;
    bgra.pixelFlags = kRGB;
    bgra.bitCount = 32;
    bgra.redMask = 0xFF0000;
    DDSHead cube;
    cube.width = cube.height = 4;
    cube.pixelFlags = kFourCCFlag;
    cube.fourCC = FourCC("DXT1");
    cube.cubeMap = true;
    DDSHead odd = bgra;
    odd.bitCount = 16;
    DDSHead bgr = bgra;  // as common tools write 24-bit files: red in the high byte
    bgr.bitCount = 24;
    DDSHead rgb = bgr;
    rgb.redMask = 0xFF;
    Bytes rle = MakeTGA(2, 1, 24, {0x81, 1, 2, 3, 0, 0});  // a run of two, padded past raw size
    // Byte 2 of a TGA header is the image type; 10 is run-length coded true colour.
    rle[2] = 10;
    Bytes mapped = MakeTGA(2, 1, 8, {0, 1, 0, 0, 0, 0});
    // Byte 1 says that a colour map is present and byte 2 that the pixels index it.
    mapped[1] = 1;
    mapped[2] = 1;
    Bytes cut = MakeDXTFile("DXT5", 8, 8, 4, nullptr);
    // The header still promises four levels of 64 + 16 + 16 + 16 bytes, so only a check of the
    // whole chain against the file size notices the three missing bytes.
    cut.resize(cut.size() - 3);
    return {
        {"t/deep.dds", MakeDXTFile("DXT5", 512, 512, 10, &DeepLevels())},
        {"t/single.dds", MakeDXTFile("DXT1", 8, 4, 1, &SingleLevels())},
        {"t/bgra.dds", MakeDDS(bgra, {10, 20, 30, 40, 50, 60, 70, 80})},
        {"t/cube.dds", MakeDDS(cube, Pattern(8 * 6, 1))},
        {"t/odd.dds", MakeDDS(odd, Pattern(4, 2))},
        {"t/bgr.dds", MakeDDS(bgr, {10, 20, 30, 40, 50, 60})},
        {"t/rgb.dds", MakeDDS(rgb, {10, 20, 30, 40, 50, 60})},
        {"t/rle.tga", rle},
        {"t/mapped.tga", mapped},
        {"t/cut.dds", cut},
        {"t/fake.dds", MakeTGA(1, 1, 32, {1, 2, 3, 4})},
        {"t/wide.png", MakePNG(300, 200, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pattern(300 * 200 * 4, 3))},
        {"t/grey.tga", MakeTGA(2, 2, 8, {1, 2, 3, 4})},
        {"t/rgb.tga", MakeTGA(3, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
    };
  }
  static std::vector<Bytes>& DeepLevels() {
    static std::vector<Bytes> levels;
    return levels;
  }
  static std::vector<Bytes>& SingleLevels() {
    static std::vector<Bytes> levels;
    return levels;
  }
};

// The file has ten levels, 512 down to 1. Level 0 is skipped, so GL level n holds file level n + 1
// and nine uploads remain, 256 down to 1. The record counts only what went up: 4 x (65536 + ... +
// 1) = 349524 bytes.
TEST_F(TextureFilesTest, WithoutDXTUploadsTheTopLevelIsDroppedAndLevelsDecompressed) {
  g_DeviceState.dxtUpload = 0;
  tagITEXINFO record{};
  const uint32_t name = LoadDDSTexture("t/deep.dds", &record);
  ASSERT_NE(name, 0u) << log_->Text();
  EXPECT_EQ(record.format, GL_RGBA);
  EXPECT_EQ(record.components, 4);
  EXPECT_EQ(record.width, 512);  // the record keeps the file's top size
  EXPECT_EQ(CallsStartingWith("glCompressedTexImage2D").size(), 0u);
  const auto uploads = CallsStartingWith("glTexImage2D(3553, ");
  ASSERT_EQ(uploads.size(), 9u) << glrec::Dump();
  EXPECT_EQ(uploads[0], "glTexImage2D(3553, 0, 6408, 256, 256, 0, 6408, 5121, ptr)");
  EXPECT_EQ(uploads[8], "glTexImage2D(3553, 8, 6408, 1, 1, 0, 6408, 5121, ptr)");
  int bytes = 0;
  for (int w = 256; w >= 1; w /= 2) {
    bytes += w * w * 4;
  }
  EXPECT_EQ(record.bytes, bytes);
  EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 33085, 8)"), 1);     // GL_TEXTURE_MAX_LEVEL
  EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 10241, 9987)"), 1);  // mipmapped minification
  int w = 0, h = 0;
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, name, 0, &w, &h), DeepLevels()[1]);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, name, 3, &w, &h), DeepLevels()[4]);
  g_GL.glDeleteTextures(1, &name);

  // A single level keeps its full size.
  tagITEXINFO single{};
  const uint32_t one = LoadDDSTexture("t/single.dds", &single);
  ASSERT_NE(one, 0u);
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, one, 0, &w, &h), DXT1Decoded(SingleLevels()[0]));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  // The recording still covers the first load, so a count of one also shows that the mipmapped
  // texture was not given this filter.
  EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 10241, 9729)"), 1);  // GL_LINEAR
  g_GL.glDeleteTextures(1, &one);
}

TEST_F(TextureFilesTest, WithDXTUploadsEveryLevelGoesUpCompressed) {
  if (!g_DeviceState.dxtUpload) {
    GTEST_SKIP() << "the GL implementation has no s3tc";
  }
  tagITEXINFO record{};
  const uint32_t name = LoadDDSTexture("t/deep.dds", &record);
  ASSERT_NE(name, 0u);
  EXPECT_EQ(record.format, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
  const auto uploads = CallsStartingWith("glCompressedTexImage2D(");
  ASSERT_EQ(uploads.size(), 10u);
  // DXT5 stores 16 bytes for each 4 x 4 block: 128 x 128 blocks make 262144 bytes, and a 1 x 1
  // level still takes a whole block.
  EXPECT_EQ(uploads[0], "glCompressedTexImage2D(3553, 0, 33779, 512, 512, 0, 262144, ptr)");
  EXPECT_EQ(uploads[9], "glCompressedTexImage2D(3553, 9, 33779, 1, 1, 0, 16, ptr)");
  int w = 0, h = 0;
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, name, 2, &w, &h), DeepLevels()[2]);
  g_GL.glDeleteTextures(1, &name);
}

// The file stores blue, green, red, alpha. With RCAPS_BGRA the bytes go up as they are under
// GL_BGRA (32993); without it the loader swaps them and passes GL_RGBA (6408). Both ways must read
// back the same: 10, 20, 30, 40 becomes 30, 20, 10, 40.
TEST_F(TextureFilesTest, BGRADataIsConvertedWhereTheImplementationLacksIt) {
  for (bool bgra : {true, false}) {
    SCOPED_TRACE(bgra);
    if (bgra) {
      g_DeviceState.caps |= RCAPS_BGRA;
    } else {
      g_DeviceState.caps &= ~RCAPS_BGRA;
    }
    glrec::Clear();
    tagITEXINFO record{};
    const uint32_t name = LoadDDSTexture("t/bgra.dds", &record);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(CallsStartingWith("glTexImage2D(3553, 0, 4, 2, 1, 0, ")[0],
              std::string("glTexImage2D(3553, 0, 4, 2, 1, 0, ") + (bgra ? "32993" : "6408") +
                  ", 5121, ptr)");
    EXPECT_EQ(record.format, bgra ? GL_BGRA : GL_RGBA);
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, name, 0, nullptr, nullptr),
              (Bytes{30, 20, 10, 40, 70, 60, 50, 80}));
    g_GL.glDeleteTextures(1, &name);
  }
}

// A red mask of 0xFF0000 puts red in the third byte of a texel, 0xFF in the first. The data bytes
// are equal in both files, so only the mask can explain the different texels. Alpha reads as 255
// because the format has none.
TEST_F(TextureFilesTest, TwentyFourBitChannelOrderFollowsTheMasks) {
  struct Case {
    const char* file;
    int format;
    Bytes texels;
  } cases[] = {
      {"t/bgr.dds", GL_BGR, {30, 20, 10, 255, 60, 50, 40, 255}},
      {"t/rgb.dds", GL_RGB, {10, 20, 30, 255, 40, 50, 60, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    tagITEXINFO record{};
    const uint32_t name = LoadDDSTexture(c.file, &record);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(record.format, c.format);
    EXPECT_EQ(record.components, 3);
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, name, 0, nullptr, nullptr), c.texels);
    g_GL.glDeleteTextures(1, &name);
  }
}

TEST_F(TextureFilesTest, CubeMapsBindAsCubesWithClampedWraps) {
  tagITEXINFO record{};
  const uint32_t name = LoadDDSTexture("t/cube.dds", &record);
  ASSERT_NE(name, 0u);
  EXPECT_EQ(record.cubeMap, 1);
  EXPECT_EQ(glrec::CountText("glBindTexture(34067, " + std::to_string(name) + ")"), 1);
  EXPECT_EQ(glrec::CountText("glTexParameteri(34067, 10242, 10496)"), 1);  // GL_CLAMP
  EXPECT_EQ(glrec::CountText("glEnable(34067)"), 1);
  EXPECT_EQ(glrec::CountText("glDisable(34067)"), 1);
  // The face targets run from 34069 to 34074, so the prefix ending in 340 catches the six of them,
  // one upload for each face.
  EXPECT_EQ(
      CallsStartingWith(g_DeviceState.dxtUpload ? "glCompressedTexImage2D(340" : "glTexImage2D(340")
          .size(),
      6u);
  g_GL.glDeleteTextures(1, &name);
}

// A refused file returns 0. The mapped file has 8-bit pixels just like the grey one, yet its type
// is what must be reported.
TEST_F(TextureFilesTest, RejectedFilesAreLoggedByName) {
  tagITEXINFO record{};
  EXPECT_EQ(LoadDDSTexture("t/fake.dds", &record), 0u);
  EXPECT_EQ(LoadDDSTexture("t/cut.dds", &record), 0u);
  EXPECT_EQ(LoadDDSTexture("t/none.dds", &record), 0u);
  EXPECT_EQ(LoadTGATexture("t/grey.tga", &record), 0u);
  EXPECT_EQ(LoadTGATexture("t/rle.tga", &record), 0u);
  EXPECT_EQ(LoadTGATexture("t/mapped.tga", &record), 0u);
  // An unsupported pixel format still gives a texture, without data.
  const uint32_t empty = LoadDDSTexture("t/odd.dds", &record);
  EXPECT_NE(empty, 0u);
  g_GL.glDeleteTextures(1, &empty);
  EXPECT_TRUE(log_->Holds("t/fake.dds: NOT a DDS file!")) << log_->Text();
  EXPECT_TRUE(log_->Holds("t/cut.dds: the file is shorter than its image data!")) << log_->Text();
  EXPECT_TRUE(log_->Holds("t/grey.tga: unsupported pixel depth!")) << log_->Text();
  EXPECT_TRUE(log_->Holds("t/odd.dds: Unsupported texture type!")) << log_->Text();
  EXPECT_TRUE(log_->Holds("t/rle.tga: Unsupported texture type!")) << log_->Text();
  EXPECT_TRUE(log_->Holds("t/mapped.tga: Unsupported texture type!")) << log_->Text();
  // A file that does not exist is refused silently. The search covers the whole log, so no other
  // message may contain this word.
  EXPECT_FALSE(log_->Holds("none")) << log_->Text();
}

TEST_F(TextureFilesTest, ImagesThatAreNotPowersOfTwoArePadded) {
  struct Case {
    bool anySize;
    int width, height;
    float scaleU, scaleV;
    int wrap;
  } cases[] = {
      {true, 300, 200, 1.0f, 1.0f, GL_CLAMP},
      {false, 512, 256, 0.5859375f, 0.78125f, GL_REPEAT},
  };
  // With RCAPS_NONPOW2 the 300 x 200 image fits as it is, both sides being multiples of 4. Without
  // it the sides grow to 512 x 256, and the scales give the part in use: 300 / 512 and 200 / 256.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anySize);
    if (c.anySize) {
      g_DeviceState.caps |= RCAPS_NONPOW2;
    } else {
      g_DeviceState.caps &= ~RCAPS_NONPOW2;
    }
    glrec::Clear();
    tagITEXINFO record{};
    const uint32_t name = LoadPNGTexture("t/wide.png", &record);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_FLOAT_EQ(record.scaleU, c.scaleU);
    EXPECT_FLOAT_EQ(record.scaleV, c.scaleV);
    EXPECT_EQ(record.format, GL_RGBA);
    EXPECT_EQ(record.bytes, c.width * c.height * 4);
    EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 10242, " + std::to_string(c.wrap) + ")"), 1);
    int w = 0, h = 0;
    const Bytes texels = ReadTexture(GL_TEXTURE_2D, name, 0, &w, &h);
    ASSERT_EQ(w, c.width);
    const Bytes source = Pattern(300 * 200 * 4, 3);
    // Compares the last image row, which starts at 199 x 1200 bytes in the source but at 199 x w x
    // 4 in the texture. A padded copy that ignored the wider rows would fail here.
    EXPECT_TRUE(
        std::equal(source.begin() + 199 * 1200, source.end(), texels.begin() + 199 * w * 4));
    if (w > 300) {
      EXPECT_EQ(texels[300 * 4 + 3], 0);  // padding texels stay zero
    }
    g_GL.glDeleteTextures(1, &name);
  }

  // TGA pixels come in blue, green, red order and go up as red, green, blue.
  tagITEXINFO record{};
  // The loop ends with RCAPS_NONPOW2 cleared, so 3 x 1 grows to 4 x 1 and four texels are
  // expected. The last one is padding: black, with alpha 255 because the format has no alpha.
  const uint32_t rgb = LoadTGATexture("t/rgb.tga", &record);
  ASSERT_NE(rgb, 0u);
  EXPECT_EQ(record.format, GL_RGB);
  EXPECT_EQ(record.width, 4);  // 3 rounded up to a multiple of 4 (or the next power of two)
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, rgb, 0, nullptr, nullptr),
            (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 0, 0, 0, 255}));
  g_GL.glDeleteTextures(1, &rgb);
}

}  // namespace

namespace {
// GL counts rows from the bottom and PNG from the top, so the red lower half must end up in the
// last rows. The clears write alpha 0 while the file must hold 255. The 64 x 48 shot must show the
// whole picture reduced: a cut from the bottom-left corner would be red throughout.
TEST_F(TextureFilesTest, ScreenshotsAreWrittenTopRowFirstAsOpaquePNG) {
  g_GL.glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  g_GL.glScissor(0, 0, kWidth, kHeight / 2);  // the lower half red
  g_GL.glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  g_GL.glScissor(0, 0, kWidth, kHeight);
  for (auto size : {std::pair{kWidth, kHeight}, std::pair{64, 48}}) {
    const std::string path = dir_ + "/shots/" + std::to_string(size.first) + ".png";
    ASSERT_EQ(SaveScreenshot(path.c_str(), size.first, size.second), 1);
    CPNGImage shot;
    ASSERT_EQ(shot.ReadPNG(path.c_str()), 1);
    EXPECT_EQ(shot.GetWidth(), size.first);
    EXPECT_EQ(shot.GetHeight(), size.second);
    const uint8_t* top = shot.GetPixels();
    const uint8_t* bottom = shot.GetPixels() + size_t(shot.GetHeight() - 1) * shot.GetStride();
    EXPECT_EQ(Bytes(top, top + 4), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(bottom, bottom + 4), (Bytes{255, 0, 0, 255}));
  }
}
}  // namespace
