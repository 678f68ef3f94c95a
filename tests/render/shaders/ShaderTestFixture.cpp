/*
 * Starts the render device and the shader library for each test and puts two wrappers between them
 * and the GL driver. SetUp installs shaderbinds::Loader before InitRenderDevice, so that names
 * looked up during the start can be answered with a wrapper; other names go on to glrec::Loader.
 * The wrappers share a counter and a refusal flag that live as long as the process, so both SetUp
 * and TearDown reset them.
 */
#include "render/shaders/ShaderTestFixture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/PackTestFiles.h"
#include "core/CResourcePack.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "support/TestEnv.h"
#include "render/shaders/RenderShadersEntry.h"

namespace shaderbinds {
namespace {
int g_count = 0;
bool g_refuse = false;
PFNGLUSEPROGRAMSTAGESPROC g_real = nullptr;
PFNGLPROGRAMBINARYPROC g_realBinary = nullptr;
void GLAPIENTRY Counting(GLuint pipeline, GLbitfield stages, GLuint program) {
  ++g_count;
  g_real(pipeline, stages, program);
}
// A refused binary: the driver is handed a format it does not know, so the program stays
// unlinked, as with a binary of another driver version.
void GLAPIENTRY Binary(GLuint program, GLenum format, const void* data, GLsizei length) {
  g_realBinary(program, g_refuse ? format + 1 : format, data, length);
}
}  // namespace

// The wrappers call through the saved pointers, so each pointer is filled before its wrapper is
// handed out.
void* Loader(const char* name) {
  if (std::string(name) == "glUseProgramStages") {
    g_real = reinterpret_cast<PFNGLUSEPROGRAMSTAGESPROC>(glrec::RealProc(name));
    return reinterpret_cast<void*>(&Counting);
  }
  if (std::string(name) == "glProgramBinary") {
    g_realBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(glrec::RealProc(name));
    return reinterpret_cast<void*>(&Binary);
  }
  return glrec::Loader(name);
}
int Count() { return g_count; }
void RefuseBinaries(bool refuse) { g_refuse = refuse; }
void Reset() {
  g_count = 0;
  g_refuse = false;
}
}  // namespace shaderbinds

void ShaderTest::SetUp() {
  ASSERT_TRUE(OsHasGLWindow()) << OsGLLastError();
  const char* tmp = std::getenv("KORVANTA_TEST_TMP");
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // With the variable unset, a test Suite.Name gets /tmp/render_tests/shaders/Suite.Name, and the
  // shared cache sits beside it in compiled/, out of reach of the remove_all below.
  const std::string root = std::string(tmp != nullptr ? tmp : "/tmp/render_tests") + "/shaders/";
  m_dir = root + info->test_suite_name() + "." + info->name();
  std::filesystem::remove_all(m_dir);
  std::filesystem::create_directories(m_dir);
  m_cacheDir = m_sharedCache ? root + "compiled/" : m_dir + "/cache/";

  const std::string pack = packtest::BuildPack(m_dir, {{"Data/readme.txt", "shaders"}});
  m_pack = std::make_unique<CResourcePack>(pack.c_str());
  ASSERT_TRUE(m_pack->IsOpen());
  m_pack->SetDataFolder(KORVANTA_CONTENT_DIR);

  PrepareDevice();
  SetGLProcLoader(&shaderbinds::Loader);
  g_RenderApp.dataFolder[0] = '\0';
  g_ShaderMaster.SetCacheFolder(m_cacheDir.c_str());
  // A small shadow map keeps each start quick.
  g_RenderApp.shadowWidth = g_RenderApp.shadowHeight = 64;
  StartEntry(RenderShadersEntry());
  ASSERT_EQ(InitRenderDevice(), 1);
  ASSERT_TRUE(g_ShaderMaster.IsInitialised());
  // Drops what the start itself recorded and counted, so a test's numbers begin at zero.
  glrec::Clear();
  shaderbinds::Reset();
}

void ShaderTest::TearDown() {
  shaderbinds::Reset();
  g_ShaderMaster.ResetBindStacks();
  RenderDeviceTest::TearDown();
  g_ShaderMaster.Clear();
  g_ShaderMaster.SetCacheFolder(nullptr);
  g_ShaderLimited = 0;
  g_ShaderShadowBit = 0;
  StopEntry(RenderShadersEntry());
  // The pack goes last, after everything that was started while it was open.
  m_pack.reset();
}

void ShaderTest::Restart() {
  g_ShaderMaster.Clear();
  g_ShaderMaster.SetCacheFolder(m_cacheDir.c_str());
  ASSERT_EQ(g_ShaderMaster.Init(), 1);
}

// Reads the file afresh on each call; a log that cannot be opened gives an empty string.
std::string ShaderTest::LogText() const {
  std::ifstream in(testenv::TempDir() + "/render.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
