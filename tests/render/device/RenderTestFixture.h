#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "fakes/RenderDeviceFakes.h"
#include "render/device/GLRecorder.h"

// A started render device on the test window (SDL offscreen driver, Mesa llvmpipe), with the
// neighbours faked and every GL call recorded. A test fails at once when there is no GL context.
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
  // RGBA bytes of the back buffer at (x, y) from the bottom-left corner.
  static std::array<int, 4> Pixel(int x, int y);
  static void ExpectPixelNear(int x, int y, std::array<int, 4> expected, int tolerance = 3);
};
