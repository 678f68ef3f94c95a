// Textures, rasters and dictionary files over real device textures (GL on the test window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "fakes/ScopedInstall.h"
#include "render/device/DeviceState.h"
#include "render/device/GLRecorder.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/TextureTestFixture.h"
#include "render/rw/RwCore.h"
#include "render/rw/IRwEngine.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

// Keeps each console line in order, so a test can check the exact warnings.
class ConsoleLines : public PNullRwEngine {
 public:
  void ConsolePrint(const char* text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

class RwDeviceTextureTest : public DeviceTextureListTest {
 protected:
  Files ExtraFiles() override {
    // The two DDS files can keep their file bytes when asked to, while the PNG cannot. The
    // dictionary test relies on that difference.
    return {{"tex/wood.dds", SolidDXT1(120, 60, 0)},
            {"tex/stone.dds", SolidDXT1(90, 90, 90)},
            {"tex/grass.png", imagetest::MakePNG(2, 2, 6, 8, imagetest::Pattern(16, 4))}};
  }
  // The device comes up first because the dictionary layer will hold device textures. The keep
  // setting is global, so its old value is stored for TearDown.
  void SetUp() override {
    DeviceTextureListTest::SetUp();
    RwTexDictionaryStart();
    SetTextureSearchPath("tex/");
    keep_ = GetKeepTextureFileData();
  }
  void TearDown() override {
    // The dictionaries must let go of their textures while the device that owns them still exists,
    // so this comes before the base TearDown.
    RwTexDictionaryShutdown();
    SetTextureSearchPath("");
    SetKeepTextureFileData(keep_);
    DeviceTextureListTest::TearDown();
  }

  ConsoleLines console_;
  // Declared after console_, so it is destroyed first and the engine is uninstalled before the
  // object it points to goes away.
  ScopedInstall<IRwEngine> install_{&console_};
  int keep_ = 0;
};

TEST_F(RwDeviceTextureTest, ReadLoadsOnceThenSharesThroughTheCurrentDictionary) {
  const int before = GetTextureCount();
  RwTexture* wood = RwTexture::Read("wood.tga");
  ASSERT_NE(wood, nullptr) << log_->Text();
  // The .tga in the name is dropped for the search and wood.dds is found, but the dictionary still
  // knows the texture as "wood.tga", as the lookup below shows.
  EXPECT_STREQ(wood->GetFilePath(), "tex/wood.dds");
  EXPECT_EQ(GetTextureCount(), before + 1);
  RwRaster* raster = RwTexture::GetRaster(wood);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->GetRasterType(), RwRaster::kTypeTexture);
  EXPECT_EQ(raster->GetFormat(), RwRaster::kFormatTexture);
  EXPECT_EQ(raster->GetTexture(), wood);
  EXPECT_EQ(RwTexture::GetWidth(wood), 4);
  EXPECT_EQ(wood->GetDescription().height, 4);
  EXPECT_EQ(RwTexDictionary::FindTexture("wood.tga"), wood);

  glrec::Clear();
  RwTexture* again = RwTexture::Read("wood.tga");
  EXPECT_EQ(again, wood);
  // One reference belongs to each of the two Read calls and one to the dictionary.
  EXPECT_EQ(wood->GetRefCount(), 3);
  // The second Read is answered from the dictionary, so no GL texture is created for it.
  EXPECT_EQ(glrec::Count("glGenTextures"), 0);
  EXPECT_EQ(GetTextureCount(), before + 1);
  RwTexture::Release(again);
  RwTexture::Release(wood);
  // With both callers' references released only the dictionary's remains. That makes the texture
  // unused, and removing it frees the device texture.
  RwTexDictionary::RemoveUnused(RwTexDictionary::GetCurrent());
  EXPECT_EQ(GetTextureCount(), before);
}

TEST_F(RwDeviceTextureTest, DictionaryFilesRoundTripAndSkipWhatHasNoBytes) {
  // This has to be on before the textures are read, because the DDS bytes are kept at load time
  // and the dictionary writes exactly those.
  SetKeepTextureFileData(1);
  RwTexDictionary* source = RwTexDictionary::GetCurrent();
  for (const char* name : {"wood", "grass", "stone"}) {
    RwTexture* texture = RwTexture::Read(name);
    ASSERT_NE(texture, nullptr) << name;
    RwTexture::Release(texture);
  }
  // PNG textures keep no file bytes.
  const std::vector<uint8_t> bytes = WriteRecord(*source);
  ASSERT_EQ(console_.lines.size(), 1u);
  EXPECT_EQ(console_.lines[0], "RwTexture 'grass' has no texture data for saving to dictionary!\n");
  ASSERT_GE(bytes.size(), 4u);
  // The leading count is 2, not 3: it covers the entries really written, so the skipped grass does
  // not make a reader expect a third one.
  EXPECT_EQ(bytes[0], 2);
  // The count, then per entry a header (word, plugin type, name length, name) and a size.
  const int32_t entries = 4 + (12 + 4 + 4) + (12 + 5 + 4);
  // The entries take 4 + 20 + 21 = 45 bytes: the count, then "wood" and "stone" with their headers
  // and size fields. The two DDS files come on top.
  EXPECT_EQ(int32_t(bytes.size()), entries + 2 * int32_t(SolidDXT1(0, 0, 0).size()));

  // Restarting drops the textures read so far. Without this their names would still be known and
  // reading the file would add nothing, as the last part of this test shows.
  RwTexDictionaryShutdown();
  RwTexDictionaryStart();
  const int before = GetTextureCount();
  RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  RwTexDictionary* read = RwTexDictionary::CreateFromStream(stream);
  RwStream::Close(stream);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(GetTextureCount(), before + 2);
  RwTexture* wood = RwTexDictionary::FindTexture("wood");
  ASSERT_NE(wood, nullptr);
  // Unlike Read, a lookup adds no reference, so this pointer is not released.
  EXPECT_EQ(wood->GetRefCount(), 1);  // the dictionary's only
  EXPECT_STREQ(RwTexture::GetDeviceTexture(wood)->name, "wood");
  EXPECT_EQ(wood->GetDescription().width, 4);
  // Textures made from a dictionary file keep their bytes too while the setting is on, so writing
  // again gives the same file.
  EXPECT_EQ(WriteRecord(*read), bytes);

  // A file whose names are known elsewhere adds nothing and makes no device texture.
  RwTexDictionary* again = RwTexDictionary::Create();
  // The read succeeds even though nothing is added: the bytes of known names are passed over, not
  // treated as an error.
  EXPECT_TRUE(ReadRecord(*again, bytes));
  EXPECT_EQ(RwTexDictionary::GetTextures(again).GetCount(), 0);
  EXPECT_EQ(GetTextureCount(), before + 2);
  RwTexDictionary::Destroy(again);
  RwTexDictionary::Destroy(read);
  EXPECT_EQ(GetTextureCount(), before);
}

TEST_F(RwDeviceTextureTest, CameraTexturesGetTheirRenderTargets) {
  const int before = GetTextureCount();
  // The flags hold the raster type in the low byte and the format above it. 2309 is 0x0905, so its
  // format is 0x0900 and it gets a depth target; plain 5 has format 0 and gets the camera's colour
  // format.
  struct Case {
    int flags;
    const char* name;
    int format;
  } cases[] = {{2309, "ShaCamTex", GL_DEPTH_COMPONENT}, {5, "CamTex", g_RenderApp.rtFormatCamera}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RwRaster* raster = RwRaster::Create(32, 16, 0, c.flags);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetRasterType(), RwRaster::kTypeCameraTexture);
    EXPECT_EQ(raster->GetFormat(), c.flags & 0xFF00);
    EXPECT_EQ(RwRaster::GetDepth(raster), 0);
    RwTexture* texture = raster->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RwTexture::GetRaster(texture), raster);
    const tagITEXINFO* target = RwTexture::GetDeviceTexture(texture);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->name, c.name);
    EXPECT_EQ(target->format, c.format);
    EXPECT_EQ(target->width, 32);
    // The raster owns its texture: releasing it brings the device count back, so the texture
    // pointer must not be released separately.
    RwRaster::Release(raster);
    EXPECT_EQ(GetTextureCount(), before);
  }
  glrec::Clear();
  // A plain camera raster has no texture behind it, but it remembers the depth it was created
  // with.
  RwRaster* frame = RwRaster::Create(8, 8, 32, RwRaster::kTypeCamera);
  EXPECT_EQ(frame->GetTexture(), nullptr);
  EXPECT_EQ(frame->GetCreationDepth(), 32);
  RwRaster::Release(frame);
}

