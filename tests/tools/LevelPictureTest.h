#pragma once
// The fixture of the headless level pictures: the render device with its real texture list
// (so a level's textures become GL textures), the Rw engine, the scene as drawn without post
// passes or the device's default fog, the level contents and characters providers and the
// level renderer; a loader for the level, and the back buffer written as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/camera/PCameraMaster.h"
#include "platform/os/OsGLWindow.h"
#include "game/campaign/GameTypesOnce.h"
#include "render/device/CPNGImage.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/TextureList.h"
#include "render/rw/RwCore.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/level/ILevelRender.h"
#include "scene/render/PLevelRenderer.h"
#include "scene/world/PLevelContents.h"
#include "support/ScopedPack.h"
#include "tools/TestCityLoad.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/render/SceneRenderEntry.h"
#include "scene/world/SceneWorldEntry.h"

class LevelPictureTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterGameTypesOnce(), true);
    (void)registered;
    ASSERT_TRUE(OsHasGLWindow());
    PrepareDevice();
    ASSERT_EQ(InitRenderDevice(), 1);
    ASSERT_EQ(RwEngineStart(), 1);
    g_DeviceState.bloom = 0;
    g_DeviceState.blur = 0;
    g_DeviceFog.enabled = 0;
    m_root = m_dir + "/data/";
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
    StartEntry(SceneRenderEntry());
  }
  void TearDown() override {
    m_loader.Unload();
    StopEntry(SceneCharsEntry());
    StopEntry(SceneWorldEntry());
    GetLevelRenderer().Reset();
    GetCameraMaster()->Reset();
    InstallLevelRender(nullptr);
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // The back buffer's RGBA rows, from the bottom up as GL reads them.
  static std::vector<uint8_t> ReadColours() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  // Those rows written as a PNG (rows top first) to "<build>/pictures/<file>".
  static void WritePicture(const std::vector<uint8_t>& rgba, const std::string& file) {
    CPNGImage png;
    EXPECT_EQ(png.CreatePNGImage(kWidth, kHeight, 32, nullptr), 1);
    const size_t row = size_t(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y) {
      std::copy_n(&rgba[size_t(kHeight - 1 - y) * row], row, png.GetPixels() + y * row);
    }
    const std::string path = std::string(KORVANTA_BUILD_DIR) + "/pictures/" + file;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    EXPECT_EQ(png.WritePNG(path.c_str()), 1) << path;
  }

  std::string m_dir = testenv::FreshDir();
  testenv::ScopedPack m_pack{m_dir};
  std::string m_root;
  CityLoader m_loader;
};
