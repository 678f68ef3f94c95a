#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "fakes/RenderDeviceFakes.h"
#include "render/device/GLRecorder.h"

// A started render device on the test window (SDL offscreen driver, Mesa llvmpipe), with the
// real texture list, the neighbours above the device faked and every GL call recorded. A test fails at once when there is no GL context.
constexpr int kTestWindowWidth = 128;
constexpr int kTestWindowHeight = 96;

class RenderDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = kTestWindowWidth;
  static constexpr int kHeight = kTestWindowHeight;

  void SetUp() override;
  void TearDown() override;

  // Fresh globals and the recording loader; InitRenderDevice is left to the caller.
  void PrepareDevice();
  // The default textures a device start found no files for, made by the texture list under the
  // names the start asked for: 1 x 1 white, red for "Red.dds", the environment map shared by
  // its two holders and bound on unit 2.
  static void MakeMissingDefaultTextures();
  // RGBA bytes of the back buffer at (x, y) from the bottom-left corner.
  static std::array<int, 4> Pixel(int x, int y);
  static void ExpectPixelNear(int x, int y, std::array<int, 4> expected, int tolerance = 3);
};