TEST_F(RwDeviceTextureTest, ContextTargetIsRemadeWhenTheViewportSizeDiffers) {
  const int before = GetTextureCount();
  RwRaster* raster = RwRaster::Create(16, 8, 0, RwRaster::kTypeCameraTexture);
  ASSERT_NE(raster, nullptr);
  const tagITEXINFO* first = RwTexture::GetDeviceTexture(raster->GetTexture());
  EXPECT_EQ(RwRaster::PushContext(raster), raster);
  // Without a pixel copy the call does nothing, even before sizes are compared.
  EXPECT_EQ(RwRaster::ResizeContextTarget(), 0);  // no pixel copy
  // The viewport is global state, so it is saved here and put back before the raster is released.
  const int viewport[4] = {g_RwCore.viewport[0], g_RwCore.viewport[1], g_RwCore.viewport[2],
                           g_RwCore.viewport[3]};
  g_RwCore.viewport[2] = 16;
  g_RwCore.viewport[3] = 8;
  raster->SetPixels(PHeapManager::Alloc(16, PHEAP_GENERIC));
  EXPECT_EQ(RwRaster::ResizeContextTarget(), 0);  // same size
  g_RwCore.viewport[2] = 32;
  // The viewport is now 32 wide and the raster 16, so the target is remade and the pixel copy
  // dropped. The new target keeps the raster's own width of 16 and does not take the viewport's.
  EXPECT_EQ(RwRaster::ResizeContextTarget(), 1);
  EXPECT_EQ(raster->GetPixels(), nullptr);
  const tagITEXINFO* remade = RwTexture::GetDeviceTexture(raster->GetTexture());
  ASSERT_NE(remade, nullptr);
  // The old pointer is only compared, since the record it named has been replaced.
  EXPECT_NE(remade, first);
  EXPECT_EQ(remade->format, GL_BGRA);
  EXPECT_EQ(remade->width, 16);
  // One push and one pop leave no context raster behind.
  EXPECT_EQ(RwRaster::PopContext(), raster);
  EXPECT_EQ(RwRaster::GetContext(), nullptr);
  for (int i = 0; i < 4; ++i) {
    g_RwCore.viewport[i] = viewport[i];
  }
  RwRaster::Release(raster);
  EXPECT_EQ(GetTextureCount(), before);
}

