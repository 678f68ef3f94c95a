// Worlds drawing their sectors and lights, and the overlay quads, on the test window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/device/RenderDevice.h"
#include "render/rw/RpLight.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwDrawFixture.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwWorldFixture.h"

namespace {

using RpWorldRenderTest = RwDrawTest;

std::vector<RpWorldSector*> g_drawn;

RpWorldSector* Record(RpWorldSector* sector) {
  g_drawn.push_back(sector);
  return sector;
}

// A world read back from its record: sectors at z 10, 50 and -10 (behind).
RpWorld* ThreeSectorWorld() {
  std::vector<RpWorldSector*> sectors;
  for (float z : {10.0f, 50.0f, -10.0f}) {
    sectors.push_back(FloorSector(-1, 1, z - 1, z + 1, 0));
  }
  return ReadBackWorld(sectors, false);
}

TEST_F(RpWorldRenderTest, RenderHandsTheVisibleSectorsToTheCallbackAndSwitchesTheLights) {
  RpWorld* world = ThreeSectorWorld();
  ASSERT_NE(world, nullptr);
  RpLight* lights[9];
  for (RpLight*& light : lights) {
    light = RpLight::Create(RpLight::kTypePoint);
    RpWorld::AddLight(world, light);
  }
  RpWorld::SetSectorRenderCallback(world, Record);
  TestCamera eye(PVec3{0, 2, 0}, 0.0f, 100.0f);
  RwCamera::SetCurrent(eye.camera);

  RpWorld::EnableLights(world, 1);
  g_drawn.clear();
  RpWorld::Render(world);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0], RpWorld::GetWorldSector(world, 0));
  EXPECT_EQ(g_drawn[1], RpWorld::GetWorldSector(world, 1));
  EXPECT_EQ(RpWorld::GetLightsOn(world), 1);
  EXPECT_EQ(RpLight::GetOn(lights[7]), 1);
  EXPECT_EQ(RpLight::GetHardwareSlot(lights[7]), 7);
  EXPECT_EQ(RpLight::GetOn(lights[8]), 0);  // only eight slots

  // With flag 0x20 the lights keep their state.
  RpWorld::EnableLights(world, 0);
  RpWorld::SetFlags(world, RpWorld::kFlagKeepLights);
  RpWorld::Render(world);
  EXPECT_EQ(RpWorld::GetLightsOn(world), 0);
  EXPECT_EQ(RpLight::GetOn(lights[0]), 0);

  // Removing a light that is not in the world releases nothing; the walk stops early.
  RpLight* stranger = RpLight::Create(RpLight::kTypeAmbient);
  RpWorld::RemoveLight(world, stranger);
  EXPECT_EQ(stranger->GetRefCount(), 1);
  EXPECT_EQ(RpWorld::GetNumLights(world), 9);
  int walked = 0;
  RpWorld::ForAllLights(
      world,
      [](RpLight* light, void* data) -> RpLight* {
        return ++*static_cast<int*>(data) == 2 ? nullptr : light;
      },
      &walked);
  EXPECT_EQ(walked, 2);
  RpLight::Release(stranger);

  // Without a current camera nothing is seen.
  RwCamera::SetCurrent(nullptr);
  g_drawn.clear();
  RpWorld::Render(world);
  EXPECT_TRUE(g_drawn.empty());
  for (RpLight* light : lights) {
    RpWorld::RemoveLight(world, light);
    EXPECT_EQ(light->GetRefCount(), 1);
    RpLight::Release(light);
  }
  RpWorld::Release(world);
}

TEST_F(RpWorldRenderTest, CamerasJoinAndLeaveTheirWorld) {
  RpWorld* world = RpWorld::Create();
  RwCamera* camera = RwCamera::Create();
  RpWorld::AddCamera(world, camera);
  EXPECT_EQ(RwCamera::GetWorld(camera), world);
  EXPECT_EQ(world->GetRefCount(), 2);
  EXPECT_EQ(camera->GetRefCount(), 2);
  RpWorld::RemoveCamera(world, camera);
  EXPECT_EQ(RwCamera::GetWorld(camera), nullptr);
  EXPECT_EQ(world->GetRefCount(), 1);
  EXPECT_EQ(camera->GetRefCount(), 1);
  RpWorld::RemoveCamera(world, camera);  // absent: nothing happens
  EXPECT_EQ(camera->GetRefCount(), 1);
  RwCamera::Release(camera);
  RpWorld::Release(world);
}

TEST_F(RpWorldRenderTest, OverlayQuadsFillTheirPixels) {
  // The quads draw with the current texture raster and fog; these draw untextured and unfogged.
  g_RwCore.textureRaster = nullptr;
  RwSetTextureRasterState(nullptr);
  SetFog(0);
  // The unit square scaled by a half and moved right by a half: clip x 0..1, y -0.5..0.5.
  const uint8_t red[4] = {255, 0, 0, 255};
  const PVec2 offset{0.5f, 0.0f};
  const PVec3 scale{0.5f, 0.5f, 1.0f};
  EXPECT_EQ(RwDrawQuad(red, &offset, &scale), 1);
  ExpectPixelNear(kWidth * 3 / 4, kHeight / 2, {255, 0, 0, 255});
  ExpectPixelNear(kWidth / 4, kHeight / 2, {0, 0, 0, 255});
  ExpectPixelNear(kWidth * 3 / 4, kHeight - 5, {0, 0, 0, 255});

  // Window pixels: the lower-left quarter in green, no camera to restore.
  const uint8_t green[4] = {0, 255, 0, 255};
  EXPECT_EQ(RwDrawScreenRect(green, PVec2{0, 0}, PVec2{kWidth / 2.0f, kHeight / 2.0f}), nullptr);
  ExpectPixelNear(10, 10, {0, 255, 0, 255});
  ExpectPixelNear(kWidth - 10, kHeight - 10, {0, 0, 0, 255});

  // A current camera gets its matrices back; no colour is opaque white.
  TestCamera eye(PVec3{0, 0, 0}, 0.0f, 100.0f);
  RwCamera::SetCurrent(eye.camera);
  EXPECT_EQ(RwDrawScreenColor(nullptr), eye.camera);
  ExpectPixelNear(kWidth - 10, kHeight - 10, {255, 255, 255, 255});
  EXPECT_EQ(std::memcmp(g_DeviceMatrices.view.m, RwCamera::GetViewMatrix(eye.camera)->m, 64), 0);
  EXPECT_EQ(
      std::memcmp(g_DeviceMatrices.projection.m, RwCamera::GetProjectionMatrix(eye.camera)->m, 64),
      0);
  const PVec3 half{0.5f, 1.0f, 1.0f};
  const uint8_t blue[4] = {0, 0, 255, 255};
  EXPECT_EQ(RwDrawScreenQuad(blue, nullptr, &half), eye.camera);
  ExpectPixelNear(10, kHeight - 10, {0, 0, 255, 255});
  ExpectPixelNear(kWidth - 10, 10, {255, 255, 255, 255});
  RwCamera::SetCurrent(nullptr);
}

}  // namespace
