#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PBaseArray.h"
#include "core/PDataPaths.h"
#include "gfx/PRessourceMaster.h"
#include "core/PackTestFiles.h"
#include "engine/PConfigList.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/ITextMaster.h"
#include "gfx/text/PLoadingScreenScene.h"
#include "platform/glyphs/GlyphSystem.h"
#include "registry/RegisterTypes.h"
#include "render/device/CPNGImage.h"
#include "render/device/TextureTestFixture.h"
#include "render/text/FontManager.h"
#include "render/text/FreeTypePort.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "tools/fontgen/ContentFonts.h"
#include "ui/PFont.h"
#include "ui/PTextMaster.h"
#include "gfx/text/GfxTextEntry.h"
#include "ui/UiEntry.h"

namespace {

using imagetest::Bytes;

Bytes EncodePNG(int width, int height, const std::uint8_t* rgba) {
  CPNGImage image;
  image.CreatePNGImage(width, height, 32, nullptr);
  std::memcpy(image.GetPixels(), rgba, size_t(width) * size_t(height) * 4);
  size_t length = 0;
  std::uint8_t* png = image.EncodePNG(&length);
  Bytes out(png, png + length);
  FreeImageBlock(png);
  return out;
}

// The loading screen on the test window: a dark blue "loading" picture, and the font list
// with the one font "popstar" (DejaVu Sans Bold at 32 pixels, made by the font tool) as the
// content has it.
class LoadingTitleTest : public DeviceTextureListTest {
 protected:
  Files ExtraFiles() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    Files files;
    SBitmapFontSpec spec;
    spec.ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    spec.name = "popstar";
    spec.size = 32;
    std::string fnt, pixels, error;
    InstallGlyphSystem(nullptr);
    EXPECT_TRUE(MakeBitmapFont(spec, &fnt, &pixels, &error)) << error;
    files.emplace_back("Data/fonts/skate/popstar.fnt", Bytes(fnt.begin(), fnt.end()));
    const std::string def = "popstar.fnt\n// end";
    files.emplace_back("Data/fonts/skate/popstar.def", Bytes(def.begin(), def.end()));
    files.emplace_back("Data/fonts/skate/textures/popstar_0.png",
                       EncodePNG(spec.pageSize, spec.pageSize,
                                 reinterpret_cast<const std::uint8_t*>(pixels.data())));
    std::vector<std::uint8_t> picture(16 * 16 * 4);
    for (size_t i = 0; i < picture.size(); i += 4) {
      picture[i + 2] = 80;
      picture[i + 3] = 255;
    }
    for (const char* name : {"loadinghi", "loadinglo"}) {
      files.emplace_back(std::string("Data/images/textures/") + name + ".png",
                         EncodePNG(16, 16, picture.data()));
    }
    // The font list's packed form, written through the list writer.
    const std::string folder = testenv::FreshDir("fontlist");
    const std::string list = folder + "/fonts.prb";
    {
      testenv::ScopedPack writer(folder);  // the list writer writes through a pack
      PBaseArray<PNode> nodes;
      PFont* font = CreatePFont("popstar");
      nodes.Add(font);
      EXPECT_TRUE(WriteConfigListBinary(list.c_str(), nodes));
      delete font;
    }
    const std::string bytes = packtest::ReadText(list);
    files.emplace_back("Data/resources/fonts.prb", Bytes(bytes.begin(), bytes.end()));
    return files;
  }
  void SetUp() override {
    DeviceTextureListTest::SetUp();
    SetDataRootPath("Data/");
    // TrueType fonts read through the pack, as the text library's entry has them.
    InstallGlyphSystem(&FreeTypePortProvider());
    InstallLoadingScreenScene(&LoadingScreenSceneProvider());
    StartEntry(UiEntry());
  }
  void TearDown() override {
    GetLoadingScreen()->Release();
    InstallLoadingScreenScene(nullptr);
    GetTextMaster()->Reset();
    InstallTextMaster(nullptr);
    SetDataRootPath("");
    InstallGlyphSystem(nullptr);
    DeviceTextureListTest::TearDown();
  }
  // Near-white pixels of the rows from the bottom up to rows (the title is white on dark blue).
  static int BrightPixels(int rows) {
    int bright = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto p = Pixel(x, y);
        bright += p[0] > 160 && p[1] > 160 && p[2] > 160 ? 1 : 0;
      }
    }
    return bright;
  }
  int DrawWithTitle(const char* title) {
    PModuleLoadingScreen* screen = GetLoadingScreen();
    screen->SetTitleText(title);
    screen->ShowFull("loading", nullptr);
    screen->Draw();  // into the back buffer, without presenting
    return BrightPixels(kHeight / 2);
  }
};

