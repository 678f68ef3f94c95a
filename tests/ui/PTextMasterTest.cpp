/*
 * Tests the text master together with real fonts, texts and scene objects, on a small data folder
 * written to disk for each test. SetUp writes the files and sets the data root before the UI and
 * graphics entries start; the tests then call LoadFonts themselves, so they can alter a file
 * first. Texts made by MakeText register with the master, and later changes of font, visibility or
 * input controls must reach them without further calls. Master, settings and language are global,
 * so TearDown resets them all.
 */
#include "ui/PTextMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/IResourceMaster.h"
#include "engine/ITextMaster.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PObject.h"
#include "support/ScopedPack.h"
#include "ui/PFont.h"
#include "gfx/GfxEntry.h"
#include "ui/UiEntry.h"

namespace {

namespace fs = std::filesystem;

// A glyph descriptor without a page: its glyphs and kernings are read, nothing is drawn.
const char* const kMiniFnt =
    "info face=\"Mini\" size=16\n"
    "common lineHeight=50 base=40 scaleW=100 scaleH=200 pages=1\n"
    "chars count=4\n"
    "char id=65 x=10 y=20 width=25 height=50 xoffset=5 yoffset=10 xadvance=30 page=0\n"
    "char id=66 x=40 y=20 width=20 height=40 xoffset=0 yoffset=10 xadvance=25 page=0\n"
    "char id=300 x=0 y=0 width=9 height=9 xoffset=0 yoffset=0 xadvance=9 page=0\n"
    "char id=255 x=60 y=20 width=10 height=10 xoffset=0 yoffset=0 xadvance=15 page=0\n"
    "kernings count=3\n"
    "kerning first=65 second=65 amount=-10\n"
    "kerning first=65 second=66 amount=5\n"
    "kerning first=66 second=65 amount=-5\n";

// A data root "<dir>/game/data/" with the fonts "Mini" and "Second" (in that order in the
// font list) under "fonts/skate/" and the English texts.
class TextMasterTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    // A function-local static runs the registration once per process, although SetUp runs before
    // every test.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    fs::create_directories(Path("game/data/fonts/skate"));
    fs::create_directories(Path("game/data/resources"));
    fs::create_directories(Path("media/config"));
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/data/").c_str()));
    // The entry is the middle line. The closing comment has no line end, which does no harm here
    // because a final line without one is not read as an entry.
    Write("game/data/fonts/skate/Mini.def", "// the test font\nMini.fnt\n// end");
    Write("game/data/fonts/skate/Mini.fnt", kMiniFnt);
    Write("game/data/fonts/skate/Second.def", "Mini.fnt\n");
    // The order of the nodes fixes the font indices: "Mini" is 0 and so the fallback for unknown
    // names, "Second" is 1.
    Write("media/config/fonts.xml",
          "<fonts><node name=\"Mini\" type=\"Font\"/><node name=\"Second\" type=\"Font\"/>"
          "</fonts>");
    // The suffixes on the keys are what the variant tests rely on: hint has only a Touch form, ok
    // has Pad and PadPC forms but no Touch, and plain has none.
    Write("game/data/texts_en.xml",
          "<texts><global><hint>Press A</hint><hintTouch>Tap</hintTouch><plain>Plain</plain>"
          "<ok>OK</ok><okPad>OK pad</okPad><okPadPC>&lt;advance&gt; OK pad PC</okPadPC>"
          "</global></texts>");
    master_ = GetTextMaster();
    StartEntry(UiEntry());  // as the game does at start-up
    StartEntry(GfxEntry());
  }
  // Objects go first, while the group they were initialised with and the master that lists their
  // texts are still there. After that the global masters, language, settings and data root are
  // cleared for the next test.
  void TearDown() override {
    for (PObject* object : objects_) {
      object->FinalCleanup();
      delete object;
    }
    group_.FinalCleanup();
    master_->Reset();
    InstallTextMaster(nullptr);
    InstallResourceMaster(nullptr);
    GetRessourceMaster()->Reset();
    ResetLanguage();
    GetSettings()->ResetToDefaults();
    SetDataRootPath("");
  }
  void Write(const char* name, const std::string& text) { packtest::WriteText(Path(name), text); }

  // A text on an object of the test's group (tracked unless it uses the render queue).
  P3DText* MakeText(const char* text, int renderQueue = 0) {
    PObject* object = PObject::CreateNamed("textObject");
    object->InitOnce(&group_);
    P3DText* shape = CreateP3DText("textShape");
    // The render queue choice is made before the shape joins its object, so a queued text has no
    // moment in which it could enter the visible list.
    shape->SetUseRenderQueue(renderQueue);
    shape->SetText(text);
    object->SetShape(shape);
    objects_.push_back(object);
    return shape;
  }
  bool Visible(P3DText* text) const {
    const auto& list = master_->GetVisibleTexts();
    return std::find(list.begin(), list.end(), text) != list.end();
  }

  PTextMaster* master_ = nullptr;
  PDNode group_;
  // Owned by the fixture: TearDown cleans up and deletes each entry. A test that deletes an object
  // itself must take it out of here first.
  std::vector<PObject*> objects_;
};

