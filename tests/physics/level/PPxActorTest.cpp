/*
 * Checks how actor and shape nodes turn their attributes into PhysX actors, shapes, filter words
 * and masses, and how they then answer to visibility, damage, resets, scene queries and debug
 * drawing. The fixture installs level contents and a main group view as globals. Level puts a
 * level with its physics into that view, and MakeActor builds a character with one actor and one
 * shape, letting a callback set attributes before the actor is initialised. Tests that build
 * actors call Level first, since the actors need its scene. The attribute and stream tests need no
 * level and work through the node factory and memory streams.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/PAttributeTypes.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/game/IMainGroupView.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxFluid.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "render/stream/PStream.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

using Contents = phystest::LevelPhysicsContents;
using View = phystest::LevelView;

// A level with its physics as the main group's, and characters holding actors.
class PPxActorTest : public phystest::ListsFolder {
 protected:
  void SetUp() override {
    phystest::Prepare();
    WriteLists(phystest::DefaultMaterials(), phystest::DefaultHits(), phystest::DefaultDamage());
    // Both calls hand out pointers to members of the fixture, so TearDown has to set them back to
    // null before the fixture goes.
    InstallLevelContents(&contents);
    InstallMainGroupView(&view);
  }
  void TearDown() override {
    // The characters go before the level, while the scene their actors live in still exists. The
    // view and the contents stay installed until the level is gone too.
    for (PCharacter* character : characters) {
      character->FinalCleanup();
      delete character;
    }
    // Stays null in tests that never call Level.
    if (view.level != nullptr) {
      view.level->FinalCleanup();
      delete view.level;
    }
    InstallMainGroupView(nullptr);
    InstallLevelContents(nullptr);
    ListsFolder::TearDown();
  }
  // Call this at most once in a test: TearDown deletes only the level the view holds last. The
  // name matters, because a level called "main" builds no physics.
  PLevelPhysics& Level(const char* name = "actorTest") {
    view.level = PLevel::Create(name);
    return *GetMainGroupLevelPhysics();
  }
  // An actor of a fresh character with its own shape of that kind and box; set runs before
  // the actor is initialised.
  template <class Set>
  PPxActor* MakeActor(int kind, PVec3 min, PVec3 max, Set set) {
    // Each actor gets a character of its own, which TearDown cleans up and deletes. A test does
    // not delete the actor it gets back.
    auto* character = new PCharacter;
    character->SetName("crate");
    characters.push_back(character);
    PPxActor* actor = PPxActor::CreateNamed("body");
    PPxShape* shape = PPxShape::CreateNamed("bodyShape");
    shape->SetKind(kind);
    shape->GetBox().Set(min, max);
    actor->SetShape(shape);
    // Shape and parent are in place before the callback runs, so a callback can reach the shape
    // through GetOwnShape, as the mass test does.
    character->AddChild(actor);
    set(*actor);
    actor->InitOnce(character);
    actor->PostInitOnce(character);
    return actor;
  }
  PPxActor* MakeActor(int kind, PVec3 min, PVec3 max) {
    return MakeActor(kind, min, max, [](PPxActor&) {});
  }
  // Gives null both when the node has no PhysX actor and when that actor has no shapes, as
  // getShapes then leaves the pointer untouched.
  PxShape* FirstShape(PPxActor& actor) {
    PxShape* shape = nullptr;
    if (actor.GetPxActor() != nullptr) {
      actor.GetPxActor()->getShapes(&shape, 1, 0);
    }
    return shape;
  }

  Contents contents;
  View view;
  std::vector<PCharacter*> characters;
};

TEST_F(PPxActorTest, ShapesFromTheMeshBoxTakeTheirSizesAndPoses) {
  Level();
  PPxActor* capsule = MakeActor(PPxShape::kCapsule, {-0.5f, 0, -0.5f}, {0.5f, 4, 0.5f},
                                [](PPxActor& a) { a.SetStatic(0); });
  ASSERT_NE(GetMainGroupLevelPhysics(), nullptr);
  ASSERT_NE(GetMainGroupLevelPhysics()->GetScene(), nullptr);
  ASSERT_NE(capsule->GetPxActor(), nullptr);
  ASSERT_NE(capsule->GetMaterial(), nullptr);
  ASSERT_EQ(capsule->GetShapes().size(), 1u);
  PxCapsuleGeometry c;
  ASSERT_TRUE(FirstShape(*capsule)->getCapsuleGeometry(c));
  // The mesh box is 1 wide and 4 high. Half the width gives the radius 0.5, and half the height
  // less the radius gives 2 - 0.5 = 1.5, since PhysX counts the half height without the round
  // caps.
  EXPECT_FLOAT_EQ(c.radius, 0.5f);
  EXPECT_FLOAT_EQ(c.halfHeight, 1.5f);
  // A PhysX capsule lies along X, so a quarter turn about Z stands it up. The z part of that
  // quaternion is the sine of half the angle, sin(45°).
  const PxQuat turn = FirstShape(*capsule)->getLocalPose().q;
  EXPECT_NEAR(turn.z, std::sin(3.14159265f / 4), 1e-6f) << "its axis stands along Y";

  PPxActor* sphere = MakeActor(PPxShape::kSphere, {-1, -1, -1}, {1, 1, 1});
  PxSphereGeometry s;
  ASSERT_TRUE(FirstShape(*sphere)->getSphereGeometry(s));
  // The box's half size is 1, yet the radius comes out a millionth smaller. EXPECT_FLOAT_EQ tells
  // the two apart, as it allows only four units in the last place.
  EXPECT_FLOAT_EQ(s.radius, 0.999999f);
  EXPECT_FLOAT_EQ(sphere->GetSphereRadius(), 0.999999f);

  PPxActor* box = MakeActor(PPxShape::kBox, {2, 0, 2}, {4, 1, 3});
  PxBoxGeometry b;
  ASSERT_TRUE(FirstShape(*box)->getBoxGeometry(b));
  // The mesh box measures 2 x 1 x 1, so the half extents are 1, 0.5 and 0.5. Its centre at x = 3
  // is not carried into the local pose.
  EXPECT_FLOAT_EQ(b.halfExtents.x, 1.0f);
  EXPECT_FLOAT_EQ(b.halfExtents.y, 0.5f);
  EXPECT_FLOAT_EQ(b.halfExtents.z, 0.5f);
  EXPECT_EQ(FirstShape(*box)->getLocalPose().p.x, 0.0f) << "centred on the object's origin";

  // The PhysX actor is still made for a kind that builds no shape, but it has none and is not put
  // into the scene.
  PPxActor* none = MakeActor(4, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(none->GetPxActor()->getNbShapes(), 0u) << "kind 4 builds nothing";
  EXPECT_EQ(none->GetPxActor()->getScene(), nullptr) << "an actor without shapes stays out";
}

TEST_F(PPxActorTest, DefaultGroupsFollowTriggerAndStatic) {
  Level();
  struct Case {
    bool trigger;
    int isStatic;
    // The trigger flag wins over static: the first row has both set and gets 5. A static actor
    // gets 4 and a dynamic one 0.
    int group;
  } cases[] = {{true, 1, 5}, {false, 1, 4}, {false, 0, 0}};
  for (const Case& c : cases) {
    PPxActor* actor = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [&](PPxActor& a) {
      a.m_triggerShape = c.trigger ? 1 : 0;
      a.SetStatic(c.isStatic);
    });
    EXPECT_EQ(actor->GetGroup(), c.group) << "trigger " << c.trigger << " static " << c.isStatic;
    // The two filter words differ: simulation takes the group's number, queries take its bit.
    // Group 4 is stored as 4 in the first and as 1 << 4 = 16 in the second, so a query can ask for
    // several groups with one mask.
    EXPECT_EQ(FirstShape(*actor)->getSimulationFilterData().word0, PxU32(c.group));
    EXPECT_EQ(FirstShape(*actor)->getQueryFilterData().word0, 1u << c.group);
  }
}

TEST_F(PPxActorTest, APropertySetMidStepAppliesAfterTheStep) {
  PLevelPhysics& physics = Level();
  PPxActor* actor =
      MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) { a.SetStatic(0); });
  ASSERT_NE(actor->GetDynamicActor(), nullptr);
  // A frame of a whole step makes one substep due, so the step is running when the attribute is
  // set.
  physics.FrameMove(1.0f / 60.0f);
  ASSERT_TRUE(physics.IsStepInFlight());
  const float value = 0.9f;
  // PhysX state must not be written while the workers step. The node therefore queues the change,
  // and the body keeps its old damping of 0.5.
  GetNodeFactory()->SetAttribute(actor, "LinearDamping", &value);
  EXPECT_TRUE(actor->IsQueued());
  EXPECT_FLOAT_EQ(actor->GetDynamicActor()->getLinearDamping(), 0.5f) << "untouched mid-step";
  // FinishStep alone does not apply the change. The flush has to come after it, through the
  // character that holds the actor.
  physics.FinishStep();
  characters.front()->FlushQueuedActorUpdates();
  EXPECT_FALSE(actor->IsQueued());
  EXPECT_FLOAT_EQ(actor->GetDynamicActor()->getLinearDamping(), 0.9f);
}

TEST_F(PPxActorTest, AnInvisibleJointlessBodyEndsKinematicAndAsleepHighAbove) {
  Level();
  PPxActor* actor =
      MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) { a.SetStatic(0); });
  actor->SetVisible(0);
  PxRigidDynamic* body = actor->GetDynamicActor();
  // Being kinematic keeps gravity from pulling the hidden body back down, and sleeping keeps it
  // out of the simulation's work.
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_TRUE(body->isSleeping());
  const PxTransform pose = body->getGlobalPose();
  // The height is exact, while x and z need only lie within 100 of the origin.
  EXPECT_FLOAT_EQ(pose.p.y, 1000.0f);
  EXPECT_LE(std::fabs(pose.p.x), 100.0f);
  EXPECT_LE(std::fabs(pose.p.z), 100.0f);
}

TEST_F(PPxActorTest, MassTotalZeroGivesDensityTwentyAndAPositiveOneIsExact) {
  Level();
  PPxActor* dense =
      MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) { a.SetStatic(0); });
  // The shape has no mass of its own, so the sum is 0. A total of 0 means that the mass comes from
  // density: a unit box of volume 1 at density 20 weighs 20.
  EXPECT_EQ(dense->GetMassTotal(), 0.0f) << "the summed shape masses replace -1";
  EXPECT_NEAR(dense->GetDynamicActor()->getMass(), 20.0f, 0.5f);
  PPxActor* heavy = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) {
    a.SetStatic(0);
    // The shape's mass makes the total positive, so it is used as it is and the density plays no
    // part.
    a.GetOwnShape()->SetMass(7.0f);
  });
  EXPECT_FLOAT_EQ(heavy->GetDynamicActor()->getMass(), 7.0f);
  EXPECT_FLOAT_EQ(heavy->GetInitialMass(), 7.0f);
}

// The debug pass marks only awake, non-kinematic, non-trigger dynamic bodies outside a
// vehicle, and runs after a step only while the debug switch is on.
TEST_F(PPxActorTest, TheDebugPassMarksAwakeFreeBodiesOnly) {
  PLevelPhysics& physics = Level();
  struct Case {
    const char* what;
    void (*set)(PPxActor&);
    int marked;
  };
  const Case cases[] = {
      {"awake body", [](PPxActor&) {}, 1},
      {"kinematic", [](PPxActor& a) { a.m_kinematic = 1; }, 0},
      {"trigger", [](PPxActor& a) { a.m_triggerShape = 1; }, 0},
      {"static", [](PPxActor& a) { a.SetStatic(1); }, 0},
      {"vehicle body", [](PPxActor& a) { a.SetVehicle(&a); }, 0},
  };
  for (const Case& c : cases) {
    // SetStatic(0) comes before the row's own setting, so that the static row can turn it back.
    PPxActor* actor = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [&](PPxActor& a) {
      a.SetStatic(0);
      c.set(a);
    });
    ASSERT_NE(actor->GetPxActor(), nullptr) << c.what;
    // The static row has no dynamic body and skips this. The others are woken, so that sleep
    // cannot be the reason for a 0.
    if (PxRigidDynamic* body = actor->GetDynamicActor()) {
      body->wakeUp();
    }
    EXPECT_EQ(actor->DrawDebug(), c.marked) << c.what;
    // The vehicle row points the actor at itself; the link is cut before the characters are
    // cleaned up.
    actor->SetVehicle(nullptr);
  }
  PPxActor* sleeper =
      MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) { a.SetStatic(0); });
  // Set up like the first row, which was marked, and differing only in being asleep.
  sleeper->GetDynamicActor()->putToSleep();
  EXPECT_EQ(sleeper->DrawDebug(), 0) << "asleep";
  EXPECT_FALSE(GetPhysicsDebugSwitch());
  // With the switch on, PostSimulate goes through the debug pass as it would after a real step.
  // The switch is global, so it is turned off again for the tests that follow.
  SetPhysicsDebugSwitch(true);
  EXPECT_EQ(physics.DrawDebug(), 0) << "the pass walks the level's characters, none here";
  physics.PostSimulate(1.0f / 60.0f);
  SetPhysicsDebugSwitch(false);
}

// A kinematic actor adds its shapes' boxes in world space to the moving bounds; a dynamic
// one and a trigger add nothing.
TEST_F(PPxActorTest, MovingBoundsTakeTheKinematicActorsShapes) {
  Level();
  struct Case {
    int kinematic;
    int trigger;
    bool adds;
  };
  for (const Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    PPxActor* actor = MakeActor(PPxShape::kBox, {2, 0, 2}, {4, 1, 3}, [&](PPxActor& a) {
      a.SetStatic(0);
      a.CreateFrame();
      a.m_kinematic = c.kinematic;
      a.m_triggerShape = c.trigger;
      // The frame is made and moved before initialisation, so the actor starts at x = 10.
      a.SetPosition(PVec3{10, 0, 0});
    });
    // Starts out empty, so a box that is still empty shows the actor added nothing.
    PBoundingBox box;
    actor->CollectBounds(&box);
    SCOPED_TRACE(testing::Message() << "kinematic " << c.kinematic << " trigger " << c.trigger);
    if (!c.adds) {
      EXPECT_TRUE(box.IsEmpty());
      continue;
    }
    ASSERT_FALSE(box.IsEmpty());
    // The mesh box reaches from x = 2 to 4 and is moved by 10, which gives 12 to 14. The bounds
    // thus keep the mesh box's offset, unlike the PhysX box, which is centred on the actor's
    // origin.
    EXPECT_NEAR(box.GetMin().x, 12.0f, 1e-4f);
    EXPECT_NEAR(box.GetMax().x, 14.0f, 1e-4f);
    EXPECT_NEAR(box.GetMax().z, 3.0f, 1e-4f);
  }
}

// The shapes a scene query of the level's scene hits lead to their shape and actor nodes; a
// shape the level physics did not make leads to none.
TEST_F(PPxActorTest, SceneQueryHitsLeadToTheirShapeAndActorNodes) {
  PxScene* scene = Level().GetScene();
  ASSERT_NE(scene, nullptr);
  auto at = [](float x) {
    // x is captured by value, because the inner lambda is used after the outer call has returned.
    return [x](PPxActor& a) {
      a.CreateFrame();
      a.SetPosition(PVec3{x, 0, 0});
    };
  };
  // Along X, near covers 2 to 4, far 6 to 8 and the foreign box 10.5 to 11.5, so the boxes do not
  // touch and a sweep from the origin meets them in that order.
  PPxActor* near = MakeActor(PPxShape::kBox, {-1, 0, -1}, {1, 1, 1}, at(3));
  PPxActor* far = MakeActor(PPxShape::kBox, {-1, 0, -1}, {1, 1, 1}, at(7));
  // Made straight through PhysX, so no node stands behind its shape. It carries the query bit of
  // group 4 to pass the same filter as the other two.
  PxRigidStatic* foreign = PxGetPhysics()->createRigidStatic(PxTransform(PxVec3(11, 0, 0)));
  PxMaterial* material = PxGetPhysics()->createMaterial(0.5f, 0.5f, 0.0f);
  foreign->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)
      ->setQueryFilterData(PxFilterData(1u << 4, 0, 0, 0));
  scene->addActor(*foreign);

  PxSweepHit hits[8];
  bool blocking = false;
  const PxSceneQueryFilterData statics(PxFilterData(1u << near->GetGroup(), 0, 0, 0),
                                       PxSceneQueryFilterFlag::eSTATIC);
  ASSERT_EQ(
      scene->sweepMultiple(PxSphereGeometry(0.2f), PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0),
                           20.0f, PxSceneQueryFlag::eDISTANCE, hits, 8, blocking, statics),
      3);
  // The lookup must give null for the third hit and not take a foreign shape for one of its own.
  PPxActor* expected[] = {near, far, nullptr};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PPxActor::FromPxShape(hits[i].shape), expected[i]) << "hit " << i;
    PPxShape* shape = PPxShape::FromPxShape(hits[i].shape);
    // The index is tested first because the third entry is null and must not be followed.
    EXPECT_EQ(shape, i < 2 ? expected[i]->GetShapes().front() : nullptr) << "hit " << i;
    if (shape != nullptr) {
      EXPECT_EQ(shape->GetActor(), expected[i]);
    }
  }
  PxShape* touching[4] = {};
  // The box covers x = 6.5 to 7.5, inside far and clear of the other two.
  EXPECT_EQ(scene->overlapMultiple(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(7, 0, 0)),
                                   touching, 4, statics),
            1);
  EXPECT_EQ(PPxActor::FromPxShape(touching[0]), far);
  EXPECT_EQ(PPxActor::FromPxShape(nullptr), nullptr);
  EXPECT_EQ(PPxShape::FromPxShape(nullptr), nullptr);
  // No node owns this actor or its material, so the test releases both while the scene still
  // exists.
  foreign->release();
  material->release();
}

// An actor read from a model off its model's origin starts, and resets, where its frame puts
// it; one whose initial pose was given keeps that.
TEST_F(PPxActorTest, AnActorOffItsModelsOriginStaysWhereItsFrameIs) {
  Level();
  PPxActor* actor =
      MakeActor(PPxShape::kBox, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, [](PPxActor& a) {
        a.SetStatic(0);
        a.CreateFrame();
        a.SetPosition(PVec3{3, 2, 1});
      });
  EXPECT_NEAR(actor->GetDynamicActor()->getGlobalPose().p.x, 3.0f, 1e-4f);
  // With no initial pose given, the actor takes its frame's position as the one to go back to.
  EXPECT_NEAR(actor->m_initialPosition.y, 2.0f, 1e-4f);
  // The body is moved away from its start, so that the checks below can only pass if the reset
  // moves it back.
  actor->GetDynamicActor()->setGlobalPose(PxTransform(PxVec3(0, 9, 0)));
  actor->ResetPhysics();
  EXPECT_NEAR(actor->GetDynamicActor()->getGlobalPose().p.x, 3.0f, 1e-4f) << "reset to it";
  EXPECT_NEAR(actor->GetDynamicActor()->getGlobalPose().p.y, 2.0f, 1e-4f);
  PPxActor* given =
      MakeActor(PPxShape::kBox, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, [](PPxActor& a) {
        a.SetStatic(0);
        a.CreateFrame();
        a.SetPosition(PVec3{3, 2, 1});
        // A given initial position wins over the frame: the body starts at y = 5, not at the
        // frame's 2.
        a.m_initialPosition = PVec3{0, 5, 0};
      });
  EXPECT_NEAR(given->GetDynamicActor()->getGlobalPose().p.y, 5.0f, 1e-4f);
}

TEST_F(PPxActorTest, TheLevelMainBuildsNothing) {
  Level("main");
  PPxActor* actor = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(actor->GetPxActor(), nullptr);
  // The same box in an ordinary level would leave group 0 for a default group, so initialisation
  // stopped before that step.
  EXPECT_EQ(actor->GetGroup(), 0) << "attributes stay as they were";
}

TEST_F(PPxActorTest, DamageFloorsTheThresholdWithOneDestroyedEventAndHealthNeverDividesByZero) {
  PLevelPhysics& physics = Level();
  PPxActor* plain = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1});
  // Health is the threshold's share of its initial value. With both at 0 that would be 0 / 0, so
  // this case counts as full health.
  EXPECT_EQ(plain->GetHealth(), 1.0f) << "no initial threshold: full health, not NaN";
  PPxActor* other = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1});
  PPxActor* actor = MakeActor(PPxShape::kBox, {0, 0, 0}, {1, 1, 1}, [](PPxActor& a) {
    const float threshold = 100.0f;
    GetNodeFactory()->SetAttribute(&a, "TouchForceThreshold", &threshold);
    // One contact may take at most 60 off the threshold, however strong it is.
    a.m_maxTouchForcePerContact = 60.0f;
  });
  ASSERT_FALSE(physics.IsRelaxing());
  EXPECT_FLOAT_EQ(actor->GetInitialTouchForceThreshold(), 100.0f);
  phystest::EventLog log;
  log.Watch(actor);
  PPxParams record;
  record.SetNodes(actor, other);
  record.SetForce(80.0f);
  // Sends the contact event to the actor directly, so the test picks the force and no simulation
  // is needed.
  auto hit = [&] {
    actor->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, other,
                        &record);
  };
  hit();
  // The force of 80 is cut to 60, and 100 - 60 leaves 40, a health of 40 / 100 = 0.4.
  EXPECT_FLOAT_EQ(actor->GetTouchForceThreshold(), 40.0f) << "capped at 60 per contact";
  EXPECT_FLOAT_EQ(actor->GetHealth(), 0.4f);
  hit();
  hit();
  // The second hit would take 40 to -20, so the threshold stops at its floor of 0.000001. The
  // third finds it there and leaves it.
  EXPECT_FLOAT_EQ(actor->GetTouchForceThreshold(), 0.000001f);
  // Two hits end on the floor, but only the one that first reaches it sends the event.
  EXPECT_EQ(log.Count(ePhysicsEvent::eStartTouchForceThreshold), 1);
  // Exactly 0: the tiny floor does not show up as a remainder of health.
  EXPECT_EQ(actor->GetHealth(), 0.0f);
  actor->ResetPhysics();
  EXPECT_FLOAT_EQ(actor->GetHealth(), 1.0f) << "a reset restores full health";
}

TEST_F(PPxActorTest, AttributeTableAndBlockFollowTheClassLayout) {
  phystest::Prepare();
  PNodeFactory* factory = GetNodeFactory();
  std::unique_ptr<PNode> actor(factory->CreateNodeByTypeName("PPxActor"));
  ASSERT_NE(actor, nullptr);
  EXPECT_TRUE(actor->IsOfType(IPxObject::s_typeId));
  EXPECT_TRUE(actor->IsOfType(PObject::s_typeId));
  EXPECT_FALSE(actor->IsOfType(PPxShape::s_typeId));
  // The name a node reports differs from the one the factory creates it by, which has one more P.
  EXPECT_STREQ(actor->GetTypeName(), "PxActor");
  EXPECT_EQ(factory->GetAttributeCount(actor.get()), 27);
  // The count and the index pin the table's order, so adding or moving an attribute shows up here.
  EXPECT_STREQ(factory->GetAttributeName(actor.get(), 23), "SleepDamping");
  // The lookup by name ignores case.
  EXPECT_EQ(factory->GetAttributeType(actor.get(), "sleepdamping"), 1000);
  EXPECT_EQ(factory->GetAttributeType(actor.get(), "InitialTouchForceThreshold"), ATTRTYPE_FLOAT);
  const float any = 3.0f;
  factory->SetAttribute(actor.get(), "SleepDamping", &any);
  // The factory accepts the value but the node does not keep it, so the attribute still reads 0.
  EXPECT_EQ(*static_cast<const float*>(factory->GetAttribute(actor.get(), "SleepDamping")), 0.0f);
  PStream stream;
  stream.OpenWriteMemory();
  const int typeId = actor->GetUpperType();
  // The type id limits the size to the block of the actor's own class, without those of its bases.
  EXPECT_EQ(factory->GetAttributesSize(actor.get(), &stream, typeId), 116)
      << "the own block with an empty damage type";

  std::unique_ptr<PNode> shape(factory->CreateNodeByTypeName("PPxShape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(shape->IsOfType(IPxShape::s_typeId));
  EXPECT_EQ(factory->GetAttributeCount(shape.get()), 6);
  const float density = 9.0f;
  factory->SetAttribute(shape.get(), "Density", &density);
  // Density is in the table like the rest, but setting it has no effect.
  EXPECT_EQ(static_cast<PPxShape*>(shape.get())->GetDensity(), 0.0f) << "density is not set";
}

TEST_F(PPxActorTest, ACookedBlockCutShortFailsTheShapeRead) {
  phystest::Prepare();
  PPxShape source;
  source.SetKind(PPxShape::kConvex);
  PStream out;
  out.OpenWriteMemory();
  ASSERT_NE(source.WriteToStream(&out), 0);
  // These values follow the shape's own data. The length promises 1000 bytes while a single int,
  // four bytes, is left, so the read has to run out.
  out.WriteInt(1);
  out.WriteInt(1000);  // far more than follows
  out.WriteInt(7);
  // The bytes are copied before the stream is closed, so the read does not lean on a buffer that
  // Close may free.
  std::vector<std::uint8_t> bytes(out.GetMemory().data,
                                  out.GetMemory().data + out.GetMemory().size);
  out.Close();
  PStream in;
  in.OpenReadMemory(bytes.data(), std::uint32_t(bytes.size()));
  PPxShape shape;
  // The failed read must show in all three places: the return value, the stream's error state and
  // a mesh pointer that is still null, so that no half-read mesh is used.
  EXPECT_EQ(shape.ReadFromStream(&in), 0);
  EXPECT_TRUE(in.HasError());
  EXPECT_EQ(shape.GetConvexMesh(), nullptr);
}

}  // namespace

namespace {

TEST(PPxFluidNodes, FluidsReadZeroAndEmittersKeepTheirValues) {
  phystest::Prepare();
  PNodeFactory* factory = GetNodeFactory();
  std::unique_ptr<PNode> fluid(factory->CreateNodeByTypeName("PPxFluid"));
  ASSERT_NE(fluid, nullptr);
  EXPECT_EQ(factory->GetAttributeCount(fluid.get()), 65);
  EXPECT_STREQ(factory->GetAttributeName(fluid.get(), 51), "Viscosity");
  const float viscosity = 2.5f;
  // Setting a fluid attribute is accepted and dropped, so reading it gives 0. The emitter below
  // keeps what it is given.
  factory->SetAttribute(fluid.get(), "Viscosity", &viscosity);
  EXPECT_EQ(*static_cast<const float*>(factory->GetAttribute(fluid.get(), "Viscosity")), 0.0f);
  PStream stream;
  stream.OpenWriteMemory();
  EXPECT_EQ(factory->GetAttributesSize(fluid.get(), &stream, fluid->GetUpperType()), 96);

  std::unique_ptr<PNode> emitter(factory->CreateNodeByTypeName("PPxFluidEmitter"));
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(factory->GetAttributeCount(emitter.get()), 9);
  const PVec3 spread{1.0f, 2.0f, 3.0f};
  const float rate = 42.0f;
  factory->SetAttribute(emitter.get(), "RandomPosition", &spread);
  factory->SetAttribute(emitter.get(), "ConstantFlowRate", &rate);
  // The clone is a separate node owned by this test. Its values are read from the copy, so they
  // show that cloning carries the emitter's attributes over.
  std::unique_ptr<PNode> copy(emitter->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  // Checking the last component shows that the vector was copied beyond its first float.
  EXPECT_EQ(static_cast<const PVec3*>(factory->GetAttribute(copy.get(), "RandomPosition"))->z,
            3.0f);
  EXPECT_EQ(*static_cast<const float*>(factory->GetAttribute(copy.get(), "ConstantFlowRate")),
            42.0f);

  std::unique_ptr<PNode> apex(factory->CreateNodeByTypeName("PLevelApex"));
  ASSERT_NE(apex, nullptr);
  // The one attribute comes from the behaviour base, so the class adds none to the table.
  EXPECT_EQ(factory->GetAttributeCount(apex.get()), 1) << "the behaviour's ScriptClassName";
}

}  // namespace
