// Render targets: the level's target loop, material binding, the visibility test, the mirror
// camera and clip plane, the canvas camera, and the shadow-map pass with its cameras.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLight.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/targets/PShadowMapRenderTarget.h"
#include "render/device/RenderLighting.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "gfx/targets/GfxTargetsEntry.h"

namespace {

// Shared by LoggingTarget's overrides and the callback that stands for the scene, so one list
// shows how the two interleave. SetUp empties it, which keeps the entries of one test out of the
// next.
std::vector<std::string> g_log;

// A target that records its passes and is needed as told.
class LoggingTarget : public PRenderTarget {
 public:
  explicit LoggingTarget(const char* name, bool needed = true) : needed(needed) { SetName(name); }
  bool IsNeeded() override { return needed; }
  // Leaves the pass mask changed, and EndRender does not put it back. Restoring it is therefore
  // the loop's job, and the first test can tell whether the loop did it.
  void BeginRender() override {
    g_log.push_back(std::string("begin ") + GetName());
    SetRenderPassMask(0x4);
  }
  void EndRender() override { g_log.push_back(std::string("end ") + GetName()); }
  bool needed;
};

class RenderTargetTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    // The comma expression runs the registration once per process, when the first test reaches
    // this line; later tests find the static already initialised.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    RwEngineStart();
    g_RenderPass = PRenderPassValues{};
    g_log.clear();
    // Tests overwrite these device settings freely, so the values are kept here and put back in
    // TearDown.
    savedMirrors = g_DeviceState.mirrors;
    savedShadows = g_DeviceState.shadows;
    g_RenderApp.windowWidth = kWidth;
    g_RenderApp.windowHeight = kHeight;
  }
  void TearDown() override {
    // The current camera is let go before the objects are deleted, since it may be the shape of
    // one of them and the master would otherwise go on pointing at it.
    GetCameraMaster()->SetCurrentCamera(nullptr, 1);
    // The objects go while the Rw layer still runs, because their cameras and frames belong to it.
    // FinalCleanup comes before delete for each of them.
    for (PObject* object : m_objects) {
      object->FinalCleanup();
      delete object;
    }
    m_objects.clear();
    g_DeviceState.mirrors = savedMirrors;
    g_DeviceState.shadows = savedShadows;
    g_DeviceState.shadowPass = 0;
    g_RenderPass = PRenderPassValues{};
    SetRenderPassMask(PShape::kRenderInWorld);
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // An initialised object at p carrying the shape.
  template <class Shape>
  Shape* OnObject(const char* name, Shape* shape, PVec3 p) {
    // The shape is attached before InitOnce, so the object is initialised with it in place. The
    // fixture keeps the object for TearDown and hands back the shape with its own type; the object
    // stays reachable through GetOwnerObject.
    PObject* object = PObject::CreateNamed(name);
    object->SetShape(shape);
    object->InitOnce(nullptr);
    object->SetPosition(p);
    m_objects.push_back(object);
    return shape;
  }
  // A camera "<name>Shape" at p whose Rw frame looks at target; it becomes current.
  PCamera* Viewer(const char* name, PVec3 p, PVec3 target, bool current = true) {
    // "viewer" gives an object "viewer" with a camera "viewerShape". The temporary string lives
    // until the end of the full expression, so the pointer from c_str() is valid during the call.
    PCamera* camera = OnObject(name, CreatePCamera((std::string(name) + "Shape").c_str()), p);
    // The target has to be set first, as LookAtTarget turns the frame towards it.
    camera->SetTargetPosition(target);
    camera->LookAtTarget();
    if (current) {
      GetCameraMaster()->SetCurrentCamera(camera, 1);
    }
    return camera;
  }

  int savedMirrors = 0;
  int savedShadows = 0;
  std::vector<PObject*> m_objects;
};

