/*
 * Checks particle emitters and the master that moves them: pool size, which emitters go to worker
 * threads, the attribute table and records, shared emit data, and the vertices drawn for beams.
 * Tests that need running emitters build a small scene in which each emitter sits on its own
 * object and joins one master. Worker state, settings and device state are global, so tests put
 * back the settings they change and the scene resets the workers when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleEmitterModule.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "registry/RegisterTypes.h"
#include "engine/script/PScriptRow.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwIm.h"
#include "scene/nodes/NodeRecord.h"
#include "scene/nodes/PObject.h"

namespace {

// A master and emitters on objects of their own, outside any character (each follows its own
// visibility).
class ParticleScene {
 public:
  ParticleScene() {
    RegisterAllTypes();
    g_DeviceState.particles = 3;
    master.reset(CreatePParticleMaster("testParticles"));
    master->Init();
  }
  // Workers are reset first, while the emitters they may have been given still exist. The master
  // is a member and goes after this body, so it outlives the emitters that joined it.
  ~ParticleScene() {
    PParticleWorkers::Reset();
    for (PObject* object : objects) {
      delete object;  // its emitter goes with it
    }
  }
  // The scene owns the object and the object owns the emitter, so the returned pointer is good
  // until the scene ends. Type and count are set before InitForObject, and play comes last, once
  // the emitter has its master.
  PParticleEmitter* Add(int type, int count, bool play) {
    auto* object = new PObject;
    object->CreateFrame();
    PParticleEmitter* emitter = CreatePParticleEmitter("emitter");
    emitter->SetParticleType(type);
    object->SetShape(emitter);
    emitter->GetEmitData().ParticleCount = count;
    emitter->InitForObject(object);
    emitter->JoinMaster(master.get());
    emitter->SetPlay(play ? 1 : 0);
    objects.push_back(object);
    return emitter;
  }
  std::unique_ptr<PParticleMaster> master;
  std::vector<PObject*> objects;
};

TEST(ParticleMaster, PoolOf8192Or4096WithLowMemory) {
  RegisterAllTypes();
  PParticleMaster plain;
  plain.Init();
  EXPECT_EQ(plain.GetPool().GetCount(), 8192);
  EXPECT_EQ(plain.GetNodeState(), 1);
  // A second Init must leave the pool at 8192, not add to it.
  plain.Init();
  EXPECT_EQ(plain.GetPool().GetCount(), 8192);
  const int low = GetSettings()->GetLowMem();
  GetSettings()->SetLowMem(1);
  PParticleMaster small;
  small.Init();
  EXPECT_EQ(small.GetPool().GetCount(), 4096);
  GetSettings()->SetLowMem(low);
}

TEST(ParticleMaster, SchedulesEmittersAndKeepsTheMainThreadCases) {
  ParticleScene scene;
  PParticleEmitter* sprites = scene.Add(PParticleEmitterCore::kTypeSprite, 16, true);
  PParticleEmitter* idle = scene.Add(PParticleEmitterCore::kTypeSprite, 16, false);
  PParticleEmitter* objects = scene.Add(PParticleEmitterCore::kTypeObject, 4, true);
  PParticleEmitter* hidden = scene.Add(PParticleEmitterCore::kTypeSprite, 16, true);
  hidden->SetVisible(0);
  ASSERT_GT(sprites->GetParticleCountHeld(), 0);
  EXPECT_EQ(idle->GetParticleCountHeld(), 0);
  PParticleWorkers::SetMultiThreaded(true, 3);
  // Taking the count also clears it, so the 2 read below covers this FrameMove alone.
  PParticleWorkers::TakeUpdateCount();
  scene.master->FrameMove(0.02f);
  // Only the playing sprite emitter with particles went to a worker; the hidden one did not move.
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 1);
  EXPECT_EQ(PParticleWorkers::GetJobCount(0), 1);
  // The object emitter and the idle one (active since it was shown) ran on the main thread.
  EXPECT_EQ(PParticleWorkers::TakeUpdateCount(), 2u);
  EXPECT_GT(objects->GetTime(), 0.0f);
  EXPECT_EQ(hidden->GetTime(), 0.0f);
  // FrameMove only queued the sprite job. Its time may be read after Wait, when the worker is done
  // with the emitter.
  PParticleWorkers::Kick();
  PParticleWorkers::Wait();
  EXPECT_GT(sprites->GetTime(), 0.0f);
  // Frozen: nothing moves.
  GetSettings()->SetFreezeEngine(1);
  const float before = sprites->GetTime();
  scene.master->FrameMove(0.02f);
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 0);
  EXPECT_EQ(sprites->GetTime(), before);
  GetSettings()->SetFreezeEngine(0);

  scene.master->DumpParticles();
  // The four counts asked for add up to 52, but the total reported is the 16 of a single sprite
  // emitter.
  EXPECT_TRUE(scene.master->GetLastDump().Contains("using 16 particles in total"));
}

TEST(ParticleEmitter, AttributeTableAndRecord) {
  RegisterAllTypes();
  PNodeFactory* factory = GetNodeFactory();
  std::unique_ptr<PParticleEmitter> emitter(CreatePParticleEmitter("e"));
  EXPECT_EQ(factory->GetAttributeCount(emitter.get()), 43);
  EXPECT_STREQ(factory->GetAttributeName(emitter.get(), 0), "ParticleCount");
  EXPECT_STREQ(factory->GetAttributeName(emitter.get(), 19), "ColorStart");
  EXPECT_STREQ(factory->GetAttributeName(emitter.get(), 42), "ScaleX");
  EXPECT_EQ(emitter->GetAttributeType("ColorStart"), ATTRTYPE_FLOAT4);
  EXPECT_EQ(emitter->GetAttributeType("Play"), ATTRTYPE_BOOL);
  EXPECT_EQ(emitter->GetAttributeType("ChildEmitterSets"), ATTRTYPE_NODE_LIST);
  // A getter on a new emitter reads its fresh emit data.
  EXPECT_FLOAT_EQ(*static_cast<float*>(emitter->GetAttribute("Gravity")), 6.0f);
  const int seven = 7;
  emitter->SetAttribute("ParticleType", &seven);  // refused: 0 to 4 only
  EXPECT_EQ(emitter->GetParticleType(), 1);
  const float size = 2.5f;
  emitter->SetAttribute("Size", &size);
  // Strings are passed as the character pointer itself, other types as a pointer to the value.
  emitter->SetAttribute("ChildEmitterSetNames", "sparks");
  emitter->SetAttribute("EmitterObject", "spout");
  const PVec4 colour{0.1f, 0.2f, 0.3f, 0.4f};
  emitter->SetAttribute("ColorEnd", &colour);
  const int count = 10000;
  emitter->SetAttribute("ParticleCount", &count);

  const std::vector<std::uint8_t> bytes = WriteRecord(*emitter);
  std::unique_ptr<PNode> read(ReadRecord(bytes));
  ASSERT_NE(read, nullptr);
  auto* copy = dynamic_cast<PParticleEmitter*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->GetEmitData().Size, 2.5f);
  // The 10000 set above comes back as 8192, the size of the full pool.
  EXPECT_EQ(copy->GetEmitData().ParticleCount, 8192);
  EXPECT_STREQ(copy->GetEmitterObjectName(), "spout");
  ASSERT_EQ(copy->GetChildEmitterSetNames().GetCount(), 1);
  EXPECT_FLOAT_EQ(copy->GetEmitData().ColorEnd[3], 0.4f);

  const PNodeClassInfo& info = PParticleEmitter::GetClassInfo();
  // An assert, because row 89 is read below and a shorter table would be overrun.
  ASSERT_EQ(info.scriptRowCount, 90);
  EXPECT_STREQ(info.scriptRows[0].name, "DataHasChanged");
  EXPECT_STREQ(info.scriptRows[89].name, "UpdateAllShared");
}

TEST(ParticleEmitter, SharedEmitDataOnCloneChangesTogether) {
  ParticleScene scene;
  PParticleEmitter* a = scene.Add(PParticleEmitterCore::kTypeSprite, 8, false);
  a->SetShareEmitDataOnClone(1);
  // Both clones are declared after the scene, so they are destroyed before it and before the
  // emitter they came from.
  std::unique_ptr<PNode> clone(a->Clone(nullptr, nullptr));
  auto* b = static_cast<PParticleEmitter*>(clone.get());
  b->GetEmitData().Size = 4.0f;
  EXPECT_FLOAT_EQ(a->GetEmitData().Size, 4.0f);
  a->SetShareEmitDataOnClone(0);
  std::unique_ptr<PNode> own(a->Clone(nullptr, nullptr));
  // With the flag off the clone has its own data: writing 1 here leaves the source at the 4
  // written through the first clone.
  static_cast<PParticleEmitter*>(own.get())->GetEmitData().Size = 1.0f;
  EXPECT_FLOAT_EQ(a->GetEmitData().Size, 4.0f);
}

TEST(ParticleEmitter, ATextureCountFromContentIsClampedWithALog) {
  RegisterAllTypes();
  // One past the limit tests the boundary; the largest int would overflow if anything were added
  // to it before the clamp.
  for (const int count : {PParticleEmitterCore::kMaxTextures + 1, 2147483647}) {
    std::unique_ptr<PParticleEmitter> emitter(CreatePParticleEmitter("e"));
    emitter->SetAttribute("TextureCount", &count);
    // Capture begins after SetAttribute and afresh for each count, so the message has to come from
    // this PostInitOnce.
    LogCapture log;
    emitter->PostInitOnce(nullptr);  // reads name0 .. nameN-1; none exists here
    EXPECT_EQ(emitter->GetTextureCount(), PParticleEmitterCore::kMaxTextures);
    EXPECT_TRUE(log.Contains("TextureCount")) << log.Text();
  }
}

// Adds nothing to the device fixture; it gives the drawing tests their own suite name.
class ParticleDrawTest : public RenderDeviceTest {};

TEST_F(ParticleDrawTest, BeamsDrawSixNMinusTwoVertices) {
  PrepareDevice();
  ASSERT_EQ(InitRenderDevice(), 1);
  MakeMissingDefaultTextures();
  ASSERT_TRUE(RwIm::Open());
  ParticleScene scene;
  // Added stopped, so that Explode and the frame view are in place before play starts.
  PParticleEmitter* beams = scene.Add(PParticleEmitterCore::kTypeStripe, 3, false);
  beams->GetEmitData().Explode = 1;
  beams->CaptureFrameView();
  beams->SetPlay(1);
  auto* stripe = dynamic_cast<PParticleEmitterModuleStripe*>(beams->GetModule());
  ASSERT_NE(stripe, nullptr);
  // No Update has run, yet all three particles are drawn: with Explode set, starting play is
  // enough to make them live. Three give 6 * 3 - 2 = 16 vertices.
  beams->Render(nullptr);
  EXPECT_EQ(stripe->GetBeamVertexCount(), 6 * 3 - 2);
  // One live particle: the single quad.
  beams->GetParticles()[1]->Kill();
  beams->GetParticles()[2]->Kill();
  beams->Render(nullptr);
  EXPECT_EQ(stripe->GetBeamVertexCount(), 4);
  // A grown particle count grows the ribbon's buffers.
  const int before = stripe->GetVertexCapacity();
  beams->SetParticleCount(100);
  // The new count is announced here and followed by an Update before the capacity is compared with
  // the one that served three particles.
  beams->DataHasChanged();
  beams->Update(0.01f);
  EXPECT_GT(stripe->GetVertexCapacity(), before);
  RwIm::Close();
}

}  // namespace
