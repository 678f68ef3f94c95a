// Render targets: the level's target loop, material binding, the visibility test, the mirror
// view and clip plane, and the shadow-map pass.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/PTexture.h"
#include "gfx/queues/PRenderTarget.h"
#include "gfx/queues/PShadowMapRenderTarget.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

// Written by both LoggingTarget and the scene callback, so begin, scene and end entries form one
// sequence.
std::vector<std::string> g_log;

// A target that records its passes and is needed as told.
class LoggingTarget : public PRenderTarget {
 public:
  explicit LoggingTarget(const char* name, bool needed = true) : needed(needed) { SetName(name); }
  bool IsNeeded() override { return needed; }
  void BeginRender() override {
    g_log.push_back(std::string("begin ") + GetName());
    // Differs from the mask set before the loop. The scene callback checks for it, which shows
    // that BeginRender ran first and that its mask holds while the scene is drawn.
    SetRenderPassMask(0x4);
  }
  void EndRender() override { g_log.push_back(std::string("end ") + GetName()); }
  bool needed;
};

class RenderTargetTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    RwEngineStart();
    g_RenderPass = PRenderPassValues{};
    g_log.clear();
    // The tests write these two switches freely; TearDown puts back the values found here.
    savedMirrors = g_DeviceState.mirrors;
    savedShadows = g_DeviceState.shadows;
  }
  void TearDown() override {
    g_DeviceState.mirrors = savedMirrors;
    g_DeviceState.shadows = savedShadows;
    g_DeviceState.shadowPass = 0;
    g_RenderPass = PRenderPassValues{};
    // The mask and the view camera are global too and would carry over into the next test.
    SetRenderPassMask(PShape::kRenderInWorld);
    PRenderTarget::SetViewCamera(nullptr);
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }
  int savedMirrors = 0;
  int savedShadows = 0;
};

// Compares with a tolerance because the values come from float square roots and matrix products,
// which need not be exact.
void ExpectVec(const PVec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(RenderTargetTest, TargetsRenderLastRegisteredFirstAndPutTheMaskBack) {
  LoggingTarget a("A");
  LoggingTarget b("B");
  LoggingTarget skipped("C", false);
  PBaseArray<PNode> targets;
  targets.Add(&a);
  targets.Add(&skipped);
  targets.Add(&b);
  SetRenderPassMask(PShape::kRenderInWorld);
  // The array A, C, B is walked from the back. C answers false to IsNeeded, so it gets no begin,
  // scene or end entry.
  RenderLevelTargets(targets, [](PRenderTarget& t) {
    g_log.push_back(std::string("scene ") + t.GetName() +
                    (g_RenderPass.offscreenPassActive != 0 ? " offscreen" : ""));
    EXPECT_EQ(GetRenderPassMask(), 0x4u);
  });
  const std::vector<std::string> expected = {"begin B", "scene B offscreen", "end B",
                                             "begin A", "scene A offscreen", "end A"};
  EXPECT_EQ(g_log, expected);
  // LoggingTarget changes the mask and never restores it, so it is the loop that must.
  EXPECT_EQ(GetRenderPassMask(), PShape::kRenderInWorld);
  EXPECT_EQ(g_RenderPass.offscreenPassActive, 0);
}

TEST_F(RenderTargetTest, AShapeMakesTheTargetNeededOnlyWhenVisibleAndInTheMask) {
  PMaterial material;
  PShape shape;
  PObject object;
  // The target reaches the shape through its material, and the object's visibility through the
  // shape, so both links are needed before IsNeeded can be true.
  shape.SetOwnerObject(&object);
  material.RegisterShape(&shape);
  PMirrorRenderTarget mirror;
  mirror.AddMaterial(&material);
  // A material added twice is kept once, and a null one is ignored.
  mirror.AddMaterial(&material);
  EXPECT_EQ(mirror.GetMaterials().GetCount(), 1);
  mirror.AddMaterial(nullptr);
  EXPECT_EQ(mirror.GetMaterials().GetCount(), 1);

  g_DeviceState.mirrors = 2;
  SetRenderPassMask(PShape::kRenderInWorld);
  EXPECT_TRUE(mirror.IsNeeded());
  // From here each condition is broken alone and restored before the next, so each false answer
  // has a single cause.
  g_DeviceState.mirrors = 0;  // mirrors and canvases off
  EXPECT_FALSE(mirror.IsNeeded());
  g_DeviceState.mirrors = 2;
  object.SetVisible(0);
  EXPECT_FALSE(mirror.IsNeeded());
  object.SetVisible(1);
  shape.SetRenderInWorld(0);
  EXPECT_FALSE(mirror.IsNeeded());
  shape.SetRenderInWorld(1);

  // With no materials there is no shape to find, so the answer is false although mirrors are on.
  PMirrorRenderTarget empty;
  EXPECT_FALSE(empty.IsNeeded());
  mirror.RemoveMaterial(&material);
  EXPECT_TRUE(mirror.GetMaterials().IsEmpty());
}

TEST_F(RenderTargetTest, MirrorViewAndClipPlaneForKnownPlanes) {
  // A floor mirror: the viewer at (0, 5, -10) looking along +z.
  PMatrix viewer{};
  // An identity rotation; elements 12 to 14 hold the position.
  viewer.m[0] = viewer.m[5] = viewer.m[10] = viewer.m[15] = 1.0f;
  viewer.m[12] = 0.0f;
  viewer.m[13] = 5.0f;
  viewer.m[14] = -10.0f;
  // Reflection in the plane y = 0 turns the height 5 into -5 and keeps x and z. The viewer still
  // looks along +z afterwards, and the at axis of the result is the opposite of that direction,
  // (0, 0, -1).
  PMirrorView floor = MirrorCameraView(viewer, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  ExpectVec(floor.position, 0.0f, -5.0f, -10.0f);
  ExpectVec(floor.rotation.GetUp(), 0.0f, -1.0f, 0.0f);
  ExpectVec(floor.rotation.GetAt(), 0.0f, 0.0f, -1.0f);
  // Up x at = (0, -1, 0) x (0, 0, -1) = (1, 0, 0), so the result is a true rotation and not a
  // mirrored basis.
  ExpectVec({floor.rotation.m[0], floor.rotation.m[1], floor.rotation.m[2]}, 1.0f, 0.0f, 0.0f);

  // A wall at z = 5 facing the viewer at (1, 2, 0).
  viewer.m[12] = 1.0f;
  viewer.m[13] = 2.0f;
  viewer.m[14] = 0.0f;
  PMirrorRenderTarget mirror;
  mirror.SetMirrorPlane({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f});
  g_DeviceState.mirrors = 1;
  mirror.BeginMirror(viewer);
  // The depth reflects as 2 * 5 - 0 = 10, while x and y lie along the wall and do not change.
  ExpectVec(mirror.GetMirrorView().position, 1.0f, 2.0f, 10.0f);
  ExpectVec(mirror.GetMirrorView().rotation.GetAt(), 0.0f, 0.0f, 1.0f);
  // In the mirror camera's view space the centre lies at z = -5: the plane keeps z > -4.975.
  const float* plane = mirror.GetClipPlane();
  EXPECT_NEAR(plane[0], 0.0f, 1e-5f);
  EXPECT_NEAR(plane[1], 0.0f, 1e-5f);
  EXPECT_NEAR(plane[2], 1.0f, 1e-5f);
  // A point is kept when z + 4.975 > 0. The mirror's centre gives -5 + 4.975 = -0.025, so the
  // surface itself falls just outside.
  EXPECT_NEAR(plane[3], 4.975f, 1e-4f);
  EXPECT_EQ(GetRenderPassMask(), PShape::kRenderInMirror);
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 1);
  EXPECT_EQ(g_RenderPass.renderedTargets, 1);
  mirror.EndRender();
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 0);
}