// The tolerance holds for each component by itself, not for the distance between the two points.
void ExpectVec(const PVec3& v, float x, float y, float z, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// A row is four floats of which the last is dropped. Rows 0 to 2 are the right, up and at axes and
// row 3 is the position, so Row(m, 3) reads m[12], m[13] and m[14].
PVec3 Row(const PMatrix& m, int row) { return {m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]}; }

TEST_F(RenderTargetTest, TargetsRenderLastRegisteredFirstAndPutTheMaskBack) {
  LoggingTarget a("A");
  LoggingTarget b("B");
  LoggingTarget skipped("C", false);
  PBaseArray<PNode> targets;
  // The target that is not needed sits between the other two, so the loop has to step over it in
  // the middle: from the end it meets B, then C, which leaves no entry at all, then A.
  targets.Add(&a);
  targets.Add(&skipped);
  targets.Add(&b);
  SetRenderPassMask(PShape::kRenderInWorld);
  // The callback runs between BeginRender and EndRender of the same target. It must see the mask
  // that target set and the offscreen flag raised, both of which are back to normal once the loop
  // returns.
  RenderLevelTargets(targets, [](PRenderTarget& t) {
    g_log.push_back(std::string("scene ") + t.GetName() +
                    (g_RenderPass.offscreenPassActive != 0 ? " offscreen" : ""));
    EXPECT_EQ(GetRenderPassMask(), 0x4u);
  });
  const std::vector<std::string> expected = {"begin B", "scene B offscreen", "end B",
                                             "begin A", "scene A offscreen", "end A"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(GetRenderPassMask(), PShape::kRenderInWorld);
  EXPECT_EQ(g_RenderPass.offscreenPassActive, 0);
  // Each pass counts the canvases and mirrors it renders afresh.
  g_RenderPass.renderedTargets = 5;
  // Neither the callback nor LoggingTarget touches the counter, so only the loop can have taken it
  // from 5 to 0.
  RenderLevelTargets(targets, [](PRenderTarget&) {});
  EXPECT_EQ(g_RenderPass.renderedTargets, 0);
}

TEST_F(RenderTargetTest, AShapeMakesTheTargetNeededOnlyWhenVisibleAndInTheMask) {
  PMaterial material;
  PShape shape;
  PObject object;
  shape.SetOwnerObject(&object);
  // The target knows only materials; it reaches the shape through the material it is registered
  // with, and the object's visibility through the shape's owner.
  material.RegisterShape(&shape);
  PMirrorRenderTarget mirror;
  mirror.AddMaterial(&material);
  // A second add of the same material and an add of null both leave the list as it was.
  mirror.AddMaterial(&material);
  EXPECT_EQ(mirror.GetMaterials().GetCount(), 1);
  mirror.AddMaterial(nullptr);
  EXPECT_EQ(mirror.GetMaterials().GetCount(), 1);

  g_DeviceState.mirrors = 2;
  SetRenderPassMask(PShape::kRenderInWorld);
  EXPECT_TRUE(mirror.IsNeeded());
  g_DeviceState.mirrors = 0;  // mirrors and canvases off
  EXPECT_FALSE(mirror.IsNeeded());
  g_DeviceState.mirrors = 2;
  // One condition is broken at a time and mended before the next, so each false answer has a
  // single cause.
  object.SetVisible(0);
  EXPECT_FALSE(mirror.IsNeeded());
  object.SetVisible(1);
  shape.SetRenderInWorld(0);
  EXPECT_FALSE(mirror.IsNeeded());
  shape.SetRenderInWorld(1);

  // Mirrors are still on here, so the answer is false only because no material brings a shape
  // along.
  PMirrorRenderTarget empty;
  EXPECT_FALSE(empty.IsNeeded());
  mirror.RemoveMaterial(&material);
  EXPECT_TRUE(mirror.GetMaterials().IsEmpty());
}

// A character's shape counts only while its char ref is drawn and the character is in the
// scene.
TEST_F(RenderTargetTest, ACharactersShapeNeedsItsCharRefShownAndInTheScene) {
  PMaterial material;
  PShape shape;
  POCharRef charRef;
  auto* character = new PCharacter;  // goes with its char ref
  character->AttachCharRef(&charRef);
  auto* object = PObject::CreateNamed("screen");
  // The shape's owner is a child of the character rather than the character itself, so the check
  // has to look further up than the shape's own object.
  character->AddChild(object);
  shape.SetOwnerObject(object);
  material.RegisterShape(&shape);
  PMirrorRenderTarget mirror;
  mirror.AddMaterial(&material);
  g_DeviceState.mirrors = 2;
  SetRenderPassMask(PShape::kRenderInWorld);
  EXPECT_FALSE(mirror.IsNeeded()) << "the character is not in the scene";
  character->SetInScene(1);
  EXPECT_TRUE(mirror.IsNeeded());
  charRef.SetVisible(0);
  EXPECT_FALSE(mirror.IsNeeded()) << "its char ref is hidden";
  mirror.RemoveMaterial(&material);
}

TEST_F(RenderTargetTest, TheMirrorCameraMirrorsTheViewerAndClipsBehindThePlane) {
  // A wall mirror at z = 5 facing the viewer at (1, 2, 0), who looks along +z.
  PCamera* viewer = Viewer("viewer", {1.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 10.0f});
  // Set on the viewer only; the mirror camera must take it over in BeginRender, and its Rw camera
  // must follow with the matching field of view.
  viewer->SetFocalLength(50.0f);
  PMirrorRenderTarget mirror;
  mirror.SetName("wall");
  // The name comes before InitOnce, since the camera found afterwards carries it: "wall" gives
  // "wall_cameraShape".
  mirror.InitOnce(nullptr);
  ASSERT_NE(mirror.GetCamera(), nullptr);
  EXPECT_STREQ(mirror.GetCamera()->GetName(), "wall_cameraShape");
  // The pose comes from the reflection, so the camera must not be turned towards a target position
  // of its own.
  EXPECT_EQ(mirror.GetCamera()->GetUseTargetPosition(), 0);
  ASSERT_NE(mirror.GetRwCamera(), nullptr);
  // The first argument is a point on the plane and the second its normal, which faces the viewer.
  mirror.SetMirrorPlane({0.0f, 2.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  g_DeviceState.mirrors = 2;
  mirror.BeginRender();

  // The mirror camera stands behind the wall and looks back through it.
  const PMatrix& pose = RwFrame::GetWorldMatrix(mirror.GetCamera()->GetRwFrame());
  // Only the distance along the normal changes: the viewer is 5 in front of the wall at z = 5, so
  // the mirror camera is 5 behind it, at z = 5 + 5 = 10, while x and y stay 1 and 2.
  ExpectVec(Row(pose, 3), 1.0f, 2.0f, 10.0f);
  ExpectVec(Row(pose, 2), 0.0f, 0.0f, -1.0f);
  ExpectVec(Row(pose, 1), 0.0f, 1.0f, 0.0f);
  ExpectVec(mirror.GetMirrorView().position, 1.0f, 2.0f, 10.0f);
  EXPECT_FLOAT_EQ(mirror.GetCamera()->GetFocalLength(), 50.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetFieldOfView(mirror.GetRwCamera()),
                  mirror.GetCamera()->GetFieldOfView());
  // In the mirror camera's view the wall lies 5 ahead (z = -5): the plane keeps z <= -5.025.
  const float* plane = mirror.GetClipPlane();
  // GL keeps a point when the plane applied to (x, y, z, 1) is not negative. On the wall, z = -5,
  // this gives 5 - 5.025 = -0.025 and the point is cut; at z = -6 it gives 0.975 and the point
  // stays. What lies between the mirror camera and the wall is therefore not drawn.
  EXPECT_NEAR(plane[0], 0.0f, 1e-5f);
  EXPECT_NEAR(plane[1], 0.0f, 1e-5f);
  EXPECT_NEAR(plane[2], -1.0f, 1e-5f);
  EXPECT_NEAR(plane[3], -5.025f, 1e-4f);
  EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0), GL_TRUE);
  EXPECT_EQ(GetRenderPassMask(), PShape::kRenderInMirror);
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 1);
  EXPECT_EQ(g_RenderPass.renderedTargets, 1);
  // The clip plane and the reflection flag are global state, so the pass has to drop both or the
  // main view would be drawn with them.
  mirror.EndRender();
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 0);
  EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0), GL_FALSE);

  // A floor mirror as a pure function: the viewer at (0, 5, -10) looking along +z.
  PMatrix eye{};
  // An identity rotation with the position in m[12] to m[14], the same layout that Row reads.
  eye.m[0] = eye.m[5] = eye.m[10] = eye.m[15] = 1.0f;
  eye.m[13] = 5.0f;
  eye.m[14] = -10.0f;
  // Here the normal comes first and the point on the plane second, the reverse of SetMirrorPlane.
  // Mirrored in y = 0, the height 5 becomes -5 and the rest of the position stays.
  PMirrorView floor = MirrorCameraView(eye, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  ExpectVec(floor.position, 0.0f, -5.0f, -10.0f);
  ExpectVec(floor.rotation.GetUp(), 0.0f, -1.0f, 0.0f);
  // The viewer looks along +z, which a floor leaves unchanged, yet at is -z: this rotation holds
  // the opposite of the looking direction. With up at -y, the cross product of up and at is (1, 0,
  // 0), so the result is a proper rotation and does not flip handedness.
  ExpectVec(floor.rotation.GetAt(), 0.0f, 0.0f, -1.0f);
  ExpectVec(Row(floor.rotation, 0), 1.0f, 0.0f, 0.0f);
}

