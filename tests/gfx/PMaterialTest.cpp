/*
 * Exercises materials, super materials and their textures without drawing: setters, the list of
 * changed materials, equality, textures found by name, stream records, attribute tables, shape
 * registration and cloning. Setters such as SetAmbient put the material on a process-wide list,
 * and RefreshChangedMaterials empties it while handing the registered shapes to a callback. Stream
 * tests go through Record and ReadBack: a node to bytes, the bytes to a new node, and often that
 * node to bytes again for comparison. The fixture clears the list and restarts the texture
 * dictionary around each test, because both are shared state.
 */
#include "gfx/PMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/stream/PStream.h"
#include "core/SFileFunctions.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "fakes/ScopedInstall.h"
#include "gfx/IMaterialScene.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

// Registered types, an empty change list and a started dictionary layer.
class PMaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RwTexDictionaryStart();
    ChangedMaterialList().Clear();
  }
  void TearDown() override {
    ChangedMaterialList().Clear();
    RwTexDictionaryShutdown();
    // The settings are shared by the whole program. Putting them back here, and not at the end of
    // the test that changes them, also covers a test that an ASSERT ends early.
    GetSettings()->SetTextureNameSuffix("");
    GetSettings()->SetCreateBinaries(0);
  }

  // A texture of that name in the current dictionary (the dictionary holds it).
  static RwTexture* DictionaryTexture(const char* name) {
    RwTexture* texture = RwTexture::Create();
    texture->SetName(name);
    RwTexDictionary::AddTexture(RwTexDictionary::GetCurrent(), texture);
    // Drops the reference that Create gave, after the dictionary has taken the texture. The
    // returned pointer is therefore borrowed: it is good for as long as the dictionary keeps the
    // texture, and callers must not release it.
    RwTexture::Release(texture);
    return texture;
  }
};

// Writes a node to memory and returns the bytes. When size is given it receives the length the
// node announces before writing, so a caller can compare the announced length with the written
// one.
std::vector<uint8_t> Record(PNode& node, int* size = nullptr) {
  PStream out;
  out.OpenWriteMemory();
  if (size != nullptr) {
    *size = node.GetStreamSize(&out);
  }
  node.WriteToStream(&out);
  // The bytes are copied out before Close, since the memory belongs to the stream.
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  return bytes;
}

// Reads one new node from the bytes and passes its ownership to the caller. The stream check does
// not stop the test and the node may be null, so callers assert on the result before they use it.
std::unique_ptr<PNode> ReadBack(const std::vector<uint8_t>& bytes) {
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  std::unique_ptr<PNode> node(in.ReadNewNode());
  EXPECT_FALSE(in.HasError());
  return node;
}

