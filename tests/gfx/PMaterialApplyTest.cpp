/*
 * Applies materials to a started device and checks what arrives in GL, in the device state and in
 * the shading parameters. The fixture routes the GL entry points through a counting loader, so a
 * test can tell a state change that was made from one that was spared. Values pass from the
 * material's setters through Apply, steered by the global pass values and the shadow pass flag.
 * Those globals are shared by the tests, which is why the fixture resets them before and after.
 */
#include <gtest/gtest.h>

#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/PSuperMaterial.h"
#include "render/device/DeviceState.h"
#include "render/device/GLCallCounter.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"

namespace {

// A started device and render layer with counted GL calls, an Rw material to draw and fresh
// pass values.
class PMaterialApplyTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    RwEngineStart();
    g_RwCore.srcBlend = 0;
    g_RwCore.dstBlend = 0;
    g_RenderPass = PRenderPassValues{};
    // The loader has to be in place before the entry points are fetched, or the calls would not go
    // through the counter.
    SetGLProcLoader(&glcount::Loader);
    LoadGLEntryPoints();
    rw_ = RpMaterial::Create();
  }
  void TearDown() override {
    RpMaterial::Release(rw_);
    ChangedMaterialList().Clear();
    g_DeviceState.shadowPass = 0;
    g_RenderPass = PRenderPassValues{};
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // GL calls and counted state changes of one apply, every GL state forgotten before it so
  // that only the material's own cache can spare a call.
  struct Cost {
    int64_t calls;
    int changes;
  };
  Cost ApplyCounted(PMaterial& material) {
    InvalidateGLState();
    glcount::Forget();
    // The counter is reset after the state is invalidated, so the cost covers Apply alone.
    glcount::Reset();
    // The device keeps a running total of state changes, so one apply is measured as a difference.
    const int before = g_DeviceState.stateChanges;
    material.Apply(nullptr, rw_);
    return {glcount::Get().calls, g_DeviceState.stateChanges - before};
  }

  // Asks GL itself, not the device's record of it, so a value that was cached but not sent shows
  // up as a mismatch.
  static GLint Integer(GLenum name) {
    GLint value = 0;
    g_GL.glGetIntegerv(name, &value);
    return value;
  }

  RpMaterial* rw_ = nullptr;
};

TEST_F(PMaterialApplyTest, AnEqualMaterialAppliedAgainMakesNoGLCall) {
  PMaterial first;
  first.SetFaceCulling(3);
  first.SetZWrite(0);
  first.SetAlphaThreshold(100);
  first.SetSrcBlending(2);
  first.SetDestBlending(2);
  PMaterial second;
  second.SetFaceCulling(3);
  second.SetZWrite(0);
  second.SetAlphaThreshold(100);
  second.SetSrcBlending(2);
  second.SetDestBlending(2);
  ASSERT_TRUE(first.IsEqual(&second));

  const Cost cost = ApplyCounted(first);
  EXPECT_GT(cost.calls, 0);
  EXPECT_GT(cost.changes, 0);
  // A different object with equal values costs nothing, so the cache goes by the values and not by
  // which material was applied last.
  const Cost again = ApplyCounted(second);
  EXPECT_EQ(again.calls, 0);
  EXPECT_EQ(again.changes, 0);

  // One difference costs its own change only.
  second.SetZWrite(1);
  const Cost depth = ApplyCounted(second);
  EXPECT_EQ(depth.changes, 1);
  EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
}

TEST_F(PMaterialApplyTest, BlendCodesZeroDrawWithSourceAlpha) {
  PMaterial additive;
  additive.SetSrcBlending(2);
  additive.SetDestBlending(2);
  additive.Apply(nullptr, rw_);
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
  EXPECT_EQ(g_RenderPass.fogDensityFactor, 0.0f);  // additive: no fog

  // Applied after the additive material, so both factors have to move from GL_ONE; starting from
  // the default blend would prove less.
  PMaterial plain;
  plain.SetFogDensity(0.5f);
  plain.Apply(nullptr, rw_);
  EXPECT_EQ(g_RwCore.srcBlend, PMaterial::kBlendSrcAlpha);
  EXPECT_EQ(g_RwCore.dstBlend, PMaterial::kBlendInvSrcAlpha);
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(g_RenderPass.fogDensityFactor, 0.5f);

  // A code the tables give no factor for is cached without a call.
  PMaterial unknown;
  unknown.SetSrcBlending(11);
  const Cost cost = ApplyCounted(unknown);
  EXPECT_EQ(g_RwCore.srcBlend, 11);
  // The source factor is still the one the plain material set, although the cached code is now 11.
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(cost.changes, 0);
}

