// Textures, materials, dictionaries and images without device textures: file search, record
// layouts and reading bounds, dictionary lookups and ownership.
#include "render/rw/RwTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "core/SFileFunctions.h"
#include "fakes/ScopedInstall.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/ImageTestFiles.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/IRwEngine.h"
#include "render/rw/RwImage.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwTexDictionary.h"
#include "support/TestEnv.h"

namespace {

class FakeRwEngine : public IRwEngine {
 public:
  // The pointer refers to the member string, so it holds only until a test assigns a new suffix.
  // An empty suffix means that no suffixed names are tried.
  const char* FileNameSuffix() override { return suffix.c_str(); }
  int PlatformTarget() override { return target; }
  void ConsolePrint(const char* text) override { printed.emplace_back(text); }
  std::string suffix;
  int target = 0;
  std::vector<std::string> printed;
};

// Records every existence test; names in `present` exist.
std::vector<std::string> g_tried;
// These lists are global because the file table takes a plain function pointer, which cannot carry
// a fixture object.
std::vector<std::string> g_present;
bool RecordExists(const char* name) {
  // Logged before the comparison, so misses count as tries as well and the search order can be
  // checked in full.
  g_tried.emplace_back(name);
  for (const std::string& p : g_present) {
    if (p == name) {
      return true;
    }
  }
  return false;
}

// A started dictionary layer, the recording file test and a fake engine.
class RwTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_tried.clear();
    g_present.clear();
    // The function table is shared by the whole process. The old entry is kept for TearDown, so
    // later tests see real files again.
    previousExists_ = GetFileFunctions()->exists;
    GetFileFunctions()->exists = &RecordExists;
    RwTexDictionaryStart();
  }
  void TearDown() override {
    // Dictionaries go first, then each global setting a test may have changed returns to its
    // default: no search path, file search on, no data root.
    RwTexDictionaryShutdown();
    GetFileFunctions()->exists = previousExists_;
    SetTextureSearchPath("");
    SetTextureFileSearch(1);
    SetDataRootPath(nullptr);
  }

  FakeRwEngine engine_;
  ScopedInstall<IRwEngine> install_{&engine_};
  bool (*previousExists_)(const char*) = nullptr;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void PutInt(std::vector<uint8_t>& out, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, whatever the host's byte order. Shifting as unsigned keeps negative
    // values well defined: -4 gives fc ff ff ff.
    out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
  }
}

