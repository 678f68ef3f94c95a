/*
 * Exercises the texture list: sharing by name and key, reference counts, the choice of file kind,
 * the per-unit binding cache, reloading, the default textures, the dump and the final release.
 * Most tests run on a started device whose list already holds the default textures, so they
 * compare counts with a value taken first. A second fixture clears the GL entry points and checks
 * that records then keep their pixels in memory. References taken in a test have to be given back,
 * because both fixtures expect an empty list at the end.
 */
#include "render/device/TextureList.h"

#include <png.h>

#include <iterator>
#include <memory>
#include <string>

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureTestFixture.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"

using namespace imagetest;

namespace {
class TextureListTest : public DeviceTextureListTest {
 protected:
  // The names overlap on purpose: one has PNG and TGA, one only TGA, one DDS and PNG. The PNG is 2
  // wide and the others 4, so the width, together with the recorded kind, shows which file was
  // read.
  Files ExtraFiles() override {
    const Bytes png = MakePNG(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pattern(16, 1));
    const Bytes tga = MakeTGA(4, 2, 32, Pattern(32, 2));
    return {
        {"tex/both.png", png}, {"tex/both.tga", tga},
        {"tex/tga.tga", tga},  {"tex/all.dds", SolidDXT1(0, 0, 255)},
        {"tex/all.png", png},  {"tex/wide.tga", MakeTGA(11, 2, 32, Pattern(88, 3))},
    };
  }
};

// Name and key together identify a record, and letter case does not count. Key 5 makes a second
// record for the same file, so the count grows by two however often key 0 is loaded again.
TEST_F(TextureListTest, LoadsAreSharedByNameAndKey) {
  const int before = GetTextureCount();
  tagITEXINFO* a = LoadTexture("tex/both.png", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadTexture("tex/both.png", 0), a);
  EXPECT_EQ(a->refCount, 2);
  tagITEXINFO* other = LoadTexture("tex/both.png", 5);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, a);
  tagITEXINFO out{};
  EXPECT_EQ(LoadTexture("TEX/Both.PNG", 0, &out), a);
  EXPECT_EQ(a->refCount, 3);
  EXPECT_EQ(out.glName, a->glName);
  EXPECT_EQ(out.width, 2);
  EXPECT_STREQ(a->name, "tex/both.png");  // as the first caller wrote it
  EXPECT_EQ(GetTextureCount(), before + 2);

  // Found by name whatever the key, with a reference; by GL name without one.
  EXPECT_EQ(FindTextureByName("TEX/BOTH.png"), a);
  EXPECT_EQ(a->refCount, 4);
  EXPECT_EQ(FindTextureByGLName(other->glName), other);
  EXPECT_EQ(other->refCount, 1);
  // The extension is part of the stored name, so a lookup without it finds nothing.
  EXPECT_EQ(FindTextureByName("tex/both"), nullptr);

  // Four references are held by now: three loads and one lookup by name. Three releases leave the
  // record listed; the fourth removes it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReleaseTexture(a), nullptr);
  }
  EXPECT_EQ(GetTextureCount(), before + 2);
  ReleaseTexture(a);
  ReleaseTexture(other);
  EXPECT_EQ(GetTextureCount(), before);
}

