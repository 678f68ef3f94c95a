#pragma once
#include <gtest/gtest.h>

#include "registry/RegisterTypes.h"
#include "render/device/RenderShell.h"
#include "render/rw/RwCore.h"
#include "render/shaders/ShaderTestFixture.h"

// The shader test's device with every node class registered and the Rw layer started over a
// window of the test size, the compiled shaders shared by the program's tests; the Rw layer
// stops before the device goes.
class RwShaderTest : public ShaderTest {
 protected:
  RwShaderTest() { m_sharedCache = true; }
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    ShaderTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_EQ(RwEngineStart(), 1);
    g_RenderApp.windowWidth = kWidth;
    g_RenderApp.windowHeight = kHeight;
  }
  void TearDown() override {
    RwEngineStop();
    ShaderTest::TearDown();
  }
};
