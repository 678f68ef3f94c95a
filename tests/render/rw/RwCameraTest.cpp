/*
 * Checks the camera in two stages. The plain tests compare its matrices, frustum planes and
 * reference counts with values worked out by hand, using row vectors multiplied from the left. The
 * device tests start the render layer and bracket drawing with BeginRender and EndRender, then
 * look at recorded GL calls, the device's global state and read-back pixels. Globals such as
 * g_RenderApp, g_DeviceState and g_RwCameraSwitches steer what a pass does, so a test that changes
 * them affects later ones unless they are put back.
 */
#include "render/rw/RwCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/PRenderMath.h"
#include "render/rw/RpWorld.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/GLRecorder.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureTestFixture.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"

namespace {

constexpr float kCameraEps = 1e-5f;
const float kPi = static_cast<float>(M_PI);

// A camera of one reference that destroys the frame it hangs on when the test ends.
struct Camera {
  Camera() : camera(RwCamera::Create()) {}
  ~Camera() {
    // The frame is read first because the camera no longer knows it once it is detached. Detaching
    // before Destroy keeps the camera from pointing at a dead frame while it is released.
    RwFrame* frame = RwCamera::GetFrame(camera);
    RwShape::SetFrame(camera, nullptr);
    RwFrame::Destroy(frame);
    RwCamera::Release(camera);
  }
  // Hangs the camera on a new frame with this modelling matrix.
  void Place(const PMatrix& m) const {
    // The first call creates the frame and sets its matrix before attaching it. Later calls
    // replace the matrix of that same frame, so the camera stays attached, and then update the
    // frame's objects so that the camera follows.
    RwFrame* frame = RwCamera::GetFrame(camera);
    if (frame == nullptr) {
      frame = RwFrame::Create();
      RwFrame::Transform(frame, m, 0);
      RwShape::SetFrame(camera, frame);
      return;
    }
    RwFrame::Transform(frame, m, 0);
    RwFrame::UpdateObjects(frame);
  }
  RwCamera* camera;
};

PMatrix Translation(float x, float y, float z) {
  PMatrix m;
  MatrixIdentity(m);
  // The offset lands in m[12] to m[14], the row that Transform adds unscaled.
  m.GetPos() = {x, y, z};
  return m;
}

// (x, y, z, 1) x M.
PVec4 Transform(const PVec3& p, const PMatrix& M) {
  // The rows of M start at m[0], m[4], m[8] and m[12]. The result is not divided by w, so a caller
  // that wants normalised depth divides by it itself.
  const float* m = M.m;
  return {
      p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
      p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15]};
}

// A true distance as long as the normal has unit length, and negative behind the plane. For the
// plane (0, 0, 1, -1), a point at z = 10 gives 9 and one at z = 0.5 gives -0.5.
float PlaneDistance(const float* plane, const PVec3& p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

}  // namespace

TEST(RwCamera, DefaultsAndThePerspectiveDepthRange) {
  Camera c;
  RwCamera* camera = c.camera;
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->RwObject::GetType(), RwShape::kKindCamera);
  EXPECT_EQ(camera->GetRefCount(), 1);
  EXPECT_NEAR(RwCamera::GetFieldOfView(camera), kPi / 2, kCameraEps);
  EXPECT_EQ(RwCamera::GetNearClipPlane(camera), 1.0f);
  EXPECT_EQ(RwCamera::GetFarClipPlane(camera), 1000.0f);
  EXPECT_EQ(RwCamera::GetViewWindow(camera)[0], 1.0f);
  EXPECT_EQ(RwCamera::GetViewWindow(camera)[1], 1.0f);
  EXPECT_EQ(RwCamera::GetProjection(camera), RwCamera::kProjectionPerspective);
  const float* viewport = RwCamera::GetViewport(camera);
  EXPECT_EQ(viewport[0], 0.0f);
  EXPECT_EQ(viewport[1], 0.0f);
  // A negative width and height mean that the camera has no rectangle of its own; the area is then
  // chosen when rendering begins, as ViewportChoice shows.
  EXPECT_LT(viewport[2], 0.0f);
  EXPECT_LT(viewport[3], 0.0f);

  // View depth -near lands on -1 and -far on 0 after the divide by w.
  const PMatrix& p = *RwCamera::GetProjectionMatrix(camera);
  EXPECT_NEAR(p.m[0], 1.0f, kCameraEps);
  EXPECT_NEAR(p.m[5], 1.0f, kCameraEps);
  // With m[11] = -1 and m[15] = 0, w is minus the view z, so points ahead of the camera have a
  // positive w. The two depth checks below then fix m[10] at -1/999 and m[14] at -1000/999 for
  // near 1 and far 1000: at z = -1 this gives (1 - 1000) / 999 = -1, and at z = -1000 it gives 0.
  EXPECT_EQ(p.m[11], -1.0f);
  EXPECT_EQ(p.m[15], 0.0f);
  const PVec4 nearPoint = Transform({0, 0, -1}, p);
  const PVec4 farPoint = Transform({0, 0, -1000}, p);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, kCameraEps);
  EXPECT_NEAR(farPoint.z / farPoint.w, 0.0f, kCameraEps);
}