TEST_F(PMaterialApplyTest, DecalMeshesWriteDepthUpToPriorityTwo) {
  PMaterial material;
  material.SetZWrite(0);
  // The material asks for no depth writes, so a mask of GL_TRUE in the table comes from the decal
  // rule: priorities 1 and 2 override the material, 3 and 8 leave its 0 in force.
  g_RenderPass.drawingDecalMesh = 1;
  const struct {
    int priority;
    GLint mask;
  } cases[] = {{1, GL_TRUE}, {2, GL_TRUE}, {3, GL_FALSE}, {8, GL_FALSE}};
  for (const auto& c : cases) {
    g_RenderPass.currentDecalPriority = c.priority;
    material.Apply(nullptr, rw_);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), c.mask) << c.priority;
  }
  g_RenderPass.drawingDecalMesh = 0;
  material.Apply(nullptr, rw_);
  EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
  // Restore brings back depth writes and face culling 2, so the next drawing does not inherit this
  // material's mask.
  material.Restore(nullptr, rw_);
  EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(g_DeviceState.faceCulling, 2);
}

TEST_F(PMaterialApplyTest, TheShadowPassSetsOnlyDepthStateAndNoAlphaTest) {
  PMaterial material;
  material.SetAlphaThreshold(128);
  material.SetAmbient(PVec4{0.25f, 0.5f, 0.75f, 1.0f});
  // A marker the material does not hold: still reading 9 after the shadow pass shows that the
  // ambient was not written.
  g_ShadingParams.materialAmbient[0] = 9.0f;
  g_DeviceState.shadowPass = 1;
  material.Apply(nullptr, rw_);
  EXPECT_EQ(g_DeviceState.alphaTestEnable, 0);
  EXPECT_EQ(g_ShadingParams.materialAmbient[0], 9.0f);
  g_DeviceState.shadowPass = 0;
  material.Apply(nullptr, rw_);
  EXPECT_EQ(g_DeviceState.alphaTestEnable, 1);
  EXPECT_EQ(g_DeviceState.alphaRef, 128);
  EXPECT_EQ(g_ShadingParams.materialAmbient[0], 0.25f);
}

TEST_F(PMaterialApplyTest, TriggerColourScalesTheDiffuseByTheOpacity) {
  PMaterial material;
  material.SetDiffuse(PVec4{1.0f, 1.0f, 1.0f, 1.0f});
  material.SetTransparency(0.5f);
  material.SetTriggerColorByTransparency(1);
  material.Apply(nullptr, rw_);
  // Transparency 0.5 is stored as opacity byte 128, about 0.502. The red of 1 is scaled to that,
  // and the fourth component, which already holds the opacity, is scaled once more to about 0.252.
  const float opacity = 128 / 255.0f;
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[0], opacity);
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[3], opacity * opacity);
}

TEST_F(PMaterialApplyTest, SuperMaterialsHandTheirValuesToTheDevice) {
  PSuperMaterial material;
  material.SetFresnel(PVec4{0.1f, 0.2f, 0.3f, 0.0f});
  material.SetRefractionG(0.75f);
  material.SetUseMotionBlur(0);
  // Set to 1 beforehand, so the 0 read after Apply must come from the material.
  g_RenderPass.motionBlur = 1;
  material.Apply(nullptr, rw_);
  EXPECT_EQ(material.GetSpecular().w, 20.0f);
  EXPECT_EQ(g_ShadingParams.materialSpecular[3], 20.0f);
  EXPECT_EQ(g_RenderPass.motionBlur, 0);
  EXPECT_FLOAT_EQ(g_ShadingParams.fresnelColour[2], 0.3f);
  // The fourth Fresnel component was given as 0, but the device gets the separate intensity in
  // that place.
  EXPECT_FLOAT_EQ(g_ShadingParams.fresnelColour[3], 4.0f);  // the intensity
  EXPECT_FLOAT_EQ(g_ShadingParams.refraction[1], 0.75f);
}

}  // namespace