// The extension asked for does not decide which file is read, and the record keeps the name as
// given even when another kind was loaded.
TEST_F(TextureListTest, FileKindsAreTriedDDSThenPNGThenTGA) {
  struct Case {
    const char* name;
    bool dxt;
    int kind;
    int width;
  } cases[] = {
      {"tex/both", true, kTextureFilePNG, 2},  // no DDS: PNG before TGA
      {"tex/tga", true, kTextureFileTGA, 4},
      {"tex/all", true, kTextureFileDDS, 4},       // stored without extension
      {"tex/all.dds", false, kTextureFilePNG, 2},  // without s3tc a DDS name loads the PNG
      {"tex/all.xyz", true, kTextureFileDDS, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t caps = g_DeviceState.caps;
    if (!c.dxt) {
      g_DeviceState.caps &= ~RCAPS_DXT_ALL;
    }
    // Set even where GL has no s3tc: this flag steers the choice of file, while dxtUpload keeps
    // the value the device start gave it.
    g_DeviceState.caps |= c.dxt ? RCAPS_DXT_ALL : 0;
    tagITEXINFO* t = LoadTexture(c.name, 0);
    g_DeviceState.caps = caps;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fileKind, c.kind);
    EXPECT_EQ(t->width, c.width);
    EXPECT_STREQ(t->name, c.name);
    EXPECT_EQ(t->wrapS, GL_REPEAT);
    ReleaseTexture(t);
  }
  const int count = GetTextureCount();
  EXPECT_EQ(LoadTexture("tex/missing", 0), nullptr);
  EXPECT_EQ(GetTextureCount(), count);
  // A size that is not a power of two records clamped wraps.
  g_DeviceState.caps |= RCAPS_NONPOW2;
  // The 11 x 2 image grows to 12 x 4, and the scales give the used share: 11 / 12 across and 2 / 4
  // down.
  tagITEXINFO* wide = LoadTexture("tex/wide.tga", 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width, 12);  // a multiple of 4
  EXPECT_EQ(wide->height, 4);
  EXPECT_EQ(wide->wrapS, GL_CLAMP);
  EXPECT_FLOAT_EQ(wide->scaleU, 11.0f / 12.0f);
  EXPECT_FLOAT_EQ(wide->scaleV, 0.5f);
  ReleaseTexture(wide);

  const std::string longName(300, 'a');
  EXPECT_EQ(LoadTexture(longName.c_str(), 0), nullptr);
  EXPECT_TRUE(log_->Holds("texture name longer than 259 characters!")) << log_->Text();
}

// The cache holds record pointers, and the allocator may hand out a freed address again. An entry
// left behind would then equal the new record, and BindTexture could skip the GL call, leaving the
// old name bound. Hence the release has to clear each unit that held it.
TEST_F(TextureListTest, AReleasedTextureLeavesTheBindingCache) {
  tagITEXINFO* a = LoadTexture("tex/both.png", 0);
  ASSERT_NE(a, nullptr);
  BindTexture(1, a);
  BindTexture(3, a);
  ASSERT_EQ(g_DeviceState.boundTexture[1], a);
  tagITEXINFO* const address = a;
  ReleaseTexture(a);
  EXPECT_EQ(g_DeviceState.boundTexture[1], nullptr);
  EXPECT_EQ(g_DeviceState.boundTexture[3], nullptr);

  // A new record, whatever its address, is bound for real.
  tagITEXINFO* b = LoadTexture("tex/tga.tga", 0);
  ASSERT_NE(b, nullptr);
  glrec::Clear();
  BindTexture(1, b);
  EXPECT_EQ(glrec::CountText("glBindTexture(3553, " + std::to_string(b->glName) + ")"), 1)
      << (b == address ? "same address" : "new address") << "\n"
      << glrec::Dump();
  ReleaseTexture(b);
}

// The record stays at its address, so holders need no update, but its GL name changes. The cache
// entry must be emptied, or the next BindTexture would take the unit as already bound.
TEST_F(TextureListTest, ReloadSwapsTheGLTextureAndRebinds) {
  tagITEXINFO* t = LoadTexture("tex/tga.tga", 0);
  ASSERT_NE(t, nullptr);
  BindTexture(0, t);
  const uint32_t old = t->glName;
  ReloadTexture(t);
  EXPECT_NE(t->glName, old);
  EXPECT_EQ(t->bytes, 4 * 2 * 4);
  EXPECT_EQ(g_DeviceState.boundTexture[0], nullptr);
  BindTexture(0, t);
  EXPECT_EQ(BoundTexture2D(0), t->glName);

  // Made, not loaded: nothing to reload.
  tagITEXINFO* made = CreateTexture(GL_RGBA, 2, 2, 0, nullptr);
  const uint32_t madeName = made->glName;
  ReloadTexture(made);
  EXPECT_EQ(made->glName, madeName);
  EXPECT_EQ(std::string(made->name).substr(0, 2), "0x");
  ReleaseTexture(made);
  ReloadAllTextures();
  ReleaseTexture(t);
}

