// The explosion and the touch magnet on actors of a level.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/level/PPxTouchMagnet.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

using phystest::kDt;

// Builds the actors that both the explosion and the magnet tests work on. Most tests hand the
// trigger or contact record straight to OnEvent(), so the outcome depends on the positions given
// and not on when PhysX would notice an overlap.
class PPxFieldsTest : public phystest::LevelFixture {
 protected:
  // An actor of its own shape (a box or sphere of the half size) in the character (not yet
  // initialised); set runs on it.
  template <class Set>
  PPxActor* AddActor(PCharacter& character, const char* name, int kind, float half, Set set) {
    // The actor is not initialised here. The caller does that through its character once all parts
    // are in, so set can still change anything that is read at initialisation.
    PPxActor* actor = PPxActor::CreateNamed(name);
    PPxShape* shape = PPxShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetKind(kind);
    shape->GetBox().Set(PVec3{-half, -half, -half}, PVec3{half, half, half});
    actor->SetShape(shape);
    character.AddChild(actor);
    set(*actor);
    return actor;
  }
  // A dynamic 1 m crate with a touch-force threshold in a character of its own at the point.
  PPxActor* Crate(const PVec3& at, int surfaceType = 0) {
    PCharacter* character = MakeCharacter("crateRef");
    PPxActor* crate = AddActor(*character, "crate", PPxShape::kBox, 0.5f, [&](PPxActor& a) {
      a.CreateFrame();
      a.SetPosition(at);
      a.StoreTransformPose();
      a.SetStatic(0);
      // High enough that the hits in these tests, at most 100, never use it up, so what is missing
      // from 1000 is the damage taken.
      a.m_touchForceThreshold = 1000.0f;
      a.m_surfaceType = surfaceType;
    });
    Init(*character);
    return crate;
  }
  // The explosion character at the origin: its centre object 1 m up, the trigger sphere (damage
  // type "Bomb", which deals what "Default" receives at factor 1) and the explosion.
  PPxExplosion* Blast(float touchForce, int useForceField = 1) {
    PCharacter* character = MakeCharacter("blastRef");
    PObject* centre = AddObject(*character, "blastCentre", PVec3{0, 0, 0}, PVec3{0, 0, 0});
    // Distances in the explosion tests are therefore measured from (0, 1, 0), not from the
    // character's origin.
    centre->SetPosition(PVec3{0.0f, 1.0f, 0.0f});
    // The member is replaced on each call, so Cross() reports the sphere of the latest Blast(). A
    // test with two explosions has to finish with the first before making the second.
    sphere = AddActor(*character, "triggerSphere", PPxShape::kSphere, 0.5f, [](PPxActor& a) {
      a.SetStatic(0);
      a.m_triggerShape = 1;
      a.SetDamageType("Bomb");
    });
    PPxExplosion* blast = PPxExplosion::CreateNamed("blast");
    blast->m_transformName = "blastCentre";
    blast->m_touchForce = touchForce;
    blast->m_useForceField = useForceField;
    character->AddChild(blast);
    Init(*character);
    return blast;
  }
  // The trigger reports that the actor entered (or left) the sphere.
  void Cross(PPxExplosion& blast, PPxActor& actor, bool entered = true) {
    PPxParams record;
    record.Clear();
    // The crossing actor is node A and the trigger node B, the order in which the callback handler
    // fills its records.
    record.SetNodes(&actor, sphere);
    blast.OnEvent(
        ePhysicsEvent::kGroupId,
        entered ? ePhysicsEvent::ePhysicsTriggerEntered : ePhysicsEvent::ePhysicsTriggerLeft,
        nullptr, &record);
  }
  // Entries pile up while the level is not stepped, so the tests compare sizes before and after a
  // call instead of expecting an empty buffer.
  const std::vector<PPxForceBuffer::Entry>& Forces() {
    return GetMainGroupLevelPhysics()->GetForceBuffer().WriteForces();
  }

  PPxActor* sphere = nullptr;
};

