// The image shadow: its camera and rasters, which world triangles the projection takes, and
// the pixels of its resample and blur passes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "gfx/targets/PImageShadow.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTargets.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/TextureList.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"
#include "gfx/targets/RwShaderTestFixture.h"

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

// The shadow raster's pixels, as the passes read them, and what they wrote.
class ImageShadowFilterTest : public RwShaderTest {
 protected:
  static tagITEXINFO* Texture(RwRaster* raster) {
    return RwTexture::GetDeviceTexture(raster->GetTexture());
  }
  // Every row of the raster: black with alpha (x) in column x.
  static void Fill(RwRaster* raster, const std::function<int(int)>& alpha) {
    const int w = RwRaster::GetWidth(raster);
    const int h = RwRaster::GetHeight(raster);
    std::vector<std::uint8_t> pixels(4 * size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        pixels[4 * (size_t(y) * size_t(w) + size_t(x)) + 3] = std::uint8_t(alpha(x));
      }
    }
    BindTextureForUpload(GL_TEXTURE_2D, Texture(raster)->glName);
    g_GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // The alpha of row y, read from the raster's target.
  static std::vector<int> AlphaRow(RwRaster* raster, int y) {
    const int w = RwRaster::GetWidth(raster);
    std::vector<std::uint8_t> pixels(4 * size_t(w));
    PushRenderTarget(Texture(raster));
    g_GL.glReadPixels(0, y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    PopRenderTarget(Texture(raster));
    std::vector<int> row(size_t(w), 0);
    for (int x = 0; x < w; ++x) {
      row[size_t(x)] = pixels[4 * size_t(x) + 3];
    }
    return row;
  }
  // The left half in shadow, the right half clear: a hard step at column 128 of 256.
  static int HardEdge(int x) { return x < 128 ? 255 : 0; }
};

TEST_F(ImageShadowFilterTest, ResampleHalvesTheShadowImageAveragingEachBlock) {
  PImageShadow shadow;
  shadow.SetResample(1);
  ASSERT_TRUE(shadow.Init());
  ASSERT_NE(shadow.GetResampleRaster(), nullptr);
  EXPECT_EQ(RwRaster::GetWidth(shadow.GetResampleRaster()), 128);
  EXPECT_EQ(RwRaster::GetHeight(shadow.GetBlurRaster()), 128);
  // Single-texel stripes average to grey: each half-size pixel reads two of them.
  Fill(shadow.GetShadowRaster(), [](int x) { return x % 2 == 0 ? 255 : 0; });
  shadow.Filter();
  ASSERT_EQ(shadow.GetProjectionRaster(), shadow.GetResampleRaster());
  // (The last pixel's block reaches past the edge, where the clamp repeats a clear texel.)
  const std::vector<int> grey = AlphaRow(shadow.GetResampleRaster(), 64);
  for (int x = 0; x < 127; ++x) {
    ASSERT_NEAR(grey[size_t(x)], 128, 3) << x;
  }
  // The edge stays where it was, half the size: no more than one pixel between the sides.
  Fill(shadow.GetShadowRaster(), HardEdge);
  shadow.Filter();
  const std::vector<int> row = AlphaRow(shadow.GetResampleRaster(), 64);
  EXPECT_EQ(row[62], 255);
  EXPECT_EQ(row[64], 0);
  EXPECT_NEAR(row[0], 255, 1);
  EXPECT_NEAR(row[127], 0, 1);
  shadow.FinalCleanup();
}

TEST_F(ImageShadowFilterTest, BlurSoftensTheEdgeThePlainPassKeepsHard) {
  // Without either flag the projection reads the shadow raster itself: a hard step.
  PImageShadow plain;
  ASSERT_TRUE(plain.Init());
  EXPECT_EQ(plain.GetResampleRaster(), nullptr);
  Fill(plain.GetShadowRaster(), HardEdge);
  plain.Filter();
  ASSERT_EQ(plain.GetProjectionRaster(), plain.GetShadowRaster());
  const std::vector<int> hard = AlphaRow(plain.GetShadowRaster(), 128);
  EXPECT_EQ(hard[127], 255);
  EXPECT_EQ(hard[128], 0);

  for (int resample : {0, 1}) {
    PImageShadow shadow;
    shadow.SetBlur(1);
    shadow.SetResample(resample);
    ASSERT_TRUE(shadow.Init());
    Fill(shadow.GetShadowRaster(), HardEdge);
    shadow.Filter();
    ASSERT_EQ(shadow.GetProjectionRaster(), shadow.GetResampleRaster()) << resample;
    const std::vector<int> row = AlphaRow(shadow.GetResampleRaster(), 64);
    // A gradient across the edge at 64 of 128: falling over several pixels, half way at the
    // edge, the sides far from it as they were.
    for (int x = 60; x < 68; ++x) {
      EXPECT_GT(row[size_t(x)], row[size_t(x) + 1]) << resample << " at " << x;
    }
    EXPECT_GT(row[61], 140) << resample;
    EXPECT_LT(row[61], 250) << resample;
    EXPECT_GT(row[66], 5) << resample;
    EXPECT_LT(row[66], 115) << resample;
    EXPECT_NEAR(row[63] + row[64], 255, 40) << resample;
    EXPECT_NEAR(row[20], 255, 2) << resample;
    EXPECT_NEAR(row[108], 0, 2) << resample;
    // The vertical step leaves a uniform column as it is.
    EXPECT_NEAR(AlphaRow(shadow.GetResampleRaster(), 2)[20], 255, 2) << resample;
    shadow.FinalCleanup();
  }
  plain.FinalCleanup();
}

TEST_F(ImageShadowFilterTest, RenderRunsThePassesAndHandsTheCallersCameraBack) {
  PImageShadow shadow;
  shadow.SetBlur(1);
  ASSERT_TRUE(shadow.Init());
  const int viewport[4] = {3, 4, 50, 40};
  SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  std::copy(viewport, viewport + 4, g_RwCore.viewport);
  PMatrix view;
  MatrixIdentity(view);
  view.m[12] = 7.0f;
  SetViewMatrix(view.m);
  const PMatrix projection = g_DeviceMatrices.projection;
  shadow.Render(nullptr, 1.0f, {0.0f, -1.0f, 0.0f}, nullptr);
  EXPECT_EQ(shadow.GetProjectionRaster(), shadow.GetResampleRaster());
  EXPECT_FLOAT_EQ(g_DeviceMatrices.view.m[12], 7.0f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(g_DeviceMatrices.projection.m[i], projection.m[i]) << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_RwCore.viewport[i], viewport[i]) << i;
  }
  GLint gl[4] = {};
  g_GL.glGetIntegerv(GL_VIEWPORT, gl);
  EXPECT_EQ(gl[2], 50);
  shadow.FinalCleanup();
}

}  // namespace