TEST(RwCamera, ViewWindowFieldOfViewAndProjectionType) {
  Camera c;
  RwCamera* camera = c.camera;
  const float window[2] = {2.0f, 0.5f};
  RwCamera::SetViewWindow(camera, window);
  EXPECT_FLOAT_EQ(RwCamera::GetAspectRatio(camera), 4.0f);
  // asin(t / sqrt(1 + t * t)) equals atan(t), so the angle is twice the arctangent of the window's
  // height: t = 0.5 gives about 0.927 radians. The default height of 1 gives pi / 2 in the same
  // way.
  EXPECT_NEAR(RwCamera::GetFieldOfView(camera), 2.0f * std::asin(0.5f / std::sqrt(1.25f)),
              kCameraEps);
  // The window is the tangent of the half angles: x / 2 and y / 0.5 reach the edges.
  const PMatrix& p = *RwCamera::GetProjectionMatrix(camera);
  EXPECT_NEAR(p.m[0], 0.5f, kCameraEps);
  EXPECT_NEAR(p.m[5], 2.0f, kCameraEps);

  // The last argument of this overload is an angle, not a height: 0.75 comes back as the field of
  // view while the window's height becomes 1.
  RwCamera::SetViewWindow(camera, 3.0f, 0.75f);
  EXPECT_EQ(RwCamera::GetViewWindow(camera)[1], 1.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetFieldOfView(camera), 0.75f);
  // The single-value form changes the width and leaves the angle at 0.75.
  RwCamera::SetViewWindow(camera, 1.5f);
  EXPECT_EQ(RwCamera::GetViewWindow(camera)[0], 1.5f);
  EXPECT_FLOAT_EQ(RwCamera::GetFieldOfView(camera), 0.75f);
  RwCamera::SetFieldOfView(camera, 1.25f);
  EXPECT_FLOAT_EQ(RwCamera::GetFieldOfView(camera), 1.25f);

  // A value that is neither projection type comes straight back and leaves the angle alone.
  EXPECT_EQ(RwCamera::SetProjection(camera, 7), 7);
  EXPECT_FLOAT_EQ(RwCamera::GetFieldOfView(camera), 1.25f);
  EXPECT_EQ(RwCamera::SetProjection(camera, RwCamera::kProjectionParallel), 2);
  EXPECT_EQ(RwCamera::GetFieldOfView(camera), 0.0f);
  // An orthographic camera keeps its angle at 0 whatever it is given.
  RwCamera::SetFieldOfView(camera, 1.0f);
  RwCamera::SetViewWindow(camera, 2.0f, 1.0f);
  RwCamera::SetViewWindow(camera, window);
  EXPECT_EQ(RwCamera::GetFieldOfView(camera), 0.0f);
  // Going back to perspective does not bring back the 1.25 held before the switch; the angle reads
  // 1.0.
  EXPECT_EQ(RwCamera::SetProjection(camera, RwCamera::kProjectionPerspective), 1);
  EXPECT_EQ(RwCamera::GetFieldOfView(camera), 1.0f);
}

TEST(RwCamera, OrthographicCameraProjectsTheWindowInPixels) {
  const RenderAppSettings saved = g_RenderApp;
  // The parallel projection is built from the application's window size, so the size is set before
  // the camera is switched over. x maps to 2x / 640 - 1, which takes 0 to -1 and 640 to 1, and y
  // does the same with 480. The view window of 3 by 0.25 set below has no influence on the result.
  g_RenderApp.windowWidth = 640;
  g_RenderApp.windowHeight = 480;
  Camera c;
  RwCamera::SetProjection(c.camera, RwCamera::kProjectionParallel);
  const float window[2] = {3.0f, 0.25f};
  RwCamera::SetViewWindow(c.camera, window);
  const PMatrix& p = *RwCamera::GetProjectionMatrix(c.camera);
  const PVec4 corner = Transform({640, 480, 0}, p);
  const PVec4 origin = Transform({0, 0, 0}, p);
  EXPECT_NEAR(corner.x, 1.0f, kCameraEps);
  EXPECT_NEAR(corner.y, 1.0f, kCameraEps);
  EXPECT_NEAR(origin.x, -1.0f, kCameraEps);
  EXPECT_NEAR(origin.y, -1.0f, kCameraEps);
  EXPECT_EQ(origin.w, 1.0f);
  g_RenderApp = saved;
}

