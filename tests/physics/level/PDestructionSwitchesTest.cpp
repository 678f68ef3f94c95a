// The destruction switches: the debris switch from intact to debris with the body's
// velocities, the health switch's variants and the health attribute setter's thresholds.
#include <gtest/gtest.h>

#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PActorHealthSwitch.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "scene/chars/PCharacter.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

// Throws the health event on the actor directly, so a test can pick an exact value without causing
// a collision. The parameter lives on the stack and is valid only during the call.
void ThrowHealth(PPxActor& actor, float health) {
  PFloatEventParameter value(health);
  actor.ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eActorHealthChanged, &actor, &value);
}

// A debris switch "bin": "intact" holds the dynamic body at (0, 5, 0), "debris" two pieces
// beside where the body stands.
class PDebrisSwitchTest : public phystest::CharacterLevel {
 protected:
  // Builds the switch with "intact" as child 0 and "debris" as child 1, the order the index checks
  // rely on. The pieces stand half a unit to either side of the body. Without a body the switch
  // has no intact actor to follow.
  PDebrisSwitch* Build(bool withBody = true) {
    auto* bin = static_cast<PDebrisSwitch*>(Place(PDebrisSwitch::CreateNamed("bin"), {0, 0, 0}));
    PObject* intact = Place(PObject::CreateNamed("intact"), {0, 0, 0}, bin);
    PObject* debris = Place(PObject::CreateNamed("debris"), {0, 0, 0}, bin);
    if (withBody) {
      body = Box("body", {0, 5, 0}, intact, false);
    }
    left = Box("left", {-0.5f, 5, 0}, debris, false);
    right = Box("right", {0.5f, 5, 0}, debris, false);
    // Both passes run after the whole tree is in place, because the switch looks for its children
    // and the body in them.
    bin->InitOnce(character);
    bin->PostInitOnce(character);
    // Watched only from here on, so events thrown while initialising are not counted.
    log.Watch(bin);
    return bin;
  }
  // The step that follows a switch, then the post-physics pass after it.
  void StepAndPost() {
    Frames(1);
    physics->PostSimulate(1.0f / 60.0f);
  }
  // Set by Build. Build(false) leaves this pointer as it was, so after a second build it can still
  // name the body of the first switch.
  PPxActor* body = nullptr;
  PPxActor* left = nullptr;
  PPxActor* right = nullptr;
};

// Checks the state right after initialising: the pieces are hidden, moved to a group of their own,
// and made silent with a zero touch force threshold, while the intact body is left alone.
TEST_F(PDebrisSwitchTest, InitialisingMakesThePiecesDebrisAndShowsTheIntactChild) {
  PDebrisSwitch* bin = Build();
  EXPECT_EQ(bin->GetIntactIndex(), 0);
  EXPECT_EQ(bin->GetDebrisIndex(), 1);
  EXPECT_EQ(bin->GetShownIndex(), 0);
  EXPECT_EQ(bin->GetIntactActor(), body);
  EXPECT_EQ(bin->GetChildObject(1)->GetVisible(), 0);
  EXPECT_EQ(left->GetGroup(), 6);
  EXPECT_EQ(left->m_playCollisionSound, 0);
  EXPECT_EQ(left->GetInitialTouchForceThreshold(), 0.0f);
  EXPECT_EQ(body->GetGroup(), 0) << "the intact body keeps its group";
}