// A material record whose colour is not a finite number reads with that value refused and
// logged: the material keeps its default, the other values are read.
TEST_F(PMaterialTest, NonFiniteColoursInARecordAreRefusedAndTheDefaultStays) {
  // 0.3125 is 5/16, which a float holds exactly, and it differs from the other colour values set
  // here, so its four bytes can be searched for in the record.
  const float marker = 0.3125f;
  // An untouched material supplies the expected defaults, so the test does not repeat their
  // numbers.
  const PMaterial fresh;
  const struct {
    const char* attribute;
    void (*mark)(PMaterial&, float);
    float (*read)(const PMaterial&);
  } cases[] = {
      {"Specular",
       [](PMaterial& m, float v) {
         m.SetSpecular(PVec4{0.5f, v, 0.5f, 1.0f});
       },
       [](const PMaterial& m) { return m.GetSpecular().y; }},
      {"Ambient",
       [](PMaterial& m, float v) {
         m.SetAmbient(PVec4{v, 0.5f, 0.5f, 1.0f});
       },
       [](const PMaterial& m) { return m.GetAmbient().x; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    PMaterial material;
    material.SetName("painted");
    material.SetEmissive(PVec4{0.25f, 0.25f, 0.25f, 1.0f});
    c.mark(material, marker);
    std::vector<uint8_t> bytes = Record(material);
    const float* found = nullptr;
    // The search tries every byte offset because the test does not rely on the record's layout.
    // memcmp and memcpy are used since a value may lie at an address not aligned for a float.
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
      if (std::memcmp(bytes.data() + at, &marker, 4) == 0) {
        found = reinterpret_cast<const float*>(bytes.data() + at);
        const float nan = std::nanf("");
        std::memcpy(bytes.data() + at, &nan, 4);
        break;
      }
    }
    ASSERT_NE(found, nullptr);
    // The capture has to exist before the record is read, as the refusal is logged during the
    // read.
    LogCapture log;
    std::unique_ptr<PNode> read = ReadBack(bytes);
    ASSERT_NE(read, nullptr);
    const auto& back = static_cast<const PMaterial&>(*read);
    EXPECT_FLOAT_EQ(c.read(back), c.read(fresh));
    EXPECT_FLOAT_EQ(back.GetEmissive().x, 0.25f) << "the other colours are read";
    EXPECT_TRUE(log.Contains((std::string("'") + c.attribute + "' of Material 'painted'").c_str()))
        << log.Text();
  }
}

// Opacity is kept as one byte, so a transparency comes back rounded: 0.5 is stored as 128 and
// reads as 1 - 128 / 255, about 0.498. The table fits cutting transparency * 255 to a whole number
// and taking it from 255: 0.25 gives 63.75, then 63, then 192. A NaN ends up fully opaque.
TEST_F(PMaterialTest, TransparencyIsTheOpacityByteAndDiffuseKeepsIt) {
  const struct {
    float transparency;
    int alpha;
  } cases[] = {{0.0f, 255}, {1.0f, 0}, {0.5f, 128}, {0.25f, 192}, {std::nanf(""), 255}};
  for (const auto& c : cases) {
    PMaterial material;
    material.SetTransparency(c.transparency);
    EXPECT_EQ(material.GetDiffuseBytes()[3], c.alpha) << c.transparency;
    EXPECT_FLOAT_EQ(material.GetTransparency(), 1.0f - c.alpha / 255.0f);
  }
  PMaterial material;
  material.SetTransparency(0.5f);
  material.SetDiffuse(PVec4{1.0f, 0.5f, 0.0f, 1.0f});  // the fourth component is ignored
  EXPECT_EQ(material.GetDiffuseBytes()[0], 255);
  // 0.5 * 255 is 127.5 and the colour byte is cut down to 127, while the same 0.5 given as
  // transparency leaves an opacity of 128.
  EXPECT_EQ(material.GetDiffuseBytes()[1], 127);
  EXPECT_EQ(material.GetDiffuseBytes()[3], 128);
  EXPECT_FLOAT_EQ(material.GetDiffuse().w, 128 / 255.0f);
}

TEST_F(PMaterialTest, AChangeQueuesTheMaterialOnceUntilRefreshed) {
  PMaterial material;
  PMaterial other;
  material.SetAmbient(PVec4{1, 0, 0, 1});
  material.SetAmbient(PVec4{1, 0, 0, 1});
  material.SetZWrite(0);
  other.SetTransparency(0.0f);  // opacity unchanged: not queued
  // Three changes to one material make one entry: the changed flag keeps a queued material from
  // being added again.
  ASSERT_EQ(ChangedMaterialList().GetCount(), 1);
  EXPECT_EQ(ChangedMaterialList()[0], &material);

  // Static so that the lambda below can reach it without a capture. It is cleared by hand because
  // a static would keep its contents if the test were run again in the same process.
  static std::vector<PShape*> refreshed;
  refreshed.clear();
  // Only passed through: the scene's default face answers for it, whatever the program links.
  PNullMaterialScene noScene;
  ScopedInstall<IMaterialScene> install(&noScene);
  auto* shape = reinterpret_cast<PShape*>(&other);
  material.RegisterShape(shape);
  RefreshChangedMaterials([](PShape* s) { refreshed.push_back(s); });
  EXPECT_EQ(refreshed, std::vector<PShape*>{shape});
  EXPECT_EQ(ChangedMaterialList().GetCount(), 0);
  // The flag has to be cleared along with the list; if it stayed set, the shininess change below
  // would not queue the material again.
  EXPECT_EQ(material.GetChanged(), 0);
  material.SetShininess(3.0f);
  EXPECT_EQ(ChangedMaterialList().GetCount(), 1);

  {
    PMaterial doomed;
    doomed.SetFogDensity(0.5f);
    // The two entries are the material queued again above and the doomed one.
    EXPECT_EQ(ChangedMaterialList().GetCount(), 2);
  }
  EXPECT_EQ(ChangedMaterialList().GetCount(), 1);  // the deleted one left the list

  PMaterial finalised;
  // After FinalCleanup a change no longer queues the material, so the count below stays at 1.
  finalised.FinalCleanup();
  finalised.SetDiffuse(PVec4{1, 1, 1, 1});
  finalised.SetWater(1);
  EXPECT_EQ(ChangedMaterialList().GetCount(), 1);
}

TEST_F(PMaterialTest, AMaterialDeletedWhileQueuedLeavesItsPlaceAndTheOthersKeepOrder) {
  PMaterial first;
  auto middle = std::make_unique<PMaterial>();
  PMaterial last;
  first.SetShininess(2.0f);
  middle->SetShininess(2.0f);
  last.SetShininess(2.0f);
  // Deletes the entry in the middle of three. The list must close the gap and not move the last
  // entry forward in some other order, which the two index checks below would show with more
  // entries than one left.
  middle.reset();
  ASSERT_EQ(ChangedMaterialList().GetCount(), 2);
  EXPECT_EQ(ChangedMaterialList()[0], &first);
  EXPECT_EQ(ChangedMaterialList()[1], &last);
  // Cleared while queued and queued again: two entries, both go with the material.
  {
    PMaterial twice;
    twice.SetShininess(2.0f);
    // ClearChanged resets the flag but leaves the entry in the list, so the next change adds a
    // second one.
    twice.ClearChanged();
    twice.SetShininess(3.0f);
    // First and last make two entries and this material another two. The destructor has to remove
    // both of its own, or the list would keep a pointer to a dead object.
    EXPECT_EQ(ChangedMaterialList().GetCount(), 4);
  }
  EXPECT_EQ(ChangedMaterialList().GetCount(), 2);
  RefreshChangedMaterials([](PShape*) {});
  EXPECT_EQ(ChangedMaterialList().GetCount(), 0);
  EXPECT_EQ(last.GetChanged(), 0);
}

// Water, the forced alpha threshold, the trigger colour, alpha to coverage and the canvas camera
// name take no part in IsEqual. Two materials that compare equal can therefore still differ in
// these, and code that swaps one for the other would lose them.
TEST_F(PMaterialTest, EqualityIgnoresWaterAndTheFlagsScriptsKeep) {
  PMaterial a;
  PMaterial b;
  b.SetWater(1);
  b.SetForceAlphaThreshold(1);
  b.SetTriggerColorByTransparency(1);
  b.SetAlphaToCoverage(1);
  b.SetCanvasCameraName("canvas");
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_TRUE(b.IsEqual(&a));

  // Each of these differences makes them unequal.
  void (*const changes[])(PMaterial&) = {
      [](PMaterial& m) { m.SetTransparency(0.5f); },
      [](PMaterial& m) {
        m.SetDiffuse(PVec4{0.5f, 0, 0, 1});
      },
      [](PMaterial& m) {
        m.SetSpecular(PVec4{0, 0, 0, 0.5f});
      },
      [](PMaterial& m) { m.SetSrcBlending(2); },
      [](PMaterial& m) { m.SetFaceCulling(1); },
      [](PMaterial& m) { m.SetShader("shiny"); },
      [](PMaterial& m) { m.SetMirror(1); },
      [](PMaterial& m) { m.SetProjectionRotation(90.0f); },
      [](PMaterial& m) { m.SetAlphaThreshold(10); },
      [](PMaterial& m) { m.SetSubtractiveBlending(1); },
  };
  // A fresh material for each change keeps the differences apart, so a field missing from the
  // comparison cannot hide behind another.
  for (auto change : changes) {
    PMaterial c;
    change(c);
    EXPECT_FALSE(a.IsEqual(&c));
  }
}

TEST_F(PMaterialTest, AnOffsetTextureMakesItsMaterialUnequalForGood) {
  RwTexture* wall = DictionaryTexture("wall");
  PMaterial a;
  PMaterial b;
  a.SetTextureRaster(wall);
  b.SetTextureRaster(wall);
  ASSERT_NE(a.GetTexture(), nullptr);
  EXPECT_STREQ(a.GetTextureName(), "wall");
  EXPECT_TRUE(a.IsEqual(&b));
  // The offset is set on the texture, yet the flag turns up on the material that owns it.
  a.GetTexture()->SetOffsetU(0.25f);
  EXPECT_EQ(a.GetTextureTransformFlag(), 1);
  // Even compared with itself the material is unequal, so IsEqual is not a test of identity. It is
  // not symmetric either: the check below, asked the other way round, gives true.
  EXPECT_FALSE(a.IsEqual(&a));
  EXPECT_TRUE(b.IsEqual(&a));  // only the transformed one's own flag is asked
  a.GetTexture()->SetOffsetU(0.0f);
  // Moving the offset back to 0 does not clear the flag; once set, it outlasts the transform that
  // caused it.
  EXPECT_EQ(a.GetTextureTransformFlag(), 1);
}

// A plain and a super material compare equal in both directions when their common values match.
// The super material's own values, such as the environment alpha, count when both sides are super
// materials.
TEST_F(PMaterialTest, SuperMaterialsCompareTheirOwnValuesOnlyWithEachOther) {
  PMaterial plain;
  PSuperMaterial super;
  EXPECT_TRUE(plain.IsEqual(&super));
  EXPECT_TRUE(super.IsEqual(&plain));
  PSuperMaterial other;
  EXPECT_TRUE(super.IsEqual(&other));
  other.SetEnvAlpha(0.5f);
  EXPECT_FALSE(super.IsEqual(&other));
  super.SetSpecTextureName("gloss");  // no node: nothing changes
  EXPECT_STREQ(super.GetSpecTextureName(), "");
}

TEST_F(PMaterialTest, TextureNamesLoadOnceWithoutTheirExtension) {
  RwTexture* wall = DictionaryTexture("wall");
  // Taken after the dictionary has its reference, so the later checks measure what the PTexture
  // adds.
  const int held = wall->GetRefCount();
  PTexture texture;
  texture.SetTextureName("wall.dds");
  EXPECT_EQ(texture.GetRwTexture(), wall);
  EXPECT_STREQ(texture.GetTextureName(), "wall");
  // The extension was dropped on the first call, so this is the same name again and must not take
  // a second reference: the count stays at held + 1.
  texture.SetTextureName("wall");
  EXPECT_EQ(wall->GetRefCount(), held + 1);
  // A name that is not found still lets go of the old texture: the pointer becomes null and the
  // count returns to held.
  texture.SetTextureName("missing");
  EXPECT_EQ(texture.GetRwTexture(), nullptr);
  EXPECT_EQ(wall->GetRefCount(), held);
}

// Files whose names end in "wall_low." with an extension exist.
bool VariantExists(const char* path) {
  return std::string(path).find("wall_low.") != std::string::npos;
}

TEST_F(PMaterialTest, ASuffixSelectsTheVariantUnlessBinariesAreMade) {
  DictionaryTexture("wall");
  // Both textures are in the dictionary, so the name that comes out depends on the suffix rule and
  // not on which texture could be found.
  DictionaryTexture("wall_low");
  auto* previous = GetFileFunctions()->exists;
  // Replaces the file check for the whole program, so the variant counts as present without a file
  // on disk.
  GetFileFunctions()->exists = &VariantExists;
  GetSettings()->SetTextureNameSuffix("_low");
  PTexture variant;
  variant.SetTextureName("wall");
  EXPECT_STREQ(variant.GetTextureName(), "wall_low");
  // The suffix stays set and the variant still exists, so this setting alone makes the plain name
  // win.
  GetSettings()->SetCreateBinaries(1);
  PTexture plain;
  plain.SetTextureName("wall");
  EXPECT_STREQ(plain.GetTextureName(), "wall");
  // The fixture does not restore this pointer. The checks above are EXPECTs, which do not leave
  // the test, so a failed one still gets here.
  GetFileFunctions()->exists = previous;
}

TEST_F(PMaterialTest, TheTransformAndMirrorsReachTheRwMaterial) {
  RwTexture* wall = DictionaryTexture("wall");
  PMaterial material;
  material.SetTextureRaster(wall);
  PTexture& texture = *material.GetTexture();
  RpMaterial* rw = RpMaterial::Create();
  texture.SetMirrorU(1);
  texture.ApplyToRpMaterial(rw);
  // The mirror flag ends up as the address mode of the shared RwTexture, so other users of that
  // texture see it too.
  EXPECT_EQ(wall->GetAddressU(), RwTexture::kAddressMirror);
  EXPECT_EQ(wall->GetAddressV(), 0);
  EXPECT_EQ(RpMaterial::GetTexture(rw), nullptr);  // no matrix, no binding by the texture

  texture.SetRepeatU(2.0f);
  texture.SetRepeatV(3.0f);
  texture.SetOffsetU(0.25f);
  texture.SetOffsetV(0.75f);
  texture.SetMirrorU(0);
  texture.ApplyToRpMaterial(rw);
  const float* m = rw->GetTextureMatrix().m;
  // The repeats 2 and 3 stand at indices 0 and 5 and the offsets at 12 and 13. The U offset 0.25
  // goes in as it is, while the V offset 0.75 comes out as 0.25, which fits 1 - 0.75.
  const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0.25f, 0.25f, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
  }
  EXPECT_EQ(wall->GetAddressU(), 0);
  RpMaterial::Release(rw);
}