TEST(RwCamera, ViewFollowsTheFrameAndViewProjectionIsViewThenProjection) {
  Camera c;
  RwCamera* camera = c.camera;
  PMatrix m;
  MatrixRotateY(m, 0.5f);
  m.GetPos() = {1, 2, 3};
  c.Place(m);

  // A point 10 ahead along the frame's at row lies on the view axis at depth -10; a point along
  // its up row lies on the view's +y.
  const PMatrix& view = *RwCamera::GetViewMatrix(camera);
  const PVec3 ahead{1 + 10 * m.m[8], 2 + 10 * m.m[9], 3 + 10 * m.m[10]};
  const PVec4 v = Transform(ahead, view);
  EXPECT_NEAR(v.x, 0.0f, 1e-4);
  EXPECT_NEAR(v.y, 0.0f, 1e-4);
  EXPECT_NEAR(v.z, -10.0f, 1e-4);
  const PVec4 up = Transform({1 + m.m[4], 2 + m.m[5], 3 + m.m[6]}, view);
  EXPECT_NEAR(up.y, 1.0f, 1e-4);

  // p x ViewProj = (p x View) x Projection.
  const PMatrix& viewProj = RwCamera::GetViewProjection(camera);
  const PVec3 p{4, -1, 9};
  const PVec4 viewSpace = Transform(p, view);
  // Leaving out viewSpace.w loses nothing: the view matrix only rotates and moves, so w is still
  // the 1 that Transform puts in again.
  const PVec4 expected =
      Transform({viewSpace.x, viewSpace.y, viewSpace.z}, *RwCamera::GetProjectionMatrix(camera));
  const PVec4 got = Transform(p, viewProj);
  EXPECT_NEAR(got.x, expected.x, 1e-4);
  EXPECT_NEAR(got.y, expected.y, 1e-4);
  EXPECT_NEAR(got.z, expected.z, 1e-4);
  EXPECT_NEAR(got.w, expected.w, 1e-4);

  // Matrices given directly: the frame no longer moves the view.
  PMatrix givenView = Translation(0, 0, -5);
  PMatrix givenProjection;
  MatrixPerspective(givenProjection, 2.0f, 50.0f, 1.0f, 1.0f);
  RwCamera::SetMatrices(camera, givenView, givenProjection);
  // Moving the frame by 100 would show up in the view if the camera still followed it; the given
  // -5 has to survive.
  c.Place(Translation(100, 0, 0));
  EXPECT_EQ(RwCamera::GetViewMatrix(camera)->m[14], -5.0f);
  EXPECT_EQ(RwCamera::GetProjectionMatrix(camera)->m[0], givenProjection.m[0]);
  RwCamera::SetNearClipPlane(camera, 10.0f);  // a perspective projection is not rebuilt
  EXPECT_EQ(RwCamera::GetProjectionMatrix(camera)->m[10], givenProjection.m[10]);
  // Dropped: the frame places the view and the camera's own projection is back.
  RwCamera::DropCustomProjection(camera);
  EXPECT_NE(RwCamera::GetViewMatrix(camera)->m[14], -5.0f);
  EXPECT_NE(RwCamera::GetProjectionMatrix(camera)->m[10], givenProjection.m[10]);
  c.Place(Translation(0, 0, 3));
  // A camera at z = 3 that looks along +z turns a world z into 3 - z, because the view looks down
  // its own -z. The offset is therefore +3, not the -3 of a plain inverse translation.
  EXPECT_NEAR(RwCamera::GetViewMatrix(camera)->m[14], 3.0f, 1e-5f);
}

