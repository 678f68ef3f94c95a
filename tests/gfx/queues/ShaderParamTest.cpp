// Render settings and the post-effect parameters: defaults by attribute name, the bloom
// hand-over, fog and shadow publishing, records and clones.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../fakes/ScopedInstall.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/IGameState.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/queues/PRenderSettings.h"
#include "gfx/queues/PShaderParam.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "scene/nodes/PObject.h"

namespace {

// Bloom state is static to PBloom and the shader values are global, so both outlast a test; they
// are reset before each one, and PBloom's statics again afterwards. The parent belongs to the
// fixture, so it outlives the nodes a test body makes and points at it.
class ShaderParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function-local static runs the registration at this fixture's first test and skips it in
    // later ones; the comma operator makes the flag true whatever RegisterAllTypes returns.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    PBloom::ResetGlobals();
    g_BloomShader = {};
    parent.SetName("parent");
  }
  void TearDown() override { PBloom::ResetGlobals(); }

  // An initialised bloom under the visible parent with the given base intensity.
  std::unique_ptr<PBloom> MakeBloom(float baseIntensity, float threshold) {
    // The state is set by hand, without PreInitOnce or InitOnce, so that activation takes effect
    // at once. Tests of the loading path put it back to kCreated first.
    auto bloom = std::make_unique<PBloom>();
    bloom->m_baseIntensity = baseIntensity;
    bloom->m_threshold = threshold;
    bloom->SetParentGroup(&parent);
    bloom->SetNodeState(PNode::kInitialized);
    return bloom;
  }

  PObject parent;
};