TEST_F(LoadingTitleTest, TheTitleIsDrawnOnceTheFontsAreLoaded) {
  PModuleLoadingScreen* screen = GetLoadingScreen();
  screen->Init();
  EXPECT_EQ(DrawWithTitle("LOADING"), 0) << "no fonts yet: no title";
  GetTextMaster()->LoadFonts();
  ASSERT_TRUE(GetTextMaster()->IsReady());
  ASSERT_GT(GetTextMaster()->FindFont("popstar")->GetPageCount(), 0);
  const int title = DrawWithTitle("LOADING");
  EXPECT_GT(title, 20) << "the title's glyphs";
  EXPECT_EQ(DrawWithTitle(" "), 0) << "a blank title draws nothing";
  // The title ends right of the middle, left of the right edge (right-aligned).
  DrawWithTitle("LOADING");
  int rightmost = -1;
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto p = Pixel(x, y);
      if (p[0] > 160 && p[1] > 160 && p[2] > 160 && x > rightmost) {
        rightmost = x;
      }
    }
  }
  EXPECT_GT(rightmost, kWidth / 4);
  EXPECT_LT(rightmost, kWidth - 20);
}

// An engine string holds the degree sign as its code-page byte: it is drawn as the font's own
// glyph of that code (the rotate tool's "Rot. Snap 90" option text ends in it).
TEST_F(LoadingTitleTest, ACodePageDegreeSignIsDrawn) {
  GetLoadingScreen()->Init();
  GetTextMaster()->LoadFonts();
  ASSERT_TRUE(GetTextMaster()->IsReady());
  const int plain = DrawWithTitle("SNAP 90");
  const int degrees = DrawWithTitle("SNAP 90\xB0");
  const int letterO = DrawWithTitle("SNAP 90O");
  EXPECT_GT(degrees, plain) << "the degree sign's ring";
  EXPECT_LT(degrees, letterO) << "a raised small ring, less than a capital O";
}

// The game's start fades the loading picture out with its own name: the title stays on it
// through the fade; a fade-out without a name leaves the layout, and the title goes.
TEST_F(LoadingTitleTest, TheTitleStaysWhileTheLoadingPictureFadesOut) {
  PModuleLoadingScreen* screen = GetLoadingScreen();
  screen->Init();
  GetTextMaster()->LoadFonts();
  ASSERT_GT(DrawWithTitle("LOADING"), 20);
  screen->FadeOut("loading");
  screen->Update(0.05f);
  EXPECT_GT(BrightPixels(kHeight / 2), 20) << "the first fade-out frame";
  EXPECT_EQ(screen->GetState(), PModuleLoadingScreen::LOAD_FADE_OUT);
  screen->FadeOut("");
  screen->Update(0.05f);
  EXPECT_EQ(BrightPixels(kHeight), 0);
}

// The content's CJK font behind the "jp" remap: in Japanese the title draws Han glyphs from the
// TrueType font (the bitmap font has none).
class JapaneseTitleTest : public LoadingTitleTest {
 protected:
  Files ExtraFiles() override {
    Files files = LoadingTitleTest::ExtraFiles();
    const std::string font = packtest::ReadText("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    files.emplace_back("Data/Res/Fnt/ipag.ttf", Bytes(font.begin(), font.end()));
    EXPECT_GT(files.back().second.size(), 1000000u);
    return files;
  }
  void TearDown() override {
    ResetLanguage();
    LoadingTitleTest::TearDown();
  }
};

TEST_F(JapaneseTitleTest, TheJapaneseRemapDrawsHanGlyphs) {
  ASSERT_TRUE(IsLanguageCodeKnown("jp"));
  GetLoadingScreen()->Init();
  GetTextMaster()->LoadFonts();
  PFont* font = GetTextMaster()->FindFont("popstar");
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetTrueTypeFont(), nullptr) << "the jp remap's font";
  SelectFont(font->GetTrueTypeFont());
  const std::uint16_t han[] = {0x65E5, 0x672C, 0x8A9E};  // the Japanese for "Japanese"
  EXPECT_EQ(PrepareGlyphs(han, 3, 0), 0) << "every glyph is in the font";
  EXPECT_EQ(DrawWithTitle(""), 0);
  EXPECT_GT(DrawWithTitle("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), 40) << "the glyphs' pixels";
  EXPECT_EQ(BrightPixels(kHeight), BrightPixels(kHeight / 2)) << "one line high, in the lower half";
}

}  // namespace
