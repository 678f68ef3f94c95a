/*
 * Steps bodies held by fixed, distance and D6 joints and checks what the joints hold, let go and
 * report. The fixture registers a recorder with the scene, so a break shows in two places: the
 * joint's broken flag and the recorded callback. Joints hold their actors by frames local to each,
 * and a null actor stands for the world. The error list is shared between tests, so SetUp() clears
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/px/PxJoint.h"
#include "platform/px/PxTestWorld.h"

using pxtest::Physics;
using pxtest::Step;

namespace {

class BreakRecorder : public PxSimulationEventCallback {
 public:
  void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override {
    for (PxU32 i = 0; i < count; ++i) {
      // The entry is copied because the array belongs to the scene and the tests look at it after
      // the step.
      breaks.push_back(constraints[i]);
    }
  }
  std::vector<PxConstraintInfo> breaks;
};

class PxJointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = pxtest::MakeScene();
    scene->setSimulationEventCallback(&recorder);
    material = Physics().createMaterial(0.5f, 0.5f, 0.5f);
    pxtest::Errors().Clear();
  }
  void TearDown() override {
    // The scene goes here, before the fixture's members are destroyed, so it never holds a
    // dangling recorder.
    pxtest::ReleaseScene(scene);
    material->release();
  }
  // A 1 m box of mass 20 held at (0, 5, 0) by a fixed joint to the world at its centre.
  PxFixedJoint* HangBox(PxRigidDynamic*& box) {
    box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
    // The world side carries the box's own start pose as its frame, so the two frames coincide and
    // the joint starts without any error to correct.
    return PxFixedJointCreate(Physics(), box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
  }
  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  BreakRecorder recorder;
};

TEST_F(PxJointTest, FixedJointHoldsItsBodyAgainstGravityAndMeasuresTheLoad) {
  PxRigidDynamic* box = nullptr;
  PxFixedJoint* joint = HangBox(box);
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->getScene(), scene);
  for (int i = 0; i < 60; ++i) {
    Step(*scene);
  }
  EXPECT_NEAR(box->getGlobalPose().p.y, 5.0f, 0.01f);
  PxVec3 force;
  PxVec3 torque;
  joint->GetMeasuredForce(force, torque);
  // The load is 20 * 9.81 = 196.2, with a tolerance of about one percent.
  EXPECT_NEAR(force.magnitude(), 20.0f * 9.81f, 2.0f) << "the joint carries the weight";
  EXPECT_LT(torque.magnitude(), 1.0f) << "measured about the anchor at the centre";
  EXPECT_TRUE(recorder.breaks.empty());
  joint->release();
}

// A force on the body for one step: the joint breaks only when it must carry more than its
// break force; the break is reported once, with the owner's object, and the body flies.
TEST_F(PxJointTest, BreaksOnlyAboveItsBreakForceAndReportsOnce) {
  struct Case {
    float push;
    bool breaks;
  };
  // The two pushes lie on either side of the break force of 200000. They act at the centre of mass
  // and so bring no torque that could reach the other limit.
  for (const Case c : {Case{150000.0f, false}, Case{250000.0f, true}}) {
    recorder.breaks.clear();
    PxRigidDynamic* box = nullptr;
    PxFixedJoint* joint = HangBox(box);
    int owner = 0;
    joint->userData = &owner;
    joint->setBreakForce(200000.0f, 10000.0f);
    // One step without the push lets the joint take up the weight first, which must not break it.
    Step(*scene);
    box->addForce(PxVec3(c.push, 0, 0));
    Step(*scene);
    // The push lasted for the step before; this further step would show a second report of the
    // same break.
    Step(*scene);
    const bool broken = (joint->getConstraintFlags() & PxConstraintFlag::eBROKEN) != 0;
    EXPECT_EQ(broken, c.breaks) << c.push;
    ASSERT_EQ(recorder.breaks.size(), c.breaks ? 1u : 0u) << c.push;
    if (c.breaks) {
      EXPECT_EQ(recorder.breaks[0].constraint, joint);
      // The report hands back the joint's userData, by which an owner finds its own object.
      EXPECT_EQ(recorder.breaks[0].externalReference, &owner);
      EXPECT_EQ(recorder.breaks[0].type, PxU32(PxJointType::eFIXED));
      for (int i = 0; i < 30; ++i) {
        Step(*scene);
      }
      EXPECT_LT(box->getGlobalPose().p.y, 4.5f) << "no longer held: it falls";
    } else {
      EXPECT_NEAR(box->getGlobalPose().p.x, 0.0f, 0.05f);
    }
    // The joint goes before its body, and both go before the next case hangs a new box at the same
    // place.
    joint->release();
    box->release();
  }
}

TEST_F(PxJointTest, TorqueAboveTheBreakTorqueBreaks) {
  PxRigidDynamic* box = nullptr;
  PxFixedJoint* joint = HangBox(box);
  // The force limit is out of reach, so only the torque can cause the break: 5000 against 100.
  joint->setBreakForce(1.0e30f, 100.0f);
  Step(*scene);
  box->addTorque(PxVec3(0, 5000.0f, 0));
  Step(*scene);
  EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
  EXPECT_EQ(recorder.breaks.size(), 1u);
  joint->release();
}

TEST_F(PxJointTest, DistanceJointKeepsTheAnchorsTogetherAndLetsTheBodySwing) {
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(1, 5, 0)));
  PxDistanceJoint* joint =
      PxDistanceJointCreate(Physics(), nullptr, PxTransform(), box, PxTransform());
  ASSERT_NE(joint, nullptr);
  const PxVec3 at(0, 5, 0);
  // Both local frames were made at the actors' origins, 1 apart. This moves them to one world
  // point; for the box at x 1 that is -1 in its own space.
  PxSetJointGlobalFrame(*joint, &at, nullptr);
  EXPECT_EQ(joint->getMaxDistance(), 0.0f);
  EXPECT_NEAR(joint->getLocalPose(PxJointActorIndex::eACTOR1).p.x, -1.0f, 1e-5f);
  for (int i = 0; i < 120; ++i) {
    Step(*scene);
  }
  const PxVec3 p = box->getGlobalPose().p;
  // The joint fixes a point, not the box's centre, so the box's anchor is carried back into world
  // space and compared there.
  const PxVec3 anchor = box->getGlobalPose().transform(PxVec3(-1, 0, 0));
  EXPECT_NEAR((anchor - PxVec3(0, 5, 0)).magnitude(), 0.0f, 0.05f);
  EXPECT_LT(p.y, 4.9f) << "it swings down around the anchor";
  joint->release();
}

TEST_F(PxJointTest, D6FreeAxisSlidesWhileLockedAxesHold) {
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  PxD6Joint* joint =
      PxD6JointCreate(Physics(), nullptr, PxTransform(PxVec3(0, 5, 0)), box, PxTransform());
  ASSERT_NE(joint, nullptr);
  // A new D6 joint has every axis locked; freeing one is an explicit step.
  for (int axis = 0; axis < PxD6Axis::eCOUNT; ++axis) {
    EXPECT_EQ(joint->getMotion(PxD6Axis::Enum(axis)), PxD6Motion::eLOCKED);
  }
  joint->setMotion(PxD6Axis::eY, PxD6Motion::eFREE);
  // A value outside the known motions must report an error and leave the axis as it was.
  joint->setMotion(PxD6Axis::eZ, PxD6Motion::Enum(3));
  EXPECT_EQ(joint->getMotion(PxD6Axis::eZ), PxD6Motion::eLOCKED) << "refused";
  EXPECT_FALSE(pxtest::Errors().codes.empty());
  // The velocity points along the two locked axes, so without the joint the box would drift off in
  // x and z while it falls.
  box->setLinearVelocity(PxVec3(3, 0, 3));
  for (int i = 0; i < 30; ++i) {
    Step(*scene);
  }
  const PxVec3 p = box->getGlobalPose().p;
  EXPECT_LT(p.y, 4.0f) << "falls along the free Y axis";
  EXPECT_NEAR(p.x, 0.0f, 0.05f);
  EXPECT_NEAR(p.z, 0.0f, 0.05f);
  joint->release();
}

TEST_F(PxJointTest, CollisionBetweenTheJoinedActorsFollowsTheFlag) {
  // Two overlapping boxes held side by side: with collisions on, they push apart.
  auto spread = [&](bool collide) {
    // The boxes are 1 wide with centres 0.5 apart, so they overlap by half.
    PxRigidDynamic* a = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
    PxRigidDynamic* b = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0.5f, 5, 0)));
    // The frame at -0.5 in the second box falls on the first box's centre, so the joint starts
    // satisfied. With X free, only that axis lets them part.
    PxD6Joint* joint =
        PxD6JointCreate(Physics(), a, PxTransform(), b, PxTransform(PxVec3(-0.5f, 0, 0)));
    joint->setMotion(PxD6Axis::eX, PxD6Motion::eFREE);
    joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, collide);
    // An all-locked joint pins the first box to the world, so gravity is carried and the gap comes
    // from the second box sliding.
    PxD6Joint* hold =
        PxD6JointCreate(Physics(), nullptr, PxTransform(PxVec3(0, 5, 0)), a, PxTransform());
    for (int i = 0; i < 30; ++i) {
      Step(*scene);
    }
    const float gap = b->getGlobalPose().p.x - a->getGlobalPose().p.x;
    hold->release();
    joint->release();
    a->release();
    b->release();
    return gap;
  };
  // Without collision nothing pushes along X and the gap stays at 0.5; with it the boxes part
  // until it nears their width of 1.
  EXPECT_NEAR(spread(false), 0.5f, 0.05f);
  EXPECT_GT(spread(true), 0.9f);
}

TEST_F(PxJointTest, ReleasingAnActorBreaksItsJointsWithoutAReport) {
  PxRigidDynamic* box = nullptr;
  PxFixedJoint* joint = HangBox(box);
  // The box pointer is dead from here on; the joint lives on with a null actor and is still
  // released by the test.
  box->release();
  PxRigidActor* a0 = nullptr;
  PxRigidActor* a1 = nullptr;
  joint->getActors(a0, a1);
  EXPECT_EQ(a0, nullptr);
  EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
  // Breaks are reported by a step, so one must run before the empty list proves anything.
  Step(*scene);
  EXPECT_TRUE(recorder.breaks.empty());
  joint->release();
}

TEST_F(PxJointTest, JointMadeBeforeItsActorEntersTheSceneActsOnceItIs) {
  PxRigidDynamic* box = Physics().createRigidDynamic(PxTransform(PxVec3(0, 5, 0)));
  box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  // The box has a volume of 1, so density 20 gives it mass 20, like the boxes of the other tests.
  PxRigidBodyExt::updateMassAndInertia(*box, 20.0f);
  PxFixedJoint* joint =
      PxFixedJointCreate(Physics(), box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
  // The joint takes its scene from its actor and has none until the actor is added.
  EXPECT_EQ(joint->getScene(), nullptr);
  scene->addActor(*box);
  EXPECT_EQ(joint->getScene(), scene);
  for (int i = 0; i < 30; ++i) {
    Step(*scene);
  }
  EXPECT_NEAR(box->getGlobalPose().p.y, 5.0f, 0.01f);
  joint->release();
}

TEST_F(PxJointTest, BadJointsAreRefused) {
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  // A joint needs at least one real actor, and two different ones if both are given.
  EXPECT_EQ(PxFixedJointCreate(Physics(), nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
  EXPECT_EQ(PxFixedJointCreate(Physics(), box, PxTransform(), box, PxTransform()), nullptr);
  PxFixedJoint* joint = PxFixedJointCreate(Physics(), box, PxTransform(), nullptr, PxTransform());
  pxtest::Errors().Clear();
  joint->setBreakForce(-1.0f, 1.0f);
  joint->setConstraintFlag(PxConstraintFlag::eBROKEN, true);
  // One error for the negative force and one for setting the broken flag, which callers may not
  // set.
  EXPECT_EQ(pxtest::Errors().codes.size(), 2u);
  float force = 0.0f;
  float torque = 0.0f;
  joint->getBreakForce(force, torque);
  EXPECT_GT(force, 1.0e38f) << "unchanged: never breaks";
  EXPECT_FALSE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
  joint->release();
}

}  // namespace
