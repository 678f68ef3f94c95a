// Joints in a level: actors found by the box search, the pair ordered by name, breaking on
// force only once the level has settled, release and rebuild across resets, health.
#include <gtest/gtest.h>

#include <vector>

#include "engine/PEventTypes.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "platform/px/PxJoint.h"
#include "scene/chars/PCharacter.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

// One character "sign" holding 1 m dynamic boxes and a joint with its joint object, a small
// box marker.
class PPxJointTest : public phystest::CharacterLevel {
 protected:
  // The marker object and the joint share one name, and the object is placed and initialised first
  // so that it is there when the joint starts. The marker's half size is also the reach of the
  // actor search. No PhysX joint exists on return: a test has to call RequestReset() for that.
  template <class J = PPxFixedJoint>
  J* Joint(PVec3 at, const char* name = "glue", float half = 0.1f) {
    auto* marker = PShape::CreateNamed("marker");
    marker->GetBox().Set({-half, -half, -half}, {half, half, half});
    marker->GetBox().UpdateSphere();
    auto* object = PObject::CreateNamed(name);
    object->SetShape(marker);
    Place(object, at);
    object->InitOnce(character);
    J* joint = J::CreateNamed(name);
    character->AddChild(joint);
    joint->InitOnce(character);
    joint->PostInitOnce(character);
    return joint;
  }
};

TEST_F(PPxJointTest, ResetFindsBothActorsOrderedByNameAndRebuildsWithoutBreakEvents) {
  PPxActor* b = Box("B", {0.0f, 5.0f, 0.0f});
  PPxActor* a = Box("A", {0.9f, 5.0f, 0.0f});
  // The marker covers x from 0.35 to 0.55. B ends at 0.5 and A begins at 0.4, so it touches both.
  // B was made first, which keeps the order by name apart from the order of creation.
  PPxFixedJoint* joint = Joint({0.45f, 5.0f, 0.0f});
  EXPECT_EQ(joint->GetPxJoint(), nullptr) << "built by the reset's joint notice";
  EXPECT_EQ(joint->GetJointObject()->GetVisible(), 0) << "the marker is hidden";
  log.Watch(joint);
  physics->RequestReset();
  ASSERT_NE(joint->GetPxJoint(), nullptr);
  EXPECT_EQ(joint->GetPxActor0(), a) << "found B, A: actor 0 is the smaller name";
  EXPECT_EQ(joint->GetPxActor1(), b);
  EXPECT_EQ(a->GetJointCount(), 1);
  EXPECT_EQ(b->GetInitialJointCount(), 1);
  PxRigidActor* px0 = nullptr;
  PxRigidActor* px1 = nullptr;
  joint->GetPxJoint()->getActors(px0, px1);
  EXPECT_EQ(px0, a->GetPxActor());
  float force = 0.0f;
  float torque = 0.0f;
  joint->GetPxJoint()->getBreakForce(force, torque);
  // The limit is practically the largest float at this stage, so the jolts of a level that is
  // still relaxing cannot break the joint.
  EXPECT_GT(force, 1.0e38f) << "unbreakable while the level relaxes";
  physics->RequestReset();
  EXPECT_NE(joint->GetPxJoint(), nullptr) << "rebuilt with the cached pair";
  // The count is still 1: the reset has to take the old joint off its actors before the new one is
  // added.
  EXPECT_EQ(a->GetJointCount(), 1);
  EXPECT_EQ(log.Count(ePhysicsEvent::eJointBroken), 0) << "a reset is no break";
  Settle();
  joint->GetPxJoint()->getBreakForce(force, torque);
  EXPECT_FLOAT_EQ(force, 200000.0f);
  EXPECT_FLOAT_EQ(torque, 10000.0f);
}

TEST_F(PPxJointTest, DisablingReleasesTheJointAndLowersTheActorsHealth) {
  PPxActor* b = Box("B", {0.0f, 5.0f, 0.0f});
  PPxActor* a = Box("A", {0.9f, 5.0f, 0.0f});
  PPxFixedJoint* joint = Joint({0.45f, 5.0f, 0.0f});
  physics->RequestReset();
  Settle();
  EXPECT_EQ(a->GetHealth(), 1.0f);
  joint->SetEnabled(0);
  EXPECT_EQ(joint->GetPxJoint(), nullptr);
  EXPECT_FALSE(joint->GetActive());
  EXPECT_EQ(a->GetJointCount(), 0);
  // Health is the share of the initial joints that are left, so losing the only one takes it from
  // 1 / 1 to 0 / 1.
  EXPECT_EQ(a->GetHealth(), 0.0f) << "no joint left of the one it started with";
  EXPECT_EQ(b->GetHealth(), 0.0f);
  // Enabling builds the joint again at once, without waiting for another reset.
  joint->SetEnabled(1);
  EXPECT_NE(joint->GetPxJoint(), nullptr);
  EXPECT_EQ(a->GetHealth(), 1.0f);
}