TEST_F(RenderTargetTest, MirrorModeTwoClipsAndTheMirrorShapeStaysAnAlphaMesh) {
  Viewer("viewer", {0.0f, 3.0f, 0.0f}, {0.0f, 3.0f, 5.0f});
  PShape shape;
  PMirrorRenderTarget mirror;
  mirror.InitOnce(nullptr);
  mirror.SetMirrorShape(&shape);
  mirror.SetMirrorPlane({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  // Both modes render the mirror, but only mode 2 sets up the clip plane. The same target and
  // shape go through both rounds, so the second also shows that the first left nothing behind.
  for (int mode : {1, 2}) {
    g_DeviceState.mirrors = mode;
    mirror.BeginRender();
    EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0) != 0, mode == 2) << mode;
    // During its own pass the mirror shape is kept out of the mirror image, where it would stand
    // between the mirror camera and the scene. EndRender lets it be drawn in mirrors again.
    EXPECT_EQ(shape.GetRenderInMirror(), 0);
    EXPECT_NE(shape.GetIsAlphaMesh(), 0);
    mirror.EndRender();
    EXPECT_EQ(g_GL.glIsEnabled(GL_CLIP_PLANE0), GL_FALSE);
    EXPECT_NE(shape.GetRenderInMirror(), 0);
    EXPECT_NE(shape.GetIsAlphaMesh(), 0);
  }
  EXPECT_EQ(shape.GetAlphaPriority(), 7);
}