TEST_F(TextMasterTest, FontsComeFromTheListAndUnknownNamesGetTheFirst) {
  EXPECT_FALSE(master_->HasFonts());
  // The fallback to the first font needs a first font, so callers must expect null until LoadFonts
  // has run.
  EXPECT_EQ(master_->FindFont("Mini"), nullptr) << "no fonts, no font";
  master_->LoadFonts();
  ASSERT_EQ(master_->GetFontCount(), 2);
  PFont* first = master_->GetFont(0);
  EXPECT_STREQ(first->GetName(), "Mini");
  EXPECT_TRUE(master_->IsReady());
  EXPECT_EQ(master_->FindFont("Second"), master_->GetFont(1));
  EXPECT_EQ(master_->FindFont("Unknown"), first);
  EXPECT_EQ(master_->FindFont("second"), first) << "names compare exactly";
  EXPECT_EQ(master_->FindFont(nullptr), first);

  P3DText* text = MakeText("hello");
  EXPECT_STREQ(text->GetFontName(), "Mini") << "a text without a font name gets the first";
  text->SetFontName("Nowhere");
  EXPECT_EQ(text->GetFont(), first);
  // The fallback replaces the name as well as the font. "Nowhere" is forgotten, and since a reload
  // binds by name, the text would come back with "Mini".
  EXPECT_STREQ(text->GetFontName(), "Mini");
  text->SetFontName("Second");
  EXPECT_STREQ(text->GetFontName(), "Second");
  text->SetFontName("");
  EXPECT_STREQ(text->GetFontName(), "Second") << "an empty name is ignored";

  // A reload replaces the fonts; the texts bind to the new ones by name.
  master_->LoadFonts();
  // The old PFont objects are gone after a reload, so pointers such as first must not be used from
  // here on.
  EXPECT_EQ(text->GetFont(), master_->GetFont(1));
  master_->FinalCleanupFonts();
  EXPECT_FALSE(master_->HasFonts());
  EXPECT_EQ(text->GetFont(), nullptr) << "no text keeps a deleted font";
  // The name outlives the font, which is what lets a text find its font again after a later load.
  EXPECT_STREQ(text->GetFontName(), "Second");
  EXPECT_FALSE(text->IsRenderable());
}

TEST_F(TextMasterTest, AHiddenObjectsTextLeavesTheVisibleListAndComesBack) {
  master_->LoadFonts();
  P3DText* text = MakeText("visible");
  PObject* object = text->GetOwnerObject();
  EXPECT_TRUE(Visible(text));
  object->SetVisible(0);
  EXPECT_FALSE(Visible(text));
  object->SetVisible(1);
  EXPECT_TRUE(Visible(text));
  // Hiding and showing again must not add a second entry for the same text.
  EXPECT_EQ(master_->GetVisibleTexts().size(), 1u) << "listed once";
  text->SetText("");
  EXPECT_FALSE(Visible(text)) << "an empty text is not renderable";
  text->SetText("back");
  EXPECT_TRUE(Visible(text));

  // Clean-up forgets the text in both lists.
  objects_.clear();
  // The list was emptied above so that TearDown does not delete this object a second time.
  object->FinalCleanup();
  delete object;
  EXPECT_TRUE(master_->GetRegisteredTexts().empty());
  EXPECT_TRUE(master_->GetVisibleTexts().empty());
}

