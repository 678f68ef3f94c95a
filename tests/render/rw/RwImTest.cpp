#include "render/rw/RwIm.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwDrawFixture.h"
#include "render/rw/RwCore.h"

namespace {

// Immediate mode on the test window, with identity view and projection so that positions
// are clip coordinates.
class RwImTest : public RwDrawTest {
 protected:
  static RwIm3DVertex Vertex(float x, float y, std::array<std::uint8_t, 4> rgba) {
    RwIm3DVertex v{};
    v.x = x;
    v.y = y;
    for (int i = 0; i < 4; ++i) {
      v.colour[i] = rgba[size_t(i)];
    }
    return v;
  }
};

}  // namespace

TEST_F(RwImTest, PrimitivesDrawTheirPixels) {
  // A red triangle list over the lower-left half, drawn through the index block.
  std::vector<RwIm3DVertex> red = {Vertex(-1, -1, {255, 0, 0, 255}),
                                   Vertex(1, -1, {255, 0, 0, 255}),
                                   Vertex(-1, 1, {255, 0, 0, 255})};
  RwIm::Begin3D(red.data(), 3, nullptr, 0);
  EXPECT_EQ(RwIm::RenderPrimitive3D(RwIm::kTriangles), 1);
  RwIm::End3D();
  ExpectPixelNear(10, 10, {255, 0, 0, 255});
  ExpectPixelNear(kWidth - 10, kHeight - 10, {0, 0, 0, 255});
  EXPECT_EQ(g_DeviceState.faceCulling, 1);  // culling stays off

  // A green quad on the right half through the caller's indices, under a matrix that moves
  // it right by half the screen.
  std::vector<RwIm3DVertex> quad = {
      Vertex(-0.5f, -1, {0, 255, 0, 255}), Vertex(0.5f, -1, {0, 255, 0, 255}),
      Vertex(-0.5f, 1, {0, 255, 0, 255}), Vertex(0.5f, 1, {0, 255, 0, 255})};
  const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  PMatrix shift;
  MatrixIdentity(shift);
  shift.m[12] = 0.5f;
  g_DeviceState.faceCulling = 3;
  RwIm::Begin3D(quad.data(), 4, &shift, 0);
  EXPECT_EQ(RwIm::RenderIndexedPrimitive3D(RwIm::kTriangles, indices, 6), 1);
  EXPECT_EQ(g_DeviceState.faceCulling, 3);  // restored
  ExpectPixelNear(kWidth * 3 / 4, kHeight - 10, {0, 255, 0, 255});
  ExpectPixelNear(kWidth / 4, kHeight - 10, {0, 0, 0, 255});
  EXPECT_EQ(g_DeviceState.batches, 2);

  // A line strip across the middle row.
  std::vector<RwIm3DVertex> line = {Vertex(-1, 0.01f, {0, 0, 255, 255}),
                                    Vertex(1, 0.01f, {0, 0, 255, 255})};
  RwIm::Begin3D(line.data(), 2, nullptr, 0);
  RwIm::RenderPrimitive3D(RwIm::kLineStrip);
  std::array<int, 4> p = Pixel(kWidth / 2 - 20, kHeight / 2);
  EXPECT_EQ(p[2], 255) << "no line at the middle row";
}

TEST_F(RwImTest, TriangleStatisticsAndLargeBatches) {
  struct Case {
    int type, count, triangles;
  };
  for (Case c : {Case{RwIm::kTriangleStrip, 6, 4}, Case{RwIm::kTriangles, 7, 2},
                 Case{RwIm::kLines, 8, 0}, Case{9, 8, 0}}) {
    std::vector<RwIm3DVertex> v(size_t(c.count), Vertex(0, 0, {1, 2, 3, 4}));
    g_DeviceState.triangles = 0;
    RwIm::Begin3D(v.data(), c.count, nullptr, 0);
    RwIm::RenderPrimitive3D(c.type);
    EXPECT_EQ(g_DeviceState.triangles, c.triangles) << c.type;
  }
  // More vertices than the index block holds: the whole batch is drawn, from the arrays.
  constexpr int kTriangles = 600;
  std::vector<RwIm3DVertex> many;
  for (int i = 0; i < kTriangles; ++i) {
    float x0 = -1.0f + 2.0f * float(i) / kTriangles, x1 = -1.0f + 2.0f * float(i + 1) / kTriangles;
    many.push_back(Vertex(x0, -1, {255, 255, 0, 255}));
    many.push_back(Vertex(x1, -1, {255, 255, 0, 255}));
    many.push_back(Vertex(x0, 1, {255, 255, 0, 255}));
  }
  g_DeviceState.triangles = 0;
  RwIm::Begin3D(many.data(), int(many.size()), nullptr, 0);
  RwIm::RenderPrimitive3D(RwIm::kTriangles);
  EXPECT_EQ(g_DeviceState.triangles, kTriangles);
  ExpectPixelNear(kWidth - 2, 1, {255, 255, 0, 255});  // the last triangles are drawn
}