TEST(RwCamera, FrustumPlanesClassifyPoints) {
  Camera c;
  RwCamera* camera = c.camera;
  c.Place(Translation(0, 0, 0));  // looks along +z with +y up, so +x is the camera's left

  // One bit per plane, at the position of the plane's index, so that the loop below can build the
  // same mask with 1 << i.
  constexpr int L = 1 << RwCamera::kPlaneLeft, R = 1 << RwCamera::kPlaneRight,
                T = 1 << RwCamera::kPlaneTop, B = 1 << RwCamera::kPlaneBottom,
                N = 1 << RwCamera::kPlaneNear, F = 1 << RwCamera::kPlaneFar;
  struct Case {
    PVec3 point;
    int outside;  // the planes the point lies behind
  };
  // The default window of 1 by 1 makes the visible half width equal to the depth. At depth 10 the
  // edges are at 10 units, so 9 is inside and 20 is outside. Behind the camera that half width
  // turns negative, which puts the point at z = -10 outside all four side planes as well as the
  // near one, but not outside the far one.
  const Case cases[] = {
      {{0, 0, 10}, 0},
      {{9, -9, 10}, 0},
      {{20, 0, 10}, L},
      {{-20, 0, 10}, R},
      {{0, 20, 10}, T},
      {{0, -20, 10}, B},
      {{0, 0, -10}, L | R | T | B | N},
      // Nearer than the near distance (1) or beyond the far distance (1000).
      {{0, 0, 0.5f}, N},
      {{0, 0, 999}, 0},
      {{0, 0, 5000}, F},
  };
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float* plane = RwCamera::GetFrustumPlane(camera, i);
    // Unit normals are what let the value from PlaneDistance be read as a distance.
    EXPECT_NEAR(std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1.0f,
                kCameraEps)
        << i;
  }
  const float* nearPlane = RwCamera::GetFrustumPlane(camera, RwCamera::kPlaneNear);
  // The normal points into the view volume, so the near plane reads z - 1 >= 0 for a camera at the
  // origin.
  EXPECT_NEAR(nearPlane[2], 1.0f, kCameraEps);
  EXPECT_NEAR(nearPlane[3], -1.0f, kCameraEps);
  for (const Case& k : cases) {
    int outside = 0;
    for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
      if (PlaneDistance(RwCamera::GetFrustumPlane(camera, i), k.point) < 0.0f) {
        outside |= 1 << i;
      }
    }
    EXPECT_EQ(outside, k.outside) << k.point.x << ", " << k.point.y << ", " << k.point.z;
  }

  // The planes move with the frame.
  c.Place(Translation(100, 0, 0));
  // With the camera at x = 100, the point at x = 0 and depth 10 lies 100 units to its right, far
  // beyond the half width of 10. The same point was inside before the move, so planes kept from
  // the earlier loop would fail here.
  EXPECT_GE(
      PlaneDistance(RwCamera::GetFrustumPlane(camera, RwCamera::kPlaneRight), PVec3{100, 0, 10}),
      0.0f);
  EXPECT_LT(
      PlaneDistance(RwCamera::GetFrustumPlane(camera, RwCamera::kPlaneRight), PVec3{0, 0, 10}),
      0.0f);
}

// A fitted shadow projection handed in keeps what lies between its near and far distances:
// the casters nearest the light are not culled.
TEST(RwCamera, PlanesOfAGivenOrthographicProjectionSpanItsDepthRange) {
  Camera c;
  RwCamera* camera = c.camera;
  c.Place(Translation(0, 0, 0));
  PMatrix ortho;
  MatrixOrtho(ortho, -10.0f, 10.0f, -10.0f, 10.0f, 5.0f, 105.0f);  // looks down its -z
  // The identity view makes world z and view z the same, so the sample depths can be compared
  // directly with the range from -5 to -105. The camera's own frame would turn +z into the viewing
  // direction instead.
  RwCamera::SetMatrices(camera, Translation(0, 0, 0), ortho);
  struct Case {
    float z;
    bool inside;
  };
  // The outer samples sit one unit on either side of the limits at -5 and -105. The middle of the
  // range is -55, so -6 and -50 both check that the nearer half is kept.
  for (const Case& k : {Case{-4.0f, false}, Case{-6.0f, true}, Case{-50.0f, true},
                        Case{-104.0f, true}, Case{-106.0f, false}}) {
    bool inside = true;
    for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
      inside = inside && PlaneDistance(RwCamera::GetFrustumPlane(camera, i), {0, 0, k.z}) >= 0.0f;
    }
    EXPECT_EQ(inside, k.inside) << k.z;
  }
}