TEST_F(ShaderParamTest, RenderSettingsDefaultsAndUnknownNames) {
  PRenderSettings settings;
  PNodeFactory& factory = *GetNodeFactory();
  struct Case {
    const char* name;
    int type;
    int value;
  };
  // Booleans and integers share one table because both are read back through an int pointer; the
  // float FedFilterFactor needs its own check below.
  const Case cases[] = {
      {"RenderWorld", ATTRTYPE_BOOL, 1},
      {"RenderWorldDecals", ATTRTYPE_BOOL, 1},
      {"RenderWorldDetails", ATTRTYPE_BOOL, 1},
      {"RenderWorldAlpha", ATTRTYPE_BOOL, 1},
      {"Render2D", ATTRTYPE_BOOL, 1},
      {"BloomFXActive", ATTRTYPE_BOOL, 1},
      {"BloomFXThreshold", ATTRTYPE_INT, 240},
      {"RenderOnlyRenderPriority", ATTRTYPE_INT, -1},
      {"RenderWireframe", ATTRTYPE_BOOL, 0},
      {"RenderWorldCollision", ATTRTYPE_BOOL, 0},
      {"ShowProxymitySensors", ATTRTYPE_BOOL, 0},
      {"RepeatTextForTesting", ATTRTYPE_INT, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(factory.GetAttributeType(&settings, c.name), c.type) << c.name;
    const void* value = factory.GetAttribute(&settings, c.name);
    // Stops the test before the dereference that follows if a name has no storage.
    ASSERT_NE(value, nullptr) << c.name;
    EXPECT_EQ(*static_cast<const int*>(value), c.value) << c.name;
  }
  EXPECT_EQ(*static_cast<float*>(factory.GetAttribute(&settings, "FedFilterFactor")), 0.0f);
  // No base attributes: "Name" is unknown, and nothing is listed.
  EXPECT_EQ(factory.GetAttributeType(&settings, "Name"), ATTRTYPE_UNKNOWN);
  // This differs from RenderWorld only in the case of its first letter, so the lookup respects
  // case.
  EXPECT_EQ(factory.GetAttribute(&settings, "renderWorld"), nullptr);

  // RandomOffsetObjects is one value for every node.
  PRenderSettings other;
  const float offset = 2.5f;
  factory.SetAttribute(&settings, "RandomOffsetObjects", &offset);
  EXPECT_EQ(*static_cast<float*>(factory.GetAttribute(&other, "RandomOffsetObjects")), 2.5f);
  // The value belongs to the class and would outlast both nodes, so it is set to 0 for whatever
  // runs next.
  PRenderSettings::SetRandomOffsetObjects(0.0f);
}

TEST_F(ShaderParamTest, BloomHandOverBlendsOverAQuarterSecondAndReverses) {
  auto a = MakeBloom(10.0f, 0.5f);
  auto b = MakeBloom(20.0f, 1.0f);

  a->ActivateNow();  // its own values in the same frame
  EXPECT_EQ(g_BloomShader.baseIntensity, 10.0f);
  EXPECT_EQ(PBloom::GetCurrent(), a.get());
  EXPECT_EQ(PBloom::GetPrevious(), nullptr);

  // Activating b switches a off and keeps it as the previous bloom, the side the blend starts
  // from.
  b->SetActive(true);
  EXPECT_FALSE(a->GetActive());
  EXPECT_EQ(PBloom::GetCurrent(), b.get());
  EXPECT_EQ(PBloom::GetPrevious(), a.get());
  EXPECT_EQ(PBloom::GetBlendFactor(), 0.0f);

  b->FrameMove(0.125f);  // written at factor 0, then factor 0.5
  EXPECT_FLOAT_EQ(g_BloomShader.baseIntensity, 10.0f);
  EXPECT_FLOAT_EQ(PBloom::GetBlendFactor(), 0.5f);

  // Halfway back to the first: the blend restarts from 0.5 towards it.
  a->SetActive(true);
  EXPECT_FALSE(b->GetActive());
  EXPECT_EQ(PBloom::GetPrevious(), b.get());
  EXPECT_FLOAT_EQ(PBloom::GetBlendFactor(), 0.5f);
  // A frame writes at the current factor and then advances it by time / 0.25. Here it writes 20 +
  // (10 - 20) x 0.5 = 15 and 1 + (0.5 - 1) x 0.5 = 0.75, after which the factor is 0.75.
  a->FrameMove(0.0625f);
  EXPECT_FLOAT_EQ(g_BloomShader.baseIntensity, 15.0f);
  EXPECT_FLOAT_EQ(g_BloomShader.threshold, 0.75f);
  // Writes at 0.75: 20 - 10 x 0.75 = 12.5. The factor then reaches 1 and the previous bloom is
  // dropped, but a's full value is not written until the next frame.
  a->FrameMove(0.0625f);
  EXPECT_FLOAT_EQ(g_BloomShader.baseIntensity, 12.5f);
  EXPECT_EQ(PBloom::GetPrevious(), nullptr);  // factor reached 1
  EXPECT_EQ(PBloom::GetBlendFactor(), 1.0f);
  a->FrameMove(0.0625f);
  EXPECT_EQ(g_BloomShader.baseIntensity, 10.0f);

  // A fresh hand-over completes after 0.25 s.
  b->SetActive(true);
  EXPECT_EQ(PBloom::GetBlendFactor(), 0.0f);
  b->FrameMove(0.125f);
  // The second step still writes at 0.5, giving 15, and then completes the blend; a third is
  // needed before the shader holds 20.
  b->FrameMove(0.125f);
  EXPECT_EQ(PBloom::GetPrevious(), nullptr);
  b->FrameMove(0.125f);
  EXPECT_EQ(g_BloomShader.baseIntensity, 20.0f);

  // With no other bloom taking over, switching off the current one leaves none; a is not brought
  // back.
  b->SetActive(false);
  EXPECT_EQ(PBloom::GetCurrent(), nullptr);
}

TEST_F(ShaderParamTest, BloomStartsOffAndInitialActiveDecidesAfterLoading) {
  PBloom off;
  EXPECT_FALSE(off.GetActive());
  PDNode group;
  auto on = MakeBloom(3.0f, 0.9f);
  // Back to kCreated so that InitOnce, which applies m_initialActive, meets the bloom as it is
  // during loading.
  on->SetNodeState(PNode::kCreated);
  on->m_initialActive = 1;
  on->InitOnce(&group);
  on->SetNodeState(PNode::kInitialized);
  EXPECT_TRUE(on->GetActive());
  // A bloom under a hidden parent writes nothing.
  parent.SetVisible(0);
  on->FrameMove(0.1f);
  EXPECT_EQ(g_BloomShader.baseIntensity, 1.0f);
  parent.SetVisible(1);
  // There is no previous bloom to blend from, so the first visible frame writes the full 3.
  on->FrameMove(0.1f);
  EXPECT_EQ(g_BloomShader.baseIntensity, 3.0f);
}

class EditorState : public PNullGameState {
 public:
  bool InLevelEditor() override { return true; }
};

TEST_F(ShaderParamTest, FogPublishesOnlyUnderAVisibleParentOutsideTheEditor) {
  PSettings* settings = GetSettings();
  // A density unlike the fog's own 0.01, so that a value published when it should not be would
  // show.
  settings->SetFogDensity(0.5f);
  PFog fog;
  fog.SetParentGroup(&parent);
  fog.m_fogDensity = 0.01f;
  fog.m_fogColor = {0.25f, 0.5f, 0.75f, 1.0f};

  parent.SetVisible(0);
  fog.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.5f);

  parent.SetVisible(1);
  EditorState editor;
  {
    // Installed for this block alone, so the FrameMove after the closing brace runs outside the
    // editor again.
    ScopedInstall<IGameState> installed(&editor);
    settings->SetStartCement(1);
    fog.FrameMove(0.1f);
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.5f);
    settings->SetStartCement(0);
  }
  fog.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.01f);
  EXPECT_FLOAT_EQ(settings->GetFogColor().y, 0.5f);
  // The settings object is shared, so the published fog is undone for later tests.
  settings->ResetToDefaults();
}