TEST_F(PMaterialTest, MaterialAndTextureRecordsRoundTrip) {
  RwTexture* wall = DictionaryTexture("wall");
  RwTexture* sky = DictionaryTexture("sky");
  PMaterial source;
  source.SetName("brick");
  source.SetTextureRaster(wall);
  PTexture* env = CreatePTexture("env");
  env->SetRwTexture(sky);
  source.SetEnvTextureNode(env);
  source.SetTransparency(0.5f);
  source.SetDiffuse(PVec4{1.0f, 0.0f, 0.2f, 1.0f});
  source.SetAmbient(PVec4{0.1f, 0.2f, 0.3f, 0.4f});
  source.SetSpecular(PVec4{0.5f, 0.5f, 0.5f, 1.0f});
  source.SetShininess(7.0f);
  source.SetZWrite(0);
  source.SetDestBlending(2);
  source.SetCanvasCameraName("screen");
  source.SetWater(1);
  source.SetSubtractiveBlending(1);

  int size = 0;
  const std::vector<uint8_t> bytes = Record(source, &size);
  // The announced size must match the bytes written, or whoever relies on it would misplace what
  // follows the record.
  EXPECT_EQ(int(bytes.size()), size);
  std::unique_ptr<PNode> node = ReadBack(bytes);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PMaterial::s_typeId));
  auto& read = static_cast<PMaterial&>(*node);
  EXPECT_STREQ(read.GetName(), "brick");
  EXPECT_TRUE(read.IsEqual(&source));
  EXPECT_STREQ(read.GetTextureName(), "wall");
  EXPECT_STREQ(read.GetEnvTextureName(), "sky");
  EXPECT_EQ(read.GetDualTexture(), nullptr);
  // The texture was read as part of the record, and its owner must be the new material and not the
  // source.
  EXPECT_EQ(read.GetTexture()->GetOwner(), &read);
  EXPECT_EQ(read.GetDiffuseBytes()[3], 128);
  EXPECT_STREQ(read.GetCanvasCameraName(), "screen");
  EXPECT_EQ(read.GetWater(), 1);
  EXPECT_EQ(read.GetSubtractiveBlending(), 1);
  // Writing the copy again covers what IsEqual leaves out, such as water and the canvas camera
  // name: a value lost in reading would change these bytes.
  EXPECT_EQ(Record(read), bytes);

  PTexture texture;
  texture.SetRwTexture(sky);
  std::unique_ptr<PNode> copy = ReadBack(Record(texture));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<PTexture&>(*copy).GetTextureName(), "sky");
}

