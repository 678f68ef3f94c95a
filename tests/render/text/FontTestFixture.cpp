/*
 * Makes the files that the font tests read and brings the font manager up and down around each
 * test. The descriptions are short texts written here, the pages are encoded to PNG in memory, the
 * TrueType files come from the disk, and "Real" is run through the bitmap font tool. The device
 * fixture starts first and ends last, with the font manager's life inside it.
 */
#include "render/text/FontTestFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/glyphs/GlyphSystem.h"
#include "render/device/CPNGImage.h"
#include "render/device/VertexBuffer.h"
#include "render/text/FontManager.h"
#include "tools/fontgen/ContentFonts.h"
#include "render/text/RenderTextEntry.h"

using imagetest::Bytes;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An RGBA picture as a PNG file image.
Bytes EncodePNG(int width, int height, const uint8_t* rgba) {
  // 32 bits per pixel match the 4 bytes per pixel copied below, so rgba must hold width * height *
  // 4 bytes.
  CPNGImage image;
  image.CreatePNGImage(width, height, 32, nullptr);
  std::memcpy(image.GetPixels(), rgba, size_t(width) * size_t(height) * 4);
  size_t length = 0;
  uint8_t* png = image.EncodePNG(&length);
  // The encoder's block is copied so that it can be given back here with FreeImageBlock.
  Bytes out(png, png + length);
  FreeImageBlock(png);
  return out;
}

// Lines end in CR LF here and in LF alone in Common. The kerning line has no part in measuring:
// "AB" is expected to be 10 + 8 texels wide.
const char* const kMini =
    "info face=\"Mini\" size=16\r\n"
    "common lineHeight=16 base=12 scaleW=64 scaleH=64 pages=1\r\n"
    "page id=0 file=\"Mini_0.png\"\r\n"
    "chars count=4\r\n"
    "char id=65 x=0 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=10 page=0\r\n"
    "char id=66 x=8 y=0 width=6 height=12 xoffset=0 yoffset=2 xadvance=8 page=0\r\n"
    "char id=32 x=16 y=0 width=4 height=0 xoffset=0 yoffset=0 xadvance=5 page=0\r\n"
    "char id=37 x=24 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=9 page=0\r\n"
    "kerning first=65 second=66 amount=-1\r\n";

// The line height is the one value that differs, so a test can tell from the font's size which
// description was loaded, such as 20 for "Arial24en" and 30 for "Arial24".
std::string Common(int lineHeight) {
  return "common lineHeight=" + std::to_string(lineHeight) +
         " base=10 scaleW=64 scaleH=64 pages=1\npage id=0 file=\"Mini_0.png\"\n"
         "char id=65 x=0 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=10\n";
}

}  // namespace

Bytes ReadDiskFile(const char* path) {
  // A file that cannot be opened gives empty bytes and no error here.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DeviceTextureListTest::Files FontTest::ExtraFiles() {
  const std::string f = kFolder;
  // "Gone.png" has no entry, which is what makes the page of "NoPage" fail to load.
  Files files = {
      {f + "Mini.fnt", Text(kMini)},
      {f + "Mini_0.png", EncodePNG(64, 64, Bytes(64 * 64 * 4, 255).data())},
      {f + "Arial24en.fnt", Text(Common(20))},
      {f + "Arial24.fnt", Text(Common(30))},
      {f + "NoPage.fnt", Text("common lineHeight=16 base=12 scaleW=64 scaleH=64\n"
                              "page id=0 file=\"Gone.png\"\n")},
      {f + "Empty.fnt", {}},
      {f + "ZeroHeight.fnt", Text(Common(0))},
      {f + "LongFile.fnt", Text("page id=0 file=\"" + std::string(900, 'x') + ".png\"\n")},
      {f + "Sans.ttf", ReadDiskFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
      {f + "ipag.ttf", ReadDiskFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")},
      {f + "Hollow.ttf", {}},
  };
  SBitmapFontSpec spec;
  spec.ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  spec.name = "Real";
  spec.size = 20;
  std::string fnt, pixels, error;
  InstallGlyphSystem(nullptr);  // the tool reads the disk file
  const bool made = MakeBitmapFont(spec, &fnt, &pixels, &error);
  EXPECT_TRUE(made) << error;
  // ASSERT_TRUE needs a function returning void, so a failure is recorded above and the remaining
  // files are returned without "Real".
  if (!made) {
    return files;
  }
  files.emplace_back(f + "Real.fnt", Text(fnt));
  files.emplace_back(f + "Real_0.png", EncodePNG(spec.pageSize, spec.pageSize,
                                                 reinterpret_cast<const uint8_t*>(pixels.data())));
  return files;
}

void FontTest::SetUp() {
  DeviceTextureListTest::SetUp();
  ResetFontManager();
  StartEntry(RenderTextEntry());
}

void FontTest::TearDown() {
  // Fonts hold page textures and vertex buffers, so they go before the device does.
  ResetFontManager();
  DeviceTextureListTest::TearDown();
}

const FontTest::Vertex* FontTest::Vertices(const tagFONTINFO* font) {
  return reinterpret_cast<const Vertex*>(font->vertexBuffer->vertexData);
}