// A texture record: object-type word, plugin type -1, the name.
std::vector<uint8_t> TextureRecord(int32_t word, const std::string& name) {
  std::vector<uint8_t> out;
  PutInt(out, word);
  PutInt(out, -1);
  // The length has no terminator in it. A name of "a" makes a record of 4 + 4 + 4 + 1 = 13 bytes.
  PutInt(out, int32_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

TEST_F(RwTextureTest, SearchTriesEachFolderWithSuffixThenPlainThenTheDataRoot) {
  engine_.suffix = "S";
  SetTextureSearchPath("a/;b/");
  SetDataRootPath("root/");
  RwTexture* texture = RwTexture::Create();
  RwTexture::LoadFromFile(texture, "wood.tga");
  std::vector<std::string> expected;
  // Folder is the outer loop, then suffixed before plain, then extension: 3 folders x 2 bases x 6
  // extensions make 36 tries. A suffixed file in an early folder therefore beats all that comes
  // later.
  for (const char* folder : {"a/", "b/", "root/"}) {
    for (const char* base : {"wood_S", "wood"}) {
      for (const char* ext : g_RwTextureExtensions) {
        expected.push_back(std::string(folder) + base + "." + ext);
      }
    }
  }
  EXPECT_EQ(g_tried, expected);
  // The search drops the extension, but the texture keeps the name it was asked for.
  EXPECT_STREQ(texture->GetName(), "wood.tga");
  EXPECT_FALSE(RwTexture::HasDeviceTexture(texture));
  RwTexture::Release(texture);

  // The first hit ends the search and becomes the file path.
  g_tried.clear();
  // The second entry lies outside the listed folders and must not be picked, although .dds comes
  // before .png in the order of extensions.
  g_present = {"b/wood.png", "wood.dds"};
  texture = RwTexture::Create();
  RwTexture::LoadFromFile(texture, "wood");
  EXPECT_STREQ(texture->GetFilePath(), "b/wood.png");
  EXPECT_EQ(g_tried.back(), "b/wood.png");
  // 12 misses in a/, 6 for the suffixed name in b/, then the plain name hits on its fifth
  // extension, png. Nothing is tried after the hit.
  EXPECT_EQ(g_tried.size(), 12u + 6u + 5u);
  RwTexture::Release(texture);

  // Nothing found anywhere: Read gives null and leaves the dictionary empty.
  g_present.clear();
  // LoadFromFile leaves a texture without an image, while Read turns the same failure into null
  // and keeps it out of the dictionary.
  EXPECT_EQ(RwTexture::Read("wood"), nullptr);
  EXPECT_EQ(RwTexDictionary::GetTextures(RwTexDictionary::GetCurrent()).GetCount(), 0);

  // A file in the working folder is never tried, with or without a data root.
  g_present = {"secret.dds"};
  for (const char* root : {"root/", ""}) {
    SetDataRootPath(root);
    g_tried.clear();
    texture = RwTexture::Create();
    RwTexture::LoadFromFile(texture, "secret");
    EXPECT_STREQ(texture->GetFilePath(), "") << root;
    for (const std::string& tried : g_tried) {
      // A slash in each tried name proves that a folder was put in front, also when the data root
      // is empty.
      EXPECT_NE(tried.find('/'), std::string::npos) << tried;
    }
    RwTexture::Release(texture);
  }
}

TEST_F(RwTextureTest, NamesThatLeaveTheSearchPathAreNotLookedFor) {
  SetTextureSearchPath("textures/");
  // Parent steps, absolute paths, drive letters and host paths are refused before the file test is
  // even called, so no file outside the search folders can be probed through a texture name.
  for (const char* name : {"../secret", "/etc/passwd", "a/../../b", "c:\\x", "\\\\host\\x"}) {
    SCOPED_TRACE(name);
    g_tried.clear();
    RwTexture* texture = RwTexture::Create();
    RwTexture::LoadFromFile(texture, name);
    EXPECT_TRUE(g_tried.empty());
    EXPECT_STREQ(texture->GetFilePath(), "");
    RwTexture::Release(texture);
  }
  // A folder inside the path is a plain name; so are the device's address names.
  RwTexture* texture = RwTexture::Create();
  RwTexture::LoadFromFile(texture, "sub/wood");
  // The suffix is empty in this test, so the plain name with the first extension is the first try.
  EXPECT_EQ(g_tried.front(), "textures/sub/wood.dds");
  // An address name skips the search and becomes the file path as it stands.
  RwTexture::LoadFromFile(texture, "0x1234");
  EXPECT_STREQ(texture->GetFilePath(), "0x1234");
  RwTexture::Release(texture);
}

TEST_F(RwTextureTest, SearchSwitchedOffHandsTheNameOnUnchanged) {
  SetTextureFileSearch(0);
  SetTextureSearchPath("a/");
  // With the search off the name comes back untouched: no folder, no extension and no existence
  // test. LoadFromFile then keeps the .tga too.
  EXPECT_STREQ(FindTextureFile("x", g_RwTextureExtensions, 6).c_str(), "x");
  RwTexture* texture = RwTexture::Create();
  RwTexture::LoadFromFile(texture, "wood.tga");
  EXPECT_STREQ(texture->GetFilePath(), "wood.tga");
  EXPECT_TRUE(g_tried.empty());
  RwTexture::Release(texture);
}

TEST_F(RwTextureTest, FindDDSFileUsesTheFileOrEachFolder) {
  SetTextureSearchPath("a/;b/");
  g_present = {"b/font.dds", "other/file.dds"};
  // The .fnt extension is replaced by .dds and each folder is tried in turn; a/ misses and b/
  // hits.
  EXPECT_STREQ(FindDDSFile("font.fnt", nullptr).c_str(), "b/font.dds");
  // A file given as the second argument is used in place of the folders, with its own extension
  // changed to .dds.
  EXPECT_STREQ(FindDDSFile("font", "other/file.png").c_str(), "other/file.dds");
  EXPECT_STREQ(FindDDSFile("none", nullptr).c_str(), "");
}

// Filter mode 3 is chosen when the word shifted right by 8 is exactly 1, that is for 256 to 511.
// 0x10100 has the same bit set but shifts to 0x101, so it gets mode 4 like all the others.
TEST_F(RwTextureTest, RecordWordGivesTheFilterHint) {
  struct Case {
    int32_t word;
    int mode;
    int mip;
  } cases[] = {{256, 3, 1}, {511, 3, 1}, {0, 4, 2}, {255, 4, 2}, {512, 4, 2}, {0x10100, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    RwTexture* texture = RwTexture::Create();
    ASSERT_TRUE(ReadRecord(*texture, TextureRecord(c.word, "t")));
    EXPECT_EQ(RwTexture::GetFilterMode(texture), c.mode);
    EXPECT_EQ(texture->GetFilter(), 2);
    EXPECT_EQ(texture->GetMipFilter(), c.mip);
    // The upper bits serve only as the hint and are not kept: 511 is stored as 255 and 0x10100 as
    // 0.
    EXPECT_EQ(texture->GetObjectTypeWord(), c.word & 0xFF);
    EXPECT_STREQ(texture->GetName(), "t");
    EXPECT_EQ(WriteRecord(*texture).size(), size_t(texture->StreamSize()));
    RwTexture::Release(texture);
  }
}

TEST_F(RwTextureTest, FilterModesSetFilterAndMipFilter) {
  // The row number is the mode and the pair is the filter and mip filter it sets. Modes 4, 5 and 6
  // give the same pair.
  const int expected[7][2] = {{0, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 2}, {2, 2}};
  RwTexture* texture = RwTexture::Create();
  for (int mode = 0; mode < 7; ++mode) {
    RwTexture::SetFilterMode(texture, mode);
    EXPECT_EQ(texture->GetFilter(), expected[mode][0]) << mode;
    EXPECT_EQ(texture->GetMipFilter(), expected[mode][1]) << mode;
  }
  // Mode 9 lies outside the table. It is remembered, but the filters stay as mode 6 left them.
  RwTexture::SetFilterMode(texture, 9);  // stored, filters unchanged
  EXPECT_EQ(RwTexture::GetFilterMode(texture), 9);
  EXPECT_EQ(texture->GetMipFilter(), 2);
  RwTexture::Release(texture);
}

class ShadersOn : public PNullShaderLibrary {
 public:
  // Answering true sends Bind down the shader path, which puts the projection in
  // g_DeviceMatrices.texture.
  bool VertexProgramBound() override { return true; }
};

// The device started, so that binding reaches a GL entry-point table.
class RwTextureBindTest : public RenderDeviceTest {
 protected:
  // The device must run before the dictionary layer starts, and TearDown undoes the two in
  // reverse.
  void SetUp() override {
    RenderDeviceTest::SetUp();
    RwTexDictionaryStart();
  }
  void TearDown() override {
    RwTexDictionaryShutdown();
    RenderDeviceTest::TearDown();
  }
};

TEST_F(RwTextureBindTest, ProjectionWithShadersSetsTheTextureMatrix) {
  ShadersOn shaders;
  ScopedInstall<IShaderLibrary> install(&shaders);
  // The matrices are global, so the whole set is copied here and put back at the end.
  const DeviceMatrices saved = g_DeviceMatrices;
  RwMatrixSetIdentity(&g_DeviceMatrices.viewProj);
  RwMatrixSetIdentity(&g_DeviceMatrices.world);
  RwMatrixSetPos(&g_DeviceMatrices.world, {1, 2, 3});
  struct Case {
    int flag;
    float x;       // m[0]
    float pos[3];  // the position row
  } cases[] = {{RwTexture::kProjectScreen, 0.5f, {1.0f, 1.5f, 2.0f}},
               {RwTexture::kProjectMirrored, -0.5f, {0.5f, 0.5f, 0.5f}}};
  RwTexture* texture = RwTexture::Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // Flags add up, so those of the previous case are cleared first.
    RwTexture::ClearProjectionFlags(texture, ~0);
    RwTexture::SetProjectionFlags(texture, c.flag);
    RwTexture::Bind(texture, 2);
    EXPECT_EQ(texture->GetUnit(), 2);
    const float* m = g_DeviceMatrices.texture.m;
    EXPECT_FLOAT_EQ(m[0], c.x);
    EXPECT_FLOAT_EQ(m[5], 0.5f);
    EXPECT_FLOAT_EQ(m[12], c.pos[0]);
    EXPECT_FLOAT_EQ(m[13], c.pos[1]);
    EXPECT_FLOAT_EQ(m[14], c.pos[2]);
    RwTexture::Unbind(texture);
    // Unbind puts the identity back, or the next draw would inherit the projection.
    EXPECT_FLOAT_EQ(g_DeviceMatrices.texture.m[0], 1.0f);
    EXPECT_FLOAT_EQ(g_DeviceMatrices.texture.m[12], 0.0f);
  }
  RwTexture::Release(texture);
  g_DeviceMatrices = saved;
}

// Dictionaries

RwTexture* Named(const char* name) {
  // The texture is only named, with no file search. The caller owns the single reference it starts
  // with.
  RwTexture* texture = RwTexture::Create();
  texture->SetName(name);
  return texture;
}

TEST_F(RwTextureTest, LookupsSearchTheCurrentDictionaryFirstThenActiveOnes) {
  RwTexDictionary* startup = RwTexDictionary::GetCurrent();
  RwTexDictionary* other = RwTexDictionary::Create();
  RwTexture* a = Named("wood");
  RwTexture* b = Named("wood");
  RwTexture* c = Named("stone");
  RwTexDictionary::AddTexture(other, a);
  // The start-up dictionary is current and empty, so this hit comes from the second step, the
  // other active dictionaries.
  EXPECT_EQ(RwTexDictionary::FindTexture("wood"), a);
  RwTexDictionary::AddTexture(startup, b);  // the name is known: nothing is added
  EXPECT_EQ(RwTexDictionary::GetTextures(startup).GetCount(), 0);
  // The texture that was turned away gained no reference, so the test alone still owns it.
  EXPECT_EQ(b->GetRefCount(), 1);

  RwTexDictionary::SetCurrent(other);
  // AddTexture works on the dictionary it is given, here one that is not current any more.
  RwTexDictionary::AddTexture(startup, c);
  EXPECT_EQ(RwTexDictionary::FindTexture("stone"), c);
  EXPECT_EQ(RwTexDictionary::FindTexture("Stone"), nullptr);  // exact case
  // An inactive dictionary keeps its textures but is left out of lookups, unless it is the current
  // one.
  startup->SetActive(0);
  EXPECT_EQ(RwTexDictionary::FindTexture("stone"), nullptr);
  startup->SetActive(1);

  // The callback walk stops at the first call that answers something else.
  int calls = 0;
  RwTexDictionary::ForAllDictionaries(
      [](RwTexDictionary*, void* data) -> RwTexDictionary* {
        ++*static_cast<int*>(data);
        return nullptr;
      },
      &calls);
  // Two dictionaries exist, yet the callback ran once: it answered null and not the dictionary it
  // was given, which ends the walk.
  EXPECT_EQ(calls, 1);

  // Destroying the current dictionary hands over to the start-up one; resolving still works.
  RwTexDictionary::Destroy(other);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), startup);
  // No file exists for "grass", but unlike Read this still gives a texture and adds it next to
  // "stone", hence the count of 2.
  RwTexture* resolved = RwTexDictionary::FindOrLoad("grass");
  EXPECT_EQ(RwTexDictionary::GetTextures(startup).GetCount(), 2);
  RwTexture::Release(resolved);
  RwTexDictionary::Destroy(startup);
  // There is nothing left to hand over to, so the current dictionary becomes null, and code that
  // uses it has to allow for that.
  EXPECT_EQ(RwTexDictionary::GetCurrent(), nullptr);
  resolved = RwTexDictionary::FindOrLoad("grass");  // no dictionary left to join
  ASSERT_NE(resolved, nullptr);
  // With no dictionary to share it, the caller holds the only reference.
  EXPECT_EQ(resolved->GetRefCount(), 1);
  RwTexture::Release(resolved);
  RwTexture::Release(a);
  RwTexture::Release(b);
  RwTexture::Release(c);
}