TEST_F(RenderTargetTest, MirrorModeTwoClipsAndTheMirrorShapeStaysAnAlphaMesh) {
  PShape shape;
  PMirrorRenderTarget mirror;
  mirror.SetMirrorShape(&shape);
  mirror.SetMirrorPlane({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  PMatrix viewer{};
  viewer.m[0] = viewer.m[5] = viewer.m[10] = viewer.m[15] = 1.0f;
  viewer.m[13] = 3.0f;

  for (int mode : {1, 2}) {
    g_DeviceState.mirrors = mode;
    mirror.BeginMirror(viewer);
    // Mode 1 renders the mirror without the GL clip plane; mode 2 turns it on until EndRender.
    EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0) != 0, mode == 2) << mode;
    // The mirror shape is hidden during its own pass, so it cannot cover the view, and EndRender
    // shows it again.
    EXPECT_EQ(shape.GetRenderInMirror(), 0);
    EXPECT_NE(shape.GetIsAlphaMesh(), 0);
    mirror.EndRender();
    EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0), GL_FALSE);
    EXPECT_NE(shape.GetRenderInMirror(), 0);
    EXPECT_NE(shape.GetIsAlphaMesh(), 0);
  }
  // A positive priority is what makes it an alpha mesh, and neither round of begin and end takes
  // it away.
  EXPECT_EQ(shape.GetAlphaPriority(), 7);
}

TEST_F(RenderTargetTest, TheRasterIsNamedAndBoundToEveryMaterial) {
  g_RenderApp.rtWidth = g_RenderApp.rtHeight = 64;
  RwCamera* camera = RwCamera::Create();
  ASSERT_NE(camera, nullptr);
  PCanvasRenderTarget canvas;
  canvas.SetName("screen");
  PMaterial first;
  PMaterial second;
  // first is added before the raster exists and second after it; both orders must end with the
  // same texture bound.
  canvas.AddMaterial(&first);
  canvas.SetRwCamera(camera);
  canvas.CreateRaster();
  ASSERT_NE(canvas.GetRaster(), nullptr);
  EXPECT_STREQ(canvas.GetRaster()->GetName(), "screen_texRaster");
  EXPECT_STREQ(camera->GetName(), "screen_rwCam");
  RwTexture* texture = canvas.GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(RwTexture::GetFilterMode(texture), 2);
  // Tests the lowest bit alone and leaves the other flags open.
  EXPECT_EQ(RwTexture::GetProjectionFlags(texture) & 1, 1);
  ASSERT_NE(first.GetTexture(), nullptr);
  EXPECT_EQ(first.GetTexture()->GetRwTexture(), texture);
  canvas.AddMaterial(&second);
  ASSERT_NE(second.GetTexture(), nullptr);
  EXPECT_EQ(second.GetTexture()->GetRwTexture(), texture);
  // The canvas is destroyed after the camera is released, at the end of the scope, so it must let
  // go of the pointer first. The camera also drops its raster before it goes.
  canvas.SetRwCamera(nullptr);
  RwCamera::SetRaster(camera, nullptr);
  RwCamera::Release(camera);
}