TEST(RwCamera, SmallOperationsAndTheObliqueNearPlane) {
  // The normal (0, 3, 4) has length 5, and the fourth value is divided along with it: 3 / 5 = 0.6
  // and 10 / 5 = 2.
  float plane[4] = {0, 3, 4, 10};
  RwCamera::NormalizePlane(plane);
  EXPECT_FLOAT_EQ(plane[1], 0.6f);
  EXPECT_FLOAT_EQ(plane[3], 2.0f);
  // A normal of length zero cannot be scaled to one; the plane must come back unchanged instead of
  // being divided by zero.
  float zero[4] = {0, 0, 0, 5};
  RwCamera::NormalizePlane(zero);
  EXPECT_EQ(zero[3], 5.0f);
  // Turns the normal round but leaves the fourth value at 2, so the result is not the same plane
  // seen from its other side.
  RwCamera::NegatePlaneNormal(plane);
  EXPECT_FLOAT_EQ(plane[2], -0.8f);
  EXPECT_FLOAT_EQ(plane[3], 2.0f);
  float scaled[4];
  RwCamera::ScaleVector4(scaled, plane, 2.0f);
  EXPECT_FLOAT_EQ(scaled[1], -1.2f);
  EXPECT_EQ(RwCamera::Sign(-3.0f), -1.0f);
  EXPECT_EQ(RwCamera::Sign(0.0f), 0.0f);
  EXPECT_EQ(RwCamera::Sign(0.1f), 1.0f);

  PMatrix m;
  MatrixPerspective(m, 1.0f, 100.0f, kPi / 2, 1.0f);
  // The call overwrites m[10] and m[14], which the expected values are computed from, so they have
  // to come from a copy.
  const PMatrix before = m;
  const float clip[4] = {0.0f, 1.0f, 0.0f, -2.0f};
  RwCamera::SetObliqueNearPlane(&m, clip);
  const float qx = (0.0f + before.m[8]) / before.m[0];
  const float qy = (1.0f + before.m[9]) / before.m[5];
  const float qw = (1.0f + before.m[10]) / before.m[14];
  // f is 2 divided by the dot product of the clip plane and the point (qx, qy, -1, qw). The plane
  // times f replaces the matrix column that yields clip depth, m[2], m[6], m[10] and m[14], with 1
  // added to m[10]. Since the plane's z is 0 here, m[10] becomes exactly 1. The other columns keep
  // their values, as the check of m[0] samples.
  const float f = 2.0f / (0.0f * qx + 1.0f * qy - 0.0f + -2.0f * qw);
  EXPECT_FLOAT_EQ(m.m[2], 0.0f);
  EXPECT_FLOAT_EQ(m.m[6], f);
  EXPECT_FLOAT_EQ(m.m[10], 1.0f);
  EXPECT_FLOAT_EQ(m.m[14], -2.0f * f);
  EXPECT_EQ(m.m[0], before.m[0]);

  // An orthographic matrix has no perspective term to carry the plane: it stays as it was.
  PMatrix ortho;
  MatrixOrtho(ortho, 0, 640, 0, 480, -1, 1);
  const PMatrix orthoBefore = ortho;
  RwCamera::SetObliqueNearPlane(&ortho, clip);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ortho.m[i], orthoBefore.m[i]) << i;
  }
}

TEST(RwCamera, RastersAndWorldAreCounted) {
  RpWorld* world = RpWorld::Create();
  RwRaster* raster = RwRaster::Create(8, 8, 32, RwRaster::kTypeCamera);
  RwRaster* depth = RwRaster::Create(8, 8, 32, RwRaster::kTypeZBuffer);
  {
    Camera c;
    RwCamera::SetRaster(c.camera, raster);
    RwCamera::SetZRaster(c.camera, depth);
    RwCamera::SetWorld(c.camera, world);
    // Two references: the one from Create, held by the test, and the one the camera takes.
    EXPECT_EQ(raster->GetRefCount(), 2);
    EXPECT_EQ(depth->GetRefCount(), 2);
    EXPECT_EQ(world->GetRefCount(), 2);
    EXPECT_EQ(RwCamera::GetWorld(c.camera), world);
    RwCamera::SetWorld(c.camera, world);  // the same world again stays one reference
    EXPECT_EQ(world->GetRefCount(), 2);
    RwCamera::ClearWorld(c.camera);
    EXPECT_EQ(world->GetRefCount(), 1);
    EXPECT_EQ(RwCamera::GetWorld(c.camera), nullptr);
    // The world is set again so that the camera still holds all three objects when the block ends.
    // Its destruction must then bring each count back to the test's own reference.
    RwCamera::SetWorld(c.camera, world);
  }
  EXPECT_EQ(raster->GetRefCount(), 1);
  EXPECT_EQ(depth->GetRefCount(), 1);
  EXPECT_EQ(world->GetRefCount(), 1);
  RwRaster::Release(raster);
  RwRaster::Release(depth);
  RpWorld::Release(world);
}

namespace {

// The device with its real texture list and the render layer started.
class RwCameraDeviceTest : public DeviceTextureListTest {
 protected:
  void SetUp() override {
    DeviceTextureListTest::SetUp();
    // The engine needs the device that the base SetUp prepares. If it does not start, this fatal
    // assertion ends SetUp and the test body is not run.
    ASSERT_EQ(RwEngineStart(), 1);
    frameBuffer_ = RwRaster::Create(kWidth, kHeight, 32, RwRaster::kTypeCamera);
    RwCamera::SetRaster(camera_.camera, frameBuffer_);
  }
  // The engine is stopped before the device fixture is taken down, the reverse of SetUp. No camera
  // may stay current for the next test, and the switches return to their defaults here because
  // tests leave canvasPass, colourMask or windowViewport changed.
  void TearDown() override {
    RwRaster::Release(frameBuffer_);
    RwCamera::SetCurrent(nullptr);
    g_RwCameraSwitches = RwCameraSwitches{};
    RwEngineStop();
    DeviceTextureListTest::TearDown();
  }
  // Reads the render layer's own record of the viewport, whereas Scissor asks GL, so comparing
  // both with one expected box covers the two sides.
  static std::vector<int> Viewport() { return {g_RwCore.viewport, g_RwCore.viewport + 4}; }
  static std::vector<int> Scissor() {
    int box[4] = {};
    g_GL.glGetIntegerv(GL_SCISSOR_BOX, box);
    return {box, box + 4};
  }