TEST_F(TextMasterTest, ATextThatUsesTheRenderQueueIsNeverInTheVisibleList) {
  master_->LoadFonts();
  P3DText* text = MakeText("queued", 1);
  PObject* object = text->GetOwnerObject();
  EXPECT_EQ(master_->GetRegisteredTexts().size(), 1u);
  // Showing an object and changing its text are the two events that put an ordinary text back on
  // the visible list, so both are tried on a queued one. It stays registered all the same.
  for (int visible : {0, 1, 0, 1}) {
    object->SetVisible(visible);
    EXPECT_FALSE(Visible(text));
  }
  text->SetText("changed");
  EXPECT_TRUE(master_->GetVisibleTexts().empty());
}

TEST_F(TextMasterTest, PadToTouchMakesAKeyedTextShowItsTouchVariant) {
  ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
  master_->LoadFonts();
  P3DText* keyed = MakeText("x");
  P3DText* plain = MakeText("x");
  keyed->SetTextKey("/global/hint");
  plain->SetTextKey("/global/plain");
  EXPECT_STREQ(keyed->GetText(), "Press A");
  // Control 0 is the pad. hint has no pad variant, so the lookup falls back to the plain key and
  // the text stays the same.
  GetSettings()->SetInputControls(0);
  EXPECT_STREQ(keyed->GetText(), "Press A");
  // Changing the setting is enough: the keyed text looks itself up again, now trying
  // /global/hintTouch before /global/hint. The test never touches the text in between.
  GetSettings()->SetInputControls(2);
  EXPECT_STREQ(keyed->GetText(), "Tap");
  EXPECT_STREQ(plain->GetText(), "Plain") << "no variant: the plain text";
  GetSettings()->SetInputControls(0);
  EXPECT_STREQ(keyed->GetText(), "Press A");
  keyed->SetTextKey("/global/missing");
  EXPECT_STREQ(keyed->GetText(), "Press A") << "a missing text leaves the text as it was";
}

TEST_F(TextMasterTest, APadOnThePcTriesPadPCThenPadThenThePlainText) {
  ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
  master_->LoadFonts();
  P3DText* ok = MakeText("x");
  ok->SetTextKey("/global/ok");
  struct Case {
    int platform, controls;
    const char* text;
  };
  // Each case changes the controls, so the suffixes are set afresh.
  for (const Case& c :
       {Case{0, 1, "OK"}, Case{0, 0, "B1 OK pad PC"}, Case{0, 2, "OK"}, Case{4, 0, "OK pad"}}) {
    // The platform must be set before the controls, because the change of controls is what makes
    // the text look itself up again.
    GetSettings()->SetPlatformTarget(c.platform);
    GetSettings()->SetInputControls(c.controls);
    EXPECT_STREQ(ok->GetText(), c.text) << c.platform << "/" << c.controls;
  }
}

