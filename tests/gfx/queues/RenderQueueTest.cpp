/*
 * Drives a PRenderQueueContainer with small recording shapes and checks which queue takes a shape,
 * in what order the queues draw and which state holds at each draw. A shape is registered with
 * GetQueue and pushed with AddShape, often through Enter; a Render call on the container then
 * reaches RenderMaterial of the test shapes, which append to the global g_draws that the tests
 * read back. TestCamera logs the light calls in the same way. The fixture starts the engine and
 * resets the shared globals around each test, since they outlive it.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/queues/PDecalProjector.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCore.h"

namespace {

// What was drawn, in order: "<shape>" for a shape drawn on its own, "<shape>*" for a batch,
// with the decal state and polygon offset at that moment.
struct Draw {
  std::string what;
  int decalPriority;
  float offsetFactor;
};
std::vector<Draw> g_draws;

void Record(const std::string& what) {
  GLfloat factor = 0.0f;
  // The GL entry points are pointers that may be null; the factor then stays 0.
  if (g_GL.glGetFloatv != nullptr) {
    // Asks GL itself for the factor, so the decal tests check what reached the device and not what
    // a queue meant to set.
    g_GL.glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
  }
  g_draws.push_back({what, g_RenderPass.currentDecalPriority, factor});
}

// A mesh that records its draws; it may claim to be drawn as a shape or a particle emitter.
class TestMesh : public PMesh {
 public:
  explicit TestMesh(const char* name, PMaterial* material = nullptr) {
    SetName(name);
    if (material != nullptr) {
      GetMaterialArray()->Add(material);
    }
  }
  void RenderMaterial(void*, int, void* batch) override {
    // A non-null batch means that the call comes from a batch queue. The star lets a test tell the
    // two ways of drawing apart by name alone.
    Record(std::string(GetName()) + (batch != nullptr ? "*" : ""));
  }
  int IsCustomRendered() override { return custom; }
  bool IsOfType(int typeId) const override {
    // Adds the emitter type on top of the PMesh answer, so an emitter still counts as a mesh. With
    // emitter false the type lookup is skipped.
    return (emitter && typeId == FindTypeId("PParticleEmitter")) || PMesh::IsOfType(typeId);
  }
  int custom = 0;
  bool emitter = false;
};

// A shape that is no mesh.
class TestShape : public PShape {
 public:
  TestShape(const char* name, PMaterial* material) {
    SetName(name);
    GetMaterialArray()->Add(material);
  }
  void RenderMaterial(void*, int, void*) override { Record(GetName()); }
};

// A camera that sees a world and records its light switches.
class TestCamera : public IRenderQueueCamera {
 public:
  bool HasWorld() override { return world; }
  void DisableLights() override { calls.push_back("disable"); }
  void EnableLights() override { calls.push_back("enable"); }
  void EnableRwWorldLights(bool on) override { calls.push_back(on ? "rw on" : "rw off"); }
  void SetAmbientIntensity(float intensity) override {
    // The cast gives "ambient 1"; std::to_string on the float itself would give "ambient
    // 1.000000".
    calls.push_back("ambient " + std::to_string(int(intensity)));
  }
  bool world = true;
  std::vector<std::string> calls;
};

class RenderQueueTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    // The comma expression makes the static's initialiser run RegisterAllTypes once per process,
    // in the first SetUp; later tests skip it.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    // The base fixture comes up first and goes down last, so the engine starts and stops within
    // its lifetime.
    RenderDeviceTest::SetUp();
    RwEngineStart();
    g_RenderPass = PRenderPassValues{};
    g_draws.clear();
  }
  void TearDown() override {
    // These globals outlive the fixture. TearDown also runs after a failed ASSERT, so a test that
    // stops half-way does not hand its state to the next one.
    ChangedMaterialList().Clear();
    g_DeviceState.shadowPass = 0;
    g_RenderPass = PRenderPassValues{};
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // Registers material part 0 of shape and pushes it for this frame.
  PShapeRenderQueueBase* Enter(PShape& shape) {
    // For a batched mesh GetQueue also counts a registration, so calling Enter again for a second
    // frame adds another one; AddShape is the part that lasts for one frame.
    PShapeRenderQueueBase* queue = container.GetQueue(&shape, 0);
    queue->AddShape(&shape);
    return queue;
  }

  std::vector<std::string> Drawn() const {
    std::vector<std::string> names;
    for (const Draw& d : g_draws) {
      names.push_back(d.what);
    }
    return names;
  }

  PRenderQueueContainer container;
  TestCamera camera;
  // Nearly all test shapes share this material, so a difference in the queue chosen comes from the
  // shape's flags.
  PMaterial material;
};

// Most shapes here qualify for more than one queue, which pins the precedence: custom before
// decal, decal before particles and alpha, particles before alpha, and the default queue for what
// is left.
TEST_F(RenderQueueTest, EachShapeGoesToTheFirstQueueItsFlagsChoose) {
  TestMesh custom("custom", &material);
  custom.custom = 1;
  custom.SetIsDecalMesh(1);
  custom.SetAlphaPriority(3);
  EXPECT_EQ(container.GetQueue(&custom, 0), &container.GetCustomQueue());

  TestMesh decalAlpha("decalAlpha", &material);
  decalAlpha.SetIsDecalMesh(1);
  decalAlpha.SetAlphaPriority(2);
  container.GetQueue(&decalAlpha, 0);
  ASSERT_NE(container.GetDecalQueue().Find(2), nullptr);
  // The alpha priority 2 served as the key of the decal queue and opened no key among the alpha
  // meshes.
  EXPECT_EQ(container.GetPriorityQueue().GetKeyCount(), 0);

  TestMesh decalEmitter("decalEmitter", &material);
  decalEmitter.emitter = true;
  decalEmitter.SetIsDecalMesh(1);
  EXPECT_NE(container.GetQueue(&decalEmitter, 0), &container.GetParticlesQueue());
  // This decal was given no alpha priority, so it lands at key 0.
  EXPECT_NE(container.GetDecalQueue().Find(0), nullptr);

  TestMesh emitter("emitter", &material);
  emitter.emitter = true;
  emitter.SetAlphaPriority(4);
  EXPECT_EQ(container.GetQueue(&emitter, 0), &container.GetParticlesQueue());

  TestMesh alpha("alpha", &material);  // a positive priority makes an alpha mesh
  alpha.SetAlphaPriority(3);
  container.GetQueue(&alpha, 0);
  EXPECT_NE(container.GetPriorityQueue().Find(3), nullptr);

  TestMesh unset("unset", &material);
  TestMesh explicit128("explicit128", &material);
  explicit128.SetRenderPriority(128);
  PShapeRenderQueueBase* a = container.GetQueue(&unset, 0);
  PShapeRenderQueueBase* b = container.GetQueue(&explicit128, 0);
  EXPECT_EQ(a, b);  // -1 counts as 128: one lighting queue, one batch
  ASSERT_EQ(container.GetDefaultQueue().GetKeyCount(), 1);
  // The key is stored as 128, yet Find(-1) reaches the same entry, which the next test relies on.
  EXPECT_EQ(container.GetDefaultQueue().GetKeyAt(0), 128);
}

TEST_F(RenderQueueTest, EqualMaterialsShareOneBatchAndItsRegistrationsAreCounted) {
  PMaterial twin;  // equal, another object
  PMaterial other;
  // One differing field is enough to keep this material out of the shared batch.
  other.SetZWrite(0);
  TestMesh first("first", &material);
  TestMesh second("second", &twin);
  TestMesh third("third", &other);
  PShapeRenderQueueBase* a = container.GetQueue(&first, 0);
  PShapeRenderQueueBase* b = container.GetQueue(&second, 0);
  PShapeRenderQueueBase* c = container.GetQueue(&third, 0);
  // Registering the same shape again returns the same queue but still counts, so the calls for a,
  // b and again leave three registrations.
  PShapeRenderQueueBase* again = container.GetQueue(&first, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, c);
  PRenderQueue& lit = container.GetDefaultQueue().Find(-1)->Lit();
  ASSERT_EQ(lit.GetAtomicQueues().GetCount(), 2);
  PAtomicRenderQueue* shared = lit.GetAtomicQueues()[0];
  // One entry for each registration, not for each distinct material: material twice and twin once.
  EXPECT_EQ(shared->GetMaterials().GetCount(), 3);
  EXPECT_EQ(a->AsShapeRenderQueue()->GetRegistrations(), 3);

  // a, b and again are the same queue, so the material argument decides which entry is removed.
  container.RemoveShape(b, &twin);
  EXPECT_EQ(lit.GetAtomicQueues().GetCount(), 2);
  EXPECT_EQ(shared->GetMaterials().IndexOf(&twin), -1);
  EXPECT_EQ(a->AsShapeRenderQueue()->GetRegistrations(), 2);
  container.RemoveShape(again, &material);
  EXPECT_EQ(a->AsShapeRenderQueue()->GetRegistrations(), 1);
  // The count falls from 1 to 0 and the batch leaves the list, so a is not used after this call.
  container.RemoveShape(a, &material);
  ASSERT_EQ(lit.GetAtomicQueues().GetCount(), 1);  // the last registration took it away
  EXPECT_EQ(lit.GetAtomicQueues()[0]->GetMaterials()[0], &other);

  // A plain queue is never registered: removing from it changes nothing.
  TestShape plain("plain", &material);
  PShapeRenderQueueBase* p = container.GetQueue(&plain, 0);
  container.RemoveShape(p, &material);
  EXPECT_EQ(lit.GetAtomicQueues().GetCount(), 1);
  // A shape that is no mesh is not batched; it gets the plain queue that belongs to its key and
  // lighting kind.
  EXPECT_EQ(p, &container.GetDefaultQueue().Find(-1)->Lit().GetPlainQueue());
}

TEST_F(RenderQueueTest, TheDefaultQueueDrawsFromTheHighestKeyDown) {
  TestMesh high("high", &material);
  high.SetRenderPriority(200);
  TestMesh unset("unset", &material);
  TestMesh low("low", &material);
  low.SetRenderPriority(5);
  TestShape plain("plain", &material);
  // The same key as low, so this pair shows the order within one key.
  plain.SetRenderPriority(5);
  // Pushed out of key order, so the drawing order below must come from the keys 200, 128 and 5.
  for (PShape* shape : std::vector<PShape*>{&low, &unset, &plain, &high}) {
    Enter(*shape);
  }
  container.RenderDefault(&camera);
  // Per key: the batches, then the shapes drawn on their own.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"high*", "unset*", "low*", "plain"}));
  EXPECT_EQ(g_RwCore.srcBlend, PMaterial::kBlendSrcAlpha);
  EXPECT_EQ(g_RwCore.dstBlend, PMaterial::kBlendInvSrcAlpha);

  // The lists were emptied; the registrations stay, so the queue still has shapes but a
  // frame without pushes draws nothing.
  g_draws.clear();
  EXPECT_TRUE(container.GetDefaultQueue().HasShapes());
  container.RenderDefault(&camera);
  EXPECT_TRUE(g_draws.empty());
}

TEST_F(RenderQueueTest, LightingKindsDrawWithTheirOwnLightSetUp) {
  TestMesh lit("lit", &material);
  TestMesh unlit("unlit", &material);
  unlit.SetLighted(0);
  TestMesh glow("glow", &material);
  glow.SetIsSelfEmissive(1);
  Enter(lit);
  Enter(unlit);
  Enter(glow);
  container.RenderDefault(&camera);
  // All three share key 128 and were pushed as lit, unlit, glow, so this order comes from the
  // lighting kind.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"glow*", "unlit*", "lit*"}));
  // The set-ups follow one another: "disable" for glow, "rw off" to "rw on" for unlit, then
  // "enable" for lit. A shape drawn alone, as below, gets one more "enable" at the end.
  EXPECT_EQ(camera.calls, (std::vector<std::string>{"disable", "rw off", "ambient 0", "ambient 1",
                                                    "rw on", "enable"}));

  // One shape drawn outside the queues: its kind's set-up, and the world's lights on after it.
  const std::vector<std::string> alone[] = {{"enable", "enable"},
                                            {"rw off", "ambient 0", "ambient 1", "rw on", "enable"},
                                            {"disable", "enable"}};
  // In the same order as the rows of alone, as one index picks from both.
  TestMesh* meshes[] = {&lit, &unlit, &glow};
  for (int i = 0; i < 3; ++i) {
    camera.calls.clear();
    g_draws.clear();
    RenderShapeWithItsLighting(camera, *meshes[i], nullptr);
    EXPECT_EQ(g_draws.size(), 1u) << meshes[i]->GetName();
    EXPECT_EQ(camera.calls, alone[i]) << meshes[i]->GetName();
  }

  // Without a world the pass draws nothing, even though a shape was pushed for it.
  camera.world = false;
  g_draws.clear();
  Enter(lit);
  container.RenderDefault(&camera);
  EXPECT_TRUE(g_draws.empty());
}

TEST_F(RenderQueueTest, DecalsDrawFromTheLowestKeyUpEachWithItsOffset) {
  const struct {
    const char* name;
    int key;
  } decals[] = {{"three", 3}, {"zero", 0}, {"one", 1}, {"eight", 8}};
  // Held by pointer because the queues keep the address of each mesh until the pass; a growing
  // vector of plain meshes would move them.
  std::vector<std::unique_ptr<TestMesh>> meshes;
  for (const auto& d : decals) {
    meshes.push_back(std::make_unique<TestMesh>(d.name, &material));
    meshes.back()->SetIsDecalMesh(1);
    meshes.back()->SetAlphaPriority(d.key);
    Enter(*meshes.back());
  }
  container.RenderDecals(&camera);
  // Stops on a wrong count, since the loop below reads g_draws[0] to g_draws[3].
  ASSERT_EQ(g_draws.size(), 4u);
  // The factor is -priority / 8: priority 3 gives -0.375 and 8 gives -1. Key 0 is raised to
  // priority 1, so it shares -0.125 with key 1 but is still drawn before it.
  const struct {
    const char* what;
    int priority;
    float factor;
  } expected[] = {
      {"zero*", 1, -0.125f}, {"one*", 1, -0.125f}, {"three*", 3, -0.375f}, {"eight*", 8, -1.0f}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_draws[i].what, expected[i].what);
    EXPECT_EQ(g_draws[i].decalPriority, expected[i].priority) << expected[i].what;
    EXPECT_FLOAT_EQ(g_draws[i].offsetFactor, expected[i].factor) << expected[i].what;
  }
  // The pass clears its decal state and offset, so whatever is drawn next is not shifted.
  EXPECT_EQ(g_RenderPass.currentDecalPriority, 0);
  EXPECT_FALSE(g_GL.glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(RenderQueueTest, MobileTargetsOffsetDecalsByTheirDistanceFromTen) {
  GetSettings()->SetPlatformTarget(4);
  // The first three rows start from (10 - priority) / 8: key 2 gives 1, and key 0 counts as
  // priority 1 and gives 1.125. Near mode turns the factor of key 2 to 0 but leaves its units. Key
  // 9 comes out as -9 / 8, as under the rule of the test above.
  const struct {
    int key;
    int nearMode;
    float factor, units;
    int priority;
  } cases[] = {{2, 0, 1.0f, 1.0f, 2},
               {2, 1, 0.0f, 1.0f, 2},
               {0, 0, 1.125f, 1.125f, 1},
               {9, 1, -1.125f, -1.125f, 9}};
  for (const auto& c : cases) {
    g_DecalNearMode = c.nearMode;
    float factor = 0, units = 0;
    int priority = 0;
    PDecalPriorityRenderQueue::OffsetForKey(c.key, &factor, &units, &priority);
    EXPECT_FLOAT_EQ(factor, c.factor) << c.key << " " << c.nearMode;
    EXPECT_FLOAT_EQ(units, c.units) << c.key << " " << c.nearMode;
    EXPECT_EQ(priority, c.priority);
  }
  // This fixture's TearDown does not reset these two globals. The loop uses EXPECT and not ASSERT,
  // so a failed case still gets here.
  g_DecalNearMode = 0;
  GetSettings()->SetPlatformTarget(-1);
}

TEST_F(RenderQueueTest, AShadowPassDrawsNeitherDecalsNorParticles) {
  TestMesh solid("solid", &material);
  TestMesh decal("decal", &material);
  decal.SetIsDecalMesh(1);
  decal.SetAlphaPriority(1);
  TestMesh glass("glass", &material);
  glass.SetAlphaPriority(2);
  TestMesh emitter("emitter", &material);
  emitter.emitter = true;
  TestMesh custom("custom", &material);
  custom.custom = 1;
  // Switched on explicitly, so that the missing decal in the second round is due to the shadow
  // pass.
  g_DeviceState.decals = 1;
  for (int pass = 0; pass < 2; ++pass) {
    g_DeviceState.shadowPass = pass;
    g_draws.clear();
    for (PShape* shape : std::vector<PShape*>{&solid, &decal, &glass, &emitter, &custom}) {
      Enter(*shape);
    }
    container.RenderScene(&camera);
    if (pass == 0) {
      // Opaque shapes come first, then the decals, then alpha meshes, and particles last. The
      // emitter has no star because particles are drawn one by one.
      EXPECT_EQ(Drawn(), (std::vector<std::string>{"solid*", "decal*", "glass*", "emitter"}));
    } else {
      EXPECT_EQ(Drawn(), (std::vector<std::string>{"solid*", "glass*"}));
    }
    // The custom queue is filled and emptied, never drawn.
    EXPECT_EQ(container.GetCustomQueue().GetShapes().GetCount(), 0);
    // Checked in both rounds: a particle list that is skipped must still be emptied, or its shapes
    // would pile up and appear in a later pass.
    EXPECT_EQ(container.GetParticlesQueue().GetShapes().GetCount(), 0);
  }
}

TEST_F(RenderQueueTest, TheDumpNamesTheParticlesAndTheKeys) {
  TestMesh emitter("sparks", &material);
  emitter.emitter = true;
  Enter(emitter);
  TestMesh solid("solid", &material);
  Enter(solid);
  PString text;
  container.Dump(text);
  EXPECT_STREQ(text.c_str(),
               "PRenderQueueContainer:Particles:\nShapes: Num:1\tshp: sparks parentGroup: \n"
               "Default:\nPriorityRenderQueue:\nLightRenderQueue: PriorityRenderQueue:\n");
  // Nothing was rendered here, so the lists still point to the two local meshes; they are emptied
  // while the meshes exist.
  container.Clear();
}

TEST_F(RenderQueueTest, ADecalProjectorRegistersAtKeyOneAndDrawsNothing) {
  PDecalProjector projector;
  projector.GetMaterialArray()->Add(&material);
  // Takes a null object; the decal flag, key 1 and the shadow setting checked below hold without
  // one.
  projector.InitForObject(nullptr);
  EXPECT_EQ(projector.GetAlphaPriority(), 1);
  EXPECT_EQ(projector.GetIsDecalMesh(), 1);
  EXPECT_EQ(projector.GetCastsShadows(), 0);
  EXPECT_EQ(projector.AsDecalProjector(), &projector);
  PShapeRenderQueueBase* queue = container.GetQueue(&projector, 0);
  EXPECT_NE(container.GetDecalQueue().Find(1), nullptr);
  projector.SubmitToFirstRenderQueue();
  projector.SubmitToRenderQueues();
  container.RenderDecals(&camera);
  EXPECT_TRUE(g_draws.empty());
  EXPECT_EQ(projector.OnEvent(20, PDecalProjector::kVisibilityChangedEvent, nullptr, nullptr), 1);
  // Takes back the registration made by GetQueue while the projector and the material are still
  // alive.
  container.RemoveShape(queue, &material);
  EXPECT_EQ(GetNodeFactory()->GetAttributeCount(&projector), 0);
}

}  // namespace