TEST_F(PPxFieldsTest, AnExplosionHitsFullAtTheCentreAndHalfAtTheRimOncePerActor) {
  Level();
  struct Case {
    float touchForce;
    PVec3 at;
    float expected;
  };
  // The force falls evenly from full at the centre to half at the rim, 5 m out, and stays at half
  // beyond. At 2.5 m that is 80 * (1 - 0.5 * 2.5 / 5) = 60; at 8 m the distance counts as 5 and
  // gives 40. A touch force of -1 means none is set, and the push force of 100 is used.
  const Case cases[] = {
      {80.0f, PVec3{0, 1, 0}, 80.0f},     // at the centre
      {80.0f, PVec3{5, 1, 0}, 40.0f},     // at the rim
      {80.0f, PVec3{0, 9, 0}, 40.0f},     // beyond it
      {80.0f, PVec3{2.5f, 1, 0}, 60.0f},  // half way
      {-1.0f, PVec3{0, 1, 0}, 100.0f},    // no touch force: the push force
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    PPxExplosion* blast = Blast(k.touchForce);
    PPxActor* crate = Crate(k.at);
    phystest::EventLog log;
    log.Watch(crate);
    log.Watch(blast);
    blast->SetTrigger(1);
    EXPECT_EQ(blast->GetStateIndex(), PPxForceField::kActive);
    EXPECT_EQ(log.Count(ePhysicsEvent::eExplosionTriggered), 1);
    // The actor is reported only after a physics frame, once the run is known to be going, because
    // hits are counted per run.
    blast->FrameMovePhysics(kDt);
    ASSERT_TRUE(blast->IsRunning());
    Cross(*blast, *crate);
    ASSERT_EQ(log.Count(ePhysicsEvent::ePhysicsContactStarted), 1);
    const auto hit = std::size_t(log.Last(ePhysicsEvent::ePhysicsContactStarted));
    EXPECT_NEAR(log.forces[hit], k.expected, 0.01f);
    EXPECT_EQ(log.nodes[hit].first, crate);
    EXPECT_EQ(log.nodes[hit].second, sphere);
    // With damage type "Bomb" at factor 1 the threshold drops by exactly the force of the hit, so
    // a hit of 60 leaves 940.
    EXPECT_NEAR(crate->GetTouchForceThreshold(), 1000.0f - k.expected, 0.01f) << "it took damage";
    // Leaving does not make the explosion forget the actor: it comes back in the same run and is
    // not hit again.
    Cross(*blast, *crate, false);
    Cross(*blast, *crate);
    EXPECT_EQ(log.Count(ePhysicsEvent::ePhysicsContactStarted), 1) << "one hit per run";
  }
}

TEST_F(PPxFieldsTest, AnExplosionPushesWhatIsInsideAwayAndNeverDown) {
  Level();
  PPxExplosion* blast = Blast(10.0f);
  // The crate is 3 m below the centre and only 0.3 m aside, so a push straight away from the
  // centre would point almost entirely down.
  PPxActor* below = Crate(PVec3{0.3f, -2.0f, 0.0f});
  blast->SetTrigger(1);
  blast->FrameMovePhysics(kDt);
  Cross(*blast, *below);
  EXPECT_TRUE(Forces().empty()) << "with the force field on, entering gives no one-off push";
  for (int frame = 0; frame < 20; ++frame) {
    blast->FrameMove(kDt);
  }
  ASSERT_EQ(Forces().size(), 20u);
  for (const PPxForceBuffer::Entry& e : Forces()) {
    EXPECT_GE(e.vector.y, 0.0f);
    // The length is checked along with the direction. Merely dropping the downward part of this
    // push would leave only about 30 of the 300.
    EXPECT_NEAR(e.vector.magnitude(), 300.0f, 0.01f) << "three times the force";
  }
  // After this the explosion still runs but no longer counts the crate as inside, so the next
  // frame adds nothing to the 20 entries.
  Cross(*blast, *below, false);
  blast->FrameMove(kDt);
  EXPECT_EQ(Forces().size(), 20u) << "gone out: no more push";

  // Without the force field an entering actor gets one push away from the centre.
  PPxExplosion* once = Blast(10.0f, 0);
  PPxActor* side = Crate(PVec3{2.0f, 1.0f, 0.0f});
  once->SetTrigger(1);
  once->FrameMovePhysics(kDt);
  // The buffer still holds the entries of the first explosion, so the single push is counted from
  // here.
  const std::size_t before = Forces().size();
  Cross(*once, *side);
  ASSERT_EQ(Forces().size(), before + 1);
  // The one-off push weakens with distance like the touch force: 100 * (1 - 0.5 * 2 / 5) = 80. The
  // crate is level with the centre, so all of it goes along x.
  EXPECT_NEAR(Forces().back().vector.x, 80.0f, 0.01f) << "the push force at 2 of 5 m";
  EXPECT_NEAR(Forces().back().vector.y, 0.0f, 1e-4f);
}