TEST_F(PDebrisSwitchTest, DebrisAppearsAfterTheNextStepWhereTheBodyIsWithItsVelocities) {
  PDebrisSwitch* bin = Build();
  Settle();
  // Moves the body in the physics scene only; pulling the pose then brings the scene object to the
  // same place, so both agree before the switch.
  body->GetDynamicActor()->setGlobalPose(PxTransform(PxVec3(2, 5, 0)));
  body->PullPoseFromPhysics();
  body->GetDynamicActor()->setLinearVelocity(PxVec3(3, 0, 0));
  // Only the choice changes at once. The visible change, the event and the placing of the pieces
  // wait for the pass after the next step, which is why the two indices differ below.
  bin->SwitchToDebris();
  EXPECT_EQ(bin->GetWhich(), 1);
  EXPECT_EQ(bin->GetShownIndex(), 0) << "nothing visible changes before the step";
  EXPECT_EQ(bin->GetChildObject(1)->GetVisible(), 0);
  EXPECT_EQ(log.Count(ePhysicsEvent::eDebrisSwitched), 0);
  StepAndPost();
  EXPECT_EQ(bin->GetShownIndex(), 1);
  EXPECT_NE(bin->GetChildObject(1)->GetVisible(), 0);
  EXPECT_EQ(bin->GetChildObject(0)->GetVisible(), 0);
  EXPECT_EQ(log.Count(ePhysicsEvent::eDebrisSwitched), 1);
  EXPECT_FALSE(bin->IsOnPostPhysicsList());
  const PxVec3 at = left->GetDynamicActor()->getGlobalPose().p;
  // The left piece was built 0.5 to the left of the body, and the body was moved to 2: 2 - 0.5 =
  // 1.5. One step at speed 3 adds about 3 / 60 = 0.05, which the tolerance covers.
  EXPECT_NEAR(at.x, 1.5f, 0.1f) << "placed relative to where the body now is";
  EXPECT_NEAR(at.y, 5.0f, 0.1f);
  // The piece takes over the speed the body had, so the debris flies on instead of dropping from
  // rest.
  EXPECT_NEAR(left->GetDynamicActor()->getLinearVelocity().x, 3.0f, 0.3f);
  EXPECT_EQ(left->m_gravityEnabled, 1);

  // Unlike the switch to debris, the way back does not wait for a step.
  physics->RequestReset();
  EXPECT_EQ(bin->GetShownIndex(), 0) << "a reset shows the intact body at once";
  EXPECT_NE(bin->GetChildObject(0)->GetVisible(), 0);
  EXPECT_EQ(bin->GetChildObject(1)->GetVisible(), 0);
}

TEST_F(PDebrisSwitchTest, HealthAtTheFloorSwitchesAndHigherHealthDoesNot) {
  struct Case {
    float health;
    bool editorLevel;
    int which;
  };
  // A health of 0.000001 already counts as the floor, so rounding left over from damage cannot
  // keep a body intact. In an editor level even exactly 0 does not switch.
  for (const Case c : {Case{0.5f, false, 0}, Case{0.000001f, false, 1}, Case{0.0f, true, 0}}) {
    // The level kind is set before the switch is built, so initialisation and the event both see
    // it.
    PlayEditorLevel(c.editorLevel);
    PDebrisSwitch* bin = Build();
    ThrowHealth(*body, c.health);
    EXPECT_EQ(bin->GetWhich(), c.which) << c.health << " editor " << c.editorLevel;
    // Taken out of the character before it is deleted, so the character keeps no pointer to it and
    // the next case starts with one "bin" only.
    character->RemoveChild(bin);
    bin->FinalCleanup();
    delete bin;
  }
}

TEST_F(PDebrisSwitchTest, SelectingTheCurrentChildSchedulesNothingAndOutOfRangeIsIgnored) {
  PDebrisSwitch* bin = Build();
  // Goes through the base type, as code that knows only a PObjSwitch would.
  PObjSwitch& base = *bin;
  base.SetWhich(0);
  // The valid indices are 0 and 1; 7 lies above them and -1 below, and both leave the choice at 0.
  base.SetWhich(7);
  base.SetWhich(-1);
  EXPECT_EQ(bin->GetWhich(), 0);
  EXPECT_FALSE(bin->IsOnPostPhysicsList());
}

TEST_F(PDebrisSwitchTest, CreditsGravityAndNoReferenceObjectLeavesThePiecesInPlace) {
  // A setting of the class, not of one switch: it outlives this object and has to be put back for
  // what follows.
  PDebrisSwitch::SetDebrisGravity(false);
  PDebrisSwitch* bin = Build();
  Settle();
  body->GetDynamicActor()->setLinearVelocity(PxVec3(0, 0, 2));
  bin->SwitchToDebris();
  StepAndPost();
  // Put back after the first switch has taken place; its pieces keep the setting that was in force
  // then.
  PDebrisSwitch::SetDebrisGravity(true);
  EXPECT_EQ(left->m_gravityEnabled, 0) << "pieces fly without gravity while the credits run";

  // The new pieces replace the old ones in left and right, so the checks below look at the second
  // switch.
  PDebrisSwitch* bare = Build(false);
  EXPECT_EQ(bare->GetIntactActor(), nullptr);
  bare->SwitchToDebris();
  StepAndPost();
  EXPECT_EQ(bare->GetShownIndex(), 1) << "game code can still switch it";
  const PxVec3 after = right->GetDynamicActor()->getGlobalPose().p;
  // With nothing to follow, the right piece is expected where Build put it, at x = 0.5.
  EXPECT_NEAR(after.x, 0.5f, 0.05f) << "no reference object: the pieces stay in their place";
  EXPECT_NEAR(after.y, 5.0f, 0.05f);
}