TEST_F(RenderTargetTest, ShadowCameraPlacementByLightKind) {
  const PVec3 f{10.0f, 0.0f, -4.0f};
  // For a directional light the camera goes 100 units from the focus against the light: (0, -1, 0)
  // puts it at y = 100.
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kDirectional, {0.0f, -1.0f, 0.0f}}), 10.0f,
            100.0f, -4.0f);
  // A light at the focus gives no direction, so the offset (30, 100, 30) is used, scaled to length
  // 100: sqrt(11800) is about 108.63, k about 0.921 and the height about 92.1.
  const float k = 100.0f / std::sqrt(30.0f * 30.0f * 2.0f + 100.0f * 100.0f);
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kPoint, f}), 10.0f + 30.0f * k, 100.0f * k,
            -4.0f + 30.0f * k);
  // Only 0.05 above the focus, which is too close to give a direction, so the same fallback
  // applies.
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kSpot, {10.0f, 0.05f, -4.0f}}),
            10.0f + 30.0f * k, 100.0f * k, -4.0f + 30.0f * k);
  // At 5 units the direction (0, 1, 0) is usable and is stretched to 100.
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kPoint, {10.0f, 5.0f, -4.0f}}), 10.0f, 100.0f,
            -4.0f);
  // A default light gives a fixed point; the focus is not added, or x would be 40.
  ExpectVec(ShadowCameraPosition(f, {}), 30.0f, 100.0f, 30.0f);
}

class DirectionalLights : public IShadowLights {
 public:
  // Ignores the node, so every light shines along +z.
  PShadowLight Describe(PNode*) override { return {PShadowLight::kDirectional, {0, 0, 1}}; }
};

TEST_F(RenderTargetTest, TheShadowPassRestoresTheClipDistances) {
  PShadowMapRenderTarget target;
  // Constructing the target is enough to make it the current one.
  EXPECT_EQ(PShadowMapRenderTarget::GetCurrent(), &target);
  PNode light;
  g_DeviceState.shadows = 1;
  EXPECT_FALSE(target.IsNeeded());
  // Returns before it changes the shadow flag or the pass values, so the later checks start from
  // zero.
  target.BeginShadow({});  // no light: nothing
  EXPECT_EQ(g_DeviceState.shadowPass, 0);
  EXPECT_EQ(g_RenderPass.shadowMapRendered, 0);

  target.AddLight(&light);
  target.AddLight(&light);
  EXPECT_EQ(target.GetLights().GetCount(), 1);
  EXPECT_TRUE(target.IsNeeded());
  g_DeviceState.shadows = 0;
  EXPECT_FALSE(target.IsNeeded());
  g_DeviceState.shadows = 1;

  PSettings* settings = GetSettings();
  // Both values differ from the 1 and 100 that the pass sets, so a missed restore would show.
  settings->SetNearClipPlane(0.25f);
  settings->SetFarClipPlane(5000.0f);
  DirectionalLights lights;
  // Installed just for the BeginShadow call, because lights is a local and its address must not
  // stay behind.
  InstallShadowLights(&lights);
  target.BeginShadow({1.0f, 2.0f, 3.0f});
  InstallShadowLights(nullptr);
  // 100 units back against +z from the focus: 3 - 100 = -97. The far plane of 100 checked below
  // equals this distance.
  ExpectVec(target.GetCameraPosition(), 1.0f, 2.0f, -97.0f);
  ExpectVec(target.GetCameraTarget(), 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(settings->GetNearClipPlane(), 1.0f);
  EXPECT_EQ(settings->GetFarClipPlane(), 100.0f);
  EXPECT_EQ(g_DeviceState.shadowPass, 1);
  EXPECT_EQ(g_RenderPass.shadowMapRendered, 1);
  EXPECT_EQ(GetRenderPassMask(), PShadowMapRenderTarget::kShadowMask);
  EXPECT_EQ(g_GL.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_TRUE);
  target.EndRender();
  EXPECT_EQ(settings->GetNearClipPlane(), 0.25f);
  EXPECT_EQ(settings->GetFarClipPlane(), 5000.0f);
  EXPECT_EQ(g_DeviceState.shadowPass, 0);
  EXPECT_EQ(g_GL.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);
  // The settings are global, and the clip distances set above would otherwise reach later tests.
  settings->ResetToDefaults();

  target.RemoveLight(&light);
  EXPECT_FALSE(target.FindLight(&light));
}

}  // namespace