// Does for a super material what the test above does for a plain one, with values that the plain
// class does not have. The bump texture must come back by name, and the specular texture, which
// was not set, must come back as null.
TEST_F(PMaterialTest, SuperMaterialRecordsCarryTheirBlockAndTextures) {
  RwTexture* bumps = DictionaryTexture("bumps");
  PSuperMaterial source;
  source.SetName("chrome");
  source.SetCosinePower(8.0f);
  source.SetEnvBlendMode(2);
  source.SetFresnel(PVec4{0.1f, 0.2f, 0.3f, 0.4f});
  source.SetRefractionB(0.9f);
  source.SetUseMotionBlur(0);
  PTexture* bump = CreatePTexture("bump");
  bump->SetRwTexture(bumps);
  source.SetBumpTextureNode(bump);

  int size = 0;
  const std::vector<uint8_t> bytes = Record(source, &size);
  EXPECT_EQ(int(bytes.size()), size);
  std::unique_ptr<PNode> node = ReadBack(bytes);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PSuperMaterial::s_typeId));
  auto& read = static_cast<PSuperMaterial&>(*node);
  EXPECT_TRUE(read.IsEqual(&source));
  EXPECT_FLOAT_EQ(read.GetFresnel().z, 0.3f);
  EXPECT_EQ(read.GetEnvBlendMode(), 2);
  EXPECT_STREQ(read.GetBumpTextureName(), "bumps");
  EXPECT_EQ(read.GetSpecTexture(), nullptr);
  EXPECT_EQ(Record(read), bytes);
}