TEST_F(TextureListTest, DefaultTexturesTitlesAndNames) {
  // Loaded in their order under the data folder, the environment map twice and shared.
  const DefaultTextures& d = g_DefaultTextures;
  // Env stands here once although it is loaded twice. The second load only adds a reference, so
  // Bump still sits at index 4.
  const tagITEXINFO* const inOrder[] = {d.dummy, d.white, d.red, d.env, d.bump, d.noise, d.water};
  const char* const names[] = {"Dummy", "White", "Red", "Env", "Bump", "Noise", "Water"};
  for (size_t i = 0; i < std::size(inOrder); ++i) {
    ASSERT_NE(inOrder[i], nullptr) << names[i];
    EXPECT_EQ(std::string(inOrder[i]->name), std::string("Data/Res/Tex/") + names[i] + ".dds");
    EXPECT_EQ(GetTextureByIndex(int(i)), inOrder[i]) << names[i];
  }
  EXPECT_EQ(d.env2, d.env);
  EXPECT_EQ(d.env->refCount, 2);
  tagITEXINFO* dummy = g_DefaultTextures.dummy;
  ASSERT_NE(dummy, nullptr);
  const int refs = dummy->refCount;
  // Null gives the dummy texture together with a new reference, which has to be released. A
  // texture passed in comes straight back, and no release follows it here.
  EXPECT_EQ(GetDefaultTexture(nullptr), dummy);
  EXPECT_EQ(dummy->refCount, refs + 1);
  ReleaseTexture(dummy);
  tagITEXINFO* white = g_DefaultTextures.white;
  EXPECT_EQ(GetDefaultTexture(white), white);

  EXPECT_STREQ(GetTextureFileTitle(white), "White");
  EXPECT_STREQ(GetTextureFileTitle(nullptr), "");
  tagITEXINFO scratch{};
  // The name has 9 characters, and the returned pointer is one past the terminator, hence 10. The
  // title starts after the last slash of either kind and ends before the last dot, so c.d keeps
  // its inner dot.
  const char* end = SetTextureName(&scratch, "a\\b/c.d.e");
  EXPECT_EQ(end, scratch.name + 10);
  EXPECT_EQ(scratch.nameLength, 9);
  EXPECT_STREQ(GetTextureFileTitle(&scratch), "c.d");
  EXPECT_EQ(GetTextureByIndex(0), g_TextureList.GetHead());
  EXPECT_EQ(GetTextureByIndex(GetTextureCount()), nullptr);
  EXPECT_EQ(GetTextureGLName(nullptr), 0u);
  EXPECT_EQ(GetTextureKey(white), 0);
}

TEST_F(TextureListTest, CreatedTexturesAndTheLightRamp) {
  tagITEXINFO* t = CreateTexture(GL_RGB, 4, 2, 7, "made");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->components, 3);
  EXPECT_EQ(t->bytes, 24);
  EXPECT_EQ(t->refCount, 1);
  const Bytes pixels = Pattern(8 * 8 * 4, 4);
  // The upload replaces the size and format given at creation: 4 x 2 x 3 = 24 bytes become 8 x 8 x
  // 4 = 256.
  UploadTexture(t, pixels.data(), 0, GL_RGBA, 8, 8);
  EXPECT_EQ(t->components, 4);
  EXPECT_EQ(t->bytes, 256);
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, t->glName, 0, nullptr, nullptr), pixels);
  ReleaseTexture(t);

  tagITEXINFO* ramp = CreateLightRampTexture(4, 2, 1.0f, 0.5f, 0.0f, 2.0f);
  ASSERT_NE(ramp, nullptr);
  EXPECT_STREQ(ramp->name, "htexLight");
  EXPECT_EQ(ramp->key, 0x1000);
  const Bytes texels = ReadTexture(GL_TEXTURE_2D, ramp->glName, 0, nullptr, nullptr);
  // Column 2 of row 1: (1 x 0.5, 0.5 x 0.5, 0) and alpha (1 / 2)^2, times 255, truncated.
  EXPECT_EQ(Bytes(texels.begin() + (4 + 2) * 4, texels.begin() + (4 + 3) * 4),
            (Bytes{127, 63, 0, 63}));
  // Column 0 and row 0 both scale to nothing, so the first texel is zero in colour and alpha.
  EXPECT_EQ(Bytes(texels.begin(), texels.begin() + 4), (Bytes{0, 0, 0, 0}));
  ReleaseTexture(ramp);
}

