// The image shadow: its camera and rasters, and which world triangles the projection takes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "gfx/targets/PImageShadow.h"
#include "registry/RegisterTypes.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRaster.h"

namespace {

// A sector of those triangles, one vertex list per triangle, added to the world.
void AddSector(RpWorld* world, const std::vector<std::array<PVec3, 3>>& triangles) {
  RpWorldSector* sector = RpWorldSector::Create();
  RpWorldSector::CreateGeometry(sector, int32_t(3 * triangles.size()), int32_t(triangles.size()),
                                kGeometryPositions);
  RpGeometry* g = RpWorldSector::GetGeometry(sector);
  float* p = g->GetMorphTarget(0)->GetVertices();
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      p[9 * t + 3 * k] = triangles[t][k].x;
      p[9 * t + 3 * k + 1] = triangles[t][k].y;
      p[9 * t + 3 * k + 2] = triangles[t][k].z;
      g->GetTriangles()[t].vertIndex[k] = std::uint16_t(3 * t + k);
    }
    g->GetTriangles()[t].matIndex = 0;
  }
  *RpWorldSector::GetBoundingBox(sector) = RpWorldSector::CalcBoundingBox(sector);
  RpWorld::AddWorldSector(world, sector);
  RpWorldSector::Release(sector);
}

// A floor triangle facing up at height y over (x0..x1, z0..z1).
std::array<PVec3, 3> Floor(float x0, float x1, float z0, float z1, float y = 0.0f) {
  return {PVec3{x0, y, z0}, PVec3{x0, y, z1}, PVec3{x1, y, z0}};
}

class ImageShadowTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    ASSERT_EQ(RwEngineStart(), 1);
    world = RpWorld::Create();
  }
  void TearDown() override {
    RpWorld::Release(world);
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }
  RpWorld* world = nullptr;
};

TEST_F(ImageShadowTest, InitMakesALookingDownParallelCameraAndItsRasters) {
  PImageShadow shadow;
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(&shadow), 0);
  EXPECT_EQ(factory.GetAttributeType(&shadow, "Name"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttribute(&shadow, "Name"), nullptr);

  ASSERT_TRUE(shadow.Init());
  EXPECT_TRUE(shadow.IsInitialized());
  RwCamera* camera = shadow.GetShadowCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(RwCamera::GetProjection(camera), RwCamera::kProjectionParallel);
  ASSERT_NE(shadow.GetShadowRaster(), nullptr);
  EXPECT_EQ(RwRaster::GetWidth(shadow.GetShadowRaster()), 256);
  EXPECT_EQ(RwRaster::GetWidth(RwCamera::GetZRaster(camera)), 256);
  EXPECT_EQ(RpWorld::GetBoundingBox(shadow.GetWorld()).upper.x, 10000.0f);
  EXPECT_EQ(RpWorld::GetNumCameras(shadow.GetWorld()), 1);
  // Size 2: far 6, near 0.002, window (2, 2), 3 above the centre looking down.
  shadow.SetCameraSize(2.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetFarClipPlane(camera), 6.0f);
  EXPECT_FLOAT_EQ(RwCamera::GetNearClipPlane(camera), 0.002f);
  EXPECT_FLOAT_EQ(RwCamera::GetViewWindow(camera)[0], 2.0f);
  const PMatrix& pose = RwFrame::GetWorldMatrix(RwCamera::GetFrame(camera));
  EXPECT_NEAR(pose.m[9], -1.0f, 1e-6f);
  EXPECT_NEAR(pose.m[13], 3.0f, 1e-6f);
  // The centre maps to the middle of the texture, 3 deep; the corners of the window to 0
  // and 1.
  const PVec3 middle = shadow.TextureCoordinates({0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(middle.x, 0.5f, 1e-5f);
  EXPECT_NEAR(middle.y, 0.5f, 1e-5f);
  EXPECT_NEAR(middle.z, 1.5f, 1e-5f);
  const PVec3 corner = shadow.TextureCoordinates({2.0f, 0.0f, 2.0f});
  EXPECT_NEAR(std::fabs(corner.x - 0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(corner.y - 0.5f), 0.5f, 1e-5f);
  shadow.FinalCleanup();
  EXPECT_EQ(shadow.GetShadowCamera(), nullptr);
  EXPECT_EQ(shadow.GetWorld(), nullptr);
}

TEST_F(ImageShadowTest, TheProjectionTakesTheTrianglesBelowThatFaceTheLight) {
  PImageShadow shadow;
  ASSERT_TRUE(shadow.Init());
  PVec3 light{0.5f, -1.0f, 0.0f};
  Vec3Normalize(light, light);
  shadow.SetLightDirection(light);
  AddSector(world, {
                       Floor(-0.5f, 0.5f, -0.5f, 0.5f),    // under the centre: taken
                       Floor(5.0f, 6.0f, -0.5f, 0.5f),     // in the volume, off the texture
                       Floor(500.0f, 501.0f, 0.0f, 1.0f),  // outside the volume
                       // A wall facing -x, against the light: taken.
                       {PVec3{0.2f, 0.0f, 0.0f}, PVec3{0.2f, 0.0f, 0.5f}, PVec3{0.2f, 0.5f, 0.0f}},
                       // A wall facing +x, the way the light goes: not lit by it.
                       {PVec3{0.2f, 0.0f, 0.0f}, PVec3{0.2f, 0.5f, 0.0f}, PVec3{0.2f, 0.0f, 0.5f}},
                   });
  EXPECT_EQ(shadow.Project(world, {0.0f, 0.0f, 0.0f}), 2);
  EXPECT_EQ(shadow.GetBatchCount(), 1);
  EXPECT_EQ(shadow.Project(nullptr, {}), 0);

  // Many triangles go out in batches of at most 1498 vertices.
  RpWorld* dense = RpWorld::Create();
  std::vector<std::array<PVec3, 3>> tiles;
  for (int i = 0; i < 700; ++i) {
    const float x = -0.9f + 0.0025f * float(i);
    tiles.push_back(Floor(x, x + 0.002f, 0.0f, 0.1f));
  }
  AddSector(dense, tiles);
  EXPECT_EQ(shadow.Project(dense, {0.0f, 0.0f, 0.0f}), 700);
  EXPECT_EQ(shadow.GetBatchCount(), 2);
  RpWorld::Release(dense);
}

}  // namespace