// A sign held to the world: a push it must carry above 200000 breaks it, once settled only.
TEST_F(PPxJointTest, BreaksAboveTheBreakForceOnlyOnceTheLevelSettled) {
  struct Case {
    bool settle;
    float push;
    bool breaks;
  };
  // The break force is 200000, so 150000 holds and 260000 breaks. The last case repeats the larger
  // push before the level has settled, when the limit is not in force yet.
  for (const Case c :
       {Case{true, 150000.0f, false}, Case{true, 260000.0f, true}, Case{false, 260000.0f, false}}) {
    PPxActor* sign = Box(c.settle ? "sign" : "early", {0.0f, 5.0f, 0.0f});
    PPxFixedJoint* joint = Joint({0.0f, 5.0f, 0.0f});
    // The log belongs to the fixture and would otherwise carry the break of one case into the
    // count of the next.
    log.heard.clear();
    log.Watch(joint);
    physics->RequestReset();
    ASSERT_NE(joint->GetPxJoint(), nullptr);
    EXPECT_EQ(joint->GetPxActor0(), sign);
    EXPECT_EQ(joint->GetPxActor1(), nullptr) << "the world on the other side";
    if (c.settle) {
      Settle();
    }
    sign->AddForce(PVec3{c.push, 0.0f, 0.0f}, 0);
    // The result is read only after the frame and the following PostSimulate(), so that a break in
    // that frame has been noticed and its event sent.
    Frames(1);
    physics->PostSimulate(1.0f / 60.0f);
    EXPECT_EQ(joint->GetPxJoint() == nullptr, c.breaks) << c.push;
    EXPECT_EQ(log.Count(ePhysicsEvent::eJointBroken), c.breaks ? 1 : 0) << c.push;
    EXPECT_EQ(sign->GetJointCount(), c.breaks ? 0 : 1);
    EXPECT_EQ(sign->GetHealth(), c.breaks ? 0.0f : 1.0f);
    // The joint has to let go of its actor and leave the character before it is deleted, or both
    // would be left with a pointer to it.
    joint->FinalCleanup();
    character->RemoveChild(joint);
    delete joint;
    EXPECT_EQ(sign->GetJointCount(), 0) << "a joint that goes lets go of its actor";
    // All signs stand at the same point, so this one is taken out of view before the next case's
    // joint searches there.
    sign->SetVisible(0);
  }
}

// Listens to two joints: the first break it hears lets go of the other joint.
class ReleaseOnBreak : public PDNode {
 public:
  // Both joints have to outlive this listener, because its destructor calls them again to take
  // itself off their lists.
  ReleaseOnBreak(PPxJoint* a, PPxJoint* b) : joints{a, b} {
    for (PPxJoint* joint : joints) {
      joint->RegisterEventGroupListener(ePhysicsEvent::kGroupId, this);
    }
  }
  ~ReleaseOnBreak() override {
    for (PPxJoint* joint : joints) {
      joint->DeregisterEventGroupListener(ePhysicsEvent::kGroupId, this);
    }
  }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // Only the first break is acted on. Later ones are ignored, so released keeps naming the joint
    // that had not yet had its turn.
    if (eventId == ePhysicsEvent::eJointBroken && released == nullptr) {
      released = sender == joints[0] ? joints[1] : joints[0];
      released->SetEnabled(0);
    }
    return 0;
  }
  PPxJoint* joints[2];
  PPxJoint* released = nullptr;
};

