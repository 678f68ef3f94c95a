/*
 * Feeds hand-made trigger and contact reports to the level's callback handler and checks what it
 * buffers, whom it tells and in which order. Shape() gives each PhysX actor a box whose user data
 * leads back to a FakeActor, and the reports are built from those shapes and actors. A report goes
 * in through onTrigger() or onContact(), waits in a pending list, and reaches the watched nodes at
 * Dispatch(). No scene is stepped between these calls, so each expected count follows from the
 * arrays in the test.
 */
#include "physics/level/PPxCallbackHandler.h"

#include <gtest/gtest.h>

#include "PhysicsTestWorld.h"
#include "engine/PEventTypes.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxParams.h"

namespace {

using phystest::FakeActor;

// Actors outside any scene: the handler reads only their shapes, types and user data.
class PPxCallbackHandlerTest : public phystest::ListsFolder {
 protected:
  void SetUp() override {
    phystest::Prepare();
    WriteLists(phystest::DefaultMaterials(), "", phystest::DefaultDamage());
    physics = std::make_unique<PLevelPhysics>(false);
  }
  // Call this once per actor: each call appends the actor to the list that TearDown() releases, so
  // a second shape made this way would release it twice. Word 2 is 1 for a trigger that reacts to
  // statics.
  PxShape* Shape(PxRigidActor* actor, PNode* node, bool trigger, PxU32 word2 = 0) {
    actor->userData = node;
    // Created by the first call and kept for the rest of the program, so the PhysX instance behind
    // it has to last across all tests of the fixture.
    static PxMaterial* shared = PxGetPhysics()->createMaterial(0.5f, 0.5f, 0.5f);
    PxShape* shape = actor->createShape(PxBoxGeometry(1, 1, 1), *shared);
    shape->setSimulationFilterData(PxFilterData(5, 0, word2, 0));
    if (trigger) {
      // PhysX does not accept a shape that is both a simulation and a trigger shape, so the first
      // flag has to go before the second is set.
      shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
      shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    }
    actors.emplace_back(actor);
    return shape;
  }
  void TearDown() override {
    // The FakeActor nodes are locals of the test body and no longer exist here, so the user data
    // of these actors must not be followed any more.
    for (PxRigidActor* actor : actors) {
      actor->release();
    }
    physics.reset();
    ListsFolder::TearDown();
  }
  std::unique_ptr<PLevelPhysics> physics;
  std::vector<PxRigidActor*> actors;
};

TEST_F(PPxCallbackHandlerTest, TriggersReachTheTriggerFirstAndStaticsOnlyWhenItReacts) {
  PPxCallbackHandler& handler = physics->GetCallbackHandler();
  FakeActor zone, reacting, box, wall, otherZone;
  PxShape* zoneShape = Shape(PxGetPhysics()->createRigidStatic(PxTransform()), &zone, true);
  PxShape* reactingShape =
      Shape(PxGetPhysics()->createRigidStatic(PxTransform()), &reacting, true, 1);
  PxShape* boxShape = Shape(PxGetPhysics()->createRigidDynamic(PxTransform()), &box, false);
  PxShape* wallShape = Shape(PxGetPhysics()->createRigidStatic(PxTransform()), &wall, false);
  PxShape* otherZoneShape =
      Shape(PxGetPhysics()->createRigidDynamic(PxTransform()), &otherZone, true);
  PxTriggerPair pairs[] = {
      {zoneShape, boxShape, PxPairFlag::eNOTIFY_TOUCH_FOUND},
      {zoneShape, wallShape, PxPairFlag::eNOTIFY_TOUCH_FOUND},       // static, not reacting
      {reactingShape, wallShape, PxPairFlag::eNOTIFY_TOUCH_LOST},    // static, reacting
      {zoneShape, otherZoneShape, PxPairFlag::eNOTIFY_TOUCH_FOUND},  // trigger-trigger
      {zoneShape, boxShape, 2},                                      // kept, no event
  };
  // Of the five pairs three are buffered: zone with box, reacting with wall, and the last one with
  // status 2. The first two give two events each and the last gives none, which makes the four
  // events heard below.
  handler.onTrigger(pairs, 5);
  ASSERT_EQ(handler.GetPendingTriggers().size(), 3u);
  phystest::EventLog log;
  for (PDNode* node : {static_cast<PDNode*>(&zone), static_cast<PDNode*>(&reacting),
                       static_cast<PDNode*>(&box), static_cast<PDNode*>(&wall)}) {
    log.Watch(node);
  }
  handler.Dispatch();
  ASSERT_EQ(log.heard.size(), 4u);
  EXPECT_EQ(log.heard[0].id, ePhysicsEvent::ePhysicsTriggerEntered);
  EXPECT_EQ(log.heard[0].receiver, &zone);
  EXPECT_EQ(log.heard[1].receiver, &box);
  EXPECT_EQ(log.heard[2].id, ePhysicsEvent::ePhysicsTriggerLeft);
  EXPECT_EQ(log.heard[2].receiver, &reacting);
  EXPECT_EQ(log.heard[3].receiver, &wall);
  // The pointer is read after Dispatch() has returned, so the record has to stay intact although
  // it has left the pending list. Node A is the actor that entered and node B the trigger.
  auto* record = static_cast<PPxParams*>(log.heard[0].node);
  EXPECT_EQ(record->GetNodeA(), &box);
  EXPECT_EQ(record->GetNodeB(), &zone);
  EXPECT_TRUE(handler.GetPendingTriggers().empty());

  // An invisible trigger reports nothing.
  zone.SetVisible(0);
  // Only the first pair is sent, the one that gave an event above, so nothing but the visibility
  // can account for the empty list.
  handler.onTrigger(pairs, 1);
  EXPECT_TRUE(handler.GetPendingTriggers().empty());
}

TEST_F(PPxCallbackHandlerTest, ContactsGoToABeforeBAndAreDroppedWhileRelaxing) {
  PPxCallbackHandler& handler = physics->GetCallbackHandler();
  FakeActor a, b;
  PxRigidActor* actorA = PxGetPhysics()->createRigidDynamic(PxTransform());
  PxRigidActor* actorB = PxGetPhysics()->createRigidStatic(PxTransform());
  Shape(actorA, &a, false);
  Shape(actorB, &b, false);
  PxContactPairPoint point;
  point.impulse = PxVec3(0, 0.5f, 0);
  PxContactPair pair;
  pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
  pair.contactCount = 1;
  pair.contacts = &point;
  PxContactPairHeader header;
  header.actors[0] = actorA;
  header.actors[1] = actorB;

  physics->InitOnce(nullptr);  // relaxing from now
  ASSERT_TRUE(physics->IsRelaxing());
  handler.onContact(header, &pair, 1);
  EXPECT_TRUE(handler.GetPendingContacts().empty()) << "relaxing";
  // A single step of 0.31 s is enough to end the relaxing.
  physics->PostSimulate(0.31f);
  ASSERT_FALSE(physics->IsRelaxing());

  // One deleted actor is enough to drop the whole report, because the user data of a deleted actor
  // can no longer be read.
  header.flags = PxContactPairHeaderFlag::eDELETED_ACTOR_1;
  handler.onContact(header, &pair, 1);
  EXPECT_TRUE(handler.GetPendingContacts().empty()) << "a deleted actor";
  header.flags = 0;
  // The same pair is now accepted, which shows that the relaxing and the deleted flag were what
  // held it back before.
  handler.onContact(header, &pair, 1);
  pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
  handler.onContact(header, &pair, 1);
  ASSERT_EQ(handler.GetPendingContacts().size(), 2u);
  phystest::EventLog log;
  log.Watch(&a);
  log.Watch(&b);
  handler.Dispatch();
  ASSERT_EQ(log.heard.size(), 4u);
  EXPECT_EQ(log.heard[0].id, ePhysicsEvent::ePhysicsContactStarted);
  EXPECT_EQ(log.heard[0].receiver, &a);
  EXPECT_EQ(log.heard[1].receiver, &b);
  // The single point's impulse of 0.5 arrives as a force of 25, a factor of 50.
  EXPECT_FLOAT_EQ(static_cast<PPxParams*>(log.heard[0].node)->GetForce(), 25.0f);
  EXPECT_EQ(log.heard[2].id, ePhysicsEvent::ePhysicsContactEnded);
  EXPECT_EQ(log.heard[3].receiver, &b);
}

TEST_F(PPxCallbackHandlerTest, PoolsGrowToTheLargestStepAndAreReused) {
  PPxCallbackHandler& handler = physics->GetCallbackHandler();
  FakeActor a, b;
  PxRigidActor* actorA = PxGetPhysics()->createRigidDynamic(PxTransform());
  PxRigidActor* actorB = PxGetPhysics()->createRigidStatic(PxTransform());
  Shape(actorA, &a, false);
  Shape(actorB, &b, false);
  PxContactPair pair;
  pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
  PxContactPairHeader header;
  header.actors[0] = actorA;
  header.actors[1] = actorB;
  // Nothing is dispatched inside the loop, so no record becomes free again and 200 contacts need
  // 200 records. The later 150 fit into those, and the pool neither grows nor shrinks.
  for (int i = 0; i < 200; ++i) {
    handler.onContact(header, &pair, 1);
  }
  EXPECT_EQ(handler.GetContactPoolSize(), 200u);
  handler.Dispatch();
  for (int i = 0; i < 150; ++i) {
    handler.onContact(header, &pair, 1);
  }
  EXPECT_EQ(handler.GetContactPoolSize(), 200u);
  handler.ResetPhysics();
  EXPECT_TRUE(handler.GetPendingContacts().empty()) << "a reset drops what is buffered";
}

TEST_F(PPxCallbackHandlerTest, HitEffectsNeedForceSoundAndSurfacesOnBothActors) {
  PPxCallbackHandler& handler = physics->GetCallbackHandler();
  FakeActor a, b;
  PPxParams record;
  record.Clear();
  record.SetNodes(&a, &b);
  a.playSound = b.playSound = 1;
  a.surfaceType = 1;
  b.surfaceType = 2;
  // The limit is inclusive: 0.99 is refused and 1.0 passes. The cases after it keep the force at
  // 1.0 and take away one other condition at a time.
  record.SetForce(0.99f);
  EXPECT_FALSE(handler.PlayHitEffect(record));
  record.SetForce(1.0f);
  EXPECT_TRUE(handler.PlayHitEffect(record));
  b.surfaceType = 0;
  EXPECT_FALSE(handler.PlayHitEffect(record));
  b.surfaceType = 2;
  b.playSound = 0;
  EXPECT_FALSE(handler.PlayHitEffect(record));
  // A plain node has neither a surface nor a sound setting, so the handler must find out what kind
  // of node it holds before reading them.
  PDNode plain;
  record.SetNodes(&a, &plain);
  EXPECT_FALSE(handler.PlayHitEffect(record));
}

}  // namespace
