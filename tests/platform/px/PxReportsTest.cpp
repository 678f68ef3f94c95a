/*
 * Steps scenes and checks the contact and trigger reports that reach the event callback. The
 * filter shader decides for each pair whether it collides and which events it asks for; the scene
 * then hands those events to the recorder, which copies them for the tests to count. Reports pile
 * up over steps, so tests that look at one step clear the list first. The floors are boxes with
 * their top at 0.5, so a box of side 1 rests with its centre at 1.0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/px/PxTestWorld.h"

using pxtest::Physics;
using pxtest::Step;

namespace {

// Keeps every report of the steps, as the scene hands them in.
class Recorder : public PxSimulationEventCallback {
 public:
  struct Contact {
    PxRigidActor* actor0;
    PxRigidActor* actor1;
    PxShape* shape0;
    PxShape* shape1;
    PxU16 events;
    std::vector<PxContactPairPoint> points;
  };
  void onContact(const PxContactPairHeader& header, const PxContactPair* pairs,
                 PxU32 count) override {
    for (PxU32 i = 0; i < count; ++i) {
      Contact c{header.actors[0],   header.actors[1], pairs[i].shapes[0],
                pairs[i].shapes[1], pairs[i].events,  {}};
      // The list is sized by the announced count for extractContacts() to fill, then cut to the
      // number it really wrote. This happens inside the callback, while the pair's data is at
      // hand.
      c.points.resize(pairs[i].contactCount);
      c.points.resize(pairs[i].extractContacts(c.points.data(), PxU32(c.points.size())));
      contacts.push_back(c);
    }
  }
  // The contact reports of the event that name the actor or the shape.
  int Count(const void* actorOrShape, PxU16 event) const {
    int n = 0;
    for (const Contact& c : contacts) {
      // Actors and shapes are compared by address alone, so one function serves both and the
      // pointer is never followed.
      const bool names = c.actor0 == actorOrShape || c.actor1 == actorOrShape ||
                         c.shape0 == actorOrShape || c.shape1 == actorOrShape;
      // The condition takes in the whole && expression: a report counts once if it names the
      // object and has the event's bit, whatever other bits it carries.
      n += names && (c.events & event) ? 1 : 0;
    }
    return n;
  }
  void onTrigger(PxTriggerPair* pairs, PxU32 count) override {
    triggers.insert(triggers.end(), pairs, pairs + count);
  }
  std::vector<Contact> contacts;
  std::vector<PxTriggerPair> triggers;
};

// Every pair collides and asks for the touch events and points; a trigger pair is reported
// by found and lost.
PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData,
                              PxFilterObjectAttributes a1, PxFilterData, PxPairFlags& flags,
                              const void*, PxU32) {
  // A trigger pair gets no eRESOLVE_CONTACTS, so nothing pushes the body back, and it asks for no
  // points.
  if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1)) {
    flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    return PxFilterFlag::eDEFAULT;
  }
  flags = PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eNOTIFY_TOUCH_FOUND |
          PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
  return PxFilterFlag::eDEFAULT;
}

// Found and lost always; persists too while the scene's filter data is a 1.
PxFilterFlags PersistingShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes,
                               PxFilterData, PxPairFlags& flags, const void* data, PxU32 size) {
  flags = PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eNOTIFY_TOUCH_FOUND |
          PxPairFlag::eNOTIFY_TOUCH_LOST;
  // The size is checked before the data is read as an int; null data, another size or another
  // value leaves the persist reports off.
  if (data != nullptr && size == sizeof(int) && *static_cast<const int*>(data) == 1) {
    flags |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
  }
  return PxFilterFlag::eDEFAULT;
}

class PxReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene is described here by hand because the shader and the callback are set in its
    // description.
    PxSceneDesc desc(Physics().getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.cpuDispatcher = &pxtest::Dispatcher();
    desc.filterShader = ReportingShader;
    desc.simulationEventCallback = &recorder;
    scene = Physics().createScene(desc);
    // The last value is the restitution; at 0 a landing box does not bounce, which could lose the
    // touch and find it again.
    material = Physics().createMaterial(0.5f, 0.5f, 0.0f);
  }
  void TearDown() override {
    pxtest::ReleaseScene(scene);
    material->release();
  }
  Recorder recorder;
  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
};

// Many touches, then every third lifted, then the rest: each pair reports found once and lost
// once, whatever the order the touches leave the scene's table in.
TEST_F(PxReportsTest, ManyTouchesEachReportFoundAndLostOnce) {
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(50, 0.5f, 50), *material);
  scene->addActor(*floor);
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < 150; ++i) {
    // A grid of 30 columns and 5 rows, 3 apart: box 31 stands at x -42, z -42 and the last at x
    // 42, z -33. All fit on the floor of 100 by 100 and none touches another. They start at rest
    // height, so they touch at once.
    const PxVec3 at(-45.0f + 3.0f * float(i % 30), 1.0f, -45.0f + 3.0f * float(i / 30));
    boxes.push_back(pxtest::AddBox(*scene, *material, PxTransform(at)));
  }
  for (int i = 0; i < 30; ++i) {
    Step(*scene);
  }
  auto lift = [&](int phase) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // Phase 0 takes the boxes with i % 3 == 0, 50 of them; phase 1 takes the other 100.
      if ((i % 3 == 0) == (phase == 0)) {
        // Without gravity and speed a lifted box stays in the air; otherwise it would fall back
        // and report a second found.
        boxes[i]->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        boxes[i]->setGlobalPose(PxTransform(boxes[i]->getGlobalPose().p + PxVec3(0, 5, 0)));
        boxes[i]->setLinearVelocity(PxVec3(0, 0, 0));
      }
    }
    for (int i = 0; i < 5; ++i) {
      Step(*scene);
    }
  };
  lift(0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.Count(boxes[i], PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    // Only the lifted third has lost its touch. A mix-up of table entries would show as a lost
    // report on a box that still stands, or none on a lifted one.
    EXPECT_EQ(recorder.Count(boxes[i], PxPairFlag::eNOTIFY_TOUCH_LOST), i % 3 == 0 ? 1 : 0);
  }
  lift(1);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    // The counts cover the whole run, so a 1 here also proves that the second lift brought no new
    // found report.
    EXPECT_EQ(recorder.Count(boxes[i], PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_EQ(recorder.Count(boxes[i], PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
  }
  for (PxRigidDynamic* box : boxes) {
    box->release();
  }
  floor->release();
}

TEST_F(PxReportsTest, LandingBoxReportsTouchFoundOnceWithPointsImpulsesAndNormal) {
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(5, 0.5f, 5), *material);
  scene->addActor(*floor);
  // The underside starts at 1.1, which leaves a fall of 0.6 to the floor, so the touch begins in
  // the middle of the run.
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 1.6f, 0)));
  for (int i = 0; i < 90; ++i) {
    Step(*scene);
  }
  ASSERT_EQ(recorder.contacts.size(), 1u) << "one touch found, no persist reports asked for";
  const Recorder::Contact& c = recorder.contacts[0];
  EXPECT_EQ(c.events, PxPairFlag::eNOTIFY_TOUCH_FOUND);
  ASSERT_FALSE(c.points.empty());
  // The normal points from the second actor towards the first.
  PxVec3 up = c.actor0 == box ? PxVec3(0, 1, 0) : PxVec3(0, -1, 0);
  float impulse = 0.0f;
  for (const PxContactPairPoint& p : c.points) {
    // The order of the actors in a pair is not fixed, so the expected direction is turned to suit
    // before the comparison.
    EXPECT_NEAR(p.normal.dot(up), 1.0f, 1e-3f);
    EXPECT_NEAR(p.position.y, 0.5f, 0.05f);
    impulse += p.impulse.magnitude();
  }
  EXPECT_GT(impulse, 0.0f) << "the landing step pushed back";
}

TEST_F(PxReportsTest, LiftedBoxReportsTouchLostWithoutPointsAndReleasedActorsAreForgotten) {
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(5, 0.5f, 5), *material);
  scene->addActor(*floor);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 1.0f, 0)));
  PxRigidDynamic* other = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(3, 1.0f, 0)));
  for (int i = 0; i < 10; ++i) {
    Step(*scene);
  }
  // Two boxes standing 3 apart give one found report each; they are cleared so that the next step
  // is seen alone.
  ASSERT_EQ(recorder.contacts.size(), 2u);
  recorder.contacts.clear();
  box->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
  // Released while touching: no report ever names it.
  other->release();
  Step(*scene);
  // The lifted box gives the one report; the released box would have made it two.
  ASSERT_EQ(recorder.contacts.size(), 1u);
  EXPECT_EQ(recorder.contacts[0].events, PxPairFlag::eNOTIFY_TOUCH_LOST);
  EXPECT_TRUE(recorder.contacts[0].points.empty());
  EXPECT_TRUE(recorder.contacts[0].actor0 == box || recorder.contacts[0].actor1 == box);
}

TEST_F(PxReportsTest, BoxFallingThroughATriggerReportsEnteredThenLeft) {
  PxRigidStatic* gate = Physics().createRigidStatic(PxTransform(PxVec3(0, 5, 0)));
  PxShape* zone = gate->createShape(PxBoxGeometry(2, 0.5f, 2), *material);
  // A PhysX shape cannot be a simulation shape and a trigger at once, so the first flag is cleared
  // before the second is set.
  zone->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
  zone->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
  scene->addActor(*gate);
  // The box has half size 0.25 and falls from 7 through the zone between 4.5 and 5.5. Its end
  // below 3 shows that it has left the zone on the far side.
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 7, 0)), 0.25f);
  PxShape* boxShape;
  box->getShapes(&boxShape, 1);
  for (int i = 0; i < 90; ++i) {
    Step(*scene);
  }
  EXPECT_LT(box->getGlobalPose().p.y, 3.0f) << "the trigger does not hold the box";
  ASSERT_EQ(recorder.triggers.size(), 2u);
  EXPECT_EQ(recorder.triggers[0].status, PxU32(PxPairFlag::eNOTIFY_TOUCH_FOUND));
  EXPECT_EQ(recorder.triggers[1].status, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
  for (const PxTriggerPair& t : recorder.triggers) {
    EXPECT_EQ(t.triggerShape, zone);
    EXPECT_EQ(t.otherShape, boxShape);
  }
  // Trigger pairs arrive through onTrigger() alone, never as contacts as well.
  EXPECT_TRUE(recorder.contacts.empty());
}

// A touch that persists is filtered again after the scene's filter data changed, and touches
// by its shapes' contact offsets as they stand.
TEST_F(PxReportsTest, PersistingTouchFollowsNewFilterDataAndContactOffsets) {
  // SetUp() made a scene with the other shader; it is replaced here, and TearDown() releases the
  // new one through the same member.
  pxtest::ReleaseScene(scene);
  PxSceneDesc desc(Physics().getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.cpuDispatcher = &pxtest::Dispatcher();
  desc.filterShader = PersistingShader;
  const int persist = 1;
  desc.filterShaderData = &persist;
  desc.filterShaderDataSize = sizeof(persist);
  desc.simulationEventCallback = &recorder;
  scene = Physics().createScene(desc);
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(5, 0.5f, 5), *material);
  scene->addActor(*floor);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 1.0f, 0)));
  PxShape* boxShape;
  box->getShapes(&boxShape, 1);
  for (int i = 0; i < 10; ++i) {
    Step(*scene);
  }
  // A sleeping box would send no persist reports, so the checks below need it awake.
  ASSERT_FALSE(box->isSleeping());
  // Clears the list, runs exactly one step and returns the events of that step in order, so each
  // call below stands for one step and a reordered call changes the meaning of the next.
  auto stepEvents = [&] {
    recorder.contacts.clear();
    Step(*scene);
    std::vector<PxU16> events;
    for (const Recorder::Contact& c : recorder.contacts) {
      events.push_back(c.events);
    }
    return events;
  };
  using Events = std::vector<PxU16>;
  EXPECT_EQ(stepEvents(), Events{PxPairFlag::eNOTIFY_TOUCH_PERSISTS});
  const int quiet = 0;
  scene->setFilterShaderData(&quiet, sizeof(quiet));
  // The touch goes on, but the shader now sees a 0 and no longer asks for persists. An empty list,
  // rather than a lost report, shows that only the filtering changed.
  EXPECT_EQ(stepEvents(), Events{});
  scene->setFilterShaderData(&persist, sizeof(persist));
  EXPECT_EQ(stepEvents(), Events{PxPairFlag::eNOTIFY_TOUCH_PERSISTS});
  // Points within the old offsets no longer reach: the touch is lost, then found again.
  boxShape->setContactOffset(-1.0f);
  EXPECT_EQ(stepEvents(), Events{PxPairFlag::eNOTIFY_TOUCH_LOST});
  // Lost is reported for the step in which the touch ends, and the steps after it are silent.
  EXPECT_EQ(stepEvents(), Events{});
  boxShape->setContactOffset(0.02f);
  // The box had only two steps without support and is still at the floor, so the restored offset
  // finds the touch again.
  EXPECT_EQ(stepEvents(), Events{PxPairFlag::eNOTIFY_TOUCH_FOUND});
  EXPECT_EQ(stepEvents(), Events{PxPairFlag::eNOTIFY_TOUCH_PERSISTS});
}

// Each shape of an actor of two touches on its own: found once each, lost once each.
TEST_F(PxReportsTest, ActorOfTwoShapesReportsEachShapesTouch) {
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(5, 0.5f, 5), *material);
  scene->addActor(*floor);
  // One body with two cubes of side 1 centred 1 to each side, leaving a gap of 1 between them. It
  // starts 0.2 above its rest height, so both land together.
  PxRigidDynamic* pair = Physics().createRigidDynamic(PxTransform(PxVec3(0, 1.2f, 0)));
  PxShape* left = pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material,
                                    PxTransform(PxVec3(-1.0f, 0, 0)));
  PxShape* right = pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material,
                                     PxTransform(PxVec3(1.0f, 0, 0)));
  // The mass is worked out from the shapes, so this has to follow both createShape() calls.
  PxRigidBodyExt::updateMassAndInertia(*pair, 20.0f);
  scene->addActor(*pair);
  for (int i = 0; i < 60; ++i) {
    Step(*scene);
  }
  // Counting by shape keeps the two touches apart; counting by actor would add them up to 2.
  EXPECT_EQ(recorder.Count(left, PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
  EXPECT_EQ(recorder.Count(right, PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
  EXPECT_EQ(recorder.Count(left, PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
  EXPECT_EQ(recorder.Count(right, PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
  pair->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
  // One move lifts both shapes off the floor, and a single step has to report the loss for each.
  Step(*scene);
  EXPECT_EQ(recorder.Count(left, PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
  EXPECT_EQ(recorder.Count(right, PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
}

}  // namespace