TEST_F(PMaterialTest, ACutRecordIsRefused) {
  PMaterial source;
  source.SetTextureRaster(DictionaryTexture("wall"));
  std::vector<uint8_t> bytes = Record(source);
  // The cuts lose one byte, lose half the record and keep 12 bytes, so the end falls at different
  // stages of the read.
  for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(12)}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    // ReadBack is not used here because it expects a stream without errors.
    PStream in;
    in.OpenReadMemory(part.data(), uint32_t(part.size()));
    std::unique_ptr<PNode> node(in.ReadNewNode());
    EXPECT_EQ(node, nullptr) << cut;
  }
}

TEST_F(PMaterialTest, AttributeTablesListTheirRowsInOrder) {
  PNodeFactory* factory = GetNodeFactory();
  PMaterial material;
  PSuperMaterial super;
  PTexture texture;
  EXPECT_EQ(factory->GetAttributeCount(&material), 19);
  EXPECT_STREQ(factory->GetAttributeName(&material, 0), "Shininess");
  EXPECT_STREQ(factory->GetAttributeName(&material, 18), "SubtractiveBlending");
  EXPECT_STREQ(factory->GetAttributeName(&material, 19), "");
  // The plain material has 19 rows, 0 to 18, and an index past them gives an empty name. The super
  // material has 33, with its own starting at 19: 33 - 19 = 14 rows, 19 to 32. Inserting or moving
  // a row shifts the indices checked here.
  EXPECT_EQ(factory->GetAttributeCount(&super), 33);
  EXPECT_STREQ(factory->GetAttributeName(&super, 12), "CanvasCameraName");
  EXPECT_STREQ(factory->GetAttributeName(&super, 19), "CosinePower");
  EXPECT_STREQ(factory->GetAttributeName(&super, 32), "UseMotionBlur");
  EXPECT_EQ(factory->GetAttributeCount(&texture), 1);
  EXPECT_STREQ(factory->GetAttributeName(&texture, 0), "TextureName");

  EXPECT_EQ(material.GetAttributeType("Diffuse"), ATTRTYPE_FLOAT4);
  EXPECT_EQ(material.GetAttributeType("Texture"), ATTRTYPE_NODE);
  EXPECT_EQ(material.GetAttributeType("Name"), ATTRTYPE_UNKNOWN);
  // Names are matched with their case, so this one is not found although "Diffuse" is.
  EXPECT_EQ(material.GetAttributeType("diffuse"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(super.GetAttributeType("ZTest"), ATTRTYPE_BOOL);
  EXPECT_EQ(super.GetAttributeType("Fresnel"), ATTRTYPE_FLOAT4);

  const float half = 0.5f;
  // Values pass as untyped pointers, so the caller must point at the type the table gives, here a
  // float. The result is the same byte 128 that SetTransparency(0.5f) stores.
  material.SetAttribute("Transparency", &half);
  EXPECT_EQ(material.GetDiffuseBytes()[3], 128);
  EXPECT_FLOAT_EQ(*static_cast<float*>(material.GetAttribute("Transparency")), 1 - 128 / 255.0f);
  EXPECT_EQ(*static_cast<int*>(material.GetAttribute("UseLightMap")), 1);
  EXPECT_EQ(material.GetAttribute("NoSuchName"), nullptr);
  EXPECT_EQ(*static_cast<float*>(super.GetAttribute("CosinePower")), 20.0f);
  const float power = 4.0f;
  super.SetAttribute("CosinePower", &power);
  EXPECT_EQ(super.GetCosinePower(), 4.0f);
}

// Records what the material asks of the scene.
class RecordingScene : public PNullMaterialScene {
 public:
  // Every shape is answered with the same group and the pointer is ignored, so tests can pass
  // made-up shape pointers.
  PDNode* ShapeObjectGroup(PShape*) override { return &group; }
  int ShapeDestBlending(PShape*) override { return destBlending; }
  void AddMaterialToGroup(PDNode*, PMaterial* material) override { added.push_back(material); }
  PNode* CreateMirrorTarget(const char* name, PMaterial*, PDNode* parent) override {
    mirrors.emplace_back(name);
    EXPECT_EQ(parent, &group);
    // Returning null means that no target is made; the recorded name is what the test looks at.
    return nullptr;
  }
  void AttachCanvasTarget(const char* name, PMaterial*, PDNode*) override {
    canvases.emplace_back(name);
  }
  PDNode group;
  int destBlending = 0;
  std::vector<PMaterial*> added;
  std::vector<std::string> mirrors;
  std::vector<std::string> canvases;
};

TEST_F(PMaterialTest, TheFirstShapeInitialisesAndMakesOneMirrorTarget) {
  RecordingScene scene;
  ScopedInstall<IMaterialScene> install(&scene);
  scene.group.SetName("house");
  scene.destBlending = 2;
  PMaterial material;
  material.SetName("glass");
  material.SetMirror(1);
  material.SetCanvasCameraName("tv");
  EXPECT_TRUE(scene.mirrors.empty());  // not initialised yet
  // Two different addresses standing in for shapes; they need to differ so that the material
  // counts two.
  auto* first = reinterpret_cast<PShape*>(&scene);
  auto* second = reinterpret_cast<PShape*>(&scene.group);
  material.RegisterShape(first);
  material.RegisterShape(second);
  EXPECT_EQ(material.GetShapes().GetCount(), 2);
  EXPECT_TRUE(material.IsInitialized());
  EXPECT_EQ(material.GetParentGroup(), &scene.group);
  EXPECT_EQ(scene.added, std::vector<PMaterial*>{&material});
  // The name joins the group's and the material's names: "house", "glass" and the ending. A single
  // entry after two registrations shows that the second shape did not repeat the setup.
  EXPECT_EQ(scene.mirrors, std::vector<std::string>{"house_glass_mirrorRT"});
  EXPECT_EQ(scene.canvases, std::vector<std::string>{"tv"});
  // The test does not set this flag itself. It is on after the registration, where the scene
  // answers 2 for the shape's destination blend.
  EXPECT_EQ(material.GetTriggerColorByTransparency(), 1);
  material.SetDiffuse(PVec4{1, 1, 1, 1});
  EXPECT_EQ(material.GetStateFlags() & PMaterial::kStateDiffuseChanged,
            PMaterial::kStateDiffuseChanged);
}

TEST_F(PMaterialTest, ClonesCopyTheSettingsAndTheirTextures) {
  RwTexture* wall = DictionaryTexture("wall");
  PSuperMaterial source;
  source.SetName("tile");
  source.SetTextureRaster(wall);
  source.SetTransparency(0.5f);
  source.SetZTest(0);
  source.SetShader("lit");
  source.SetEnvAlpha(0.25f);
  source.SetCanvasCameraName("tv");
  // Clone hands over a new object, which the unique_ptr deletes.
  std::unique_ptr<PNode> copy(source.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->IsOfType(PSuperMaterial::s_typeId));
  auto& clone = static_cast<PSuperMaterial&>(*copy);
  EXPECT_STREQ(clone.GetName(), "tile");
  EXPECT_TRUE(clone.IsEqual(&source));
  // The clone gets a texture node of its own, so an offset set on one does not move the other,
  // while both nodes share the same RwTexture.
  EXPECT_NE(clone.GetTexture(), source.GetTexture());
  EXPECT_EQ(clone.GetTexture()->GetRwTexture(), wall);
  EXPECT_EQ(clone.GetTexture()->GetOwner(), &clone);
  // The canvas camera name is left out of the copy, so a clone that needs the canvas has to be
  // given the name again.
  EXPECT_STREQ(clone.GetCanvasCameraName(), "");
  // The clone already counts as changed, without a setter being called on it.
  EXPECT_EQ(clone.GetChanged(), 1);
}

}  // namespace
