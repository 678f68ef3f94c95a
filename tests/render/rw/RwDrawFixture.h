#pragma once
#include "core/PMatrix.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCore.h"

// The device and the Rw layer started, with identity view and projection so that positions are
// clip coordinates, no depth test, a black screen and cleared batch and triangle counters.
class RwDrawTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    ASSERT_EQ(RwEngineStart(), 1);
    PMatrix identity;
    MatrixIdentity(identity);
    SetViewMatrix(identity.m);
    SetProjectionMatrix(identity.m);
    g_GL.glDisable(GL_DEPTH_TEST);
    g_GL.glClearColor(0, 0, 0, 1);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
    g_DeviceState.triangles = 0;
    g_DeviceState.batches = 0;
  }
  void TearDown() override {
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }
};
