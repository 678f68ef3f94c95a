#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/PMatrix.h"
#include "gfx/PMaterial.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwIm.h"
#include "scene/level/PLevel.h"

namespace {

// A started device with identity view and projection (positions are clip coordinates), the
// depth test on, a black screen, and a level whose debug lines are drawn.
class DebugLinesTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    ASSERT_EQ(RwEngineStart(), 1);
    PMatrix identity;
    MatrixIdentity(identity);
    SetViewMatrix(identity.m);
    SetProjectionMatrix(identity.m);
    g_GL.glClearColor(0, 0, 0, 1);
    g_GL.glClearDepth(1.0);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_DeviceState.depthTest = 0;
    SetDepthTestCached(1);
    SetDepthWriteCached(1);
    m_level = PLevel::Create("lines");
    ASSERT_NE(m_level, nullptr);
  }
  void TearDown() override {
    delete m_level;
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // A white quad over the left half of the screen at depth z.
  static void DrawLeftQuad(float z) {
    RwIm3DVertex v[4] = {};
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xy[i][0];
      v[i].y = xy[i][1];
      v[i].z = z;
      for (auto& c : v[i].colour) {
        c = 255;
      }
    }
    RwSetTextureRasterState(nullptr);
    RwIm::Begin3D(v, 4, nullptr, 0x1a);
    RwIm::RenderPrimitive3D(RwIm::kTriangleStrip);
    RwIm::End3D();
  }

  PLevel* m_level = nullptr;
};

TEST_F(DebugLinesTest, AHiddenLineShowsBlackAndAVisibleOneItsColour) {
  DrawLeftQuad(-0.5f);
  const float from[3] = {-1.0f, 0.0104f, 0.5f};
  const float to[3] = {1.0f, 0.0104f, 0.5f};
  m_level->AddDebugLine(from, to, 1.0f, 0.0f, 0.0f);
  const int changes = g_DeviceState.stateChanges;
  m_level->RenderDebugLines();

  EXPECT_EQ(m_level->GetDebugLines().GetCount(), 0) << "the list is emptied";
  EXPECT_EQ(g_DeviceState.depthTest, 1) << "the depth test is back on";
  EXPECT_EQ(g_DeviceState.stateChanges, changes + 2) << "off, then on again";
  const int row = kHeight / 2;
  ExpectPixelNear(kWidth / 4, row, {0, 0, 0, 255}, 8);             // behind the quad: black
  ExpectPixelNear(kWidth * 3 / 4, row, {255, 0, 0, 255}, 8);       // in the open: red
  ExpectPixelNear(kWidth / 4, row + 10, {255, 255, 255, 255}, 8);  // the quad itself
}

// With the depth test off, the second draw leaves it off and the line shows its colour
// everywhere.
TEST_F(DebugLinesTest, TheDepthTestStateIsKept) {
  SetDepthTestCached(0);
  DrawLeftQuad(-0.5f);
  const float from[3] = {-1.0f, 0.0104f, 0.5f};
  const float to[3] = {1.0f, 0.0104f, 0.5f};
  m_level->AddDebugLine(from, to, 0.0f, 1.0f, 0.0f);
  glrec::Clear();
  m_level->RenderDebugLines();
  EXPECT_EQ(g_DeviceState.depthTest, 0);
  EXPECT_EQ(glrec::Count("glDrawRangeElements"), 2) << glrec::Dump();
  ExpectPixelNear(kWidth / 4, kHeight / 2, {0, 255, 0, 255}, 8);
}

}  // namespace