TEST_F(RwDeviceTextureTest, MirroredBindRestoresTheWrapAndProjectsWithGL) {
  RwTexture* wood = RwTexture::Read("wood");
  ASSERT_NE(wood, nullptr);
  // Only U is mirrored, so binding must change the S wrap and leave T alone.
  RwTexture::SetAddressU(wood, RwTexture::kAddressMirror);
  RwTexture::SetProjectionFlags(wood, RwTexture::kProjectScreen);
  const int wrapS = GetTextureWrapS();
  const int wrapT = GetTextureWrapT();
  glrec::Clear();
  EXPECT_EQ(RwTexture::Bind(wood, 1), 2);
  EXPECT_EQ(GetTextureWrapS(), GL_MIRRORED_REPEAT);
  EXPECT_EQ(GetTextureWrapT(), wrapT);
  EXPECT_EQ(g_DeviceState.boundTexture[1], RwTexture::GetDeviceTexture(wood));
  EXPECT_EQ(g_RwCore.textureRaster, RwTexture::GetRaster(wood));
  // No shader library is installed by this test, so the projection goes through GL itself: four
  // texture-generation modes and one loaded texture matrix.
  EXPECT_EQ(glrec::Count("glTexGeni"), 4) << glrec::Dump();
  EXPECT_EQ(glrec::Count("glLoadMatrixf"), 1);
  EXPECT_EQ(RwTexture::Unbind(wood), 1);
  // The wrap is global device state. Unbind puts the earlier value back so that the next texture
  // is not mirrored as well.
  EXPECT_EQ(GetTextureWrapS(), wrapS);
  EXPECT_EQ(glrec::CountText("glDisable(3168)"), 1);  // GL_TEXTURE_GEN_S

  // The texture raster state binds a raster's texture on unit 0.
  RwSetTextureRasterState(RwTexture::GetRaster(wood));
  EXPECT_EQ(g_DeviceState.boundTexture[0], RwTexture::GetDeviceTexture(wood));
  // Unbinding comes before the release, so the device is not left pointing at a texture that
  // RemoveUnused is about to free.
  RwTexture::Unbind(wood);
  RwTexture::Release(wood);
  RwTexDictionary::RemoveUnused(RwTexDictionary::GetCurrent());
}

}  // namespace
