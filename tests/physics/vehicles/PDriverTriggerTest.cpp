// Driver triggers: the use count, the speed and direction tests, the hold with its restore,
// the one-update jump and the hand-over between triggers of the same name.
#include "physics/vehicles/PDriverTrigger.h"

#include <gtest/gtest.h>

#include "engine/PEventTypes.h"
#include "physics/level/PPxParams.h"
#include "tests/physics/vehicles/VehicleTestWorld.h"

namespace {

using vehtest::CarSpec;
using vehtest::kDt;

// Adds driver triggers to the vehicle world. The tests mostly call AddVehicle and FrameMovePhysics
// themselves instead of letting a car drive into the box, so each step of a record's life can be
// checked alone.
class DriverTriggerTest : public vehtest::VehicleWorld {
 protected:
  // A trigger behaviour beside its trigger actor "trigger" at the point, turned half round
  // about y with facingBack.
  PDriverTrigger* MakeTrigger(const char* name, const PVec3& at, bool facingBack = false) {
    auto* character = new PCharacter;
    character->SetName(name);
    characters.push_back(character);
    PPxActor* actor = PPxActor::CreateNamed("trigger");
    PPxShape* shape = PPxShape::CreateNamed("triggerShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-2, -1, -2}, {2, 1, 2});
    actor->SetShape(shape);
    actor->m_triggerShape = 1;
    actor->SetPosition(at);
    actor->m_initialPosition = at;
    if (facingBack) {
      // With the components in the order x, y, z, w this is a turn of 180 degrees about y, which
      // maps the trigger's +z onto -z. It is set before Init, like the position.
      actor->m_initialQuaternion = PQuat{0.0f, 1.0f, 0.0f, 0.0f};
    }
    character->AddChild(actor);
    PDriverTrigger* trigger = PDriverTrigger::CreateNamed("driverTrigger");
    character->AddChild(trigger);
    // Init comes last, when the actor and the trigger are both children of the character. The
    // tests then reach the actor through GetTriggerActor.
    Init(*character);
    return trigger;
  }
  // The car's speed as the vehicle measures it after a step.
  static void SetSpeed(PPxVehicle& car, const PxVec3& velocity) {
    // Writing the velocity to the PhysX body is not enough, because the trigger compares the speed
    // the vehicle itself has measured. The step afterwards refreshes that value.
    car.GetBody()->GetDynamicActor()->setLinearVelocity(velocity);
    car.FrameMovePhysics(kDt);
  }
};

TEST_F(DriverTriggerTest, TheUseCountIsSpentEvenWhenTheDirectionRefusesTheCar) {
  PDriverTrigger* trigger = MakeTrigger("ramp", {3, 0, 0}, true);
  trigger->m_numTriggerTimes = 1;
  PPxVehicle* car = MakeCar();
  // The only use is spent although no record is made. At zero the trigger switches itself off and
  // also takes the collision of its actor away, so it can affect no further car.
  trigger->AddVehicle(car);
  EXPECT_EQ(trigger->GetRecordCount(), 0) << "driving along the trigger's -z";
  EXPECT_EQ(trigger->m_numTriggerTimes, 0);
  EXPECT_EQ(trigger->GetEnabled(), 0);
  EXPECT_EQ(trigger->GetTriggerActor()->m_collisionEnabled, 0);
  EXPECT_FALSE(trigger->CanAffect(car));

  // This trigger is not turned, so the direction can't be what refuses the car; only the zero
  // count is left.
  PDriverTrigger* once = MakeTrigger("bump", {3, 0, 0});
  once->m_numTriggerTimes = 0;
  once->AddVehicle(car);
  EXPECT_EQ(once->GetRecordCount(), 0) << "used up";
}

TEST_F(DriverTriggerTest, ACarAtTheMinimumSpeedIsTakenHeldAndRestored) {
  PDriverTrigger* trigger = MakeTrigger("oil", {3, 0, 0});
  trigger->m_minVehicleVelocity = 5.0f;
  trigger->m_setAcceleration = 1;
  trigger->m_acceleration = 0.25f;
  trigger->m_setMotorForceMultiplier = 1;
  trigger->m_wheelsOilyFactor = 0.5f;
  // The hold lasts half a second, counted down by the trigger's own updates.
  trigger->m_disableDriverTime = 0.5f;
  phystest::EventLog log;
  trigger->RegisterEventIdListener(ePhysicsEvent::eDriverTriggered, &log);
  CarSpec spec;
  spec.pathDriver = true;
  spec.acceleration = 1.0f;
  PPxVehicle* car = MakeCar(spec);
  SetSpeed(*car, PxVec3(0, 0, 4.9f));
  trigger->AddVehicle(car);
  EXPECT_EQ(trigger->GetRecordCount(), 0) << "too slow";
  // Exactly the minimum is enough: 4.9 was refused and 5.0 is taken.
  SetSpeed(*car, PxVec3(0, 0, 5.0f));
  trigger->AddVehicle(car);
  ASSERT_EQ(trigger->GetRecordCount(), 1);
  EXPECT_EQ(log.Count(ePhysicsEvent::eDriverTriggered), 1);
  EXPECT_EQ(trigger->GetLastEnteredVehicle(), car);
  trigger->AddVehicle(car);
  EXPECT_EQ(trigger->GetRecordCount(), 1) << "one record per vehicle";

  // Read before the trigger's first update, since AddVehicle only makes the record and the update
  // applies the changes. The value serves to check both the raised force and the restored one.
  const float motor = car->m_motorForce;
  trigger->FrameMovePhysics(kDt);
  EXPECT_FLOAT_EQ(car->m_acceleration, 0.25f);
  // Only the flag was set above, so the factor 1.5 is the trigger's default multiplier.
  EXPECT_FLOAT_EQ(car->m_motorForce, 1.5f * motor);
  EXPECT_FLOAT_EQ(car->GetOilFactor(), 0.5f);
  EXPECT_EQ(car->GetDriverTrigger(), trigger);
  // At sixty updates a second, 40 updates are about 0.67 s and so outlast the hold of 0.5 s. The
  // record is then dropped and the car gets its earlier values back.
  for (int i = 0; i < 40; ++i) {
    trigger->FrameMovePhysics(kDt);
  }
  EXPECT_EQ(trigger->GetRecordCount(), 0);
  EXPECT_FLOAT_EQ(car->m_acceleration, 1.0f) << "restored";
  EXPECT_FLOAT_EQ(car->m_motorForce, motor);
  EXPECT_FLOAT_EQ(car->GetOilFactor(), 0.0f);
  EXPECT_EQ(car->GetDriverTrigger(), nullptr);
}

// The physics throws a trigger's entry from the trigger actor with its callback handler as the
// sender: the trigger takes the car whose body entered its own actor, not another's.
TEST_F(DriverTriggerTest, TheEntryOfItsOwnTriggerActorTakesTheCar) {
  PDriverTrigger* trigger = MakeTrigger("stop", {3, 0, 0});
  PDriverTrigger* other = MakeTrigger("elsewhere", {30, 0, 0});
  trigger->m_triggerWhenDrivingInZDirection = 0;
  PPxVehicle* car = MakeCar(CarSpec{});
  PDNode handler;
  PPxParams entry;
  // The body is the first node and the entered trigger actor the second. The event is still thrown
  // from this trigger's own actor, so only the second node can tell the trigger that the entry is
  // not its own.
  entry.SetNodes(car->GetBody(), other->GetTriggerActor());
  trigger->GetTriggerActor()->ThrowEventId(ePhysicsEvent::kGroupId,
                                           ePhysicsEvent::ePhysicsTriggerEntered, &handler, &entry);
  EXPECT_EQ(trigger->GetRecordCount(), 0) << "another trigger's entry";
  entry.SetNodes(car->GetBody(), trigger->GetTriggerActor());
  trigger->GetTriggerActor()->ThrowEventId(ePhysicsEvent::kGroupId,
                                           ePhysicsEvent::ePhysicsTriggerEntered, &handler, &entry);
  ASSERT_EQ(trigger->GetRecordCount(), 1);
  EXPECT_EQ(trigger->GetLastEnteredVehicle(), car);
  EXPECT_EQ(other->GetRecordCount(), 0);
}

TEST_F(DriverTriggerTest, AJumpLastsOneUpdateAndARisingCarGetsNoImpulse) {
  PDriverTrigger* trigger = MakeTrigger("jump", {3, 0, 0});
  trigger->m_jumpFactor = 2.0f;
  trigger->m_disableDriverTime = 5.0f;
  PPxVehicle* car = MakeCar();
  trigger->AddVehicle(car);
  ASSERT_EQ(trigger->GetRecordCount(), 1);
  // The jump replaces the hold time: the record starts with 1.0 instead of the 5.0 set above.
  EXPECT_FLOAT_EQ(trigger->GetRecord(0)->remaining, 1.0f);
  // The first update applies the jump and sets the remaining time straight to 0 instead of
  // subtracting the step. The record survives this update and is removed by the next one.
  trigger->FrameMovePhysics(kDt);
  EXPECT_EQ(car->GetAirLift(), 0);
  EXPECT_EQ(trigger->GetRecord(0)->remaining, 0.0f);
  trigger->FrameMovePhysics(kDt);
  EXPECT_EQ(trigger->GetRecordCount(), 0) << "one update";

  // The air lift is set to 1 as a marker. The jump above left it at 0, so a value still at 1 after
  // the update shows that no impulse was given.
  car->SetAirLift(1);
  SetSpeed(*car, PxVec3(0, 12.0f, 0));
  trigger->AddVehicle(car);
  trigger->FrameMovePhysics(kDt);
  EXPECT_EQ(car->GetAirLift(), 1) << "already rising faster than 10";
}

TEST_F(DriverTriggerTest, TriggersOfTheSameNameHandTheCarOver) {
  PDriverTrigger* first = MakeTrigger("slide", {3, 0, 0});
  PDriverTrigger* second = MakeTrigger("slide", {-3, 0, 0});
  // Five seconds are far longer than the single update below, so the first trigger's record can't
  // run out by itself. Only the hand-over can remove it.
  first->m_disableDriverTime = second->m_disableDriverTime = 5.0f;
  PPxVehicle* car = MakeCar();
  first->AddVehicle(car);
  first->FrameMovePhysics(kDt);
  ASSERT_EQ(car->GetDriverTrigger(), first);
  // Taking the car also removes it from the trigger of the same name, at once and without an
  // update of either. The car already points to its new trigger.
  second->AddVehicle(car);
  EXPECT_EQ(first->GetRecordCount(), 0);
  EXPECT_EQ(second->GetRecordCount(), 1);
  EXPECT_EQ(car->GetDriverTrigger(), second);
  // A reset drops the record immediately, with nearly all of its hold time left.
  second->ResetPhysics();
  EXPECT_EQ(second->GetRecordCount(), 0);
}

}  // namespace