  // As a member it is constructed before SetUp starts the engine and destroyed after TearDown has
  // stopped it.
  Camera camera_;
  RwRaster* frameBuffer_ = nullptr;
};

}  // namespace

TEST_F(RwCameraDeviceTest, ViewportChoice) {
  const RenderAppSettings saved = g_RenderApp;
  const tagITEXINFO* main = GetMainRenderTarget();
  ASSERT_NE(main, nullptr);
  struct Case {
    const char* name;
    float rect[4];
    int reduced, shadowPass, bloom, windowSwitch;
    std::vector<int> expected;
  };
  // A reduced view is half as large and centred: 1280 by 720 becomes 640 by 360 at (320, 180). The
  // odd sizes show the rounding: 301 by 201 halves to 150 by 100, and the origin (10, 20) moves by
  // about a quarter of the size to (85, 70). One negative side is enough to drop the whole size in
  // favour of the window's, although the origin is kept. The window switch wins over the bloom
  // setting that would choose the main render target.
  const Case cases[] = {
      {"whole window", {0, 0, -1, -1}, 0, 0, 0, 0, {0, 0, 1280, 720}},
      {"reduced view", {0, 0, -1, -1}, 1, 0, 0, 0, {320, 180, 640, 360}},
      {"reduced view in a shadow pass", {0, 0, -1, -1}, 1, 1, 0, 0, {0, 0, 1280, 720}},
      {"own rectangle", {10, 20, 300, 200}, 0, 0, 0, 0, {10, 20, 300, 200}},
      {"own rectangle reduced", {10, 20, 301, 201}, 1, 0, 0, 0, {85, 70, 150, 100}},
      {"one negative side", {10, 20, 300, -1}, 0, 0, 0, 0, {10, 20, 1280, 720}},
      {"main render target", {0, 0, -1, -1}, 0, 0, 2, 0, {0, 0, main->width, main->height}},
      {"screen layers", {0, 0, -1, -1}, 0, 0, 2, 1, {0, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    g_RenderApp.windowWidth = 1280;
    g_RenderApp.windowHeight = 720;
    g_DeviceState.reducedView = c.reduced;
    g_DeviceState.shadowPass = c.shadowPass;
    g_DeviceState.bloom = c.bloom;
    g_RwCameraSwitches.windowViewport = c.windowSwitch;
    RwCamera::SetViewport(camera_.camera, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    RwCamera::BeginRender(camera_.camera);
    EXPECT_EQ(Viewport(), c.expected) << c.name;
    EXPECT_EQ(Scissor(), c.expected) << c.name;
    RwCamera::EndRender(camera_.camera);
  }
  g_DeviceState.shadowPass = 0;
  g_RenderApp = saved;
}

TEST_F(RwCameraDeviceTest, BeginAndEndRenderBracketThePass) {
  RpWorld* world = RpWorld::Create();
  PMatrix m;
  MatrixRotateY(m, 0.25f);
  m.GetPos() = {1, 2, 3};
  camera_.Place(m);
  RwCamera::SetWorld(camera_.camera, world);
  // Differs from the default of 1000, so the fourth component of the eye position below can only
  // match if it carries this camera's far distance.
  RwCamera::SetFarClipPlane(camera_.camera, 500.0f);

  glrec::Clear();
  EXPECT_EQ(RwCamera::BeginRender(camera_.camera), camera_.camera);
  EXPECT_EQ(RwCamera::GetCurrent(), camera_.camera);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(g_DeviceMatrices.view.m[i], RwCamera::GetViewMatrix(camera_.camera)->m[i]) << i;
    EXPECT_EQ(g_DeviceMatrices.projection.m[i], RwCamera::GetProjectionMatrix(camera_.camera)->m[i])
        << i;
  }
  const float* eye = g_ShadingParams.eyePosition;
  EXPECT_FLOAT_EQ(eye[0], 1.0f);
  EXPECT_FLOAT_EQ(eye[1], 2.0f);
  EXPECT_FLOAT_EQ(eye[2], 3.0f);
  EXPECT_FLOAT_EQ(eye[3], 500.0f);
  EXPECT_EQ(RpWorld::GetLightsOn(world), 1);
  // A frame-buffer camera outside any canvas pass clears nothing when it begins.
  EXPECT_EQ(glrec::Count("glClear"), 0) << glrec::Dump();

  RwCamera::EndRender(camera_.camera);
  EXPECT_EQ(RwCamera::GetCurrent(), nullptr);
  EXPECT_EQ(RpWorld::GetLightsOn(world), 0);
  // The camera outlives the test body, so its reference to the world is dropped here before the
  // test gives up its own.
  RwCamera::ClearWorld(camera_.camera);
  RpWorld::Release(world);

  // A canvas pass clears colour and depth when it begins.
  g_RwCameraSwitches.canvasPass = 1;
  glrec::Clear();
  RwCamera::BeginRender(camera_.camera);
  EXPECT_EQ(glrec::CountText("glClear(16640)"), 1) << glrec::Dump();
  RwCamera::EndRender(camera_.camera);
}

TEST_F(RwCameraDeviceTest, ClearModes) {
  struct Case {
    int mode;
    bool setsColour;
    const char* clear;
  };
  // The numbers are GL's buffer bits: 16384 for colour, 256 for depth, and 16640 for the two
  // together. Mode 0 clears both as well, but without passing on the colour it was given, so
  // whatever clear colour GL holds is used.
  const Case cases[] = {
      {RwCamera::kClearColour, true, "glClear(16384)"},
      {RwCamera::kClearDepth, false, "glClear(256)"},
      {RwCamera::kClearBoth, true, "glClear(16640)"},
      {0, false, "glClear(16640)"},
  };
  const std::uint8_t red[4] = {255, 0, 0, 255};
  for (const Case& c : cases) {
    InvalidateGLState();  // so that GL hears the clear colour even when it holds it already
    glrec::Clear();
    RwCamera::Clear(camera_.camera, red, c.mode);
    EXPECT_EQ(glrec::Count("glClear"), 1) << c.mode << glrec::Dump();
    EXPECT_EQ(glrec::CountText(c.clear), 1) << c.mode << glrec::Dump();
    EXPECT_EQ(glrec::Count("glClearColor"), c.setsColour ? 1 : 0) << c.mode;
  }
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, kWidth, kHeight}));

  // The pixels: red from a colour clear, kept by a depth clear.
  const std::uint8_t green[4] = {0, 255, 0, 255};
  RwCamera::Clear(camera_.camera, red, RwCamera::kClearBoth);
  // Green is passed on purpose: a depth clear must ignore its colour argument, so the pixel stays
  // red.
  RwCamera::Clear(camera_.camera, green, RwCamera::kClearDepth);
  ExpectPixelNear(kWidth / 2, kHeight / 2, {255, 0, 0, 255});

  // Nothing is cleared in a shadow pass.
  g_DeviceState.shadowPass = 1;
  glrec::Clear();
  RwCamera::Clear(camera_.camera, green, RwCamera::kClearBoth);
  EXPECT_EQ(glrec::Count("glClear"), 0);
  g_DeviceState.shadowPass = 0;
  ExpectPixelNear(kWidth / 2, kHeight / 2, {255, 0, 0, 255});
}