TEST_F(RwTextureTest, ResolveReturnsTheKnownTextureAndRemoveUnusedKeepsHeldOnes) {
  RwTexDictionary* current = RwTexDictionary::GetCurrent();
  RwTexture* first = RwTexDictionary::FindOrLoad("wood");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRefCount(), 2);  // the caller's and the dictionary's
  // The new texture's reference goes in with the call and is not released here. The known one
  // comes back with a reference added for the caller.
  RwTexture* again = RwTexDictionary::ResolveTexture(Named("wood"));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->GetRefCount(), 3);
  RwTexture::Release(again);
  RwTexture* spare = RwTexDictionary::FindOrLoad("spare");
  RwTexture::Release(spare);

  RpMaterial* material = RpMaterial::Create();
  // The material takes its own reference. After the test releases "wood" the count is still 2,
  // which is what protects it from RemoveUnused, while "spare" is down to the dictionary's own.
  RpMaterial::SetTexture(material, first);
  RwTexture::Release(first);
  RwTexDictionary::RemoveUnused(current);
  ASSERT_EQ(RwTexDictionary::GetTextures(current).GetCount(), 1);
  EXPECT_EQ(RwTexDictionary::GetTextures(current)[0], first);
  // Releasing the material gives up its hold, so the second RemoveUnused can empty the dictionary.
  RpMaterial::Release(material);
  RwTexDictionary::RemoveUnused(current);
  EXPECT_EQ(RwTexDictionary::GetTextures(current).GetCount(), 0);
}