TEST_F(TextMasterTest, TheDescriptionReadsItsGlyphsAndKerningsAsStored) {
  master_->LoadFonts();
  const PFont& font = *master_->GetFont(0);
  const PFontGlyph& a = font.GetGlyph('A');
  // Texture edges are moved half a pixel and divided by the page size: left is (10 + 0.5) / 100,
  // right is (10 + 25 + 0.5) / 100. Top and bottom use the page height of 200.
  EXPECT_FLOAT_EQ(a.left, 10.5f / 100.0f);
  EXPECT_FLOAT_EQ(a.top, 20.5f / 200.0f);
  EXPECT_FLOAT_EQ(a.right, 35.5f / 100.0f);
  EXPECT_FLOAT_EQ(a.bottom, 70.5f / 200.0f);
  // Horizontal sizes are scaled to a line height of 43, so the width is 21.5 and the advance 25.8.
  // Height and offsets stay fractions of the line height: 50 / 50, 5 / 50 and 10 / 50.
  EXPECT_FLOAT_EQ(a.width, 25.0f / 50.0f * 43.0f);
  EXPECT_FLOAT_EQ(a.height, 1.0f);
  EXPECT_FLOAT_EQ(a.xOffset, 0.1f);
  EXPECT_FLOAT_EQ(a.yOffset, 0.2f);
  EXPECT_FLOAT_EQ(a.xAdvance, 30.0f / 50.0f * 43.0f);
  EXPECT_GT(font.GetGlyph(255).width, 0.0f) << "id 255 is kept";
  EXPECT_EQ(font.GetGlyph(300 & 0xff).width, 0.0f) << "id 300 is ignored";
  ASSERT_EQ(font.GetKernings().size(), 3u);
  // Pairs keep the order of the descriptor, so index 1 is A followed by B.
  EXPECT_FLOAT_EQ(font.GetKernings()[1].amount, 2.0f) << "5 at line height 50";
  // The lookup walks back over the pairs of one first character.
  EXPECT_FLOAT_EQ(font.GetKerning('A', 'B', 0), 2.0f);
  EXPECT_FLOAT_EQ(font.GetKerning('A', 'A', 0), -4.0f);
  EXPECT_FLOAT_EQ(font.GetKerning('B', 'A', 0), -2.0f);
  EXPECT_FLOAT_EQ(font.GetKerning('B', 'B', 0), 0.0f);
  EXPECT_FLOAT_EQ(font.GetKerning('A', 'B', 1), 0.0f) << "none with fixed digits";
  EXPECT_FLOAT_EQ(font.GetKerning('A', 0, 0), 0.0f);
  EXPECT_EQ(font.GetPalette().size(), 6u);

  // "Second"'s description ends in a line end, so its one line is read as well.
  EXPECT_GT(master_->GetFont(1)->GetGlyph('A').width, 0.0f);
}

TEST_F(TextMasterTest, AFinalLineWithoutALineEndIsNoEntry) {
  Write("game/data/fonts/skate/Mini.def", "Mini.fnt");
  master_->LoadFonts();
  // The font is still in the list, only without glyphs. "Second" reads the same Mini.fnt through a
  // terminated line, which rules out the descriptor as the cause.
  EXPECT_EQ(master_->GetFont(0)->GetGlyph('A').width, 0.0f);
  EXPECT_GT(master_->GetFont(1)->GetGlyph('A').width, 0.0f);
}

TEST_F(TextMasterTest, AFontFileOutsideTheDataFolderIsNotRead) {
  Write("game/outside/Mini.fnt", kMiniFnt);
  // Three steps up from fonts/skate lead to game/, so the path names the file just written. It
  // exists and is valid; only its place outside the data root keeps it from being read.
  Write("game/data/fonts/skate/Second.def", "../../../outside/Mini.fnt\n");
  master_->LoadFonts();
  ASSERT_EQ(master_->GetFontCount(), 2);
  EXPECT_GT(master_->GetFont(0)->GetGlyph('A').width, 0.0f);
  EXPECT_EQ(master_->GetFont(1)->GetGlyph('A').width, 0.0f);
}