// No body in the intact child, but an object named like the character's controller: the
// controller's size object places the pieces (from the identity).
class PDebrisControllerTest : public phystest::LevelFixture {};

TEST_F(PDebrisControllerTest, WithoutABodyTheControllerNamedInTheIntactChildStandsIn) {
  Level();
  PCharacter* character = MakeCharacter("binRef");
  // Gives each object a frame and a position before it joins its parent, so the tree is complete
  // when it is initialised in one go.
  auto add = [](PObject* object, PDNode* parent, PVec3 at) {
    object->CreateFrame();
    object->SetPosition(at);
    parent->AddChild(object);
    return object;
  };
  auto* bin = static_cast<PDebrisSwitch*>(add(PDebrisSwitch::CreateNamed("bin"), character, {}));
  PObject* intact = add(PObject::CreateNamed("intact"), bin, {});
  PObject* debris = add(PObject::CreateNamed("debris"), bin, {});
  // Bears the same name as the controller added below; that match is how the switch finds the
  // controller.
  PObject* size = add(PObject::CreateNamed("walker"), intact, {});
  size->SetLocalBoxFrozen(1);
  // The object has no shape to take a box from, so one is given by hand: 1 wide, 2 high, standing
  // on its origin.
  size->GetLocalBoundingBox()->Set({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
  auto* piece = static_cast<PPxActor*>(add(PPxActor::CreateNamed("piece"), debris, {-0.5f, 5, 0}));
  PPxShape* shape = PPxShape::CreateNamed("shape");
  shape->SetKind(PPxShape::kBox);
  shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  piece->SetShape(shape);
  piece->SetStatic(0);
  // Taken after the position is set, so the captured transform is the piece's real starting place.
  piece->CaptureInitialTransform();
  PPxController* walker = PPxController::CreateNamed("walker");
  character->AddChild(walker);
  Init(*character);
  EXPECT_EQ(bin->GetIntactActor(), nullptr);
  ASSERT_EQ(bin->GetIntactController(), walker);
  ASSERT_NE(walker->GetSizeObject(), nullptr);
  EXPECT_EQ(bin->GetReferenceObject(), walker->GetSizeObject());
  // Moved after initialisation, so the pieces have to follow the object's place at the time of the
  // switch. The piece stands at -0.5 and the object moves by 3, which gives the 2.5 expected
  // below.
  size->SetPosition(PVec3{3.0f, 0.0f, 0.0f});
  bin->SwitchToDebris();
  // The change is made only after a simulated step, so the test steps on before it looks at the
  // shown child.
  Step();
  Step();
  EXPECT_EQ(bin->GetShownIndex(), bin->GetDebrisIndex());
  const PxVec3 at = piece->GetDynamicActor()->getGlobalPose().p;
  EXPECT_NEAR(at.x, 2.5f, 0.1f) << "placed by the size object's world matrix";
  EXPECT_NEAR(at.y, 5.0f, 0.2f);
}

TEST_F(PDebrisSwitchTest, CleanUpStopsListeningToTheBodyAndTheLevel) {
  PDebrisSwitch* bin = Build();
  EXPECT_TRUE(body->HasEventIdListener(ePhysicsEvent::eActorHealthChanged, bin));
  EXPECT_TRUE(physics->HasEventIdListener(ePhysicsEvent::ePrePhysicsReset, bin));
  // Turning the option off drops the health listener at once, and turning it on again brings it
  // back, so the clean-up below has a listener to remove.
  bin->SetAutoSwitchOnTouchForce(0);
  EXPECT_FALSE(body->HasEventIdListener(ePhysicsEvent::eActorHealthChanged, bin));
  bin->SetAutoSwitchOnTouchForce(1);
  // Leaves a switch waiting for the next step. Clean-up must also take it off the post-physics
  // list, or the pass would later reach a switch that is gone.
  bin->SwitchToDebris();
  bin->FinalCleanup();
  EXPECT_FALSE(body->HasEventIdListener(ePhysicsEvent::eActorHealthChanged, bin));
  EXPECT_FALSE(physics->HasEventIdListener(ePhysicsEvent::ePrePhysicsReset, bin));
  EXPECT_FALSE(bin->IsOnPostPhysicsList());
}

TEST_F(PDebrisSwitchTest, CleanUpStopsListeningToTheBodysJoints) {
  // Built by hand instead of with Build, because the joint has to come between the switch's first
  // and second initialisation.
  auto* bin = static_cast<PDebrisSwitch*>(Place(PDebrisSwitch::CreateNamed("bin"), {0, 0, 0}));
  PObject* intact = Place(PObject::CreateNamed("intact"), {0, 0, 0}, bin);
  Place(PObject::CreateNamed("debris"), {0, 0, 0}, bin);
  body = Box("body", {0, 5, 0}, intact, false);
  bin->InitOnce(character);
  // A joint holding the body, made before the switch looks at the body's joints.
  auto* marker = PShape::CreateNamed("marker");
  marker->GetBox().Set({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
  // The bounding sphere is worked out from the box, so it is updated after the box is set.
  marker->GetBox().UpdateSphere();
  // Stands where the body is and shares its name with the joint, which ties the two together.
  PObject* glue = Place(PObject::CreateNamed("glue"), {0, 5, 0});
  glue->SetShape(marker);
  glue->InitOnce(character);
  PPxFixedJoint* joint = PPxFixedJoint::CreateNamed("glue");
  character->AddChild(joint);
  joint->InitOnce(character);
  joint->PostInitOnce(character);
  physics->RequestReset();
  // Makes sure the body already knows its joint; otherwise the switch would find none to listen to
  // and the checks below would mean nothing.
  ASSERT_EQ(body->GetJointCount(), 1);
  bin->PostInitOnce(character);
  EXPECT_TRUE(joint->HasEventIdListener(ePhysicsEvent::eJointBroken, bin));
  bin->FinalCleanup();
  EXPECT_FALSE(joint->HasEventIdListener(ePhysicsEvent::eJointBroken, bin));
}

// An actor "crate" with a health switch below it whose children end in 75, 40 and 0.
class PActorHealthSwitchTest : public phystest::CharacterLevel {};

TEST_F(PActorHealthSwitchTest, VariantsFollowTheHealthAndAResetShowsTheActor) {
  PPxActor* crate = Box("crate", {0, 5, 0}, nullptr, false);
  auto* cracks =
      static_cast<PActorHealthSwitch*>(Place(PActorHealthSwitch::CreateNamed("cracks"), {}, crate));
  // The digits at the end of a name are the health in percent: "crack75" stands for 0.75. "plain"
  // has none and gets -0.01, below any health used here. The two names ending in 50 share one
  // level, so six children make five variants.
  for (const char* name : {"crack75", "crack40", "crack0", "early50", "late50", "plain"}) {
    Place(PObject::CreateNamed(name), {}, cracks);
  }
  // Initialising the crate also initialises the switch below it; the test never does so for the
  // switch itself.
  crate->InitOnce(character);
  crate->PostInitOnce(character);
  ASSERT_EQ(cracks->GetWatchedActor(), crate);
  EXPECT_EQ(cracks->GetVisible(), 0) << "no variant right after initialisation";
  EXPECT_EQ(cracks->GetVariantCount(), 5) << "two 50s share a level; plain is -0.01";
  struct Case {
    float health;
    int child;  // -1: the actor alone
  };
  // The variant shown is the one with the lowest level that is still at or above the health: 0.6
  // lies between 0.5 and 0.75 and gives 0.75, child 0; 0.2 gives 0.4, child 1. At 1.0 no level is
  // high enough, so the actor shows alone.
  for (const Case c : {Case{1.0f, -1}, Case{0.75f, 0}, Case{0.6f, 0}, Case{0.5f, 4}, Case{0.4f, 1},
                       Case{0.2f, 1}, Case{0.0f, 2}}) {
    ThrowHealth(*crate, c.health);
    EXPECT_EQ(cracks->FindVariantIndex(c.health), c.child) << c.health;
    // The variant stands in for the actor, so the actor is hidden exactly while a variant is
    // shown.
    EXPECT_EQ(crate->GetHidden(), c.child >= 0 ? 1 : 0) << c.health;
    if (c.child >= 0) {
      EXPECT_EQ(cracks->GetWhich(), c.child);
      EXPECT_NE(cracks->GetChildObject(c.child)->GetVisible(), 0);
      EXPECT_EQ(cracks->GetChildObject(3)->GetVisible(), 0) << "the earlier 50 is never shown";
    }
  }
  // The last case left a variant on show, so the reset has something to undo.
  physics->RequestReset();
  EXPECT_EQ(crate->GetHidden(), 0);
  EXPECT_EQ(cracks->GetVisible(), 0);
}

// A setter on actor "crate" writing "LinearDamping" of actor "plate" from its pool.
class PActorHealthAttributeSetterTest : public phystest::CharacterLevel {
 protected:
  PActorHealthAttributeSetter* Setter(std::initializer_list<float> thresholds,
                                      const char* attribute = "LinearDamping") {
    auto* setter = PActorHealthAttributeSetter::CreateNamed("wear");
    setter->m_actorName = "crate";
    // No object has this name: the setter has to pass over it and still reach "plate".
    setter->m_targetNodeNames.Add("missing");
    setter->m_targetNodeNames.Add("plate");
    setter->m_targetAttributeName = attribute;
    // The pool holds text; writing an entry turns it into the type of the target attribute, here a
    // float.
    for (const char* value : {"0.1", "0.2", "0.3"}) {
      setter->m_stringPool.Add(value);
    }
    // Thresholds and pool entries belong together by position, so index 1 means the second
    // threshold and the value "0.2".
    for (float t : thresholds) {
      setter->m_healthThresholds.Add(t);
    }
    character->AddChild(setter);
    // The actor and its target are found by name, so both are made in SetUp before any setter is
    // initialised.
    setter->InitOnce(character);
    setter->PostInitOnce(character);
    return setter;
  }
  void SetUp() override {
    CharacterLevel::SetUp();
    crate = Box("crate", {0, 5, 0});
    plate = Box("plate", {3, 5, 0});
  }
  PPxActor* crate = nullptr;
  PPxActor* plate = nullptr;
};

TEST_F(PActorHealthAttributeSetterTest, ThresholdsPickThePoolEntryOnceEach) {
  PActorHealthAttributeSetter* setter = Setter({0.75f, 0.4f, 0.0f});
  EXPECT_FLOAT_EQ(plate->m_linearDamping, 0.1f) << "full health applied at start";
  struct Case {
    float health;
    int index;
  };
  // The index is that of the first threshold at or below the health. With 0.75, 0.4 and 0, a
  // health of 0.5 fails the first and meets the second, so index 1; exactly 0.4 still counts as
  // met.
  for (const Case c : {Case{0.8f, 0}, Case{0.5f, 1}, Case{0.4f, 1}, Case{0.1f, 2}, Case{0.0f, 2}}) {
    EXPECT_EQ(setter->SelectIndex(c.health), c.index) << c.health;
  }
  ThrowHealth(*crate, 0.5f);
  EXPECT_FLOAT_EQ(plate->m_linearDamping, 0.2f);
  // A marker value set behind the setter's back: 0.45 also picks index 1, so a second write would
  // turn it back to 0.2.
  plate->m_linearDamping = 0.9f;
  ThrowHealth(*crate, 0.45f);
  EXPECT_FLOAT_EQ(plate->m_linearDamping, 0.9f) << "the same entry is not written again";
  physics->RequestReset();
  EXPECT_FLOAT_EQ(plate->m_linearDamping, 0.1f) << "a reset counts as full health";
  EXPECT_EQ(setter->GetPreloadedCount(), 0) << "no material target: nothing preloaded";
}

TEST_F(PActorHealthAttributeSetterTest, EmptyThresholdsNeverWriteAndPlayersLevelsRunNoScripts) {
  // Again a marker, a value not in the pool, so any write would show.
  plate->m_linearDamping = 0.9f;
  PActorHealthAttributeSetter* none = Setter({});
  EXPECT_EQ(none->GetCurrentIndex(), -1);
  ThrowHealth(*crate, 0.1f);
  EXPECT_FLOAT_EQ(plate->m_linearDamping, 0.9f);

  // Set before the setter is initialised, because the first entry is already applied then.
  PlayEditorLevel(true);
  // Another setter serves as the target only because it has a "ScriptClassName" attribute; it is
  // never initialised itself.
  auto* behaviour = PActorHealthAttributeSetter::CreateNamed("plate2");
  character->AddChild(behaviour);
  auto* setter = PActorHealthAttributeSetter::CreateNamed("scripted");
  setter->m_actorName = "crate";
  setter->m_targetNodeNames.Add("plate2");
  setter->m_targetAttributeName = "ScriptClassName";
  setter->m_stringPool.Add("Anything");
  setter->m_healthThresholds.Add(0.5f);
  character->AddChild(setter);
  setter->InitOnce(character);
  setter->PostInitOnce(character);
  // Full health lies above 0.5, so the entry is chosen as usual. Only the write to the script name
  // is held back, as the attribute read below shows.
  EXPECT_EQ(setter->GetCurrentIndex(), 0);
  const char* script =
      static_cast<const char*>(GetNodeFactory()->GetAttribute(behaviour, "ScriptClassName"));
  ASSERT_NE(script, nullptr);
  EXPECT_STREQ(script, "") << "a player's level never names a script class";
}

}  // namespace