TEST_F(ShaderParamTest, ShadowSetsTheDeviceIntensityWhileActiveAndVisible) {
  // The strength is global device state: it is kept here and put back at the end.
  const float before = g_DeviceState.shadowStrength;
  PShadow shadow;
  shadow.SetParentGroup(&parent);
  shadow.m_intensity = 0.8f;
  shadow.SetActive(false);
  shadow.FrameMove(0.1f);
  EXPECT_EQ(g_DeviceState.shadowStrength, before);
  shadow.SetActive(true);
  shadow.FrameMove(0.1f);
  EXPECT_EQ(g_DeviceState.shadowStrength, 0.8f);
  g_DeviceState.shadowStrength = before;
}

TEST_F(ShaderParamTest, RecordsAndClonesKeepValuesAndTheActiveState) {
  PFog fog;
  fog.SetName("fog");
  fog.m_fogDensity = 0.02f;
  fog.m_fogColor = {0.1f, 0.2f, 0.3f, 0.4f};
  fog.SetActive(false);
  PStream out;
  ASSERT_EQ(out.OpenWriteMemory(), 1);
  // The size is worked out before anything is written and must equal the number of bytes the
  // stream then holds.
  const int size = fog.GetStreamSize(&out);
  fog.WriteToStream(&out);
  // Copied out while the stream is open, so the record survives Close and can feed the reader.
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  EXPECT_EQ(int(bytes.size()), size);
  // The type id selects whose share of the record is counted. The fog's own is five four-byte
  // floats, the density and four colour components, 5 x 4 = 20; the base class accounts for 4 more
  // in the same node.
  EXPECT_EQ(GetNodeFactory()->GetAttributesSize(&fog, &out, PFog::s_typeId), 20);
  EXPECT_EQ(GetNodeFactory()->GetAttributesSize(&fog, &out, PShaderParam::s_typeId), 4);
  PBloom bloom;
  EXPECT_EQ(GetNodeFactory()->GetAttributesSize(&bloom, &out, PBloom::s_typeId), 24);

  PStream in;
  ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  std::unique_ptr<PNode> read(in.ReadNewNode());
  in.Close();
  ASSERT_NE(read, nullptr);
  // The class of the new node comes from the record, so it is checked before the downcast.
  ASSERT_TRUE(read->IsOfType(PFog::s_typeId));
  auto& copy = static_cast<PFog&>(*read);
  EXPECT_FALSE(copy.GetActive());
  EXPECT_EQ(copy.m_fogDensity, 0.02f);
  EXPECT_EQ(copy.m_fogColor.w, 0.4f);

  bloom.SetName("bloom");
  bloom.m_saturation = 0.3f;
  bloom.SetActive(true);
  std::unique_ptr<PNode> clone(bloom.Clone(nullptr));
  ASSERT_TRUE(clone->IsOfType(PBloom::s_typeId));
  EXPECT_STREQ(clone->GetName(), "bloom");
  EXPECT_TRUE(static_cast<PBloom&>(*clone).GetActive());
  EXPECT_EQ(static_cast<PBloom&>(*clone).m_saturation, 0.3f);
}

TEST_F(ShaderParamTest, ALoadedActiveBloomIsActivatedAtPreInitialisation) {
  auto bloom = MakeBloom(4.0f, 0.9f);
  bloom->SetNodeState(PNode::kCreated);
  bloom->SetActive(true);  // not initialised: no activation yet
  EXPECT_EQ(PBloom::GetCurrent(), nullptr);
  PDNode group;
  // The activation that SetActive put off happens here, while the node is still in the created
  // state.
  bloom->PreInitOnce(&group);
  EXPECT_EQ(PBloom::GetCurrent(), bloom.get());
}

}  // namespace