TEST_F(TextMasterTest, WidthsFollowGlyphsGapsKerningAndEscapes) {
  master_->LoadFonts();
  PFont& font = *master_->GetFont(0);
  const float f = 43.0f / 43.0f;  // height 43, scale 1
  const float a = 21.5f, b = 17.2f;
  // The gap is the advance minus the glyph width, 4.3 for both letters. "AB" is therefore 25.8 + 2
  // + 21.5 = 49.3, and "A|2B" is 47.3 because the kerning is lost.
  const float gapA = 25.8f - a, gapB = 21.5f - b;
  EXPECT_NEAR(font.GetTextWidth("A", 43.0f, 0, 1.0f), (a + gapA) * f, 1e-4);
  EXPECT_NEAR(font.GetTextWidth("AB", 43.0f, 0, 1.0f), a + gapA + 2.0f + b + gapB, 1e-4);
  EXPECT_NEAR(font.GetTextWidth("A|2B", 43.0f, 0, 1.0f), a + gapA + b + gapB, 1e-4)
      << "the escape pair takes no room (and A is not kerned against the escape)";
  // A glyph of width 0 counts 24 and the default gap 3.6.
  EXPECT_NEAR(font.GetTextWidth("z", 43.0f, 0, 1.0f), 24.0f + 3.6f, 1e-4);
  // Height and scale multiply, so twice the height at half the scale gives the same width.
  EXPECT_NEAR(font.GetTextWidth("AB", 86.0f, 0, 0.5f), font.GetTextWidth("AB", 43.0f, 0, 1.0f),
              1e-4);
  EXPECT_EQ(font.GetTextWidth("", 43.0f, 0, 1.0f), 0.0f);
}

TEST_F(TextMasterTest, PaletteIndicesSelectEntriesWithTheTextsAlpha) {
  master_->LoadFonts();
  const PFont& font = *master_->GetFont(0);
  const PFontColor text(0x80102030u, 0x40405060u);
  struct Case {
    int index;
    std::uint32_t first, second;
  };
  // Index 0 gives the text's own colours. 1 to 6 take red, green and blue from the palette and the
  // top byte, the alpha, from each of the text's two colours. Other indices leave the output
  // alone, which the 0x11111111 and 0x22222222 start values reveal.
  for (const Case& c : {Case{0, 0x80102030u, 0x40405060u}, Case{2, 0x80ffffffu, 0x40ffffffu},
                        Case{1, 0x80dcdcdcu, 0x40dcdcdcu}, Case{6, 0x800000ffu, 0x400000ffu},
                        Case{7, 0x11111111u, 0x22222222u}, Case{-1, 0x11111111u, 0x22222222u}}) {
    PFontColor out(0x11111111u, 0x22222222u);
    font.SelectPaletteColour(out, text, c.index);
    EXPECT_EQ(out.colour1, c.first) << c.index;
    EXPECT_EQ(out.colour2, c.second) << c.index;
  }
}

TEST_F(TextMasterTest, PackedFontsRoundTripAndDamagedOnesAreRefused) {
  master_->LoadFonts();
  PFont& font = *master_->GetFont(0);
  PStringArray pages;
  const std::string path = Path("game/data/fonts/skate/Copy.pbf");
  ASSERT_EQ(font.WritePbf(path.c_str(), pages), 1);
  PFont copy;
  ASSERT_EQ(copy.ReadPbf(path.c_str()), 1);
  copy.IndexKernings();
  for (int code : {int('A'), int('B'), 255}) {
    EXPECT_EQ(copy.GetGlyph(code).width, font.GetGlyph(code).width);
    EXPECT_EQ(copy.GetGlyph(code).bottom, font.GetGlyph(code).bottom);
    EXPECT_EQ(copy.GetGlyph(code).xAdvance, font.GetGlyph(code).xAdvance);
  }
  EXPECT_FLOAT_EQ(copy.GetKerning('A', 'B', 0), 2.0f);

  std::string bytes = packtest::ReadText(path);
  // A kerning record has 8 bytes, so removing 5 leaves the last of the three incomplete.
  packtest::WriteText(path, bytes.substr(0, bytes.size() - 5));
  PFont cut;
  EXPECT_EQ(cut.ReadPbf(path.c_str()), 0) << "a kerning table past the end";
  // The length is passed explicitly because the data contains a zero byte, at which a plain C
  // string would end.
  packtest::WriteText(path, std::string("\x10\x00\xff\xff\xff\x7f", 6));
  EXPECT_EQ(cut.ReadPbf(path.c_str()), 0) << "a page name longer than the file";
  EXPECT_EQ(cut.ReadPbf(Path("game/data/fonts/skate/None.pbf").c_str()), 0);
  EXPECT_EQ(cut.GetGlyph('A').width, 0.0f) << "nothing taken from refused files";
}