TEST_F(RenderTargetTest, ACanvasShowsTheCameraOfItsNameOnceOneIsThere) {
  g_RenderApp.rtWidth = g_RenderApp.rtHeight = 64;
  PCanvasRenderTarget canvas;
  canvas.SetName("screen");
  PMaterial first;
  PMaterial second;
  // The two materials cover both orders. The first is added before any texture exists and must get
  // it when the camera is bound; the second is added afterwards and must get it at once.
  canvas.AddMaterial(&first);
  canvas.InitOnce(nullptr);
  canvas.PostInitOnce(nullptr);
  EXPECT_EQ(canvas.GetCamera(), nullptr);  // no camera of that name yet
  EXPECT_EQ(canvas.GetRaster(), nullptr);
  EXPECT_EQ(first.GetTexture(), nullptr);

  // The camera is not made current, because a canvas shows the camera it is named after and not
  // the one the player looks through.
  PCamera* camera = Viewer("screen", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, false);
  // The lookup that found nothing during initialisation is done again, and this time the raster,
  // the texture and the first material's binding all follow from it.
  canvas.RebindCamera(nullptr);
  ASSERT_EQ(canvas.GetCamera(), camera);
  ASSERT_NE(canvas.GetRaster(), nullptr);
  EXPECT_STREQ(canvas.GetRaster()->GetName(), "screen_texRaster");
  EXPECT_STREQ(camera->GetRwCamera()->GetName(), "screen_rwCam");
  RwTexture* texture = canvas.GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(RwTexture::GetFilterMode(texture), 2);
  EXPECT_EQ(RwTexture::GetProjectionFlags(texture) & 1, 1);
  ASSERT_NE(first.GetTexture(), nullptr);
  // The comparison is made on the Rw texture, so both materials show the same picture whatever
  // wrapper each holds.
  EXPECT_EQ(first.GetTexture()->GetRwTexture(), texture);
  canvas.AddMaterial(&second);
  ASSERT_NE(second.GetTexture(), nullptr);
  EXPECT_EQ(second.GetTexture()->GetRwTexture(), texture);

  // The canvas clears with the camera's background and turns it to its target.
  camera->SetBackgroundColor(PVec4{1.0f, 0.0f, 0.0f, 1.0f});
  // The camera has looked along +z so far and LookAtTarget is not called here, so the at axis can
  // only become (0, 0, -1) if BeginRender turns it.
  camera->SetTargetPosition({0.0f, 0.0f, -4.0f});
  canvas.BeginRender();
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 1);
  ExpectVec(Row(RwFrame::GetWorldMatrix(camera->GetRwFrame()), 2), 0.0f, 0.0f, -1.0f);
  canvas.EndRender();
  EXPECT_EQ(g_RenderPass.reflectionPassActive, 0);
}