TEST_F(RwCameraDeviceTest, CameraTexturePassDrawsIntoItsTarget) {
  RwRaster* raster = RwRaster::Create(32, 16, 0, RwRaster::kTypeCameraTexture);
  ASSERT_NE(raster, nullptr);
  RwCamera::SetRaster(camera_.camera, raster);
  const tagITEXINFO* target = RwTexture::GetDeviceTexture(raster->GetTexture());
  ASSERT_NE(target, nullptr);
  // The expected stack levels are relative to this one, whatever the fixture has already pushed.
  const int depth = g_RenderTargetStack.iRTStackPtr;

  RwCamera::BeginRender(camera_.camera);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, depth + 1);
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 32, 16}));
  const std::uint8_t blue[4] = {0, 0, 255, 255};
  RwCamera::Clear(camera_.camera, blue, RwCamera::kClearBoth);
  // The target is already on the stack during the pass, so clearing must not leave a second entry
  // there.
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, depth + 1);
  RwCamera::EndRender(camera_.camera);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, depth);
  EXPECT_EQ(g_DeviceState.boundTexture[3], GetDepthTexture(0));

  int width = 0;
  int height = 0;
  const imagetest::Bytes texels = ReadTexture(GL_TEXTURE_2D, target->glName, 0, &width, &height);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 16);
  EXPECT_EQ(texels[0], 0);
  EXPECT_EQ(texels[2], 255);
  // The texels are four bytes each, so this is the blue byte of the last one, at (512 - 1) * 4 + 2
  // = 2046. Together with the first texel it shows that the clear reached both ends of the 32 by
  // 16 target.
  EXPECT_EQ(texels[(width * height - 1) * 4 + 2], 255);

  // A clear of its own pushes and pops the target as well.
  RwCamera::Clear(camera_.camera, blue, RwCamera::kClearColour);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, depth);
  // Giving the camera its frame buffer back makes it let go of the raster before the test releases
  // its own reference.
  RwCamera::SetRaster(camera_.camera, frameBuffer_);
  RwRaster::Release(raster);
}