// The dump sorts the list itself by size and not just its output, so the links are checked as well
// as the order of the lines. The item count includes the unnamed record.
TEST_F(TextureListTest, DumpListsNamedTexturesLargestFirst) {
  tagITEXINFO* big = CreateTexture(GL_RGBA, 64, 64, 0, "big");
  tagITEXINFO* small = CreateTexture(GL_RGBA, 2, 2, 0, "small");
  tagITEXINFO* mid = CreateTexture(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 0, "mid");
  tagITEXINFO* unnamed = CreateTexture(GL_RGBA, 128, 128, 0, "");
  DumpTextures(1);
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr && t->next != nullptr; t = t->next) {
    EXPECT_GE(t->bytes, t->next->bytes);
  }
  const std::string text = log_->Text();
  EXPECT_NE(text.find("Textures (name, dimensions, components, size, format, compression):"),
            std::string::npos);
  EXPECT_NE(text.find(std::to_string(GetTextureCount()) + " items, "), std::string::npos) << text;
  const size_t b = text.find("big,   64 x   64, 4,    16384 bytes, 0x1908, NOT compressed!");
  // Counted as 8 x 8 x 3 bytes, although DXT1 blocks for that size would take 32. The sort uses
  // this larger figure.
  const size_t m = text.find("mid,    8 x    8, 3,      192 bytes, 0x83f1, compressed");
  const size_t s = text.find("small,    2 x    2");
  EXPECT_NE(b, std::string::npos) << text;
  EXPECT_LT(b, m);
  EXPECT_LT(m, s);
  for (tagITEXINFO* t : {big, small, mid, unnamed}) {
    ReleaseTexture(t);
  }
}

// The shutdown takes one reference from each record, however many it has. A record with one holder
// disappears; one with two survives until the other holder lets go.
TEST_F(TextureListTest, ShutdownReleasesEveryListedTextureOnce) {
  tagITEXINFO* shared = LoadTexture("tex/both.png", 0);
  LoadTexture("tex/both.png", 0);
  ASSERT_EQ(shared->refCount, 2);
  tagITEXINFO* env = g_DefaultTextures.env;
  ASSERT_EQ(env, g_DefaultTextures.env2);  // loaded twice, shared
  ReleaseTextureList();
  // The twice-held textures keep one reference each; everything else is gone.
  EXPECT_EQ(GetTextureCount(), 2);
  EXPECT_EQ(shared->refCount, 1);
  EXPECT_EQ(env->refCount, 1);
  EXPECT_EQ(g_RenderTargets.frame, nullptr);
  ReleaseTexture(shared);
  ReleaseTexture(env);
  // Emptied so that TearDown meets no pointer to a record already released above.
  g_DefaultTextures = DefaultTextures{};
}

// A record the list does not hold (a tool's own, or one made before the list was emptied) is
// refused at its last release: unlinking it would lose the list's own chain.
TEST_F(TextureListTest, ARecordNotOnTheListIsNotFreed) {
  const int before = GetTextureCount();
  tagITEXINFO foreign{};
  SetTextureName(&foreign, "foreign");
  // One reference makes the next release the last, the only one that would unlink and free. The
  // record lives on the stack, so freeing it would be an error in itself.
  foreign.refCount = 1;
  EXPECT_EQ(ReleaseTexture(&foreign), nullptr);
  EXPECT_EQ(GetTextureCount(), before);
  EXPECT_NE(log_->Text().find("ReleaseTexture foreign: the record is not on the texture list"),
            std::string::npos)
      << log_->Text();
}