TEST_F(PPxFieldsTest, AnExplosionGrowsOverItsDurationThenStops) {
  Level();
  PPxExplosion* blast = Blast(10.0f);
  blast->m_duration = 1.0f;
  blast->m_radius = 4.0f;
  blast->SetTrigger(1);
  blast->FrameMovePhysics(0.25f);
  EXPECT_TRUE(sphere->GetVisible() != 0);
  // A quarter of the duration has passed, so the radius is a quarter of 4 m. The trigger sphere
  // has to carry the same value, since it is what actors run into.
  EXPECT_FLOAT_EQ(blast->GetCurrentRadius(), 1.0f);
  EXPECT_FLOAT_EQ(sphere->GetSphereRadius(), 1.0f);
  EXPECT_TRUE(sphere->IsQueued()) << "its PhysX sphere follows after the step";
  // One actor is put into the explosion's lists so that finding them empty after the run means
  // something.
  PPxActor* crate = Crate(PVec3{1.0f, 1.0f, 0.0f});
  Cross(*blast, *crate);
  // Together with the first frame this makes 1.25 s, past the duration of 1 s. The state is
  // inactive by then, and one more frame follows before the hidden sphere, its 0.01 radius and the
  // emptied lists are checked.
  for (int i = 0; i < 4; ++i) {
    blast->FrameMovePhysics(0.25f);
  }
  EXPECT_EQ(blast->GetStateIndex(), PPxForceField::kInactive);
  blast->FrameMovePhysics(0.25f);
  EXPECT_FALSE(blast->IsRunning());
  EXPECT_EQ(sphere->GetVisible(), 0);
  EXPECT_FLOAT_EQ(sphere->GetSphereRadius(), 0.01f);
  EXPECT_EQ(blast->GetTouchedActors().GetCount(), 0);
  EXPECT_EQ(blast->GetPushedActors().GetCount(), 0);

  // Trigger set before initialisation only stores; "trigger" starts a new run.
  auto* fresh = PPxExplosion::CreateNamed("fresh");
  const int on = 1;
  GetNodeFactory()->SetAttribute(fresh, "Trigger", &on);
  EXPECT_EQ(fresh->m_trigger, 1);
  // State -1 means not initialised yet: the attribute is kept in the field but no run begins.
  EXPECT_EQ(fresh->GetStateIndex(), -1);
  delete fresh;
  // The explosion has already run once and stopped, so this also shows that it can be set off
  // again.
  blast->EventIn("trigger", nullptr);
  EXPECT_EQ(blast->GetStateIndex(), PPxForceField::kActive);
}

TEST_F(PPxFieldsTest, AnExplosionSetOffInTheSceneDamagesTheCrateItReaches) {
  Level();
  PPxExplosion* blast = Blast(50.0f);
  PPxActor* crate = Crate(PVec3{1.5f, 1.0f, 0.0f});
  blast->m_duration = 0.5f;
  blast->SetTrigger(1);
  // Here the level is really stepped and the overlap has to come from PhysX. Growing to 5 m in 0.5
  // s, the sphere reaches the crate's near face at 1 m after roughly 0.1 s. The limit of 60 steps
  // ends the loop if the hit never comes.
  for (int i = 0; i < 60 && crate->GetTouchForceThreshold() == 1000.0f; ++i) {
    Step(kDt);
  }
  EXPECT_LT(crate->GetTouchForceThreshold(), 1000.0f);
  EXPECT_EQ(blast->GetTouchedActors().GetCount(), 1);
}

// ---- touch magnet ----

class PPxMagnetTest : public PPxFieldsTest {
 protected:
  // A group of -1 sets no group filter, and the magnet then chooses by surface type. Its actor has
  // to be in the same character under the name given here, because the magnet looks it up by name.
  PPxTouchMagnet* Magnet(int magnetisedGroup = -1) {
    PCharacter* character = MakeCharacter("craneRef");
    magnetActor = AddActor(*character, "magnetBody", PPxShape::kBox, 0.5f,
                           [](PPxActor& a) { a.SetStatic(0); });
    PPxTouchMagnet* magnet = PPxTouchMagnet::CreateNamed("magnet");
    magnet->m_magnetActorName = "magnetBody";
    magnet->m_magnetisedGroup = magnetisedGroup;
    character->AddChild(magnet);
    Init(*character);
    return magnet;
  }
  // Reports a contact that has just started. The tests pass the magnet actor on either side, as a
  // real contact may name the two in either order.
  void Touch(PPxTouchMagnet& magnet, PPxActor& a, PPxActor& b) {
    PPxParams record;
    record.Clear();
    record.SetNodes(&a, &b);
    magnet.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, nullptr,
                   &record);
  }
  PPxActor* magnetActor = nullptr;
};

