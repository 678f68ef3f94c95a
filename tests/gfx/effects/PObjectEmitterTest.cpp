/*
 * Checks how an emitter hands out the behaviours of a fixed pool: how fast, up to what limit, and
 * what starts or stops it. The fixture builds an emitter in a test layer and idles its pool; the
 * timing tests then step frames by hand and read each emission as one idle behaviour fewer. The
 * last test carries the settings through a written record and a clone.
 */
#include "gfx/effects/PObjectEmitter.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "scene/curves/CurveTestScene.h"
#include "scene/nodes/NodeRecord.h"

namespace {

class ObjectEmitterTest : public CurveSceneTest {
 protected:
  void SetUp() override {
    CurveSceneTest::SetUp();
    GetSettings()->ResetToDefaults();
  }
  // An emitter over a pool of count plain behaviours, all idle.
  PObjectEmitter* Make(int count, int limit, float rate) {
    // The name must match SetBehaviourName below, and the worker joins the layer before the
    // emitter is initialised from it.
    PBehaviour* worker = PBehaviour::CreateNamed("drop");
    layer.AddChild(worker);
    PObjectEmitter* emitter = PObjectEmitter::CreateNamed("emitter");
    emitter->SetBehaviourName("drop");
    emitter->SetCharCount(count);
    emitter->SetObjectLimit(limit);
    emitter->SetObjectsPerSecond(rate);
    layer.AddChild(emitter);
    emitter->PreInitOnce(&layer);
    emitter->InitOnce(&layer);
    for (int i = 0; i < emitter->GetBehaviours().GetCount(); ++i) {
      emitter->GetBehaviours().Get(i)->SetActive(false);
    }
    return emitter;
  }
  // One frame as the group gives it: only while the emitter plays.
  static void Frame(PObjectEmitter* emitter, float dt) {
    if (emitter->GetActive()) {
      emitter->FrameMove(dt);
    }
  }
  TestLayer layer;
};

TEST_F(ObjectEmitterTest, ALimitOfThreeOnAPoolOfFiveStopsAfterThree) {
  PObjectEmitter* emitter = Make(5, 3, 10.0f);
  EXPECT_EQ(emitter->GetPlay(), 0) << "created stopped";
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 5);
  emitter->SetPlay(1);
  // Ten per second is one every 0.1 s, so each 0.2 s frame has an emission due. Three frames take
  // one each, the limit clears Play, and the other seven change nothing: 5 - 3 = 2 stay idle.
  for (int frame = 0; frame < 10; ++frame) {
    Frame(emitter, 0.2f);
  }
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 2);
  EXPECT_EQ(emitter->GetEmittedCount(), 3);
  EXPECT_EQ(emitter->GetPlay(), 0);
  // A new run: the count starts again, the first interval is what remained.
  emitter->SetPlay(1);
  EXPECT_EQ(emitter->GetEmittedCount(), 0);
  // The last emission left 0.1 s on the timer: 0.05 s is too short, 0.05 + 0.06 = 0.11 s gets past
  // it.
  Frame(emitter, 0.05f);
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 2);
  Frame(emitter, 0.06f);
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 1);
  // At most one a frame, however long the frame.
  Frame(emitter, 5.0f);
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 0);
}

TEST_F(ObjectEmitterTest, ABusyPoolKeepsTheEmissionDueAndNoRateEmitsOnce) {
  PObjectEmitter* emitter = Make(2, 0, 100.0f);
  emitter->SetPlay(1);
  // Two frames use up the pool; the next two find nothing idle, so the timer stays below zero.
  for (int frame = 0; frame < 4; ++frame) {
    Frame(emitter, 0.1f);
  }
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 0);
  EXPECT_LT(emitter->GetEmitTimer(), 0.0f);
  EXPECT_EQ(emitter->GetPlay(), 1) << "no limit: runs until stopped";
  emitter->GetBehaviours().Get(1)->SetActive(false);
  // This 1 ms frame is far shorter than the 10 ms interval, so the freed behaviour starts only
  // because an emission is still owed.
  Frame(emitter, 0.001f);
  EXPECT_TRUE(emitter->GetBehaviours().Get(1)->GetActive());
  // DeactivateBehaviours stops the emitter and the pool.
  emitter->DeactivateBehaviours();
  EXPECT_EQ(emitter->GetPlay(), 0);
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 2);

  emitter->SetObjectsPerSecond(0.0f);
  emitter->SetPlay(1);
  // Five seconds pass at rate 0, yet just one of the two behaviours is taken.
  for (int frame = 0; frame < 5; ++frame) {
    Frame(emitter, 1.0f);
  }
  EXPECT_EQ(emitter->GetAvailableBehaviourCount(), 1);
}

TEST_F(ObjectEmitterTest, TriggerStartsOnChangeAndZeroDoesNotStop) {
  PObjectEmitter* emitter = Make(3, 0, 1.0f);
  emitter->SetTrigger(1);
  EXPECT_EQ(emitter->GetPlay(), 1);
  Frame(emitter, 0.1f);
  EXPECT_EQ(emitter->GetEmittedCount(), 1);
  emitter->SetTrigger(1);  // unchanged: no new activation, the count stays
  EXPECT_EQ(emitter->GetEmittedCount(), 1);
  emitter->SetTrigger(0);
  EXPECT_EQ(emitter->GetPlay(), 1);
  emitter->SetPlay(0);
  // The trigger went back to 0 above, so this 1 is a change again and starts a new run.
  emitter->SetTrigger(1);
  EXPECT_EQ(emitter->GetPlay(), 1);
  EXPECT_EQ(emitter->GetEmittedCount(), 0);
}

TEST_F(ObjectEmitterTest, AttributeTableRecordAndClone) {
  PNodeFactory* factory = GetNodeFactory();
  PObjectEmitter* emitter = Make(2, 4, 2.5f);
  EXPECT_EQ(factory->GetAttributeCount(emitter), 10);
  // Order matters here: if Play came before Trigger, a record with Trigger 1 and Play 0 would come
  // back playing.
  const char* names[] = {"ScriptClassName",
                         "CharCount",
                         "BehaviourName",
                         "TransformObjectName",
                         "SharedCharacterName",
                         "FixedBehaviourPlacements",
                         "Trigger",
                         "Play",
                         "ObjectsPerSecond",
                         "ObjectLimit"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(factory->GetAttributeName(emitter, i), names[i]);
  }
  EXPECT_STREQ(factory->GetAttributeName(emitter, 10), "");

  // Trigger 1 and Play 0: the trigger starts the emitter, then Play stops it.
  emitter->SetTrigger(1);
  emitter->SetPlay(0);
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(*emitter)));
  auto* copy = dynamic_cast<PObjectEmitter*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTrigger(), 1);
  EXPECT_EQ(copy->GetPlay(), 0);
  EXPECT_EQ(copy->GetObjectLimit(), 4);
  EXPECT_FLOAT_EQ(copy->GetObjectsPerSecond(), 2.5f);

  emitter->SetPlay(1);
  std::unique_ptr<PNode> cloned(emitter->Clone(nullptr));
  auto* clone = dynamic_cast<PObjectEmitter*>(cloned.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetPlay(), 1);
  // The source still has Trigger 1; a clone takes over Play and the limit, but not the trigger,
  // count or timer.
  EXPECT_EQ(clone->GetTrigger(), 0);
  EXPECT_EQ(clone->GetObjectLimit(), 4);
  EXPECT_EQ(clone->GetEmittedCount(), 0);
  EXPECT_EQ(clone->GetEmitTimer(), 0.0f);
  // The clone's pool clones go with the layer.
}

}  // namespace