// Without GL entry points (content tools, fuzz targets) the list makes and shares its records,
// keeps what it would have uploaded and calls no GL function.
class TextureListWithoutDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_GL;  // a later test of the process may run on the entry points loaded before
    ClearGLEntryPoints();
    // Drops capability flags and cached bindings that an earlier test in the process may have
    // left.
    g_DeviceState = tagDEVICESTATE{};
    dir_ = testenv::FreshDir();
    png_ = MakePNG(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pattern(16, 1));
    dds_ = SolidDXT1(0, 255, 0);
    const packtest::Files files = {
        {"tex/rows.png", std::string(png_.begin(), png_.end())},
        {"tex/odd.tga", ToText(MakeTGA(3, 2, 32, Pattern(24, 2)))},
        {"tex/green.dds", std::string(dds_.begin(), dds_.end())},
    };
    pack_ = std::make_unique<CResourcePack>(packtest::BuildPack(dir_, files).c_str());
    ASSERT_TRUE(pack_->IsOpen());
    ASSERT_FALSE(HasTextureDevice());
  }
  void TearDown() override {
    EXPECT_EQ(GetTextureCount(), 0);
    pack_.reset();
    g_GL = saved_;
  }
  static std::string ToText(const Bytes& b) { return std::string(b.begin(), b.end()); }
  // The pixels or file bytes a record keeps in place of an upload. For a DDS record the bytes
  // field counts the whole file with its header, so the copy can be compared with the file.
  static Bytes Kept(const tagITEXINFO* t) {
    const auto* p = static_cast<const uint8_t*>(t->fileCopy);
    return p != nullptr ? Bytes(p, p + t->bytes) : Bytes{};
  }

  PGLTable saved_;
  std::string dir_;
  Bytes png_, dds_;
  std::unique_ptr<CResourcePack> pack_;
};

TEST_F(TextureListWithoutDeviceTest, RecordsKeepTheirPixelsAndHaveNoGLTexture) {
  tagITEXINFO* rows = LoadTexture("tex/rows.png", 0);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->glName, 0u);
  EXPECT_EQ(rows->width, 2);
  EXPECT_EQ(rows->fileKind, kTextureFilePNG);
  EXPECT_EQ(Kept(rows), Pattern(16, 1));
  EXPECT_EQ(LoadTexture("tex/rows.png", 0), rows);  // shared
  EXPECT_EQ(rows->refCount, 2);

  // An odd width is padded as for an upload; the rows kept are the padded ones.
  tagITEXINFO* odd = LoadTexture("tex/odd.png", 0);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->bytes, odd->width * odd->height * 4);
  EXPECT_EQ(odd->fileKind, kTextureFileTGA);

  // A DDS file is taken as it is, whatever DXT support a device would have.
  tagITEXINFO* green = LoadTexture("tex/green.dds", 0);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->fileKind, kTextureFileDDS);
  EXPECT_EQ(Kept(green), dds_);
  tagITEXINFO* inMemory = CreateTextureFromDDSMemory(dds_.data(), int(dds_.size()), 3);
  ASSERT_NE(inMemory, nullptr);
  EXPECT_EQ(Kept(inMemory), dds_);
  EXPECT_EQ(CreateTextureFromDDSMemory("DDS junk", 8, 0), nullptr);

  tagITEXINFO* made = CreateTexture(GL_RGBA, 2, 1, 0, "made");
  ASSERT_NE(made, nullptr);
  const Bytes texels = Pattern(8, 5);
  UploadTexture(made, texels.data(), 0, GL_RGBA, 2, 1);
  EXPECT_EQ(Kept(made), texels);
  EXPECT_EQ(made->glName, 0u);
  // A render target has no pixels to keep, so without GL it is refused and adds no record.
  EXPECT_EQ(CreateRenderTarget(GL_RGBA, 4, 4, 0, "target"), nullptr);

  // The two from rows and odd, the two from DDS data, and the made one; the refused calls left
  // nothing behind.
  EXPECT_EQ(GetTextureCount(), 5);
  ReleaseTextureList();  // rows once; then every other record's last reference
  ReleaseTexture(rows);
}
}  // namespace