TEST_F(RenderTargetTest, ShadowCameraPlacementByLightKind) {
  const PVec3 f{10.0f, 0.0f, -4.0f};
  // A directional light puts the camera 100 back from f against its direction: f - 100 * (0, -1,
  // 0) = (10, 100, -4).
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kDirectional, {0.0f, -1.0f, 0.0f}}), 10.0f,
            100.0f, -4.0f);
  // A point light standing on f gives no direction, so the offset (30, 100, 30) is used, scaled to
  // a length of 100. Its own length is about 108.6, so k is about 0.921 and the camera stands near
  // (37.6, 92.1, 23.6).
  const float k = 100.0f / std::sqrt(30.0f * 30.0f * 2.0f + 100.0f * 100.0f);
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kPoint, f}), 10.0f + 30.0f * k, 100.0f * k,
            -4.0f + 30.0f * k);
  // A light only 0.05 away from f counts as standing on it and gets the same fallback.
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kSpot, {10.0f, 0.05f, -4.0f}}),
            10.0f + 30.0f * k, 100.0f * k, -4.0f + 30.0f * k);
  // With a usable direction only the direction matters: the light is 5 above f, but the camera
  // still goes 100 up.
  ExpectVec(ShadowCameraPosition(f, {PShadowLight::kPoint, {10.0f, 5.0f, -4.0f}}), 10.0f, 100.0f,
            -4.0f);
  // Without a light kind the position is a fixed point in the world; neither f nor the scale k
  // enters into it.
  ExpectVec(ShadowCameraPosition(f, {}), 30.0f, 100.0f, 30.0f);
}

