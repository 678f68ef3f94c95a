/*
 * Checks which post passes the level renderer runs for given device switches, in which order and
 * under which blend indices. Recording shaders take the place of the real bloom and blur shaders
 * and append each pass call to g_calls, which a test compares with the expected sequence. The log
 * is global, so it is emptied before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/rw/RwCore.h"
#include "render/shaders/CShader.h"
#include "render/shaders/ShaderPasses.h"
#include "scene/render/PLevelRenderer.h"

namespace {

std::vector<std::string> g_calls;

// A post shader that logs its pass calls with the blend indices current at Apply.
template <class Base>
class Recording : public Base {
 public:
  // The tag goes to the base as the shader's name and is also kept as a string to prefix the log
  // entries.
  explicit Recording(const char* tag) : Base(0, 0, tag, nullptr), m_tag(tag) {}
  int Load() override { return 1; }
  void Bind() override { g_calls.push_back(m_tag + ".bind"); }
  void ResetPasses() override { g_calls.push_back(m_tag + ".reset"); }
  void Apply() override {
    // The indices are read at the moment of Apply, since the renderer puts the old ones back
    // afterwards.
    g_calls.push_back(m_tag + ".apply " + std::to_string(g_RwCore.srcBlend) + "/" +
                      std::to_string(g_RwCore.dstBlend));
  }
  void Unbind() override { g_calls.push_back(m_tag + ".unbind"); }
  std::string m_tag;
};

class PostPassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    GetLevelRenderer().SetPostShaders(&m_bloom, &m_blur, nullptr);
    RwEngineStart();
    // 5 and 6 differ from the 2/1 the passes draw with, so a missing restore would show.
    g_RwCore.srcBlend = 5;
    g_RwCore.dstBlend = 6;
  }
  void TearDown() override {
    // The renderer holds pointers to the fixture's shaders and must drop them before those members
    // are destroyed.
    GetLevelRenderer().Reset();
    g_DeviceState.bloom = 0;
    g_DeviceState.blur = 0;
    RwEngineStop();
  }
  Recording<CShader> m_bloom{"bloom"};
  Recording<CShaderBlur> m_blur{"blur"};
};

TEST_F(PostPassesTest, BloomAndBlurByTheDeviceSwitches) {
  struct Case {
    int bloom, blur;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> bloomPass = {"bloom.bind", "bloom.reset", "bloom.apply 2/1",
                                              "bloom.unbind"};
  const std::vector<std::string> blurPass = {"blur.bind", "blur.reset", "blur.apply 2/1",
                                             "blur.unbind"};
  std::vector<std::string> both = bloomPass;
  both.insert(both.end(), blurPass.begin(), blurPass.end());
  const Case cases[] = {
      {0, 3, {}},         // no bloom: no blur pass either
      {1, 0, bloomPass},  // bloom alone
      {1, 4, both},       // bloom, then blur
      {3, 2, blurPass},   // an unknown bloom value draws no bloom, the blur still runs
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_DeviceState.bloom = c.bloom;
    g_DeviceState.blur = c.blur;
    GetLevelRenderer().RenderPostPasses();
    EXPECT_EQ(g_calls, c.calls) << "bloom " << c.bloom << " blur " << c.blur;
    EXPECT_EQ(g_RwCore.srcBlend, 5) << "indices put back";
    EXPECT_EQ(g_RwCore.dstBlend, 6);
    // The blur switch counts from 1 and the program from 0: blur 4 selects program 3, blur 2
    // selects program 1. With bloom at 0 the blur pass does not run, so its program is not
    // checked.
    if (c.blur != 0 && c.bloom != 0) {
      EXPECT_EQ(m_blur.m_program, c.blur - 1);
    }
  }
}

}  // namespace
