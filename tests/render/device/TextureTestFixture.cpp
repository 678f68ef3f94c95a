/*
 * Starts a real render device on a resource pack built for the test, and reads back what GL holds.
 * SetUp packs the default textures with the test's extra files, opens the pack, starts the device
 * and clears the recording, so tests count only their own calls. TearDown undoes this and expects
 * the texture list to be empty. The helpers query GL directly and then bring the device's cached
 * state back in line.
 */
#include "render/device/TextureTestFixture.h"

#include <squish.h>

#include "core/PackTestFiles.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "support/TestEnv.h"

using imagetest::Bytes;

// The 16 equal texels fill exactly one DXT1 block, so the image data is 8 bytes.
Bytes SolidDXT1(uint8_t r, uint8_t g, uint8_t b) {
  Bytes rgba;
  for (int i = 0; i < 16; ++i) {
    rgba.insert(rgba.end(), {r, g, b, 255});
  }
  imagetest::DDSHead head;
  head.width = head.height = 4;
  head.mipCount = 1;
  head.pixelFlags = imagetest::kFourCCFlag;
  head.fourCC = imagetest::FourCC("DXT1");
  return imagetest::MakeDDS(head, imagetest::Compress(rgba, 4, 4, squish::kDxt1));
}

void DeviceTextureListTest::SetUp() {
  ASSERT_TRUE(OsHasGLWindow()) << OsGLLastError();
  dir_ = testenv::FreshDir();
  packtest::Files files;
  for (const char* name : {"Dummy", "Env", "Bump", "Noise", "Water"}) {
    files.emplace_back(std::string("Data/Res/Tex/") + name + ".dds", "");
  }
  for (auto& f : files) {
    const Bytes grey = SolidDXT1(128, 128, 128);
    f.second.assign(grey.begin(), grey.end());
  }
  const Bytes white = SolidDXT1(255, 255, 255);
  const Bytes red = SolidDXT1(255, 0, 0);
  files.emplace_back("Data/Res/Tex/White.dds", std::string(white.begin(), white.end()));
  files.emplace_back("Data/Res/Tex/Red.dds", std::string(red.begin(), red.end()));
  for (const auto& [name, bytes] : ExtraFiles()) {
    files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
  }
  // Has to be open before InitRenderDevice, which loads the default textures by name.
  pack_ = std::make_unique<CResourcePack>(packtest::BuildPack(dir_, files).c_str());
  ASSERT_TRUE(pack_->IsOpen());

  PrepareDevice();
  // Over the fakes' own log, which they delete when they are uninstalled.
  log_ = std::make_unique<ScopedTestLog>(dir_);
  // A small shadow map keeps each start-up quick.
  g_RenderApp.shadowWidth = g_RenderApp.shadowHeight = 64;
  ASSERT_EQ(InitRenderDevice(), 1);
  ASSERT_NE(g_DefaultTextures.white, nullptr) << log_->Text();
  glrec::Clear();
}

// The log goes first: its destructor puts back the log pointer of the fakes, which the base
// TearDown then deletes. RemoveAll runs after the check so that a leaked record does not reach the
// next test.
void DeviceTextureListTest::TearDown() {
  log_.reset();
  RenderDeviceTest::TearDown();
  // Every holder released: nothing of the test's textures is left behind.
  EXPECT_EQ(GetTextureCount(), 0);
  g_TextureList.RemoveAll();
  pack_.reset();
}

// Binds through g_GL, so a read adds glBindTexture calls to the recording; the queries use the
// real entry points. A level that does not exist has size 0 and gives no bytes.
Bytes DeviceTextureListTest::ReadTexture(unsigned target, unsigned glName, int level, int* width,
                                         int* height) {
  using GetTexImage = void(GLAPIENTRY*)(GLenum, GLint, GLenum, GLenum, void*);
  using GetLevel = void(GLAPIENTRY*)(GLenum, GLint, GLenum, GLint*);
  auto getImage = reinterpret_cast<GetTexImage>(glrec::RealProc("glGetTexImage"));
  auto getLevel = reinterpret_cast<GetLevel>(glrec::RealProc("glGetTexLevelParameteriv"));
  // A cube face can be queried but not bound, so the whole cube map is bound for it.
  const GLenum bindTarget =
      target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
          ? GL_TEXTURE_CUBE_MAP
          : target;
  g_GL.glBindTexture(bindTarget, glName);
  GLint w = 0, h = 0;
  getLevel(target, level, GL_TEXTURE_WIDTH, &w);
  getLevel(target, level, GL_TEXTURE_HEIGHT, &h);
  Bytes out(size_t(w) * size_t(h) * 4);
  g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!out.empty()) {
    getImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  g_GL.glBindTexture(bindTarget, 0);
  // The reads went around the cache.
  for (auto& bound : g_DeviceState.boundTexture) {
    bound = nullptr;
  }
  if (width) {
    *width = w;
  }
  if (height) {
    *height = h;
  }
  return out;
}

unsigned DeviceTextureListTest::BoundTexture2D(int unit) {
  GLint name = 0;
  g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  g_GL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  // Returns to the unit the device believes active, which keeps its cached value true.
  g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + g_DeviceState.activeUnit));
  return unsigned(name);
}

std::vector<std::string> DeviceTextureListTest::CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : glrec::Calls()) {
    if (c.compare(0, prefix.size(), prefix) == 0) {
      out.push_back(c);
    }
  }
  return out;
}
