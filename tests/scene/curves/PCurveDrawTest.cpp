#include <gtest/gtest.h>

#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RwDrawFixture.h"
#include "scene/curves/PCurve.h"

namespace {

// The debug view of a curve on the test window: positions are clip coordinates.
class PCurveDrawTest : public RwDrawTest {
 protected:
  void SetUp() override {
    RwDrawTest::SetUp();
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  // The first pixel of row y near the middle column that is not the white background.
  static std::array<int, 4> LinePixel(int y) {
    for (int x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x) {
      std::array<int, 4> p = Pixel(x, y);
      if (p[0] + p[1] + p[2] < 3 * 250) {
        return p;
      }
    }
    return {255, 255, 255, 255};
  }
};

TEST_F(PCurveDrawTest, TwoJitteredStripsColouredByTheFlags) {
  struct Case {
    int flags;
    std::array<int, 4> rgba;
  };
  const Case cases[] = {{1, {255, 0, 0, 255}},
                        {2, {255, 100, 0, 255}},
                        {4, {0, 255, 0, 255}},
                        {16, {0, 0, 255, 255}},
                        {8, {0, 0, 0, 255}}};
  for (const Case& k : cases) {
    g_GL.glClearColor(1, 1, 1, 1);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
    g_DeviceState.batches = 0;
    PCurve* curve = PCurve::Create("c");
    curve->SetCurveFlags(k.flags);
    // A vertical strip at x = 0 from -0.9 to 0.3, drawn 0.1 higher.
    curve->AddPoint(PVec3{0, -0.9f, 0});
    curve->AddPoint(PVec3{0, 0.3f, 0});
    curve->DrawDebug(nullptr);
    EXPECT_EQ(g_DeviceState.batches, 2) << k.flags;
    // Clip y 0.3 is row 62 of 96; the line now reaches 0.4 (row 67), not 0.5 (row 72). Its
    // x is jittered by at most 0.04 (3 columns).
    const std::array<int, 4> line = LinePixel(64);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(line[size_t(c)], k.rgba[size_t(c)], 60) << k.flags << " channel " << c;
    }
    EXPECT_EQ(LinePixel(75)[0] + LinePixel(75)[1] + LinePixel(75)[2], 3 * 255);
    delete curve;
  }
  PCurve* dot = PCurve::Create("dot");
  dot->AddPoint(PVec3{0, 0, 0});
  g_DeviceState.batches = 0;
  dot->DrawDebug(nullptr);
  EXPECT_EQ(g_DeviceState.batches, 0);  // fewer than 2 points draw nothing
  delete dot;
}

}  // namespace