// Two signs that break in the same step, the first break's listener releasing the other joint
// before its own turn: the release waits for the end of the step's events.
TEST_F(PPxJointTest, AJointReleasedWhileTheBreaksGoOutIsReleasedAfterThem) {
  // The signs stand 5 m apart, far beyond the reach of a marker, so each joint finds only its own
  // sign and holds it to the world.
  PPxActor* left = Box("left", {0.0f, 5.0f, 0.0f});
  PPxActor* right = Box("right", {5.0f, 5.0f, 0.0f});
  PPxFixedJoint* a = Joint({0.0f, 5.0f, 0.0f}, "glueLeft");
  PPxFixedJoint* b = Joint({5.0f, 5.0f, 0.0f}, "glueRight");
  ReleaseOnBreak listener(a, b);
  physics->RequestReset();
  ASSERT_NE(a->GetPxJoint(), nullptr);
  ASSERT_NE(b->GetPxJoint(), nullptr);
  Settle();
  left->AddForce(PVec3{260000.0f, 0.0f, 0.0f}, 0);
  right->AddForce(PVec3{260000.0f, 0.0f, 0.0f}, 0);
  Frames(1);
  physics->PostSimulate(1.0f / 60.0f);
  EXPECT_NE(listener.released, nullptr) << "a break was heard";
  // The test does not depend on which joint breaks first: whichever the listener let go of, both
  // have to be gone and both counts back at 0.
  EXPECT_EQ(a->GetPxJoint(), nullptr);
  EXPECT_EQ(b->GetPxJoint(), nullptr);
  EXPECT_EQ(left->GetJointCount(), 0);
  EXPECT_EQ(right->GetJointCount(), 0);
}

TEST_F(PPxJointTest, DistanceJointAlwaysFastensBothEnds) {
  Box("A", {0.0f, 5.0f, 0.0f});
  auto* joint = Joint<PPxDistanceJoint>({0.0f, 5.0f, 0.0f});
  // The request for type 0 is overridden with 3, the setting in which both ends are fastened.
  joint->SetNailFasteningType(0);
  EXPECT_EQ(joint->m_nailFasteningType, 3);
  physics->RequestReset();
  ASSERT_NE(joint->GetPxJoint(), nullptr);
  EXPECT_EQ(joint->GetPxJoint()->getConcreteType(), PxJointType::eDISTANCE);
}

TEST_F(PPxJointTest, D6MotionsReachTheLiveJoint) {
  Box("A", {0.0f, 5.0f, 0.0f});
  auto* joint = Joint<PPxD6Joint>({0.0f, 5.0f, 0.0f});
  // This motion is set while there is no PhysX joint, so it has to be kept and applied when the
  // reset builds one. The one for kY further down goes to a joint that already exists.
  joint->SetMotion(PPxD6Joint::kTwist, 2);
  physics->RequestReset();
  auto* d6 = static_cast<PxD6Joint*>(joint->GetPxJoint());
  ASSERT_NE(d6, nullptr);
  EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eFREE);
  EXPECT_FALSE(d6->getConstraintFlags() & PxConstraintFlag::eVISUALIZATION);
  joint->SetMotion(PPxD6Joint::kY, 1);
  EXPECT_EQ(d6->getMotion(PxD6Axis::eY), PxD6Motion::eLIMITED);
  // Here 1 stands for limited and 2 for free. The value 9 is none of the known motions, and the
  // axis must stay locked instead of passing it on to PhysX.
  joint->SetMotion(PPxD6Joint::kX, 9);
  EXPECT_EQ(d6->getMotion(PxD6Axis::eX), PxD6Motion::eLOCKED) << "an unknown motion is kept off";
}

TEST_F(PPxJointTest, JointThatFindsNothingBuildsNothingAndAReleasedActorLetsGo) {
  // Nothing lies within reach of this marker. One actor is enough for a joint, with the world as
  // the other side, but with none there is nothing to hold.
  PPxFixedJoint* lonely = Joint({20.0f, 5.0f, 0.0f}, "nowhere");
  PPxActor* a = Box("A", {0.0f, 5.0f, 0.0f});
  PPxFixedJoint* joint = Joint({0.0f, 5.0f, 0.0f});
  physics->RequestReset();
  EXPECT_EQ(lonely->GetPxJoint(), nullptr);
  ASSERT_NE(joint->GetPxJoint(), nullptr);
  a->SetVisible(0);
  EXPECT_EQ(joint->GetPxJoint(), nullptr) << "an actor out of view detaches its joints";
  EXPECT_EQ(a->GetJointCount(), 0);
}

TEST_F(PPxJointTest, CleanUpStopsListeningToTheLevelPhysics) {
  Box("A", {0.0f, 5.0f, 0.0f});
  PPxFixedJoint* joint = Joint({0.0f, 5.0f, 0.0f});
  // The joint relies on these three notices from the level physics. Staying registered after
  // clean-up would have the level calling a joint that may already be deleted.
  const int ids[] = {ePhysicsEvent::ePhysicsResetJoints, ePhysicsEvent::eRelaxEnd,
                     ePhysicsEvent::ePrePhysicsReset};
  for (int id : ids) {
    EXPECT_TRUE(physics->HasEventIdListener(id, joint)) << id;
  }
  joint->FinalCleanup();
  for (int id : ids) {
    EXPECT_FALSE(physics->HasEventIdListener(id, joint)) << id;
  }
}

}  // namespace