TEST_F(RwCameraDeviceTest, ShadowPassMasksColourAndKeepsTheLightMatrices) {
  // The shadow map's colour target; the device's depth texture comes in as its depth.
  RwRaster* raster = RwRaster::Create(16, 16, 0, RwRaster::kTypeCameraTexture);
  ASSERT_NE(raster, nullptr);
  RwCamera::SetRaster(camera_.camera, raster);
  // Three different coordinates, so that the camera position expected after the pass cannot match
  // by accident.
  camera_.Place(Translation(5, 6, 7));
  g_DeviceState.shadowPass = 1;
  g_DeviceState.shadows = 1;
  g_DeviceState.reducedView = 1;  // no effect in a shadow pass

  glrec::Clear();
  RwCamera::BeginRender(camera_.camera);
  EXPECT_EQ(glrec::CountText("glColorMask(0, 0, 0, 0)"), 1) << glrec::Dump();
  // The bit for depth alone: a shadow pass has its colour writes masked off and clears just the
  // depth when it begins.
  EXPECT_EQ(glrec::CountText("glClear(256)"), 1) << glrec::Dump();
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 16, 16}));
  glrec::Clear();
  RwCamera::EndRender(camera_.camera);
  EXPECT_EQ(glrec::CountText("glColorMask(1, 1, 1, 1)"), 1) << glrec::Dump();
  const PMatrix& viewProj = RwCamera::GetViewProjection(camera_.camera);
  for (int i = 0; i < 16; ++i) {
    // The light's combined matrix has to outlast the pass, because lookups into the shadow map
    // need the same transform that drew it.
    EXPECT_FLOAT_EQ(g_DeviceMatrices.savedViewProj.m[i], viewProj.m[i]) << i;
  }
  EXPECT_FLOAT_EQ(g_ShadingParams.cameraVector[0], 5.0f);
  EXPECT_FLOAT_EQ(g_ShadingParams.cameraVector[2], 7.0f);
  EXPECT_FLOAT_EQ(g_ShadingParams.cameraVector[3], 1000.0f);

  // With the colour-mask switch off the colour writes are left alone.
  g_RwCameraSwitches.colourMask = 0;
  glrec::Clear();
  RwCamera::BeginRender(camera_.camera);
  RwCamera::EndRender(camera_.camera);
  EXPECT_EQ(glrec::Count("glColorMask"), 0);

  // The fixture's own TearDown resets the camera switches but not these fields, so they are put
  // back by hand.
  g_DeviceState.shadowPass = 0;
  g_DeviceState.shadows = 0;
  g_DeviceState.reducedView = 0;
  RwCamera::SetRaster(camera_.camera, frameBuffer_);
  RwRaster::Release(raster);
}

TEST_F(RwCameraDeviceTest, PixelsThroughTheCamerasMatrices) {
  // World quads drawn through a camera at the origin that looks along +z with +y up.
  auto quad = [](float x0, float x1, float halfHeight, float z, std::array<std::uint8_t, 4> c) {
    std::array<RwIm3DVertex, 4> v{};
    // The corners run bottom x0, bottom x1, top x0, top x1, the order in which a strip's two
    // triangles fill the rectangle.
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {-halfHeight, -halfHeight, halfHeight, halfHeight};
    for (int i = 0; i < 4; ++i) {
      v[size_t(i)].x = xs[i];
      v[size_t(i)].y = ys[i];
      v[size_t(i)].z = z;
      for (int k = 0; k < 4; ++k) {
        v[size_t(i)].colour[k] = c[size_t(k)];
      }
    }
    RwIm::Begin3D(v.data(), 4, nullptr, 0);
    RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
    RwIm::End3D();
  };
  camera_.Place(Translation(0, 0, 0));
  // Plain vertex colours: no fog, light or texture that an earlier test left on.
  SetFog(0);
  SetLightingEnabled(0);
  RwSetTextureRasterState(nullptr);
  RwCamera::BeginRender(camera_.camera);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  RwCamera::Clear(camera_.camera, black, RwCamera::kClearBoth);
  // Nearer than the near distance: clipped away.
  quad(-100, 100, 100, 0.5f, {0, 0, 255, 255});
  // World +x is the camera's left: this one lands on the left half of the window.
  quad(2, 8, 3, 10, {255, 0, 0, 255});
  // Beyond the far distance: depth ends at 0 after the divide, inside GL's clip range, so the
  // far distance does not clip.
  quad(-4000, -1000, 1500, 5000, {0, 255, 0, 255});
  RwCamera::EndRender(camera_.camera);
  ExpectPixelNear(kWidth / 4, kHeight / 2, {255, 0, 0, 255});
  ExpectPixelNear(kWidth * 3 / 4, kHeight / 2, {0, 255, 0, 255});
  // Neither the red nor the green quad reaches the centre, so black here also proves that the blue
  // one was clipped.
  ExpectPixelNear(kWidth / 2, kHeight / 2, {0, 0, 0, 255});
}
