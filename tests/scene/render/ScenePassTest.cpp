#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/targets/PRenderTarget.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/shaders/CShader.h"
#include "render/shaders/ShaderPasses.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelRender.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/render/PLevelRenderer.h"
#include "scene/render/SceneRenderEntry.h"

namespace {

std::vector<std::string> g_log;

// A post shader that logs its Apply.
template <class Base>
class LoggingShader : public Base {
 public:
  explicit LoggingShader(const char* tag) : Base(0, 0, tag, nullptr), m_tag(tag) {}
  int Load() override { return 1; }
  void Bind() override {}
  void ResetPasses() override {}
  void Apply() override { g_log.push_back(m_tag); }
  void Unbind() override {}
  std::string m_tag;
};

// A target that logs its turn, may be not needed, and changes the render mask while drawn.
class LoggingTarget : public PRenderTarget {
 public:
  LoggingTarget(const char* name, bool needed) : m_needed(needed) { SetName(name); }
  bool IsNeeded() override { return m_needed; }
  void BeginRender() override {
    g_log.push_back(std::string("begin ") + GetName() + " offscreen " +
                    std::to_string(g_RenderPass.offscreenPassActive));
    SetRenderPassMask(0x1234);
  }
  void EndRender() override { g_log.push_back(std::string("end ") + GetName()); }
  bool m_needed;
};

// A particle emitter that logs its draws.
class LoggingEmitter : public PMesh {
 public:
  LoggingEmitter(const char* name, PMaterial* material) {
    SetName(name);
    GetMaterialArray()->Add(material);
  }
  void RenderMaterial(void*, int, void*) override { g_log.push_back(GetName()); }
  bool IsOfType(int typeId) const override {
    return typeId == FindTypeId("PParticleEmitter") || PMesh::IsOfType(typeId);
  }
};

// The characters' calls of the scene pass, logged.
class LoggingContents : public PNullLevelContents {
 public:
  void CullCharacters(PLevel&, PCamera*) override { g_log.push_back("cull"); }
  void QueueVisibleCharacters(PLevel&, PCamera*) override { g_log.push_back("queue"); }
  void RenderScreens(PLevel&) override { g_log.push_back("screens"); }
};

class ScenePassTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    ASSERT_EQ(RwEngineStart(), 1);
    g_log.clear();
    InstallLevelContents(&m_contents);
    StartEntry(SceneRenderEntry());
    GetLevelRenderer().SetPostShaders(&m_bloom, &m_blur, nullptr);
    m_level = PLevel::Create("passes");
    m_object = new PObject;
    m_object->CreateFrame();
    m_camera = PCamera::CreateNamed("cam");
    m_camera->SetOwnerObject(m_object);
    m_camera->InitForObject(m_object);
    GetCameraMaster()->SetCurrentCamera(m_camera, 1);
  }
  void TearDown() override {
    GetLevelRenderer().Reset();
    GetCameraMaster()->Reset();
    m_camera->FinalCleanup();
    delete m_camera;
    delete m_object;
    delete m_level;
    InstallLevelContents(nullptr);
    InstallLevelRender(nullptr);
    g_DeviceState.bloom = 0;
    g_DeviceState.blur = 0;
    g_RenderPass.offscreenPassActive = 0;
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }
  void AddLine() {
    const float from[3] = {0, 0, 0};
    const float to[3] = {1, 1, 1};
    m_level->AddDebugLine(from, to, 1, 1, 1);
  }

  LoggingContents m_contents;
  LoggingShader<CShader> m_bloom{"bloom"};
  LoggingShader<CShaderBlur> m_blur{"blur"};
  PLevel* m_level = nullptr;
  PObject* m_object = nullptr;
  PCamera* m_camera = nullptr;
};

// On screen: characters, post passes, debug lines and screens; off screen only the characters
// and the queues, and the debug lines stay for the on-screen pass.
TEST_F(ScenePassTest, OnScreenAndOffScreenPasses) {
  g_DeviceState.bloom = 1;
  g_DeviceState.blur = 2;
  AddLine();
  m_level->RenderScene(m_camera);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cull", "queue", "bloom", "blur", "screens"}));
  EXPECT_EQ(m_level->GetDebugLines().GetCount(), 0);
  EXPECT_FLOAT_EQ(RwCamera::GetFarClipPlane(m_camera->GetRwCamera()),
                  GetSettings()->GetFarClipPlane());

  g_log.clear();
  AddLine();
  g_RenderPass.offscreenPassActive = 1;
  m_level->RenderScene(m_camera);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cull", "queue"}));
  EXPECT_EQ(m_level->GetDebugLines().GetCount(), 1);
}

// The shadow map's pass leaves the particles out (and the decals, whose queue needs a world).
TEST_F(ScenePassTest, AShadowPassDrawsNoParticles) {
  PMaterial material;
  LoggingEmitter smoke("smoke", &material);
  g_RenderPass.offscreenPassActive = 1;
  PRenderQueueContainer* queues = m_level->GetRenderQueueContainer();
  for (int pass : {0, 1}) {
    g_DeviceState.shadowPass = pass;
    g_log.clear();
    queues->GetQueue(&smoke, 0)->AddShape(&smoke);
    m_level->RenderScene(m_camera);
    const std::vector<std::string> drawn{"cull", "queue", "smoke"};
    const std::vector<std::string> none{"cull", "queue"};
    EXPECT_EQ(g_log, pass == 0 ? drawn : none) << pass;
  }
  g_DeviceState.shadowPass = 0;
}

// Targets from the last registered to the first; one that is not needed is skipped without
// touching the render mask; the mask of before is put back after each drawn target.
TEST_F(ScenePassTest, RenderTargetsLastToFirst) {
  m_level->RenderTargets();
  EXPECT_TRUE(g_log.empty()) << "no targets, no off-screen pass";

  LoggingTarget first("first", true);
  LoggingTarget skipped("skipped", false);
  LoggingTarget last("last", true);
  m_level->AddRenderTarget(&first);
  m_level->AddRenderTarget(&skipped);
  m_level->AddRenderTarget(&last);
  SetRenderPassMask(0x10);
  m_level->RenderTargets();
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin last offscreen 1", "end last",
                                             "begin first offscreen 1", "end first"}));
  EXPECT_EQ(GetRenderPassMask(), 0x10u);
  EXPECT_EQ(g_RenderPass.offscreenPassActive, 0);
  m_level->RemoveRenderTarget(&first);
  m_level->RemoveRenderTarget(&skipped);
  m_level->RemoveRenderTarget(&last);
}

// Helpers are dropped each frame, drawn only while a custom level is played.
TEST_F(ScenePassTest, RenderHelpersAreDroppedEachFrame) {
  GetSettings()->SetRenderHelpers(1);
  PObject helper;
  m_level->AddRenderHelper(&helper);
  m_level->RenderDebugOverlay(m_camera);
  EXPECT_EQ(m_level->GetRenderHelpers().GetCount(), 0);
  GetSettings()->SetRenderHelpers(0);
}

}  // namespace