TEST_F(RenderTargetTest, TheShadowCameraStandsAgainstTheLightAndThePassPutsEverythingBack) {
  g_RenderApp.shadowWidth = g_RenderApp.shadowHeight = 64;
  // The view looks at F = (1, 2, 3); the sun shines along its object's axis.
  Viewer("viewer", {1.0f, 2.0f, -7.0f}, {1.0f, 2.0f, 3.0f});
  PDirectionalLight* sun = OnObject("sun", CreatePDirectionalLight("sunShape"), {});
  PMatrix tilt;
  // The turn about y keeps the light off the axes, so swapped components or a wrong sign would
  // show.
  MatrixRotationY(tilt, 0.5f);
  sun->GetOwnerObject()->SetRotationMatrix(tilt);
  const PVec3 dir = sun->GetDirectionValue();

  PShadowMapRenderTarget target;
  target.SetName("sun_ShadowMap");
  EXPECT_EQ(PShadowMapRenderTarget::GetCurrent(), &target);
  target.InitOnce(nullptr);
  target.PostInitOnce(nullptr);
  ASSERT_NE(target.GetRaster(), nullptr);
  EXPECT_EQ(RwTexture::GetProjectionFlags(target.GetTexture()) & 13, 13);
  RwCamera* shadowCamera = target.GetRwCamera();
  ASSERT_NE(shadowCamera, nullptr);
  // A copy and not a reference, because BeginRender replaces the projection in place and the
  // original is needed for the comparison after EndRender.
  const PMatrix ownProjection = *RwCamera::GetProjectionMatrix(shadowCamera);

  g_DeviceState.shadows = 1;
  EXPECT_FALSE(target.IsNeeded());
  // Without a light the pass must not start, and the EndRender that follows must cope with a
  // BeginRender that did nothing.
  target.BeginRender();  // no light: nothing
  EXPECT_EQ(g_DeviceState.shadowPass, 0);
  EXPECT_EQ(g_DeviceState.shadowMapRendered, 0);
  target.EndRender();

  target.AddLight(sun);
  target.AddLight(sun);
  EXPECT_EQ(target.GetLights().GetCount(), 1);
  EXPECT_TRUE(target.IsNeeded());
  g_DeviceState.shadows = 0;
  EXPECT_FALSE(target.IsNeeded());
  g_DeviceState.shadows = 1;

  PSettings* settings = GetSettings();
  // Both values differ from the 1 and 100 the pass sets for itself, so a missing restore would be
  // noticed.
  settings->SetNearClipPlane(0.25f);
  settings->SetFarClipPlane(5000.0f);
  target.BeginRender();
  // The looked-at point minus 100 times the light direction. The turn of 0.5 gives dir of about
  // (-0.479, 0, -0.878), so the camera stands near (48.9, 2, 90.8).
  const PVec3 expected{1.0f - 100.0f * dir.x, 2.0f - 100.0f * dir.y, 3.0f - 100.0f * dir.z};
  ExpectVec(target.GetCameraPosition(), expected.x, expected.y, expected.z);
  ExpectVec(target.GetCameraTarget(), 1.0f, 2.0f, 3.0f);
  // The shadow camera itself stands there and looks along the light.
  const PMatrix& pose = RwFrame::GetWorldMatrix(target.GetCamera()->GetRwFrame());
  // The tolerance is wider here because coordinates of this size leave fewer digits after the
  // point in a float.
  ExpectVec(Row(pose, 3), expected.x, expected.y, expected.z, 1e-3f);
  ExpectVec(Row(pose, 2), dir.x, dir.y, dir.z, 1e-4f);
  EXPECT_EQ(settings->GetNearClipPlane(), 1.0f);
  EXPECT_EQ(settings->GetFarClipPlane(), 100.0f);
  EXPECT_EQ(g_DeviceState.shadowPass, 1);
  EXPECT_EQ(g_DeviceState.shadowMapRendered, 1);
  EXPECT_EQ(GetRenderPassMask(), PShadowMapRenderTarget::kShadowMask);
  EXPECT_EQ(g_GL.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_TRUE);
  EXPECT_EQ(g_GL.glIsEnabled(GL_LIGHTING), GL_FALSE);
  // The projection is fitted around the view: every corner of the view volume between 1 and
  // 100 lies inside the shadow camera's clip volume.
  PVec3 corners[8];
  // The corners are taken before EndRender, while the fitted projection is still in place.
  GetCameraMaster()->GetCurrentCamera()->GetFrustumCorners(corners, 1.0f, 100.0f);
  const PMatrix& vp = RwCamera::GetViewProjection(shadowCamera);
  for (const PVec3& c : corners) {
    float h[4];
    for (int k = 0; k < 4; ++k) {
      // The point is a row vector with w = 1, so each component gathers one column of the matrix.
      h[k] = c.x * vp.m[k] + c.y * vp.m[4 + k] + c.z * vp.m[8 + k] + vp.m[12 + k];
    }
    // After the division by w the sides of the clip volume are at -1 and 1; the extra 0.001 leaves
    // room for rounding. Depth is not compared.
    EXPECT_LE(std::fabs(h[0] / h[3]), 1.001f);
    EXPECT_LE(std::fabs(h[1] / h[3]), 1.001f);
  }
  target.EndRender();
  EXPECT_EQ(settings->GetNearClipPlane(), 0.25f);
  EXPECT_EQ(settings->GetFarClipPlane(), 5000.0f);
  EXPECT_EQ(g_DeviceState.shadowPass, 0);
  EXPECT_EQ(g_GL.glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);
  const PMatrix& back = *RwCamera::GetProjectionMatrix(shadowCamera);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(back.m[i], ownProjection.m[i]) << i;
  }
  // Lighting goes off and comes back through the device's switch, as the pass found it: the
  // switch's record and GL agree afterwards, so the next unlit draw is drawn unlit.
  const int lighting = g_DeviceState.lighting;
  g_DeviceState.lighting = 1;
  // A pass that always left lighting on, or always off, would get through one of these rounds but
  // not both.
  for (int before : {0, 1}) {
    SetLightingEnabled(before);
    target.BeginRender();
    EXPECT_EQ(g_GL.glIsEnabled(GL_LIGHTING), GL_FALSE) << before;
    target.EndRender();
    EXPECT_EQ(g_GL.glIsEnabled(GL_LIGHTING), before != 0 ? GL_TRUE : GL_FALSE) << before;
  }
  SetLightingEnabled(0);
  g_DeviceState.lighting = lighting;
  // The settings object is shared by the whole program, so the clip distances set above must not
  // reach later tests.
  settings->ResetToDefaults();
  // The map stays rendered for the rest of the frame; the next frame starts without one.
  EXPECT_EQ(g_DeviceState.shadowMapRendered, 1);
  BeginFrame(0);
  EXPECT_EQ(g_DeviceState.shadowMapRendered, 0);

  target.RemoveLight(sun);
  EXPECT_FALSE(target.FindLight(sun));
}