TEST_F(PPxMagnetTest, PicksUpSurfaceTypesFourAndFiveWithinItsRadius) {
  Level();
  PPxTouchMagnet* magnet = Magnet();
  magnet->SetMagnetOn(1);
  EXPECT_EQ(magnet->GetStateIndex(), PPxTouchMagnet::kMagnetised);
  struct Case {
    float distance;
    int surfaceType;
    bool picked;
  };
  // The radius of 5 m is inclusive: 5.0 is picked up and 5.01 is not. The last two crates are well
  // within reach, so only their surface types 3 and 0 keep them out.
  for (const Case& k : {Case{5.0f, 4, true}, Case{5.01f, 4, false}, Case{2.0f, 5, true},
                        Case{2.0f, 3, false}, Case{2.0f, 0, false}}) {
    SCOPED_TRACE(testing::Message() << k.distance << " " << k.surfaceType);
    PPxActor* crate = Crate(PVec3{k.distance, 0.0f, 0.0f}, k.surfaceType);
    Touch(*magnet, *crate, *magnetActor);
    EXPECT_EQ(magnet->IsMagnetised(crate), k.picked);
    // Being picked up moves an actor into group 7, while a refused one stays in group 0.
    EXPECT_EQ(crate->GetGroup(), k.picked ? 7 : 0);
  }
  EXPECT_EQ(magnetActor->GetGroup(), 7) << "the magnet actor joins group 7";
}

TEST_F(PPxMagnetTest, PickedUpActorsStayWhenSwitchedOffAndCountOnce) {
  Level();
  PPxTouchMagnet* magnet = Magnet();
  magnet->SetMagnetOn(1);
  PPxActor* crate = Crate(PVec3{1.0f, 0.0f, 0.0f}, 4);
  PPxActor* second = Crate(PVec3{2.0f, 0.0f, 0.0f}, 5);
  Touch(*magnet, *crate, *magnetActor);
  // The same contact with its sides swapped must not add the crate a second time.
  Touch(*magnet, *magnetActor, *crate);
  EXPECT_EQ(magnet->GetMagnetisedCount(), 2) << "the crate once, and the magnet actor";
  // The old group is remembered with the entry, because the actor itself now only knows group 7.
  EXPECT_EQ(magnet->FindMagnetised(crate)->previousGroup, 0);
  // A picked-up actor passes the magnet on to what it touches.
  second->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, nullptr,
                       nullptr);
  // The other side is the crate and not the magnet actor, so the second crate can only be taken
  // through one that is already magnetised.
  Touch(*magnet, *second, *crate);
  EXPECT_TRUE(magnet->IsMagnetised(second));
  magnet->SetMagnetOn(0);
  EXPECT_EQ(magnet->GetStateIndex(), PPxTouchMagnet::kUnmagnetised);
  EXPECT_EQ(crate->GetGroup(), 7);
  EXPECT_EQ(magnet->GetMagnetisedCount(), 3);
  // Its surface type is 4 and it is about 1.4 m away, so it would be picked up if the magnet were
  // on.
  PPxActor* late = Crate(PVec3{1.0f, 1.0f, 0.0f}, 4);
  Touch(*magnet, *late, *magnetActor);
  EXPECT_FALSE(magnet->IsMagnetised(late)) << "off: nothing more is picked up";
}

TEST_F(PPxMagnetTest, AGroupFilterTakesThatGroupAndGroupSevenAndLetsThemCollide) {
  PLevelPhysics& physics = Level();
  PPxTouchMagnet* magnet = Magnet(3);
  magnet->SetMagnetOn(1);
  // Switching on has to open the table for the magnet actor's new group and group 3, since groups
  // kept apart would never report the contact that the magnet waits for.
  EXPECT_NE(physics.GroupsCollide(magnetActor->GetGroup(), 3), 0u);
  PPxActor* inGroup = Crate(PVec3{1.0f, 0.0f, 0.0f});
  inGroup->SetGroup(3, true);
  // This one has a surface type that counts without a filter but is not in group 3, while the
  // crate before it is in group 3 with surface type 0. Only the group may decide between them.
  PPxActor* other = Crate(PVec3{1.0f, 0.0f, 1.0f}, 4);
  Touch(*magnet, *inGroup, *magnetActor);
  Touch(*magnet, *other, *magnetActor);
  EXPECT_TRUE(magnet->IsMagnetised(inGroup));
  EXPECT_FALSE(magnet->IsMagnetised(other)) << "surface types do not count with a group";
}

}  // namespace