TEST_F(RwTextureTest, DictionaryFileCountsAndSizesAreBoundedByTheBytesLeft) {
  std::vector<uint8_t> one;
  PutInt(one, 1);
  one = Concat(one, TextureRecord(0, "a"));
  std::vector<uint8_t> sized = one;
  PutInt(sized, 100);  // more bytes than follow
  // The size field says 100 but only 10 bytes follow.
  sized.resize(sized.size() + 10);
  std::vector<uint8_t> negative = one;
  PutInt(negative, -4);
  std::vector<uint8_t> count;
  // A huge count with nothing after it must fail on the bytes left, before it is used to reserve
  // or loop.
  PutInt(count, 0x10000000);
  // The last case, the bare record, ends right after the name, so the size field itself is
  // missing.
  for (const auto& bytes : {sized, negative, count, one}) {
    RwTexDictionary* d = RwTexDictionary::Create();
    EXPECT_FALSE(ReadRecord(*d, bytes));
    RwTexDictionary::Destroy(d);
  }
  // Read from a stream: a bad file gives no dictionary.
  RwMemoryBlock block{sized.data(), uint32_t(sized.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  const int before = RwTexDictionary::GetCount();
  EXPECT_EQ(RwTexDictionary::CreateFromStream(stream), nullptr);
  // The half-read dictionary must be destroyed on failure too, not just left out of the result.
  EXPECT_EQ(RwTexDictionary::GetCount(), before);
  RwStream::Close(stream);

  // An empty dictionary is the four bytes of a count of 0.
  RwTexDictionary* empty = RwTexDictionary::Create();
  EXPECT_EQ(WriteRecord(*empty), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(RwTexDictionaryStreamGetSize(empty), 0);
}

TEST_F(RwTextureTest, WritingSkipsTexturesWithoutKeptBytesWithAConsoleLine) {
  RwTexDictionary* d = RwTexDictionary::Create();
  RwTexture* t = Named("bare");
  RwTexDictionary::AddTexture(d, t);
  RwTexture::Release(t);
  // A record without a device keeps an image's rows, which no entry read back as DDS could take.
  uint8_t rows[16] = {1, 2, 3, 4};
  tagITEXINFO kept{};
  kept.fileCopy = rows;
  kept.bytes = int(sizeof rows);
  RwTexture* image = Named("rows");
  RwTexture::SetDeviceTexture(image, &kept);
  RwTexDictionary::AddTexture(d, image);
  RwTexture::Release(image);
  // The dictionary holds two textures but writes a count of 0, because skipped ones are not
  // counted.
  EXPECT_EQ(WriteRecord(*d), std::vector<uint8_t>(4, 0));
  ASSERT_EQ(engine_.printed.size(), 2u);
  EXPECT_EQ(engine_.printed[0], "RwTexture 'bare' has no texture data for saving to dictionary!\n");
  EXPECT_EQ(engine_.printed[1], "RwTexture 'rows' has no texture data for saving to dictionary!\n");
  RwTexDictionary::Destroy(d);
}

// Materials

TEST_F(RwTextureTest, EmptyMaterialIsHeaderAnd36Bytes) {
  RpMaterial* material = RpMaterial::Create();
  const std::vector<uint8_t> bytes = WriteRecord(*material);
  // The qualified call gets the size of the header alone, past the material's own version: 12
  // bytes without a name, so 48 in all.
  EXPECT_EQ(bytes.size(), size_t(material->RwObject::StreamSize() + 36));
  EXPECT_EQ(int32_t(bytes.size()), material->StreamSize());
  // Colour last: opaque white.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 255));
  EXPECT_EQ(material->GetSpecParameter(), 20.0f);
  EXPECT_EQ(material->GetEnvParameter(), 1.0f);
  RpMaterial::Release(material);
}

TEST_F(RwTextureTest, MaterialRecordRoundTripsAndSharesTexturesByName) {
  RpMaterial* material = RpMaterial::Create();
  material->SetName("paint");
  RwTexture* wood = Named("wood");
  RwTexture* env = Named("sky");
  RpMaterial::SetTexture(material, wood);
  RpMaterial::SetEnvTexture(material, env);
  RpMaterial::SetEnvParameter(material, 0.25f);
  // The dual slot shares "wood" with the base slot, to show later that one name used twice becomes
  // one object.
  RpMaterial::SetDualTexture(material, wood, 7, -3);
  RpMaterial::SetSpecTexture(material, env);
  RpMaterial::SetSpecParameter(material, 5.0f);
  RpMaterial::SetSurfaceProperties(material, 0.1f, 0.2f, 0.3f);
  const uint8_t colour[4] = {1, 2, 3, 4};
  RpMaterial::SetColor(material, colour);
  // The material's slots hold their own references, so the test can drop its own before writing.
  RwTexture::Release(wood);
  RwTexture::Release(env);
  const std::vector<uint8_t> bytes = WriteRecord(*material);
  EXPECT_EQ(int32_t(bytes.size()), material->StreamSize());

  RpMaterial* a = RpMaterial::Create();
  RpMaterial* b = RpMaterial::Create();
  // Both materials read the same record. The first read puts the textures in the dictionary and
  // the second finds them there by name.
  ASSERT_TRUE(ReadRecord(*a, bytes));
  ASSERT_TRUE(ReadRecord(*b, bytes));
  EXPECT_EQ(WriteRecord(*a), bytes);
  EXPECT_EQ(a->GetDualParameter(1), -3);
  EXPECT_EQ(a->GetEnvParameter(), 0.25f);
  // One texture object per name, across slots and materials.
  EXPECT_EQ(RpMaterial::GetTexture(a), RpMaterial::GetTexture(b));
  EXPECT_EQ(RpMaterial::GetTexture(a), a->GetSlotTexture(RpMaterial::kDual));
  EXPECT_EQ(RpMaterial::GetEnvTexture(b), b->GetSlotTexture(RpMaterial::kSpecular));
  RwTexture* shared = RpMaterial::GetTexture(a);
  // The texture in the first material is a separate object that was never in a dictionary, so its
  // slots do not add to this count.
  EXPECT_EQ(shared->GetRefCount(), 5);  // two slots in each material and the dictionary
  RpMaterial::Release(a);
  RpMaterial::Release(b);
  RpMaterial::Release(material);
  RwTexDictionary::RemoveUnused(RwTexDictionary::GetCurrent());
  EXPECT_EQ(RwTexDictionary::GetTextures(RwTexDictionary::GetCurrent()).GetCount(), 0);

  // Every cut of the record is refused.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    RpMaterial* m = RpMaterial::Create();
    EXPECT_FALSE(ReadRecord(*m, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut))) << cut;
    RpMaterial::Release(m);
  }
  // A read that fails late may already have put textures in the dictionary; with the materials
  // released these are unused and can go.
  RwTexDictionary::RemoveUnused(RwTexDictionary::GetCurrent());
}

TEST_F(RwTextureTest, MobileTargetResolvesTheLaterSlotsByNameOnly) {
  RpMaterial* material = RpMaterial::Create();
  RwTexture* base = Named("base");
  RwTexture* bump = Named("bump");
  RpMaterial::SetTexture(material, base);
  RpMaterial::SetBumpTexture(material, bump);
  RwTexture::Release(base);
  RwTexture::Release(bump);
  const std::vector<uint8_t> bytes = WriteRecord(*material);
  RpMaterial::Release(material);

  // This value makes the reader search files for the first slot only, and treat later slots as if
  // the search were off.
  engine_.target = 4;
  SetDataRootPath("root/");
  RpMaterial* read = RpMaterial::Create();
  ASSERT_TRUE(ReadRecord(*read, bytes));
  // One folder, no suffix and six extensions give six tries, all for "base". A search for "bump"
  // would have added six more.
  EXPECT_EQ(g_tried.size(), 6u);  // root/base.dds ... root/base.jpg
  EXPECT_EQ(g_tried.front(), "root/base.dds");
  // The path is the bare name, just as when the search is switched off.
  EXPECT_STREQ(read->GetSlotTexture(RpMaterial::kBump)->GetFilePath(), "bump");
  // The switch is global, so reading a material must leave it as found, or later textures would
  // not be searched for.
  EXPECT_EQ(GetTextureFileSearch(), 1);  // restored
  RpMaterial::Release(read);
}

// Images

TEST(RwImage, ReadsSearchPathPlusNameAsOnePrefix) {
  const std::string dir = testenv::FreshDir();
  imagetest::Bytes pixels(16 * 2 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint8_t(i);
  }
  imagetest::Bytes tga = imagetest::MakeTGA(16, 2, 32, pixels);
  tga[17] = 8;  // eight alpha bits in the descriptor
  // The second entry really has "a/;b/" in its name. It can be found only if the search path is
  // put in front of the name whole and not split at the semicolon.
  packtest::Files files = {{"textures/font.tga", std::string(tga.begin(), tga.end())},
                           {"a/;b/font.tga", std::string(tga.begin(), tga.end())}};
  CResourcePack pack(packtest::BuildPack(dir, files).c_str());
  ASSERT_TRUE(pack.IsOpen());

  SetTextureSearchPath("textures/");
  RwImage* image = RwImage::Read("font.tga");
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetPixels(), nullptr);
  EXPECT_EQ(image->GetWidth(), 16);
  EXPECT_EQ(image->GetDepth(), 32);
  // A row is 16 pixels x 4 bytes = 64.
  EXPECT_EQ(image->GetStride(), 64);
  EXPECT_EQ(image->StreamSize(), 0);
  RwImage::Destroy(image);

  SetTextureSearchPath("a/;b/");
  image = RwImage::Read("font.tga");
  EXPECT_NE(image->GetPixels(), nullptr);
  RwImage::Destroy(image);

  SetTextureSearchPath("textures/");
  // A missing file gives an image without pixels, not null, so callers must check the pixels and
  // still destroy the image.
  image = RwImage::Read("missing.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetPixels(), nullptr);
  RwImage::Destroy(image);
  // No fixture cleans up here, so the global search path is reset by hand.
  SetTextureSearchPath("");
  EXPECT_EQ(RwImage::Destroy(nullptr), 1);
}

}  // namespace