TEST_F(TextMasterTest, CreatingBinariesWritesEveryLanguagesPackedFontsAndReadsThemBack) {
  // "Second" has a Russian description of its own; "Mini" has one for all languages.
  Write("game/data/fonts/skate/Second_ru.def", "Mini.fnt\n");
  GetSettings()->SetLanguageCode("de");
  GetSettings()->SetLoadBinaries(0);  // else the first packed file written is read back
  GetSettings()->SetCreateBinaries(1);
  master_->BuildFontsForAllLanguages();
  // The packed file takes its name from the description it was built from: Mini.def serves every
  // language and gives Mini.pbf, Second_ru.def gives Second_ru.pbf. German has no description of
  // its own, so no _de file appears.
  EXPECT_TRUE(packtest::FileExists(Path("game/data/fonts/skate/Mini.pbf")));
  EXPECT_TRUE(packtest::FileExists(Path("game/data/fonts/skate/Second_ru.pbf")));
  EXPECT_FALSE(packtest::FileExists(Path("game/data/fonts/skate/Second_de.pbf")));
  EXPECT_STREQ(GetSettings()->GetLanguageCode(), "de") << "the language is restored";
  EXPECT_STREQ(GetCurrentLanguageCode(), "de");
  EXPECT_EQ(master_->GetFontCount(), 2);

  // Read from the packed file: the description is no longer needed.
  GetSettings()->SetCreateBinaries(0);
  GetSettings()->SetLoadBinaries(1);
  // With the description emptied, glyph A can only come from Mini.pbf.
  Write("game/data/fonts/skate/Mini.def", "");
  master_->LoadFonts();
  EXPECT_GT(master_->GetFont(0)->GetGlyph('A').width, 0.0f);
}

TEST(FontMarkerImageTest, MarkerRowsAndColumnsCutTheGlyphCells) {
  // 8 x 8: marker rows 0 and 4; row 0 has a separator at column 4, row 4 none.
  constexpr int kW = 8, kH = 8;
  std::vector<std::uint8_t> image(kW * kH * 4, 0);
  // Marks one pixel of the four-byte-per-pixel image by setting its first and last byte; the rest
  // of the image stays zero.
  auto mark = [&](int x, int y) {
    std::uint8_t* p = &image[size_t(y * kW + x) * 4];
    p[0] = 255;
    p[3] = 255;
  };
  mark(0, 0);
  mark(4, 0);
  mark(0, 4);
  PFont font;
  // A page without a texture is enough: the scan takes its pixels from the array, and the glyphs
  // it cuts refer to this page, number 0.
  font.AddPage(nullptr);
  font.ScanMarkerGlyphs(image.data(), kW, kH, "AB");
  const PFontGlyph& a = font.GetGlyph('A');
  EXPECT_FLOAT_EQ(a.left, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(a.right, 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(a.top, 0.0f);
  EXPECT_FLOAT_EQ(a.bottom, 4.0f / 8.0f);
  // The cell spans columns 1 to 3, three pixels in a band four pixels high, so the width is 3 / 4
  // * 43 = 32.25. The right edge above is the index of the last column, not the one after it.
  EXPECT_FLOAT_EQ(a.width, 3.0f / 4.0f * 43.0f);
  EXPECT_EQ(a.page, 0);
  // Past the character line the last character is reused: the lower band's one cell is B.
  const PFontGlyph& b = font.GetGlyph('B');
  // B was first cut from columns 5 to 7 of the upper band. The lower band's cell, columns 1 to 7,
  // is assigned to B again and replaces it.
  EXPECT_FLOAT_EQ(b.top, 4.0f / 8.0f);
  EXPECT_FLOAT_EQ(b.bottom, 1.0f) << "the last band repeats the height before it";
  EXPECT_FLOAT_EQ(b.left, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(b.right, 7.0f / 8.0f);
}

}  // namespace