TEST_F(RenderTargetTest, LightsAndMaterialsMakeTheirTargetsWhichJoinTheLevel) {
  // The entry is started before any light or material is created and stopped after the last of
  // them is gone, so it is in place for each target they make or take away.
  StartEntry(GfxTargetsEntry());
  PLevel* level = PLevel::Create("targets");
  auto group = std::make_unique<PGroup>();
  group->SetName("hall");
  // A lamp that casts shadows, and a mirror material on a wall shape.
  PObject* lamp = PObject::CreateNamed("lamp");
  group->AddChild(lamp);
  PPointLight* light = CreatePPointLight("lampShape");
  lamp->SetShape(light);
  PObject* wall = PObject::CreateNamed("wall");
  group->AddChild(wall);
  PShape* wallShape = PShape::CreateNamed("wallShape");
  wall->SetShape(wallShape);
  group->InitOnce(group.get());
  group->PostInitOnce(group.get());

  PShadowMapRenderTarget* map = PShadowMapRenderTarget::GetCurrent();
  // The map exists before the light is told to cast shadows; the call below puts the light on its
  // list.
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->GetName(), "lampShape_ShadowMap");
  EXPECT_EQ(map->GetParent(), group.get());
  light->SetCastsShadows(1);
  EXPECT_TRUE(map->FindLight(light));

  PMaterial* mirrorMaterial = CreatePMaterial("glass");
  // The material is marked as a mirror first, because registering a shape is the step that makes
  // its target.
  mirrorMaterial->SetMirror(1);
  mirrorMaterial->RegisterShape(wallShape);
  mirrorMaterial->RegisterShape(wallShape);  // one target per material
  int mirrors = 0;
  PMirrorRenderTarget* mirror = nullptr;
  // The loop runs through all children instead of stopping at the first match, so a second target
  // from the repeated registration would be counted.
  for (PDNode* child : group->GetChildren()) {
    if (child->IsOfType(PMirrorRenderTarget::s_typeId)) {
      mirror = static_cast<PMirrorRenderTarget*>(child);
      ++mirrors;
    }
  }
  ASSERT_EQ(mirrors, 1);
  // The name is put together from the group's name and the material's.
  EXPECT_STREQ(mirror->GetName(), "hall_glass_mirrorRT");
  EXPECT_EQ(mirror->GetMaterials().GetAt(0), mirrorMaterial);

  // Canvas materials share the level's first canvas target.
  PMaterial* tv = CreatePMaterial("tv");
  tv->SetCanvasCameraName("security");
  tv->RegisterShape(wallShape);
  // The group was initialised before this target was made, so the test does it by hand, and the
  // canvas follows below. That order decides their places in the level's list.
  mirror->InitOnce(group.get());
  PCanvasRenderTarget* canvas = nullptr;
  for (PDNode* child : group->GetChildren()) {
    if (child->IsOfType(PCanvasRenderTarget::s_typeId)) {
      canvas = static_cast<PCanvasRenderTarget*>(child);
    }
  }
  ASSERT_NE(canvas, nullptr);
  EXPECT_STREQ(canvas->GetName(), "security");
  canvas->InitOnce(group.get());
  PMaterial* tv2 = CreatePMaterial("tv2");
  tv2->SetCanvasCameraName("other");
  tv2->RegisterShape(wallShape);
  // The second material asks for the camera "other", yet it joins the canvas named "security" and
  // makes no target of its own.
  EXPECT_EQ(canvas->GetMaterials().GetCount(), 2);

  // Registered in the order of their first initialisation; clean-up takes them out.
  PBaseArray<PNode>& listed = level->GetRenderTargets();
  ASSERT_EQ(listed.GetCount(), 3);
  EXPECT_EQ(listed.GetAt(0), map);
  EXPECT_EQ(listed.GetAt(1), mirror);
  EXPECT_EQ(listed.GetAt(2), canvas);
  // Removal closes the gap, so the canvas moves from index 2 to index 1. The list is held by
  // reference and shows this without being fetched again.
  mirror->FinalCleanup();
  EXPECT_EQ(listed.GetCount(), 2);
  EXPECT_EQ(listed.GetAt(1), canvas);

  group->FinalCleanup();
  group.reset();  // the group deletes its targets and materials
  EXPECT_EQ(listed.GetCount(), 0);
  EXPECT_EQ(PShadowMapRenderTarget::GetCurrent(), nullptr);
  // The level outlives the group because the targets take themselves out of its list as they go,
  // and that list is still read above.
  level->FinalCleanup();
  delete level;
  StopEntry(GfxTargetsEntry());
}

}  // namespace
